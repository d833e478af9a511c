// The tool path of an NC item in the scene: built from the item's code in one pass, one segment
// per pair of consecutive points, linked to its item both ways.
#include "trajNode.h"
#include "ExtractAxisValues.h"
#include "LiveLongWork.h"
#include "LongWork.h"
#include "SceneTestSupport.h"
#include "TestMachineXml.h"
#include "readConfig.h"

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoIndexedPointSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <memory>
#include <vector>

namespace {

// An item of the job tree as the node sees it.
class FakePathItem : public JobPathItem
{
public:
    // The default chain names all five axes of the test machine, so a test passes a chain only
    // when the choice of axes is what it checks.
    explicit FakePathItem(const QString& code, const QString& chain = "X->Y->Z->C->A")
        : code(code), chain(chain)
    {
    }
    // These getters return the public members below, so a test edits a member and calls
    // UpdateTrajectory to make the node read the change. The constructor of the node already draws
    // once, from whatever the members hold by then.
    PathKind GetPathKind() const override { return kind; }
    QString GetPathName() const override { return name; }
    QString GetPathChain() const override { return chain; }
    QString GetPathCode() const override { return code; }

    PathKind kind = PathKind::Iso;
    QString name = QStringLiteral("IsoItem_1");
    QString code;
    QString chain;
};

// The default test machine: X Y Z with ids 1 to 3, C (id 4) and A (id 5).
class TrajNodeTest : public SceneTest
{
protected:
    // The base class prepares the scene first. A fatal failure in SetUp makes GoogleTest skip the
    // test body, so no test draws with a machine that did not load.
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_TRUE(machine.IsValid());
    }

    // As a member it is constructed with the fixture, before SetUp runs, and lives until after
    // TearDown, so it outlasts each node a test body holds.
    ProcessMachine machine{TestMachineXml().Bytes()};
};

// Null while the node has drawn no path; the cast keeps a null pointer null. The tests also
// compare the returned address to tell whether a path was drawn anew.
SoVertexProperty* pathProperty(const trajNode* node)
{
    return static_cast<SoVertexProperty*>(node->pathLines()->vertexProperty.getValue());
}

// Copies the field's values, so the result stays usable after a redraw has replaced the field's
// storage.
std::vector<SbVec3f> values(const SoMFVec3f& field)
{
    const SbVec3f* v = field.getValues(0);
    return std::vector<SbVec3f>(v, v + field.getNum());
}

std::vector<SbVec3f> vertices(const trajNode* node)
{
    const SoVertexProperty* property = pathProperty(node);
    return property ? values(property->vertex) : std::vector<SbVec3f>();
}

// The normals of the path are no surface directions: they carry the rotary axis values of each
// point, the fifth axis in x and the fourth in z, with y at 0.
std::vector<SbVec3f> normals(const trajNode* node)
{
    const SoVertexProperty* property = pathProperty(node);
    return property ? values(property->normal) : std::vector<SbVec3f>();
}

// In an indexed line set -1 ends a line, so a segment takes three entries: start, end, -1. Two
// segments over points 0, 1 and 2 read 0 1 -1 1 2 -1.
std::vector<int> segments(const trajNode* node)
{
    const SoMFInt32& indices = node->pathLines()->coordIndex;
    const int32_t* i = indices.getValues(0);
    return std::vector<int>(i, i + indices.getNum());
}

// Lists of points are compared as text so that a failure prints readable coordinates.
// std::to_string writes six decimals, so smaller differences do not count, but a -0 would differ
// from 0.
std::string text(const std::vector<SbVec3f>& points)
{
    std::string out;
    for (const SbVec3f& p : points)
        out += "(" + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " +
               std::to_string(p[2]) + ")";
    return out;
}

} // namespace

