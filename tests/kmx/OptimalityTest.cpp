// How good the durations are: the reachability solver against itself on a finer grid, the
// algorithms against each other and against stopping at every corner, and the effect of raising
// a limit.

#include "DensePaths.h"
#include "KmxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace KmxTest;

namespace {

// Paths at the scale of the callers' programs (segments of 0.01 to 1000 units), where the
// default step of 0.1 means something, with at most 300 rows.
const std::vector<CorpusPath>& ProgramCorpus()
{
    static const std::vector<CorpusPath> corpus = Corpus(300, 777000, 0.1, 100.0, 1300);
    return corpus;
}

Request ForAlgorithm(const CorpusPath& path, const char* algorithm, const char* pathType)
{
    Request request = path.request;
    request.algorithm = algorithm;
    request.pathType = pathType;
    request.stepSize = 0.1;
    return request;
}

class ByPathType : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ByPathType, ReachabilityAtDefaultStepIsWithinTenthsOfAPercentOfARefinedGrid)
{
    // Arcs need many more grid points: fewer of them keep the run short.
    const std::size_t stride = std::string(GetParam()) == "circle_blend" ? 3 : 1;
    double worst = 0.0, worstConvergence = 0.0;
    for (std::size_t index = 0; index < ProgramCorpus().size(); index += stride) {
        const CorpusPath& path = ProgramCorpus()[index];
        if (path.waypoints.size() > 200)
            continue;
        const Request request = ForAlgorithm(path, "toppra", GetParam());
        const auto coarse = BuildRefined(path.waypoints, request, 1);
        const auto fine = BuildRefined(path.waypoints, request, 16);
        ASSERT_TRUE(coarse && fine) << "seed " << path.seed;
        const double reference = fine->GetDuration();
        const double gap = (coarse->GetDuration() - reference) / reference;
        worst = std::max(worst, std::fabs(gap));
        EXPECT_LE(std::fabs(gap), 3e-3) << "seed " << path.seed;
        if (index % (4 * stride) != 0)
            continue;
        // The refined grid is a converged reference: refining it twice more changes little.
        const auto finer = BuildRefined(path.waypoints, request, 32);
        ASSERT_TRUE(finer);
        const double convergence = std::fabs(finer->GetDuration() - reference) / reference;
        worstConvergence = std::max(worstConvergence, convergence);
        EXPECT_LE(convergence, 3e-4) << "seed " << path.seed;
    }
    std::printf("largest gap to the refined grid %.3g, refined grid still moving by %.3g\n", worst,
                worstConvergence);
}

TEST_P(ByPathType, ReachabilityNeverSlowerThanTrapezoidalNeverSlowerThanStops)
{
    double smallestGain = 1.0;
    for (const CorpusPath& path : ProgramCorpus()) {
        const double toppra =
            Build(path.waypoints, ForAlgorithm(path, "toppra", GetParam()))->GetDuration();
        const Request trapezoidalRequest = ForAlgorithm(path, "trapezoidal", GetParam());
        const double trapezoidal = Build(path.waypoints, trapezoidalRequest)->GetDuration();
        const double stops = StopEverywhereDuration(path.waypoints, trapezoidalRequest);
        EXPECT_LE(toppra, trapezoidal * (1.0 + 1e-9)) << "seed " << path.seed;
        EXPECT_LE(trapezoidal, stops * (1.0 + 1e-12)) << "seed " << path.seed;
        if (trapezoidal > 0.0)
            smallestGain = std::min(smallestGain, (trapezoidal - toppra) / trapezoidal);
    }
    std::printf("smallest gain of reachability over trapezoidal %.3g\n", smallestGain);
}

// Raises one limit of the request by a factor drawn from the path's seed: an axis speed, an axis
// acceleration or the path speed (where there is none, every axis speed), in turn by `index`.
void RaiseALimit(Request& request, std::uint64_t seed, int index)
{
    Random random(seed);
    const double factor = random.LogUniform(1.01, 10.0);
    const std::size_t axis = random.Index(request.velocity.size());
    switch (index % 3) {
    case 0:
        request.velocity[axis] *= factor;
        request.pathAcceleration *= factor;
        break;
    case 1:
        request.acceleration[axis] *= factor;
        request.speed *= factor;
        break;
    default:
        if (request.speed > 0.0)
            request.speed *= factor;
        for (double& velocity : request.velocity)
            velocity *= request.speed > 0.0 ? 1.0 : factor;
        break;
    }
}

using Builder = std::shared_ptr<KMX::Trajectory> (*)(const KMX::Waypoints&, const Request&);

