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
//   path=<family> waypoints=<n> kept=<n> grid=<n> baseline_grid=<n> build_ms=<ms>
//   baseline_build_ms=<ms> build_vs_baseline=<ratio> peak_mb=<MB> sample_lines_per_s=<lines>
//   above_reference_pct=<%> baseline_above_reference_pct=<%>
// build_ms is measured side by side with the reachability solver as it was before it tried each
// Bezier stage alone (bench/baseline: a frozen copy of that solver's timer and stage solver, run
// through the same parser, planner, path and time law as the library's): in the same process on
// the same rows, 7 rounds at 10^5 waypoints and 5 at 10^6, each round timing both with the order
// alternating from round to round, so that both see the same load of a shared machine; the
// figures are the medians (baseline_grid: the baseline's grid points). peak_mb is taken before
// the baseline runs. above_reference_pct compares the duration with the same path on a grid
// refined until the duration converges; both are worked out on the first 10^4 waypoints of the
// family, the solver given the share of its budget of 24,000,000 grid points that those
// waypoints have at the printed size (the solver's grid follows the same rules at every size,
// but where a long path wants more points than its budget, as the anisotropic family does at
// 10^6, every stage gets the same share of what it wants). The library solves a long piece with a
// thread per hardware thread, as the converter does. Each family and size runs in a child
// process so that its peak memory is its own; the sampling writes the code 200,000 lines at a
// time, as the converter writes it run by run. Arguments: [family [waypoints]] to run one case.
//
// Then the seeded corpus of the trajectory library's property tests at its full size (1000 paths
// of 2 to 10,000 rows; the tests keep them to 2,500 rows, which shows every property as well),
// built with each algorithm and path type and every trajectory checked as the tests check it:
//   corpus=<algorithm>/<path type> paths=<n> rows_max=<n> failed=<n> worst_line_excess=<x>
//   worst_blend_excess=<x> build_check_ms=<ms>
// A failed trajectory makes the run fail. Argument "corpus" runs this part alone.
//
// Last the anisotropic sweep: machines mix slow and fast axes, so 300 draws (a fixed seed) of
// three geometries in turn (the raster, the zig-zag and the wavy raster, their first 1200, 400
// and 1200 rows) at F6000 or F60000, each axis's speed and acceleration scaled by
// 10^U(-1.5, 1.5) from the sample gantry's (KmxTest::SpreadRequest). Each draw's duration is
// compared with a converged reference: the same path on the solver's even reference grid
// refined 8 times, then 16, 32, 64 and 128 until two refinements in a row agree within 10^-5
// (KmxTest::ConvergedDuration; every grid keeps every limit, so a finer grid only comes closer
// from above). Prints the mean, the draws above 0.3 %, the baseline's worst, how much the
// reference still moved at its last refinement and, last, the worst draw:
//   anisotropic_sweep_draws=<n> ... anisotropic_sweep_worst_pct=<%>
// A draw above 0.3 % makes the run fail. Argument "sweep [draws]" runs this part alone.

#include "BaselineToppra.h"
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
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using KmxTest::DenseFamily;

constexpr double kSpeed = 6000.0 / 60.0; // F6000
constexpr double kPeriod = 0.002;
constexpr std::size_t kReferenceRows = 10000;
// Interleaved repetitions of the side-by-side timing at 10^5 and at 10^6 waypoints.
constexpr int kRounds = 7;
constexpr int kRoundsLong = 5;
// The anisotropic sweep: its seed, draws, threads and the bound no draw may pass.
constexpr std::uint64_t kSweepSeed = 20260301;
constexpr std::size_t kSweepDraws = 300;
constexpr std::size_t kSweepThreads = 4;
constexpr double kSweepBoundPct = 0.3;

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

// The settings the library parses from the options, or false.
bool SettingsOf(const KMX::Options& options, std::size_t columns, KMX::Settings& settings)
{
    std::string error;
    return KMX::ParseOptions(options, columns, settings, error);
}

// The solver before the per-stage trials (see baseline/BaselineToppra.h), as the planner's timer.
std::unique_ptr<KMX::PieceTimer> MakeBaseline(const KMX::Settings& settings)
{
    return std::make_unique<KMX::Baseline::ToppraTimer>(settings);
}

// The library's planning with the library's solver, or with the baseline where `baseline`.
std::shared_ptr<KMX::Trajectory> PlanWith(const KMX::Waypoints& rows, const KMX::Settings& settings,
                                          bool baseline)
{
    std::string error;
    return KMX::Plan(rows, settings, error,
                     baseline ? KMX::TimerFactory(&MakeBaseline) : KMX::TimerFactory());
}

