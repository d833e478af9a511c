// Corner rounding before resampling: which corners count as sharp and the curve that replaces
// them.
#include "CornerSmoother.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kFifteenDegrees = 0.2617993878;
constexpr double kPi = 3.14159265358979323846;

void expectRowNear(const WaypointRow& actual, const WaypointRow& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance) << "column " << k;
}

// Three rows turning by the given angle (degrees) in the XY plane at (10, 0, 0).
WaypointList turn(double degrees)
{
    const double a = degrees * kPi / 180.0;
    return {{0, 0, 0}, {10, 0, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a), 0}};
}

} // namespace

TEST(CornerSmoother, CollinearRowsStayAsTheyAre)
{
    const WaypointList rows = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}};
    EXPECT_EQ(CornerSmoother(kFifteenDegrees).Smooth(rows), rows);
}

TEST(CornerSmoother, ShortListsStayAsTheyAre)
{
    const CornerSmoother smoother(kFifteenDegrees);
    EXPECT_EQ(smoother.Smooth({}), WaypointList{});
    EXPECT_EQ(smoother.Smooth({{1, 2, 3}, {4, 5, 6}}), (WaypointList{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_TRUE(smoother.IsSmooth({{0, 0, 0}, {1, 0, 0}}));
}

TEST(CornerSmoother, RightAngleOnShortEdgesIsCutAtAThird)
{
    const WaypointList out =
        CornerSmoother(kFifteenDegrees).Smooth({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    ASSERT_EQ(out.size(), 8u);
    expectRowNear(out[0], {0, 0, 0}, 0);
    expectRowNear(out[1], {20.0 / 3, 0, 0}, 1e-12);
    expectRowNear(out[6], {10, 10.0 / 3, 0}, 1e-12);
    expectRowNear(out[7], {10, 10, 0}, 0);
    // The rows are the quadratic Bezier curve P, c, Q at t = 0, 0.2, ...; here t = 0.4.
    expectRowNear(
        out[1 + 5 / 2],
        LerpPoints(LerpPoints(out[1], {10, 0, 0}, 0.4), LerpPoints({10, 0, 0}, out[6], 0.4), 0.4),
        1e-12);
    for (std::size_t i = 1; i < 7; ++i) {
        EXPECT_GE(out[i][0], 20.0 / 3 - 1e-12);
        EXPECT_LE(out[i][1], 10.0 / 3 + 1e-12);
    }
}

TEST(CornerSmoother, LongEdgesAreCutTenUnitsFromTheCorner)
{
    const WaypointList out =
        CornerSmoother(kFifteenDegrees).Smooth({{0, 0, 0}, {90, 0, 0}, {90, 90, 0}});
    ASSERT_EQ(out.size(), 8u);
    expectRowNear(out[1], {80, 0, 0}, 1e-12);
    expectRowNear(out[6], {90, 10, 0}, 1e-12);
}

TEST(CornerSmoother, EveryColumnIsBlendedOnlyXyzDecideTheCorner)
{
    // The fourth column turns back sharply, but X, Y, Z run straight: no corner.
    const WaypointList straight = {{0, 0, 0, 0}, {10, 0, 0, 90}, {20, 0, 0, 0}};
    EXPECT_EQ(CornerSmoother(kFifteenDegrees).Smooth(straight), straight);

    const WaypointList out =
        CornerSmoother(kFifteenDegrees).Smooth({{0, 0, 0, 0}, {10, 0, 0, 30}, {10, 10, 0, 60}});
    ASSERT_EQ(out.size(), 8u);
    EXPECT_NEAR(out[1][3], 20.0, 1e-12); // a third of the way back from 30 towards 0
    EXPECT_NEAR(out[6][3], 40.0, 1e-12);
}

TEST(CornerSmoother, RepeatedRowIsNeverACorner)
{
    const WaypointList rows = {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    const CornerSmoother smoother(kFifteenDegrees);
    EXPECT_TRUE(smoother.IsSmooth({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}}));
    EXPECT_TRUE(smoother.IsSmooth({{10, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    // Neither corner test sees a turn: the repeated row hides it.
    EXPECT_EQ(smoother.Smooth(rows), rows);
}

TEST(CornerSmoother, ThresholdSeparatesKeptFromRoundedTurns)
{
    const CornerSmoother smoother(kFifteenDegrees);
    EXPECT_TRUE(smoother.IsSmooth(turn(14.9)));
    EXPECT_EQ(smoother.Smooth(turn(14.9)).size(), 3u);
    EXPECT_FALSE(smoother.IsSmooth(turn(15.1)));
    EXPECT_EQ(smoother.Smooth(turn(15.1)).size(), 8u);
}

TEST(CornerSmoother, NextCornerIsTestedFromTheRoundedRows)
{
    // A zig-zag: every corner is rounded, each next test starting from the curve's last row.
    const WaypointList out =
        CornerSmoother(kFifteenDegrees).Smooth({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}});
    ASSERT_EQ(out.size(), 14u);
    // The second corner's first edge runs from the first curve's end (10, 10/3, 0), so it is cut
    // a third of 20/3 before the corner.
    expectRowNear(out[7], {10, 10 - 20.0 / 9, 0}, 1e-12);
    expectRowNear(out[12], {10 + 10.0 / 3, 10, 0}, 1e-12);
    expectRowNear(out[13], {20, 10, 0}, 0);
}

TEST(LerpPoints, InterpolatesEveryColumn)
{
    EXPECT_EQ(LerpPoints({0, 10, -4}, {10, 20, 4}, 0.25), (WaypointRow{2.5, 12.5, -2}));
}
