#pragma once
// Time-optimal parameterisation by reachability analysis, in the state x = (ds/dt)^2 and the
// control u = d2s/dt2 (so dx/ds = 2u). A straight line has constant constraints and is one
// stage solved exactly: accelerate, cruise, decelerate. A blend is cut into intervals with
// constant u; every interval's acceleration constraints hold at both of its ends (and at its
// middle on arcs), which on the Bezier blend, where the axis accelerations are linear in s, makes
// them hold on the whole interval; the speed bounds at each grid point are set so that they hold
// over the intervals on either side. Whatever the grid, no limit is ever passed between its
// points: a coarser grid only costs time.
//
// The backward pass computes, from the end at rest, the largest x from which the rest of the
// piece can still be followed (the controllable set [0, hi]); the forward pass then takes the
// largest control that stays inside those sets. With per-axis box limits each stage is a
// two-variable problem: every constraint bounds u between two lines in x, and the bound on x
// comes from pairs of a lower and an upper line (Fourier-Motzkin elimination); only the pairs
// that bind are visited. Where the backward pass found an interval braking onto the set at its
// end (the upper line of that set binds at hi), a forward pass that reaches the interval on the
// set at its start ends it on that set without building its lines again: on a braking stretch
// the forward pass only follows the sets.
//
// The grid goes where it changes the result. A constant control per interval loses time, to
// first order in the interval's length, where the best control changes along it: where the
// motion accelerates or brakes at a limit that varies along the blend. Where a blend is crossed
// at the feed, or at the speed its curvature allows throughout, one interval is as good as a
// thousand. So each piece is solved twice. First on a coarse grid: one interval per Bezier blend
// (arcs keep an even grid by their turn, which also bounds how far their constraints bulge
// between the checked points). Then each coarse interval is tried split in two: how much faster
// its middle could be with its ends held, and how much its end (start) could rise going forwards
// (backwards) within the bounds the rest of the piece sets, with what that saves on the ramp
// after (before) it. Halves see too little where an axis with low limits binds: its
// constraints change along the blend with its tangent component, fastest where that component
// fades (a slow axis whose share of the motion shrinks makes the speed climb steeply there, on a
// narrow corridor between its bands), and one interval or two are stuck far below what many
// would reach. So a Bezier stage whose axis nearest its limits (at the ends of the coarse
// solution) is a slow one, its acceleration or speed limit at least kApartRatio below another
// axis's (see SetSlowAxes), is also solved alone on kTrialParts parts and on twice as many, free
// to start (end) as fast as the stage before (after) it allows: what doubling saves, with its
// ramps, tells what is left to win on many parts. Where that axis has its tangent component
// vanish just beyond the stage, the parts are graded, shrinking in a geometric series towards
// that point, so that its constraints change by the same ratio over each; elsewhere they are
// even. A stage that a fast axis holds gets nothing from that trial that its halves do not tell
// (the axes whose limits are alike bind there, as on a machine whose limits are all alike), and
// skipping it keeps the grid as lean and the trials as quick as there; so does a stage whose
// binding axis is less than kSteepRatio slower than the fastest and whose halves see nothing to
// win (the speed cannot climb far there). Each interval is split by its estimates (see Refine)
// so that the piece as a whole loses about kTimeTolerance of its time; no interval keeps more
// than kLocalTolerance of its own; and one held below what its neighbours allow is split to
// follow its turn. The piece is solved again on that grid.
//
// The trials judge each stage at the speeds of the coarse solution. Where the split grid runs
// much faster than that (by more than kMovedRatio), those speeds and the losses judged at them
// were far off, and the split grid is checked against one twice as fine: with a constant
// control per interval the loss falls off as one over the number of parts, so what halving
// every part saves is about what is left to win, and the grid is refined as far as that shows
// it needs (see Check).
//
// Whatever the grid, every limit holds between its points: a coarser grid only costs time. The
// grid of a whole trajectory has a budget of points (Settings::gridBudget): beyond it every
// split shrinks by the same factor, and a program is never refused for its size. Storage per
// point of the split grid is one double and a byte; coarse points hold their element, s and a
// few bounds; tangents and speed bounds of blends are computed where they are used (those of
// lines once per path), and the arrays keep their capacity from piece to piece.
//
// A long piece is solved on several threads (Settings::threads) with the same result, bit for
// bit, as on one. Each pass runs over chunks of whole elements, all at once, each from a guess
// of x where it takes over from the chunk before it in the pass (the bound there) while that
// one is still being solved. A coarse stage's result depends only on the x it starts from (its
// caches hold what the same arguments give), so once the chunk before is done the chunk is run
// again from the true x, stage by stage, until a stage ends on the x it had: the rest of the
// chunk stands. The passes forget a guess within a few stages, wherever a speed or curvature
// bound rather than the neighbouring stage sets x. The motion of each chunk is timed from 0
// and moved to where the chunk before it ends; the chunks depend on the grid alone.

