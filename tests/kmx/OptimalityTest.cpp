// How good the durations are: the reachability solver against itself on a finer grid, the
// algorithms against each other and against stopping at every corner, and the effect of raising
// a limit.

#include "DensePaths.h"
#include "KmxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Machines mix slow rotary and fast linear axes: each axis's speed and acceleration spread by up
// to 1.5 decades either way from the sample gantry's, drawn from the seed, on the dense families
// at F6000 and F60000 (every axis speed still capped at the feed). Where a slow axis binds, its
// constraints change fastest where its share of the motion fades; the lean grid refines there
// and stays within a few tenths of a percent of a grid refined sixteen times, never below it.
struct AnisotropicCase
{
    DenseFamily family;
    double feed;
    std::uint64_t seed;
};

// The family's request at the feed with every axis's limits spread as the seed draws them.
Request SpreadRequest(const AnisotropicCase& c)
{
    return KmxTest::SpreadRequest(c.family, c.feed, c.seed);
}

TEST(AnisotropicLimits, ReachabilityIsWithinTenthsOfAPercentOfARefinedGrid)
{
    using Case = AnisotropicCase;
    const Case cases[] = {
        {DenseFamily::Wavy, 60000, 1},        {DenseFamily::Wavy, 6000, 2},
        {DenseFamily::Wavy, 60000, 3},        {DenseFamily::Wavy, 6000, 4},
        {DenseFamily::Walk, 60000, 5},        {DenseFamily::Walk, 6000, 6},
        {DenseFamily::Walk, 60000, 7},        {DenseFamily::Walk, 6000, 8},
        {DenseFamily::Zigzag, 60000, 9},      {DenseFamily::Zigzag, 6000, 10},
        {DenseFamily::Zigzag, 60000, 11},     {DenseFamily::Zigzag, 60000, 12},
        {DenseFamily::Raster, 60000, 13},     {DenseFamily::Raster, 6000, 14},
        {DenseFamily::Raster, 60000, 15},     {DenseFamily::Raster, 6000, 16},
        {DenseFamily::Anisotropic, 6000, 17}, {DenseFamily::Anisotropic, 60000, 18},
        {DenseFamily::Anisotropic, 6000, 19}, {DenseFamily::Anisotropic, 60000, 20},
    };
    double worst = 0.0;
    for (const Case& c : cases) {
        const std::size_t rows = c.family == DenseFamily::Zigzag ? 400 : 1200;
        const KMX::Waypoints waypoints = DensePath(c.family, rows);
        const Request request = SpreadRequest(c);
        const auto lean = BuildRefined(waypoints, request, 1);
        const auto refined = BuildRefined(waypoints, request, 16);
        ASSERT_TRUE(lean && refined) << FamilyName(c.family) << " seed " << c.seed;
        const double gap = lean->GetDuration() / refined->GetDuration() - 1.0;
        worst = std::max(worst, gap);
        EXPECT_LE(gap, 3e-3) << FamilyName(c.family) << " at F" << c.feed << " seed " << c.seed;
        EXPECT_GE(gap, -1e-9) << FamilyName(c.family) << " at F" << c.feed << " seed " << c.seed;
    }
    std::printf("largest gap to the refined grid %.3g\n", worst);
}