// Duration at a grid density: refinement r divides every spacing by r; `budgetShare` is the
// share of the grid budget the solver gets.
double Duration(const KMX::Waypoints& rows, const KMX::Options& options, int refinement,
                double budgetShare = 1.0, bool baseline = false)
{
    KMX::Settings settings;
    if (!SettingsOf(options, rows.front().size(), settings))
        return NAN;
    settings.gridRefinement = refinement;
    settings.gridBudget = std::size_t(double(settings.gridBudget) * budgetShare);
    const auto trajectory = PlanWith(rows, settings, baseline);
    return trajectory ? trajectory->GetDuration() : NAN;
}

// The duration of the family's first 10^4 rows on a grid refined 4 times, doubled until two
// refinements in a row agree within 10^-5 (at most 64 times).
double ReferenceDuration(const KMX::Waypoints& rows, const KMX::Options& options)
{
    double moving = 0.0;
    return KmxTest::ConvergedDuration(rows, options, moving, 4, 64, 1e-5);
}

// Relative excess (%) of the default grid's duration over the reference, on the family's first
// 10^4 rows, the default grid with those rows' share of the budget of `count` rows.
struct AboveReference
{
    double current = 0.0, baseline = 0.0;
};

AboveReference ExcessOverReference(DenseFamily family, std::size_t count)
{
    const std::size_t measured = std::min(count, kReferenceRows);
    const KMX::Waypoints rows = KmxTest::DensePath(family, measured);
    const KMX::Options options = OptionsFor(family);
    const double share = double(measured) / double(count);
    const double reference = ReferenceDuration(rows, options);
    const auto excess = [&](bool baseline) {
        return 100.0 * (Duration(rows, options, 1, share, baseline) - reference) / reference;
    };
    return {excess(false), excess(true)};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Build times (ms) of the library and of the baseline on the same rows in the same process,
// repetitions interleaved (each round alternating which goes first, so that both see the same
// load and the same state of the caches), and their medians; the grid each used.
struct SideBySide
{
    double current = 0.0, baseline = 0.0;
    std::size_t baselineGrid = 0;
};

SideBySide TimeSideBySide(const KMX::Waypoints& rows, const KMX::Options& options, int rounds)
{
    KMX::Settings settings;
    SideBySide result;
    if (!SettingsOf(options, rows.front().size(), settings))
        return result;
    std::vector<double> times[2];
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool baseline = (round + turn) % 2 == 1;
            const auto start = Clock::now();
            const auto trajectory = PlanWith(rows, settings, baseline);
            times[baseline].push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            const auto* sampled = dynamic_cast<const KMX::SampledTrajectory*>(trajectory.get());
            if (baseline && sampled)
                result.baselineGrid = sampled->GridPoints();
        }
    }
    result.current = Median(times[0]);
    result.baseline = Median(times[1]);
    return result;
}