#include "LargeArrays.h"
#include "PieceTimer.h"
#include "Settings.h"
#include "StageSolver.h"
#include "WorkerPool.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace KMX {

class ToppraTimer final : public PieceTimer
{
public:
    explicit ToppraTimer(const Settings& settings);

    double Time(const Path& path, const Piece& piece, Timeline& timeline) override;
    std::size_t GridPoints() const override { return m_totalPoints; }

    // Largest number of intervals one coarse interval is split into at the default step; a
    // finer step allows proportionally more (see MaxSplit).
    static constexpr std::size_t kMaxSplit = 64;
    // Largest number of intervals on one blend of the reference grid (see Settings).
    static constexpr std::size_t kMaxBlendIntervals = 1u << 14;
    // Halvings of the grid towards a stop on a blend.
    static constexpr std::size_t kRestGrades = 16;
    // Points of the grid a chunk of the passes holds at least (see above).
    static constexpr std::size_t kChunkPoints = 1u << 15;
    // Stages of the coarse grid a block of the trials holds (see ForStageBlocks).
    static constexpr std::size_t kStageBlock = 1u << 11;
    // Parts of the coarser of the two grids a Bezier stage is solved alone on (see above).
    static constexpr std::size_t kTrialParts = 4;
    // How much faster than the coarse solution the split grid may run before it is checked
    // against one twice as fine (see above).
    static constexpr double kMovedRatio = 1.2;

private:
    // x over a grid: the split grid of a long piece is one of the largest arrays of a trajectory.
    using Values = std::vector<double, LargeArrayAllocator<double>>;
    using EndCaps = StageSolver::EndCaps;
    using BandKeys = StageSolver::BandKeys;
    static constexpr std::size_t kNoKey = StageSolver::kNoKey;
    // m_focus of a stage with even parts.
    static constexpr double kEven = std::numeric_limits<double>::quiet_NaN();
    // m_errorAlone of a stage not solved alone.
    static constexpr double kNotAlone = std::numeric_limits<double>::quiet_NaN();
    // One stage of the split grid: an element and the stretch of it.
    struct Stage
    {
        std::uint32_t element;
        double sa, sb;
    };
    // What trying a coarse stage tells: about how much time it loses as one interval (error)
    // and on many (errorAlone, see Refine; kNotAlone where it was not solved alone), the least
    // number of parts it needs and how they are spread (see m_focus).
    struct Trial
    {
        double error, errorAlone;
        std::uint16_t least;
        double focus;
    };
    // The axis nearest its limits over a stage of the coarse solution (m_columns where none
    // moves), and whether by its speed rather than its acceleration.
    struct Binding
    {
        std::size_t axis;
        bool bySpeed;
    };
    // A Bezier stage solved alone: its time and the x it starts and ends with.
    struct Alone
    {
        double time, xStart, xEnd;
    };
    // Slots of band sets for solving a stage alone: on even parts the points and those up to
    // twice the coarser grid's part beyond its end, on graded parts the points and an end of each
    // part of either grid (see AloneBands).
    static constexpr std::size_t kAloneBands = 2 * kTrialParts + 3 * kTrialParts + 5;
    // Room for solving a stage alone, one per worker.
    struct Scratch
    {
        std::array<double, 2 * kTrialParts + 1> s{};
        bool even = true;
        std::vector<double> derivatives, bands;
        std::array<bool, kAloneBands> have{};
    };

