// The fixture operations of a kinematic tree node: automatic placement of the subtree's fixtures,
// the fixture manager, and the two texts written from the fixtures (the fixture transform G-code
// and the E-parameter coordinate file).
#include "AxisBase.h"

#include "AtomicFile.h"
#include "FixtureCode.h"
#include "LanguageReader.h"
#include "Prompts.h"
#include "SharedMethods.h"
#include "readConfig.h"

#include <QDebug>
#include <QFileInfo>
#include <QIcon>

namespace {

// One pointer for the whole program, shared by every node. It stays null until
// SetFixtureManagerMaker runs, and ShowFixtureManager tests it before each use.
FixtureManagerMaker g_fixtureManagerMaker = nullptr;

QString axisText(const char* key)
{
    return VESK::Tr(QStringLiteral("Axis"), QLatin1String(key));
}

QString nodeName(const SoNode* node)
{
    return QString::fromUtf8(node->getName().getString());
}

AxisFixture* asFixture(SoNode* node)
{
    return dynamic_cast<AxisFixture*>(node);
}

// The first work coordinate system among the children of the node's chain root.
SceneFrame* firstCoordinateSystemOfRoot(const AxisBase* node)
{
    // Climbs to the node without a parent and looks only at that root's direct children; a
    // coordinate system hanging deeper in the tree is not found. When several hang there, the
    // first in child order wins.
    const AxisBase* root = node;
    while (root->parentNode)
        root = root->parentNode;
    for (SoNode* child : root->childNodes) {
        auto* attachment = dynamic_cast<AxisAttachment*>(child);
        if (attachment &&
            attachment->GetAttachmentKind() == AxisAttachment::Kind::WorkCoordinateSystem)
            return dynamic_cast<SceneFrame*>(child);
    }
    return nullptr;
}

// The machine description's parts of the transform program for a work coordinate system.
FixtureCode::TransformProgramParts programParts(const QString& systemName, QString& chain)
{
    const ConfigReader* config = ConfigReader::getInstance();
    // The chain is written only when a record carries the system's name. Without a match it keeps
    // the caller's value, which is empty here, and the lookups by chain below then run with an
    // empty name. A matching record without chains also gives an empty name.
    for (const workCoordinateSystemStruct* record : config->GetUserCoordinateSystems()) {
        if (record->name == systemName) {
            chain = record->kinematicChain.value(0);
            break;
        }
    }
    FixtureCode::TransformProgramParts parts;
    const interpolationParametersStruct* interpolation = config->GetInterpolationParameters();
    parts.rapid = interpolation ? interpolation->rapidThreshold : 7000;
    if (const userCommandStruct* commands = config->GetUserCommand()) {
        parts.delay = commands->delay;
        parts.start = commands->startList.value(chain);
    }
    parts.home = config->GetHomePositionCode(chain);
    return parts;
}

} // namespace

// Concerns windows not yet made: a node that already has its manager keeps it, because
// ShowFixtureManager reuses the existing window.
void AxisBase::SetFixtureManagerMaker(FixtureManagerMaker maker)
{
    g_fixtureManagerMaker = maker;
}

void AxisBase::ReplaceAxisWordValue(QString& line, QChar letter, double value, bool add)
{
    FixtureCode::ReplaceAxisWordValue(line, letter, value, add);
}

// ---- placement and the manager -----------------------------------------------------------------

void AxisBase::AutoTransformFixtures()
{
    // Each fixture may push a work piece's coordinate system step by step: the job is
    // regenerated once, when every fixture of the subtree stands where it ends.
    CodeRefreshBatch batch;
    // The loop runs over its own copy of the list, so a change of childNodes during a placement
    // cannot invalidate it. Children are handled in list order, and an axis child finishes its
    // whole subtree before the next child starts.
    const QList<SoNode*> children = childNodes;
    for (SoNode* child : children) {
        if (auto* axis = dynamic_cast<AxisBase*>(child))
            axis->AutoTransformFixtures();
        else if (AxisFixture* fixture = asFixture(child))
            fixture->AutoPlace();
    }
}

void AxisBase::ShowFixtureManager()
{
    if (fixtureManager) {
        if (fixtureManager->isVisible()) {
            fixtureManager->raise();
            fixtureManager->activateWindow();
        } else {
            fixtureManager->show();
        }
        return;
    }
    if (!g_fixtureManagerMaker) {
        // No list window in this program: one fixture file and its distance are asked for.
        addFixture(QString(), 0);
        UpdateOperationWidget();
        return;
    }
    // The callback holds a bare this, so the window must not outlive the node; being a Qt child of
    // the node ensures that.
    fixtureManager = g_fixtureManagerMaker(
        this, [this](const QMap<QString, int>& chosen) { AddFixturesFromManager(chosen); });
    // A maker may give no window. The member then stays null and the next call tries again.
    if (!fixtureManager)
        return;
    fixtureManager->setWindowIcon(QIcon(QStringLiteral(":/Icon/clamp.png")));
    fixtureManager->setWindowTitle(axisText("FixtureOperation"));
    fixtureManager->show();
}

