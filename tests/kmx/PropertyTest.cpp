// Properties every trajectory keeps, on a seeded corpus of 1000 paths (3 to 6 columns, 2 to
// 2,500 rows, segments from 1e-6 to 1e4, shallow, sharp and right-angled corners, reversals,
// limits from 1e-3 to 1e6), for each algorithm and path type. Longer paths go through no other
// code (even 10,000 rows stay below the length at which a piece is solved in chunks, which the
// parallel tests prove): bench_trajectory checks the same corpus with paths of up to 10,000 rows.

#include "KmxTestSupport.h"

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