    static double Tolerance(const Settings& settings);
    static double MaxSplit(const Settings& settings);
    void SetSlowAxes();
    bool Adaptive() const;
    static bool HasBezierBlend(const Path& path, const Piece& piece);
    void ReleaseTrials();
    void Prepare(const Path& path);
    std::size_t CoarseIntervals(const BlendShape& shape) const;
    void BuildGrid(const Path& path, const Piece& piece);
    void AppendBlendGrid(std::uint32_t element, const BlendShape& shape, bool fromRest,
                         bool toRest);
    void AppendReferenceGrid(const BlendShape& shape);
    bool Refine(const Path& path, std::size_t pieceShare);
    void Want(const Path& path, double perCubeRoot, double perRoot);
    std::size_t SplitAll(double factor, double most);
    std::size_t SplitWithin(std::size_t share, double most);
    void SolveSplit(const Path& path);
    bool Check(const Path& path, std::size_t share, double leanTime);
    double SolvedTime(const Path& path, const Values& x);
    bool SolvedAlone(std::size_t coarse) const { return !std::isnan(m_errorAlone[coarse]); }
    Trial TryStage(const Path& path, std::size_t worker, std::size_t stage);
    double ErrorOf(const Path& path, StageSolver& solver, std::size_t stage, bool& stuck);
    Binding BindingOf(const Path& path, std::size_t worker, std::size_t stage);
    double ErrorAlone(const Path& path, std::size_t worker, std::size_t stage,
                      const Binding& binding, double& focus);
    double GradingOf(const Path& path, std::size_t worker, std::size_t stage,
                     const Binding& binding);
    void SetAlonePoints(const Path& path, std::size_t worker, std::size_t stage, double focus);
    const double* AloneBands(const BlendShape& shape, std::size_t worker, std::size_t from,
                             std::size_t to, bool atEnd);
    Alone SolveAlone(const Path& path, std::size_t worker, std::size_t stage, std::size_t stride,
                     double startMax, double endMax);
    double BoundAfter(const Path& path, StageSolver& solver, std::size_t stage) const;
    double ReachBefore(const Path& path, StageSolver& solver, std::size_t stage) const;
    double StageTime(const Path& path, std::size_t stage, double xa, double xb) const;
    template <class Visit>
    void ForEachPart(const Path& path, std::size_t from, std::size_t to, Visit&& visit) const;
    double PartsTime(const Path& path, const Values& x, std::size_t from, std::size_t to) const;
    void SetRamps(const Path& path);

    void SetOffsets(const Path& path);
    void SetChunks();
    void StartWorkers();
    // Part `part` of coarse stage k split in m_split[k] parts.
    Stage StageAt(std::size_t coarse, std::size_t part) const
    {
        return Graded(coarse) ? GradedStageAt(coarse, part) : EvenStageAt(coarse, part);
    }
    bool Graded(std::size_t coarse) const { return !std::isnan(m_focus[coarse]); }
    double StageEnd(const Path& path, std::size_t stage) const;
    double StageEndAt(std::size_t coarse, std::size_t part, const Stage& stage, bool even) const;
    Stage GradedStageAt(std::size_t coarse, std::size_t part) const;
    Stage EvenStageAt(std::size_t coarse, std::size_t part) const
    {
        Stage stage;
        stage.element = m_element[coarse];
        const double sa = m_s[coarse], step = m_step[coarse];
        stage.sa = part == 0 ? sa : sa + step * double(part);
        stage.sb = part + 1 == m_split[coarse] ? m_stageEnd[coarse] : sa + step * double(part + 1);
        return stage;
    }
    EndCaps CapsOf(const Path& path, StageSolver& solver, const Stage& stage) const;

    // The passes, chunk by chunk (see above).
    using ChunkRun = std::function<void(std::size_t chunk, StageSolver& solver, bool exact)>;
    using ChunkWork = std::function<void(std::size_t chunk, std::size_t worker)>;
    bool Parallel() const;
    std::size_t ChunkCount() const { return m_chunks.size() - 1; }
    void ForEachChunk(bool backwards, const ChunkRun& run,
                      const std::function<void(std::size_t)>& settle);
    void ForChunks(const ChunkWork& work);
    using StageWork = std::function<void(std::size_t from, std::size_t to, std::size_t worker)>;
    void ForStageBlocks(const StageWork& work);
    double BoundAt(const Path& path, StageSolver& solver, std::size_t coarse) const;
    EndCaps LastCaps(const Path& path, StageSolver& solver, std::size_t coarse) const;
    void Backward(const Path& path, Values& x);
    void Reach(const Path& path);
    void Forward(const Path& path, Values& x);
    double Emit(const Path& path, const Values& x, Timeline& timeline);
    // One coarse stage of each pass; `right` and `here` carry the speed bounds of the stage
    // the pass moves on to.
    double BackStage(const Path& path, StageSolver& solver, std::size_t k, double xEnd, double* out,
                     std::uint8_t* onReach, EndCaps& right) const;
    // `onSet` says whether x at the stage's start lies on the set there, and is left saying
    // whether x at its end does.
    double ForwardStage(const Path& path, StageSolver& solver, std::size_t k, double xStart,
                        const double* hi, double* out, bool& onSet) const;
    double ReachStage(const Path& path, StageSolver& solver, std::size_t k, double xStart,
                      EndCaps& here) const;
    // Runs of them over chunk c: from a given value at its end (start), or again from the true
    // one until it meets what the first run gave.
    void BackChunk(const Path& path, StageSolver& solver, std::size_t c, double xEnd, Values& x,
                   std::uint8_t* onReach, bool untilMet) const;
    void ForwardChunk(const Path& path, StageSolver& solver, std::size_t c, double xStart,
                      Values& x);
    void MendForward(const Path& path, std::size_t c, Values& x);
    void ReachChunk(const Path& path, StageSolver& solver, std::size_t c, double xStart,
                    bool untilMet);
    double EmitStages(const Path& path, const Values& x, std::size_t from, std::size_t to,
                      Timeline& timeline) const;
    std::size_t PhaseCount(const Path& path, std::size_t from, std::size_t to) const;

