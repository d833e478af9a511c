#include "Toppra.h"

#include "Limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KMX {

namespace {

// The reference grid on a blend (a refinement above 1, see Settings): besides the caller's step
// it bounds the turn of the tangent per interval and gives every blend a minimum number of
// intervals, each divided by the refinement.
constexpr double kBezierTurnStep = 0.025;
constexpr int kMinBlendIntervals = 8;
// On the arc the constraints are nonlinear in s between the checked points; their excess there
// shrinks with the square of the turn per interval, which every grid keeps below this.
constexpr double kArcTurnStep = 0.01;
// How far the coarse grid is split (with these values the dense programs of the benchmark and
// the test corpus stay within a few tenths of a percent of a converged grid):
// - the estimated loss of the whole piece at most this share of its time (at the default step
//   of 0.1; in proportion to the caller's step),
constexpr double kTimeTolerance = 3e-3;
// - and of no stage more than this share of its own time (what a stage loses also slows its
//   neighbours, long lines above all, more than the estimate sees);
constexpr double kLocalTolerance = 0.02;
// - a stage that ends below what the stage after it allows by more than this share (or starts
//   below what the stage before it does), and whose halves alone cannot tell why, is split to
//   follow its turn, at most kSlackTurn per part: above the speed its curvature allows at
//   constant speed, a blend can only be crossed with a control that follows its tangent.
constexpr double kSlack = 0.01;
constexpr double kSlackTurn = 0.05;
// Tangent components (of order 1) below this count as none; kShare is the part of the axis's
// acceleration then left for them.
constexpr double kNegligible = 1e-12;
constexpr double kShare = 1e-6;

// Time over an interval of unit length split in two halves with x at its start, middle and end
// (x linear on each half); the whole interval when middle is xb.
double IntervalTime(double xa, double middle, double xb)
{
    const double va = std::sqrt(xa), vm = std::sqrt(middle), vb = std::sqrt(xb);
    if (middle == xb)
        return 2.0 / (va + vb);
    return 1.0 / (va + vm) + 1.0 / (vm + vb);
}

std::size_t Intervals(double span, double step)
{
    const double count = std::ceil(span / step);
    return count < 1.0 ? 1 : std::size_t(std::min(count, 1e9));
}

// Bounds on x at the two ends of one interval that keep a speed component within V over the
// whole interval while x runs linearly between them: returned as factors of V^2. `from` and `to`
// are the component's magnitudes at the ends, `largest` its largest magnitude in between, and
// `linear` says that the magnitude stays below the straight line from `from` to `to`.
//
// The simple answer bounds both ends by V^2 / largest^2; it costs speed to first order where the
// component changes. Scaling each end's own bound V^2 / w^2 down by the largest value rho of
// w(tau)^2 ((1 - tau) / w_a^2 + tau / w_b^2) costs only to second order while w changes little,
// but without limit where w fades towards zero at one end. Either way the bounds are on x
// alone: a higher speed at one end never lowers what the other end may reach, the property the
// greedy forward pass relies on.
void SpeedFactors(double from, double to, double largest, bool linear, double& atStart,
                  double& atEnd)
{
    atStart = atEnd = largest > 0.0 ? 1.0 / (largest * largest) : kUnbounded;
    if (!linear || !(from > 0.0) || !(to > 0.0))
        return;
    const double r = to / from;
    if (!(r > 1e-12 && r < 1e12))
        return;
    const double k = r - 1.0;
    const double m = 1.0 / (r * r) - 1.0;
    // f(tau) = (1 + k tau)^2 (1 + m tau); f(0) = f(1) = 1; f' vanishes at tau = -(2k + m) / 3km.
    double rho = 1.0;
    if (k != 0.0 && m != 0.0) {
        const double tau = -(2.0 * k + m) / (3.0 * k * m);
        if (tau > 0.0 && tau < 1.0)
            rho = std::max(rho, (1.0 + k * tau) * (1.0 + k * tau) * (1.0 + m * tau));
    }
    // Keep the pair that leaves more of the two ends' own bounds (by their product): near
    // r = 1 the scaled one, where the component fades to nothing the simple one.
    if (1.0 / rho >= std::min(r, 1.0 / r)) {
        atStart = 1.0 / (from * from * rho);
        atEnd = 1.0 / (to * to * rho);
    }
}

} // namespace

ToppraTimer::ToppraTimer(const Settings& settings)
    : m_settings(settings), m_columns(settings.axisAcceleration.size()), m_slope(3 * m_columns + 1),
      m_low(3 * m_columns + 1), m_high(3 * m_columns + 1), m_first(m_columns), m_second(m_columns),
      m_curvature(m_columns), m_largest(m_columns), m_tangentAtZero(m_columns),
      m_bezierCurvature(m_columns), m_otherTangentAtZero(m_columns),
      m_otherBezierCurvature(m_columns), m_kept(3 * kKept * m_columns)
{
    ForgetKeptBands();
    m_tolerance = Tolerance(settings);
    // |dq_i/dt| <= |dq/dt|: an axis bound at or above the path speed never binds.
    for (std::size_t i = 0; i < m_columns; ++i)
        if (settings.axisVelocity[i] < settings.pathSpeed &&
            settings.axisVelocity[i] * settings.axisVelocity[i] < kUnbounded)
            m_speedAxes.push_back(i);
}

// The share of a piece's time its grid may cost: kTimeTolerance at the default step of 0.1, in
// proportion to the caller's step (a step ten times finer asks for a result ten times closer to
// the exact one).
double ToppraTimer::Tolerance(const Settings& settings)
{
    return std::clamp(kTimeTolerance * settings.stepSize / 0.1, 1e-9, 0.05);
}

