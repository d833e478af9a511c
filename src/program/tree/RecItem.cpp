/*
 * Makes the code of a rectangular tenon or slot from the item's sizes, and saves, loads and copies
 * those sizes. A generation runs through doIt: PathPoints chooses the path by Type and places it,
 * workCodeOf writes the points as text with the axis letters of the item's chain, and a forward
 * transformation turns that text into machine coordinates. MadeItemCode then stores the result or
 * records the failure. A problem found while the path is built reaches doIt through m_pathProblem,
 * which is why doIt clears that member before it starts.
 */
#include "RecItem.h"

#include "ItemJson.h"
#include "JobServices.h"
#include "JsonMembers.h"
#include "LanguageReader.h"
#include "MadeItemCode.h"
#include "Prompts.h"
#include "RecPaths.h"
#include "RoundedRectangle.h"
#include "ToolData.h"
#include "Transform.h"
#include "UserTopItem.h"
#include "readConfig.h"

#include <Inventor/SbRotation.h>

#include <QDebug>

#include <cmath>

namespace VESK {

namespace {

// The slot paths need some room: a width or length left by the tool below this is none.
constexpr float kLeastRoom = 0.1f;

QString recText(const char* key)
{
    return Tr(QStringLiteral("RecItem"), QLatin1String(key));
}

// The machine's decimals for coordinates: its "decimal" parameter, 0 when it is no number, and
// never more than a controller could read.
int machineDecimals()
{
    const machineParametersStruct* parameters = ConfigReader::getInstance()->GetMachineParameters();
    const int decimals = parameters ? parameters->decimal.toInt() : 0;
    // A parameter of "3" gives 3, "-2" gives 0 and "12" gives 10.
    return qBound(0, decimals, 10);
}

} // namespace

RecItem::RecItem(QTreeWidgetItem* parent) : CodeManagerItem(parent, RecItemType) {}

QTreeWidgetItem* RecItem::clone() const
{
    // Members are copied one by one, so a new parameter of the item has to be added here too. The
    // generated code is not copied: OnParentChanged asks for a fresh generation once the item has
    // a top item.
    auto* copy = new RecItem(nullptr);
    // The copy has no top item yet: it shares the tool as it is (its chain comes with its new
    // top item), instead of setting it, which needs a top item for a tool's chain.
    copy->TakeToolOf(*this);
    copy->UserCoordiSystemIds = UserCoordiSystemIds;
    copy->UserCoordiSystemId = UserCoordiSystemId;
    copy->ItemRpm = ItemRpm;
    copy->Translation = Translation;
    copy->Offset = Offset;
    copy->FourthAngle = FourthAngle;
    copy->FifthAngle = FifthAngle;
    copy->FeedRate = FeedRate;
    copy->SafeZ = SafeZ;
    copy->Annotation = Annotation;
    copy->Length = Length;
    copy->Width = Width;
    copy->Depth = Depth;
    copy->Conner = Conner;
    copy->StartAngle = StartAngle;
    copy->EntryRadius = EntryRadius;
    copy->Rotation = Rotation;
    copy->Number = Number;
    copy->Type = Type;
    copy->PathDirection = PathDirection;
    return copy;
}

int RecItem::BoundedNumber(qint64 value)
{
    // The bound is applied in 64 bits, before the value is narrowed: 4294967297 becomes 100, where
    // a plain cast to int would typically give 1. A value of -5 becomes 0.
    const qint64 bounded = qBound<qint64>(0, value, kMaxNumber);
    if (bounded != value)
        qWarning() << "A spiral item's number of turns" << value << "is outside 0 to" << kMaxNumber
                   << "and is read as" << bounded;
    return int(bounded);
}

// Each group is read only when its key is present, so a missing group leaves its fields as they
// are. Inside TenonSlotInput it is different: a missing number reads as 0 and overwrites the
// field, and a missing Type becomes 0, which is Tenon.
void RecItem::Set(const QJsonObject& object)
{
    Name = JsonText(object, QStringLiteral("itemName"));
    setData(CheckColumn, Qt::UserRole, Name);
    if (object.contains(QStringLiteral("Translation")))
        Translation =
            ItemJson::Vector(object.value(QStringLiteral("Translation")).toObject(), "X", "Y", "Z");
    if (object.contains(QStringLiteral("Offset")))
        Offset = ItemJson::Vector(object.value(QStringLiteral("Offset")).toObject(), "U", "V", "W");
    if (object.contains(QStringLiteral("TenonSlotInput"))) {
        const QJsonObject input = object.value(QStringLiteral("TenonSlotInput")).toObject();
        const auto number = [&input](const char* key) {
            return float(input.value(QLatin1String(key)).toDouble());
        };
        // The key spellings, "Conner" and "Safty" among them, are those ToJsonObject writes.
        // Changing one on one side only would make saved values read back as 0.
        Length = number("Length");
        Width = number("Width");
        Depth = number("Depth");
        Conner = number("Conner");
        EntryRadius = number("EntryRadius");
        FeedRate = number("Feedrate");
        SafeZ = number("Safty");
        StartAngle = number("StartAngle");
        Annotation = JsonText(input, QStringLiteral("Comment"));
        Type = input.value(QStringLiteral("Type")).toInt();
        UserCoordiSystemId = input.value(QStringLiteral("UserCoordinateSystemId")).toInt();
        Number = BoundedNumber(ItemJson::Integer(input.value(QStringLiteral("Number"))));
        // The tool first: setting it takes its speed, and the item's own speed is the one saved.
        TakeToolRecord(ItemJson::ToolRecord(input.value(QStringLiteral("Tool"))));
        ItemRpm = input.value(QStringLiteral("ItemSpindleRPM")).toDouble();
    }
    if (object.contains(QStringLiteral("WorkPlane"))) {
        // The two tilt angles are read as the first two components of a vector; the third is not
        // used.
        const SbVec3f plane = ItemJson::Vector(object.value(QStringLiteral("WorkPlane")).toObject(),
                                               "FourthAxis", "FifthAxis", "");
        FourthAngle = plane[0];
        FifthAngle = plane[1];
    }
    // The value lies one level down, under the same key as its object, as in {"Rotation":
    // {"Rotation": 30}}. PathDirection is stored the same way.
    if (object.contains(QStringLiteral("Rotation")))
        Rotation = float(object.value(QStringLiteral("Rotation"))
                             .toObject()
                             .value(QStringLiteral("Rotation"))
                             .toDouble());
    if (object.contains(QStringLiteral("PathDirection")))
        PathDirection = object.value(QStringLiteral("PathDirection"))
                            .toObject()
                            .value(QStringLiteral("PathDirection"))
                            .toInt();
    // The chain comes with the tool; an object without one runs on its top item's chain.
    if (Chain.isEmpty())
        if (const UserTopItem* top = TopItem())
            Chain = top->GetChain();
}

// Writes the groups and nesting that Set reads, so the two have to change together. An item
// without a tool still gets a Tool key, holding an empty object.
QJsonObject RecItem::ToJsonObject() const
{
    QJsonObject input{{QStringLiteral("Length"), double(Length)},
                      {QStringLiteral("Width"), double(Width)},
                      {QStringLiteral("Depth"), double(Depth)},
                      {QStringLiteral("Conner"), double(Conner)},
                      {QStringLiteral("EntryRadius"), double(EntryRadius)},
                      {QStringLiteral("Feedrate"), double(FeedRate)},
                      {QStringLiteral("ItemSpindleRPM"), ItemRpm},
                      {QStringLiteral("Safty"), double(SafeZ)},
                      {QStringLiteral("StartAngle"), double(StartAngle)},
                      {QStringLiteral("Comment"), Annotation},
                      {QStringLiteral("Type"), Type},
                      {QStringLiteral("UserCoordinateSystemId"), UserCoordiSystemId},
                      {QStringLiteral("Number"), Number},
                      {QStringLiteral("Tool"), Tool ? Tool->ToJsonObject() : QJsonObject()}};
    QJsonObject object;
    object.insert(QStringLiteral("itemName"), Name);
    object.insert(QStringLiteral("type"), int(RecItemType));
    object.insert(QStringLiteral("checkState"), IsEnabled());
    object.insert(QStringLiteral("chain"), Chain);
    object.insert(QStringLiteral("Offset"), ItemJson::VectorObject(Offset, "U", "V", "W"));
    object.insert(QStringLiteral("Translation"),
                  ItemJson::VectorObject(Translation, "X", "Y", "Z"));
    object.insert(QStringLiteral("TenonSlotInput"), input);
    object.insert(QStringLiteral("WorkPlane"),
                  QJsonObject{{QStringLiteral("FourthAxis"), double(FourthAngle)},
                              {QStringLiteral("FifthAxis"), double(FifthAngle)}});
    object.insert(QStringLiteral("Rotation"),
                  QJsonObject{{QStringLiteral("Rotation"), double(Rotation)}});
    object.insert(QStringLiteral("PathDirection"),
                  QJsonObject{{QStringLiteral("PathDirection"), PathDirection}});
    return object;
}

// Does nothing while the item is detached, since MadeItemCode::Finish fails an item without a top
// item. The new top item is adopted before the regeneration is requested, so that the generation
// does not start from the old one's data.
void RecItem::OnParentChanged()
{
    UserTopItem* top = TopItem();
    if (!top)
        return;
    AdoptTopItem(*top);
    RegenerationBatch::Regenerate(this);
}

SbMatrix RecItem::GetRotationMatrix() const
{
    SbMatrix matrix;
    // Rotation is in degrees and SbRotation takes radians, so 90 becomes about 1.571.
    matrix.setRotate(SbRotation(SbVec3f(0, 0, 1), Rotation / 180.0f * float(M_PI)));
    // Open Inventor multiplies row vectors from the left, so multRight applies the tilt after the
    // turn. In the other order the item would be tilted first and then turned about the untilted Z
    // axis.
    matrix.multRight(CodeManagerItem::GetRotationMatrix());
    return matrix;
}

QVector<SbVec3f> RecItem::GetSpiralPoints(float depth, float length, float width, float radius,
                                          float startAngle, int turns)
{
    return RoundedRectangle::SpiralPoints(depth, length, width, radius, startAngle, turns, false);
}

// Can be called from the const path functions because m_pathProblem is mutable. The text kept is
// the one shown, so doIt can record the same reason without telling it again.
void RecItem::warn(const char* key) const
{
    Prompts::MessageRequest request;
    request.kind = Prompts::MessageKind::Warning;
    request.title = recText("Title");
    request.text = recText(key);
    m_pathProblem = request.text;
    Prompts::Notice(request);
}

// With warnings off the same checks refuse the same items, but silently and without setting
// m_pathProblem. The generation therefore passes true, and a caller that only wants the points can
// pass false.
QVector<SbVec3f> RecItem::PathPoints(bool warnings) const
{
    // Without a tool the diameter counts as 0, so a slot's outline is not shrunk at all.
    const double toolDiameter = Tool ? double(Tool->Diameter) : 0.0;
    RecPaths::Placement placement;
    placement.rotation = GetRotationMatrix();
    placement.translation = Translation;
    placement.offset = Offset;
    if (Type == Tenon) {
        RecPaths::Tenon tenon;
        tenon.length = double(Length);
        tenon.width = double(Width);
        tenon.depth = double(Depth);
        tenon.corner = double(Conner);
        tenon.startAngle = double(StartAngle);
        tenon.entryRadius = double(EntryRadius);
        tenon.safeZ = double(SafeZ);
        tenon.toolDiameter = toolDiameter;
        tenon.turns = Number;
        // Only 0 means clockwise; any other stored value gives the opposite direction.
        tenon.clockwise = PathDirection == 0;
        return RecPaths::GetTenonPathPoints(tenon, placement);
    }
    // Set takes Type from the object without a range check, so other values can arrive here. They
    // give no points.
    if (Type != Slot)
        return {};
    // The tool centre stays half a diameter inside each wall, so a whole diameter comes off both
    // sizes. The default slot of 30 by 10 with a tool of diameter 6 leaves 24 by 4, and its corner
    // radius of 5 becomes 2.
    const float length = Length - float(toolDiameter);
    const float width = Width - float(toolDiameter);
    if (width >= kLeastRoom) {
        // The tool cannot cut an inside corner tighter than its own radius. A corner of 2 with a
        // tool of diameter 6 gives -1 and is refused.
        const double corner = double(Conner) - toolDiameter / 2;
        if (corner < 0) {
            if (warnings)
                warn("RadiusErrorMsg");
            return {};
        }
        return RecPaths::GetSlotPathPoints(Depth, length, width, corner, SafeZ, StartAngle, Number,
                                           placement);
    }
    // A tool wider than the slot would cut it wider than asked: only a tool as wide as the slot
    // cuts it, as a straight zigzag.
    if (width <= -kLeastRoom) {
        // A slot 10 wide with a tool of diameter 12 leaves -2 and ends here.
        if (warnings)
            warn("WidthErrorMsg");
        return {};
    }
    // The width left is now between -0.1 and 0.1, so the tool counts as being as wide as the slot
    // and the corner radius plays no part. A slot of 30 by 10 with a tool of diameter 10 leaves a
    // zigzag of length 20.
    if (length < kLeastRoom) {
        if (warnings)
            warn("LengthErrorMsg");
        return {};
    }
    return RecPaths::GetSlotZigzagPoints(length, Depth, Number, SafeZ, placement);
}

QString RecItem::workCodeOf(const QVector<SbVec3f>& points) const
{
    const QMap<int, QChar> axes = ConfigReader::getInstance()->GetAxisMap(Chain, false);
    QChar letters[6];
    // The axis ids 0 to 5 are the array's indexes. An id that the chain's map lacks gives a null
    // QChar, the default of QMap::value.
    for (int id = 0; id < 6; ++id)
        letters[id] = axes.value(id);
    return RecPaths::WorkCodeLines(points, letters, machineDecimals(), FourthAngle, FifthAngle,
                                   FeedRate);
}

// Asked of an item of another Type, this gives empty text without building the path, so no warning
// appears. The slot version behaves the same way.
QString RecItem::GenerateTenonCode() const
{
    return Type == Tenon ? workCodeOf(PathPoints(true)) : QString();
}

QString RecItem::GenerateSlotCode() const
{
    return Type == Slot ? workCodeOf(PathPoints(true)) : QString();
}

void RecItem::doIt()
{
    // An item that is neither tenon nor slot keeps this text, so work code it already carries is
    // transformed again; it fails for its kind only when that text is empty.
    QString workCode = WorkCode;
    // A reason left over from an earlier run would otherwise be reported as the failure of this
    // one.
    m_pathProblem.clear();
    if (Type == Tenon)
        workCode = GenerateTenonCode();
    else if (Type == Slot)
        workCode = GenerateSlotCode();
    if (workCode.isEmpty()) {
        // The path's problem was told as it was found.
        if (!m_pathProblem.isEmpty())
            MadeItemCode::Fail(*this, m_pathProblem, true);
        else if (Type != Tenon && Type != Slot)
            MadeItemCode::Fail(
                *this,
                Tr(QStringLiteral("CodeManagerItem"), QStringLiteral("RecKindMsg")).arg(Type));
        else
            MadeItemCode::Fail(*this, NoCodeMessage(true));
        return;
    }
    // Has to run before the transformation is created, which is given UserCoordi and WCSName as
    // they stand at that moment.
    UpdateUserCoordinate();
    const std::shared_ptr<TransformationOperator> forward = TransformationOperator::Create(
        Tool, 0.0, UserCoordi, Chain, WCSName, TransformationOperator::Forward);
    // Without an operator the machine code is empty, and Finish then has an empty body to work on.
    QString machineCode = forward ? forward->TransformIsoCode(workCode) : QString();
    const interpolationParametersStruct* interpolation =
        ConfigReader::getInstance()->GetInterpolationParameters();
    // The rapid feeds and the rotary axis are dealt with before Finish, because its split and its
    // resampling start from this text. Without interpolation parameters the threshold is 0.
    RecPaths::PatchRapidFeed(machineCode, interpolation ? interpolation->rapidThreshold : 0.0);
    UnwrapRotaryAxis(machineCode);
    MadeItemCode::Finish(*this, workCode, machineCode);
}

void RecItem::OpenEditor()
{
    // The ids are refreshed before the editor is asked to show the item, so that it does not load
    // an outdated list.
    UpdateUserCoordinateSystemIds();
    JobServices::OpenEditor(this);
}

// The sizes are handed over as entered, without the tool allowance that PathPoints takes off a
// slot. The rotation is the matrix the path is placed with, so shape and path are turned and
// tilted alike.
JobPathItem::RecShape RecItem::GetRecShape() const
{
    RecShape shape;
    shape.length = Length;
    shape.width = Width;
    shape.corner = Conner;
    shape.safeZ = SafeZ;
    shape.depth = Depth;
    shape.translation = Translation;
    shape.offset = Offset;
    shape.rotation = GetRotationMatrix();
    return shape;
}

} // namespace VESK
