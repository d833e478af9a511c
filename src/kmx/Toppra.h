#pragma once
// Time-optimal parameterisation by reachability analysis, in the state x = (ds/dt)^2 and the
// control u = d2s/dt2 (so dx/ds = 2u). A straight line has constant constraints and is one
// stage solved exactly: accelerate, cruise, decelerate. A blend is cut into intervals with
// constant u; every interval's acceleration constraints hold at both of its ends (and at its
// middle on arcs), which on the Bezier blend, where the axis accelerations are linear in s, makes
// them hold on the whole interval; the speed bounds at each grid point are set so that they hold
// over the intervals on either side.
//
// The backward pass computes, from the end at rest, the largest x from which the rest of the
// piece can still be followed (the controllable set [0, hi]); the forward pass then takes the
// largest control that stays inside those sets. With per-axis box limits each stage is a
// two-variable problem: every constraint bounds u between two lines in x, and the bound on x
// comes from pairs of a lower and an upper line (Fourier-Motzkin elimination); only the pairs
// that bind are visited. No allocation inside the passes: the per-piece arrays keep their
// capacity from piece to piece.
//
// The grid depends on the geometry only (the step, the turn per interval, a minimum count per
// blend, halving towards stops), never on the limits: raising a limit only widens every
// constraint, so it never lengthens the result.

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
    bool OverBudget() const override { return m_overBudget; }

    // Largest number of intervals on one blend; beyond it the step grows.
    static constexpr std::size_t kMaxBlendIntervals = 1u << 14;
    // Largest number of grid points of one trajectory (about 110 bytes each while it is built).
    static constexpr std::size_t kMaxGridPoints = 15000000;
    // Halvings of the grid towards a stop on a blend.
    static constexpr std::size_t kRestGrades = 16;

private:
    void BuildGrid(const Path& path, const Piece& piece);
    void AppendBlendGrid(std::uint32_t element, const BlendShape& shape, bool fromRest,
                         bool toRest);
    double StageEnd(const Path& path, std::size_t stage) const;
    const double* EndTangent(const Path& path, std::size_t stage);
    void SetTangents(const Path& path);
    void SetSpeedCaps(const Path& path);
    void SetBlendSpeedCaps(const Path& path, std::size_t stage);
    void Backward(const Path& path);
    double Forward(const Path& path, Timeline& timeline);

    void BuildBands(const Path& path, std::size_t stage, double hiNext);
    void AddAccelerationBands(const double* tangent, const double* curvature, double offset);
    double LargestFeasibleX() const;
    double LargestControl(double x) const;

    const Settings& m_settings;
    std::size_t m_columns = 0;
    // Axes whose speed bound is tighter than the path speed (the others cannot be reached).
    std::vector<std::size_t> m_speedAxes;
    std::size_t m_totalPoints = 0;
    bool m_overBudget = false;

    // Grid points of the current piece: the element of the stage that starts there and s in it.
    std::vector<std::uint32_t> m_element;
    std::vector<double> m_s;
    std::vector<double> m_xMax;    // speed bound at the point
    std::vector<double> m_hi;      // upper end of the controllable set
    std::vector<double> m_tangent; // dq/ds at the start of each blend stage, per axis

    // Bands slope x + low <= u <= slope x + high of the stage being solved.
    std::vector<double> m_slope, m_low, m_high;
    std::size_t m_count = 0;
    double m_xUpper = 0.0;
    std::vector<double> m_end, m_curvature, m_largest;
    std::uint32_t m_curvatureElement = std::uint32_t(-1);
};

} // namespace KMX
