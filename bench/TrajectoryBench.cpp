// Builds and samples time-optimal trajectories through 10^3 to 10^6 waypoints of a 5-axis
// finishing path (raster over a wavy surface, tool tilting as it goes) with the options the
// G-code writer passes for algorithm 0, at a 2 ms period. The sampling is the G-code writer's own
// (multiThreadedTimeOptimal::SampleIso, the whole program text in one QString). Prints per size:
//   waypoints=<n> grid=<points> build_ms=<ms> sample_lines_per_s=<lines> peak_mb=<MB>
// Each size runs in a child process so that its peak memory is its own.

#include "Kinemaflux.h"
#include "SampledTrajectory.h"
#include "multiThreadedTimeOptimal.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// X, Y, Z in mm, then the fourth (C) and fifth (A) axes in degrees. Rows of 0.25 mm steps along
// X, 100 mm long, 1 mm apart in Y, joined by short moves at the ends.
KMX::Waypoints FinishingPath(std::size_t count)
{
    KMX::Waypoints rows;
    rows.reserve(count);
    const double step = 0.25, lineLength = 100.0, stepOver = 1.0;
    const std::size_t perLine = std::size_t(lineLength / step);
    for (std::size_t line = 0; rows.size() < count; ++line) {
        const double y = double(line) * stepOver;
        for (std::size_t k = 0; k <= perLine && rows.size() < count; ++k) {
            const double along = double(k) * step;
            const double x = line % 2 == 0 ? along : lineLength - along;
            const double z = 5.0 * std::sin(x / 15.0) * std::cos(y / 20.0);
            const double c = 30.0 * std::sin(x / 40.0) + 0.5 * y;
            const double a = 20.0 * std::cos(y / 30.0) + 10.0 * std::sin(x / 25.0);
            rows.push_back({x, y, z, c, a});
        }
    }
    return rows;
}

constexpr double kSpeed = 6000.0 / 60.0; // F6000
constexpr double kPeriod = 0.002;

// The resampler as the G-code writer makes it for algorithm 0 at a 2 ms period.
multiThreadedTimeOptimal Resampler()
{
    TimeOptimalSettings settings;
    settings.algorithm = 0;
    settings.toleranceBlend = 0.5;
    settings.samplePeriod = kPeriod;
    return multiThreadedTimeOptimal({}, {2000.0, 2000.0, 1500.0, 3000.0, 3000.0}, kSpeed, settings);
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

int RunSize(std::size_t count)
{
    const KMX::Waypoints rows = FinishingPath(count);
    const multiThreadedTimeOptimal resampler = Resampler();
    const TimeOptimalSettings& settings = resampler.Settings();
    const KMX::Options options = multiThreadedTimeOptimal::TrajectoryOptions(
        settings.algorithm, settings.toleranceBlend, resampler.Speed(), resampler.Accelerations(),
        rows.front().size());

    const auto buildStart = Clock::now();
    const std::shared_ptr<KMX::Trajectory> trajectory = KMX::Trajectory::Create(rows, options);
    const double buildMs =
        std::chrono::duration<double, std::milli>(Clock::now() - buildStart).count();
    if (!trajectory) {
        std::printf("waypoints=%zu failed\n", count);
        return 1;
    }
    const auto* sampled = dynamic_cast<const KMX::SampledTrajectory*>(trajectory.get());
    const std::size_t grid = sampled ? sampled->GridPoints() : 0;

    const QStringList letters = {"X", "Y", "Z", "C", "A"};
    const auto sampleStart = Clock::now();
    const QString code = resampler.SampleIso(*trajectory, letters);
    const double sampleSeconds = std::chrono::duration<double>(Clock::now() - sampleStart).count();
    const std::size_t lines = std::size_t(code.count(QLatin1Char('\n')));
    if (lines == 0) {
        std::printf("waypoints=%zu failed\n", count);
        return 1;
    }
    std::printf("waypoints=%zu grid=%zu build_ms=%.1f sample_lines_per_s=%.0f peak_mb=%.1f\n",
                count, grid, buildMs, double(lines) / sampleSeconds, PeakMegabytes());
    std::fprintf(stderr, "  duration %.1f s, %zu lines, %d characters of G-code\n",
                 trajectory->GetDuration(), lines, code.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::size_t> sizes{1000, 10000, 100000, 1000000};
    if (argc > 1)
        sizes = {std::size_t(std::stoull(argv[1]))};
    int status = 0;
    for (const std::size_t count : sizes) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const int result = RunSize(count);
            std::fflush(stdout);
            _exit(result);
        }
        int childStatus = 0;
        if (child < 0 || waitpid(child, &childStatus, 0) != child || childStatus != 0)
            status = 1;
    }
    return status;
}