bool ToppraTimer::Adaptive() const
{
    return m_settings.gridRefinement <= 1;
}

void ToppraTimer::Prepare(const Path& path)
{
    m_prepared = true;
    m_coarseTotal = double(path.Line().PointCount());
    for (std::size_t b = 0; b < path.BlendCount(); ++b)
        m_coarseTotal += double(CoarseIntervals(path.BlendAt(b)));
    m_extraBudget = std::max(0.0, double(m_settings.gridBudget) - m_coarseTotal);
}

double ToppraTimer::Time(const Path& path, const Piece& piece, Timeline& timeline)
{
    if (!m_prepared)
        Prepare(path);
    BuildGrid(path, piece);
    m_split.assign(m_s.size() - 1, 1);
    SetOffsets(path);
    Backward(path, m_x);
    // Only Bezier blends are split (arcs keep their even grid).
    const bool splits = Adaptive() && HasBezierBlend(path, piece);
    if (splits) {
        m_hi = m_x;
        Reach(path);
    }
    Forward(path, m_x);
    if (splits) {
        const double share = m_extraBudget * double(m_s.size()) / m_coarseTotal;
        if (Refine(path, std::size_t(share))) {
            ReleaseTrials();
            SetOffsets(path);
            m_fine.resize(m_offset.back() + 1);
            Backward(path, m_fine);
            m_totalPoints += m_fine.size();
            return Forward(path, m_fine, &timeline);
        }
        m_split.assign(m_s.size() - 1, 1);
        SetOffsets(path);
    }
    m_totalPoints += m_s.size();
    return Emit(path, m_x, timeline);
}

// What only the splitting needed, let go before the split grid of a long piece is solved: tens
// of bytes a coarse point. Short pieces keep it for the next one.
void ToppraTimer::ReleaseTrials()
{
    if (m_hi.capacity() < (std::size_t(1) << 16))
        return;
    for (std::vector<double>* values : {&m_hi, &m_reach, &m_error, &m_rampAfter, &m_rampBefore})
        std::vector<double>().swap(*values);
    std::vector<std::uint16_t>().swap(m_least);
}