void AxisBase::AddFixturesFromManager(const QMap<QString, int>& paths)
{
    if (fixtureManager && fixtureManager->isVisible())
        fixtureManager->close();
    Prompts::NumberRequest request;
    request.parent = this;
    request.title = axisText("InputDialogTitle");
    request.label = axisText("FixtureInitialDistance");
    request.value = 150;
    request.minimum = 0;
    request.maximum = 300;
    request.decimals = 1;
    // Cancelling adds nothing, and the manager is already closed by then. The range limits the
    // distance between copies, not the last position.
    const std::optional<double> distance = Prompts::Handler().GetDouble(request);
    if (!distance)
        return;
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        // The manager offers 1 to 100 copies; anything else is a fault of the caller.
        const int count = qBound(0, it.value(), 100);
        if (count != it.value())
            qWarning() << "Fixture copies asked for:" << it.value() << "; made:" << count;
        // With a distance of 150 and a count of 3 the copies get 0, 150 and 300. The first one
        // gets 0 whatever the distance, so addFixture leaves its top blocks unmoved. A count of -2
        // becomes 0 and adds nothing, 250 becomes 100.
        for (int i = 0; i < count; ++i)
            addFixture(it.key(), float(i * *distance));
    }
    UpdateOperationWidget();
}

// ---- fixture transform G-code ------------------------------------------------------------------

QString AxisBase::FixtureTransformIsoCode(bool* available)
{
    // The flag lets the caller tell a missing coordinate system from a program text that is merely
    // empty.
    SceneFrame* system = firstCoordinateSystemOfRoot(this);
    if (available)
        *available = system != nullptr;
    if (!system)
        return {};
    // Filled by programParts and needed again below, where the axis nicknames are replaced for the
    // same chain.
    QString chain;
    const FixtureCode::TransformProgramParts parts = programParts(system->GetFrameName(), chain);
    QVector<FixtureCode::TransformFixture> fixtures;
    for (SoNode* node : CollectFixtures()) {
        AxisFixture* fixture = asFixture(node);
        if (!fixture)
            continue;
        fixtures.append({fixture->AnchorCodeLine(), fixture->FixtureType(),
                         fixture->FixtureHeaderCode(), fixture->FixtureTailCode()});
    }
    // Disagreeing fixture types are only logged; the text is still completed and returned.
    bool typesAgree = false;
    QString text = FixtureCode::TransformProgram(parts, fixtures, &typesAgree);
    if (!typesAgree)
        qWarning() << Q_FUNC_INFO << axisText("FixtureTypeErrorMsg");
    // Must be read before the rewrite, which changes the text in place.
    const bool endsWithBreak = text.endsWith(QLatin1Char('\n'));
    ReplaceAxisNickNames(text, chain);
    // The nickname rewrite joins the lines it keeps; the file still ends its last line.
    if (endsWithBreak && !text.isEmpty())
        text += QLatin1Char('\n');
    return text;
}

void AxisBase::outFixtureTransformIsoCode()
{
    bool available = false;
    const QString text = FixtureTransformIsoCode(&available);
    if (!available)
        return;
    Prompts::FileRequest request;
    request.parent = this;
    request.caption = QStringLiteral("OutUserFixturesTransformIsoCode");
    request.directory = QStringLiteral(".");
    const QString path = Prompts::Handler().GetSaveFileName(request);
    QString error;
    // A cancelled dialog gives an empty path, so nothing is written, yet it ends in the same
    // warning as a failed write; only the failed write is logged.
    if (path.isEmpty() || !AtomicFile::Write(path, FixtureCode::Utf8WithBom(text), &error)) {
        if (!path.isEmpty())
            qWarning() << "The fixture transform file cannot be written:" << path << error;
        Prompts::Warning(this, axisText("Title"), axisText("GenerateFixtureIsoCodeErrorMsg"));
        return;
    }
    if (QFileInfo::exists(path))
        Prompts::Information(this, axisText("Title"),
                             axisText("GenerateFixtureIsoCodeSuccessMsg").arg(path));
    else
        Prompts::Warning(this, axisText("Title"), axisText("GenerateFixtureIsoCodeErrorMsg"));
}

// ---- E-parameter coordinate file ---------------------------------------------------------------

QString AxisBase::FormatCoordinateText()
{
    const QVector<SoNode*> collected = CollectFixtures();
    if (collected.size() != 3)
        return {};
    QVector<FixtureCode::CoordinateEntry> entries;
    for (SoNode* node : collected) {
        // A fresh entry for each node, so a corner from one fixture cannot reach the next. A node
        // that is no AxisFixture keeps the entry's default state.
        FixtureCode::CoordinateEntry entry;
        entry.name = nodeName(node);
        if (AxisFixture* fixture = asFixture(node))
            entry.found = fixture->AdjustmentBlockCorner(entry.corner);
        entries.append(entry);
    }
    QStringList skipped;
    // The first argument depends on the exact node name: 80 for "Y", 70 for any other. Renaming
    // that axis therefore changes the file.
    const QString text =
        FixtureCode::CoordinateFile(name == QLatin1String("Y") ? 80 : 70, entries, &skipped);
    for (const QString& fixture : skipped)
        qWarning() << "The adjustment block of" << fixture
                   << "is not found; its coordinates are left out of the coordinate file.";
    return text;
}

void AxisBase::FormatCoordinate()
{
    // Tested before the dialog opens, so the user is not asked for a file name when
    // FormatCoordinateText would have nothing to give.
    if (CollectFixtures().size() != 3)
        return;
    const QString text = FormatCoordinateText();
    Prompts::FileRequest request;
    request.parent = this;
    request.caption = QStringLiteral("FormatIsoCode");
    request.directory = QStringLiteral(".");
    const QString path = Prompts::Handler().GetSaveFileName(request);
    if (path.isEmpty())
        return;
    QString error;
    // Unlike the transform file, a cancel or a failed write shows no message here; the failure
    // goes to the log alone.
    if (!AtomicFile::Write(path, FixtureCode::Utf8WithBom(text), &error)) {
        qWarning() << "The coordinate file cannot be written:" << path << error;
        return;
    }
    Prompts::Information(this, QStringLiteral("FormatCoordinate"),
                         QStringLiteral("Format Coordinate Sucessful."));
}
