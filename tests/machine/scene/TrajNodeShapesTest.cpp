// The tool path's drawings of the kinds the program makes: a curve with its through points and
// their dragger, the hole symbols of drill items and the prisms of slots and tenons.
#include "PathSymbols.h"
#include "SceneLinks.h"
#include "SceneTestSupport.h"
#include "TestMachineXml.h"
#include "myDragger.h"
#include "trajNode.h"

#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoIndexedPointSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTranslation.h>
#include <Inventor/sensors/SoSensorManager.h>

namespace {

// An item as the node sees it, of any kind, recording the through points it was given.
class ShapedItem : public JobPathItem
{
public:
    explicit ShapedItem(PathKind kind) : kind(kind) {}
    PathKind GetPathKind() const override { return kind; }
    QString GetPathName() const override { return QStringLiteral("Item_1"); }
    QString GetPathChain() const override { return QStringLiteral("X->Y->Z->C->A"); }
    QString GetPathCode() const override { return code; }
    DrillShape GetDrillShape() const override { return drill; }
    RecShape GetRecShape() const override { return rec; }
    QVector<SbVec3f> GetThroughPointPositions() const override { return points; }
    // The move is only recorded and the points stay as they are, so a test can compare the dragged
    // position with the original one.
    void MoveThroughPoint(int index, const SbVec3f& position) override
    {
        moves.append({index, position});
    }

    // These fields are public so that a test can change the item after a node was built on it; the
    // next UpdateTrajectory then reads the new values.
    PathKind kind;
    QString code;
    DrillShape drill;
    RecShape rec;
    QVector<SbVec3f> points;
    QVector<QPair<int, SbVec3f>> moves;
};

// A user coordinate system standing at an offset in the machine.
class ShiftedFrame : public SoSeparator, public SceneFrame, public AxisAttachment
{
public:
    explicit ShiftedFrame(const SbVec3f& origin) : origin(origin) {}
    // There is no rotation, so taking a machine position into this frame just subtracts the
    // origin.
    fcl::Transform3f GetFrameWorldTransform() override
    {
        fcl::Transform3f transform = fcl::Transform3f::Identity();
        transform.translation() = fcl::Vector3f(origin[0], origin[1], origin[2]);
        return transform;
    }
    QString GetFrameName() const override { return QStringLiteral("ucs"); }
    SoNode* GetFrameParent() const override { return nullptr; }
    Kind GetAttachmentKind() const override { return Kind::UserCoordinateSystem; }
    // The tests need only the frame's transform; the attachment side is filled with empty answers
    // to complete the interfaces.
    void AttachToAxis(AxisBase*) override {}
    QVector<fcl::CollisionObjectf*> GetAttachmentCollisionObjects() override { return {}; }
    void UpdateAttachmentCollisionObjects() override {}
    QTreeWidgetItem* GetAttachmentTreeItem() override { return nullptr; }

    SbVec3f origin;
};

class TrajNodeShapes : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_TRUE(machine.IsValid());
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the machine is there
    // for the whole life of a test's nodes.
    ProcessMachine machine{TestMachineXml().Bytes()};
};

// A node without a name gives an empty string, which is why the expected lists start with one for
// the symbol's placement matrix.
QStringList childNames(const SoGroup* group)
{
    QStringList names;
    for (int i = 0; i < group->getNumChildren(); ++i)
        names << QString::fromUtf8(group->getChild(i)->getName().getString());
    return names;
}

// The cast is not checked, so the name must belong to a separator. The result is null if no child
// has the name, while cylinderOf needs a real part.
const SoSeparator* symbolPart(const SoSeparator* symbol, const char* name)
{
    for (int i = 0; i < symbol->getNumChildren(); ++i)
        if (symbol->getChild(i)->getName() == SbName(name))
            return static_cast<const SoSeparator*>(symbol->getChild(i));
    return nullptr;
}

// A cylinder part's radius, height, translation and colour.
struct Cylinder
{
    float radius, height;
    SbVec3f translation;
    SbColor colour;
};

