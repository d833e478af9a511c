#include "IsoItem.h"

#include "AtomicFile.h"
#include "AuxiliaryAxis.h"
#include "GCodeConversionStrategy.h"
#include "ItemJson.h"
#include "JobServices.h"
#include "JsonMembers.h"
#include "LanguageReader.h"
#include "LongWork.h"
#include "Prompts.h"
#include "ToolData.h"
#include "Transform.h"
#include "UserTopItem.h"

#include <QDebug>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace VESK {

namespace {
// Where the object of a job held in memory names its kept program (ConversionMemo).
const char* const kKeptProgramKey = "keptProgram";
// Where an item's project object keeps the line of its file its program begins at (absent in
// projects of earlier versions, and for programs that stand in no file).
const char* const kFirstLineKey = "sourceFirstLine";
// The longest program (in characters, a part's program of a few hundred lines) known to convert
// within a few milliseconds: it is converted at once (LongWork::RunShort).
constexpr qsizetype kShortProgram = 16 * 1024;
} // namespace

SbVec3f OffsetFromText(const QString& text)
{
    SbVec3f offset(0, 0, 0);
    if (text.isEmpty())
        return offset;
    // Split at every single blank: two blanks in a row give an empty part, read as 0.
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() < 3)
        qWarning() << "offsetInWorkPlane has fewer than three values; the missing ones are 0:"
                   << text;
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        offset[i] = parts.at(i).toFloat();
    return offset;
}

IsoItem::IsoItem(QTreeWidgetItem* parent) : CodeManagerItem(parent, IsoItemType)
{
    ConversionMemo::ItemMade(this);
}

IsoItem::~IsoItem()
{
    ConversionMemo::ItemGone(this);
}

QTreeWidgetItem* IsoItem::clone() const
{
    auto* copy = new IsoItem(nullptr);
    copy->UserCoordiSystemIds = UserCoordiSystemIds;
    copy->TakeToolOf(*this);
    copy->ToolList = ToolList;
    copy->mirrorAngle = mirrorAngle;
    copy->axisShift = axisShift;
    copy->ItemRpm = ItemRpm;
    copy->Translation = Translation;
    copy->Offset = Offset;
    copy->sourceCodeName = sourceCodeName;
    copy->sourceCodePath = sourceCodePath;
    copy->sourceCodeString = sourceCodeString;
    copy->sourceFirstLine = sourceFirstLine;
    copy->Annotation = Annotation;
    copy->t = t;
    // A clone starts in the first coordinate system of the list; with no list it keeps the id.
    copy->UserCoordiSystemId =
        UserCoordiSystemIds.isEmpty() ? UserCoordiSystemId : UserCoordiSystemIds.first();
    return copy;
}

void IsoItem::Set(const QJsonObject& object)
{
    Name = JsonText(object, QStringLiteral("itemName"));
    setData(CheckColumn, Qt::UserRole, Name);
    sourceCodeName = JsonText(object, QStringLiteral("sourceCodeName"));
    // Written with the item, so read back with it: a job saved again keeps where its program
    // came from.
    sourceCodePath = JsonText(object, QStringLiteral("sourceCodePath"));

    TakeToolRecord(ItemJson::ToolRecord(object.value(QStringLiteral("tool"))));

    ItemRpm = object.value(QStringLiteral("itemRPM")).toDouble();
    // The program, megabytes of text, is taken out of the project beside the window's events
    // (or from where the job held in memory keeps it).
    const QJsonValue kept = object.value(QLatin1String(kKeptProgramKey));
    if (kept.isDouble() && ConversionMemo::KeptPrograms::Active())
        sourceCodeString = ConversionMemo::KeptPrograms::Kept(kept.toInt());
    else
        LongWork::Run(QString(), 0, [&] {
            sourceCodeString = JsonText(object, QStringLiteral("sourceCodeString"));
        });
    // A line that is no whole number of a line (a hand-edited project) places the program in no
    // file: its messages then name the lines of its text.
    const double firstLine = object.value(QLatin1String(kFirstLineKey)).toDouble();
    sourceFirstLine = firstLine >= 1 && firstLine <= double(std::numeric_limits<int>::max()) &&
                              firstLine == std::floor(firstLine)
                          ? int(firstLine)
                          : 0;
    UserCoordiSystemId = object.value(QStringLiteral("userCoordinateSystemId")).toInt();
    PreviousUserCoordiSystemId = UserCoordiSystemId;
    mirrorAngle = object.value(QStringLiteral("mirrorAngle")).toInt();
    axisShift = object.value(QStringLiteral("axisShift")).toDouble();
    Translation.setValue(float(object.value(QStringLiteral("translationX")).toDouble()),
                         float(object.value(QStringLiteral("translationY")).toDouble()),
                         float(object.value(QStringLiteral("translationZ")).toDouble()));
    Annotation = JsonText(object, QStringLiteral("markedString"));
    const double share = object.value(QStringLiteral("t")).toDouble();
    if (share > 0 && share <= 1)
        t = share;
    const QString offset = JsonText(object, QStringLiteral("offsetInWorkPlane"));
    if (!offset.isEmpty())
        Offset = OffsetFromText(offset);
    InitialTypeNameAndIcon();
}

