/*
 * Turns the parameters of one hole into NC code and keeps them in project JSON. Set and
 * ToJsonObject read and write the same parameter keys. PathPoints picks the path builder for the
 * kind of hole and yields points in user coordinates; doIt makes work code from them, transforms
 * that into machine code and hands both to MadeItemCode. An item that can make no path reports a
 * failure instead of code. A change of parent takes over the new top item first and then asks for
 * the code again.
 */
#include "DrillItem.h"

#include "DrillPaths.h"
#include "ItemJson.h"
#include "ItemSceneLinks.h"
#include "JobServices.h"
#include "JsonMembers.h"
#include "LanguageReader.h"
#include "MadeItemCode.h"
#include "ToolData.h"
#include "Transform.h"
#include "UserTopItem.h"
#include "readConfig.h"

#include <QDebug>

namespace VESK {

DrillItem::DrillItem(QTreeWidgetItem* parent) : CodeManagerItem(parent, DrillItemType) {}

// The copy has no parent and takes over the hole's own parameters; the name, the tool and the
// coordinate system ids are not copied here. A new parameter needs a line here as well as in Set
// and ToJsonObject.
QTreeWidgetItem* DrillItem::clone() const
{
    auto* copy = new DrillItem(nullptr);
    copy->Translation = Translation;
    copy->Offset = Offset;
    copy->diameter = diameter;
    copy->depth = depth;
    copy->FeedRate = FeedRate;
    copy->SafeZ = SafeZ;
    copy->ItemRpm = ItemRpm;
    copy->sinkingHeadDiameter = sinkingHeadDiameter;
    copy->sinkingHeadDepth = sinkingHeadDepth;
    copy->FourthAngle = FourthAngle;
    copy->FifthAngle = FifthAngle;
    copy->number = number;
    copy->drillType = drillType;
    copy->Annotation = Annotation;
    return copy;
}

QString DrillItem::GetDrillTypeName(int type)
{
    // The order follows DrillType, because the kind is used directly as the index; the range check
    // below keeps other values away from the array.
    static const char* const keys[] = {"Hole", "Mill", "SinkingHole"};
    if (type < 0 || type > 2)
        return QString();
    return Tr(QStringLiteral("DrillItem"), QLatin1String(keys[type]));
}

// Takes 64 bits so that a huge count is bounded before it is narrowed to int: 0 becomes 1, 25000
// becomes 10000, and 12 passes without a warning.
int DrillItem::BoundedNumber(qint64 value)
{
    const qint64 bounded = qBound<qint64>(1, value, kMaxNumber);
    if (bounded != value)
        qWarning() << "A drill item's number of pecks or turns" << value << "is outside 1 to"
                   << kMaxNumber << "and is read as" << bounded;
    return int(bounded);
}

// Values come straight from the object, so a missing number reads as 0 and not as the member's
// default: without "depth" the depth is 0, not 10. The keys "checkState" and "type" that
// ToJsonObject writes are not read here.
void DrillItem::Set(const QJsonObject& object)
{
    Name = JsonText(object, QStringLiteral("itemName"));
    setData(CheckColumn, Qt::UserRole, Name);
    TakeToolRecord(ItemJson::ToolRecord(object.value(QStringLiteral("tool"))));
    ItemRpm = object.value(QStringLiteral("itemRpm")).toDouble();
    PreviousUserCoordiSystemId = object.value(QStringLiteral("lastUserCoordinateSystemId")).toInt();
    UserCoordiSystemId = object.value(QStringLiteral("userCoordinateSystemId")).toInt();
    // A missing kind is read as Hole, but an unknown number is kept as it is; PathPoints then
    // returns no points and doIt reports the kind.
    drillType = object.value(QStringLiteral("drillType")).toInt(Hole);
    Offset = ItemJson::Vector(object.value(QStringLiteral("offset")).toObject(), "U", "V", "W");
    Translation =
        ItemJson::Vector(object.value(QStringLiteral("translation")).toObject(), "X", "Y", "Z");
    const QJsonObject parameters = object.value(QStringLiteral("parameters")).toObject();
    diameter = parameters.value(QStringLiteral("diameter")).toDouble();
    depth = parameters.value(QStringLiteral("depth")).toDouble();
    FeedRate = float(parameters.value(QStringLiteral("feedRate")).toDouble());
    SafeZ = float(parameters.value(QStringLiteral("safeZ")).toDouble());
    sinkingHeadDiameter = parameters.value(QStringLiteral("sinkingHeadDiameter")).toDouble();
    sinkingHeadDepth = parameters.value(QStringLiteral("sinkingHeadDepth")).toDouble();
    Annotation = JsonText(parameters, QStringLiteral("comment"));
    number = BoundedNumber(ItemJson::Integer(parameters.value(QStringLiteral("number"))));
    const QJsonObject rotation = object.value(QStringLiteral("rotateMatrix")).toObject();
    FourthAngle = float(rotation.value(QStringLiteral("Fourth")).toDouble());
    FifthAngle = float(rotation.value(QStringLiteral("Fifth")).toDouble());
}

QJsonObject DrillItem::ToJsonObject() const
{
    QJsonObject object;
    object.insert(QStringLiteral("itemName"), Name);
    object.insert(QStringLiteral("itemRpm"), ItemRpm);
    object.insert(QStringLiteral("lastUserCoordinateSystemId"), PreviousUserCoordiSystemId);
    object.insert(QStringLiteral("userCoordinateSystemId"), UserCoordiSystemId);
    object.insert(QStringLiteral("drillType"), drillType);
    object.insert(QStringLiteral("checkState"), IsEnabled());
    // Without a tool an empty object is written, so the key is present either way.
    object.insert(QStringLiteral("tool"), Tool ? Tool->ToJsonObject() : QJsonObject());
    object.insert(QStringLiteral("type"), int(DrillItemType));
    object.insert(QStringLiteral("offset"), ItemJson::VectorObject(Offset, "U", "V", "W"));
    object.insert(QStringLiteral("translation"),
                  ItemJson::VectorObject(Translation, "X", "Y", "Z"));
    object.insert(QStringLiteral("parameters"),
                  QJsonObject{{QStringLiteral("diameter"), diameter},
                              {QStringLiteral("depth"), depth},
                              {QStringLiteral("feedRate"), double(FeedRate)},
                              {QStringLiteral("safeZ"), double(SafeZ)},
                              {QStringLiteral("sinkingHeadDiameter"), sinkingHeadDiameter},
                              {QStringLiteral("sinkingHeadDepth"), sinkingHeadDepth},
                              {QStringLiteral("comment"), Annotation},
                              {QStringLiteral("number"), number}});
    object.insert(QStringLiteral("rotateMatrix"),
                  QJsonObject{{QStringLiteral("Fourth"), double(FourthAngle)},
                              {QStringLiteral("Fifth"), double(FifthAngle)}});
    return object;
}

void DrillItem::OnParentChanged()
{
    UserTopItem* top = TopItem();
    if (!top)
        return;
    // The top item is adopted before the regeneration is asked for, so that the code is made for
    // the item's new place and not its old one.
    AdoptTopItem(*top);
    RegenerationBatch::Regenerate(this);
}

// Hole and Mill paths are built first and placed in the user coordinate system at the end; the
// sinking hole's builder gets the placement itself.
QVector<SbVec3f> DrillItem::PathPoints() const
{
    const SbMatrix rotation = GetRotationMatrix();
    // Without a tool the diameter counts as 0, so a milled hole is then given its full diameter as
    // the path's diameter.
    const double toolDiameter = Tool ? double(Tool->Diameter) : 0.0;
    QVector<SbVec3f> points;
    switch (drillType) {
    case Hole:
        points = DrillPaths::BuildHolePath(depth, double(SafeZ), number);
        break;
    case Mill:
        // The path is that of the tool's centre, so the tool's diameter comes off the hole's: a
        // hole of 10 with a tool of 6 is milled on a circle of diameter 4.
        points = DrillPaths::BuildMillPath(depth, diameter - toolDiameter, double(SafeZ), number);
        break;
    case SinkingHole: {
        DrillPaths::SinkingHole hole;
        hole.diameter = diameter;
        hole.depth = depth;
        hole.headDiameter = sinkingHeadDiameter;
        hole.headDepth = sinkingHeadDepth;
        hole.toolDiameter = toolDiameter;
        hole.safeZ = double(SafeZ);
        hole.number = number;
        // Returns at once because these points already carry rotation, translation and offset;
        // going on to Place would apply them twice.
        return DrillPaths::BuildSinkingHolePath(hole, rotation, Translation, Offset);
    }
    default:
        // Still empty here, which doIt takes as the sign of a kind it does not know.
        return points;
    }
    DrillPaths::Place(points, rotation, Translation, Offset);
    return points;
}

void DrillItem::doIt()
{
    const QVector<SbVec3f> points = PathPoints();
    if (points.isEmpty()) {
        qWarning() << "The drill item" << Name << "has no path (kind" << drillType << "with"
                   << number << "pecks or turns): it makes no code.";
        // Tells the two reasons for an empty path apart, since the message shows a different
        // number for each: kind 7 gives the kind message with 7, a pecked hole with 0 pecks gives
        // the path message with 0.
        const bool known = drillType == Hole || drillType == Mill || drillType == SinkingHole;
        MadeItemCode::Fail(*this, Tr(QStringLiteral("CodeManagerItem"),
                                     QLatin1String(known ? "DrillNoPathMsg" : "DrillKindMsg"))
                                      .arg(known ? number : drillType));
        return;
    }
    const ConfigReader* config = ConfigReader::getInstance();
    const interpolationParametersStruct* interpolation = config->GetInterpolationParameters();
    const double rapid = interpolation ? interpolation->rapidThreshold : 0.0;
    // Still in user coordinates, with the two tilt angles given beside the points; the axis
    // letters are those of the item's chain.
    const QString workCode =
        DrillPaths::HoleWorkCode(points, DrillPaths::AxisLetters(config->GetAxisMap(Chain, false)),
                                 FourthAngle, FifthAngle, rapid, double(FeedRate));
    // Must come before the operator is created, because UserCoordi is handed to it there.
    UpdateUserCoordinate();
    const std::shared_ptr<TransformationOperator> forward = TransformationOperator::Create(
        Tool, 0.0, UserCoordi, Chain, WCSName, TransformationOperator::Forward);
    // Without an operator the machine code stays empty, and Finish still gets the work code
    // together with it.
    QString machineCode = forward ? forward->TransformIsoCode(workCode) : QString();
    // Changes the machine code in place, so it has to run after the transformation and before
    // Finish takes the text.
    UnwrapRotaryAxis(machineCode);
    MadeItemCode::Finish(*this, workCode, machineCode);
}

void DrillItem::OpenEditor()
{
    // The ids are refreshed first, so that the editor opens on current ones.
    UpdateUserCoordinateSystemIds();
    JobServices::OpenEditor(this);
}

// Describes the hole for display from the parameters alone, without needing a path or code.
// Diameters become radii, so a hole of 10 with a head of 20 gives 5 and 10.
JobPathItem::DrillShape DrillItem::GetDrillShape() const
{
    DrillShape shape;
    shape.type = drillType;
    shape.radius = float(diameter / 2);
    shape.depth = float(depth);
    shape.safeZ = SafeZ;
    shape.sinkingRadius = float(sinkingHeadDiameter / 2);
    shape.sinkingDepth = float(sinkingHeadDepth);
    shape.translation = Translation;
    shape.offset = Offset;
    shape.rotation = GetRotationMatrix();
    return shape;
}

} // namespace VESK