    const Settings& m_settings;
    std::size_t m_columns = 0;
    std::size_t m_totalPoints = 0;
    // The budget: how many points the coarse grids of the whole path hold, and how many the
    // splitting may add to them.
    const Path* m_path = nullptr;
    double m_coarseTotal = 0.0;
    double m_extraBudget = 0.0;
    double m_tolerance = 0.0;
    double m_maxSplit = double(kMaxSplit);
    // Per axis how many times its limits lie below the fastest axis's (see SetSlowAxes): only a
    // stage that a slow axis holds is also solved alone; and whether any axis is slow.
    std::vector<double> m_slowness;
    bool m_anySlow = false;
    // Per axis one over its acceleration limit and over its speed limit squared.
    std::vector<double> m_perAcceleration, m_perSpeedSquared;
    // The duration of the current piece on its coarse grid (see Refine).
    double m_coarseTime = 0.0;

    // Points of the coarse grid of the current piece: the element of the stage that starts
    // there, s in it, and hi (after the forward pass: the solution x).
    std::vector<std::uint32_t> m_element;
    std::vector<double> m_s;
    Values m_x;
    // The coarse grid's controllable sets and how fast each point can be reached.
    std::vector<double> m_hi;
    std::vector<double> m_reach;
    // How many parts each coarse stage is split into, the estimated losses of each (see
    // Refine), and where each coarse point lands on the split grid; the split grid's x (8 bytes
    // a point).
    std::vector<std::uint16_t> m_split, m_leanSplit;
    std::vector<double> m_error, m_errorAlone;
    std::vector<double> m_rampAfter, m_rampBefore;
    std::vector<std::uint16_t> m_least;
    std::vector<std::uint32_t> m_offset;
    std::vector<double> m_stageEnd, m_step; // per coarse stage: where it ends, its parts' length
    // Per coarse stage, where its parts are graded towards (NaN: even parts); there m_step holds
    // the log of the ratio of each part's distance from it to the one before.
    std::vector<double> m_focus;
    Values m_fine;
    // Per point of the grid the passes solve, whether going forwards from the set there ends the
    // interval after it on the next set (see BackStage).
    std::vector<std::uint8_t, LargeArrayAllocator<std::uint8_t>> m_onReach;
    std::vector<double> m_grades;
    // The chunks of the passes: the coarse stage each starts at, and the end.
    std::vector<std::size_t> m_chunks;

    // Scratch of each worker and the workers (only once a piece needs them); per chunk, the
    // guess it started from; per coarse stage, the set at its end while the forward pass
    // overwrites them, and the sets inside a stage worked out again.
    std::vector<std::unique_ptr<StageSolver>> m_solvers;
    std::vector<Scratch> m_scratch;
    std::vector<StageSolver::BezierBound> m_bounds; // per blend of the path
    // Per segment of the path, the bound on x and the largest acceleration along it (of its
    // lines, which the passes, the trials and the motion all ask for again and again).
    std::vector<double> m_lineRate, m_lineCap;
    std::unique_ptr<WorkerPool> m_pool;
    std::vector<double> m_guess, m_chunkTimes;
    std::vector<double> m_hiAt, m_sets;
    // Per worker the motion of a chunk; per chunk what it adds to the timeline and where.
    std::vector<Timeline> m_parts;
    struct Placed
    {
        std::size_t phases = 0, at = 0;
        double duration = 0.0, base = 0.0, total = 0.0;
        bool sound = true;
    };
    std::vector<Placed> m_placed;
};

} // namespace KMX
