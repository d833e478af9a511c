// Durations that have a closed form, for every algorithm (and path type where blending takes
// part), to a relative 1e-9; the exact scaling laws; symmetry under reversal; determinism.

#include "KmxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace KmxTest;

namespace {

constexpr double kTight = 1e-9;

// Rest to rest along a straight line of length L at speed cap v and acceleration a.
double RestToRest(double length, double v, double a)
{
    return length >= v * v / a ? length / v + v / a : 2.0 * std::sqrt(length / a);
}

std::vector<double> Along(const std::vector<double>& direction, double distance)
{
    std::vector<double> point(direction.size());
    for (std::size_t i = 0; i < point.size(); ++i)
        point[i] = direction[i] * distance;
    return point;
}

class EveryAlgorithm : public ::testing::TestWithParam<const char*>
{
protected:
    bool ConstantSpeed() const { return std::string(GetParam()) == "trapezoidal_constant_speed"; }
    Request Same(std::size_t columns, double v, double a, double blend = 0.5) const
    {
        return Uniform(GetParam(), "bezier_quadratic_blend", columns, v, a, blend);
    }
    // Rest to rest along a line of the given direction under Same(): per-axis bounds give way
    // to the tightest axis, the constant-speed algorithm takes the path values as they stand.
    double LineTime(const std::vector<double>& direction, double length, double v, double a) const
    {
        double largest = 0.0;
        for (double d : direction)
            largest = std::max(largest, std::fabs(d));
        return ConstantSpeed() ? RestToRest(length, v, a)
                               : RestToRest(length, v / largest, a / largest);
    }
    double Duration(const KMX::Waypoints& waypoints, const Request& request) const
    {
        const auto trajectory = Build(waypoints, request);
        EXPECT_TRUE(trajectory);
        return trajectory ? trajectory->GetDuration() : -1.0;
    }
};

TEST_P(EveryAlgorithm, SingleLineAcceleratesCruisesAndDecelerates)
{
    EXPECT_NEAR(Duration({{0, 0, 0}, {100, 0, 0}}, Same(3, 10, 100)), 10.1, 10.1 * kTight);
}

TEST_P(EveryAlgorithm, ShortLineNeverReachesTheSpeed)
{
    const double expected = 2.0 * std::sqrt(0.5 / 100.0);
    EXPECT_NEAR(Duration({{0, 0, 0}, {0, 0.5, 0}}, Same(3, 10, 100)), expected, expected * kTight);
}

TEST_P(EveryAlgorithm, RotaryOnlyMoveUsesThatAxisLimits)
{
    Request request = Same(5, 200, 1000);
    request.velocity[3] = 30.0;
    request.acceleration[3] = 60.0;
    if (ConstantSpeed()) {
        request.speed = 30.0;
        request.pathAcceleration = 60.0;
    }
    const KMX::Waypoints move{{1, 2, 3, 0, 45}, {1, 2, 3, 90, 45}};
    EXPECT_NEAR(Duration(move, request), 3.5, 3.5 * kTight);
}

TEST_P(EveryAlgorithm, CollinearSegmentsTakeAsLongAsOneLine)
{
    const std::vector<double> direction{1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0};
    KMX::Waypoints line;
    for (double distance : {0.0, 10.0, 10.5, 25.0, 40.0, 99.0, 100.0})
        line.push_back(Along(direction, distance));
    const double expected = LineTime(direction, 100, 10, 100);
    for (double colinear : {0.0, 0.01}) {
        Request request = Same(3, 10, 100);
        request.toleranceColinear = colinear;
        EXPECT_NEAR(Duration(line, request), expected, expected * kTight)
            << "tolerance " << colinear;
    }
}

TEST_P(EveryAlgorithm, HundredThousandMicrometreSegmentsTakeAsLongAsOneLine)
{
    const std::vector<double> direction{2.0 / 3.0, -1.0 / 3.0, 2.0 / 3.0};
    KMX::Waypoints line;
    for (int k = 0; k <= 100000; ++k)
        line.push_back(Along(direction, k * 1e-6));
    Request request = Same(3, 10, 100);
    request.toleranceColinear = 0.01;
    const double expected = LineTime(direction, 0.1, 10, 100);
    EXPECT_NEAR(Duration(line, request), expected, expected * kTight);
}

// Points a caller computed along one straight line every micrometre (start + k step, as a CAM
// system's interpolation writes them): each is off the line by a rounding error or two, and
// without a collinear tolerance the polyline keeps some of them as corners. Going through such a
// corner is going straight on: neither a blend nor a stop there may cost time.
TEST_P(EveryAlgorithm, MicrometreStepsAlongALineWithRoundingTakeAsLongAsTheLine)
{
    struct Case
    {
        const char* name;
        std::size_t columns;
        double offset; // the line starts this far from the origin on every axis
        double blend;
    };
    const Case cases[] = {
        {"three axes from the origin", 3, 0.0, 0.5},
        {"four axes from the origin, no blending", 4, 0.0, 0.0},
        {"five axes far out", 5, 412.5, 0.5},
        {"six axes far out, no blending", 6, -233.7, 0.0},
        {"six axes from the origin", 6, 0.0, 0.5},
    };
    Random random(2207);
    for (const Case& c : cases) {
        std::vector<double> direction(c.columns);
        double norm = 0.0;
        for (double& value : direction) {
            value = random.Uniform(-1.0, 1.0);
            norm += value * value;
        }
        for (double& value : direction)
            value /= std::sqrt(norm);
        KMX::Waypoints line;
        for (int k = 0; k <= 100000; ++k) {
            std::vector<double> point(c.columns);
            for (std::size_t i = 0; i < c.columns; ++i)
                point[i] = c.offset + direction[i] * (k * 1e-6);
            line.push_back(point);
        }
        const double expected = LineTime(direction, 0.1, 10, 100);
        EXPECT_NEAR(Duration(line, Same(c.columns, 10, 100, c.blend)), expected, expected * kTight)
            << c.name;
    }
}

TEST_P(EveryAlgorithm, RightAngleWithoutBlendingIsTwoRestToRestLines)
{
    const double expected = 2.0 * RestToRest(10, 10, 100);
    EXPECT_NEAR(Duration({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, Same(3, 10, 100, 0.0)), expected,
                expected * kTight);
}

TEST_P(EveryAlgorithm, ReversalStopsAtTheTurnEvenWhenBlending)
{
    const double expected = RestToRest(10, 10, 100) + RestToRest(4, 10, 100);
    for (const char* type : kPathTypes) {
        Request request = Same(3, 10, 100, 0.5);
        request.pathType = type;
        EXPECT_NEAR(Duration({{0, 0, 0}, {10, 0, 0}, {6, 0, 0}}, request), expected,
                    expected * kTight)
            << type;
    }
}

KMX::Waypoints Zigzag()
{
    return {{0, 0, 0, 0},    {20, 0, 0, 5},   {20, 15, 2, 10}, {5, 30, 4, 0},
            {30, 31, 4, -5}, {31, 60, 0, -5}, {0, 55, 0, 0}};
}

TEST_P(EveryAlgorithm, ScalingVelocitiesByCAndAccelerationsByCSquaredDividesTheDuration)
{
    const double c = 3.7;
    for (const char* type : kPathTypes) {
        Request request = Uniform(GetParam(), type, 4, 10, 100, 1.0);
        request.velocity = {10, 12, 8, 30};
        request.acceleration = {100, 80, 150, 400};
        request.speed = ConstantSpeed() ? 10.0 : 11.0;
        const double before = Duration(Zigzag(), request);
        for (double& v : request.velocity)
            v *= c;
        for (double& a : request.acceleration)
            a *= c * c;
        request.speed *= c;
        request.pathAcceleration *= c * c;
        EXPECT_NEAR(Duration(Zigzag(), request), before / c, before / c * kTight) << type;
    }
}

TEST_P(EveryAlgorithm, ReversedWaypointsKeepTheDuration)
{
    for (const char* type : kPathTypes) {
        Request request = Uniform(GetParam(), type, 4, 10, 100, 1.0);
        request.velocity = {10, 12, 8, 30};
        request.acceleration = {100, 80, 150, 400};
        KMX::Waypoints backwards = Zigzag();
        std::reverse(backwards.begin(), backwards.end());
        const double forwards = Duration(Zigzag(), request);
        // On arcs the reachability solver's constraints at the middle of each interval make the
        // greedy pass a few 1e-9 short of exact mirror symmetry (shrinking as the grid refines).
        const bool arcSolver =
            std::string(type) == "circle_blend" && std::string(GetParam()) == "toppra";
        const double tolerance = arcSolver ? 1e-8 : kTight;
        EXPECT_NEAR(Duration(backwards, request), forwards, forwards * tolerance) << type;
    }
}

TEST_P(EveryAlgorithm, EqualInputGivesBitIdenticalOutput)
{
    for (const char* type : kPathTypes) {
        const Request request = Uniform(GetParam(), type, 4, 10, 100, 1.0);
        const auto first = Build(Zigzag(), request);
        const auto second = Build(Zigzag(), request);
        ASSERT_TRUE(first && second);
        const double duration = first->GetDuration();
        ASSERT_EQ(std::memcmp(&duration, &(const double&)second->GetDuration(), sizeof duration),
                  0);
        for (int k = 0; k <= 1000; ++k) {
            const double t = duration * k / 1000.0;
            const std::vector<double> a = first->GetPosition(t), b = second->GetPosition(t);
            ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0) << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kmx, EveryAlgorithm, ::testing::ValuesIn(kAlgorithms),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '_')
                                     c = 'X';
                             return name;
                         });

// Per-axis limits seen along a direction: the tightest axis decides.
TEST(KmxClosedForm, DiagonalLineTakesTheTightestAxis)
{
    for (const char* algorithm : {"toppra", "trapezoidal"}) {
        Request request = Uniform(algorithm, "bezier_quadratic_blend", 3, 10, 100, 0.5);
        request.velocity = {10, 20, 5};
        request.acceleration = {100, 50, 100};
        // Direction (0.6, 0.8, 0): speed min(10 / 0.6, 20 / 0.8), acceleration
        // min(100 / 0.6, 50 / 0.8).
        const double expected = RestToRest(50, 10 / 0.6, 50 / 0.8);
        const auto trajectory = Build({{0, 0, 0}, {30, 40, 0}}, request);
        ASSERT_TRUE(trajectory);
        EXPECT_NEAR(trajectory->GetDuration(), expected, expected * kTight) << algorithm;
        request.speed = 12.0; // the path speed, tighter than the axes here
        EXPECT_NEAR(Build({{0, 0, 0}, {30, 40, 0}}, request)->GetDuration(),
                    RestToRest(50, 12, 50 / 0.8), kTight * expected)
            << algorithm;
    }
}

// The constant-speed algorithm is given the path's speed and the largest acceleration; each axis
// still keeps its own limits, with its per-axis lists as without them.
TEST(KmxClosedForm, ConstantSpeedHoldsEveryAxisToItsOwnLimits)
{
    struct Case
    {
        const char* name;
        bool lists;
        double expected;
    };
    // A pure C move of 90 degrees: C at 30 and 60 with its lists, else at the path's 200 and
    // the acceleration 1000 given for every axis.
    for (const Case& c : {Case{"with lists", true, RestToRest(90, 30, 60)},
                          Case{"without lists", false, RestToRest(90, 200, 1000)}}) {
        Request request = Uniform("trapezoidal_constant_speed", "circle_blend", 5, 200, 1000, 0.5);
        request.velocity[3] = 30.0;
        request.acceleration[3] = 60.0;
        KMX::Options options = request.ToOptions();
        if (!c.lists) {
            options.erase("vel_limits");
            options.erase("acc_limits");
        }
        const auto trajectory =
            KMX::Trajectory::Create({{1, 2, 3, 0, 45}, {1, 2, 3, 90, 45}}, options);
        ASSERT_TRUE(trajectory) << c.name;
        EXPECT_NEAR(trajectory->GetDuration(), c.expected, c.expected * kTight) << c.name;
    }
}

TEST(KmxClosedForm, SingleVelocityIsThePathSpeed)
{
    // The G-code writer's "trapezoidal" map: one velocity, the feed, for the whole path.
    Request request = Uniform("trapezoidal", "bezier_quadratic_blend", 3, 10, 100, 0.5);
    KMX::Options options = request.ToOptions();
    options["vel_limits"] = 10.0;
    const auto trajectory = KMX::Trajectory::Create({{0, 0, 0}, {30, 40, 0}}, options);
    ASSERT_TRUE(trajectory);
    const double expected = RestToRest(50, 10, 100 / 0.8);
    EXPECT_NEAR(trajectory->GetDuration(), expected, expected * kTight);
}

} // namespace
