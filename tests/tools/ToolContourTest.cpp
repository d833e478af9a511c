// Generated tool contours, the contour text and the fitting of drawn contours to a tool's length.
#include "ToolContour.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares within 1e-4 because the contours hold floats; what names the point in a failure
// message.
void ExpectPoint(const SbVec3f& actual, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(actual[0], x, 1e-4) << what;
    EXPECT_NEAR(actual[1], y, 1e-4) << what;
    EXPECT_NEAR(actual[2], z, 1e-4) << what;
}

} // namespace

TEST(ToolContour, EndMillOfTheDefaultSizes)
{
    // Length 100, blade 30, diameter 20, shank 20: the shank and blade corners coincide.
    const QVector<SbVec3f> points = ToolContour::EndMill(100, 30, 20, 20);
    // Radii are half the diameters and the tool hangs down from z = 0: the blade starts at -(100 -
    // 30) = -70 and the tip lies at -100.
    const float expected[7][3] = {{0, 0, 0},     {10, 0, 0},   {10, 0, -70}, {10, 0, -70},
                                  {10, 0, -100}, {0, 0, -100}, {0, 0, 0}};
    ASSERT_EQ(points.size(), 7);
    for (int i = 0; i < 7; ++i)
        ExpectPoint(points[i], expected[i][0], expected[i][1], expected[i][2], "end mill");
    EXPECT_EQ(ToolContour::ToText(points).split('\n')[2], QStringLiteral("10.00 0.00 -70.00"));
}

TEST(ToolContour, EndMillWithANarrowerShank)
{
    // Shank radius 8 / 2 = 4 and blade radius 12 / 2 = 6 now differ, so the two points at z = -(80
    // - 25) = -55 form a step.
    const QVector<SbVec3f> points = ToolContour::EndMill(80, 25, 12, 8);
    ExpectPoint(points[1], 4, 0, 0, "shank edge");
    ExpectPoint(points[2], 4, 0, -55, "shank end");
    ExpectPoint(points[3], 6, 0, -55, "blade corner");
    ExpectPoint(points[4], 6, 0, -80, "blade tip");
}

TEST(ToolContour, BallEndRunsAQuarterCircleFromTheSideToTheTip)
{
    const QVector<SbVec3f> points = ToolContour::BallEnd(100, 30, 20, 20);
    // Four points down to the blade corner, 19 on the arc (0 to 90 degrees in steps of 5) and the
    // closing one.
    ASSERT_EQ(points.size(), 24);
    ExpectPoint(points[3], 10, 0, -70, "blade corner");
    ExpectPoint(points[4], 10, 0, -90, "fifth point: the side of the ball");
    ExpectPoint(points[22], 0, 0, -100, "23rd point: the tip");
    ExpectPoint(points[23], 0, 0, 0, "closing point");
    // Every point of the arc lies on the ball, in 5 degree steps.
    for (int i = 4; i <= 22; ++i) {
        const double dx = points[i][0];
        // The ball's centre lies one radius above the tip, at z = -100 + 10 = -90.
        const double dz = points[i][2] + 90;
        EXPECT_NEAR(std::hypot(dx, dz), 10, 1e-4) << i;
        // Negating dz makes the angle grow downwards: point 4 is at 0 degrees, point 22 at (22 -
        // 4) * 5 = 90.
        EXPECT_NEAR(std::atan2(-dz, dx) * 180 / 3.14159265, (i - 4) * 5, 1e-3) << i;
    }
}