QJsonObject IsoItem::ToJsonObject() const
{
    QJsonObject object;
    object.insert(QStringLiteral("itemName"), Name);
    object.insert(QStringLiteral("sourceCodePath"), sourceCodePath);
    object.insert(QStringLiteral("sourceCodeName"), sourceCodeName);
    // The program, megabytes of text, is put into the project beside the window's events (or
    // kept beside the object of a job held in memory).
    if (ConversionMemo::KeptPrograms::Active())
        object.insert(QLatin1String(kKeptProgramKey),
                      ConversionMemo::KeptPrograms::Keep(sourceCodeString));
    else
        LongWork::RunOverText(sourceCodeString.size(), QString(), [&] {
            object.insert(QStringLiteral("sourceCodeString"), sourceCodeString);
        });
    if (sourceFirstLine > 0)
        object.insert(QLatin1String(kFirstLineKey), sourceFirstLine);
    object.insert(QStringLiteral("userCoordinateSystemId"), UserCoordiSystemId);
    object.insert(QStringLiteral("mirrorAngle"), mirrorAngle);
    object.insert(QStringLiteral("axisShift"), axisShift);
    object.insert(QStringLiteral("translationX"), double(Translation[0]));
    object.insert(QStringLiteral("translationY"), double(Translation[1]));
    object.insert(QStringLiteral("translationZ"), double(Translation[2]));
    object.insert(QStringLiteral("markedString"), Annotation);
    object.insert(QStringLiteral("tool"), Tool ? Tool->ToJsonObject() : QJsonObject());
    object.insert(QStringLiteral("itemRPM"), ItemRpm);
    object.insert(QStringLiteral("t"), t);
    object.insert(QStringLiteral("type"), int(IsoItemType));
    object.insert(QStringLiteral("offsetInWorkPlane"), QStringLiteral("%1 %2 %3")
                                                           .arg(double(Offset[0]), 0, 'g', 6)
                                                           .arg(double(Offset[1]), 0, 'g', 6)
                                                           .arg(double(Offset[2]), 0, 'g', 6));
    object.insert(QStringLiteral("checkState"), IsEnabled());
    return object;
}

ConversionInputs IsoItem::inputs(double referenceAngle) const
{
    ConversionInputs in;
    in.source = sourceCodeString;
    in.chain = Chain;
    in.coordinateSystem = WCSName;
    in.translation = Translation;
    in.offset = Offset;
    in.userVector = UserCoordi;
    in.mirrorAngle = mirrorAngle;
    in.axisShift = axisShift;
    in.referenceAngle = referenceAngle;
    if (Tool)
        in.tool = ToolSignature::Of(*Tool).codeValues;
    const HandleIsoCode::ConverterMessages::TextPlace place = SourcePlace();
    in.placeFile = place.file;
    in.placeFirstLine = qsizetype(place.firstLine);
    if (const std::shared_ptr<AuxiliaryAxis> axis = TopAuxiliaryAxis())
        in.auxiliary = {axis->Id,     axis->Name,    axis->NickName,   axis->Chain,
                        axis->Homing, axis->Current, axis->Lower,      axis->Upper,
                        axis->Acc,    axis->Jerk,    axis->MaxVelocity};
    return in;
}

HandleIsoCode::ConverterMessages::TextPlace IsoItem::SourcePlace() const
{
    if (sourceFirstLine <= 0)
        return {};
    // The file as the user chose it; its name alone when the path went (an older project).
    const QString file =
        sourceCodePath.isEmpty() ? sourceCodeName : QFileInfo(sourceCodePath).fileName();
    if (file.isEmpty())
        return {};
    return {file, std::size_t(sourceFirstLine)};
}

ConvertedCode IsoItem::MadeCode() const
{
    return {LeadIn,          LeadOut, IsoCode, WorkCode, m_isoCodeLineFeeds, SettledLimitVerdict(),
            FailureMessage()};
}

