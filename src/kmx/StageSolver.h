#pragma once
// One stage of the reachability solver (see Toppra.h): the bounds on x that the speed limits set
// at the ends of an interval of a blend, and one step of the backward or the forward pass over
// one interval. Holds only scratch space and caches, each a pure function of what it caches: a
// step's result depends on its arguments alone, whichever steps this solver took before (the
// search of LargestFeasibleX may start from the pair that ended the last one, which can move
// its result within its rounding tolerance: ForgetLastPair makes a run of steps start afresh).
// The timer owns one solver per worker thread.

#include "Path.h"
#include "Settings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KMX {

class StageSolver
{
public:
    explicit StageSolver(const Settings& settings);

    // The two bounds on x at the ends of one interval that keep every speed limit over it.
    struct EndCaps
    {
        double atStart;
        double atEnd;
    };

    // Bands a pass keeps for a later stage: by the point of the split grid they belong to.
    static constexpr std::size_t kNoKey = std::size_t(-1);
    struct BandKeys
    {
        std::size_t start, end;
        double endAt;
        bool keepStart, keepEnd;
    };

    // Speed bounds as bounds on x at the two ends of an interval of a blend, valid over all of
    // it while x runs linearly between them.
    EndCaps IntervalCaps(const BlendShape& shape, double sa, double sb);
    // The speed limits at one point of a blend as a bound on x.
    double PointCap(const BlendShape& shape, double s);

    // One interval of a blend: the largest x at its start from which x at its end can stay in
    // [0, hiEnd] (at most capStart), and the x reached at its end from xStart going as fast as
    // it can (at most hiEnd).
    double StepBack(const BlendShape& shape, double sa, double sb, double hiEnd, double capStart,
                    const BandKeys* keys = nullptr);
    double StepForward(const BlendShape& shape, double sa, double sb, double xStart, double hiEnd,
                       bool lower = false, const BandKeys* keys = nullptr);
    // Whether at the x the last StepBack returned the lowest upper bound on u is the one that
    // lands the interval's end on hiEnd: going forwards from that x, the end is then hiEnd.
    bool EndedOnReach() const { return m_count > 0 && m_upperAt == m_count - 1; }
    // Steps over intervals of a Bezier blend that share their points, each point's bands worked
    // out once: PointBands writes those at s (PointBandsSize() values), and the steps take the
    // bands at an interval's start and at its end's point sb + 2 (sb - sa) (see BuildBands), with
    // the results StepBack and StepForward would give.
    std::size_t PointBandsSize() const { return 1 + 3 * m_columns; }
    void PointBands(const BlendShape& shape, double s, double* into);
    double StepBackBetween(const BlendShape& shape, const double* start, const double* end,
                           double delta, double hiEnd, double capStart);
    double StepForwardBetween(const double* start, const double* end, double delta, double xStart,
                              double hiEnd) const;

    // What the solver works out once per Bezier blend: the bound on x that any two axes put on
    // all of it, and whether a speed limit can bind on it at all.
    struct BezierBound
    {
        double bound = 0.0;
        bool capsMatter = true;
    };
    BezierBound BoundOf(const BlendShape& shape);
    // Takes those of the blends of `path` from `bounds` (one per blend, from BoundOf) instead of
    // working them out again; both outlive the solver's use of them.
    void UseBounds(const Path& path, const std::vector<BezierBound>& bounds);

    // The Bezier blend's tangent at 0 and its curvature (dq/ds = tangent + curvature s), into
    // `tangent` and `curvature` (Columns() values each): kept for the blend the solver works on.
    void BezierDerivatives(const BlendShape& shape, double* tangent, double* curvature);

    // Kept bands are keyed by the points of one grid: forgotten when a pass starts.
    void ForgetKeptBands();
    void ForgetLastPair() { m_lastLowest = m_lastHighest = std::size_t(-1); }

private:
    void BuildBands(const BlendShape& shape, double sa, double sb, double xUpper,
                    const BandKeys* keys = nullptr);
    void AddReachBand(double delta, double hiNext);
    void AddAccelerationBands(const double* tangent, const double* curvature, double offset);
    void AddBezierBands(double at, std::size_t key, bool keep);
    void AddAxisBands(std::size_t axis, const double* tangent, const double* curvature,
                      double offset);
    double LargestFeasibleX();
    void ControlRange(double x, double& lower, double& upper) const;

    const Settings& m_settings;
    std::size_t m_columns = 0;
    // Axes whose speed bound is tighter than the path speed (the others cannot be reached).
    std::vector<std::size_t> m_speedAxes;

    // Bands slope x + low <= u <= slope x + high of the stage being solved.
    std::vector<double> m_slope, m_low, m_high;
    std::size_t m_count = 0;
    double m_xUpper = 0.0;
    // The pair of bands that ended the last search of LargestFeasibleX, and the band that gave
    // the lowest upper bound on u at the x it returned (kNoKey where it did not end feasible).
    std::size_t m_lastLowest = std::size_t(-1), m_lastHighest = std::size_t(-1);
    std::size_t m_upperAt = kNoKey;
    std::vector<double> m_first, m_second, m_curvature, m_largest, m_magnitude;
    // The Bezier blend in use: its tangent at 0 and curvature, the bound on x that any two
    // axes put on all of it, and whether a speed limit can bind on it at all.
    struct BezierBlend : BezierBound
    {
        const BlendShape* shape = nullptr;
    };
    const BezierBlend& UseBezier(const BlendShape& shape)
    {
        return m_bezier.shape == &shape ? m_bezier : SwitchBezier(shape);
    }
    const BezierBlend& SwitchBezier(const BlendShape& shape);
    BezierBlend m_bezier, m_otherBezier;
    std::vector<double> m_tangentAtZero, m_bezierCurvature;
    std::vector<double> m_otherTangentAtZero, m_otherBezierCurvature;
    const Path* m_boundsPath = nullptr;
    const std::vector<BezierBound>* m_bounds = nullptr;
    // Bands kept for a later stage of the same pass: key, what they bound x to, and the slope,
    // low and high of each.
    static constexpr std::size_t kKept = 4;
    std::size_t m_keptKey[kKept];
    double m_keptUpper[kKept] = {};
    std::size_t m_nextKept = 0;
    std::vector<double> m_kept;
};

} // namespace KMX
