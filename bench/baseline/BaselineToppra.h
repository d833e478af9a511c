#pragma once
// FROZEN REFERENCE COPY, used only by bench_trajectory to time the library side by side with
// the reachability solver as it was before it tried each Bezier stage alone (its timer at commit
// 6f250a9). Not built into the library and never to be changed but for the two edits below, so
// that the benchmark keeps measuring against the same solver:
// - it lives in namespace KMX::Baseline (its class keeps its name);
// - its arrays of x over a grid ask for huge pages (Values), as the library's have since a later
//   change that is not about the trials: the comparison then weighs the trials alone.
// Its stage solver is frozen beside it (BaselineStageSolver.h); everything else it uses (the
// path, the limits, the time law, the workers) is the library's own, shared with the current
// solver.
//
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
// that bind are visited.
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
// after (before) it. Each interval is split in even parts by that estimate, the parts growing
// with the square root of its loss so that the piece as a whole loses about kTimeTolerance of
// its time; no interval keeps more than kLocalTolerance of its own; and one held below what its
// neighbours allow is split to follow its turn. The piece is solved again on that grid.
//
// Whatever the grid, every limit holds between its points: a coarser grid only costs time. The
// grid of a whole trajectory has a budget of points (Settings::gridBudget): beyond it every
// split shrinks by the same factor, and a program is never refused for its size. Storage per
// point of the split grid is one double; coarse points hold their element, s and a few bounds;
// tangents and speed bounds are computed where they are used, and the arrays keep their
// capacity from piece to piece.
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

#include "BaselineStageSolver.h"
#include "LargeArrays.h"
#include "PieceTimer.h"
#include "Settings.h"
#include "WorkerPool.h"

#include <functional>
#include <memory>
#include <vector>

namespace KMX::Baseline {

class ToppraTimer final : public PieceTimer
{
public:
    explicit ToppraTimer(const Settings& settings);

    double Time(const Path& path, const Piece& piece, Timeline& timeline) override;
    std::size_t GridPoints() const override { return m_totalPoints; }

    // Largest number of intervals one coarse interval is split into.
    static constexpr std::size_t kMaxSplit = 64;
    // Largest number of intervals on one blend of the reference grid (see Settings).
    static constexpr std::size_t kMaxBlendIntervals = 1u << 14;
    // Halvings of the grid towards a stop on a blend.
    static constexpr std::size_t kRestGrades = 16;
    // Points of the grid a chunk of the passes holds at least (see above).
    static constexpr std::size_t kChunkPoints = 1u << 15;

private:
    using Values = std::vector<double, LargeArrayAllocator<double>>;
    using EndCaps = StageSolver::EndCaps;
    using BandKeys = StageSolver::BandKeys;
    // One stage of the split grid: an element and the stretch of it.
    struct Stage
    {
        std::uint32_t element;
        double sa, sb;
    };
    // What trying a coarse stage split in two tells: about how much time it loses, and the
    // least number of parts it needs.
    struct Trial
    {
        double error;
        std::uint16_t least;
    };

    static double Tolerance(const Settings& settings);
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
    Trial TryStage(const Path& path, StageSolver& solver, std::size_t stage);
    double ErrorOf(const Path& path, StageSolver& solver, std::size_t stage, bool& stuck);
    double StageTime(const Path& path, std::size_t stage, double xa, double xb) const;
    void SetRamps(const Path& path);

    void SetOffsets(const Path& path);
    void SetChunks();
    void StartWorkers();
    Stage StageAt(std::size_t coarse, std::size_t part) const;
    double StageEnd(const Path& path, std::size_t stage) const;
    double StageEndAt(std::size_t coarse, std::size_t part) const;
    EndCaps CapsOf(const Path& path, StageSolver& solver, const Stage& stage) const;

    // The passes, chunk by chunk (see above).
    using ChunkRun = std::function<void(std::size_t chunk, StageSolver& solver, bool exact)>;
    using ChunkWork = std::function<void(std::size_t chunk, std::size_t worker)>;
    bool Parallel() const;
    std::size_t ChunkCount() const { return m_chunks.size() - 1; }
    void ForEachChunk(bool backwards, const ChunkRun& run,
                      const std::function<void(std::size_t)>& settle);
    void ForChunks(const ChunkWork& work);
    double BoundAt(const Path& path, StageSolver& solver, std::size_t coarse) const;
    EndCaps LastCaps(const Path& path, StageSolver& solver, std::size_t coarse) const;
    void Backward(const Path& path, Values& x);
    void Reach(const Path& path);
    void Forward(const Path& path, Values& x);
    double Emit(const Path& path, const Values& x, Timeline& timeline);
    // One coarse stage of each pass; `right` and `here` carry the speed bounds of the stage
    // the pass moves on to.
    double BackStage(const Path& path, StageSolver& solver, std::size_t k, double xEnd, double* out,
                     EndCaps& right) const;
    double ForwardStage(const Path& path, StageSolver& solver, std::size_t k, double xStart,
                        const double* hi, double* out) const;
    double ReachStage(const Path& path, StageSolver& solver, std::size_t k, double xStart,
                      EndCaps& here) const;
    // Runs of them over chunk c: from a given value at its end (start), or again from the true
    // one until it meets what the first run gave.
    void BackChunk(const Path& path, StageSolver& solver, std::size_t c, double xEnd, Values& x,
                   bool untilMet) const;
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

    // Points of the coarse grid of the current piece: the element of the stage that starts
    // there, s in it, and hi (after the forward pass: the solution x).
    std::vector<std::uint32_t> m_element;
    std::vector<double> m_s;
    Values m_x;
    // The coarse grid's controllable sets and how fast each point can be reached.
    std::vector<double> m_hi;
    std::vector<double> m_reach;
    // How many even parts each coarse stage is split into, the estimated loss of each, and
    // where each coarse point lands on the split grid; the split grid's x (8 bytes a point).
    std::vector<std::uint16_t> m_split;
    std::vector<double> m_error;
    std::vector<double> m_rampAfter, m_rampBefore;
    std::vector<std::uint16_t> m_least;
    std::vector<std::uint32_t> m_offset;
    std::vector<double> m_stageEnd, m_step; // per coarse stage: where it ends, its parts' length
    Values m_fine;
    std::vector<double> m_grades;
    // The chunks of the passes: the coarse stage each starts at, and the end.
    std::vector<std::size_t> m_chunks;

    // Scratch of each worker and the workers (only once a piece needs them); per chunk, the
    // guess it started from; per coarse stage, the set at its end while the forward pass
    // overwrites them, and the sets inside a stage worked out again.
    std::vector<std::unique_ptr<StageSolver>> m_solvers;
    std::vector<StageSolver::BezierBound> m_bounds; // per blend of the path
    std::unique_ptr<WorkerPool> m_pool;
    std::vector<double> m_guess;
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

} // namespace KMX::Baseline
