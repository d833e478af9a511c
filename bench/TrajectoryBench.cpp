// Builds and samples time-optimal trajectories through 10^3 to 10^6 waypoints of a 5-axis
// finishing path (raster over a wavy surface, tool tilting as it goes) with the options the
// G-code writer passes for algorithm 0, at a 2 ms period, and prints per size:
//   waypoints=<n> grid=<points> build_ms=<ms> sample_lines_per_s=<lines> peak_mb=<MB>
// Each size runs in a child process so that its peak memory is its own.

#include "Kinemaflux.h"
#include "SampledTrajectory.h"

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

KMX::Options CallerOptions()
{
    const double speed = 6000.0 / 60.0; // F6000
    KMX::Options options;
    options["algorithm"] = std::string("toppra");
    options["path_type"] = std::string("bezier_quadratic_blend");
    options["tolerance_blend"] = 0.5;
    options["vel_limits"] = std::vector<double>(5, speed);
    options["acc_limits"] = std::vector<double>{2000.0, 2000.0, 1500.0, 3000.0, 3000.0};
    options["step_size"] = 0.1;
    options["tolerance_overlap"] = 0.0;
    options["tolerance_colinear"] = 0.01;
    options["speed"] = speed;
    return options;
}

// --- Stand-in for FormatIso's line formatting (the real one is wired in with the G-code
// writer): "G1 X%.3f Y%.3f Z%.3f C%.3f A%.3f  F%d" into a reused buffer, digits by hand. ---
char* AppendFixed3(char* out, double value)
{
    long long scaled = std::llround(value * 1000.0);
    if (scaled < 0) {
        *out++ = '-';
        scaled = -scaled;
    }
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + scaled % 10);
        scaled /= 10;
    } while (scaled > 0 || count < 4);
    for (int k = count - 1; k >= 3; --k)
        *out++ = digits[k];
    *out++ = '.';
    *out++ = digits[2];
    *out++ = digits[1];
    *out++ = digits[0];
    return out;
}

char* FormatLine(char* out, const double* position, const char* feed, std::size_t feedLength)
{
    static const char letters[5] = {'X', 'Y', 'Z', 'C', 'A'};
    std::memcpy(out, "G1 ", 3);
    out += 3;
    for (int i = 0; i < 5; ++i) {
        *out++ = letters[i];
        out = AppendFixed3(out, position[i]);
        *out++ = ' ';
    }
    std::memcpy(out, feed, feedLength);
    return out + feedLength;
}
// --- end of stand-in ---

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

int RunSize(std::size_t count)
{
    const KMX::Waypoints rows = FinishingPath(count);
    const KMX::Options options = CallerOptions();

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

    const double period = 0.002;
    const char feed[] = " F6000\n";
    std::vector<char> buffer(1 << 20);
    std::size_t used = 0, lines = 0, bytes = 0;
    KMX::ForwardSampler sampler(trajectory);
    const double duration = trajectory->GetDuration();
    const auto sampleStart = Clock::now();
    for (std::size_t i = 0;; ++i) {
        const double t = double(i) * period;
        const bool last = !(t < duration);
        const std::vector<double>& position = sampler.At(last ? duration : t);
        if (used + 256 > buffer.size()) {
            bytes += used;
            used = 0;
        }
        used =
            std::size_t(FormatLine(buffer.data() + used, position.data(), feed, sizeof(feed) - 1) -
                        buffer.data());
        ++lines;
        if (last)
            break;
    }
    bytes += used;
    const double sampleSeconds = std::chrono::duration<double>(Clock::now() - sampleStart).count();
    std::printf("waypoints=%zu grid=%zu build_ms=%.1f sample_lines_per_s=%.0f peak_mb=%.1f\n",
                count, grid, buildMs, double(lines) / sampleSeconds, PeakMegabytes());
    std::fprintf(stderr, "  duration %.1f s, %zu lines, %zu bytes of G-code\n", duration, lines,
                 bytes);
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
