// The paths the drill, spiral and curve items make, without any item around them: the rounded
// rectangle and its spiral, the holes, the lead arcs, the tenon and slot paths, their code lines
// and the Catmull-Rom curve.
#include "CurveInterpolator.h"
#include "DrillPaths.h"
#include "RecPaths.h"
#include "RoundedRectangle.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

namespace {

// Turns degrees into radians by multiplication, since the path functions take radians for outline
// angles.
constexpr double kDegree = M_PI / 180.0;

QVector<float> zOf(const QVector<SbVec3f>& points)
{
    QVector<float> z;
    for (const SbVec3f& p : points)
        z.append(p[2]);
    return z;
}

float distance(const SbVec3f& a, const SbVec3f& b)
{
    return (a - b).length();
}

// ---- the rounded rectangle ------------------------------------------------------------------

TEST(RoundedRectangle, PerimeterOfTheFortyByTwentyRectangleWithCornersOfFive)
{
    // Straight parts 2 * (40 - 10) + 2 * (20 - 10) = 80, and four quarter arcs that make one
    // circle, 2 * pi * 5 = 31.416.
    EXPECT_NEAR(RoundedRectangle::Perimeter(40, 20, 5), 111.416, 1e-3);
}

// One outline point of the 40 by 20 rectangle with corners of 5: the angle asked for, the expected
// position and the way along the outline up to it.
struct OutlineCase
{
    double degrees;
    float x, y, s; // s: the outline travelled from (20, 0), counter-clockwise
};

class OutlinePoints : public testing::TestWithParam<OutlineCase>
{
};

TEST_P(OutlinePoints, LieOnTheOutlineWithTheirTravelledLength)
{
    const OutlineCase c = GetParam();
    const float perimeter = RoundedRectangle::Perimeter(40, 20, 5);
    // Without the ramp the third argument is a plain depth, so z is -3 at each angle, wherever the
    // point lies.
    const SbVec3f flat = RoundedRectangle::Point(40, 20, 3, 5, c.degrees * kDegree, false);
    EXPECT_NEAR(flat[0], c.x, 2e-3);
    EXPECT_NEAR(flat[1], c.y, 2e-3);
    EXPECT_FLOAT_EQ(flat[2], -3);
    // With the ramp and a drop of one perimeter per turn, z is minus the length travelled.
    const SbVec3f ramp = RoundedRectangle::Point(40, 20, perimeter, 5, c.degrees * kDegree, true);
    EXPECT_NEAR(ramp[2], -c.s, 2e-3);
}

// On the sides the angle is the polar one: 45 degrees meets y = 10 at x = 10. In a corner it is
// spread evenly over the arc: 20 lies 0.303 of the way from 14.04 to 33.69 degrees, so the point
// is 27.3 degrees round the centre (15, 5), x = 15 + 4.443 and s = 5 + 5 * 0.4766 = 7.383.
INSTANTIATE_TEST_SUITE_P(
    FortyByTwenty, OutlinePoints,
    testing::Values(OutlineCase{0, 20, 0, 0}, OutlineCase{20, 19.443f, 7.294f, 7.383f},
                    OutlineCase{45, 10, 10, 17.854f}, OutlineCase{90, 0, 10, 27.854f},
                    OutlineCase{180, -20, 0, 55.708f}, OutlineCase{270, 0, -10, 83.562f},
                    OutlineCase{350, 20, -3.527f, 107.889f}));

TEST(RoundedRectangle, AnglesOutsideOneTurnAreReducedAndTheRampCountsTheWholeTurns)
{
    const SbVec3f once = RoundedRectangle::Point(40, 20, 4, 5, 20 * kDegree, true);
    const SbVec3f again = RoundedRectangle::Point(40, 20, 4, 5, (360 + 20) * kDegree, true);
    // -340 degrees reduces to 20 as well. This point is made without the ramp, so just its place
    // on the outline is compared and not its z.
    const SbVec3f before = RoundedRectangle::Point(40, 20, 4, 5, (20 - 360) * kDegree, false);
    EXPECT_NEAR(again[0], once[0], 1e-3);
    EXPECT_NEAR(again[1], once[1], 1e-3);
    EXPECT_NEAR(before[0], once[0], 1e-3);
    EXPECT_NEAR(again[2], once[2] - 4, 1e-3); // one turn further: one drop deeper
}

TEST(RoundedRectangle, TheOutlineHasNoJumpAtTheEndsOfTheCorners)
{
    SbVec3f previous = RoundedRectangle::Point(40, 20, 0, 5, 0, false);
    // In steps of a tenth of a degree neighbouring points lie less than 0.06 apart, the widest on
    // the long sides next to a corner. The limit of 0.2 leaves room for that and still catches a
    // jump where side and arc meet; the last step closes the outline.
    for (int tenth = 1; tenth <= 3600; ++tenth) {
        const SbVec3f point = RoundedRectangle::Point(40, 20, 0, 5, tenth * 0.1 * kDegree, false);
        ASSERT_LT(distance(point, previous), 0.2f) << tenth * 0.1 << " degrees";
        previous = point;
    }
}

TEST(RoundedRectangle, ASpiralRampsFromZeroToTheDepthAndLoopsOnceAtIt)
{
    const QVector<SbVec3f> spiral = RoundedRectangle::SpiralPoints(25, 40, 20, 5, 90, 5, false);
    // One point a degree: five turns of ramp with both ends make 5 * 360 + 1, and the closing loop
    // at the depth makes 361.
    ASSERT_EQ(spiral.size(), 1801 + 361);
    EXPECT_FLOAT_EQ(spiral.first()[2], 0);
    EXPECT_NEAR(spiral[1800][2], -25, 1e-3);
    // The small allowance covers single-precision rounding; beyond it, z may not rise anywhere on
    // the ramp.
    for (int i = 1; i <= 1800; ++i)
        ASSERT_LE(spiral[i][2], spiral[i - 1][2] + 1e-5) << i;
    for (int i = 1801; i < spiral.size(); ++i)
        ASSERT_FLOAT_EQ(spiral[i][2], -25) << i;
    // The loop starts with the point the ramp ended on, so that position stands twice in the path.
    EXPECT_LT(distance(spiral[1801], spiral[1800]), 1e-3);
    // It starts in the middle of the +Y side.
    EXPECT_NEAR(spiral.first()[0], 0, 1e-4);
    EXPECT_NEAR(spiral.first()[1], 10, 1e-4);
}

TEST(RoundedRectangle, TheRampNeverDropsATurnDeepWhereATurnEnds)
{
    // Single precision puts some whole-turn angles just short of the turn: the turn they are
    // counted in must be the one the outline point comes from.
    for (int turns : {3, 5, 20, 100}) {
        const QVector<SbVec3f> spiral =
            RoundedRectangle::SpiralPoints(25, 40, 20, 5, 90, turns, false);
        // The drop of one turn. A regular one-degree step takes about a two-hundredth of it at
        // most, so a fiftieth passes every proper step, while a turn counted one too many or too
        // few would show as a jump of the whole drop.
        const float step = 25.0f / turns;
        for (int i = 1; i <= 360 * turns; ++i)
            ASSERT_NEAR(spiral[i][2], spiral[i - 1][2], step / 50) << turns << " turns, " << i;
    }
}

TEST(RoundedRectangle, WithoutTurnsOnlyTheLoopAtTheDepthIsMade)
{
    // Zero turns must not be divided by: the ramp part is left out altogether and the 361 loop
    // points remain, all at the full depth.
    const QVector<SbVec3f> loop = RoundedRectangle::SpiralPoints(25, 40, 20, 5, 0, 0, false);
    ASSERT_EQ(loop.size(), 361);
    for (const SbVec3f& p : loop)
        ASSERT_FLOAT_EQ(p[2], -25);
}

TEST(RoundedRectangle, AClockwiseSpiralRunsTheOtherWayAndStillDescends)
{
    const QVector<SbVec3f> cw = RoundedRectangle::SpiralPoints(10, 40, 20, 5, 0, 1, true);
    // From (20, 0) clockwise: y goes negative first.
    EXPECT_LT(cw[5][1], 0);
    // The ramp of the single turn ends at index 360, so the full depth is reached there in this
    // direction too.
    EXPECT_NEAR(cw[360][2], -10, 1e-3);
    for (int i = 1; i <= 360; ++i)
        ASSERT_LE(cw[i][2], cw[i - 1][2] + 1e-5) << i;
}

// ---- holes ---------------------------------------------------------------------------------

TEST(DrillPaths, PeckedHolesStepDownAndBackOffBetweenTheSafeHeights)
{
    // One peck goes to the bottom, backs off by 2 and leaves to the safe height of 50. With three
    // pecks over 9 each goes 3 deeper, to -3, -6 and -9, and backs off to -1, -4 and -7.
    EXPECT_EQ(zOf(DrillPaths::BuildHolePath(10, 50, 1)), QVector<float>({50, -10, -8, 50}));
    EXPECT_EQ(zOf(DrillPaths::BuildHolePath(9, 50, 3)),
              QVector<float>({50, -3, -1, -6, -4, -9, -7, 50}));
    // Without a positive count there is no path at all, not even the two points at the safe
    // height.
    EXPECT_TRUE(DrillPaths::BuildHolePath(10, 50, 0).isEmpty());
    EXPECT_TRUE(DrillPaths::BuildHolePath(10, 50, -2).isEmpty());
}

TEST(DrillPaths, AMilledHoleHasFiftyPointsATurnAndFiftyFiveMore)
{
    for (int turns : {1, 2, 7}) {
        const QVector<SbVec3f> path = DrillPaths::BuildMillPath(12, 6, 50, turns);
        // Four of the points lie on the axis, two at the start and two at the end; the remaining
        // 50 * turns + 51 belong to the helix and the closing circle.
        ASSERT_EQ(path.size(), 50 * turns + 55) << turns;
        EXPECT_EQ(path[0], SbVec3f(0, 0, 50));
        EXPECT_EQ(path[1], SbVec3f(0, 0, 0));
        EXPECT_NEAR(distance(path[2], SbVec3f(3, 0, 0)), 0, 1e-5); // the helix starts at angle 0
        EXPECT_EQ(path[path.size() - 2], SbVec3f(0, 0, -12));
        EXPECT_EQ(path.last(), SbVec3f(0, 0, 50));
        // Every helix and circle point lies on the radius, never below the depth.
        for (int i = 2; i < path.size() - 2; ++i) {
            // The second argument, 6, is the width of the circle the tool centre runs on, so the
            // radius is 3.
            ASSERT_NEAR(std::hypot(path[i][0], path[i][1]), 3, 1e-4) << i;
            ASSERT_GE(path[i][2], -12 - 1e-4) << i;
        }
    }
}

TEST(DrillPaths, AToolAsWideAsTheHoleStaysOnTheAxisAndAWiderOneCirclesHalfATurnOn)
{
    // A difference of 0 between hole and tool gives a helix of radius 0, a straight way down the
    // axis.
    for (const SbVec3f& p : DrillPaths::HelixPoints(10, 0, 1))
        ASSERT_EQ(SbVec3f(p[0], p[1], 0), SbVec3f(0, 0, 0));
    const QVector<SbVec3f> narrow = DrillPaths::HelixPoints(10, 4, 1);
    const QVector<SbVec3f> wide = DrillPaths::HelixPoints(10, -4, 1);
    ASSERT_EQ(narrow.size(), wide.size());
    // The difference of -4 acts as a radius of -2: the same circle as for +4, entered on the
    // opposite side.
    EXPECT_NEAR(distance(wide[0], SbVec3f(-2, 0, 0)), 0, 1e-5);
    for (int i = 0; i < narrow.size(); ++i)
        ASSERT_NEAR(std::hypot(wide[i][0], wide[i][1]), 2, 1e-4);
}

// A hole and a tool diameter, with the number of points expected after the head. That head is
// itself a one-turn milled path: 50 + 55 = 105 points.
struct SinkingCase
{
    double diameter;
    float toolDiameter;
    int expectedHolePoints; // after the head's 105
};

class SinkingHoles : public testing::TestWithParam<SinkingCase>
{
};

TEST_P(SinkingHoles, PeckTheHoleOnlyWhenTheToolIsWithinATenthOfIt)
{
    const SinkingCase c = GetParam();
    DrillPaths::SinkingHole hole;
    hole.diameter = c.diameter;
    // The tool diameter starts out as a float and is widened here, rounding error included: 9.9f
    // is slightly less than 9.9, so its difference from 10 comes out just above 0.1.
    hole.toolDiameter = double(c.toolDiameter);
    // The count of 2 explains both totals: pecking gives 2 * 2 + 2 = 6 points, milling 50 * 2 + 55
    // = 155.
    hole.number = 2;
    const QVector<SbVec3f> path = DrillPaths::BuildSinkingHolePath(
        hole, SbMatrix::identity(), SbVec3f(0, 0, 0), SbVec3f(0, 0, 0));
    EXPECT_EQ(path.size(), 105 + c.expectedHolePoints);
}

INSTANTIATE_TEST_SUITE_P(Threshold, SinkingHoles,
                         testing::Values(SinkingCase{10, 10, 6},      // pecked: 2 pecks
                                         SinkingCase{10.05, 10, 6},   // pecked
                                         SinkingCase{9.95, 10, 6},    // pecked
                                         SinkingCase{10, 9.9f, 155},  // 0.1000004: milled
                                         SinkingCase{10.15, 10, 155}, // milled, 2 turns
                                         SinkingCase{20, 8, 155}));   // milled

TEST(DrillPaths, PlacingTiltsTheHoleAndShiftsTheOffsetInTheTiltedPlane)
{
    QVector<SbVec3f> points{SbVec3f(0, 0, 0), SbVec3f(0, 0, -10)};
    SbMatrix tilt;
    tilt.setRotate(SbRotation(SbVec3f(1, 0, 0), float(M_PI / 2)));
    // The offset is added before the tilt and the translation after it. Adding the offset after
    // the tilt would put the first point at (100, 5, 0) instead of (100, 0, 5).
    DrillPaths::Place(points, tilt, SbVec3f(100, 0, 0), SbVec3f(0, 5, 0));
    // Row vectors: (0, 5, 0) turned a quarter about X is (0, 0, 5); (0, 0, -10) is (0, 10, 0).
    EXPECT_NEAR(distance(points[0], SbVec3f(100, 0, 5)), 0, 1e-4);
    EXPECT_NEAR(distance(points[1], SbVec3f(100, 10, 5)), 0, 1e-4);
}

TEST(DrillPaths, HoleCodeHasTheRapidFeedOnTheFirstAndLastLine)
{
    QVector<SbVec3f> points = DrillPaths::BuildHolePath(10, 50, 1);
    DrillPaths::Place(points, SbMatrix::identity(), SbVec3f(12, 5, 0), SbVec3f(0, 0, 0));
    // The keys are axis places: 1 to 3 linear, 4 and 5 rotary. The letters of the code words come
    // from this map, so another machine just needs another map.
    const QMap<int, QChar> xyzac{{1, 'X'}, {2, 'Y'}, {3, 'Z'}, {4, 'A'}, {5, 'C'}};
    const QStringList lines =
        DrillPaths::HoleWorkCode(points, DrillPaths::AxisLetters(xyzac), 0, 0, 8000, 3000)
            .split('\n', Qt::SkipEmptyParts);
    // The rapid 8000 belongs to the moves from and to the safe height. The back-off to Z-8 lies
    // between them and runs at the working feed of 3000.
    EXPECT_EQ(lines, QStringList({"X12.000 Y5.000 Z50.000 A0.000 C0.000 F8000",
                                  "X12.000 Y5.000 Z-10.000 A0.000 C0.000 F3000",
                                  "X12.000 Y5.000 Z-8.000 A0.000 C0.000 F3000",
                                  "X12.000 Y5.000 Z50.000 A0.000 C0.000 F8000"}));
}

TEST(DrillPaths, AnAxisTheChainLacksWritesNoWordAndNoNullCharacter)
{
    // The map has no rotary places, so the angles 15 and 30 passed below have no letter and must
    // vanish from the line. A default QChar written in their place would put a zero character into
    // the code.
    const QMap<int, QChar> xyz{{1, 'X'}, {2, 'Y'}, {3, 'Z'}};
    const QString code = DrillPaths::HoleWorkCode(DrillPaths::BuildHolePath(10, 50, 1),
                                                  DrillPaths::AxisLetters(xyz), 15, 30, 8000, 3000);
    EXPECT_FALSE(code.contains(QChar()));
    EXPECT_EQ(code.split('\n').first(), "X0.000 Y0.000 Z50.000 F8000");
}

// ---- tenons and slots ------------------------------------------------------------------------

RecPaths::Placement noPlacement()
{
    // A default placement leaves the path at the origin and untilted, so the tests can compare raw
    // coordinates.
    return RecPaths::Placement();
}

struct TenonCase
{
    int turns;
    double entryRadius;
    int lines;
};

class TenonPaths : public testing::TestWithParam<TenonCase>
{
};

TEST_P(TenonPaths, HaveTheLoopTheRampTheArcsAndTheSafePoints)
{
    const TenonCase c = GetParam();
    RecPaths::Tenon tenon;
    tenon.turns = c.turns;
    tenon.entryRadius = c.entryRadius;
    tenon.toolDiameter = 10;
    const QVector<SbVec3f> path = RecPaths::GetTenonPathPoints(tenon, noPlacement());
    ASSERT_EQ(path.size(), c.lines);
    // The first point stands above the second at the safe height, the last above the one before.
    EXPECT_EQ(path[0], SbVec3f(path[1][0], path[1][1], 50));
    EXPECT_EQ(path.last(), SbVec3f(path[path.size() - 2][0], path[path.size() - 2][1], 50));
}

// The safe points give 2 and the loop 361, so 363 is a path without arcs. An entry radius of 5
// adds two arcs of nine points, 381. Ramp turns add 360 each and one more point: 381 + 1801 = 2182
// for five, 363 + 1081 = 1444 for three. Radii of 0.5 and 0.2 make no arcs.
INSTANTIATE_TEST_SUITE_P(Counts, TenonPaths,
                         testing::Values(TenonCase{0, 5, 381}, TenonCase{5, 5, 2182},
                                         TenonCase{0, 0.5, 363}, TenonCase{0, 0.2, 363},
                                         TenonCase{3, 0.5, 1444}));

TEST(TenonPaths, TheLeadInEndsOnTheStartPointWhichStandsTwice)
{
    RecPaths::Tenon tenon; // 30 x 10, corner 5, no tool: starts at the middle of the +Y side
    const QVector<SbVec3f> path = RecPaths::GetTenonPathPoints(tenon, noPlacement());
    const SbVec3f start(0, 5, -25);             // no ramp turns: the loop at the depth
    EXPECT_LT(distance(path[9], start), 1e-4);  // end of the lead-in arc
    EXPECT_LT(distance(path[10], start), 1e-4); // first loop point
    // The arc: nine points at radius 5 about its centre, every 9 degrees, outside the tenon.
    for (int i = 1; i <= 9; ++i)
        EXPECT_GT(path[i][1], 5 - 1e-4) << i;
    // Neighbouring arc points are 9 degrees apart, which at radius 5 is a chord of 2 * 5 * sin(4.5
    // degrees) = 0.785.
    EXPECT_NEAR(distance(path[9], path[8]), 2 * 5 * std::sin(4.5 * kDegree), 1e-3);
    // The loop then runs clockwise from the start: x grows.
    EXPECT_GT(path[12][0], path[10][0]);
}

TEST(TenonPaths, ACounterClockwiseTenonStartsAtTheSameAngleAndTurnsTheOtherWay)
{
    RecPaths::Tenon tenon;
    tenon.clockwise = false;
    const QVector<SbVec3f> path = RecPaths::GetTenonPathPoints(tenon, noPlacement());
    // The start point is the same as for the clockwise default, the middle of the +Y side; the
    // direction shows in the loop points after it, where x now falls.
    EXPECT_LT(distance(path[10], SbVec3f(0, 5, -25)), 1e-4);
    EXPECT_LT(path[12][0], path[10][0]);
}

TEST(RecPaths, ALeadArcNeedsADirectionAtItsEnd)
{
    // The first two points coincide, so the first move has no direction and a lead-in has nothing
    // to be tangent to. The last move, from (1, 1) to (2, 1), has one, so the lead-out works on
    // the same path.
    const QVector<SbVec3f> still{SbVec3f(1, 1, 0), SbVec3f(1, 1, 0), SbVec3f(2, 1, 0)};
    EXPECT_TRUE(RecPaths::SampleLeadArc(still, 5, RecPaths::Lead::In, true).isEmpty());
    EXPECT_EQ(RecPaths::SampleLeadArc(still, 5, RecPaths::Lead::Out, true).size(), 9);
    QVector<SbVec3f> path = still;
    // When no arc can be made, the path must come back unchanged and not gain stray points.
    RecPaths::AddLeadArc(path, 5, RecPaths::Lead::In, true);
    EXPECT_EQ(path, still);
}

TEST(RecPaths, ALeftLeadOutTurnsToTheLeftOfTheLastMove)
{
    const QVector<SbVec3f> east{SbVec3f(0, 0, 0), SbVec3f(1, 0, 0)};
    const QVector<SbVec3f> arc = RecPaths::SampleLeadArc(east, 2, RecPaths::Lead::Out, true);
    ASSERT_EQ(arc.size(), 9);
    EXPECT_LT(distance(arc[0], SbVec3f(1, 0, 0)), 1e-5);
    // Centre (1, 2): the 72 degree point of the quarter from P towards (3, 2).
    const float a = float(72 * kDegree);
    // Nine points in steps of 9 degrees, the first on the end point itself, end at 72 degrees: (1
    // + 1.902, 2 - 0.618) = (2.902, 1.382).
    EXPECT_LT(distance(arc[8], SbVec3f(1 + 2 * std::sin(a), 2 - 2 * std::cos(a), 0)), 1e-4);
}

TEST(SlotPaths, ASlotLoopsInsideWithoutArcs)
{
    const QVector<SbVec3f> path =
        RecPaths::GetSlotPathPoints(25, 20, 10, 0, 50, 90, 0, noPlacement());
    // The loop of 361 points and the two safe points; a slot gets no lead arcs.
    EXPECT_EQ(path.size(), 363);
}

TEST(SlotPaths, TheZigzagGoesToAndFroDownToTheDepth)
{
    for (int turns : {0, 1, 4}) {
        const QVector<SbVec3f> path =
            RecPaths::GetSlotZigzagPoints(20, 8, turns, 50, noPlacement());
        // The safe point and the origin come first, then two strokes a turn, then the point at
        // full depth and the safe point again. Without turns the path goes straight from the
        // origin to (10, 0, -8).
        ASSERT_EQ(path.size(), 1 + 2 * turns + 1 + 2) << turns;
        EXPECT_EQ(path[1], SbVec3f(0, 0, 0));
        EXPECT_EQ(path[path.size() - 2], SbVec3f(10, 0, -8));
        if (turns > 0) {
            // The depth is shared among the single strokes: for 4 turns 8 / 8 = 1 each, so z is -1
            // at x = 10 and -2 at x = -10. The expected value is worked out in single precision
            // because the comparison is exact.
            EXPECT_EQ(path[2], SbVec3f(10, 0, -8.0f / float(2 * turns)));
            EXPECT_EQ(path[3], SbVec3f(-10, 0, -2 * 8.0f / float(2 * turns)));
        }
    }
}

TEST(RecPaths, CodeLinesHaveTwoBlanksBeforeTheFeedAndNoWordForAMissingAxis)
{
    const QVector<SbVec3f> points{SbVec3f(20, 0, 50)};
    // Axis places count from 1, so element 0 is a filler, and a null character marks an axis the
    // machine lacks.
    const QChar xyzba[6] = {QChar(), 'X', 'Y', 'Z', 'B', 'A'};
    // The argument 3 sets the decimals of the linear words, and 2 in the second case gives X20.00.
    // The rotary zeros are written without decimals.
    EXPECT_EQ(RecPaths::WorkCodeLines(points, xyzba, 3, 0, 0, 3000),
              "X20.000 Y0.000 Z50.000 B0 A0  F3000\n");
    const QChar xyz[6] = {QChar(), 'X', 'Y', 'Z', QChar(), QChar()};
    const QString code = RecPaths::WorkCodeLines(points, xyz, 2, 15, 30, 3000);
    EXPECT_FALSE(code.contains(QChar()));
    EXPECT_EQ(code, "X20.00 Y0.00 Z50.00  F3000\n");
}

TEST(RecPaths, TheRapidFeedGoesToTheFirstAndTheLastFeedWord)
{
    // The last feed word has a fraction, which must go with the number: a replacement that stopped
    // at the point would leave F7000.5.
    QString code = "X1 F3000\nX2 F3000\nX3 F3000.5\n";
    RecPaths::PatchRapidFeed(code, 7000);
    EXPECT_EQ(code, "X1 F7000\nX2 F3000\nX3 F7000\n");
    // Here the first feed word is also the last, and it must come out replaced just once.
    QString single = "X1 F3000\n";
    RecPaths::PatchRapidFeed(single, 7000);
    EXPECT_EQ(single, "X1 F7000\n");
    QString none = "X1\n";
    RecPaths::PatchRapidFeed(none, 7000);
    EXPECT_EQ(none, "X1\n");
}

// ---- the curve -----------------------------------------------------------------------------

const QMap<int, QChar> kXyzca{{1, 'X'}, {2, 'Y'}, {3, 'Z'}, {4, 'C'}, {5, 'A'}};

QVector<CurveInterpolator::Position> fourPoints()
{
    // Mirrored about x = 25, so the curve's middle can be worked out by hand.
    return {{0, 0, 0, 0, 0}, {10, 0, 100, 0, 0}, {40, 0, 100, 0, 0}, {50, 0, 0, 0, 0}};
}

TEST(CurveInterpolator, FourPointsAndTwentySamplesGiveSixASegmentAndTheLastPoint)
{
    const QVector<CurveInterpolator::Position> samples =
        CurveInterpolator::CatmullRom(fourPoints(), 20);
    // Three segments share 20 samples, 20 / 3 = 6 each, and the last through point is added: 3 * 6
    // + 1 = 19. Each segment starts on its through point, hence the stride of 6 below.
    ASSERT_EQ(samples.size(), 19);
    // The spline passes through every through point.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(samples[6 * i], fourPoints()[i]) << i;
    EXPECT_EQ(samples.last(), fourPoints().last());
    // A sample between: u = 0.5 in the middle segment is the symmetric top.
    EXPECT_DOUBLE_EQ(samples[9][0], 25);
    // Sample 9 is the third of six steps into the middle segment, u = 0.5, where Catmull-Rom
    // weighs the points -1, 9, 9, -1 over 16: z = (900 + 900) / 16 = 112.5 and x = (90 + 360 - 50)
    // / 16 = 25.
    EXPECT_DOUBLE_EQ(samples[9][2], 112.5);
}

TEST(CurveInterpolator, MoreThroughPointsThanSamplesStillGiveEveryPoint)
{
    QVector<CurveInterpolator::Position> points;
    for (int i = 0; i < 40; ++i)
        points.append({double(i), double(i % 3), 0, 0, 0});
    const QVector<CurveInterpolator::Position> samples = CurveInterpolator::CatmullRom(points, 10);
    // 10 samples over 39 segments would be 0 each in whole numbers. Each segment still gets one,
    // so 39 + 1 = 40 come out, and no two neighbours are equal to be merged.
    EXPECT_EQ(samples.size(), 40);
    EXPECT_EQ(samples.last(), points.last());
}

TEST(CurveInterpolator, FewerThanTwoPointsOrUnequalPointsGiveNoCurve)
{
    EXPECT_TRUE(CurveInterpolator::CatmullRom({}, 20).isEmpty());
    EXPECT_TRUE(CurveInterpolator::CatmullRom({{1, 2, 3, 0, 0}}, 20).isEmpty());
    // The two points have 5 and 2 values. They cannot be blended axis by axis, so the result is
    // empty instead of a partial curve.
    EXPECT_TRUE(CurveInterpolator::CatmullRom({{1, 2, 3, 0, 0}, {1, 2}}, 20).isEmpty());
}

TEST(CurveInterpolator, EqualNeighbouringSamplesAreOne)
{
    // All samples of this curve fall on one position, so a single one is left, with the added end
    // point merged as well.
    const QVector<CurveInterpolator::Position> still{{1, 1, 1}, {1, 1, 1}};
    EXPECT_EQ(CurveInterpolator::CatmullRom(still, 20).size(), 1);
}

TEST(CurveInterpolator, TheSampleCountIsAtLeastTen)
{
    CurveInterpolator interpolator(kXyzca);
    for (qint64 asked : {5LL, -5LL, 0LL}) {
        interpolator.SetControlPoints(fourPoints(), asked);
        EXPECT_EQ(interpolator.sampleCount, 10) << asked;
        // The count is raised to 10, and 10 / 3 gives 3 samples for each of the three segments,
        // plus the last point.
        EXPECT_EQ(interpolator.samples.size(), 3 * 3 + 1) << asked;
    }
}

TEST(CurveInterpolator, CodeAndStoredPointsHaveTheirOwnLayouts)
{
    CurveInterpolator interpolator(kXyzca);
    interpolator.feed = 8000;
    // Two equal points merge into one sample, so the code is one line whatever the sample count.
    interpolator.SetControlPoints({{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}}, 20);
    EXPECT_EQ(interpolator.ToCode(), "G1 X1.000Y2.000Z3.000C4.000A5.000 F8000\n");
    // The stored layout has no blank before F, unlike the code line above.
    EXPECT_EQ(CurveInterpolator::PointsText({{1, 2, 3, 4, 5, 6}}, kXyzca, 8000),
              "G1 X1.000Y2.000Z3.000C4.000A5.000F8000\n"); // the sixth value has no axis
}

TEST(CurveInterpolator, PositionsAreReadByAxisPlace)
{
    const CurveInterpolator xyzca(kXyzca);
    EXPECT_EQ(xyzca.ParsePosition("G1 X1.5 Y-2 Z3 A5 F300"),
              CurveInterpolator::Position({1.5, -2, 3, 0, 5}));
    // A chain without Y keeps Z in its own place.
    const CurveInterpolator xz(QMap<int, QChar>{{1, 'X'}, {3, 'Z'}});
    EXPECT_EQ(xz.ParsePosition("X1 Z3"), CurveInterpolator::Position({1, 0, 3}));
}

TEST(CurveInterpolator, TheFirstThroughPointsRiseAHundredAlongTheToolAxis)
{
    const CurveInterpolator interpolator(kXyzca);
    const SbVec3f c(0, 0, 1), a(1, 0, 0);
    // The ends come from the two code lines. The inner points lie at 0.2 and 0.8 of the way, x =
    // 20 and 80, and are then raised 100 along the tool axis.
    const QVector<CurveInterpolator::Position> upright =
        interpolator.InitialThroughPoints("X0 Y0 Z0 C0 A0", "X100 Y0 Z0 C0 A0", c, a);
    ASSERT_EQ(upright.size(), 4);
    EXPECT_EQ(upright[1], CurveInterpolator::Position({20, 0, 100, 0, 0}));
    EXPECT_EQ(upright[2], CurveInterpolator::Position({80, 0, 100, 0, 0}));
    // Tilted 90 degrees about A at both ends: the tool axis is (0, -1, 0) in row vectors.
    const QVector<CurveInterpolator::Position> tilted =
        interpolator.InitialThroughPoints("X0 Y0 Z0 C0 A90", "X100 Y0 Z0 C0 A90", c, a);
    // Turned a quarter about X, the raise of 100 goes wholly into -Y and leaves Z at 0; the
    // tolerance covers single-precision rotation.
    EXPECT_NEAR(tilted[1][1], -100, 1e-3);
    EXPECT_NEAR(tilted[1][2], 0, 1e-3);
    // A chain without rotary axes: nothing turns.
    EXPECT_EQ(
        interpolator.InitialThroughPoints("X0", "X100", SbVec3f(0, 0, 0), SbVec3f(0, 0, 0))[1],
        CurveInterpolator::Position({20, 0, 100, 0, 0}));
}

TEST(CurveInterpolator, VectorTextsNeedExactlyThreeParts)
{
    EXPECT_EQ(VESK::StringToSbVec3f("  1  2.5 -3 "), SbVec3f(1, 2.5f, -3));
    // A part that is no number counts as 0 but still counts as a part, so the other two values
    // survive. With two or four parts the whole text gives the zero vector, while extra blanks
    // around the parts do not matter.
    EXPECT_EQ(VESK::StringToSbVec3f("1 x 3"), SbVec3f(1, 0, 3));
    EXPECT_EQ(VESK::StringToSbVec3f("1 2"), SbVec3f(0, 0, 0));
    EXPECT_EQ(VESK::StringToSbVec3f("1 2 3 4"), SbVec3f(0, 0, 0));
}

} // namespace