bool ToppraTimer::HasBezierBlend(const Path& path, const Piece& piece)
{
    for (std::size_t e = piece.firstElement; e < piece.lastElement; ++e) {
        const Element& element = path.At(e);
        if (element.kind == ElementKind::Blend && path.Blend(element).type == PathType::Bezier)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The grid

std::size_t ToppraTimer::CoarseIntervals(const BlendShape& shape) const
{
    if (shape.type == PathType::Arc)
        return std::min(kMaxBlendIntervals,
                        std::max({Intervals(shape.theta, kArcTurnStep),
                                  Intervals(shape.Length(), m_settings.stepSize),
                                  std::size_t(kMinBlendIntervals)}));
    // The coarse grid on a Bezier blend is the blend: its splitting finds where it needs more.
    return 1;
}

void ToppraTimer::AppendReferenceGrid(const BlendShape& shape)
{
    const double length = shape.Length();
    const double refinement = double(std::max(1, m_settings.gridRefinement));
    const double step =
        std::max(m_settings.stepSize / refinement, length / double(kMaxBlendIntervals));
    if (shape.type == PathType::Arc) {
        const std::size_t count =
            std::max({Intervals(shape.theta, kArcTurnStep / refinement), Intervals(length, step),
                      std::size_t(kMinBlendIntervals * refinement)});
        for (std::size_t k = 0; k < count; ++k)
            m_s.push_back(length * double(k) / double(count));
        return;
    }
    // Equal turns first (the tangent turns fastest in the middle of a sharp corner), then each
    // of those split evenly in s to keep the step.
    const std::size_t turns = std::max(Intervals(shape.theta, kBezierTurnStep / refinement),
                                       std::size_t(kMinBlendIntervals * refinement));
    double from = 0.0;
    for (std::size_t k = 0; k < turns; ++k) {
        const double to = k + 1 == turns
                              ? length
                              : shape.ParameterAtTurn(shape.theta * double(k + 1) / double(turns));
        const std::size_t parts = Intervals(to - from, step);
        for (std::size_t p = 0; p < parts; ++p)
            m_s.push_back(from + (to - from) * double(p) / double(parts));
        from = to;
    }
}

void ToppraTimer::AppendBlendGrid(std::uint32_t element, const BlendShape& shape, bool fromRest,
                                  bool toRest)
{
    const std::size_t first = m_s.size();
    const double length = shape.Length();
    if (Adaptive() && shape.type == PathType::Bezier) {
        const std::size_t count = CoarseIntervals(shape);
        for (std::size_t k = 0; k < count; ++k)
            m_s.push_back(length * double(k) / double(count));
    } else {
        AppendReferenceGrid(shape);
    }
    // Next to a stop the speed changes fast: intervals of constant u would spread a short
    // acceleration over a long interval. Halving them towards the stop keeps that error small
    // wherever the speed levels off.
    const double refinement = double(std::max(1, m_settings.gridRefinement));
    const std::size_t grades = kRestGrades * std::size_t(refinement);
    const double ratio = std::pow(0.5, 1.0 / refinement);
    if (fromRest) {
        const double end = m_s.size() > first + 1 ? m_s[first + 1] : length;
        m_grades.clear();
        for (std::size_t g = grades; g > 0; --g)
            m_grades.push_back(end * std::pow(ratio, double(g)));
        m_s.insert(m_s.begin() + std::ptrdiff_t(first) + 1, m_grades.begin(), m_grades.end());
    }
    if (toRest) {
        const double start = m_s.back();
        for (std::size_t g = 1; g <= grades; ++g)
            m_s.push_back(length - (length - start) * std::pow(ratio, double(g)));
    }
    m_element.resize(m_s.size(), element);
}

void ToppraTimer::BuildGrid(const Path& path, const Piece& piece)
{
    m_element.clear();
    m_s.clear();
    m_lines = 0;
    for (std::size_t e = piece.firstElement; e < piece.lastElement; ++e) {
        const Element& element = path.At(e);
        if (element.kind == ElementKind::Line) {
            m_element.push_back(std::uint32_t(e));
            m_s.push_back(0.0);
            ++m_lines;
        } else {
            AppendBlendGrid(std::uint32_t(e), path.Blend(element), e == piece.firstElement,
                            e + 1 == piece.lastElement);
        }
    }
    m_element.push_back(std::uint32_t(piece.lastElement - 1));
    m_s.push_back(path.At(piece.lastElement - 1).length);
    m_x.resize(m_s.size());
}

// How many parts stage k of the solved coarse grid needs: try it split in two, from the solution
// at its ends, going forwards (how much higher its end could get) and backwards (how much higher
// its start could be and still brake in time). A gain counts only where the solution is held by
// that very stage going that way; elsewhere a higher bound changes nothing.
double ToppraTimer::ErrorOf(const Path& path, std::size_t k)
{
    const BlendShape& shape = path.Blend(path.At(m_element[k]));
    const double sa = m_s[k], sb = StageEnd(path, k), sm = 0.5 * (sa + sb);
    const double xa = m_x[k], xb = m_x[k + 1];
    const EndCaps left = IntervalCaps(shape, sa, sm);
    const EndCaps right = IntervalCaps(shape, sm, sb);
    // The bound at the middle as a fine grid would see it: the speed limits there, not what
    // they allow over both halves.
    const double capMiddle = PointCap(shape, sm);

    // Three ways the split could be faster over this interval: its middle could rise with its
    // ends where they are, or going forwards its end could rise (as far as its controllable
    // bound allows), or going backwards its start could (as far as it can be reached).
    const double forwardMiddle = StepForward(shape, sa, sm, xa, capMiddle, true);
    const double backMiddle = StepBack(shape, sm, sb, xb, capMiddle);
    const double hiEnd = m_hi[k + 1], reachStart = m_reach[k];
    // Where the solution already meets the bound on that side, the end (or start) cannot rise
    // and the trial is the first one.
    double freeEndMiddle = std::min(forwardMiddle, backMiddle), forwardEnd = xb;
    if (xb < hiEnd) {
        freeEndMiddle = std::min(forwardMiddle, StepBack(shape, sm, sb, hiEnd, capMiddle));
        forwardEnd = std::max(
            xb, std::min(StepForward(shape, sm, sb, freeEndMiddle, right.atEnd, true), hiEnd));
    }
    double freeStartMiddle = std::min(forwardMiddle, backMiddle), backStart = xa;
    if (xa < reachStart) {
        freeStartMiddle =
            std::min(backMiddle, StepForward(shape, sa, sm, reachStart, capMiddle, true));
        backStart = std::max(
            xa, std::min(StepBack(shape, sa, sm, freeStartMiddle, left.atStart), reachStart));
    }
    const double length = sb - sa;
    const double own = length * IntervalTime(xa, xb, xb);
    // A start or end that rises also speeds up the stage on that side (a long line above all).
    double saving = own - length * IntervalTime(xa, std::min(forwardMiddle, backMiddle), xb);
    // A rise carries on along a ramp: where the stages after (before) it accelerate (brake) as
    // hard as they can, each gets faster too.
    if (forwardEnd > xb) {
        double next = (forwardEnd - xb) * m_rampAfter[k + 1];
        if (k + 2 < m_s.size())
            next = std::max(next, StageTime(path, k + 1, xb, m_x[k + 2]) -
                                      StageTime(path, k + 1, forwardEnd, m_x[k + 2]));
        saving =
            std::max(saving, own - length * IntervalTime(xa, freeEndMiddle, forwardEnd) + next);
    }
    if (backStart > xa) {
        double before = (backStart - xa) * m_rampBefore[k];
        if (k > 0)
            before = std::max(before, StageTime(path, k - 1, m_x[k - 1], xa) -
                                          StageTime(path, k - 1, m_x[k - 1], backStart));
        saving =
            std::max(saving, own - length * IntervalTime(backStart, freeStartMiddle, xb) + before);
    }
    // Constant control loses time to first order in the interval's length: the split's gain
    // is about half of what the interval loses.
    if (!std::isfinite(own))
        return std::numeric_limits<double>::infinity(); // from rest to rest
    m_stuck = xb < hiEnd * (1.0 - kSlack) || xa < reachStart * (1.0 - kSlack);
    return 2.0 * std::max(saving, 0.0);
}

// What a rise of x at each coarse point would save along the ramp after and before it (per unit
// of x): the stages that follow it while each ends as fast as it can be reached (accelerating as
// hard as it may), and those before it while each starts as fast as it can brake from.
void ToppraTimer::SetRamps(const Path& path)
{
    const std::size_t points = m_s.size();
    m_rampAfter.assign(points, 0.0);
    m_rampBefore.assign(points, 0.0);
    // A stage of time T at squared speed x gets faster by T dx / 2x for a rise dx.
    const auto time = [&](std::size_t k) {
        const double t = StageTime(path, k, m_x[k], m_x[k + 1]) / (m_x[k] + m_x[k + 1]);
        return std::isfinite(t) ? t : 0.0;
    };
    for (std::size_t k = points - 1; k-- > 0;)
        if (m_x[k + 1] < m_hi[k + 1] * (1.0 - 1e-9))
            m_rampAfter[k] = time(k) + m_rampAfter[k + 1];
    for (std::size_t k = 1; k < points; ++k)
        if (m_x[k - 1] < m_reach[k - 1] * (1.0 - 1e-9))
            m_rampBefore[k] = time(k - 1) + m_rampBefore[k - 1];
}

// The time of coarse stage k from xa to xb (a line as fast as its bounds allow, where it can
// still get from one to the other; a blend stage with x linear).
double ToppraTimer::StageTime(const Path& path, std::size_t k, double xa, double xb) const
{
    const Element& element = path.At(m_element[k]);
    if (element.kind == ElementKind::Blend)
        return (StageEnd(path, k) - m_s[k]) * IntervalTime(xa, xb, xb);
    const double* direction = path.Line().Direction(element.index);
    const double rate = LineRate(m_settings, direction, m_columns);
    const double reach = 2.0 * rate * element.length;
    xa = std::min(xa, xb + reach);
    xb = std::min(xb, xa + reach);
    return Profile(element.length, xa, xb, LineSpeedCap(m_settings, direction, m_columns), rate)
        .Duration();
}

// Splits the stages of the solved coarse grid as far as they need, within `share` added points;
// false when none needs it.
bool ToppraTimer::Refine(const Path& path, std::size_t share)
{
    // An interval split in m parts loses about error / m. For a given number of added points
    // the total is least when m grows with the square root of the error: m_k = sqrt(e_k) S /
    // (tolerance T), with S the sum of the roots, keeps it near the tolerance's share of the
    // piece's time T.
    const std::size_t stages = m_s.size() - 1;
    SetRamps(path);
    m_error.assign(stages, 0.0);
    m_least.assign(stages, 1);
    double time = 0.0, roots = 0.0;
    for (std::size_t k = 0; k < stages; ++k) {
        const Element& element = path.At(m_element[k]);
        if (element.kind == ElementKind::Line) {
            const double* direction = path.Line().Direction(element.index);
            time += Profile(element.length, m_x[k], m_x[k + 1],
                            LineSpeedCap(m_settings, direction, m_columns),
                            LineRate(m_settings, direction, m_columns))
                        .Duration();
            continue;
        }
        const double sa = m_s[k], sb = StageEnd(path, k);
        const double here = (sb - sa) * IntervalTime(m_x[k], m_x[k + 1], m_x[k + 1]);
        if (std::isfinite(here))
            time += here;
        if (path.Blend(element).type != PathType::Bezier)
            continue;
        m_stuck = false;
        m_error[k] = ErrorOf(path, k);
        m_least[k] = 1;
        if (m_stuck) {
            // Held below what a side allows: halves may not tell why, a grid that follows the
            // turn can.
            const double turn = path.Blend(element).theta * (StageEnd(path, k) - m_s[k]) /
                                path.Blend(element).Length();
            m_least[k] = std::uint16_t(std::min(Intervals(turn, kSlackTurn), kMaxSplit));
        }
        if (std::isfinite(m_error[k]))
            roots += std::sqrt(m_error[k]);
    }
    if (!(roots > 0.0) &&
        std::none_of(m_error.begin(), m_error.end(), [](double e) { return std::isinf(e); }) &&
        std::all_of(m_least.begin(), m_least.end(), [](std::uint16_t n) { return n <= 1; }))
        return false;
    const double scale = roots / (m_tolerance * std::max(time, 1e-300));
    m_split.assign(stages, 1);
    std::size_t added = 0;
    for (std::size_t k = 0; k < stages; ++k) {
        if (!(m_error[k] > 0.0)) {
            m_split[k] = m_least[k];
            added += m_split[k] - 1u;
            continue;
        }
        double split =
            std::isinf(m_error[k]) ? double(kMaxSplit) : std::ceil(std::sqrt(m_error[k]) * scale);
        // However little a stage weighs in the piece, it keeps no more than kLocalTolerance of
        // its own time: what it loses also slows its neighbours, long lines above all.
        const double own = StageTime(path, k, m_x[k], m_x[k + 1]);
        if (own > 0.0 && std::isfinite(own))
            split = std::max(split, std::ceil(m_error[k] / (kLocalTolerance * own)));
        split = std::max(split, double(m_least[k]));
        m_split[k] = std::uint16_t(std::clamp(split, 1.0, double(kMaxSplit)));
        added += m_split[k] - 1u;
    }
    if (added == 0)
        return false;
    if (added > share) {
        // Over the budget: every split shrinks by the same factor, never below one part.
        const double factor = double(share) / double(added);
        for (std::uint16_t& split : m_split)
            split = std::uint16_t(1 + std::floor(double(split - 1u) * factor));
    }
    return true;
}

// Where each coarse point lands on the split grid.
void ToppraTimer::SetOffsets(const Path& path)
{
    const std::size_t stages = m_s.size() - 1;
    m_offset.resize(stages + 1);
    m_stageEnd.resize(stages);
    m_step.resize(stages);
    m_offset[0] = 0;
    for (std::size_t k = 0; k < stages; ++k) {
        m_offset[k + 1] = m_offset[k] + m_split[k];
        m_stageEnd[k] = StageEnd(path, k);
        m_step[k] = (m_stageEnd[k] - m_s[k]) / double(m_split[k]);
    }
}

// Part `part` of coarse stage k split in m_split[k] even parts.
// Where the bands at the end of part `part` of coarse stage k are taken (BuildBands): the point
// three parts on, worked out as the start of that part would be.
double ToppraTimer::StageEndAt(std::size_t k, std::size_t part) const
{
    return m_s[k] + m_step[k] * double(part + 3);
}

ToppraTimer::Stage ToppraTimer::StageAt(std::size_t k, std::size_t part) const
{
    Stage stage;
    stage.element = m_element[k];
    stage.sa = part == 0 ? m_s[k] : m_s[k] + m_step[k] * double(part);
    stage.sb = part + 1 == m_split[k] ? m_stageEnd[k] : m_s[k] + m_step[k] * double(part + 1);
    return stage;
}

// ---------------------------------------------------------------------------------------------
// Speed bounds

double ToppraTimer::StageEnd(const Path& path, std::size_t stage) const
{
    return m_element[stage + 1] == m_element[stage] ? m_s[stage + 1]
                                                    : path.At(m_element[stage]).length;
}

ToppraTimer::EndCaps ToppraTimer::CapsOf(const Path& path, const Stage& stage)
{
    const Element& element = path.At(stage.element);
    if (element.kind == ElementKind::Blend)
        return IntervalCaps(path.Blend(element), stage.sa, stage.sb);
    const double cap = LineSpeedCap(m_settings, path.Line().Direction(element.index), m_columns);
    return {cap, cap};
}

// The speed limits at one point of a blend as a bound on x.
double ToppraTimer::PointCap(const BlendShape& shape, double s)
{
    double cap = kUnbounded;
    if (shape.type == PathType::Bezier && !UseBezier(shape).capsMatter)
        return cap;
    if (!m_speedAxes.empty()) {
        shape.Derivatives(s, m_first.data(), nullptr);
        for (const std::size_t i : m_speedAxes) {
            const double w = std::fabs(m_first[i]);
            if (w > 0.0)
                cap = std::min(cap,
                               m_settings.axisVelocity[i] * m_settings.axisVelocity[i] / (w * w));
        }
    }
    const double pathLimit = m_settings.pathSpeed * m_settings.pathSpeed;
    if (pathLimit < kUnbounded) {
        const double w = shape.SpeedFactor(s);
        cap = std::min(cap, w > 0.0 ? pathLimit / (w * w) : kUnbounded);
    }
    return cap;
}

// Speed bounds as bounds on x at the two ends of an interval of a blend, valid over all of it
// while x runs linearly between them.
ToppraTimer::EndCaps ToppraTimer::IntervalCaps(const BlendShape& shape, double sa, double sb)
{
    EndCaps caps{kUnbounded, kUnbounded};
    const auto bound = [&](double limit, double atStart, double atEnd) {
        caps.atStart = std::min(caps.atStart, limit * atStart);
        caps.atEnd = std::min(caps.atEnd, limit * atEnd);
    };
    const bool arc = shape.type == PathType::Arc;
    const double pathLimit = m_settings.pathSpeed * m_settings.pathSpeed;
    if (m_speedAxes.empty() && !(pathLimit < kUnbounded))
        return caps;
    if (!arc && !UseBezier(shape).capsMatter)
        return caps;
    const double* first = m_first.data();
    const double* second = m_second.data();
    if (!m_speedAxes.empty()) {
        shape.Derivatives(sa, m_first.data(), nullptr);
        shape.Derivatives(sb, m_second.data(), nullptr);
        shape.MaxAbsTangent(sa, sb, m_largest.data());
    }
    // The arc's components are sinusoids: they exceed their chords by at most dphi^2 / 8.
    const double turn = arc ? (sb - sa) / shape.radius : 0.0;
    const double bulge = 0.125 * turn * turn;
    for (const std::size_t i : m_speedAxes) {
        const double wa = first[i], wb = second[i];
        double atStart = 0.0, atEnd = 0.0;
        SpeedFactors(std::fabs(wa) + bulge, std::fabs(wb) + bulge, m_largest[i], wa * wb > 0.0,
                     atStart, atEnd);
        const double limit = m_settings.axisVelocity[i] * m_settings.axisVelocity[i];
        bound(limit, atStart, atEnd);
    }
    if (!(pathLimit < kUnbounded))
        return caps;
    if (arc) {
        bound(pathLimit, 1.0, 1.0);
        return caps;
    }
    // |w| is convex along the Bezier blend: below its chord.
    const double normA = shape.SpeedFactor(sa);
    const double normB = shape.SpeedFactor(sb);
    double atStart = 0.0, atEnd = 0.0;
    SpeedFactors(normA, normB, std::max(normA, normB), true, atStart, atEnd);
    bound(pathLimit, atStart, atEnd);
    return caps;
}

// ---------------------------------------------------------------------------------------------
// The passes

// Stages of the split grid backwards from the end: the controllable sets, into x (one value per
// point of the split grid).
void ToppraTimer::Backward(const Path& path, std::vector<double>& x)
{
    ForgetKeptBands();
    const std::size_t coarse = m_s.size() - 1;
    x[m_offset[coarse]] = 0.0;
    Stage stage = StageAt(coarse - 1, m_split[coarse - 1] - 1u);
    EndCaps right = CapsOf(path, stage);
    for (std::size_t k = coarse; k-- > 0;) {
        for (std::size_t part = m_split[k]; part-- > 0;) {
            const std::size_t point = m_offset[k] + part;
            double xMax = right.atStart;
            EndCaps left{kUnbounded, kUnbounded};
            Stage before{};
            if (point > 0) {
                before = part > 0 ? StageAt(k, part - 1) : StageAt(k - 1, m_split[k - 1] - 1u);
                left = CapsOf(path, before);
                xMax = std::min(xMax, left.atEnd);
            }
            const Element& element = path.At(stage.element);
            if (element.kind == ElementKind::Line) {
                const double rate =
                    LineRate(m_settings, path.Line().Direction(element.index), m_columns);
                x[point] = std::min(xMax, x[point + 1] + 2.0 * rate * element.length);
            } else {
                // Going backwards a stage's start is the end of the stage three parts before.
                const BandKeys keys{point, point + 3, StageEndAt(k, part), part >= 3, false};
                x[point] =
                    StepBack(path.Blend(element), stage.sa, stage.sb, x[point + 1], xMax, &keys);
            }
            right = left;
            stage = before;
        }
    }
}

// How fast each point of the coarse grid can be reached from rest at the start of the piece,
// whatever follows.
void ToppraTimer::Reach(const Path& path)
{
    const std::size_t points = m_s.size();
    m_reach.resize(points);
    m_reach[0] = 0.0;
    EndCaps here = CapsOf(path, StageAt(0, 0));
    for (std::size_t k = 0; k + 1 < points; ++k) {
        double xMax = here.atEnd;
        EndCaps next{kUnbounded, kUnbounded};
        if (k + 2 < points) {
            next = CapsOf(path, StageAt(k + 1, 0));
            xMax = std::min(xMax, next.atStart);
        }
        const Element& element = path.At(m_element[k]);
        if (element.kind == ElementKind::Line) {
            const double rate =
                LineRate(m_settings, path.Line().Direction(element.index), m_columns);
            m_reach[k + 1] = std::min(xMax, m_reach[k] + 2.0 * rate * element.length);
        } else {
            m_reach[k + 1] =
                StepForward(path.Blend(element), m_s[k], StageEnd(path, k), m_reach[k], xMax, true);
        }
        here = next;
    }
}

// Overwrites the controllable sets in x with the solution, from rest at the start; with a
// timeline, appends each stage's motion to it as it goes and returns the piece's duration.
double ToppraTimer::Forward(const Path& path, std::vector<double>& x, Timeline* timeline)
{
    ForgetKeptBands();
    if (timeline)
        timeline->Reserve(timeline->Size() + PhaseCount(x.size()));
    double total = 0.0;
    x[0] = 0.0;
    for (std::size_t k = 0; k + 1 < m_s.size(); ++k) {
        for (std::size_t part = 0; part < m_split[k]; ++part) {
            const std::size_t point = m_offset[k] + part;
            const Stage stage = StageAt(k, part);
            const Element& element = path.At(stage.element);
            if (element.kind == ElementKind::Line) {
                const double* direction = path.Line().Direction(element.index);
                const double rate = LineRate(m_settings, direction, m_columns);
                x[point + 1] = std::min(x[point + 1], x[point] + 2.0 * rate * element.length);
                if (timeline)
                    total += timeline->AddProfile(
                        stage.element, 0.0, element.length, x[point], x[point + 1],
                        LineSpeedCap(m_settings, direction, m_columns), rate);
                continue;
            }
            // Going forwards a stage's end is the start of the stage three parts on.
            const BandKeys keys{point, point + 3, StageEndAt(k, part), false,
                                part + 3 < m_split[k]};
            x[point + 1] = StepForward(path.Blend(element), stage.sa, stage.sb, x[point],
                                       x[point + 1], false, &keys);
            if (timeline)
                total += timeline->AddUniform(stage.element, stage.sa, stage.sb - stage.sa,
                                              x[point], x[point + 1]);
        }
    }
    return total;
}

// The most phases the timeline gets from a solved grid of `points`: lines take up to three,
// blend intervals one.
std::size_t ToppraTimer::PhaseCount(std::size_t points) const
{
    return points - 1 + 2 * m_lines;
}

// The motion of the solved grid, stage by stage, appended to the timeline.
double ToppraTimer::Emit(const Path& path, const std::vector<double>& x, Timeline& timeline) const
{
    timeline.Reserve(timeline.Size() + PhaseCount(x.size()));
    double total = 0.0;
    for (std::size_t k = 0; k + 1 < m_s.size(); ++k) {
        for (std::size_t part = 0; part < m_split[k]; ++part) {
            const std::size_t point = m_offset[k] + part;
            const Stage stage = StageAt(k, part);
            const Element& element = path.At(stage.element);
            if (element.kind == ElementKind::Line) {
                const double* direction = path.Line().Direction(element.index);
                total +=
                    timeline.AddProfile(stage.element, 0.0, element.length, x[point], x[point + 1],
                                        LineSpeedCap(m_settings, direction, m_columns),
                                        LineRate(m_settings, direction, m_columns));
                continue;
            }
            total += timeline.AddUniform(stage.element, stage.sa, stage.sb - stage.sa, x[point],
                                         x[point + 1]);
        }
    }
    return total;
}

double ToppraTimer::StepBack(const BlendShape& shape, double sa, double sb, double hiEnd,
                             double capStart, const BandKeys* keys)
{
    if (!(sb > sa))
        return std::min(hiEnd, capStart); // no stretch to move over
    BuildBands(shape, sa, sb, capStart, keys);
    AddReachBand(sb - sa, hiEnd);
    return LargestFeasibleX();
}

// The trials and the reach may start above what the interval allows: with `lower` they start
// from the largest x up to xStart from which the interval can be followed at all.
double ToppraTimer::StepForward(const BlendShape& shape, double sa, double sb, double xStart,
                                double hiEnd, bool lower, const BandKeys* keys)
{
    const double delta = sb - sa;
    if (!(delta > 0.0))
        return std::min(xStart, hiEnd);
    BuildBands(shape, sa, sb, lower ? xStart : kUnbounded, keys);
    AddReachBand(delta, hiEnd);
    double least = 0.0, most = 0.0;
    ControlRange(xStart, least, most);
    if (lower && least > most) {
        xStart = LargestFeasibleX();
        ControlRange(xStart, least, most);
    }
    return std::clamp(xStart + 2.0 * delta * std::max(least, most), 0.0, hiEnd);
}

// ---------------------------------------------------------------------------------------------
// One stage

// The bands of axis i alone, for the cases where its term in u vanishes or all but does.
// |c_i x(s) + w_i u| <= A_i for axis i at a point where x(s) = x + offset * u, as a band for u.
void ToppraTimer::AddAxisBands(std::size_t i, const double* w, const double* c, double offset)
{
    const double limit = m_settings.axisAcceleration[i];
    const double beta = c[i] * offset + w[i];
    if (beta == 0.0) {
        if (c[i] != 0.0)
            m_xUpper = std::min(m_xUpper, limit / std::fabs(c[i]));
        return;
    }
    if (std::fabs(beta) <= kNegligible) {
        // The term in u all but vanishes here (an axis whose tangent component passes through
        // zero); as a band it would divide rounding errors by almost nothing. Split the limit
        // instead: |c x + beta u| <= |c| x + |beta| |u| with the turn within (1 - kShare) A and
        // the rest within kShare A, which binds only for absurd u.
        if (c[i] != 0.0)
            m_xUpper = std::min(m_xUpper, (1.0 - kShare) * limit / std::fabs(c[i]));
        const double half = kShare * limit / std::fabs(beta);
        if (std::isfinite(half)) {
            m_slope[m_count] = 0.0;
            m_low[m_count] = -half;
            m_high[m_count] = half;
            ++m_count;
        }
        return;
    }
    const double inverse = 1.0 / beta;
    const double half = limit * std::fabs(inverse);
    m_slope[m_count] = -c[i] * inverse;
    m_low[m_count] = -half;
    m_high[m_count] = half;
    ++m_count;
}

// The bands of every axis at one point.
void ToppraTimer::AddAccelerationBands(const double* w, const double* c, double offset)
{
    for (std::size_t i = 0; i < m_columns; ++i)
        AddAxisBands(i, w, c, offset);
}

// What the passes keep of the Bezier blend they work on. On it dq/ds = u1 + c s with c = d2q/ds2
// the same all along it. Any two axes i, j bound x without u: |c_i x + w_i u| <= A_i and
// |c_j x + w_j u| <= A_j give |c_i w_j - c_j w_i| x <= A_i |w_j| + A_j |w_i|, and
// c_i w_j - c_j w_i = c_i u1_j - c_j u1_i is the same all along the blend. Where that bound lies
// below every speed limit on the blend, the speed limits cannot bind there.
const ToppraTimer::BezierBlend& ToppraTimer::SwitchBezier(const BlendShape& shape)
{
    // Passes step back and forth between two neighbouring blends: keep the last two.
    if (m_otherBezier.shape == &shape) {
        std::swap(m_bezier, m_otherBezier);
        m_tangentAtZero.swap(m_otherTangentAtZero);
        m_bezierCurvature.swap(m_otherBezierCurvature);
        return m_bezier;
    }
    std::swap(m_bezier, m_otherBezier);
    m_tangentAtZero.swap(m_otherTangentAtZero);
    m_bezierCurvature.swap(m_otherBezierCurvature);
    m_bezier.shape = &shape;
    shape.Derivatives(0.0, m_tangentAtZero.data(), m_bezierCurvature.data());
    shape.MaxAbsTangent(0.0, shape.Length(), m_largest.data());
    const double* u1 = m_tangentAtZero.data();
    const double* c = m_bezierCurvature.data();
    const double* limits = m_settings.axisAcceleration.data();
    double bound = kUnbounded;
    for (std::size_t i = 0; i < m_columns; ++i) {
        for (std::size_t j = i + 1; j < m_columns; ++j) {
            const double cross = std::fabs(c[i] * u1[j] - c[j] * u1[i]);
            if (cross > 0.0)
                bound =
                    std::min(bound, (limits[i] * m_largest[j] + limits[j] * m_largest[i]) / cross);
        }
    }
    // The bound itself is only as good as its rounding.
    m_bezier.bound = std::min(kUnbounded, bound * (1.0 + 1e-12));
    const double pathLimit = m_settings.pathSpeed * m_settings.pathSpeed;
    m_bezier.capsMatter = pathLimit < kUnbounded && m_bezier.bound > pathLimit;
    for (const std::size_t i : m_speedAxes)
        if (m_largest[i] > 0.0 && m_bezier.bound * m_largest[i] * m_largest[i] >
                                      m_settings.axisVelocity[i] * m_settings.axisVelocity[i])
            m_bezier.capsMatter = true;
    return m_bezier;
}

// AddAccelerationBands at s on the Bezier blend in use.
void ToppraTimer::AddBezierBands(double at, std::size_t key, bool keep)
{
    const std::size_t first = m_count, n = m_columns;
    double* slope = m_slope.data() + first;
    double* low = m_low.data() + first;
    double* high = m_high.data() + first;
    m_count = first + n;
    if (key != kNoKey) {
        for (std::size_t r = 0; r < kKept; ++r) {
            if (m_keptKey[r] != key)
                continue;
            const double* kept = m_kept.data() + 3 * n * r;
            std::copy_n(kept, n, slope);
            std::copy_n(kept + n, n, low);
            std::copy_n(kept + 2 * n, n, high);
            m_xUpper = std::min(m_xUpper, m_keptUpper[r]);
            return;
        }
    }
    const double* limits = m_settings.axisAcceleration.data();
    const double* w0 = m_tangentAtZero.data();
    const double* c = m_bezierCurvature.data();
    // One band per axis in its own slot, without a branch; the rare axis whose term in u
    // all but vanishes is redone the careful way.
    double smallest = kUnbounded;
    for (std::size_t i = 0; i < n; ++i) {
        const double beta = w0[i] + c[i] * at;
        const double inverse = 1.0 / beta;
        const double half = limits[i] * std::fabs(inverse);
        slope[i] = -c[i] * inverse;
        low[i] = -half;
        high[i] = half;
        smallest = std::min(smallest, std::fabs(beta));
    }
    const double upperBefore = m_xUpper;
    m_xUpper = kUnbounded;
    if (smallest <= kNegligible) {
        for (std::size_t i = 0; i < n; ++i) {
            const double beta = w0[i] + c[i] * at;
            if (!(std::fabs(beta) <= kNegligible))
                continue;
            // Until AddAxisBands says otherwise the slot binds nothing.
            slope[i] = 0.0;
            low[i] = -kUnbounded;
            high[i] = kUnbounded;
            m_first[i] = beta;
            const std::size_t count = m_count;
            m_count = first + i;
            AddAxisBands(i, m_first.data(), c, 0.0);
            m_count = count;
        }
    }
    if (keep) {
        const std::size_t r = m_nextKept;
        m_nextKept = (m_nextKept + 1) % kKept;
        m_keptKey[r] = key;
        m_keptUpper[r] = m_xUpper;
        double* kept = m_kept.data() + 3 * n * r;
        std::copy_n(slope, n, kept);
        std::copy_n(low, n, kept + n);
        std::copy_n(high, n, kept + 2 * n);
    }
    m_xUpper = std::min(upperBefore, m_xUpper);
}

void ToppraTimer::ForgetKeptBands()
{
    std::fill(std::begin(m_keptKey), std::end(m_keptKey), kNoKey);
}

void ToppraTimer::BuildBands(const BlendShape& shape, double sa, double sb, double xUpper,
                             const BandKeys* keys)
{
    m_count = 0;
    m_xUpper = xUpper;
    const double delta = sb - sa;
    if (shape.type == PathType::Bezier) {
        // At the end the bands are those of c x(sb) + w(sb) u with x(sb) = x + 2 delta u: of
        // the tangent at sb + 2 delta. On an evenly split stretch that is the point three parts
        // on, whose bands a pass may have kept.
        m_xUpper = std::min(m_xUpper, UseBezier(shape).bound);
        if (keys) {
            AddBezierBands(sa, keys->start, keys->keepStart);
            AddBezierBands(keys->endAt, keys->end, keys->keepEnd);
        } else {
            AddBezierBands(sa, kNoKey, false);
            AddBezierBands(sb + 2.0 * delta, kNoKey, false);
        }
        return;
    }
    for (const double at : {0.0, 0.5, 1.0}) {
        shape.Derivatives(sa + at * delta, m_first.data(), m_curvature.data());
        AddAccelerationBands(m_first.data(), m_curvature.data(), 2.0 * at * delta);
    }
}

// The next point must land in its controllable set: 0 <= x + 2 delta u <= hiNext.
void ToppraTimer::AddReachBand(double delta, double hiNext)
{
    const double inverse = 0.5 / delta;
    m_slope[m_count] = -inverse;
    m_low[m_count] = 0.0;
    m_high[m_count] = hiNext * inverse;
    ++m_count;
}

// The largest x in [0, m_xUpper] for which some u lies in every band. x = 0 always can (u = 0),
// so the answer is the end of an interval starting at 0. Start from the top; while the highest
// lower line passes the lowest upper line, that pair alone rules out every x above the point
// where the two meet, so move there. Each pair is used at most once; in practice two or three
// steps end it.
double ToppraTimer::LargestFeasibleX() const
{
    double x = std::max(m_xUpper, 0.0);
    const double* slope = m_slope.data();
    const double* low = m_low.data();
    const double* high = m_high.data();
    const std::size_t count = m_count;
    // The pair that ended the last search is, in neighbouring stages, usually the one that
    // ends this one: its meeting point bounds every feasible x (a pair with slope_l > slope_h
    // allows nothing above it), so the search may start there.
    if (m_lastLowest < count && m_lastHighest < count) {
        const double d = slope[m_lastLowest] - slope[m_lastHighest];
        if (d > 0.0) {
            const double meet = (high[m_lastHighest] - low[m_lastLowest]) / d;
            if (meet >= 0.0 && meet < x)
                x = meet;
        }
    }
    for (std::size_t round = 0; round <= count * count; ++round) {
        std::size_t lowest = 0, highest = 0;
        double lower = slope[0] * x + low[0];
        double upper = slope[0] * x + high[0];
        for (std::size_t b = 1; b < count; ++b) {
            const double base = slope[b] * x;
            const double l = base + low[b], h = base + high[b];
            const bool raises = l > lower, lowers = h < upper;
            lower = raises ? l : lower;
            lowest = raises ? b : lowest;
            upper = lowers ? h : upper;
            highest = lowers ? b : highest;
        }
        if (lower <= upper + 1e-12 * (std::fabs(lower) + std::fabs(upper)))
            return x;
        m_lastLowest = lowest;
        m_lastHighest = highest;
        // slope_l x + low_l <= slope_h x + high_h holds below the meeting point only.
        const double d = slope[lowest] - slope[highest];
        if (!(d > 0.0))
            return 0.0;
        const double next = (high[highest] - low[lowest]) / d;
        if (!(next < x))
            return x;
        if (!(next > 0.0))
            return 0.0;
        x = next;
    }
    return x;
}

void ToppraTimer::ControlRange(double x, double& lower, double& upper) const
{
    lower = m_slope[0] * x + m_low[0];
    upper = m_slope[0] * x + m_high[0];
    for (std::size_t b = 1; b < m_count; ++b) {
        const double base = m_slope[b] * x;
        lower = std::max(lower, base + m_low[b]);
        upper = std::min(upper, base + m_high[b]);
    }
}

} // namespace KMX
