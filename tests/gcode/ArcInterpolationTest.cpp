// Radius arcs: point counts, sides, helical Z and the chords that cannot be built.
#include "ArcInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace HandleIsoCode;

namespace {

constexpr std::size_t kLimit = 1000000;

double distance2d(const SbVec3f& a, double x, double y)
{
    return std::hypot(a[0] - x, a[1] - y);
}

} // namespace

TEST(ArcInterpolation, PointsLieOnTheCircleOnePerUnitOfLength)
{
    const struct
    {
        SbVec3f start, end;
        double radius;
        bool clockwise;
        std::size_t points; // floor(arc length) + 1, then the end point
        double cx, cy;
    } cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 5, true, 16 + 1, 5, 0}, // half circle, chord = 2R
        {{0, 0, 0}, {10, 0, 0}, 5, false, 16 + 1, 5, 0},
        {{0, 0, 0}, {0, 20, 0}, 100, false, 20 + 1 + 1, -99.4987, 10}, // a shallow arc
        {{1, 1, 0}, {1, 1, 0}, 7, true, 1 + 1, 1, -6},                 // zero chord: no sweep
        {{3, 4, 0}, {3, 4, 0}, 0, false, 1 + 1, 3, 4},                 // and no radius either
    };
    for (const auto& c : cases) {
        const std::vector<SbVec3f> points =
            InterpolateArc(c.start, c.end, c.radius, c.clockwise, kLimit);
        ASSERT_EQ(points.size(), c.points) << c.radius;
        EXPECT_EQ(points.front(), c.start);
        EXPECT_EQ(points.back(), c.end);
        for (const SbVec3f& p : points)
            EXPECT_NEAR(distance2d(p, c.cx, c.cy), c.radius, 1e-3) << c.radius;
        for (std::size_t i = 1; i + 1 < points.size(); ++i)
            EXPECT_NEAR(distance2d(points[i], points[i - 1][0], points[i - 1][1]), 1.0, 0.01);
    }
}

TEST(ArcInterpolation, TheDirectionChoosesTheSide)
{
    const SbVec3f start(0, 0, 0), end(10, 0, 0);
    const auto cw = InterpolateArc(start, end, 5, true, kLimit);
    const auto ccw = InterpolateArc(start, end, 5, false, kLimit);
    EXPECT_GT(cw[8][1], 4.9f);   // over the top, clockwise
    EXPECT_LT(ccw[8][1], -4.9f); // underneath, counter-clockwise
    // The shallow side for a radius larger than half the chord, both ways round.
    for (const bool clockwise : {true, false}) {
        const auto arc = InterpolateArc(start, end, 50, clockwise, kLimit);
        EXPECT_EQ(arc.size(), 10u + 1u + 1u);
        for (const SbVec3f& p : arc)
            EXPECT_LT(std::fabs(p[1]), 0.26f);
    }
}

TEST(ArcInterpolation, ZMovesInProportionToTheArcLength)
{
    const auto arc = InterpolateArc(SbVec3f(0, 0, 0), SbVec3f(10, 0, -5), 5, true, kLimit);
    const double length = 5 * M_PI;
    for (std::size_t i = 0; i + 1 < arc.size(); ++i)
        EXPECT_NEAR(arc[i][2], -5 * double(i) / length, 1e-5);
    EXPECT_EQ(arc.back()[2], -5.0f);
}

TEST(ArcInterpolation, AChordAHairOverTheDiameterIsAHalfCircle)
{
    const SbVec3f start(0, 0, 0), end(10.0015f, 0, 0);
    const auto arc = InterpolateArc(start, end, 5, true, kLimit);
    EXPECT_EQ(arc.size(), 16u + 1u);
    for (const SbVec3f& p : arc) {
        EXPECT_FALSE(std::isnan(p[0]) || std::isnan(p[1]));
        EXPECT_NEAR(distance2d(p, 5.00075, 0), 5.00075, 1e-4);
    }
}

TEST(ArcInterpolation, ChordsLongerThanTheDiameterAreRejected)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        SbVec3f end;
        double radius;
    } cases[] = {{{10, 0, 0}, 4},  {{10, 0, 0}, 0}, {{10, 0, 0}, -5},
                 {{1, 1, 0}, nan}, {{0, 0, 0}, -1}, {{10.01f, 0, 0}, 5}};
    for (const auto& c : cases) {
        try {
            InterpolateArc(SbVec3f(0, 0, 0), c.end, c.radius, false, kLimit);
            ADD_FAILURE() << "no error for radius " << c.radius;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.GetKind(), ConversionError::Kind::Arc);
            EXPECT_EQ(QString::fromStdString(error.what()), ConversionError::ArcMessage());
        }
    }
}

TEST(ArcInterpolation, ArcsLongerThanTheLimitAreRejectedBeforeAnyPointIsMade)
{
    const SbVec3f start(0, 0, 0), end(2e9f, 0, 0);
    try {
        InterpolateArc(start, end, 1e9, true, kLimit);
        ADD_FAILURE() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.GetKind(), ConversionError::Kind::TooManyPoints);
    }
    const SbVec3f infinite(std::numeric_limits<float>::infinity(), 0, 0);
    EXPECT_THROW(InterpolateArc(start, infinite, 1e30, true, kLimit), ConversionError);
    EXPECT_EQ(InterpolateArc(start, SbVec3f(10, 0, 0), 5, true, 16).size(), 17u);
}
