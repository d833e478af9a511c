// Builds and samples time-optimal trajectories through 10^5 and 10^6 waypoints of five dense path
// families with the options the G-code writer passes for "toppra" (algorithm 0) at F6000, on the
// sample gantry's limits or, for the last family, on a machine whose axis limits lie far apart,
// sampled at a 2 ms period by the G-code writer's own sampling (multiThreadedTimeOptimal::
// SampleIso, the whole program text in one QString). What makes it realistic: the families are
// the paths real programs hold (see tests/kmx/DensePaths.h): a 5-axis finishing raster whose
// points mostly merge, a 3-axis raster over a wavy surface whose points are mostly kept, a sharp
// 5-axis zig-zag blended at every point, a 6-axis NC-like random walk, and a 5-axis NC-like walk
// whose slow rotary axes (accelerations 2.7 decades below the fastest linear axis) bind in most
// of its blends. Prints one line per family and size:
//   path=<family> waypoints=<n> kept=<n> grid=<n> build_ms=<ms> peak_mb=<MB>
//   sample_lines_per_s=<lines> above_reference_pct=<%>
// above_reference_pct compares the duration with the same path on a grid refined until the
// duration converges; both are worked out on the first 10^4 waypoints of the family, the solver
// given the share of its budget of 24,000,000 grid points that those waypoints have at the
// printed size (the solver's grid follows the same rules at every size, but where a long path
// wants more points than its budget, as the anisotropic family does at 10^6, every stage gets
// the same share of what it wants). The library solves a long piece with a thread
// per hardware thread, as the converter does. Each family and size runs in a child process so
// that its peak memory is its own; the sampling writes the code 200,000 lines at a time, as the
// converter writes it run by run. Arguments: [family [waypoints]] to run one case.
//
// Then the seeded corpus of the trajectory library's property tests at its full size (1000 paths
// of 2 to 10,000 rows; the tests keep them to 2,500 rows, which shows every property as well),
// built with each algorithm and path type and every trajectory checked as the tests check it:
//   corpus=<algorithm>/<path type> paths=<n> rows_max=<n> failed=<n> worst_line_excess=<x>
//   worst_blend_excess=<x> build_check_ms=<ms>
// A failed trajectory makes the run fail. Argument "corpus" runs this part alone.

#include "DensePaths.h"
#include "Kinemaflux.h"
#include "KmxTestSupport.h"
#include "Options.h"
#include "Planner.h"
#include "SampledTrajectory.h"
#include "multiThreadedTimeOptimal.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// A stretch of a trajectory as a trajectory of its own, so that a long program is sampled window
// by window (the converter writes each run of feed as its own text; one text of a whole
// 10^6-waypoint path would be gigabytes).
class Window final : public KMX::Trajectory
{
public:
    Window(const KMX::Trajectory& whole, double start, double duration)
        : m_whole(whole), m_start(start), m_duration(duration)
    {
    }
    double GetDuration() const override { return m_duration; }
    std::vector<double> GetPosition(double t) const override
    {
        return m_whole.GetPosition(m_start + t);
    }
    std::size_t GetDimension() const override { return m_whole.GetDimension(); }
    void GetPositionAt(double t, double* out, std::size_t& cursor) const override
    {
        m_whole.GetPositionAt(m_start + t, out, cursor);
    }

private:
    const KMX::Trajectory& m_whole;
    double m_start, m_duration;
};

// Lines written per second sampling the whole trajectory at the period, 200,000 lines of
// G-code text at a time; 0 when the writer refuses.
double SampleRate(const multiThreadedTimeOptimal& resampler, const KMX::Trajectory& trajectory,
                  const QStringList& letters, std::size_t& lines)
{
    const double window = 200000 * kPeriod, duration = trajectory.GetDuration();
    lines = 0;
    const auto start = Clock::now();
    for (double from = 0.0; from < duration; from += window) {
        const Window part(trajectory, from, std::min(window, duration - from));
        const QString code = resampler.SampleIso(part, letters);
        if (code.isEmpty())
            return 0.0;
        lines += std::size_t(code.count(QLatin1Char('\n')));
    }
    return double(lines) / std::chrono::duration<double>(Clock::now() - start).count();
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Duration at a grid density: refinement r divides every spacing by r; `budgetShare` is the
// share of the grid budget the solver gets.
double Duration(const KMX::Waypoints& rows, const KMX::Options& options, int refinement,
                double budgetShare = 1.0)
{
    KMX::Settings settings;
    std::string error;
    if (!KMX::ParseOptions(options, rows.front().size(), settings, error))
        return NAN;
    settings.gridRefinement = refinement;
    settings.gridBudget = std::size_t(double(settings.gridBudget) * budgetShare);
    const auto trajectory = KMX::Plan(rows, settings, error);
    return trajectory ? trajectory->GetDuration() : NAN;
}

// Relative excess of the default grid's duration over the converged one, on the family's first
// 10^4 rows, the default grid with those rows' share of the budget of `count` rows.
double AboveReference(DenseFamily family, std::size_t count)
{
    const std::size_t measured = std::min(count, kReferenceRows);
    const KMX::Waypoints rows = KmxTest::DensePath(family, measured);
    const KMX::Options options = OptionsFor(family);
    const double duration = Duration(rows, options, 1, double(measured) / double(count));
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
        std::size_t lines = 0;
        linesPerSecond = SampleRate(Resampler(family), *trajectory, letters, lines);
        if (lines == 0) {
            std::printf("path=%s waypoints=%zu no code\n", name, count);
            return 1;
        }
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

// The property tests' corpus (same seed) at 10,000 rows at most.
int RunCorpus()
{
    constexpr std::size_t kRows = 10000;
    const std::vector<KmxTest::CorpusPath> corpus =
        KmxTest::Corpus(1000, 20240601, 1e-5, 1e3, kRows);
    int status = 0;
    for (const char* algorithm : KmxTest::kAlgorithms) {
        for (const char* pathType : KmxTest::kPathTypes) {
            const Clock::time_point start = Clock::now();
            double worstLine = 0.0, worstBlend = 0.0;
            int failed = 0;
            for (const KmxTest::CorpusPath& path : corpus) {
                KmxTest::Request request = path.request;
                request.algorithm = algorithm;
                request.pathType = pathType;
                if (request.algorithm == "trapezoidal_constant_speed" && request.speed == 0.0)
                    request.speed = request.velocity[0];
                const auto trajectory = KmxTest::Build(path.waypoints, request);
                if (!trajectory) {
                    ++failed;
                    continue;
                }
                const KmxTest::Report report =
                    KmxTest::CheckTrajectory(*trajectory, path.waypoints, request);
                worstLine = std::max(worstLine, report.worstLineExcess);
                worstBlend = std::max(worstBlend, report.worstBlendExcess);
                if (!report.failures.empty()) {
                    ++failed;
                    std::fprintf(stderr, "  seed %llu: %s\n",
                                 static_cast<unsigned long long>(path.seed),
                                 report.failures.front().c_str());
                }
            }
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::printf("corpus=%s/%s paths=%zu rows_max=%zu failed=%d worst_line_excess=%.3g "
                        "worst_blend_excess=%.3g build_check_ms=%.0f\n",
                        algorithm, pathType, corpus.size(), kRows, failed, worstLine, worstBlend,
                        ms);
            std::fflush(stdout);
            if (failed)
                status = 1;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "corpus") == 0)
        return RunCorpus();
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
    if (argc == 1 && RunCorpus() != 0)
        status = 1;
    return status;
}