std::shared_ptr<KMX::Trajectory> BuildAsCalled(const KMX::Waypoints& waypoints,
                                               const Request& request)
{
    return Build(waypoints, request);
}

// The largest relative lengthening over the corpus when one limit is raised, each path timed
// before and after by `build`; failures above `slack` are reported with their seed.
void ExpectRaisingNeverLengthens(const char* algorithm, const char* pathType, Builder build,
                                 double slack)
{
    int index = 0;
    for (const CorpusPath& path : ProgramCorpus()) {
        Request request = ForAlgorithm(path, algorithm, pathType);
        if (request.algorithm == "trapezoidal_constant_speed" && request.speed == 0.0)
            request.speed = request.velocity[0];
        const auto before = build(path.waypoints, request);
        RaiseALimit(request, path.seed, index);
        const auto after = build(path.waypoints, request);
        ASSERT_TRUE(before && after) << algorithm << " seed " << path.seed;
        EXPECT_LE(after->GetDuration(), before->GetDuration() * (1.0 + slack))
            << algorithm << " seed " << path.seed << " case " << index % 3;
        ++index;
    }
}

// Raising a limit only widens every bound the timing sees: where the grid depends on the
// geometry and the step alone (the trapezoidal algorithms, the reachability solver on its even
// grid), the result never comes out longer, to rounding.
TEST_P(ByPathType, RaisingALimitNeverMakesATrajectoryLonger)
{
    for (const char* algorithm : kAlgorithms) {
        const bool toppra = std::string(algorithm) == "toppra";
        ExpectRaisingNeverLengthens(algorithm, GetParam(),
                                    toppra ? &BuildOnEvenGrid : &BuildAsCalled, 1e-9);
    }
}

// The reachability solver's lean grid goes where the limits make the speed change, so raising a
// limit moves it: the result may then come out longer, by no more than the lean grid's distance
// from a converged one (a few tenths of a percent, see above).
TEST_P(ByPathType, RaisingALimitOnTheLeanGridCostsAtMostItsTolerance)
{
    ExpectRaisingNeverLengthens("toppra", GetParam(), &BuildAsCalled, 3e-3);
}

// The dense paths real programs hold, at test-friendly sizes, with the options the G-code writer
// passes for "toppra" on the sample gantry at F6000 and at F60000 (where the curvature rather
// than the feed holds the speed): the lean grid stays within a few tenths of a percent of a
// grid refined sixteen times.
TEST(DensePaths, ReachabilityIsWithinTenthsOfAPercentOfARefinedGrid)
{
    for (const DenseFamily family : kDenseFamilies) {
        const std::size_t rows = family == DenseFamily::Zigzag ? 600 : 2000;
        const KMX::Waypoints waypoints = DensePath(family, rows);
        for (const double feed : {6000.0, 60000.0}) {
            const Request request = FamilyRequest(family, feed);
            const auto lean = BuildRefined(waypoints, request, 1);
            const auto refined = BuildRefined(waypoints, request, 16);
            ASSERT_TRUE(lean && refined) << FamilyName(family);
            const double gap = lean->GetDuration() / refined->GetDuration() - 1.0;
            EXPECT_LE(gap, 3e-3) << FamilyName(family) << " at F" << feed;
            EXPECT_GE(gap, -1e-9) << FamilyName(family) << " at F" << feed;
            std::printf("%s F%.0f: %.3g above the refined grid\n", FamilyName(family), feed, gap);
        }
    }
}

// The same on the dense families, every limit raised in turn by each factor, at F6000 and F60000.
TEST(DensePaths, RaisingALimitNeverMakesATrajectoryLongerOnTheEvenGrid)
{
    for (const DenseFamily family : kDenseFamilies) {
        const KMX::Waypoints waypoints = DensePath(family, 400);
        for (const double feed : {6000.0, 60000.0}) {
            const Request request = FamilyRequest(family, feed);
            const auto before = BuildOnEvenGrid(waypoints, request);
            ASSERT_TRUE(before) << FamilyName(family);
            for (int index = 0; index < 12; ++index) {
                Request raised = request;
                RaiseALimit(raised, 4000 + std::uint64_t(index), index);
                const auto after = BuildOnEvenGrid(waypoints, raised);
                ASSERT_TRUE(after) << FamilyName(family);
                EXPECT_LE(after->GetDuration(), before->GetDuration() * (1.0 + 1e-9))
                    << FamilyName(family) << " at F" << feed << " case " << index;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PathTypes, ByPathType,
                         ::testing::Values("bezier_quadratic_blend", "circle_blend"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == 'b' ? "Bezier" : "Arc");
                         });

} // namespace
