#include "CodeManagerItem.h"

#include "AuxiliaryAxis.h"
#include "ExtractAxisValues.h"
#include "ItemCodeText.h"
#include "ItemSceneLinks.h"
#include "JobServices.h"
#include "LanguageReader.h"
#include "LongWork.h"
#include "MotionNodeManager.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "TravelLimits.h"
#include "UserTopItem.h"
#include "readConfig.h"

#include <Inventor/SbRotation.h>

#include <QBrush>
#include <QDebug>
#include <QHash>
#include <QIcon>
#include <QMenu>

#include <exception>

namespace VESK {

namespace {

const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

QString itemText(const char* key)
{
    return Tr(QStringLiteral("CodeManagerItem"), QLatin1String(key));
}

// The first chain of the machine that holds the installation name (or is it); empty when none.
QString chainOfInstallation(const QString& installationName)
{
    const machineParametersStruct* parameters = ConfigReader::getInstance()->GetMachineParameters();
    if (!parameters)
        return QString();
    for (const QString& chain : parameters->kinematicChain)
        if (chain.contains(installationName) || chain == installationName)
            return chain;
    return QString();
}

// An axis direction text as a vector: exactly three numbers, else nothing.
bool directionOf(const numericalAxisStruct* axis, SbVec3f& direction)
{
    if (!axis)
        return false;
    const QStringList parts = axis->direction.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        direction[i] = parts.at(i).toFloat(&ok);
        if (!ok)
            return false;
    }
    return true;
}

bool sameText(const QString& a, const QString& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

// ---- tool signature ---------------------------------------------------------------------------

ToolSignature ToolSignature::Of(const ToolData& tool)
{
    ToolSignature signature;
    QVariantList transform;
    for (float value : tool.Transform)
        transform << value;
    QVariantList contour;
    for (const SbVec3f& point : tool.ContourPoints)
        contour << point[0] << point[1] << point[2];
    signature.codeValues = {
        tool.Index,           tool.SpindleNo,        tool.ToolNo,      tool.Type,
        tool.Direction,       tool.Length,           tool.BladeLength, tool.Diameter,
        tool.HandleDiameter,  tool.InstallationName, tool.SpName,      tool.ChainSaw,
        tool.ChainSawPath,    tool.ToolTip[0],       tool.ToolTip[1],  tool.ToolTip[2],
        tool.Ax4Compensation, tool.Ax5Compensation,  transform,        contour};
    signature.rpm = tool.Rpm;
    signature.description = tool.GetDescription();
    return signature;
}

bool ToolSignature::SameCode(const ToolSignature& other) const
{
    return codeValues == other.codeValues;
}

bool ToolSignature::operator==(const ToolSignature& other) const
{
    return SameCode(other) && rpm == other.rpm && description == other.description;
}

// ---- construction -----------------------------------------------------------------------------

CodeManagerItem::CodeManagerItem(QTreeWidgetItem* parent, int type)
    : QTreeWidgetItem(parent, type), m_ownTool(std::make_unique<ToolData>())
{
    for (QString* text : {&DisplayName, &LeadIn, &LeadOut, &IsoCode, &WorkCode, &Chain, &Name,
                          &WCSName, &Annotation})
        text->clear();
    Tool = m_ownTool.get();
    m_toolSignature = ToolSignature::Of(*Tool);
    Updating = true;
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled |
             Qt::ItemIsDragEnabled);
    setCheckState(CheckColumn, Qt::Checked);
    InitialTypeNameAndIcon();
    ToolsManager* library = ToolsManager::getInstance();
    library->RegisterObserver(this, "VESK::CodeManagerItem");
    ToolList = library->GetInstalledTools();
    InitialContextMenu();
    Updating = false;
}

CodeManagerItem::~CodeManagerItem()
{
    JobServices::ItemGoing(this);
    UserTopItem::ForgetItem(this);
    dropLimitVerdict();
    if (GetPathNode())
        ItemSceneLinks::DetachPathNode(this);
}

void CodeManagerItem::InitialTypeNameAndIcon()
{
    struct Kind
    {
        int type;
        const char* name;
        const char* icon;
    };
    static const Kind kinds[] = {{IsoItemType, "Iso", ":/Icon/iso.png"},
                                 {CurveItemType, "Curve", ":/Icon/pathCurve.png"},
                                 {DrillItemType, "Drill", ":/Icon/Drill.jpg"},
                                 {RecItemType, "Rec", ":/Icon/tenon.png"}};
    // Each kind's picture is read once and shared by its items: read from its file for each item,
    // it cost a long job more than the rest of making the item. Kept to the end of the process.
    static auto* const pictures = new QHash<int, QIcon>;
    for (const Kind& kind : kinds) {
        if (kind.type != type())
            continue;
        DisplayName = QLatin1String(kind.name);
        auto picture = pictures->find(kind.type);
        if (picture == pictures->end())
            picture = pictures->insert(kind.type, QIcon(QLatin1String(kind.icon)));
        setIcon(IconColumn, *picture);
    }
}

JobPathItem::PathKind CodeManagerItem::GetPathKind() const
{
    switch (type()) {
    case IsoItemType:
        return PathKind::Iso;
    case CurveItemType:
        return PathKind::Curve;
    case DrillItemType:
        return PathKind::Drill;
    case RecItemType:
        return PathKind::Rec;
    default:
        return PathKind::Other;
    }
}

QString CodeManagerItem::GetPathName() const
{
    const QString name = data(CheckColumn, Qt::UserRole).toString();
    return name.isEmpty() ? Name : name;
}

UserTopItem* CodeManagerItem::TopItem() const
{
    QTreeWidgetItem* up = parent();
    return up && up->type() == TopItemType ? static_cast<UserTopItem*>(up) : nullptr;
}

QString CodeManagerItem::ShownLabel() const
{
    return ShownLabel(text(NameColumn));
}

QString CodeManagerItem::ShownLabel(const QString& shownName) const
{
    UserTopItem* top = TopItem();
    return Tr(QStringLiteral("Corvanta"), QStringLiteral("GenerateIsoCode"),
              QStringLiteral("ItemLabel"))
        .arg(top ? top->GetWorkCoordinateSystemName() : WCSName)
        .arg(top ? top->indexOfChild(const_cast<CodeManagerItem*>(this)) + 1 : 0)
        .arg(shownName.isEmpty() ? Name : shownName);
}

std::shared_ptr<AuxiliaryAxis> CodeManagerItem::TopAuxiliaryAxis() const
{
    const UserTopItem* top = TopItem();
    return top ? top->GetAuxiliaryAxis() : nullptr;
}

void CodeManagerItem::SetCode(const QString& leadIn, const QString& leadOut, const QString& isoCode,
                              const QString& workCode)
{
    LeadIn = leadIn;
    LeadOut = leadOut;
    IsoCode = isoCode;
    WorkCode = workCode;
    m_failureMessage.clear();
    dropLimitVerdict();
}

// ---- the check box ----------------------------------------------------------------------------

void CodeManagerItem::setData(int column, int role, const QVariant& value)
{
    const Qt::CheckState before = checkState(CheckColumn);
    QTreeWidgetItem::setData(column, role, value);
    if (role != Qt::CheckStateRole || column != CheckColumn)
        return;
    m_checked = checkState(CheckColumn) == Qt::Checked;
    if (UserTopItem* top = TopItem(); top && checkState(CheckColumn) != before)
        top->CheckStateChanged(this);
    if (Updating)
        return;
    // Setting the state it already has changes nothing the code depends on.
    if (checkState(CheckColumn) == before)
        return;
    // The user's choice from now on.
    m_uncheckedByFailure = false;
    reactToCheckState();
}

void CodeManagerItem::reactToCheckState()
{
    UserTopItem* top = TopItem();
    // Every regeneration this reaction asks for, the neighbours' reactions included, runs once,
    // in row order, when the outermost reaction ends.
    const RegenerationBatch batch(top);
    const bool checked = IsChecked();
    if (!checked)
        RegenerationBatch::Regenerate(this);
    ItemSceneLinks::ShowPath(this, checked);
    paintBackground(checked ? kWhite : kYellow);
    if (checked)
        ShowLimitState();
    if (!top)
        return;

    const int row = top->indexOfChild(this);
    auto* previous = row >= 1 ? dynamic_cast<CodeManagerItem*>(top->child(row - 1)) : nullptr;
    auto* next =
        row + 1 < top->childCount() ? dynamic_cast<CodeManagerItem*>(top->child(row + 1)) : nullptr;
    if (type() == CurveItemType) {
        // A curve joins its two neighbours: it cannot be played without them.
        if (checked && previous && !previous->IsChecked()) {
            previous->setCheckState(CheckColumn, Qt::Checked);
            top->RequestRegeneration(previous);
        }
        if (checked && next && !next->IsChecked())
            next->setCheckState(CheckColumn, Qt::Checked);
    } else {
        for (CodeManagerItem* neighbour : {previous, next})
            if (neighbour && neighbour->type() == CurveItemType)
                neighbour->setCheckState(CheckColumn, checked ? Qt::Checked : Qt::Unchecked);
    }
    // Each later item's entry and reference angle depend on the items before it.
    top->RegenerateFollowers(this, true);
}

void CodeManagerItem::paintBackground(const QColor& colour)
{
    const QBrush brush(colour);
    for (int column = 0; column < qMax(columnCount(), int(AuxiliaryAxisColumn) + 1); ++column)
        setBackground(column, brush);
}

QString CodeManagerItem::NoCodeMessage(bool noMove) const
{
    return itemText(noMove ? "NoMoveMsg" : "NotTimedMsg").arg(Chain);
}

void CodeManagerItem::showFailureMessage(const QString& message)
{
    for (int column = 0; column < qMax(columnCount(), int(AuxiliaryAxisColumn) + 1); ++column)
        setToolTip(column, message);
}

void CodeManagerItem::ShowLimitState()
{
    // A cancelled action has no verdict to show: the job is put back with its own.
    if (LongWork::Cancelled())
        return;
    // An item without code has no verdict: its row stays red without a word in the column.
    if (IsFailed()) {
        setText(LimitColumn, QString());
        return;
    }
    const bool over = IsOverLimited();
    setText(LimitColumn, itemText(over ? "OverLimited" : "InLimited"));
    setBackground(LimitColumn, QBrush(over ? kRed : kGreen));
}

void CodeManagerItem::UpdateItemText()
{
    setText(NameColumn, DisplayName);
    setText(ToolColumn, Tool ? Tool->GetDescription() : QString());
    setText(UcsColumn, QString::number(UserCoordiSystemId));
    setText(RpmColumn, QString::number(ItemRpm, 'g', 6));
    if (IsoCode.isEmpty()) {
        // A failed item leaves the job: unchecked, red, and the items after it no longer follow
        // it.
        Updating = true;
        m_uncheckedByFailure = m_uncheckedByFailure || IsChecked();
        setCheckState(CheckColumn, Qt::Unchecked);
        if (UserTopItem* top = TopItem())
            top->RegenerateFollowers(this, false);
        paintBackground(kRed);
        showFailureMessage(m_failureMessage);
        ItemSceneLinks::ShowPath(this, false);
        Updating = false;
    } else {
        showFailureMessage(QString());
        if (m_uncheckedByFailure) {
            // Mended: it takes part in the job again, as when the user checks it (its path
            // shown, the items after it following it).
            m_uncheckedByFailure = false;
            setCheckState(CheckColumn, Qt::Checked);
        }
        // What the last conversion gave: an item the user left unchecked is no longer red.
        paintBackground(IsChecked() ? kWhite : kYellow);
    }
    // While an action regenerates the top item's rows, the verdict is worked out beside the rows
    // still to come and shown when the action ends; otherwise at once.
    UserTopItem* top = TopItem();
    if (top && top->IsRegenerating()) {
        CheckLimitsAhead();
        top->ShowLimitStateAtEnd(this);
    } else {
        ShowLimitState();
    }
    if (ItemAuxiliaryAxis)
        setText(AuxiliaryAxisColumn, QStringLiteral("%1%2")
                                         .arg(ItemAuxiliaryAxis->NickName)
                                         .arg(ItemAuxiliaryAxis->Homing, 0, 'f', 3));
    for (int column = ToolColumn; column <= AuxiliaryAxisColumn; ++column)
        setTextAlignment(column, Qt::AlignHCenter | Qt::AlignVCenter);
    if (GetPathNode())
        ItemSceneLinks::UpdatePathNode(this);
    else
        MapItemToNode();
}

// ---- tools ------------------------------------------------------------------------------------

void CodeManagerItem::SetTool(ToolData* tool, bool regenerate)
{
    if (!tool)
        return;
    Tool = tool;
    m_toolSignature = ToolSignature::Of(*tool);
    ItemRpm = tool->Rpm;
    if (tool->InstallationName.size() > 1) {
        Chain = chainOfInstallation(tool->InstallationName);
    } else if (const UserTopItem* top = TopItem()) {
        Chain = top->GetChain();
    } else {
        // The chain comes from the top item; without one the item keeps its chain.
        qCritical() << "parent is not UserTopItem";
        return;
    }
    if (regenerate)
        RegenerationBatch::Regenerate(this);
}

void CodeManagerItem::SetOwnTool(const ToolData& tool)
{
    m_ownTool = std::make_unique<ToolData>(tool);
    Tool = m_ownTool.get();
    m_toolSignature = ToolSignature::Of(*Tool);
}

void CodeManagerItem::TakeToolRecord(const ToolData& record)
{
    SetOwnTool(record);
    SetTool(Tool, false);
}

void CodeManagerItem::AdoptTopItem(UserTopItem& top)
{
    Chain = top.GetChain();
    WCSName = top.GetWorkCoordinateSystemName();
    UserCoordiSystemIds = top.GetUserCoordinateSystemIds();
    if (!UserCoordiSystemIds.isEmpty() && !UserCoordiSystemIds.contains(UserCoordiSystemId))
        UserCoordiSystemId = UserCoordiSystemIds.first();
    // The old name is not one of the new top item's: it must not take part in the numbering.
    setData(CheckColumn, Qt::UserRole, QVariant());
    Name = top.GetNewItemName(type());
    setData(CheckColumn, Qt::UserRole, Name);
    if (GetPathNode())
        ItemSceneLinks::DetachPathNode(this);
}

void CodeManagerItem::TakeToolOf(const CodeManagerItem& source)
{
    if (!source.Tool)
        return;
    if (source.Tool == source.m_ownTool.get()) {
        SetOwnTool(*source.Tool);
        return;
    }
    Tool = source.Tool;
    m_toolSignature = source.m_toolSignature;
}

bool CodeManagerItem::AdoptToolFrom(const QList<ToolData*>& tools, bool warnMissing)
{
    ToolData* match = nullptr;
    for (ToolData* tool : tools) {
        if (tool && Tool && tool->Index == Tool->Index) {
            match = tool;
            break;
        }
    }
    if (!match) {
        if (warnMissing)
            qWarning() << "tool not found.will keep last tool";
        return false;
    }
    const ToolSignature now = ToolSignature::Of(*match);
    if (now == m_toolSignature) {
        // The same tool (perhaps another record of it): nothing shown or generated changes.
        Tool = match;
        return false;
    }
    const bool codeChanged = !now.SameCode(m_toolSignature);
    SetTool(match, false);
    if (!codeChanged)
        UpdateItemText();
    return codeChanged;
}

void CodeManagerItem::UpdateToolList(QList<ToolData*> tools)
{
    ToolList = tools;
    if (AdoptToolFrom(tools))
        RegenerationBatch::Regenerate(this);
}

bool CodeManagerItem::IsToolChanged(ToolData* tool)
{
    return !tool || !Tool || tool->Index != Tool->Index;
}

// ---- coordinate systems and neighbours --------------------------------------------------------

void CodeManagerItem::SetUserCoordinateSystemId(int id)
{
    PreviousUserCoordiSystemId = UserCoordiSystemId;
    UserCoordiSystemId = id;
    // The path display hangs under the old system: the next UpdateItemText makes a new one.
    if (MotionNodeManager::existingInstance() && GetPathNode())
        ItemSceneLinks::DetachPathNode(this);
}

void CodeManagerItem::UpdateUserCoordinateSystemIds()
{
    if (const UserTopItem* top = TopItem())
        UserCoordiSystemIds = top->GetUserCoordinateSystemIds();
}

void CodeManagerItem::UpdateUserCoordinate()
{
    const UserTopItem* top = TopItem();
    const MotionNodeManager* hub = MotionNodeManager::existingInstance();
    if (!top || !hub)
        return;
    UserCoordi = hub->GetUserCoordinateOffsets(top->GetWorkCoordinateSystemName())
                     .value(UserCoordiSystemId, SbVec3f(0, 0, 0));
}

namespace {

// Rows of the NC item kinds are code items (only CodeManagerItem makes rows of those types); the
// look-back and look-ahead over every row of a long job read the type instead of casting.
CodeManagerItem* asCodeItem(QTreeWidgetItem* row)
{
    return row && IsNcItemType(row->type()) ? static_cast<CodeManagerItem*>(row) : nullptr;
}

} // namespace

CodeManagerItem* CodeManagerItem::GetPreviousItem() const
{
    CodeManagerItem* known = nullptr;
    if (const UserTopItem* top = TopItem(); top && top->KnownPreviousItem(this, &known))
        return known;
    const QTreeWidgetItem* up = parent();
    if (!up)
        return nullptr;
    for (int row = up->indexOfChild(const_cast<CodeManagerItem*>(this)) - 1; row >= 0; --row) {
        CodeManagerItem* item = asCodeItem(up->child(row));
        if (item && item->IsChecked() && item->Chain == Chain)
            return item;
    }
    return nullptr;
}

CodeManagerItem* CodeManagerItem::GetNextItem() const
{
    const QTreeWidgetItem* up = parent();
    if (!up)
        return nullptr;
    const int row = up->indexOfChild(const_cast<CodeManagerItem*>(this));
    if (row < 0)
        return nullptr;
    for (int next = row + 1; next < up->childCount(); ++next) {
        CodeManagerItem* item = asCodeItem(up->child(next));
        if (item && item->IsChecked() && item->Chain == Chain)
            return item;
    }
    return nullptr;
}

void CodeManagerItem::UpdateNeighbourCurveItems()
{
    for (CodeManagerItem* neighbour : {GetPreviousItem(), GetNextItem()})
        if (neighbour && neighbour->type() == CurveItemType)
            neighbour->NeighbourEndsChanged();
}

SbBox3f CodeManagerItem::GetBoundingBox() const
{
    SbBox3f box;
    for (const WaypointRow& row : ExtractAxisValuesFromIsoCode(Chain, WorkCode, nullptr)) {
        SbVec3f point(0, 0, 0);
        for (int i = 0; i < 3 && i < int(row.size()); ++i)
            point[i] = float(row[i]);
        box.extendBy(point);
    }
    return box;
}

bool CodeManagerItem::limitVerdictHolds() const
{
    const LimitVerdict& cached = m_limitVerdict;
    return cached.valid && cached.chain == Chain && sameText(cached.leadIn, LeadIn) &&
           sameText(cached.isoCode, IsoCode) && sameText(cached.leadOut, LeadOut);
}

void CodeManagerItem::dropLimitVerdict() const
{
    if (m_limitVerdict.job)
        m_limitVerdict.job->Stop();
    m_limitVerdict = LimitVerdict();
}

void CodeManagerItem::verdictForThePresentCode() const
{
    dropLimitVerdict();
    LimitVerdict& cached = m_limitVerdict;
    cached.chain = Chain;
    cached.leadIn = LeadIn;
    cached.isoCode = IsoCode;
    cached.leadOut = LeadOut;
    cached.valid = true;
}

void CodeManagerItem::startLimitVerdict(bool ahead) const
{
    verdictForThePresentCode();
    LimitVerdict& cached = m_limitVerdict;
    cached.job = ItemSceneLinks::TravelLimitJobOf(Chain, {LeadIn, IsoCode, LeadOut});
    if (ahead)
        StartTravelLimitJob(cached.job);
}

bool CodeManagerItem::IsOverLimited() const
{
    if (!IsChecked())
        return false;
    if (!limitVerdictHolds())
        startLimitVerdict(false);
    LimitVerdict& cached = m_limitVerdict;
    if (cached.job) {
        // Read beside the window's events during a user's action (the check of a short code
        // at once); a cancelled action leaves the verdict to be worked out again. An exception
        // of the check's threads comes back here and makes the item count as over its limits,
        // with the reason in the log.
        const std::shared_ptr<TravelLimitJob> job = cached.job;
        const QString step = Tr(QStringLiteral("LongWork"), QStringLiteral("LimitStep"));
        const qsizetype length = LeadIn.size() + IsoCode.size() + LeadOut.size();
        try {
            if (!LongWork::RunOverText(length, step, [job] { job->Finish(); })) {
                dropLimitVerdict();
                return false;
            }
            cached.over = job->Passed();
        } catch (const std::exception& error) {
            cached.over = limitCheckFailed(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            cached.over = limitCheckFailed(QStringLiteral("?"));
        }
        cached.job.reset();
    }
    return cached.over;
}

// A check that could not be finished proves nothing: the item counts as over its limits, so that
// the NC output names it instead of writing it unchecked, and the log says why.
bool CodeManagerItem::limitCheckFailed(const QString& reason) const
{
    qWarning().noquote() << itemText("LimitCheckErrorMsg").arg(DisplayName, reason);
    return true;
}

QStringList CodeManagerItem::PassedTravelLimitTexts() const
{
    const bool holds = limitVerdictHolds();
    if (holds && m_limitVerdict.passedTexts)
        return *m_limitVerdict.passedTexts;
    QVector<AxisLimit> passed;
    try {
        passed = ItemSceneLinks::PassedTravelLimits(Chain, {LeadIn, IsoCode, LeadOut});
    } catch (const std::exception& error) {
        qWarning() << "The travel ranges of" << DisplayName << "could not be read:" << error.what();
        return {ShownLabel()};
    }
    const auto generateText = [](const char* key) {
        return Tr(QStringLiteral("Corvanta"), QStringLiteral("GenerateIsoCode"),
                  QLatin1String(key));
    };
    QStringList texts;
    for (const AxisLimit& limit : qAsConst(passed)) {
        if (limit.BelowLower())
            texts.append(generateText("BelowLowerLimit")
                             .arg(ShownLabel(), QString(limit.letter))
                             .arg(limit.minimum, 0, 'g', 10)
                             .arg(limit.lower, 0, 'g', 10));
        if (limit.AboveUpper())
            texts.append(generateText("AboveUpperLimit")
                             .arg(ShownLabel(), QString(limit.letter))
                             .arg(limit.maximum, 0, 'g', 10)
                             .arg(limit.upper, 0, 'g', 10));
    }
    if (holds)
        m_limitVerdict.passedTexts = texts;
    return texts;
}

QVariant CodeManagerItem::data(int column, int role) const
{
    if (column == LimitColumn && role == Qt::ToolTipRole) {
        // Only a verdict already shown: a tool tip never starts the check.
        const std::optional<bool> over = SettledLimitVerdict();
        if (over && *over && IsChecked() && !IsFailed())
            return PassedTravelLimitTexts().join(QLatin1Char('\n'));
    }
    return QTreeWidgetItem::data(column, role);
}

std::optional<bool> CodeManagerItem::SettledLimitVerdict() const
{
    if (!limitVerdictHolds() || m_limitVerdict.job)
        return std::nullopt;
    return m_limitVerdict.over;
}

void CodeManagerItem::TakeLimitVerdict(bool over)
{
    verdictForThePresentCode();
    m_limitVerdict.over = over;
}

void CodeManagerItem::CheckLimitsAhead()
{
    if (IsChecked() && !limitVerdictHolds())
        startLimitVerdict(true);
}

void CodeManagerItem::MapItemToNode()
{
    if (!MotionNodeManager::existingInstance()) {
        qWarning().noquote() << itemText("MachineNodeIsNullptrErrorMsg");
        return;
    }
    ItemSceneLinks::MapItemToNode(this);
}

SbMatrix CodeManagerItem::GetRotationMatrix() const
{
    const ConfigReader* config = ConfigReader::getInstance();
    const QMap<int, QChar> axes = config->GetAxisMap(Chain, false);
    SbVec3f fourth, fifth;
    if (!axes.contains(4) || !axes.contains(5) ||
        !directionOf(config->GetNumericalAxis(axes.value(4)), fourth) ||
        !directionOf(config->GetNumericalAxis(axes.value(5)), fifth))
        return SbMatrix::identity();
    const SbRotation r4(fourth, FourthAngle / 180.0f * 3.1415927f);
    const SbRotation r5(fifth, FifthAngle / 180.0f * 3.1415927f);
    SbMatrix matrix;
    (r5 * r4).getValue(matrix);
    return matrix;
}

void CodeManagerItem::UpdateTime()
{
    UpdateTimeFromLineFeeds(ItemCodeText::CountLineFeeds(IsoCode));
}

void CodeManagerItem::UpdateTimeFromLineFeeds(qsizetype isoCodeLineFeeds)
{
    const interpolationParametersStruct* interpolation =
        ConfigReader::getInstance()->GetInterpolationParameters();
    const float period = interpolation ? float(interpolation->interpolationTime) * 0.001f : 0.0f;
    // The lines of LeadIn + "\n" + IsoCode + "\n" + LeadOut, counted without joining them.
    const qsizetype feeds = ItemCodeText::CountLineFeeds(LeadIn) + isoCodeLineFeeds +
                            ItemCodeText::CountLineFeeds(LeadOut) + 2;
    Time = double(period * float(feeds + 1));
}

} // namespace VESK