TEST_F(TrajNodeTest, BuildsTheSceneLayoutTheOwnersReach)
{
    FakePathItem item("G1 X1 Y2 Z3");
    Held<trajNode> node(new trajNode(&item));
    EXPECT_STREQ(node->getName().getString(), "IsoItem_1");
    ASSERT_EQ(node->getNumChildren(), 2);
    EXPECT_EQ(node->getChild(0), node->pathMaterial());
    EXPECT_EQ(node->getChild(1), node->pathSwitch());
    // The outer switch shows all of its children, while the inner one holding the waypoints starts
    // at none: the path is visible and its points are hidden.
    EXPECT_EQ(node->pathSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
    ASSERT_EQ(node->pathSwitch()->getNumChildren(), 3);
    EXPECT_EQ(node->pathSwitch()->getChild(0), node->pathStyle());
    EXPECT_EQ(node->pathSwitch()->getChild(1), node->pathLines());
    EXPECT_EQ(node->pathSwitch()->getChild(2), node->waypointSwitch());
    EXPECT_EQ(node->waypointSwitch()->whichChild.getValue(), SO_SWITCH_NONE);

    ASSERT_EQ(node->waypointSwitch()->getNumChildren(), 1);
    // The casts here and below are unchecked, so each relies on the child count asserted just
    // before it and on the fixed order of the children.
    auto* group = static_cast<SoSeparator*>(node->waypointSwitch()->getChild(0));
    EXPECT_STREQ(group->getName().getString(), "wayPointsSep");
    ASSERT_EQ(group->getNumChildren(), 4);
    // The order inside the separator matters: Coin applies a material and a draw style only to
    // what is traversed after them, so both must stand before the point set to make the points red
    // and 10 wide.
    auto* pointMaterial = static_cast<SoMaterial*>(group->getChild(0));
    EXPECT_EQ(pointMaterial->diffuseColor[0], SbColor(1, 0, 0));
    EXPECT_EQ(static_cast<SoDrawStyle*>(group->getChild(1))->pointSize.getValue(), 10.0f);
    EXPECT_EQ(group->getChild(2), node->waypointCoordinates());
    EXPECT_EQ(group->getChild(3), node->waypointPoints());
    EXPECT_STREQ(node->waypointPoints()->getName().getString(), "wayPointsNode");

    EXPECT_EQ(node->pathMaterial()->emissiveColor[0], trajNode::isoColor);
    EXPECT_EQ(node->currentColor(), SbColor(0, 1, 0));
    EXPECT_EQ(node->pathStyle()->lineWidth.getValue(), 1.0f);
}

TEST_F(TrajNodeTest, ThreeLinesGiveTwoSeparateSegments)
{
    FakePathItem item("G1 X0 Y0 Z0\nG1 X10 Y0 Z0\nG1 X10 Y20 Z5\n");
    Held<trajNode> node(new trajNode(&item));
    // Three points give the pairs (0,1) and (1,2). The middle point is used twice by index, not
    // stored twice, which is why there are three vertices and six indices.
    EXPECT_EQ(segments(node.node), (std::vector<int>{0, 1, -1, 1, 2, -1}));
    EXPECT_EQ(text(vertices(node.node)),
              text({SbVec3f(0, 0, 0), SbVec3f(10, 0, 0), SbVec3f(10, 20, 5)}));
    // A part of an indexed line set is a single segment, so with this binding a colour is chosen
    // per segment through an index.
    EXPECT_EQ(pathProperty(node.node)->materialBinding.getValue(),
              int(SoVertexProperty::PER_PART_INDEXED));
}

TEST_F(TrajNodeTest, WaypointsPlaceEachAxisValueByItsAxis)
{
    struct Case
    {
        const char* what;
        // The chain decides which words of the line count. With X->Z the word Y2 is dropped and y
        // reads 0, so the vertex is (1, 0, 3) and Z does not slide into the place of Y.
        const char* chain;
        const char* code;
        SbVec3f vertex;
        // C4 A5 gives (5, 0, 4). If the chain has A but no C, the value of A still belongs in the
        // fifth place, giving (5, 0, 0) and not (0, 0, 5).
        SbVec3f normal; // (fifth axis, 0, fourth axis)
    } cases[] = {
        {"five axes", "X->Y->Z->C->A", "G1 X1 Y2 Z3 C4 A5", {1, 2, 3}, {5, 0, 4}},
        {"chain order does not matter", "A->C->Z->Y->X", "G1 A5 C4 Z3 Y2 X1", {1, 2, 3}, {5, 0, 4}},
        {"three axes: the rotary values read 0",
         "X->Y->Z",
         "G1 X1 Y2 Z3 C4 A5",
         {1, 2, 3},
         {0, 0, 0}},
        {"no Y axis: Z stays Z", "X->Z", "G1 X1 Y2 Z3", {1, 0, 3}, {0, 0, 0}},
        {"fifth axis without a fourth", "X->Y->Z->A", "G1 X1 Y2 Z3 C4 A5", {1, 2, 3}, {5, 0, 0}},
        {"axes the line does not name read 0", "X->Y->Z->C->A", "G1 Z7", {0, 0, 7}, {0, 0, 0}},
    };
    // Each line is given twice, so the path has two points, and the second must come out equal to
    // the first.
    for (const Case& c : cases) {
        FakePathItem item(QString::fromLatin1(c.code) + "\n" + c.code, c.chain);
        Held<trajNode> node(new trajNode(&item));
        EXPECT_EQ(text(vertices(node.node)), text({c.vertex, c.vertex})) << c.what;
        EXPECT_EQ(text(normals(node.node)), text({c.normal, c.normal})) << c.what;
    }
}

TEST_F(TrajNodeTest, AxesALineDoesNotNameKeepTheirValues)
{
    // Values are modal: G1 X9 keeps Y2 Z3 C4 A5, and the last line changes only Z and A, which
    // gives (9, 2, -1.5) with normal (-30, 0, 4). The blank line adds no point, so four lines make
    // three points and two segments.
    FakePathItem item("G1 X1 Y2 Z3 C4 A5\nG1 X9\n\nG1 Z-1.5 A-30");
    Held<trajNode> node(new trajNode(&item));
    EXPECT_EQ(text(vertices(node.node)),
              text({SbVec3f(1, 2, 3), SbVec3f(9, 2, 3), SbVec3f(9, 2, -1.5f)}));
    EXPECT_EQ(text(normals(node.node)),
              text({SbVec3f(5, 0, 4), SbVec3f(5, 0, 4), SbVec3f(-30, 0, 4)}));
    EXPECT_EQ(segments(node.node).size(), 6u);
}

// The path must mean what the conversion reads out of the same text.
TEST_F(TrajNodeTest, ReadsCodeAsTheConversionDoes)
{
    // The program mixes axis moves with lines that name no axis, a comment full of axis letters,
    // numbers ending in a point and lower-case words, which are the places where two readers of
    // the same text could part.
    const QString code = "%\n"
                         "O0001 (FACE AND POCKET)\n"
                         "N10 G90 G54 G17\n"
                         "N20 T1 M6\n"
                         "N30 G0 X-50. Y25. Z250. C0 A-90.\n"
                         "N40 G1 Z150. F800\n"
                         "N50 G2 X-30. Y45. I20. J0. F1200\n"
                         "n60 g1 x5 (lower case is no axis word)\n"
                         "N70 G1 X80.5 Y-199.999 C359.9 A-12.5\n"
                         "M30\n";
    FakePathItem item(code);
    Held<trajNode> node(new trajNode(&item));
    QVector<QVector<double>> waypoints;
    node->extract_waypoints_from_string(code, waypoints);
    // The expected rows come from the conversion's own reader and not from a table here, so a
    // change to either reader alone fails this test, while changing both alike passes.
    const WaypointList rows = ExtractAxisValuesFromIsoCode(item.chain, code, nullptr);
    ASSERT_EQ(std::size_t(waypoints.size()), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A row holds five values whatever the line names, since an axis keeps its earlier value
        // or reads 0.
        ASSERT_EQ(waypoints[int(i)].size(), 5);
        // The values are compared exactly, without a tolerance: both readers must turn the same
        // text into the same double.
        EXPECT_EQ(std::vector<double>(waypoints[int(i)].begin(), waypoints[int(i)].end()), rows[i])
            << "line " << i;
    }
    // The constructor has already drawn this code, so the drawn path must have as many points as
    // the rows read separately.
    EXPECT_EQ(vertices(node.node).size(), rows.size());
}

TEST_F(TrajNodeTest, ExtractAppendsToTheWaypointsGiven)
{
    FakePathItem item("");
    Held<trajNode> node(new trajNode(&item));
    // The row already present must stay as it is and must not serve as the starting position: G1
    // X1 gives (1, 0, 0, 0, 0) and not (1, 7, 7, 7, 7). Within the call the values carry over, so
    // G1 Y2 keeps X at 1.
    QVector<QVector<double>> waypoints{{7, 7, 7, 7, 7}};
    node->extract_waypoints_from_string("G1 X1\nG1 Y2", waypoints);
    EXPECT_EQ(waypoints,
              (QVector<QVector<double>>{{7, 7, 7, 7, 7}, {1, 0, 0, 0, 0}, {1, 2, 0, 0, 0}}));
}

TEST_F(TrajNodeTest, ShortRowsReadTheirMissingValuesAsZero)
{
    FakePathItem item("");
    Held<trajNode> node(new trajNode(&item));
    // A missing value reads 0, an empty row becomes a point at the origin and a sixth value is
    // ignored. No row is skipped, so four rows still give three segments and the indices match the
    // row numbers.
    node->BuildPathLines({{1, 2}, {1, 2, 3, 4}, {}, {1, 2, 3, 4, 5, 6}});
    EXPECT_EQ(text(vertices(node.node)),
              text({SbVec3f(1, 2, 0), SbVec3f(1, 2, 3), SbVec3f(0, 0, 0), SbVec3f(1, 2, 3)}));
    EXPECT_EQ(text(normals(node.node)),
              text({SbVec3f(0, 0, 0), SbVec3f(0, 0, 4), SbVec3f(0, 0, 0), SbVec3f(5, 0, 4)}));
    EXPECT_EQ(segments(node.node), (std::vector<int>{0, 1, -1, 1, 2, -1, 2, 3, -1}));
}

TEST_F(TrajNodeTest, EmptyCodeOrChainLeavesThePreviousPath)
{
    FakePathItem item("G1 X0\nG1 X1\nG1 X2");
    Held<trajNode> node(new trajNode(&item));
    // The address of the property marks the drawn path: as long as the node holds this very
    // property, nothing was drawn anew.
    const SoVertexProperty* drawn = pathProperty(node.node);
    ASSERT_NE(drawn, nullptr);

    item.code.clear();
    node->UpdateTrajectory();
    EXPECT_EQ(pathProperty(node.node), drawn);
    EXPECT_EQ(segments(node.node).size(), 6u);

    LogCapture log;
    item.code = "G1 X5\nG1 X6";
    // The code is valid and differs from the drawn one, so the empty chain alone must be what
    // keeps the old path.
    item.chain.clear();
    node->UpdateTrajectory();
    EXPECT_TRUE(log.Contains("chain is empty"));
    EXPECT_EQ(pathProperty(node.node), drawn);

    // The refusal leaves no lasting state: once the chain is back, the next update draws the two
    // lines as one segment.
    item.chain = "X->Y->Z->C->A";
    node->UpdateTrajectory();
    EXPECT_NE(pathProperty(node.node), drawn);
    EXPECT_EQ(segments(node.node), (std::vector<int>{0, 1, -1}));
}

TEST_F(TrajNodeTest, OneLineGivesAPointAndNoSegment)
{
    // A single point forms no pair, so the index list has to be empty and must not hold a segment
    // from the point to itself.
    FakePathItem item("G1 X1 Y2 Z3");
    Held<trajNode> node(new trajNode(&item));
    EXPECT_EQ(vertices(node.node).size(), 1u);
    EXPECT_TRUE(segments(node.node).empty());
}

TEST_F(TrajNodeTest, KindsWithoutAPathDrawNothing)
{
    FakePathItem item("G1 X0\nG1 X1");
    // The kind is set before the node is made, because the constructor draws at once. The code
    // alone would give a segment, so only the kind can prevent it.
    item.kind = JobPathItem::PathKind::Other;
    Held<trajNode> node(new trajNode(&item));
    EXPECT_EQ(pathProperty(node.node), nullptr);
}

TEST_F(TrajNodeTest, ALongPathIsOneVertexPropertyWithOneSegmentPerStep)
{
    QString code;
    for (int i = 0; i < 5000; ++i)
        code += QStringLiteral("G1 X%1 Y%2 Z-1 C0 A%3 F2000\n").arg(i).arg(i % 7).arg(i % 90);
    FakePathItem item(code);
    Held<trajNode> node(new trajNode(&item));
    EXPECT_EQ(vertices(node.node).size(), 5000u);
    const std::vector<int> indices = segments(node.node);
    // 5000 points have 4999 steps of three indices each. The last step is number 4998 and starts
    // at index 14994, where it holds 4998, 4999, -1.
    ASSERT_EQ(indices.size(), 3u * 4999u);
    EXPECT_EQ(indices[3 * 4998], 4998);
    EXPECT_EQ(indices[3 * 4998 + 1], 4999);
    EXPECT_EQ(indices[3 * 4998 + 2], -1);
    // The last line has i = 4999, hence Y = 4999 % 7 = 1 and A = 4999 % 90 = 49. Whole numbers of
    // this size are exact in a float, so plain equality works.
    EXPECT_EQ(vertices(node.node)[4999], SbVec3f(4999, 4999 % 7, -1));
    EXPECT_EQ(normals(node.node)[4999], SbVec3f(4999 % 90, 0, 0));
}

// A path of millions of points is laid out once: the scene's fields read the node's arrays in
// place instead of holding a copy of them, and a new path leaves nothing pointing at the old one.
TEST_F(TrajNodeTest, ThePathsFieldsPointIntoTheNodesArraysInsteadOfCopyingThem)
{
    FakePathItem item("G1 X0\nG1 X1 Y1\nG1 X2 A5");
    Held<trajNode> node(new trajNode(&item));
    // The first round checks the path drawn by the constructor, the second the one drawn by
    // UpdateTrajectory. The arrays are fetched again in each round, since a redraw replaces them.
    for (int round = 0; round < 2; ++round) {
        const PathArrays& arrays = node->pathArrays();
        const SoVertexProperty* property = pathProperty(node.node);
        ASSERT_NE(property, nullptr);
        // Without points the address comparisons below would prove nothing.
        ASSERT_GT(arrays.points, 0);
        // Addresses are compared and not values: a copy would hold equal values at another place.
        EXPECT_EQ(property->vertex.getValues(0), arrays.vertices.get()) << round;
        EXPECT_EQ(property->normal.getValues(0), arrays.normals.get()) << round;
        EXPECT_EQ(node->pathLines()->coordIndex.getValues(0), arrays.indices.get()) << round;
        EXPECT_EQ(property->vertex.getNum(), arrays.points) << round;
        EXPECT_EQ(node->pathLines()->coordIndex.getNum(), arrays.indexCount) << round;
        item.code = "G1 X5\nG1 X6\nG1 X7\nG1 X8";
        node->UpdateTrajectory();
    }
    EXPECT_EQ(vertices(node.node).back(), SbVec3f(8, 0, 0));
}

// A cancelled action puts the job back through the steps that made it: a path of the code it
// showed when the action began takes the very arrays it had instead of reading the code again.
// Another code or chain, or a path drawn while nothing is put back, is read.
TEST_F(TrajNodeTest, APathPutBackAfterACancelShowsTheArraysItHad)
{
    QString code;
    for (int i = 0; i < 20000; ++i)
        code += QStringLiteral("G1 X%1 Y%2 Z-1 C0 A%3 F2000\n").arg(i).arg(i % 7).arg(i % 90);
    FakePathItem item(code);
    // One differs from the shown path only by an added line, the other only by its chain. Each
    // difference alone must be enough for the path to be read instead of taking the kept arrays.
    FakePathItem otherCode(code + QStringLiteral("G1 X0\n"));
    FakePathItem otherChain(code, QStringLiteral("X->Y->Z"));
    // The first node stays: the arrays of a path read anew are elsewhere.
    Held<trajNode> shown(new trajNode(&item));
    // This address identifies the arrays throughout the test: equal means taken over, different
    // means read from the code.
    const SbVec3f* had = shown->pathArrays().vertices.get();
    ASSERT_NE(had, nullptr);
    const LiveLongWork live;
    {
        // The action starts after the first node has drawn, because what can be put back is what
        // was shown when the action began. The scope matters too: at its end the restoring
        // finishes first, then the action.
        const LongWork::Action action(QStringLiteral("Open"));
        // Before the cancel even the same code and chain are read anew; matching text alone does
        // not bring the kept arrays back.
        Held<trajNode> madeByTheAction(new trajNode(&item));
        EXPECT_NE(madeByTheAction->pathArrays().vertices.get(), had);
        LongWork::Cancel();
        const LongWork::Restoring restoring;
        Held<trajNode> putBack(new trajNode(&item));
        EXPECT_EQ(putBack->pathArrays().vertices.get(), had);
        EXPECT_EQ(vertices(putBack.node), vertices(shown.node));
        Held<trajNode> equalText(new trajNode(&item));
        // The QString constructor copies the characters, so this text shares no memory with the
        // kept one. The match therefore has to go by content and not by a shared pointer.
        item.code = QString(code.constData(), code.size()); // the same text in other memory
        equalText->UpdateTrajectory();
        EXPECT_EQ(equalText->pathArrays().vertices.get(), had);
        for (FakePathItem* other : {&otherCode, &otherChain}) {
            Held<trajNode> read(new trajNode(other));
            EXPECT_NE(read->pathArrays().vertices.get(), had);
            // Shows that the other path was really read and not merely left empty, which would
            // give a different address as well.
            EXPECT_GT(read->pathArrays().points, 0);
        }
    }
    // The restoring is over here, so the same code and chain are read anew into other arrays.
    Held<trajNode> afterwards(new trajNode(&item));
    EXPECT_NE(afterwards->pathArrays().vertices.get(), had);
}

// The user's cancel stops the reading of a long path: what was read is left unused.
TEST_F(TrajNodeTest, ACancelStopsTheReadingOfAPath)
{
    QString code;
    for (int i = 0; i < 100000; ++i)
        code += QStringLiteral("G1 X%1 Y2 Z-1 F2000\n").arg(i % 500);
    const QMap<int, QChar> axes = ConfigReader::getInstance()->GetAxisMap("X->Y->Z->C->A", false);
    const LongWork::Action action(QStringLiteral("Open"));
    std::size_t read = 0;
    // The cancel comes before the reading, within the same piece of work, so the reading meets it
    // at its own check. The bound of 10000 out of 100000 leaves room for lines read before that
    // check.
    LongWork::Run(QStringLiteral("draw"), 1, [&] {
        LongWork::Cancel();
        read = PathGeometryOfCode(axes, code).vertices.size();
    });
    EXPECT_LT(read, 10000u);
    // The cancelled action is still open here, yet the whole path is read: a cancel cuts a reading
    // short only inside a piece run by LongWork::Run.
    EXPECT_EQ(PathGeometryOfCode(axes, code).vertices.size(), 100000u) << "outside a piece";
}

TEST_F(TrajNodeTest, NodeAndItemForgetEachOtherWhicheverGoesFirst)
{
    {
        FakePathItem item("G1 X1");
        // The reference is counted by hand, because the test needs the exact moment of death:
        // unref drops the last reference and destroys the node, which must clear the item's
        // pointer to it.
        trajNode* node = new trajNode(&item);
        node->ref();
        EXPECT_EQ(item.GetPathNode(), node);
        EXPECT_EQ(node->Item(), &item);
        node->unref();
        EXPECT_EQ(item.GetPathNode(), nullptr);
    }
    {
        // The item lives on the heap so that it can die before the node that the holder keeps.
        auto item = std::make_unique<FakePathItem>("G1 X1\nG1 X2");
        Held<trajNode> node(new trajNode(item.get()));
        item.reset();
        EXPECT_EQ(node->Item(), nullptr);
        node->UpdateTrajectory(); // nothing to draw from, nothing read
        // The path drawn from the two lines stays after the item is gone: one segment, three
        // indices.
        EXPECT_EQ(segments(node.node).size(), 3u);
    }
}

TEST_F(TrajNodeTest, ASecondNodeForAnItemTakesTheLinkOver)
{
    FakePathItem item("G1 X1\nG1 X2");
    Held<trajNode> first(new trajNode(&item));
    // An item links to one node at a time. Making the second node must also clear the first one's
    // item, or the first would still act on an item that no longer points to it.
    Held<trajNode> second(new trajNode(&item));
    EXPECT_EQ(item.GetPathNode(), second.node);
    EXPECT_EQ(first->Item(), nullptr);
    EXPECT_EQ(second->Item(), &item);
}

TEST_F(TrajNodeTest, TheCurrentItemsPathStandsOutAcrossRedraws)
{
    FakePathItem item("G1 X0\nG1 X1");
    Held<trajNode> node(new trajNode(&item));
    // Highlighting changes two things together, the colour of the path and the visibility of its
    // waypoints, and taking it back must undo both.
    node->SetHighlighted(true);
    EXPECT_EQ(node->pathMaterial()->emissiveColor[0], trajNode::highlightColor);
    EXPECT_EQ(node->waypointSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
    item.code = "G1 X0\nG1 X1\nG1 X2";
    // The redraw has a new path to draw, so it must keep the highlight colour and not fall back to
    // the one for the kind of item.
    node->UpdateTrajectory();
    EXPECT_EQ(node->pathMaterial()->emissiveColor[0], trajNode::highlightColor);
    node->SetHighlighted(false);
    EXPECT_EQ(node->pathMaterial()->emissiveColor[0], trajNode::isoColor);
    EXPECT_EQ(node->waypointSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
    EXPECT_EQ(node->currentColor(), trajNode::isoColor);
}

TEST_F(TrajNodeTest, TheSceneNameFollowsARenamedItem)
{
    FakePathItem item("G1 X0\nG1 X1");
    Held<trajNode> node(new trajNode(&item));
    // The node takes the name from the item at each update and not only when it is made, so a
    // lookup by name finds it after the rename.
    item.name = "IsoItem_7";
    node->UpdateTrajectory();
    EXPECT_STREQ(node->getName().getString(), "IsoItem_7");
}

TEST_F(TrajNodeTest, ANodeWithoutItemIsEmpty)
{
    // A null item is allowed: the node still builds its two children, and only the path is absent.
    Held<trajNode> node(new trajNode(nullptr));
    EXPECT_EQ(node->Item(), nullptr);
    EXPECT_EQ(pathProperty(node.node), nullptr);
    EXPECT_EQ(node->getNumChildren(), 2);
}

TEST_F(TrajNodeTest, TheCoordinateSystemNodeIsSetByItsOwner)
{
    FakePathItem item("G1 X1");
    Held<trajNode> node(new trajNode(&item));
    EXPECT_EQ(node->coordinateSystemNode(), nullptr);
    Held<SoSeparator> system(new SoSeparator);
    system->addChild(node.node);
    // A new node has no such link; it is given by this call, separately from adding the node as a
    // child.
    node->setCoordinateSystemNode(system.node);
    EXPECT_EQ(node->coordinateSystemNode(), system.node);
}