// Relies on a fixed order of children: material, translation, cylinder. The casts are unchecked,
// so a change of that order in the symbols has to be made here too.
Cylinder cylinderOf(const SoSeparator* part)
{
    const auto* material = static_cast<const SoMaterial*>(part->getChild(0));
    const auto* move = static_cast<const SoTranslation*>(part->getChild(1));
    const auto* cylinder = static_cast<const SoCylinder*>(part->getChild(2));
    return {cylinder->radius.getValue(), cylinder->height.getValue(), move->translation.getValue(),
            material->diffuseColor[0]};
}

// A curve of four through points.
class FourPointCurve : public ShapedItem
{
public:
    // The code is a straight line while the through points rise to z 100, so the drawn path and
    // the points cannot be mistaken for each other.
    FourPointCurve() : ShapedItem(PathKind::Curve)
    {
        code = "G1 X0Y0Z0 F7000\nG1 X50Y0Z0 F7000\n";
        points = {SbVec3f(0, 0, 0), SbVec3f(10, 0, 100), SbVec3f(40, 0, 100), SbVec3f(50, 0, 0)};
    }
};

TEST_F(TrajNodeShapes, ACurveIsDrawnThickInItsColourWithItsThroughPoints)
{
    FourPointCurve curve;
    Held<trajNode> node(new trajNode(&curve));
    EXPECT_EQ(node->currentColor(), trajNode::curveColor);
    EXPECT_EQ(node->pathStyle()->lineWidth.getValue(), 3.0f);
    // Two positions make one segment: two indices and the closing -1.
    EXPECT_EQ(node->pathLines()->coordIndex.getNum(), 3);
    ASSERT_EQ(node->waypointCoordinates()->point.getNum(), 4);
    EXPECT_EQ(node->waypointCoordinates()->point[2], SbVec3f(40, 0, 100));
    // A point set has no -1 between its entries, so four points give exactly the indices 0 to 3.
    const SoMFInt32& indices = node->waypointPoints()->coordIndex;
    ASSERT_EQ(indices.getNum(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(indices[i], i);
    // Fewer points later: the old ones go.
    curve.points.removeLast();
    // The node keeps using the item it was given and reads the points afresh here.
    node->UpdateTrajectory();
    EXPECT_EQ(node->waypointCoordinates()->point.getNum(), 3);
    EXPECT_EQ(node->waypointPoints()->coordIndex.getNum(), 3);
}

TEST_F(TrajNodeShapes, PickingNearAnInnerPointPutsTheDraggerThereButNeverOnTheEnds)
{
    FourPointCurve curve;
    Held<trajNode> node(new trajNode(&curve));
    // The nearest point decides, whatever the distance: (12, 3, 90) is about 10.6 from point 1 and
    // about 91 from the first point. The last pick is 15 from both inner points, and the lower
    // index wins the tie.
    const struct
    {
        SbVec3f pick;
        int index; // -1: no dragger
    } cases[] = {{SbVec3f(12, 3, 90), 1},
                 {SbVec3f(38, -1, 120), 2},
                 {SbVec3f(1, 0, 1), -1},    // the first point
                 {SbVec3f(60, 0, -20), -1}, // the last point
                 {SbVec3f(25, 0, 100), 1}}; // as near to 1 as to 2: the earlier one
    for (const auto& c : cases) {
        node->PickWaypoint(c.pick);
        myDragger* dragger = node->Dragger();
        // The same node serves all cases, so a dragger is still there when the first end point is
        // picked. A pick on an end must therefore remove it, not just make no new one.
        if (c.index < 0) {
            EXPECT_EQ(dragger, nullptr);
            continue;
        }
        ASSERT_NE(dragger, nullptr);
        EXPECT_EQ(dragger->index.getValue(), c.index);
        // The dragger stands on the point itself, not where the pick fell, so the first movement
        // does not start with a jump.
        EXPECT_EQ(dragger->translation.getValue(), curve.points[c.index]);
        EXPECT_EQ(dragger->scaleFactor.getValue(), SbVec3f(120, 120, 120));
        EXPECT_EQ(node->getChild(node->getNumChildren() - 1), dragger);
    }
}

TEST_F(TrajNodeShapes, AnotherPickReplacesTheDraggerAndARightClickEndsTheEditing)
{
    FourPointCurve curve;
    Held<trajNode> node(new trajNode(&curve));
    // Counted before any dragger exists, so the later counts show that the second pick swapped the
    // dragger and that ending the editing took it away.
    const int bare = node->getNumChildren();
    node->ShowWaypoints();
    node->PickWaypoint(SbVec3f(10, 0, 100));
    node->PickWaypoint(SbVec3f(40, 0, 100));
    EXPECT_EQ(node->getNumChildren(), bare + 1);
    EXPECT_EQ(node->Dragger()->index.getValue(), 2);
    node->EndWaypointEditing();
    EXPECT_EQ(node->Dragger(), nullptr);
    EXPECT_EQ(node->getNumChildren(), bare);
    // Ending also hides the through points that ShowWaypoints had made visible.
    EXPECT_EQ(node->waypointSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
    node->EndWaypointEditing(); // without a dragger: only hides
    EXPECT_EQ(node->getNumChildren(), bare);
}

TEST_F(TrajNodeShapes, DraggingHandsTheMovedPointToTheItem)
{
    FourPointCurve curve;
    Held<trajNode> node(new trajNode(&curve));
    node->PickWaypoint(SbVec3f(10, 0, 100));
    // Setting the field stands for a drag with the mouse.
    node->Dragger()->translation.setValue(11, 2, 95);
    // Delayed sensors wait in a queue that an application's event loop normally empties. No loop
    // runs in the test, so the queue is processed by hand; without this the item would not yet
    // have been told.
    SoDB::getSensorManager()->processDelayQueue(FALSE);
    ASSERT_EQ(curve.moves.size(), 1);
    EXPECT_EQ(curve.moves[0].first, 1);
    EXPECT_EQ(curve.moves[0].second, SbVec3f(11, 2, 95));
    // Once the editing ended, nothing more reaches the item.
    node->EndWaypointEditing();
    SoDB::getSensorManager()->processDelayQueue(FALSE);
    EXPECT_EQ(curve.moves.size(), 1);
}

TEST_F(TrajNodeShapes, APickIsTakenIntoTheUserCoordinateSystemFirst)
{
    FourPointCurve curve;
    // Declared before the node that refers to it, so the frame is released after the node.
    Held<ShiftedFrame> frame(new ShiftedFrame(SbVec3f(1000, 0, 0)));
    Held<trajNode> node(new trajNode(&curve));
    node->setCoordinateSystemNode(frame.node);
    // In the machine the second point stands at x 1010.
    node->PickWaypoint(SbVec3f(1040, 0, 100));
    // The pick at x 1040 becomes 40 in the frame, right on point 2. Left in machine coordinates it
    // would be nearest to the last point at x 50, and no dragger would appear at all.
    ASSERT_NE(node->Dragger(), nullptr);
    EXPECT_EQ(node->Dragger()->index.getValue(), 2);
}

TEST_F(TrajNodeShapes, PicksOnOtherKindsMakeNoDragger)
{
    ShapedItem iso(JobPathItem::PathKind::Iso);
    iso.code = "G1 X0 Y0 Z0\nG1 X10 Y0 Z0\n";
    // The pick falls exactly on the middle point, so distance and position would both allow a
    // dragger; only the kind of the item rules it out.
    iso.points = {SbVec3f(0, 0, 0), SbVec3f(1, 1, 1), SbVec3f(2, 2, 2)};
    Held<trajNode> node(new trajNode(&iso));
    EXPECT_EQ(node->NearestWaypoint(SbVec3f(1, 1, 1)), -1);
    node->PickWaypoint(SbVec3f(1, 1, 1));
    EXPECT_EQ(node->Dragger(), nullptr);
}

// Type 0 is used below for the pecked hole, 1 for the milled one and 2 for the one with a sunk
// head. The sinking values are filled in for all of them, so a type that has no head must ignore
// them.
JobPathItem::DrillShape hole(int type)
{
    JobPathItem::DrillShape shape;
    shape.type = type;
    shape.radius = 5;
    shape.depth = 10;
    shape.safeZ = 50;
    shape.sinkingRadius = 10;
    shape.sinkingDepth = 5;
    shape.translation.setValue(12, 5, 0);
    return shape;
}

TEST_F(TrajNodeShapes, APeckedHoleIsASafetyCylinderAboveARedHole)
{
    ShapedItem drill(JobPathItem::PathKind::Drill);
    drill.drill = hole(0);
    Held<trajNode> node(new trajNode(&drill));
    const SoSeparator* symbol = node->DrillSymbol();
    ASSERT_NE(symbol, nullptr);
    // The symbol hangs under the path's switch, so it is shown and hidden along with the path.
    EXPECT_EQ(node->pathSwitch()->getChild(node->pathSwitch()->getNumChildren() - 1), symbol);
    EXPECT_STREQ(symbol->getName().getString(), "Item_1");
    EXPECT_EQ(childNames(symbol), QStringList({"", "saftySep", "drillSep"}));
    const Cylinder safety = cylinderOf(symbolPart(symbol, "saftySep"));
    const Cylinder bore = cylinderOf(symbolPart(symbol, "drillSep"));
    EXPECT_EQ(safety.radius, 5);
    EXPECT_EQ(safety.height, 50);
    // An Inventor cylinder is centred on its origin and stands along y. Half the height, 50 / 2 up
    // and 10 / 2 down, makes the two cylinders meet at y 0, the mouth of the hole.
    EXPECT_EQ(safety.translation, SbVec3f(0, 25, 0));
    EXPECT_EQ(safety.colour, SbColor(0, 1, 0));
    EXPECT_EQ(bore.height, 10);
    EXPECT_EQ(bore.translation, SbVec3f(0, -5, 0));
    EXPECT_EQ(bore.colour, SbColor(1, 0, 0));
    // The cylinders' axis turned onto Z, then moved to the hole: the top of the safety cylinder
    // stands 50 above (12, 5, 0).
    const auto* placement = static_cast<const SoMatrixTransform*>(symbol->getChild(0));
    SbVec3f top;
    placement->matrix.getValue().multVecMatrix(SbVec3f(0, 50, 0), top);
    EXPECT_NEAR((top - SbVec3f(12, 5, 50)).length(), 0, 1e-4);
    // A pecked hole draws no path lines.
    EXPECT_EQ(node->pathLines()->vertexProperty.getValue(), nullptr);
}

TEST_F(TrajNodeShapes, ChangingTheKindReplacesTheSymbol)
{
    ShapedItem drill(JobPathItem::PathKind::Drill);
    drill.drill = hole(0);
    Held<trajNode> node(new trajNode(&drill));
    const int children = node->pathSwitch()->getNumChildren();
    drill.drill = hole(2);
    node->UpdateTrajectory();
    // An equal count shows that the old symbol was taken out before the new one went in.
    EXPECT_EQ(node->pathSwitch()->getNumChildren(), children);
    const SoSeparator* symbol = node->DrillSymbol();
    EXPECT_EQ(childNames(symbol), QStringList({"", "saftySep", "sinkingSep", "drillSep"}));
    const Cylinder safety = cylinderOf(symbolPart(symbol, "saftySep"));
    const Cylinder head = cylinderOf(symbolPart(symbol, "sinkingSep"));
    const Cylinder bore = cylinderOf(symbolPart(symbol, "drillSep"));
    // Above a sunk hole the safety cylinder takes the head's radius of 10, not the bore's 5, since
    // the wider part sets the room needed.
    EXPECT_EQ(safety.radius, 10);
    EXPECT_EQ(head.radius, 10);
    EXPECT_EQ(head.translation, SbVec3f(0, -2.5f, 0));
    EXPECT_EQ(head.colour, SbColor(1, 1, 0));
    EXPECT_EQ(bore.radius, 5);
    // The bore starts below the head: 5 for the head's depth and half of the bore's 10 give -10.
    EXPECT_EQ(bore.translation, SbVec3f(0, -10, 0));
    // A milled hole also shows its path.
    drill.drill = hole(1);
    drill.code = "G1 X0 Y0 Z50\nG1 X0 Y0 Z0\nG1 X2 Y0 Z0\n";
    node->UpdateTrajectory();
    EXPECT_EQ(node->pathSwitch()->getNumChildren(), children);
    // Three positions make two segments, each with two indices and a -1, so 6 entries.
    EXPECT_EQ(node->pathLines()->coordIndex.getNum(), 6);
}

TEST_F(TrajNodeShapes, ASlotIsAYellowPrismAboveAndAGreenOneBelowWithoutPathLines)
{
    ShapedItem slot(JobPathItem::PathKind::Rec);
    // The item does have positions in its code, so the missing path lines at the end come from its
    // kind and not from an empty program.
    slot.code = "X1 Y1 Z1 F3000\nX2 Y2 Z2 F3000\n";
    slot.rec.length = 40;
    slot.rec.width = 20;
    slot.rec.corner = 5;
    slot.rec.safeZ = 50;
    slot.rec.depth = 8;
    Held<trajNode> node(new trajNode(&slot));
    const SoSeparator* symbol = node->RecSymbol();
    ASSERT_NE(symbol, nullptr);
    ASSERT_EQ(symbol->getNumChildren(), 2);
    // The yellow prism reaches from the safety height of 50 down to 0, the green one from there to
    // the depth of 8.
    const struct
    {
        SbColor colour;
        float top, bottom;
    } prisms[] = {{SbColor(1, 1, 0), 50, 0}, {SbColor(0, 1, 0), 0, -8}};
    for (int i = 0; i < 2; ++i) {
        const auto* prism = static_cast<const SoSeparator*>(symbol->getChild(i));
        EXPECT_STREQ(prism->getName().getString(), "roundedEdgeRectSep");
        const auto* material = static_cast<const SoMaterial*>(prism->getChild(0));
        EXPECT_EQ(material->diffuseColor[0], prisms[i].colour);
        const auto* coordinates = static_cast<const SoCoordinate3*>(prism->getChild(2));
        // A new box is empty, so the first vertex alone sets its bounds and the origin is not
        // included by accident.
        SbBox3f box;
        for (int v = 0; v < coordinates->point.getNum(); ++v)
            box.extendBy(coordinates->point[v]);
        EXPECT_NEAR(box.getMax()[2], prisms[i].top, 1e-4) << i;
        EXPECT_NEAR(box.getMin()[2], prisms[i].bottom, 1e-4) << i;
        // The rectangle is centred on the origin, so length 40 and width 20 reach to 20 in x and
        // 10 in y.
        EXPECT_NEAR(box.getMax()[0], 20, 1e-4);
        EXPECT_NEAR(box.getMax()[1], 10, 1e-4);
    }
    EXPECT_EQ(node->pathLines()->vertexProperty.getValue(), nullptr);
    node->UpdateTrajectory();
    EXPECT_EQ(node->pathSwitch()->getNumChildren(), 4); // replaced, not added
}

TEST(PathSymbols, AnExtrudedPolygonHasBothFansAndTwoTrianglesASide)
{
    const QVector<SbVec3f> square{SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(1, 1, 0),
                                  SbVec3f(0, 1, 0)};
    const PathSymbols::Extrusion extrusion =
        PathSymbols::ExtrudePolygon(square, 2, SbVec3f(0, 0, -1));
    ASSERT_EQ(extrusion.vertices.size(), 8u);
    // The four given corners come first and their shifted copies follow, so vertex 5 is corner 1
    // moved by 2 along -z.
    EXPECT_EQ(extrusion.vertices[5], SbVec3f(1, 0, -2));
    // A fan over four corners has 2 triangles. Two fans and 2 triangles for each of the 4 sides
    // make 12, each stored as three indices and a -1, so 48 entries.
    ASSERT_EQ(extrusion.faces.size(), (2 + 2 + 8) * 4u);
    EXPECT_EQ(std::vector<int32_t>(extrusion.faces.begin(), extrusion.faces.begin() + 8),
              (std::vector<int32_t>{0, 1, 2, -1, 0, 2, 3, -1})); // bottom
    // The second fan runs the other way round, 4, 6, 5 instead of 4, 5, 6, so that it faces away
    // from the first and both look outwards.
    EXPECT_EQ(std::vector<int32_t>(extrusion.faces.begin() + 8, extrusion.faces.begin() + 16),
              (std::vector<int32_t>{4, 6, 5, -1, 4, 7, 6, -1})); // top
    // The last side joins corner 3 back to corner 0, so its indices have to wrap round instead of
    // going on to 4.
    EXPECT_EQ(std::vector<int32_t>(extrusion.faces.end() - 8, extrusion.faces.end()),
              (std::vector<int32_t>{3, 0, 7, -1, 0, 4, 7, -1})); // the closing side
}

} // namespace
