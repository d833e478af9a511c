// Builds and samples time-optimal trajectories through 10^5 and 10^6 waypoints of four dense path
// families with the options the G-code writer passes for "toppra" (algorithm 0) on the sample
// gantry's limits at F6000, sampled at a 2 ms period by the G-code writer's own sampling
// (multiThreadedTimeOptimal::SampleIso, the whole program text in one QString). What makes it
// realistic: the families are the paths real programs hold (see tests/kmx/DensePaths.h): a 5-axis
// finishing raster whose points mostly merge, a 3-axis raster over a wavy surface whose points
// are mostly kept, a sharp 5-axis zig-zag blended at every point, and a 6-axis NC-like random
// walk. Prints one line per family and size:
//   path=<family> waypoints=<n> kept=<n> grid=<n> build_ms=<ms> peak_mb=<MB>
//   sample_lines_per_s=<lines> above_reference_pct=<%>
// above_reference_pct compares the duration with the same path on a grid refined until the
// duration converges; refining is done on the first 10^4 waypoints of the family, with the grid
// density the full size used. Each family and size runs in a child process so that its peak
// memory is its own. Arguments: [family [waypoints]] to run one case.

#include "DensePaths.h"
#include "Kinemaflux.h"
#include "Options.h"
#include "Planner.h"
#include "SampledTrajectory.h"
#include "multiThreadedTimeOptimal.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using KmxTest::DenseFamily;

constexpr double kSpeed = 6000.0 / 60.0; // F6000
constexpr double kPeriod = 0.002;
constexpr std::size_t kReferenceRows = 10000;

// The resampler as the G-code writer makes it for algorithm 0 at a 2 ms period.
multiThreadedTimeOptimal Resampler(DenseFamily family)
{
    TimeOptimalSettings settings;
    settings.algorithm = 0;
    settings.toleranceBlend = 0.5;
    settings.samplePeriod = kPeriod;
    multiThreadedTimeOptimal resampler({}, KmxTest::FamilyAccelerations(family), kSpeed, settings);
    resampler.SetMaxVelocities(KmxTest::FamilyVelocities(family));
    return resampler;
}

KMX::Options OptionsFor(DenseFamily family)
{
    const multiThreadedTimeOptimal resampler = Resampler(family);
    const TimeOptimalSettings& settings = resampler.Settings();
    return multiThreadedTimeOptimal::TrajectoryOptions(
        settings.algorithm, settings.toleranceBlend, resampler.Speed(), resampler.Accelerations(),
        resampler.MaxVelocities(), KmxTest::FamilyAccelerations(family).size());
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Duration at a grid density: refinement r divides every spacing by r.
double Duration(const KMX::Waypoints& rows, const KMX::Options& options, int refinement)
{
    KMX::Settings settings;
    std::string error;
    if (!KMX::ParseOptions(options, rows.front().size(), settings, error))
        return NAN;
    settings.gridRefinement = refinement;
    const auto trajectory = KMX::Plan(rows, settings, error);
    return trajectory ? trajectory->GetDuration() : NAN;
}

// Relative excess of the default grid's duration over the converged one, on the family's first
// 10^4 rows.
double AboveReference(DenseFamily family, std::size_t count)
{
    const KMX::Waypoints rows = KmxTest::DensePath(family, std::min(count, kReferenceRows));
    const KMX::Options options = OptionsFor(family);
    const double duration = Duration(rows, options, 1);
    double reference = Duration(rows, options, 4);
    for (int refinement = 8; refinement <= 64; refinement *= 2) {
        const double finer = Duration(rows, options, refinement);
        const bool converged = std::fabs(finer - reference) <= 1e-5 * finer;
        reference = finer;
        if (converged)
            break;
    }
    return 100.0 * (duration - reference) / reference;
}

int RunCase(DenseFamily family, std::size_t count)
{
    const char* name = KmxTest::FamilyName(family);
    const KMX::Options options = OptionsFor(family);
    std::size_t kept = 0, grid = 0;
    double buildMs = 0.0, linesPerSecond = 0.0, peak = 0.0;
    {
        const KMX::Waypoints rows = KmxTest::DensePath(family, count);
        const auto buildStart = Clock::now();
        const std::shared_ptr<KMX::Trajectory> trajectory = KMX::Trajectory::Create(rows, options);
        buildMs = std::chrono::duration<double, std::milli>(Clock::now() - buildStart).count();
        if (!trajectory) {
            std::printf("path=%s waypoints=%zu refused\n", name, count);
            return 1;
        }
        const auto* sampled = dynamic_cast<const KMX::SampledTrajectory*>(trajectory.get());
        grid = sampled ? sampled->GridPoints() : 0;
        kept = sampled ? sampled->GetPath().Line().PointCount() : 0;

        QStringList letters;
        for (const char* letter : {"X", "Y", "Z", "C", "A", "B"})
            if (std::size_t(letters.size()) < rows.front().size())
                letters << letter;
        const auto sampleStart = Clock::now();
        const QString code = Resampler(family).SampleIso(*trajectory, letters);
        const double sampleSeconds =
            std::chrono::duration<double>(Clock::now() - sampleStart).count();
        const std::size_t lines = std::size_t(code.count(QLatin1Char('\n')));
        if (lines == 0) {
            std::printf("path=%s waypoints=%zu no code\n", name, count);
            return 1;
        }
        linesPerSecond = double(lines) / sampleSeconds;
        peak = PeakMegabytes();
        std::fprintf(stderr, "  %s: duration %.1f s, %zu lines\n", name, trajectory->GetDuration(),
                     lines);
    }
    const double above = AboveReference(family, count);
    std::printf("path=%s waypoints=%zu kept=%zu grid=%zu build_ms=%.0f peak_mb=%.0f "
                "sample_lines_per_s=%.0f above_reference_pct=%.3f\n",
                name, count, kept, grid, buildMs, peak, linesPerSecond, above);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<DenseFamily> families(std::begin(KmxTest::kDenseFamilies),
                                      std::end(KmxTest::kDenseFamilies));
    std::vector<std::size_t> sizes{100000, 1000000};
    if (argc > 1) {
        families.clear();
        for (DenseFamily family : KmxTest::kDenseFamilies)
            if (std::strcmp(argv[1], KmxTest::FamilyName(family)) == 0)
                families.push_back(family);
    }
    if (argc > 2)
        sizes = {std::size_t(std::stoull(argv[2]))};
    int status = 0;
    for (const DenseFamily family : families) {
        for (const std::size_t count : sizes) {
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                const int result = RunCase(family, count);
                std::fflush(stdout);
                _exit(result);
            }
            int childStatus = 0;
            if (child < 0 || waitpid(child, &childStatus, 0) != child || childStatus != 0)
                status = 1;
        }
    }
    return status;
}