TEST(ToolContour, TextReadsOnlyClosedProfilesOfMoreThanFourPoints)
{
    struct Case
    {
        const char* text;
        // Number of points left after unusable lines are dropped; fewer than five, or a first or
        // last point off the origin, give an empty contour.
        int points; // 0: no contour
    } cases[] = {
        {"0 0 0\n10 0 0\n10 0 -50\n0 0 -50\n0 0 0\n", 5},
        {"0 0 0\n10 0 0\n0 0 -50\n0 0 0\n", 0},                     // four points
        {"0 0 0\n10 0 0\n10 0 -50\n0 0 -50\n0 0 1\n", 0},           // ends above the origin
        {"0.001 0 0\n10 0 0\n10 0 -50\n0 0 -50\n0 0 0\n", 0},       // starts beside it
        {"0 0 0\n10 0\n10 0 0\n10 0 -50\n0 0 -50\n0 0 0\n", 5},     // two numbers: skipped
        {"0 0 0\n10 a 0\n10 0 0\n10 0 -50\n0 0 -50\n0 0 0\n", 5},   // not numbers: skipped
        {"0 0 0\n10 0 0 0\n10 0 0\n10 0 -50\n0 0 -50\n0 0 0\n", 5}, // four numbers: skipped
        {"0 0 0\nnan 0 0\ninf 0 -5\n10 0 0\n10 0 -50\n0 0 -50\n0 0 0\n", 5},
        {"\n\n  0   0   0  \n10\t0\t0\r\n10 0 -50\n\n0 0 -50\n0 0 0", 5},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolContour::FromText(QString::fromLatin1(c.text)).size(), c.points) << c.text;
}

TEST(ToolContour, TextRoundTripKeepsTwoDecimals)
{
    const QVector<SbVec3f> points = ToolContour::BallEnd(100, 30, 20, 20);
    const QVector<SbVec3f> read = ToolContour::FromText(ToolContour::ToText(points));
    ASSERT_EQ(read.size(), points.size());
    for (int i = 0; i < read.size(); ++i) {
        // Rounding to two decimals shifts a value by at most 0.005; the rest allows for float
        // error.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(read[i][axis], points[i][axis], 0.005 + 1e-6) << i;
    }
    // As a float 1.005 is stored slightly too small and so prints as 1.00, and a small negative
    // value keeps its sign as -0.00.
    EXPECT_EQ(ToolContour::ToText({SbVec3f(1.005f, -0.004f, -12.5f)}),
              QStringLiteral("1.00 -0.00 -12.50\n"));
}

TEST(ToolContour, FittingMovesTheTipToTheToolLengthAndTheShankTakesTheDifference)
{
    // A drawing 80 long fitted to a tool of length 100.
    QVector<SbVec3d> points = {SbVec3d(0, 0, 0),   SbVec3d(5, 0, 0),   SbVec3d(5, 0, -30),
                               SbVec3d(8, 0, -30), SbVec3d(8, 0, -80), SbVec3d(0, 0, -80),
                               SbVec3d(0, 0, 0)};
    // The tip has to move from -80 to -100, so the points after the first two shift by -20 (-30
    // becomes -50), while the closing point stays at the origin.
    ASSERT_TRUE(ToolContour::FitToLength(points, 100));
    const double expectedZ[7] = {0, 0, -50, -50, -100, -100, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(points[i][2], expectedZ[i]) << i;
    EXPECT_DOUBLE_EQ(points[2][0], 5);
}

TEST(ToolContour, FittingLeavesProfilesOfFewerThanThreePointsAlone)
{
    for (int n = 0; n < 3; ++n) {
        QVector<SbVec3d> points;
        for (int i = 0; i < n; ++i)
            points.append(SbVec3d(i, 0, -i));
        const QVector<SbVec3d> before = points;
        EXPECT_FALSE(ToolContour::FitToLength(points, 100)) << n;
        EXPECT_EQ(points, before) << n;
    }
    // Three points: the one before the closing point is the tip; nothing lies between.
    QVector<SbVec3d> three = {SbVec3d(0, 0, 0), SbVec3d(10, 0, -20), SbVec3d(0, 0, 0)};
    // True here means that the profile had enough points to be fitted, not that a point moved.
    EXPECT_TRUE(ToolContour::FitToLength(three, 100));
    EXPECT_DOUBLE_EQ(three[1][2], -20);
}
