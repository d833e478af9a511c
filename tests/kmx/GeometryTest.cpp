// The geometry under the timing: which points the polyline keeps, how far blends reach and how
// close they stay to their corners, where the path stops, and the blends' derivatives.

#include "KmxTestSupport.h"
#include "Path.h"
#include "Polyline.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KmxTest;

namespace {

constexpr double kPi = 3.14159265358979323846;

double Distance(const double* a, const double* b, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// The overlap defaults to 0, which leaves each corner at most half of a segment that it shares
// with another corner. The collinear tolerance is not set here and keeps the default of
// KMX::Settings.
KMX::Settings Blending(KMX::PathType type, double tolerance, double overlap = 0.0)
{
    KMX::Settings settings;
    settings.pathType = type;
    settings.toleranceBlend = tolerance;
    settings.toleranceOverlap = overlap;
    return settings;
}

// The path with all its pieces built.
KMX::Path Built(const KMX::Waypoints& waypoints, const KMX::Settings& settings)
{
    KMX::Path path(KMX::Polyline::Build(waypoints, settings.toleranceColinear), settings);
    // BuildNextPiece adds one piece per call and returns false when none is left. Without running
    // it to the end, the tests would count elements and pieces of a path that is only partly
    // built.
    while (path.BuildNextPiece()) {
    }
    return path;
}

// The pointers lead into the path's own elements, so the path must outlive them; callers keep it
// in a named local for that reason.
std::vector<const KMX::Element*> Blends(const KMX::Path& path)
{
    std::vector<const KMX::Element*> blends;
    for (std::size_t e = 0; e < path.ElementCount(); ++e)
        if (path.At(e).kind == KMX::ElementKind::Blend)
            blends.push_back(&path.At(e));
    return blends;
}

// A path without blends gives 0, so a test that expects a positive reach fails with a readable
// number instead of dereferencing an empty list.
double FirstReach(const KMX::Path& path)
{
    const auto blends = Blends(path);
    return blends.empty() ? 0.0 : path.Blend(*blends.front()).reach;
}

TEST(KmxPolyline, DropsPointsWithinTheColinearToleranceOnly)
{
    const KMX::Waypoints waypoints{{0, 0}, {1, 0.004}, {2, 0}, {3, -0.02}, {4, 0}};
    // At 0.01 only (1, 0.004) goes: it lies 0.004 off the chord from (0, 0) to (2, 0), while the
    // dip of 0.02 at x = 3 is too deep. At 0.001 both bumps stay, and at 0.05 only the two ends
    // remain.
    EXPECT_EQ(KMX::Polyline::Build(waypoints, 0.01).PointCount(), 4u);
    EXPECT_EQ(KMX::Polyline::Build(waypoints, 0.001).PointCount(), 5u);
    EXPECT_EQ(KMX::Polyline::Build(waypoints, 0.05).PointCount(), 2u);
}

TEST(KmxPolyline, DropsRepeatedRowsAndKeepsTheCallersValues)
{
    const KMX::Waypoints waypoints{{0.1, 0.2}, {0.1, 0.2}, {1.7, 0.3}, {1.7, 0.3}, {1.7, 5.9}};
    const KMX::Polyline line = KMX::Polyline::Build(waypoints, 0.0);
    ASSERT_EQ(line.PointCount(), 3u);
    // The comparison is exact on purpose: a kept point must carry the caller's own double, not one
    // recomputed from a direction and a length.
    EXPECT_EQ(line.Point(1)[0], 1.7);
    EXPECT_EQ(line.Point(2)[1], 5.9);
    EXPECT_EQ(line.SourceRow(2), 4u);
}

TEST(KmxPolyline, NeverMergesAFoldBack)
{
    // B lies on the chord's line but beyond its end: dropping it would lose the excursion.
    const KMX::Waypoints waypoints{{0, 0, 0}, {10, 0, 0}, {5, 0, 0}};
    // The point at 10 is 0 away from the infinite line through 0 and 5 but 5 away from the segment
    // between them, so a tolerance of 1 tells the two measures apart.
    EXPECT_EQ(KMX::Polyline::Build(waypoints, 1.0).PointCount(), 3u);
}

TEST(KmxPolyline, MergedChordsStayWithinToleranceOfEveryDroppedPoint)
{
    // A slow arc, many short segments: long runs, where the deviation builds up point by point.
    KMX::Waypoints waypoints;
    for (int k = 0; k <= 20000; ++k) {
        const double angle = k * 1e-4;
        waypoints.push_back({100.0 * std::cos(angle), 100.0 * std::sin(angle), 0.5 * angle});
    }
    const double tolerance = 0.01;
    const KMX::Polyline line = KMX::Polyline::Build(waypoints, tolerance);
    // A chord that bulges 0.01 from a circle of radius 100 spans about 0.028 rad, so some 71
    // chords could cover the 2 rad. The bound of 400 leaves room for a less than ideal merge, yet
    // fails one that hardly merges.
    EXPECT_LT(line.PointCount(), 400u);
    std::size_t segment = 0;
    for (std::size_t row = 0; row < waypoints.size(); ++row) {
        // Moves on to the chord whose source rows enclose this row. It relies on the last kept
        // point coming from the last row; otherwise the segment index would run past the end.
        while (line.SourceRow(segment + 1) < row)
            ++segment;
        EXPECT_LE(DistanceToSegment(waypoints[row].data(), line.Point(segment),
                                    line.Point(segment + 1), 3),
                  tolerance * (1 + 1e-12))
            << "row " << row;
    }
}

struct Corner
{
    KMX::PathType type;
    // 0 is straight on and 180 is a full reversal, so 150 is a sharp corner.
    double turnDegrees;
};

class BlendShapes : public ::testing::TestWithParam<Corner>
{
protected:
    // A corner turning by the given angle with long straight legs.
    KMX::Waypoints Legs(double length) const
    {
        const double turn = GetParam().turnDegrees * kPi / 180.0;
        return {{-length, 0, 0}, {0, 0, 0}, {length * std::cos(turn), length * std::sin(turn), 0}};
    }
};

TEST_P(BlendShapes, PassWithinTheToleranceOfTheCornerAndTouchIt)
{
    const double tolerance = 0.3;
    // The legs are far longer than the blend needs, so the tolerance sets the reach and not the
    // length of a segment.
    const KMX::Path path = Built(Legs(1000.0), Blending(GetParam().type, tolerance));
    const auto blends = Blends(path);
    ASSERT_EQ(blends.size(), 1u);
    const KMX::BlendShape& shape = path.Blend(*blends[0]);
    const double corner[3] = {0, 0, 0};
    double closest = 1e300;
    // With 2000 steps, sample 1000 falls at half the length, where a blend between equal legs
    // comes closest to its corner. That is why the sampled minimum can be held to a millionth of
    // the tolerance.
    for (int k = 0; k <= 2000; ++k) {
        double point[3];
        shape.Position(shape.Length() * k / 2000.0, point);
        closest = std::min(closest, Distance(point, corner, 3));
    }
    EXPECT_NEAR(closest, tolerance, 1e-6 * tolerance);
}

TEST_P(BlendShapes, LeaveAndJoinTheirSegmentsTangentially)
{
    const KMX::Path path = Built(Legs(10.0), Blending(GetParam().type, 0.5));
    const auto blends = Blends(path);
    ASSERT_EQ(blends.size(), 1u);
    const KMX::BlendShape& shape = path.Blend(*blends[0]);
    double start[3], end[3], first[3];
    shape.Position(0.0, start);
    shape.Position(shape.Length(), end);
    const double turn = GetParam().turnDegrees * kPi / 180.0;
    const double d = shape.reach;
    EXPECT_NEAR(start[0], -d, 1e-12);
    EXPECT_NEAR(end[0], d * std::cos(turn), 1e-12);
    EXPECT_NEAR(end[1], d * std::sin(turn), 1e-12);
    // The expected tangent has length 1, so the parameter must be arc length at the ends too. The
    // null pointer leaves out the second derivative.
    shape.Derivatives(0.0, first, nullptr);
    EXPECT_NEAR(first[0], 1.0, 1e-12);
    shape.Derivatives(shape.Length(), first, nullptr);
    EXPECT_NEAR(first[0], std::cos(turn), 1e-12);
    EXPECT_NEAR(first[1], std::sin(turn), 1e-12);
}

TEST_P(BlendShapes, DerivativesMatchDifferencesOfPositions)
{
    const KMX::Path path = Built(Legs(10.0), Blending(GetParam().type, 0.5));
    const KMX::BlendShape& shape = path.Blend(*Blends(path)[0]);
    // The second difference divides the rounding of positions by h squared, so it gets a much
    // looser tolerance than the first. The chosen fractions keep s - h and s + h inside the blend.
    const double h = shape.Length() * 1e-5;
    for (double f : {0.1, 0.37, 0.5, 0.8}) {
        const double s = shape.Length() * f;
        double before[3], here[3], after[3], first[3], second[3];
        shape.Position(s - h, before);
        shape.Position(s, here);
        shape.Position(s + h, after);
        shape.Derivatives(s, first, second);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(first[i], (after[i] - before[i]) / (2 * h), 1e-7) << f;
            EXPECT_NEAR(second[i], (after[i] - 2 * here[i] + before[i]) / (h * h),
                        1e-3 * (1 + std::fabs(second[i])))
                << f;
        }
    }
}

TEST_P(BlendShapes, UseAtMostHalfOfAShortSegmentWithoutOverlap)
{
    const KMX::Waypoints waypoints{{-10, 0, 0}, {0, 0, 0}, {0, 2, 0}, {10, 2, 0}};
    // Both corners sit on the middle segment of length 2, and a tolerance of 5 would let each
    // reach much further, so each must end up with exactly half, 1.
    const KMX::Path path = Built(waypoints, Blending(GetParam().type, 5.0));
    for (const KMX::Element* blend : Blends(path))
        EXPECT_NEAR(path.Blend(*blend).reach, 1.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Kmx, BlendShapes,
    ::testing::Values(Corner{KMX::PathType::Bezier, 30}, Corner{KMX::PathType::Bezier, 90},
                      Corner{KMX::PathType::Bezier, 150}, Corner{KMX::PathType::Arc, 30},
                      Corner{KMX::PathType::Arc, 90}, Corner{KMX::PathType::Arc, 150}),
    [](const ::testing::TestParamInfo<Corner>& info) {
        // The test framework needs unique names made of letters and digits, such as Bezier30 or
        // Arc150.
        return std::string(info.param.type == KMX::PathType::Bezier ? "Bezier" : "Arc") +
               std::to_string(int(info.param.turnDegrees));
    });

TEST(KmxPath, OverlapLetsABlendUseWhatTheOtherCornerLeaves)
{
    // The middle segment is 2 long; its far corner is a stop (the path's end is a reversal
    // there), so with full overlap the near blend may reach over the whole of it.
    const KMX::Waypoints waypoints{{-10, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, -5, 0}};
    const KMX::Settings shared = Blending(KMX::PathType::Bezier, 5.0, 0.0);
    const KMX::Settings overlapping = Blending(KMX::PathType::Bezier, 5.0, 1.0);
    // Without overlap the limit is half of the segment, 1, even though the corner at its far end
    // uses none of it.
    EXPECT_NEAR(FirstReach(Built(waypoints, shared)), 1.0, 1e-12);
    EXPECT_NEAR(FirstReach(Built(waypoints, overlapping)), 2.0, 1e-12);
}

TEST(KmxPath, TurnsBeyond179DegreesStopInsteadOfBlending)
{
    for (double degrees : {178.9, 179.1}) {
        const double turn = degrees * kPi / 180.0;
        const KMX::Waypoints waypoints{
            {-10, 0, 0}, {0, 0, 0}, {10 * std::cos(turn), 10 * std::sin(turn), 0}};
        const KMX::Path path = Built(waypoints, Blending(KMX::PathType::Bezier, 0.5));
        // A stop splits the path into pieces, so one piece means that the corner was blended and
        // two mean that the motion halts there.
        EXPECT_EQ(path.Pieces().size(), degrees > 179 ? 2u : 1u) << degrees;
        EXPECT_EQ(Blends(path).size(), degrees > 179 ? 0u : 1u) << degrees;
    }
}

TEST(KmxPath, ZeroToleranceStopsAtEveryCornerButNotOnStraightPoints)
{
    const KMX::Waypoints waypoints{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}};
    const KMX::Path path = Built(waypoints, Blending(KMX::PathType::Bezier, 0.0));
    // The point (1, 0) is straight on and causes no stop; the corners at (2, 0) and (2, 1) do, and
    // two stops make three pieces.
    EXPECT_EQ(path.Pieces().size(), 3u);
    EXPECT_TRUE(Blends(path).empty());
}

} // namespace
