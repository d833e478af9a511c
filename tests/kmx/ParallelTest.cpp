// A long piece is solved by several threads: the result must be the one thread's, bit for bit,
// whatever the number of threads; and the worker pool runs every task once and hands a task's
// exception to its caller.

#include "DensePaths.h"
#include "KmxTestSupport.h"
#include "Options.h"
#include "Planner.h"
#include "Toppra.h"
#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

using namespace KmxTest;

namespace {

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The first phase where the two time laws differ in any bit, or -1.
long FirstDifference(const KMX::Timeline& a, const KMX::Timeline& b)
{
    if (a.Size() != b.Size() || !SameBits(a.EndTime(), b.EndTime()))
        return 0;
    for (std::size_t phase = 0; phase < a.Size(); ++phase)
        if (!SameBits(a.Start(phase), b.Start(phase)) || !SameBits(a.SEnd(phase), b.SEnd(phase)) ||
            !SameBits(a.V0(phase), b.V0(phase)) ||
            !SameBits(a.Acceleration(phase), b.Acceleration(phase)) ||
            a.Element(phase) != b.Element(phase))
            return long(phase);
    return -1;
}

struct ThreadCase
{
    DenseFamily family;
    std::size_t rows;
    const char* pathType;
    int refinement;
    // Where not 0, the family's limits spread as SpreadRequest draws them from this seed, at
    // F60000.
    std::uint64_t spread = 0;
};

// Long enough for several chunks of the passes, most of them started from a guess that the
// chunk before then corrects.
const ThreadCase kThreadCases[] = {
    {DenseFamily::Walk, 7000, "bezier_quadratic_blend", 1},
    {DenseFamily::Wavy, 9000, "bezier_quadratic_blend", 1},
    {DenseFamily::Zigzag, 40000, "bezier_quadratic_blend", 1},
    {DenseFamily::Walk, 2500, "circle_blend", 1},
    {DenseFamily::Zigzag, 3000, "bezier_quadratic_blend", 2},
    // Stages whose parts are graded, and stages tried alone, on every worker.
    {DenseFamily::Anisotropic, 4000, "bezier_quadratic_blend", 1},
    // A split grid so much faster than the coarse one that it is checked against a finer one.
    {DenseFamily::Wavy, 4000, "bezier_quadratic_blend", 1, 17376451223605843723ull},
};

TEST(KmxParallel, ALongPieceGivesTheSameBitsOnAnyNumberOfThreads)
{
    for (const ThreadCase& test : kThreadCases) {
        const KMX::Waypoints waypoints = DensePath(test.family, test.rows);
        Request request = test.spread ? SpreadRequest(test.family, 60000.0, test.spread)
                                      : FamilyRequest(test.family, 6000.0);
        request.pathType = test.pathType;
        KMX::Settings settings;
        std::string error;
        ASSERT_TRUE(KMX::ParseOptions(request.ToOptions(), waypoints[0].size(), settings, error));
        settings.gridRefinement = test.refinement;
        settings.threads = 1;
        const auto alone = std::dynamic_pointer_cast<KMX::SampledTrajectory>(
            KMX::Plan(waypoints, settings, error));
        ASSERT_TRUE(alone) << FamilyName(test.family);
        ASSERT_GE(alone->GridPoints(), 3 * KMX::ToppraTimer::kChunkPoints)
            << FamilyName(test.family) << ": too short to be solved in chunks";
        for (const std::size_t threads : {2, 3, 8}) {
            settings.threads = threads;
            const auto shared = std::dynamic_pointer_cast<KMX::SampledTrajectory>(
                KMX::Plan(waypoints, settings, error));
            ASSERT_TRUE(shared);
            EXPECT_EQ(FirstDifference(alone->GetTimeline(), shared->GetTimeline()), -1)
                << FamilyName(test.family) << " " << test.pathType << " on " << threads
                << " threads";
        }
    }
}

TEST(KmxParallel, ThePoolRunsEveryTaskOnceOnAWorkerOfItsOwn)
{
    KMX::WorkerPool pool(4);
    ASSERT_EQ(pool.Workers(), 4u);
    for (const std::size_t count : {1, 3, 1000}) {
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::atomic<int>> busy(pool.Workers());
        std::atomic<bool> shared{false};
        pool.Run(count, [&](std::size_t index, std::size_t worker) {
            // No two tasks at once on one worker: each may use that worker's scratch.
            if (busy[worker].fetch_add(1) != 0)
                shared = true;
            runs[index].fetch_add(1);
            busy[worker].fetch_sub(1);
        });
        for (std::size_t index = 0; index < count; ++index)
            EXPECT_EQ(runs[index].load(), 1) << index << " of " << count;
        EXPECT_FALSE(shared);
    }
}

TEST(KmxParallel, ATaskThatThrowsReachesTheCallerAndThePoolGoesOn)
{
    KMX::WorkerPool pool(3);
    EXPECT_THROW(pool.Run(50,
                          [](std::size_t index, std::size_t) {
                              if (index == 17)
                                  throw std::runtime_error("task 17");
                          }),
                 std::runtime_error);
    std::atomic<int> done{0};
    pool.Run(20, [&](std::size_t, std::size_t) { ++done; });
    EXPECT_EQ(done.load(), 20);
}

} // namespace