// The hardest draws bench_trajectory's anisotropic sweep (300 draws of the raster, the zig-zag and
// the wavy raster, each axis's limits scaled by 10^U(-1.5, 1.5)) has met, against a converged
// reference: a grid refined until two refinements in a row agree within 10^-5 (at most 128 times,
// still moving by no more than 10^-4).
TEST(AnisotropicLimits, TheSweepsHardestDrawsStayWithinTenthsOfAPercentOfAConvergedGrid)
{
    const AnisotropicCase cases[] = {
        // X's acceleration a fifth of Y's, Z fast but slow to move: the split grid runs 39 %
        // faster than one interval per blend, so the trials judged its stages at speeds far too
        // low (0.50 % above the reference before the split grid was checked against a finer one).
        {DenseFamily::Wavy, 60000, 17376451223605843723ull},
        // The same kind at F6000, and the draws that came next.
        {DenseFamily::Wavy, 6000, 11459899273487466361ull},
        {DenseFamily::Wavy, 60000, 12633506666499103787ull},
        {DenseFamily::Wavy, 6000, 657767376836624422ull},
        // A slow axis that binds by its speed rather than its acceleration.
        {DenseFamily::Wavy, 60000, 9749084188828856209ull},
        // Speeds alone bind on the sharp corners, where a part of a blend held below the whole
        // blend's bounds made a split grid slower than one interval.
        {DenseFamily::Zigzag, 60000, 6576350805382278683ull},
        // X accelerating 143 times slower than Y, with no fading component.
        {DenseFamily::Zigzag, 6000, 8011979594642921182ull},
        {DenseFamily::Raster, 60000, 4041748619378721401ull},
    };
    double worst = 0.0;
    for (const AnisotropicCase& c : cases) {
        const KMX::Waypoints waypoints =
            DensePath(c.family, c.family == DenseFamily::Zigzag ? 400 : 1200);
        const Request request = SpreadRequest(c);
        double moving = 0.0;
        const double reference = ConvergedDuration(waypoints, request, moving, 8, 128);
        const auto lean = BuildRefined(waypoints, request, 1);
        ASSERT_TRUE(lean && std::isfinite(reference)) << FamilyName(c.family) << " seed " << c.seed;
        EXPECT_LE(moving, 1e-4) << FamilyName(c.family) << " seed " << c.seed;
        const double gap = lean->GetDuration() / reference - 1.0;
        worst = std::max(worst, gap);
        EXPECT_LE(gap, 3e-3) << FamilyName(c.family) << " at F" << c.feed << " seed " << c.seed;
        EXPECT_GE(gap, -1e-9) << FamilyName(c.family) << " at F" << c.feed << " seed " << c.seed;
    }
    std::printf("largest gap to the converged grid %.3g\n", worst);
}

// A finer step asks for a result closer to the exact one, and gets it whatever the limits: at a
// tenth of the default step the lean grid comes within a few hundredths of a percent of a grid
// refined 32 times from the default step.
TEST(AnisotropicLimits, AFinerStepComesCloser)
{
    for (const AnisotropicCase c : {AnisotropicCase{DenseFamily::Walk, 60000, 7},
                                    AnisotropicCase{DenseFamily::Wavy, 6000, 2}}) {
        const KMX::Waypoints waypoints = DensePath(c.family, 1200);
        Request request = SpreadRequest(c);
        const auto reference = BuildRefined(waypoints, request, 32);
        request.stepSize = 0.01;
        const auto fine = BuildRefined(waypoints, request, 1);
        ASSERT_TRUE(reference && fine) << FamilyName(c.family);
        const double gap = fine->GetDuration() / reference->GetDuration() - 1.0;
        EXPECT_LE(gap, 3e-4) << FamilyName(c.family) << " seed " << c.seed;
    }
}

// Where no axis's limits lie twice below another's, the solver tries only the halves of each
// stage and keeps its grid lean: just short of that ratio, on the acceleration or on the speed
// of the last axis, every dense family still comes within a few tenths of a percent of a grid
// refined sixteen times, and just past it too.
TEST(AnisotropicLimits, LimitsJustAlikeOrJustApartStayWithinTenthsOfAPercent)
{
    struct Case
    {
        DenseFamily family;
        double feed;
        bool speed;   // the speed (else the acceleration) of the last axis is lowered
        double ratio; // to this share of the largest
    };
    std::vector<Case> cases;
    for (const DenseFamily family :
         {DenseFamily::Raster, DenseFamily::Wavy, DenseFamily::Zigzag, DenseFamily::Walk})
        for (const bool speed : {false, true})
            for (const double ratio : {1.95, 2.05})
                cases.push_back({family, speed ? 60000.0 : 6000.0, speed, ratio});
    double worst = 0.0;
    for (const Case& c : cases) {
        const std::size_t rows = c.family == DenseFamily::Zigzag ? 400 : 1200;
        const KMX::Waypoints waypoints = DensePath(c.family, rows);
        Request request = FamilyRequest(c.family, c.feed);
        std::vector<double>& limits = c.speed ? request.velocity : request.acceleration;
        limits.back() = *std::max_element(limits.begin(), limits.end()) / c.ratio;
        const auto lean = BuildRefined(waypoints, request, 1);
        const auto refined = BuildRefined(waypoints, request, 16);
        ASSERT_TRUE(lean && refined) << FamilyName(c.family);
        const double gap = lean->GetDuration() / refined->GetDuration() - 1.0;
        worst = std::max(worst, gap);
        EXPECT_LE(gap, 3e-3) << FamilyName(c.family) << (c.speed ? " speed" : " acceleration")
                             << " ratio " << c.ratio;
        EXPECT_GE(gap, -1e-9) << FamilyName(c.family) << " ratio " << c.ratio;
    }
    std::printf("largest gap to the refined grid %.3g\n", worst);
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
