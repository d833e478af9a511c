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

TEST(ArcInterpolation, PointsOfLargeRadiiLieOnTheCircleOnePerUnitOfLength)
{
    const struct
    {
        SbVec3f start, end;
        double radius;
        bool clockwise;
        std::size_t points; // floor(arc length) + 1, then the end point
        double cx, cy;
    } cases[] = {
        {{0, 0, 0}, {50, 0, 0}, 25, true, 78 + 1 + 1, 25, 0}, // half circle, chord = 2R
        {{0, 0, 0}, {50, 0, 0}, 25, false, 78 + 1 + 1, 25, 0},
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

TEST(ArcInterpolation, SmallRadiiKeepEveryChordCloseToTheArc)
{
    // Half circles and a three-quarter turn, both ways round: every chord between two points is
    // at most one unit long and leaves the circle by at most the chord error at its middle.
    const struct
    {
        double radius;
        bool clockwise;
        SbVec3f end;
    } cases[] = {
        {0.3, true, {0.6f, 0, 0}},    {0.3, false, {0.6f, 0, 0}}, {2, true, {4, 0, 0}},
        {5, false, {10, 0, 0}},       {12.5, true, {25, 0, 0}},   {24.5, true, {49, 0, 0}},
        {0.01, false, {0.02f, 0, 0}}, {3, true, {3, 3, 0}},
    };
    for (const auto& c : cases) {
        const auto arc = InterpolateArc(SbVec3f(0, 0, 0), c.end, c.radius, c.clockwise, kLimit);
        ASSERT_GE(arc.size(), 3u) << c.radius;
        // The centre: the middle of the chord for the half circles; (3, 0) or (0, 3) else.
        const double cx = c.end[1] == 0 ? c.end[0] / 2.0 : (c.clockwise ? 3.0 : 0.0);
        const double cy = c.end[1] == 0 ? 0.0 : (c.clockwise ? 0.0 : 3.0);
        double spacing = -1;
        for (std::size_t i = 1; i < arc.size(); ++i) {
            EXPECT_NEAR(distance2d(arc[i], cx, cy), c.radius, 1e-5) << c.radius;
            const double chord = distance2d(arc[i], arc[i - 1][0], arc[i - 1][1]);
            EXPECT_LE(chord, 1.0) << c.radius;
            const double midX = (double(arc[i][0]) + arc[i - 1][0]) / 2;
            const double midY = (double(arc[i][1]) + arc[i - 1][1]) / 2;
            EXPECT_LE(c.radius - std::hypot(midX - cx, midY - cy), kArcChordError + 1e-5)
                << c.radius;
            // Evenly spaced along the arc.
            if (spacing >= 0) {
                EXPECT_NEAR(chord, spacing, 1e-5) << c.radius;
            }
            spacing = chord;
        }
    }
    // Today's count where one unit is close enough, and not one point more than needed below.
    EXPECT_EQ(InterpolateArc(SbVec3f(0, 0, 0), SbVec3f(50, 0, 0), 25, true, kLimit).size(), 80u);
    const auto half = InterpolateArc(SbVec3f(0, 0, 0), SbVec3f(10, 0, 0), 5, true, kLimit);
    const double oneStepFewer = M_PI / double(half.size() - 2);
    EXPECT_GT(5 * (1 - std::cos(oneStepFewer / 2)), kArcChordError);
}

TEST(ArcInterpolation, TheDirectionChoosesTheSide)
{
    const SbVec3f start(0, 0, 0), end(10, 0, 0);
    const auto cw = InterpolateArc(start, end, 5, true, kLimit);
    const auto ccw = InterpolateArc(start, end, 5, false, kLimit);
    EXPECT_GT(cw[cw.size() / 2][1], 4.9f);    // over the top, clockwise
    EXPECT_LT(ccw[ccw.size() / 2][1], -4.9f); // underneath, counter-clockwise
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
    for (const double radius : {5.0, 30.0}) {
        const auto arc = InterpolateArc(SbVec3f(0, 0, 0), SbVec3f(2 * float(radius), 0, -5), radius,
                                        true, kLimit);
        for (std::size_t i = 0; i + 1 < arc.size(); ++i) {
            // The angle travelled from the start, seen from the centre (radius, 0).
            const double turned = std::atan2(arc[i][1], radius - arc[i][0]);
            EXPECT_NEAR(arc[i][2], -5 * turned / M_PI, 1e-5) << radius;
        }
        EXPECT_EQ(arc.back()[2], -5.0f);
    }
}

TEST(ArcInterpolation, AChordAHairOverTheDiameterIsAHalfCircle)
{
    const SbVec3f start(0, 0, 0), end(10.0015f, 0, 0);
    const auto arc = InterpolateArc(start, end, 5, true, kLimit);
    EXPECT_EQ(arc.size(), InterpolateArc(start, SbVec3f(10, 0, 0), 5, true, kLimit).size());
    for (const SbVec3f& p : arc) {
        EXPECT_FALSE(std::isnan(p[0]) || std::isnan(p[1]));
        EXPECT_NEAR(distance2d(p, 5.00075, 0), 5.00075, 1e-4);
    }
}

TEST(ArcInterpolation, ChordsLongerThanTheDiameterAreRejected)
{
    using Reason = ConversionError::ArcReason;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        SbVec3f end;
        double radius;
        Reason reason;
    } cases[] = {
        {{10, 0, 0}, 4, Reason::RadiusTooSmall},  {{10, 0, 0}, 0, Reason::RadiusTooSmall},
        {{10, 0, 0}, -5, Reason::NegativeRadius}, {{1, 1, 0}, nan, Reason::RadiusTooSmall},
        {{0, 0, 0}, -1, Reason::NegativeRadius},  {{10.01f, 0, 0}, 5, Reason::RadiusTooSmall}};
    for (const auto& c : cases) {
        try {
            InterpolateArc(SbVec3f(0, 0, 0), c.end, c.radius, false, kLimit);
            ADD_FAILURE() << "no error for radius " << c.radius;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.GetKind(), ConversionError::Kind::Arc);
            EXPECT_EQ(error.GetArcReason(), c.reason) << c.radius;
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
    EXPECT_EQ(InterpolateArc(start, SbVec3f(50, 0, 0), 25, true, 79).size(), 80u);
    EXPECT_THROW(InterpolateArc(start, SbVec3f(50, 0, 0), 25, true, 78), ConversionError);
    // Small arcs count their finer steps.
    const std::size_t half = InterpolateArc(start, SbVec3f(10, 0, 0), 5, true, kLimit).size();
    EXPECT_EQ(InterpolateArc(start, SbVec3f(10, 0, 0), 5, true, half).size(), half);
    EXPECT_THROW(InterpolateArc(start, SbVec3f(10, 0, 0), 5, true, half - 1), ConversionError);
}