int RunCase(DenseFamily family, std::size_t count)
{
    const char* name = KmxTest::FamilyName(family);
    const KMX::Options options = OptionsFor(family);
    std::size_t kept = 0, grid = 0;
    double firstBuildMs = 0.0, linesPerSecond = 0.0, peak = 0.0;
    SideBySide times;
    {
        const KMX::Waypoints rows = KmxTest::DensePath(family, count);
        const auto buildStart = Clock::now();
        const std::shared_ptr<KMX::Trajectory> trajectory = KMX::Trajectory::Create(rows, options);
        firstBuildMs = std::chrono::duration<double, std::milli>(Clock::now() - buildStart).count();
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
        // Before the baseline runs: the peak is the library's own.
        peak = PeakMegabytes();
        std::fprintf(stderr, "  %s: duration %.1f s, %zu lines, first build %.0f ms\n", name,
                     trajectory->GetDuration(), lines, firstBuildMs);
        times = TimeSideBySide(rows, options, count > 100000 ? kRoundsLong : kRounds);
    }
    const AboveReference above = ExcessOverReference(family, count);
    std::printf("path=%s waypoints=%zu kept=%zu grid=%zu baseline_grid=%zu build_ms=%.0f "
                "baseline_build_ms=%.0f build_vs_baseline=%.3f peak_mb=%.0f "
                "sample_lines_per_s=%.0f above_reference_pct=%.4f "
                "baseline_above_reference_pct=%.4f\n",
                name, count, kept, grid, times.baselineGrid, times.current, times.baseline,
                times.current / times.baseline, peak, linesPerSecond, above.current,
                above.baseline);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The anisotropic sweep

// One draw: a geometry, a feed and the seed of its limits (KmxTest::SpreadRequest).
struct Draw
{
    DenseFamily family;
    double feed;
    std::uint64_t seed;
};

Draw DrawAt(std::size_t index)
{
    static const DenseFamily geometries[] = {DenseFamily::Raster, DenseFamily::Zigzag,
                                             DenseFamily::Wavy};
    KmxTest::Random random(kSweepSeed + index);
    Draw draw{geometries[index % 3], random.Chance(0.5) ? 6000.0 : 60000.0, random.Next()};
    return draw;
}

std::size_t SweepRows(DenseFamily family)
{
    return family == DenseFamily::Zigzag ? 400 : 1200;
}

// Per draw: the lean grid's excess over the converged reference (%), the baseline's, and how
// much the reference still moved at its last refinement.
struct DrawResult
{
    double current = NAN, baseline = NAN, moving = NAN;
};

DrawResult RunDraw(const Draw& draw)
{
    const KMX::Waypoints rows = KmxTest::DensePath(draw.family, SweepRows(draw.family));
    KmxTest::Request request = KmxTest::SpreadRequest(draw.family, draw.feed, draw.seed);
    DrawResult result;
    const double reference = KmxTest::ConvergedDuration(rows, request, result.moving, 8, 128);
    KMX::Settings settings;
    if (!SettingsOf(request.ToOptions(), rows.front().size(), settings))
        return result;
    const auto excess = [&](bool baseline) {
        const auto trajectory = PlanWith(rows, settings, baseline);
        return trajectory ? 100.0 * (trajectory->GetDuration() - reference) / reference : NAN;
    };
    result.current = excess(false);
    result.baseline = excess(true);
    result.moving *= 100.0;
    return result;
}

// The draws on a few threads (the draws are independent; nothing of them is timed).
int RunSweep(std::size_t draws)
{
    const auto start = Clock::now();
    std::vector<DrawResult> results(draws);
    std::atomic<std::size_t> next{0};
    const std::size_t workers = std::min<std::size_t>(kSweepThreads, draws);
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < draws; i = next++)
                results[i] = RunDraw(DrawAt(i));
        });
    for (std::thread& thread : threads)
        thread.join();
    double worst = -INFINITY, worstBaseline = -INFINITY, moving = 0.0, sum = 0.0;
    std::size_t worstAt = 0, above = 0, aboveBaseline = 0, failed = 0;
    for (std::size_t i = 0; i < draws; ++i) {
        const DrawResult& r = results[i];
        if (!std::isfinite(r.current) || !std::isfinite(r.baseline)) {
            ++failed;
            continue;
        }
        if (r.current > worst) {
            worst = r.current;
            worstAt = i;
        }
        worstBaseline = std::max(worstBaseline, r.baseline);
        above += r.current > kSweepBoundPct;
        aboveBaseline += r.baseline > kSweepBoundPct;
        moving = std::max(moving, r.moving);
        sum += r.current;
    }
    // The worst draws, for a test's table.
    std::vector<std::size_t> order(draws);
    for (std::size_t i = 0; i < draws; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return results[a].current > results[b].current;
    });
    for (std::size_t i = 0; i < std::min<std::size_t>(8, draws); ++i) {
        const Draw draw = DrawAt(order[i]);
        std::fprintf(stderr, "  draw %zu: %s F%.0f seed %llu: %+.4f %% (baseline %+.4f %%)\n",
                     order[i], KmxTest::FamilyName(draw.family), draw.feed,
                     static_cast<unsigned long long>(draw.seed), results[order[i]].current,
                     results[order[i]].baseline);
    }
    std::fflush(stderr);
    const Draw worstDraw = DrawAt(worstAt);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "anisotropic_sweep_draws=%zu anisotropic_sweep_failed=%zu "
        "anisotropic_sweep_mean_pct=%.4f anisotropic_sweep_above_bound=%zu "
        "baseline_anisotropic_sweep_worst_pct=%.4f baseline_anisotropic_sweep_above_bound=%zu "
        "anisotropic_sweep_reference_moving_pct=%.5f anisotropic_sweep_worst_draw=%s/F%.0f/%zu "
        "anisotropic_sweep_s=%.0f\n",
        draws, failed, sum / double(std::max<std::size_t>(1, draws - failed)), above, worstBaseline,
        aboveBaseline, moving, KmxTest::FamilyName(worstDraw.family), worstDraw.feed, worstAt,
        seconds);
    std::printf("anisotropic_sweep_worst_pct=%.4f\n", worst);
    std::fflush(stdout);
    return failed == 0 && worst <= kSweepBoundPct ? 0 : 1;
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
    if (argc > 1 && std::strcmp(argv[1], "sweep") == 0)
        return RunSweep(argc > 2 ? std::size_t(std::stoull(argv[2])) : kSweepDraws);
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
    if (argc == 1 && RunSweep(kSweepDraws) != 0)
        status = 1;
    return status;
}
