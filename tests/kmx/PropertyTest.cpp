// Properties every trajectory keeps, on a seeded corpus of 1000 paths (3 to 6 columns, 2 to
// 2,500 rows, segments from 1e-6 to 1e4, shallow, sharp and right-angled corners, reversals,
// limits from 1e-3 to 1e6), for each algorithm and path type. Longer paths go through no other
// code (even 10,000 rows stay below the length at which a piece is solved in chunks, which the
// parallel tests prove): bench_trajectory checks the same corpus with paths of up to 10,000 rows.

#include "DensePaths.h"
#include "KmxTestSupport.h"
#include "Options.h"
#include "Planner.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace KmxTest;

namespace {

const std::vector<CorpusPath>& TheCorpus()
{
    static const std::vector<CorpusPath> corpus = Corpus(1000, 20240601, 1e-5, 1e3, 2500);
    return corpus;
}

struct Combination
{
    const char* algorithm;
    const char* pathType;
};

class CorpusProperties : public ::testing::TestWithParam<Combination>
{
};

TEST_P(CorpusProperties, EveryTrajectoryKeepsLimitsEndsAndPath)
{
    double worstLine = 0.0, worstBlend = 0.0;
    int failed = 0;
    for (const CorpusPath& path : TheCorpus()) {
        Request request = path.request;
        request.algorithm = GetParam().algorithm;
        request.pathType = GetParam().pathType;
        if (request.algorithm == "trapezoidal_constant_speed" && request.speed == 0.0)
            request.speed = request.velocity[0];
        const auto trajectory = Build(path.waypoints, request);
        if (!trajectory) {
            ADD_FAILURE() << "seed " << path.seed << ": no trajectory for valid input";
            ++failed;
            continue;
        }
        const Report report = CheckTrajectory(*trajectory, path.waypoints, request);
        worstLine = std::max(worstLine, report.worstLineExcess);
        worstBlend = std::max(worstBlend, report.worstBlendExcess);
        if (!report.failures.empty() && failed++ < 10)
            ADD_FAILURE() << "seed " << path.seed << " (" << path.waypoints.size()
                          << " rows): " << report.failures.front();
    }
    EXPECT_EQ(failed, 0);
    std::printf("worst relative excess: lines %.3g, blends %.3g\n", worstLine, worstBlend);
}

// Dense paths on machines whose axes mix slow and fast (limits spread as bench_trajectory's
// anisotropic sweep draws them), whose split grids run so much faster than the coarse ones that
// they are checked against finer ones: every trajectory keeps every property, with the default
// budget of grid points and with budgets that leave the check little room or none, and the grid
// stays within the budget.
TEST(SpreadLimits, EveryTrajectoryKeepsLimitsEndsAndPathWithinItsBudget)
{
    struct Case
    {
        DenseFamily family;
        double feed;
        std::uint64_t seed;
    };
    const Case cases[] = {{DenseFamily::Wavy, 60000, 17376451223605843723ull},
                          {DenseFamily::Wavy, 6000, 11459899273487466361ull},
                          {DenseFamily::Zigzag, 60000, 6576350805382278683ull}};
    for (const Case& c : cases) {
        const KMX::Waypoints waypoints =
            DensePath(c.family, c.family == DenseFamily::Zigzag ? 400 : 1200);
        const Request request = SpreadRequest(c.family, c.feed, c.seed);
        KMX::Settings settings;
        std::string error;
        ASSERT_TRUE(KMX::ParseOptions(request.ToOptions(), waypoints[0].size(), settings, error));
        settings.gridBudget = 0;
        const auto coarse = std::dynamic_pointer_cast<KMX::SampledTrajectory>(
            KMX::Plan(waypoints, settings, error));
        ASSERT_TRUE(coarse) << FamilyName(c.family) << " seed " << c.seed;
        for (const std::size_t budget :
             {std::size_t(24000000), std::size_t(40000), std::size_t(5000)}) {
            settings.gridBudget = budget;
            const auto trajectory = std::dynamic_pointer_cast<KMX::SampledTrajectory>(
                KMX::Plan(waypoints, settings, error));
            ASSERT_TRUE(trajectory) << FamilyName(c.family) << " seed " << c.seed;
            const Report report = CheckTrajectory(*trajectory, waypoints, request);
            EXPECT_TRUE(report.failures.empty())
                << FamilyName(c.family) << " seed " << c.seed << " budget " << budget << ": "
                << (report.failures.empty() ? "" : report.failures.front());
            EXPECT_LE(trajectory->GridPoints(), coarse->GridPoints() + budget)
                << FamilyName(c.family) << " seed " << c.seed << " budget " << budget;
            EXPECT_LE(trajectory->GetDuration(), coarse->GetDuration() * (1.0 + 1e-9))
                << FamilyName(c.family) << " seed " << c.seed << " budget " << budget;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllAlgorithms, CorpusProperties,
    ::testing::Values(Combination{"toppra", "bezier_quadratic_blend"},
                      Combination{"toppra", "circle_blend"},
                      Combination{"trapezoidal", "bezier_quadratic_blend"},
                      Combination{"trapezoidal", "circle_blend"},
                      Combination{"trapezoidal_constant_speed", "bezier_quadratic_blend"},
                      Combination{"trapezoidal_constant_speed", "circle_blend"}),
    [](const ::testing::TestParamInfo<Combination>& info) {
        std::string name = std::string(info.param.algorithm) + "_" + info.param.pathType;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