void IsoItem::doIt()
{
    // While the user's cancelled action winds down no item changes: the job is put back as it
    // was.
    if (LongWork::Cancelled())
        return;
    UpdateUserCoordinate();
    const double reference = GetReferenceAngle();
    auto made = std::make_unique<ConversionInputs>(inputs(reference));
    if (LongWork::IsRestoring()) {
        if (const ConvertedCode* kept = ConversionMemo::Find(*made)) {
            m_madeFrom = std::move(made);
            takeCode(*kept);
            return;
        }
    }
    // During a user's action that may be cancelled the code it had is kept to be put back (the
    // memo holds its memory for that anyway). Otherwise the old code goes first: a long
    // program's texts are hundreds of megabytes, and the new ones reuse the memory instead of
    // doubling it. The time-optimal code, the longest, is written into the old one's memory
    // where it fits.
    const ConvertedCode before = LongWork::Live() ? MadeCode() : ConvertedCode();
    QString isoCodeMemory = std::move(IsoCode);
    const QString previousWorkCode = WorkCode;
    SetCode(QString(), QString(), QString(), QString());
    ConvertedCode code;
    bool completed = false;
    {
        HandleIsoCode::GCodeConverter converter(Chain);
        converter.SetTranslation(Translation);
        converter.SetOffset(Offset);
        converter.SetMirrorAngle(mirrorAngle);
        converter.SetAuxiliaryAxis(TopAuxiliaryAxis());
        converter.SetTool(Tool);
        converter.SetAxisShift(axisShift);
        converter.SetUserVector(UserCoordi);
        converter.SetWorkCoordinateSystemName(WCSName);
        // Named as the row shows it once converted.
        converter.SetSubject(ShownLabel(sourceCodeName));
        converter.SetTextPlace(SourcePlace());
        converter.SetReferenceAngle(reference);
        converter.SetIsoCodeMemory(std::move(isoCodeMemory));
        converter.SetPreviousWorkCode(previousWorkCode);
        const QString step = Tr(QStringLiteral("LongWork"), QStringLiteral("ConvertStep"))
                                 .arg(sourceCodeName.isEmpty() ? Name : sourceCodeName);
        const auto run =
            sourceCodeString.size() <= kShortProgram ? &LongWork::RunShort : &LongWork::Run;
        completed =
            run(step, double(sourceCodeString.size()), [&] { converter.doIt(sourceCodeString); }) &&
            !converter.WasStopped();
        // Its verdict is worked out once it is the item's.
        code = {converter.GetLeadIn(),           converter.GetLeadOut(),
                converter.GetIsoCode(),          converter.GetWorkCode(),
                converter.GetIsoCodeLineFeeds(), std::nullopt,
                converter.GetFailureMessage()};
        // No code and nothing told (a text of comments, a header alone: nothing the chain has
        // moves): a red item always says why.
        if (completed && code.isoCode.isEmpty() && code.failure.isEmpty()) {
            code.failure = NoCodeMessage(code.workCode.isEmpty());
            HandleIsoCode::ConverterMessages::ItemFailed(code.failure, ShownLabel(sourceCodeName));
        }
    }
    if (!completed) {
        holdCode(before);
        return;
    }
    m_madeFrom = std::move(made);
    takeCode(code);
}

void IsoItem::holdCode(const ConvertedCode& code)
{
    SetCode(code.leadIn, code.leadOut, code.isoCode, code.workCode);
    SetFailureMessage(code.failure);
    m_isoCodeLineFeeds = code.isoCodeLineFeeds;
    if (code.overLimits)
        TakeLimitVerdict(*code.overLimits);
}

void IsoItem::takeCode(const ConvertedCode& code)
{
    holdCode(code);
    if (WorkCode.isEmpty()) {
        UpdateItemText();
        return;
    }
    UpdateTimeFromLineFeeds(m_isoCodeLineFeeds);
    UpdateItemText();
    UpdateNeighbourCurveItems();
}

void IsoItem::UpdateItemText()
{
    CodeManagerItem::UpdateItemText();
    setText(NameColumn, sourceCodeName);
}

void IsoItem::OnParentChanged()
{
    UserTopItem* top = TopItem();
    if (!top)
        return;
    AdoptTopItem(*top);
    RegenerationBatch::Regenerate(this);
}

void IsoItem::OpenEditor()
{
    UpdateUserCoordinateSystemIds();
    JobServices::OpenEditor(this);
}

void IsoItem::WriteCompareFiles()
{
    AtomicFile::Write(QStringLiteral("input_file.txt"), WorkCode.toUtf8());
    const std::shared_ptr<TransformationOperator> inverse = TransformationOperator::Create(
        Tool, 0, UserCoordi, Chain, WCSName, TransformationOperator::Inverse);
    if (inverse)
        AtomicFile::Write(QStringLiteral("output_file.txt"),
                          inverse->TransformIsoCode(IsoCode).toUtf8());
    Prompts::Information(nullptr, QStringLiteral("提示"),
                         QStringLiteral("输入的IsoCode和输出的IsoCode已经写入到当前目录下的"
                                        "input_file.txt和output_file.txt文件中"));
}

} // namespace VESK
