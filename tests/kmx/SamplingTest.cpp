// Sampling a trajectory: exact ends, clamping, the forward sampler, several threads at once.

#include "KmxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace KmxTest;

namespace {

// Checks what a trajectory answers for a given time: the exact end rows, clamping outside the
// duration, and equal positions from GetPosition, from a ForwardSampler and from several threads.
// This six-row path feeds the fixture's tests, which run for every pairing of algorithm and path
// type. Further tests repeat rows, bound the step between close samples, and plan two paths with
// extreme numbers whose limits CheckTrajectory then verifies.
const KMX::Waypoints kPath{{0.1, 0.2, 0.3},  {10.7, 0.2, 0.3},  {10.7, 9.9, 1.3},
                           {-3.3, 9.9, 1.3}, {-3.3, -4.1, 0.3}, {2.9, -4.1, 7.7}};

std::shared_ptr<KMX::SampledTrajectory> Sample(const char* algorithm, const char* type)
{
    return Build(kPath, Uniform(algorithm, type, 3, 20, 150, 0.7));
}

// The tuple holds the algorithm first and the path type second. The order has to match the
// generators in the Combine call below, because both are const char* and a swap would still
// compile.
class EveryCombination : public ::testing::TestWithParam<std::tuple<const char*, const char*>>
{
protected:
    std::shared_ptr<KMX::SampledTrajectory> Trajectory() const
    {
        return Sample(std::get<0>(GetParam()), std::get<1>(GetParam()));
    }
};

TEST_P(EveryCombination, EndsAreTheCallersRowsBitForBitAndTimesOutsideClamp)
{
    const auto trajectory = Trajectory();
    ASSERT_TRUE(trajectory);
    const double duration = trajectory->GetDuration();
    EXPECT_EQ(trajectory->GetPosition(0.0), kPath.front());
    EXPECT_EQ(trajectory->GetPosition(duration), kPath.back());
    EXPECT_EQ(trajectory->GetPosition(-5.0), kPath.front());
    EXPECT_EQ(trajectory->GetPosition(duration + 1e6), kPath.back());
    // NaN compares false with everything, so a plain pair of range comparisons would not catch it;
    // it has to answer with the first row.
    EXPECT_EQ(trajectory->GetPosition(std::numeric_limits<double>::quiet_NaN()), kPath.front());
    EXPECT_EQ(trajectory->GetPosition(std::numeric_limits<double>::infinity()), kPath.back());
}

TEST_P(EveryCombination, ForwardSamplerGivesTheSamePositionsInAnyOrder)
{
    const auto trajectory = Trajectory();
    ASSERT_TRUE(trajectory);
    KMX::ForwardSampler sampler(trajectory);
    const double duration = trajectory->GetDuration();
    // The time is i * 0.002, not a running sum, and is written the same in both calls, so the
    // exact comparison sees equal inputs. The loop stops short of the duration, which is checked
    // after it.
    for (int i = 0; i * 0.002 < duration; ++i)
        ASSERT_EQ(sampler.At(i * 0.002), trajectory->GetPosition(i * 0.002)) << i;
    ASSERT_EQ(sampler.At(duration), kPath.back());
    // Going back in time still answers right (by a fresh search).
    for (double t : {0.5 * duration, 0.1 * duration, 0.9 * duration, 0.0})
        EXPECT_EQ(sampler.At(t), trajectory->GetPosition(t)) << t;
}

TEST_P(EveryCombination, SeveralThreadsSeeTheSameTrajectory)
{
    const auto trajectory = Trajectory();
    ASSERT_TRUE(trajectory);
    const double duration = trajectory->GetDuration();
    std::vector<std::vector<double>> expected;
    // 4000 samples have 3999 gaps, so k spans time 0 to the duration. The threads repeat this
    // expression as written; another order of operations could round differently and break the
    // exact comparison.
    for (int k = 0; k < 4000; ++k)
        expected.push_back(trajectory->GetPosition(duration * k / 3999.0));
    // One slot per thread, so the counts need no lock; they are read after the joins.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            KMX::ForwardSampler sampler(trajectory);
            for (int k = 0; k < 4000; ++k) {
                const double time = duration * k / 3999.0;
                if (trajectory->GetPosition(time) != expected[k] || sampler.At(time) != expected[k])
                    ++mismatches[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

INSTANTIATE_TEST_SUITE_P(Kmx, EveryCombination,
                         ::testing::Combine(::testing::ValuesIn(kAlgorithms),
                                            ::testing::ValuesIn(kPathTypes)));

TEST(KmxSampling, IdenticalRowsMakeAMotionlessTrajectory)
{
    const KMX::Waypoints still{{1.5, 2.5, -3}, {1.5, 2.5, -3}};
    const auto trajectory =
        Build(still, Uniform("toppra", "bezier_quadratic_blend", 3, 10, 100, 0.5));
    ASSERT_TRUE(trajectory);
    EXPECT_EQ(trajectory->GetDuration(), 0.0);
    EXPECT_EQ(trajectory->GetPosition(0.0), still[0]);
    // The duration is 0, so 1.0 lies past the end and clamps to the last row, which equals the
    // first.
    EXPECT_EQ(trajectory->GetPosition(1.0), still[0]);
}

TEST(KmxSampling, RepeatedRowsChangeNothing)
{
    KMX::Waypoints doubled;
    for (const auto& row : kPath) {
        doubled.push_back(row);
        doubled.push_back(row);
    }
    for (const char* algorithm : kAlgorithms) {
        const Request request = Uniform(algorithm, "bezier_quadratic_blend", 3, 20, 150, 0.7);
        // No tolerance: the duration must be the same double, so a zero-length segment may not
        // leave even a rounding error behind.
        EXPECT_EQ(Build(doubled, request)->GetDuration(), Build(kPath, request)->GetDuration())
            << algorithm;
    }
}

TEST(KmxSampling, PositionsMoveContinuouslyAlongThePath)
{
    // Consecutive 0.1 ms samples never jump further than the top speed allows.
    const auto trajectory = Sample("toppra", "bezier_quadratic_blend");
    const double duration = trajectory->GetDuration();
    std::vector<double> previous = trajectory->GetPosition(0.0);
    for (double t = 1e-4; t < duration; t += 1e-4) {
        const std::vector<double> here = trajectory->GetPosition(t);
        double step = 0.0;
        for (std::size_t i = 0; i < 3; ++i)
            step = std::max(step, std::fabs(here[i] - previous[i]));
        // The largest change on a single axis is compared, as the speed limit holds per axis: 20 *
        // 1e-4 allows 0.002 a sample. The factor 1 + 1e-9 leaves room for rounding.
        ASSERT_LE(step, 20.0 * 1e-4 * (1 + 1e-9)) << t;
        previous = here;
    }
}

} // namespace

namespace {

// From the third row to the fourth the second column changes by about 2.2e-309 over a length of
// 122.5, so its share of the direction is near 1.8e-311. Dividing that axis's acceleration limit
// of 1.5 by it passes the largest double and gives infinity.
TEST(KmxSampling, DenormalOffsetsBetweenRowsKeepTheLimits)
{
    // Found by fuzzing: a segment whose direction has a component near 1e-309 once made a
    // constraint of the solver overflow and drop out.
    const KMX::Waypoints waypoints{{-0.5, -0.5, -0.5},
                                   {19.5, -0.5, -0.5},
                                   {6.2527057898672902e-309, 2.2436607528210628e-309, 5.59e-287},
                                   {-0.0001235, 0, -122.5},
                                   {9.5, -122.5, 0},
                                   {0, -12.55, -0.1225},
                                   {-0.5, 0, 0}};
    for (const char* type : kPathTypes) {
        Request request = Uniform("toppra", type, 3, 105, 1500, 0.45);
        request.acceleration = {7500, 1.5, 1500};
        request.speed = 1.5;
        request.stepSize = 0.05;
        request.toleranceColinear = 0.0095;
        const auto trajectory = Build(waypoints, request);
        ASSERT_TRUE(trajectory) << type;
        const Report report = CheckTrajectory(*trajectory, waypoints, request);
        EXPECT_TRUE(report.failures.empty()) << type << ": " << report.failures.front();
    }
}

} // namespace

namespace {

// The second column falls to -1, climbs to 1.5 and falls again to -7.5, so its tangent changes
// sign on the blends at those two turning rows. It is also the axis with the lowest acceleration
// limit, 0.0015.
TEST(KmxSampling, AnAxisTangentPassingThroughZeroOnABlendKeepsItsLimit)
{
    // Found by fuzzing: limits eight orders apart, and on one solver interval the slow axis's
    // coefficient of u came out near 1e-18, which once broke the solver's arithmetic.
    const KMX::Waypoints waypoints{{-855, -12.25, 0},   {0, -0.5, -12.25},   {-0.5, -0.5, -12.25},
                                   {14, -1, -12.75},    {29.5, 1.5, -12.25}, {29.5, -7.5, -12.25},
                                   {1.5, -0.5, -12.25}, {-0.5, -0.5, 0}};
    Request request = Uniform("toppra", "bezier_quadratic_blend", 3, 105, 1500, 12.75);
    request.acceleration = {1500, 0.0015, 120500};
    request.speed = 10.5;
    request.stepSize = 0.05;
    request.toleranceColinear = 0.0095;
    const auto trajectory = Build(waypoints, request);
    ASSERT_TRUE(trajectory);
    const Report report = CheckTrajectory(*trajectory, waypoints, request);
    EXPECT_TRUE(report.failures.empty()) << report.failures.front();
}

} // namespace
