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

#include "PieceTimer.h"
#include "Settings.h"

#include <vector>

namespace KMX {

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

private:
    // The two bounds on x at the ends of one interval that keep every speed limit over it.
    struct EndCaps
    {
        double atStart;
        double atEnd;
    };
    // One stage of the split grid: an element and the stretch of it.
    struct Stage
    {
        std::uint32_t element;
        double sa, sb;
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
    double ErrorOf(const Path& path, std::size_t stage);
    double StageTime(const Path& path, std::size_t stage, double xa, double xb) const;
    void SetRamps(const Path& path);

    void SetOffsets(const Path& path);
    Stage StageAt(std::size_t coarse, std::size_t part) const;
    double StageEnd(const Path& path, std::size_t stage) const;
    EndCaps CapsOf(const Path& path, const Stage& stage);
    EndCaps IntervalCaps(const BlendShape& shape, double sa, double sb);
    double PointCap(const BlendShape& shape, double s);
    void Backward(const Path& path, std::vector<double>& x);
    void Reach(const Path& path);
    double Forward(const Path& path, std::vector<double>& x, Timeline* timeline = nullptr);
    double Emit(const Path& path, const std::vector<double>& x, Timeline& timeline) const;
    std::size_t PhaseCount(std::size_t points) const;

    // Bands a pass keeps for a later stage: by the point of the split grid they belong to.
    static constexpr std::size_t kNoKey = std::size_t(-1);
    struct BandKeys
    {
        std::size_t start, end;
        double endAt;
        bool keepStart, keepEnd;
    };
    void BuildBands(const BlendShape& shape, double sa, double sb, double xUpper,
                    const BandKeys* keys = nullptr);
    void ForgetKeptBands();
    double StageEndAt(std::size_t coarse, std::size_t part) const;
    void AddReachBand(double delta, double hiNext);
    void AddAccelerationBands(const double* tangent, const double* curvature, double offset);
    void AddBezierBands(double at, std::size_t key, bool keep);
    void AddAxisBands(std::size_t axis, const double* tangent, const double* curvature,
                      double offset);
    double LargestFeasibleX() const;
    void ControlRange(double x, double& lower, double& upper) const;
    // One interval of a blend: the largest x at its start from which x at its end can stay in
    // [0, hiEnd] (at most capStart), and the x reached at its end from xStart going as fast as
    // it can (at most hiEnd).
    double StepBack(const BlendShape& shape, double sa, double sb, double hiEnd, double capStart,
                    const BandKeys* keys = nullptr);
    double StepForward(const BlendShape& shape, double sa, double sb, double xStart, double hiEnd,
                       bool lower = false, const BandKeys* keys = nullptr);

    const Settings& m_settings;
    std::size_t m_columns = 0;
    // Axes whose speed bound is tighter than the path speed (the others cannot be reached).
    std::vector<std::size_t> m_speedAxes;
    std::size_t m_totalPoints = 0;
    // The budget: how many points the coarse grids of the whole path hold, and how many the
    // splitting may add to them.
    bool m_prepared = false;
    double m_coarseTotal = 0.0;
    double m_extraBudget = 0.0;
    double m_tolerance = 0.0;

    // Points of the coarse grid of the current piece: the element of the stage that starts
    // there, s in it, and hi (after the forward pass: the solution x).
    std::vector<std::uint32_t> m_element;
    std::vector<double> m_s;
    std::vector<double> m_x;
    std::size_t m_lines = 0; // line stages among them
    // The coarse grid's controllable sets and how fast each point can be reached.
    std::vector<double> m_hi;
    std::vector<double> m_reach;
    // How many even parts each coarse stage is split into, the estimated loss of each, and
    // where each coarse point lands on the split grid; the split grid's x (8 bytes a point).
    std::vector<std::uint16_t> m_split;
    std::vector<double> m_error;
    std::vector<double> m_rampAfter, m_rampBefore;
    bool m_stuck = false;
    std::vector<std::uint16_t> m_least;
    std::vector<std::uint32_t> m_offset;
    std::vector<double> m_stageEnd, m_step; // per coarse stage: where it ends, its parts' length
    std::vector<double> m_fine;
    std::vector<double> m_grades;

    // Bands slope x + low <= u <= slope x + high of the stage being solved.
    std::vector<double> m_slope, m_low, m_high;
    std::size_t m_count = 0;
    double m_xUpper = 0.0;
    // The pair of bands that ended the last search of LargestFeasibleX.
    mutable std::size_t m_lastLowest = std::size_t(-1), m_lastHighest = std::size_t(-1);
    std::vector<double> m_first, m_second, m_curvature, m_largest;
    // The Bezier blend in use: its tangent at 0 and curvature, the bound on x that any two
    // axes put on all of it, and whether a speed limit can bind on it at all.
    struct BezierBlend
    {
        const BlendShape* shape = nullptr;
        double bound = 0.0;
        bool capsMatter = true;
    };
    const BezierBlend& UseBezier(const BlendShape& shape)
    {
        return m_bezier.shape == &shape ? m_bezier : SwitchBezier(shape);
    }
    const BezierBlend& SwitchBezier(const BlendShape& shape);
    BezierBlend m_bezier, m_otherBezier;
    std::vector<double> m_tangentAtZero, m_bezierCurvature;
    std::vector<double> m_otherTangentAtZero, m_otherBezierCurvature;
    // Bands kept for a later stage of the same pass: key, what they bound x to, and the slopes,
    // lows and highs of each.
    static constexpr std::size_t kKept = 4;
    std::size_t m_keptKey[kKept];
    double m_keptUpper[kKept] = {};
    std::size_t m_nextKept = 0;
    std::vector<double> m_kept;
};

} // namespace KMX
