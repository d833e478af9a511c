#include "Toppra.h"

#include "Limits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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
// A stage solved alone is graded towards where an axis's tangent component vanishes when that
// lies within this many stage lengths beyond it (further out the parts would be all but even),
// and never closer to the stage than this share of its length.
constexpr double kFocusReach = 2.0;
constexpr double kFocusGap = 1e-3;
// An axis is slow when another axis's acceleration, or speed, is this many times its own. Where
// only axes whose limits lie closer bind, the halves alone place the grid within the tolerance;
// already at three or four times (a gantry whose rotary axes accelerate a quarter as fast as its
// linear ones) they may not where a slow axis binds.
constexpr double kApartRatio = 2.0;
// Where the binding axis is this many times slower than the fastest, its stages are solved alone
// whatever their halves tell; below it (a gantry's rotary axes a quarter as quick as its linear
// ones) only where the halves see something to win.
constexpr double kSteepRatio = 5.0;
// What the check of a split grid (see Toppra.h) leaves it to lose: this share of the tolerance.
constexpr double kCheckShare = 0.5;
// The most parts the check may give a coarse stage, in units of MaxSplit.
constexpr double kCheckSplit = 4.0;
// Time over an interval of unit length split in two halves with x at its start, middle and end
// (x linear on each half); the whole interval when middle is xb.
double IntervalTime(double xa, double middle, double xb)
{
    const double va = std::sqrt(xa), vm = std::sqrt(middle), vb = std::sqrt(xb);
    if (middle == xb)
        return 2.0 / (va + vb);
    return 1.0 / (va + vm) + 1.0 / (vm + vb);
}

// Point `part` of a stretch cut into parts graded towards `focus` (outside it) from its start
// sa: the distance from the focus changes by the factor exp(logRatio) from one point to the next.
double GradedPoint(double sa, double focus, double logRatio, std::size_t part)
{
    return focus + (sa - focus) * std::exp(logRatio * double(part));
}

double LogRatio(double sa, double sb, double focus, std::size_t parts)
{
    return std::log((sb - focus) / (sa - focus)) / double(parts);
}

std::size_t Intervals(double span, double step)
{
    const double count = std::ceil(span / step);
    return count < 1.0 ? 1 : std::size_t(std::min(count, 1e9));
}

} // namespace

ToppraTimer::ToppraTimer(const Settings& settings)
    : m_settings(settings), m_columns(settings.axisAcceleration.size())
{
    m_tolerance = Tolerance(settings);
    m_maxSplit = MaxSplit(settings);
    SetSlowAxes();
    m_solvers.push_back(std::make_unique<StageSolver>(settings));
    m_scratch.resize(1);
}

// The share of a piece's time its grid may cost: kTimeTolerance at the default step of 0.1, in
// proportion to the caller's step (a step ten times finer asks for a result ten times closer to
// the exact one).
double ToppraTimer::Tolerance(const Settings& settings)
{
    return std::clamp(kTimeTolerance * settings.stepSize / 0.1, 1e-9, 0.05);
}

// A step ten times finer asks for a result ten times closer to the exact one: the stages that
// need the most parts may take ten times as many (up to sixteen times).
double ToppraTimer::MaxSplit(const Settings& settings)
{
    return std::clamp(double(kMaxSplit) * 0.1 / settings.stepSize, double(kMaxSplit), 1024.0);
}

// How slow each axis is: how many times its acceleration, or speed (speeds the path speed caps
// count as equal), lies below the fastest axis's. Only where a slow axis (kApartRatio) binds can
// the speed climb steeply where a fast one leaves it free.
void ToppraTimer::SetSlowAxes()
{
    const auto most = [](const std::vector<double>& limits, double cap) {
        double largest = 0.0;
        for (const double limit : limits)
            if (std::isfinite(std::min(limit, cap)))
                largest = std::max(largest, std::min(limit, cap));
        return largest;
    };
    const double pathSpeed = m_settings.pathSpeed;
    const double fastest = most(m_settings.axisAcceleration, kUnbounded);
    const double quickest = most(m_settings.axisVelocity, pathSpeed);
    m_slowness.assign(m_columns, 1.0);
    m_perAcceleration.resize(m_columns);
    m_perSpeedSquared.resize(m_columns);
    for (std::size_t i = 0; i < m_columns; ++i) {
        m_perAcceleration[i] = 1.0 / m_settings.axisAcceleration[i];
        m_perSpeedSquared[i] = 1.0 / (m_settings.axisVelocity[i] * m_settings.axisVelocity[i]);
        m_slowness[i] = std::max({1.0, fastest / m_settings.axisAcceleration[i],
                                  quickest / std::min(m_settings.axisVelocity[i], pathSpeed)});
        m_anySlow = m_anySlow || m_slowness[i] >= kApartRatio;
    }
}

bool ToppraTimer::Adaptive() const
{
    return m_settings.gridRefinement <= 1 && !m_settings.evenGrid;
}

// Once per path: the budget, and what each Bezier blend bounds (in blocks on the workers, where
// the path is long enough to want them).
void ToppraTimer::Prepare(const Path& path)
{
    m_path = &path;
    m_coarseTotal = double(path.Line().PointCount());
    for (std::size_t b = 0; b < path.BlendCount(); ++b)
        m_coarseTotal += double(CoarseIntervals(path.BlendAt(b)));
    m_extraBudget = std::max(0.0, double(m_settings.gridBudget) - m_coarseTotal);
    const std::size_t blocks =
        (std::max(path.BlendCount(), path.Line().SegmentCount()) + kChunkPoints - 1) / kChunkPoints;
    if (blocks > 1)
        StartWorkers();
    m_bounds.assign(path.BlendCount(), {});
    const std::size_t segments = path.Line().SegmentCount();
    m_lineRate.resize(segments);
    m_lineCap.resize(segments);
    const auto block = [&](std::size_t first, std::size_t worker) {
        const std::size_t last = std::min(path.BlendCount(), (first + 1) * kChunkPoints);
        for (std::size_t b = first * kChunkPoints; b < last; ++b)
            if (path.BlendAt(b).type == PathType::Bezier)
                m_bounds[b] = m_solvers[worker]->BoundOf(path.BlendAt(b));
        const std::size_t lastLine = std::min(segments, (first + 1) * kChunkPoints);
        for (std::size_t line = first * kChunkPoints; line < lastLine; ++line) {
            const double* direction = path.Line().Direction(line);
            m_lineRate[line] = LineRate(m_settings, direction, m_columns);
            m_lineCap[line] = LineSpeedCap(m_settings, direction, m_columns);
        }
    };
    if (m_pool && blocks > 1)
        m_pool->Run(blocks, block);
    else
        for (std::size_t first = 0; first < blocks; ++first)
            block(first, 0);
    for (const std::unique_ptr<StageSolver>& solver : m_solvers)
        solver->UseBounds(path, m_bounds);
}

double ToppraTimer::Time(const Path& path, const Piece& piece, Timeline& timeline)
{
    if (m_path != &path)
        Prepare(path);
    BuildGrid(path, piece);
    m_split.assign(m_s.size() - 1, 1);
    m_focus.assign(m_s.size() - 1, kEven);
    SetOffsets(path);
    Backward(path, m_x);
    // Only Bezier blends are split (arcs keep their even grid).
    const bool splits = Adaptive() && HasBezierBlend(path, piece);
    if (splits) {
        m_hi.assign(m_x.begin(), m_x.end());
        Reach(path);
    }
    Forward(path, m_x);
    if (splits) {
        const std::size_t share = std::size_t(m_extraBudget * double(m_s.size()) / m_coarseTotal);
        if (Refine(path, share)) {
            ReleaseTrials();
            SolveSplit(path);
            const std::size_t mark = timeline.Size();
            const double start = timeline.EndTime();
            double duration = Emit(path, m_fine, timeline);
            if (m_coarseTime > kMovedRatio * duration && Check(path, share, duration)) {
                timeline.Truncate(mark, start);
                duration = Emit(path, m_fine, timeline);
            }
            m_totalPoints += m_fine.size();
            return duration;
        }
        m_split.assign(m_s.size() - 1, 1);
        m_focus.assign(m_s.size() - 1, kEven);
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
    for (std::vector<double>* values :
         {&m_hi, &m_reach, &m_error, &m_errorAlone, &m_rampAfter, &m_rampBefore})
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
    // At least a point per element and the grades next to the stops.
    const std::size_t least = piece.lastElement - piece.firstElement + 2 * kRestGrades + 1;
    m_element.reserve(least);
    m_s.reserve(least);
    for (std::size_t e = piece.firstElement; e < piece.lastElement; ++e) {
        const Element& element = path.At(e);
        if (element.kind == ElementKind::Line) {
            m_element.push_back(std::uint32_t(e));
            m_s.push_back(0.0);
        } else {
            AppendBlendGrid(std::uint32_t(e), path.Blend(element), e == piece.firstElement,
                            e + 1 == piece.lastElement);
        }
    }
    m_element.push_back(std::uint32_t(piece.lastElement - 1));
    m_s.push_back(path.At(piece.lastElement - 1).length);
    m_x.resize(m_s.size());
}

ToppraTimer::Trial ToppraTimer::TryStage(const Path& path, std::size_t worker, std::size_t k)
{
    StageSolver& solver = *m_solvers[worker];
    // Each trial starts afresh, so that it gives the same whichever ran before it.
    solver.ForgetLastPair();
    bool stuck = false;
    Trial trial{ErrorOf(path, solver, k, stuck), kNotAlone, 1, kEven};
    if (m_anySlow && std::isfinite(trial.error)) {
        const Binding binding = BindingOf(path, worker, k);
        // Where the binding axis is only a few times slower than the fastest, the speed cannot
        // climb far as its component fades: a stage whose halves see nothing to win has
        // nothing to win alone either.
        if (binding.axis < m_columns && m_slowness[binding.axis] >= kApartRatio &&
            (trial.error > 0.0 || m_slowness[binding.axis] >= kSteepRatio))
            trial.errorAlone = ErrorAlone(path, worker, k, binding, trial.focus);
    }
    if (stuck) {
        // Held below what a side allows: halves may not tell why, a grid that follows the turn
        // can.
        const BlendShape& shape = path.Blend(path.At(m_element[k]));
        const double turn = shape.theta * (StageEnd(path, k) - m_s[k]) / shape.Length();
        trial.least = std::uint16_t(std::min(Intervals(turn, kSlackTurn), kMaxSplit));
    }
    return trial;
}

// How many parts stage k of the solved coarse grid needs: try it split in two, from the solution
// at its ends, going forwards (how much higher its end could get) and backwards (how much higher
// its start could be and still brake in time). A gain counts only where the solution is held by
// that very stage going that way; elsewhere a higher bound changes nothing.
double ToppraTimer::ErrorOf(const Path& path, StageSolver& solver, std::size_t k, bool& stuck)
{
    const BlendShape& shape = path.Blend(path.At(m_element[k]));
    const double sa = m_s[k], sb = StageEnd(path, k), sm = 0.5 * (sa + sb);
    const double xa = m_x[k], xb = m_x[k + 1];
    const EndCaps left = solver.IntervalCaps(shape, sa, sm);
    const EndCaps right = solver.IntervalCaps(shape, sm, sb);
    // The bound at the middle as a fine grid would see it: the speed limits there, not what
    // they allow over both halves.
    const double capMiddle = solver.PointCap(shape, sm);

    // Three ways the split could be faster over this interval: its middle could rise with its
    // ends where they are, or going forwards its end could rise (as far as its controllable
    // bound allows), or going backwards its start could (as far as it can be reached).
    const double forwardMiddle = solver.StepForward(shape, sa, sm, xa, capMiddle, true);
    const double backMiddle = solver.StepBack(shape, sm, sb, xb, capMiddle);
    const double hiEnd = m_hi[k + 1], reachStart = m_reach[k];
    // Where the solution already meets the bound on that side, the end (or start) cannot rise
    // and the trial is the first one.
    double freeEndMiddle = std::min(forwardMiddle, backMiddle), forwardEnd = xb;
    if (xb < hiEnd) {
        freeEndMiddle = std::min(forwardMiddle, solver.StepBack(shape, sm, sb, hiEnd, capMiddle));
        forwardEnd = std::max(
            xb,
            std::min(solver.StepForward(shape, sm, sb, freeEndMiddle, right.atEnd, true), hiEnd));
    }
    double freeStartMiddle = std::min(forwardMiddle, backMiddle), backStart = xa;
    if (xa < reachStart) {
        freeStartMiddle =
            std::min(backMiddle, solver.StepForward(shape, sa, sm, reachStart, capMiddle, true));
        backStart =
            std::max(xa, std::min(solver.StepBack(shape, sa, sm, freeStartMiddle, left.atStart),
                                  reachStart));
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
    stuck = xb < hiEnd * (1.0 - kSlack) || xa < reachStart * (1.0 - kSlack);
    return 2.0 * std::max(saving, 0.0);
}

// How much Bezier stage k of the solved coarse grid loses, from solving it alone on kTrialParts
// parts and on twice as many, each time free to start as fast as what comes before it allows and
// to end as fast as what follows allows (the neighbours' bounds, not its own, which are what the
// parts change). Constant control loses about E / m over m parts: E is the result. `focus` says
// how the parts are spread (see GradingOf).
double ToppraTimer::ErrorAlone(const Path& path, std::size_t worker, std::size_t k,
                               const Binding& binding, double& focus)
{
    StageSolver& solver = *m_solvers[worker];
    const double startMax = ReachBefore(path, solver, k), endMax = BoundAfter(path, solver, k);
    focus = GradingOf(path, worker, k, binding);
    SetAlonePoints(path, worker, k, focus);
    const Alone coarse = SolveAlone(path, worker, k, 2, startMax, endMax);
    const Alone fine = SolveAlone(path, worker, k, 1, startMax, endMax);
    if (!std::isfinite(coarse.time) || !std::isfinite(fine.time))
        return 0.0;
    double saving = coarse.time - fine.time;
    if (fine.xEnd > coarse.xEnd)
        saving += (fine.xEnd - coarse.xEnd) * m_rampAfter[k + 1];
    if (fine.xStart > coarse.xStart)
        saving += (fine.xStart - coarse.xStart) * m_rampBefore[k];
    return std::max(0.0, 2.0 * double(kTrialParts) * saving);
}

// Which axis is nearest its limits at the ends of stage k of the solved coarse grid. Leaves the
// blend's tangent at 0 and its curvature in the worker's scratch (see GradingOf).
ToppraTimer::Binding ToppraTimer::BindingOf(const Path& path, std::size_t worker, std::size_t k)
{
    const BlendShape& shape = path.Blend(path.At(m_element[k]));
    const double sa = m_s[k], sb = StageEnd(path, k), length = sb - sa;
    const double xa = m_x[k], xb = m_x[k + 1], u = (xb - xa) / (2.0 * length);
    // Along the Bezier blend dq/ds = u1 + c s, so axis i's acceleration at the ends is
    // c_i x + (u1_i + c_i s) u.
    std::vector<double>& derivatives = m_scratch[worker].derivatives;
    derivatives.resize(2 * m_columns);
    double* u1 = derivatives.data();
    double* c = u1 + m_columns;
    m_solvers[worker]->BezierDerivatives(shape, u1, c);
    double nearest = 0.0;
    Binding binding{m_columns, false};
    for (std::size_t i = 0; i < m_columns; ++i) {
        const double wa = u1[i] + c[i] * sa, wb = u1[i] + c[i] * sb;
        const double accShare =
            std::max(std::fabs(c[i] * xa + wa * u), std::fabs(c[i] * xb + wb * u)) *
            m_perAcceleration[i];
        const double speedShare = std::max(xa * wa * wa, xb * wb * wb) * m_perSpeedSquared[i];
        const double share = std::max(accShare, speedShare);
        if (share > nearest) {
            nearest = share;
            binding = {i, speedShare > accShare};
        }
    }
    return binding;
}

// How the parts of Bezier stage k are best spread: the binding axis's constraints change along
// the stage in proportion to its tangent component. Where that component vanishes just beyond
// the stage (at s = -u1_i / c_i), the parts are graded towards that point; otherwise they are
// even. Reads the derivatives BindingOf left.
double ToppraTimer::GradingOf(const Path& path, std::size_t worker, std::size_t k,
                              const Binding& binding)
{
    const double sa = m_s[k], sb = StageEnd(path, k), length = sb - sa;
    const double* u1 = m_scratch[worker].derivatives.data();
    const double* c = u1 + m_columns;
    const std::size_t axis = binding.axis;
    if (axis == m_columns || c[axis] == 0.0 || binding.bySpeed)
        return kEven;
    const double zero = -u1[axis] / c[axis];
    if (zero <= sa && sa - zero < kFocusReach * length)
        return std::min(zero, sa - kFocusGap * length);
    if (zero >= sb && zero - sb < kFocusReach * length)
        return std::max(zero, sb + kFocusGap * length);
    return kEven;
}

// The points of Bezier stage k solved alone (see ErrorAlone): 2 kTrialParts parts graded towards
// `focus`, whose every other point makes the coarser grid, into the worker's scratch; the bands
// each of them needs are worked out as they are first asked for (AloneBands).
void ToppraTimer::SetAlonePoints(const Path& path, std::size_t worker, std::size_t k, double focus)
{
    Scratch& scratch = m_scratch[worker];
    const double sa = m_s[k], sb = StageEnd(path, k);
    constexpr std::size_t parts = 2 * kTrialParts;
    scratch.even = std::isnan(focus);
    const double logRatio = scratch.even ? 0.0 : LogRatio(sa, sb, focus, parts);
    for (std::size_t p = 0; p < parts; ++p)
        scratch.s[p] = scratch.even ? sa + (sb - sa) * double(p) / double(parts)
                                    : GradedPoint(sa, focus, logRatio, p);
    scratch.s[parts] = sb;
    scratch.bands.resize(kAloneBands * m_solvers[worker]->PointBandsSize());
    std::fill(std::begin(scratch.have), std::end(scratch.have), false);
}

// The bands at the start of the part from point `from` to point `to` of the stage solved alone,
// or (`atEnd`) those its end takes: on even parts the point as many parts on again as the part
// is long and a part more (BuildBands), which other parts share; elsewhere its own.
const double* ToppraTimer::AloneBands(const BlendShape& shape, std::size_t worker, std::size_t from,
                                      std::size_t to, bool atEnd)
{
    Scratch& scratch = m_scratch[worker];
    constexpr std::size_t parts = 2 * kTrialParts;
    std::size_t slot = from;
    double at = scratch.s[from];
    if (atEnd) {
        const double delta = scratch.s[to] - scratch.s[from];
        at = scratch.s[to] + 2.0 * delta;
        if (scratch.even) {
            slot = to + 2 * (to - from);
            at = slot <= parts ? scratch.s[slot]
                               : scratch.s[0] + (scratch.s[parts] - scratch.s[0]) * double(slot) /
                                                    double(parts);
        } else {
            // Graded parts: one slot per part of either grid, after the points.
            slot = kAloneBands - parts - kTrialParts + (to - from == 1 ? from : parts + from / 2);
        }
    }
    StageSolver& solver = *m_solvers[worker];
    double* bands = scratch.bands.data() + slot * solver.PointBandsSize();
    if (!scratch.have[slot]) {
        solver.PointBands(shape, at, bands);
        scratch.have[slot] = true;
    }
    return bands;
}

// Bezier stage k alone on the points SetAlonePoints set, every `stride`-th of them: the backward
// pass from endMax at its end, then the forward pass from as high as startMax at its start.
ToppraTimer::Alone ToppraTimer::SolveAlone(const Path& path, std::size_t worker, std::size_t k,
                                           std::size_t stride, double startMax, double endMax)
{
    StageSolver& solver = *m_solvers[worker];
    Scratch& scratch = m_scratch[worker];
    const BlendShape& shape = path.Blend(path.At(m_element[k]));
    const std::size_t parts = 2 * kTrialParts / stride;
    const auto at = [&](std::size_t p) { return scratch.s[p * stride]; };
    std::array<double, 2 * kTrialParts> capStart{}, capEnd{};
    std::array<double, 2 * kTrialParts + 1> hi{};
    for (std::size_t p = 0; p < parts; ++p) {
        const EndCaps caps = solver.IntervalCaps(shape, at(p), at(p + 1));
        capStart[p] = caps.atStart;
        capEnd[p] = caps.atEnd;
    }
    const auto bands = [&](std::size_t p, bool atEnd) {
        return AloneBands(shape, worker, p * stride, (p + 1) * stride, atEnd);
    };
    solver.ForgetLastPair();
    hi[parts] = std::min(endMax, capEnd[parts - 1]);
    for (std::size_t p = parts; p-- > 0;) {
        const double cap = p > 0 ? std::min(capStart[p], capEnd[p - 1]) : capStart[p];
        hi[p] = solver.StepBackBetween(shape, bands(p, false), bands(p, true), at(p + 1) - at(p),
                                       hi[p + 1], cap);
    }
    Alone alone{0.0, std::min(startMax, hi[0]), 0.0};
    double x = alone.xStart;
    for (std::size_t p = 0; p < parts; ++p) {
        const double delta = at(p + 1) - at(p);
        const double next =
            solver.StepForwardBetween(bands(p, false), bands(p, true), delta, x, hi[p + 1]);
        alone.time += delta * IntervalTime(x, next, next);
        x = next;
    }
    alone.xEnd = x;
    return alone;
}

// The bound at coarse point k + 1 that the stages after it set, without stage k's own caps.
double ToppraTimer::BoundAfter(const Path& path, StageSolver& solver, std::size_t k) const
{
    const std::size_t next = k + 1;
    if (next + 1 >= m_s.size())
        return 0.0; // the piece ends at rest
    const Element& element = path.At(m_element[next]);
    if (element.kind == ElementKind::Line) {
        return std::min(m_lineCap[element.index],
                        m_hi[next + 1] + 2.0 * m_lineRate[element.index] * element.length);
    }
    const EndCaps caps = CapsOf(path, solver, StageAt(next, 0));
    solver.ForgetLastPair();
    return solver.StepBack(path.Blend(element), m_s[next], StageEnd(path, next), m_hi[next + 1],
                           caps.atStart);
}

// How fast coarse point k can be reached through the stages before it, without stage k's own
// caps.
double ToppraTimer::ReachBefore(const Path& path, StageSolver& solver, std::size_t k) const
{
    if (k == 0)
        return 0.0; // the piece starts at rest
    const std::size_t before = k - 1;
    const Element& element = path.At(m_element[before]);
    if (element.kind == ElementKind::Line) {
        return std::min(m_lineCap[element.index],
                        m_reach[before] + 2.0 * m_lineRate[element.index] * element.length);
    }
    const EndCaps caps = CapsOf(path, solver, StageAt(before, 0));
    solver.ForgetLastPair();
    return solver.StepForward(path.Blend(element), m_s[before], StageEnd(path, before),
                              m_reach[before], caps.atEnd, true);
}

// What a rise of x at each coarse point would save along the ramp after and before it (per unit
// of x): the stages that follow it while each ends as fast as it can be reached (accelerating as
// hard as it may), and those before it while each starts as fast as it can brake from.
void ToppraTimer::SetRamps(const Path& path)
{
    const std::size_t points = m_s.size();
    m_rampAfter.assign(points, 0.0);
    m_rampBefore.assign(points, 0.0);
    // A stage of time T at squared speed x gets faster by T dx / 2x for a rise dx: that rate of
    // each stage first (in m_rampAfter), then the sums along the ramps.
    ForChunks([&](std::size_t c, std::size_t) {
        for (std::size_t k = m_chunks[c]; k < m_chunks[c + 1]; ++k) {
            const double t = StageTime(path, k, m_x[k], m_x[k + 1]) / (m_x[k] + m_x[k + 1]);
            m_rampAfter[k] = std::isfinite(t) ? t : 0.0;
        }
    });
    for (std::size_t k = 1; k < points; ++k)
        if (m_x[k - 1] < m_reach[k - 1] * (1.0 - 1e-9))
            m_rampBefore[k] = m_rampAfter[k - 1] + m_rampBefore[k - 1];
    for (std::size_t k = points - 1; k-- > 0;)
        m_rampAfter[k] =
            m_x[k + 1] < m_hi[k + 1] * (1.0 - 1e-9) ? m_rampAfter[k] + m_rampAfter[k + 1] : 0.0;
}

// The time of coarse stage k from xa to xb (a line as fast as its bounds allow, where it can
// still get from one to the other; a blend stage with x linear).
double ToppraTimer::StageTime(const Path& path, std::size_t k, double xa, double xb) const
{
    const Element& element = path.At(m_element[k]);
    if (element.kind == ElementKind::Blend)
        return (StageEnd(path, k) - m_s[k]) * IntervalTime(xa, xb, xb);
    const double rate = m_lineRate[element.index];
    const double reach = 2.0 * rate * element.length;
    xa = std::min(xa, xb + reach);
    xb = std::min(xb, xa + reach);
    return Profile(element.length, xa, xb, m_lineCap[element.index], rate).Duration();
}

// Calls visit(stage, element, point) for each part of coarse stages [from, to) of the grid, in
// order, `point` being the grid point it starts at.
template <class Visit>
void ToppraTimer::ForEachPart(const Path& path, std::size_t from, std::size_t to,
                              Visit&& visit) const
{
    for (std::size_t k = from; k < to; ++k) {
        const bool even = !Graded(k);
        for (std::size_t part = 0; part < m_split[k]; ++part) {
            const Stage stage = even ? EvenStageAt(k, part) : GradedStageAt(k, part);
            visit(stage, path.At(stage.element), m_offset[k] + part);
        }
    }
}

// The time of coarse stages [from, to) of the solved split grid: what Emit gives them.
double ToppraTimer::PartsTime(const Path& path, const Values& x, std::size_t from,
                              std::size_t to) const
{
    double total = 0.0;
    ForEachPart(path, from, to, [&](const Stage& stage, const Element& element, std::size_t at) {
        if (element.kind == ElementKind::Line)
            total += Profile(element.length, x[at], x[at + 1], m_lineCap[element.index],
                             m_lineRate[element.index])
                         .Duration();
        else
            total += (stage.sb - stage.sa) * IntervalTime(x[at], x[at + 1], x[at + 1]);
    });
    return total;
}

// The duration of the piece solved on the split grid, chunk by chunk.
double ToppraTimer::SolvedTime(const Path& path, const Values& x)
{
    m_chunkTimes.assign(ChunkCount(), 0.0);
    ForChunks([&](std::size_t c, std::size_t) {
        m_chunkTimes[c] = PartsTime(path, x, m_chunks[c], m_chunks[c + 1]);
    });
    double total = 0.0;
    for (const double time : m_chunkTimes)
        total += time;
    return total;
}

// Splits the stages of the solved coarse grid as far as they need, within `share` added points;
// false when none needs it.
bool ToppraTimer::Refine(const Path& path, std::size_t share)
{
    // The trials see two kinds of loss. What solving a stage alone on more parts gains falls off
    // slowly (about errorAlone / m: constant control on a limit that changes all along it), and
    // so, taken conservatively, does what splitting a stage that was not solved alone in two
    // gains. What splitting a stage solved alone in two gains falls off fast (about error / m^2:
    // a profile that bends where one interval cannot; its slow loss is the other estimate's).
    // For a given number of added points the total over the piece is least with m_k growing
    // with the square root of a slow loss E_k, m_k = sqrt(E_k) S / tolerance with S the sum of
    // the roots, or with the cube root of a fast one, m_k = E_k^(1/3) C with
    // C = sqrt(sum E^(1/3) / tolerance). Where stages were solved alone each kind gets half the
    // tolerance; elsewhere the slow kind gets all of it, which keeps the grid lean.
    const std::size_t stages = m_s.size() - 1;
    SetRamps(path);
    m_error.assign(stages, 0.0);
    m_errorAlone.assign(stages, kNotAlone);
    m_least.assign(stages, 1);
    m_focus.assign(stages, kEven);
    ForStageBlocks([&](std::size_t from, std::size_t to, std::size_t worker) {
        for (std::size_t k = from; k < to; ++k) {
            const Element& element = path.At(m_element[k]);
            if (element.kind == ElementKind::Line || path.Blend(element).type != PathType::Bezier)
                continue;
            const Trial trial = TryStage(path, worker, k);
            m_error[k] = trial.error;
            m_errorAlone[k] = trial.errorAlone;
            m_least[k] = trial.least;
            m_focus[k] = trial.focus;
        }
    });
    double time = 0.0, cubeRoots = 0.0, roots = 0.0;
    bool anyAlone = false;
    for (std::size_t k = 0; k < stages; ++k) {
        const Element& element = path.At(m_element[k]);
        if (element.kind == ElementKind::Line) {
            time += Profile(element.length, m_x[k], m_x[k + 1], m_lineCap[element.index],
                            m_lineRate[element.index])
                        .Duration();
            continue;
        }
        const double sa = m_s[k], sb = StageEnd(path, k);
        const double here = (sb - sa) * IntervalTime(m_x[k], m_x[k + 1], m_x[k + 1]);
        if (std::isfinite(here))
            time += here;
        if (!std::isfinite(m_error[k]))
            continue;
        if (SolvedAlone(k)) {
            anyAlone = true;
            cubeRoots += std::cbrt(m_error[k]);
            roots += std::sqrt(m_errorAlone[k]);
        } else {
            roots += std::sqrt(m_error[k]);
        }
    }
    m_coarseTime = time;
    if (!(cubeRoots > 0.0) && !(roots > 0.0) &&
        std::none_of(m_error.begin(), m_error.end(), [](double e) { return std::isinf(e); }) &&
        std::all_of(m_least.begin(), m_least.end(), [](std::uint16_t n) { return n <= 1; }))
        return false;
    const double tolerated = m_tolerance * std::max(time, 1e-300);
    const double fast = anyAlone ? 0.5 * tolerated : 0.0;
    // The parts each stage wants, kept in m_error (its estimate is not needed any more).
    Want(path, anyAlone ? std::sqrt(cubeRoots / fast) : 0.0, roots / (tolerated - fast));
    return SplitWithin(share, m_maxSplit) > 0;
}

// The parts each stage wants, into m_error (see Refine): `perRoot` parts per square root of a
// slow loss, `perCubeRoot` per cube root of a fast one.
void ToppraTimer::Want(const Path& path, double perCubeRoot, double perRoot)
{
    for (std::size_t k = 0; k + 1 < m_s.size(); ++k) {
        const double error = m_error[k];
        double wanted = double(m_least[k]);
        if (std::isinf(error)) {
            wanted = m_maxSplit;
        } else if (!SolvedAlone(k)) {
            if (error > 0.0) {
                wanted = std::max(wanted, std::ceil(std::sqrt(error) * perRoot));
                // However little a stage weighs in the piece, it keeps no more than
                // kLocalTolerance of its own time: what it loses also slows its neighbours, long
                // lines above all.
                const double own = StageTime(path, k, m_x[k], m_x[k + 1]);
                if (own > 0.0 && std::isfinite(own))
                    wanted = std::max(wanted, std::ceil(error / (kLocalTolerance * own)));
            }
        } else if (const double alone = m_errorAlone[k]; error > 0.0 || alone > 0.0) {
            wanted = std::max({wanted, std::cbrt(error) * perCubeRoot, std::sqrt(alone) * perRoot});
            // Here both kinds share kLocalTolerance (see above).
            const double own = 0.5 * kLocalTolerance * StageTime(path, k, m_x[k], m_x[k + 1]);
            if (own > 0.0 && std::isfinite(own))
                wanted = std::max({wanted, std::sqrt(error / own), alone / own});
        }
        m_error[k] = wanted;
    }
}

// Splits every stage into the share `factor` of the parts it wants (in m_error), at most `most`;
// returns the points that adds.
std::size_t ToppraTimer::SplitAll(double factor, double most)
{
    m_split.resize(m_error.size());
    std::size_t added = 0;
    for (std::size_t k = 0; k < m_error.size(); ++k) {
        m_split[k] = std::uint16_t(std::clamp(std::ceil(m_error[k] * factor), 1.0, most));
        added += m_split[k] - 1u;
    }
    return added;
}

// Splits every stage into the parts it wants (in m_error), at most `most`, or where that adds
// more than `share` points, into the same share of them for every stage, the largest that fits
// (never below one part). Returns the points added.
std::size_t ToppraTimer::SplitWithin(std::size_t share, double most)
{
    const std::size_t added = SplitAll(1.0, most);
    if (added <= share)
        return added;
    double low = 0.0, high = 1.0;
    for (int round = 0; round < 40; ++round) {
        const double middle = 0.5 * (low + high);
        (SplitAll(middle, most) > share ? high : low) = middle;
    }
    return SplitAll(low, most);
}

// Solves the piece on its split grid, into m_fine.
void ToppraTimer::SolveSplit(const Path& path)
{
    SetOffsets(path);
    m_fine.resize(m_offset.back() + 1);
    Backward(path, m_fine);
    Forward(path, m_fine);
}

// The split grid solved in m_fine, which the trials judged at speeds far below its own (see
// Toppra.h), against the grid with every Bezier stage's parts doubled: with a constant control
// per interval the loss falls off as one over the parts, so the doubled grid loses about what
// doubling saved. Where that is within kCheckShare of the tolerance the doubled grid stands;
// otherwise every Bezier stage gets as many more parts as that share asks, within the budget
// `share` of added points. Leaves the solution in m_fine; false where the split grid's motion
// stands (the budget leaves no room, or the finer grid is no faster).
bool ToppraTimer::Check(const Path& path, std::size_t share, double leanTime)
{
    m_leanSplit = m_split;
    const double most = kCheckSplit * m_maxSplit;
    const auto scale = [&](double factor) {
        m_error.resize(m_leanSplit.size());
        for (std::size_t k = 0; k < m_leanSplit.size(); ++k) {
            const Element& element = path.At(m_element[k]);
            const bool bezier =
                element.kind == ElementKind::Blend && path.Blend(element).type == PathType::Bezier;
            m_error[k] = bezier ? factor * double(m_leanSplit[k]) : double(m_leanSplit[k]);
        }
        return SplitWithin(share, most);
    };
    scale(2.0);
    if (m_split == m_leanSplit) // no room in the budget
        return false;
    SolveSplit(path);
    const double doubledTime = SolvedTime(path, m_fine);
    const double target = kCheckShare * m_tolerance * doubledTime;
    const double saved = leanTime - doubledTime;
    if (!(saved >= 0.0)) {
        // Finer and no faster: the split grid's motion, already written, stands.
        m_split = m_leanSplit;
        SetOffsets(path);
        m_fine.resize(m_offset.back() + 1);
        return false;
    }
    if (!(saved > target))
        return true;
    const std::vector<std::uint16_t> doubled = m_split;
    scale(2.0 * saved / target);
    if (m_split != doubled)
        SolveSplit(path);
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
        m_step[k] = Graded(k) ? LogRatio(m_s[k], m_stageEnd[k], m_focus[k], m_split[k])
                              : (m_stageEnd[k] - m_s[k]) / double(m_split[k]);
    }
    SetChunks();
}

// Where the bands at the end of `stage`, part `part` of coarse stage k, are taken (BuildBands):
// on even parts the point three parts on, worked out as the start of that part would be.
double ToppraTimer::StageEndAt(std::size_t k, std::size_t part, const Stage& stage, bool even) const
{
    if (!even)
        return stage.sb + 2.0 * (stage.sb - stage.sa);
    return m_s[k] + m_step[k] * double(part + 3);
}

ToppraTimer::Stage ToppraTimer::GradedStageAt(std::size_t k, std::size_t part) const
{
    Stage stage;
    stage.element = m_element[k];
    stage.sa = part == 0 ? m_s[k] : GradedPoint(m_s[k], m_focus[k], m_step[k], part);
    stage.sb = part + 1 == m_split[k] ? m_stageEnd[k]
                                      : GradedPoint(m_s[k], m_focus[k], m_step[k], part + 1);
    return stage;
}

double ToppraTimer::StageEnd(const Path& path, std::size_t stage) const
{
    return m_element[stage + 1] == m_element[stage] ? m_s[stage + 1]
                                                    : path.At(m_element[stage]).length;
}

ToppraTimer::EndCaps ToppraTimer::CapsOf(const Path& path, StageSolver& solver,
                                         const Stage& stage) const
{
    const Element& element = path.At(stage.element);
    if (element.kind == ElementKind::Line)
        return {m_lineCap[element.index], m_lineCap[element.index]};
    return solver.IntervalCaps(path.Blend(element), stage.sa, stage.sb);
}

// The speed bound at coarse point k (0 < k < stages) of the current grid: what both stages
// that meet there allow. No pass ever puts x above it.
double ToppraTimer::BoundAt(const Path& path, StageSolver& solver, std::size_t k) const
{
    const EndCaps before = CapsOf(path, solver, StageAt(k - 1, m_split[k - 1] - 1u));
    const EndCaps after = CapsOf(path, solver, StageAt(k, 0));
    return std::min(before.atEnd, after.atStart);
}

// ---------------------------------------------------------------------------------------------
// Chunks and workers

// Runs of whole elements of at least kChunkPoints points of the current grid: fixed by the grid
// alone, whatever the number of threads.
void ToppraTimer::SetChunks()
{
    const std::size_t stages = m_s.size() - 1;
    m_chunks.assign(1, 0);
    for (std::size_t k = 1; k < stages; ++k)
        if (m_offset[k] - m_offset[m_chunks.back()] >= kChunkPoints &&
            m_element[k] != m_element[k - 1])
            m_chunks.push_back(k);
    m_chunks.push_back(stages);
    if (ChunkCount() > 1)
        StartWorkers();
}

// The workers, once a piece needs them, with a solver each.
void ToppraTimer::StartWorkers()
{
    if (m_pool || WorkerPool::Resolve(m_settings.threads) < 2)
        return;
    m_pool = std::make_unique<WorkerPool>(m_settings.threads);
    if (m_pool->Workers() < 2) {
        m_pool.reset();
        return;
    }
    while (m_solvers.size() < m_pool->Workers()) {
        m_solvers.push_back(std::make_unique<StageSolver>(m_settings));
        m_solvers.back()->UseBounds(*m_path, m_bounds);
    }
    m_scratch.resize(m_solvers.size());
}

bool ToppraTimer::Parallel() const
{
    return m_pool && ChunkCount() > 1;
}

// Runs each chunk of a pass: run(c, solver, exact) solves chunk c, from the true value where
// `exact` (the chunks before it in the pass being solved), else from a guess; then settle(c)
// for each chunk in the pass's order (downwards when `backwards`). With workers, every chunk
// runs at once and only the first in the pass's order is exact.
void ToppraTimer::ForEachChunk(bool backwards, const ChunkRun& run,
                               const std::function<void(std::size_t)>& settle)
{
    const std::size_t chunks = ChunkCount();
    const auto chunk = [&](std::size_t i) { return backwards ? chunks - 1 - i : i; };
    if (!Parallel()) {
        for (std::size_t i = 0; i < chunks; ++i) {
            run(chunk(i), *m_solvers[0], true);
            settle(chunk(i));
        }
        return;
    }
    m_guess.resize(chunks);
    m_pool->Run(chunks, [&](std::size_t i, std::size_t worker) {
        run(chunk(i), *m_solvers[worker], i == 0);
    });
    for (std::size_t i = 0; i < chunks; ++i)
        settle(chunk(i));
}

// work(c, worker) for every chunk, on the workers where there are any.
void ToppraTimer::ForChunks(const ChunkWork& work)
{
    if (!Parallel()) {
        for (std::size_t c = 0; c < ChunkCount(); ++c)
            work(c, 0);
        return;
    }
    m_pool->Run(ChunkCount(), work);
}

// Runs work(from, to, worker) over blocks of the stages of the current grid, for work on each
// stage that depends on that stage alone (the trials): finer than the chunks, so that every
// worker has its share even where a long piece has only a few chunks.
void ToppraTimer::ForStageBlocks(const StageWork& work)
{
    const std::size_t stages = m_s.size() - 1;
    const std::size_t blocks = (stages + kStageBlock - 1) / kStageBlock;
    const auto block = [&](std::size_t b, std::size_t worker) {
        work(b * kStageBlock, std::min(stages, (b + 1) * kStageBlock), worker);
    };
    if (!Parallel() || blocks < 2) {
        for (std::size_t b = 0; b < blocks; ++b)
            block(b, 0);
        return;
    }
    m_pool->Run(blocks, block);
}

// ---------------------------------------------------------------------------------------------
// The passes

namespace {

// Equal to the bit: a stage given the same value gives the same result.
bool Same(double a, double b)
{
    std::uint64_t bitsA = 0, bitsB = 0;
    std::memcpy(&bitsA, &a, sizeof a);
    std::memcpy(&bitsB, &b, sizeof b);
    return bitsA == bitsB;
}

} // namespace

// Coarse stage k backwards from x at its end: out[part] gets x at the start of each part, and
// x at its start is returned; onReach[part] (where given) whether going forwards from that x
// ends the part on the set at its end (see ForwardStage). `right` holds the speed bounds of its
// last part and is left with those of the part before it.
double ToppraTimer::BackStage(const Path& path, StageSolver& solver, std::size_t k, double xEnd,
                              double* out, std::uint8_t* onReach, EndCaps& right) const
{
    solver.ForgetLastPair();
    double next = xEnd;
    const bool even = !Graded(k);
    Stage stage = StageAt(k, m_split[k] - 1u);
    for (std::size_t part = m_split[k]; part-- > 0;) {
        const std::size_t point = m_offset[k] + part;
        double xMax = right.atStart;
        EndCaps left{kUnbounded, kUnbounded};
        Stage before{};
        if (point > 0) {
            before = part == 0 ? StageAt(k - 1, m_split[k - 1] - 1u)
                     : even    ? EvenStageAt(k, part - 1)
                               : GradedStageAt(k, part - 1);
            left = CapsOf(path, solver, before);
            xMax = std::min(xMax, left.atEnd);
        }
        const Element& element = path.At(stage.element);
        bool reached = false;
        if (element.kind == ElementKind::Line) {
            next = std::min(xMax, next + 2.0 * m_lineRate[element.index] * element.length);
        } else {
            // Going backwards a stage's start is the end of the stage three parts before (on
            // even parts only).
            const BandKeys keys{even ? point : kNoKey, even ? point + 3 : kNoKey,
                                StageEndAt(k, part, stage, even), even && part >= 3, false};
            next = solver.StepBack(path.Blend(element), stage.sa, stage.sb, next, xMax, &keys);
            reached = solver.EndedOnReach();
        }
        out[part] = next;
        if (onReach)
            onReach[part] = reached;
        right = left;
        stage = before;
    }
    return next;
}

ToppraTimer::EndCaps ToppraTimer::LastCaps(const Path& path, StageSolver& solver,
                                           std::size_t k) const
{
    return CapsOf(path, solver, StageAt(k, m_split[k] - 1u));
}

// Chunk c backwards from x at its end; with `untilMet`, only until a stage gives the x it had.
void ToppraTimer::BackChunk(const Path& path, StageSolver& solver, std::size_t c, double xEnd,
                            Values& x, std::uint8_t* onReach, bool untilMet) const
{
    const std::size_t first = m_chunks[c], last = m_chunks[c + 1];
    solver.ForgetKeptBands();
    EndCaps right = LastCaps(path, solver, last - 1);
    double next = xEnd;
    for (std::size_t k = last; k-- > first;) {
        const double had = x[m_offset[k]];
        next =
            BackStage(path, solver, k, next, x.data() + m_offset[k], onReach + m_offset[k], right);
        if (untilMet && Same(next, had))
            return;
    }
}

// Stages of the grid backwards from the end: the controllable sets, into x (one value per point
// of the split grid). A chunk whose end is not solved yet starts from the bound there.
void ToppraTimer::Backward(const Path& path, Values& x)
{
    x[m_offset[m_s.size() - 1]] = 0.0;
    m_onReach.resize(x.size());
    std::uint8_t* onReach = m_onReach.data();
    const auto endOf = [&](std::size_t c) { return m_offset[m_chunks[c + 1]]; };
    ForEachChunk(
        true,
        [&](std::size_t c, StageSolver& solver, bool exact) {
            const double xEnd = exact ? x[endOf(c)] : BoundAt(path, solver, m_chunks[c + 1]);
            if (!exact)
                m_guess[c] = xEnd;
            BackChunk(path, solver, c, xEnd, x, onReach, false);
        },
        [&](std::size_t c) {
            if (Parallel() && c + 1 < ChunkCount() && !Same(x[endOf(c)], m_guess[c]))
                BackChunk(path, *m_solvers[0], c, x[endOf(c)], x, onReach, true);
        });
}

// Coarse stage k forwards from x at its start, as fast as the sets hi allow: hi[part] and
// out[part] (which may be the same) are at the end of each of its parts. Returns x at its end.
double ToppraTimer::ForwardStage(const Path& path, StageSolver& solver, std::size_t k,
                                 double xStart, const double* hi, double* out, bool& onSet) const
{
    double current = xStart;
    const bool even = !Graded(k);
    for (std::size_t part = 0; part < m_split[k]; ++part) {
        const std::size_t point = m_offset[k] + part;
        const Stage stage = even ? EvenStageAt(k, part) : GradedStageAt(k, part);
        const Element& element = path.At(stage.element);
        const double bound = hi[part];
        if (element.kind == ElementKind::Line) {
            current = std::min(bound, current + 2.0 * m_lineRate[element.index] * element.length);
        } else if (onSet && m_onReach[point]) {
            // From the set at its start, where the backward step found the part braking onto
            // the set at its end as hard as it may, the part ends on that set.
            current = bound;
        } else {
            // Going forwards a stage's end is the start of the stage three parts on (on even
            // parts only).
            const BandKeys keys{even ? point : kNoKey, even ? point + 3 : kNoKey,
                                StageEndAt(k, part, stage, even), false,
                                even && part + 3 < m_split[k]};
            current = solver.StepForward(path.Blend(element), stage.sa, stage.sb, current, bound,
                                         false, &keys);
        }
        out[part] = current;
        onSet = Same(current, bound);
    }
    return current;
}

// Chunk c forwards from x at its start, over the sets in x, which it overwrites; the set at the
// end of each coarse stage is kept in m_hiAt for MendForward.
void ToppraTimer::ForwardChunk(const Path& path, StageSolver& solver, std::size_t c, double xStart,
                               Values& x)
{
    solver.ForgetKeptBands();
    double current = xStart;
    bool onSet = false;
    for (std::size_t k = m_chunks[c]; k < m_chunks[c + 1]; ++k) {
        double* here = x.data() + m_offset[k] + 1;
        m_hiAt[k] = x[m_offset[k + 1]];
        current = ForwardStage(path, solver, k, current, here, here, onSet);
    }
}

// Chunk c again from its true start, until a stage ends where it did; the rest then stands. The
// sets inside each stage are worked out again from the one kept at its end.
void ToppraTimer::MendForward(const Path& path, std::size_t c, Values& x)
{
    StageSolver& solver = *m_solvers[0];
    solver.ForgetKeptBands();
    double current = x[m_offset[m_chunks[c]]];
    bool onSet = false;
    for (std::size_t k = m_chunks[c]; k < m_chunks[c + 1]; ++k) {
        m_sets.resize(m_split[k] + 1u);
        m_sets[m_split[k]] = m_hiAt[k];
        EndCaps right = LastCaps(path, solver, k);
        BackStage(path, solver, k, m_hiAt[k], m_sets.data(), nullptr, right);
        const double had = x[m_offset[k + 1]];
        current = ForwardStage(path, solver, k, current, m_sets.data() + 1,
                               x.data() + m_offset[k] + 1, onSet);
        if (Same(current, had))
            return;
    }
}

// Overwrites the controllable sets in x with the solution, from rest at the start. A chunk
// whose start is not solved yet starts from the set there (the fastest it could be).
void ToppraTimer::Forward(const Path& path, Values& x)
{
    x[0] = 0.0;
    m_hiAt.resize(m_s.size() - 1);
    if (Parallel()) {
        // Taken before any chunk overwrites them.
        m_guess.resize(ChunkCount());
        for (std::size_t c = 0; c < ChunkCount(); ++c)
            m_guess[c] = x[m_offset[m_chunks[c]]];
    }
    ForEachChunk(
        false,
        [&](std::size_t c, StageSolver& solver, bool exact) {
            ForwardChunk(path, solver, c, exact ? x[m_offset[m_chunks[c]]] : m_guess[c], x);
        },
        [&](std::size_t c) {
            if (Parallel() && c > 0 && !Same(x[m_offset[m_chunks[c]]], m_guess[c]))
                MendForward(path, c, x);
        });
}

// Coarse stage k: how fast its end can be reached from xStart at its start. `here` holds its
// speed bounds and is left with those of the next stage.
double ToppraTimer::ReachStage(const Path& path, StageSolver& solver, std::size_t k, double xStart,
                               EndCaps& here) const
{
    double xMax = here.atEnd;
    EndCaps next{kUnbounded, kUnbounded};
    if (k + 2 < m_s.size()) {
        next = CapsOf(path, solver, StageAt(k + 1, 0));
        xMax = std::min(xMax, next.atStart);
    }
    here = next;
    const Element& element = path.At(m_element[k]);
    if (element.kind == ElementKind::Line) {
        return std::min(xMax, xStart + 2.0 * m_lineRate[element.index] * element.length);
    }
    solver.ForgetLastPair();
    return solver.StepForward(path.Blend(element), m_s[k], StageEnd(path, k), xStart, xMax, true);
}

void ToppraTimer::ReachChunk(const Path& path, StageSolver& solver, std::size_t c, double xStart,
                             bool untilMet)
{
    const std::size_t first = m_chunks[c], last = m_chunks[c + 1];
    EndCaps here = CapsOf(path, solver, StageAt(first, 0));
    double current = xStart;
    for (std::size_t k = first; k < last; ++k) {
        const double had = m_reach[k + 1];
        current = ReachStage(path, solver, k, current, here);
        m_reach[k + 1] = current;
        if (untilMet && Same(current, had))
            return;
    }
}

// How fast each point of the coarse grid can be reached from rest at the start of the piece,
// whatever follows. A chunk whose start is not solved yet starts from the bound there.
void ToppraTimer::Reach(const Path& path)
{
    m_reach.resize(m_s.size());
    m_reach[0] = 0.0;
    ForEachChunk(
        false,
        [&](std::size_t c, StageSolver& solver, bool exact) {
            const std::size_t first = m_chunks[c];
            const double xStart = exact ? m_reach[first] : BoundAt(path, solver, first);
            if (!exact)
                m_guess[c] = xStart;
            ReachChunk(path, solver, c, xStart, false);
        },
        [&](std::size_t c) {
            const std::size_t first = m_chunks[c];
            if (Parallel() && c > 0 && !Same(m_reach[first], m_guess[c]))
                ReachChunk(path, *m_solvers[0], c, m_reach[first], true);
        });
}

// ---------------------------------------------------------------------------------------------
// The motion

// The most phases the timeline gets from coarse stages [from, to) of the solved grid: lines take
// up to three, blend intervals one.
std::size_t ToppraTimer::PhaseCount(const Path& path, std::size_t from, std::size_t to) const
{
    std::size_t phases = m_offset[to] - m_offset[from];
    for (std::size_t k = from; k < to; ++k)
        if (path.At(m_element[k]).kind == ElementKind::Line)
            phases += 2;
    return phases;
}

// The motion of coarse stages [from, to) of the solved grid, appended to the timeline; returns
// its duration.
double ToppraTimer::EmitStages(const Path& path, const Values& x, std::size_t from, std::size_t to,
                               Timeline& timeline) const
{
    timeline.Reserve(timeline.Size() + PhaseCount(path, from, to));
    double total = 0.0;
    ForEachPart(path, from, to, [&](const Stage& stage, const Element& element, std::size_t at) {
        if (element.kind == ElementKind::Line)
            total += timeline.AddProfile(stage.element, 0.0, element.length, x[at], x[at + 1],
                                         m_lineCap[element.index], m_lineRate[element.index]);
        else
            total +=
                timeline.AddUniform(stage.element, stage.sa, stage.sb - stage.sa, x[at], x[at + 1]);
    });
    return total;
}

// The motion of the solved grid appended to the timeline; returns the piece's duration. A piece
// of several chunks is written chunk by chunk, each with a clock of its own from 0 that the
// timeline moves to where the chunk before it ends. With workers, each chunk's motion is worked
// out twice: once to learn its size and duration, once to copy it to its place.
double ToppraTimer::Emit(const Path& path, const Values& x, Timeline& timeline)
{
    if (ChunkCount() < 2)
        return EmitStages(path, x, 0, m_s.size() - 1, timeline);
    timeline.Reserve(timeline.Size() + PhaseCount(path, 0, m_s.size() - 1));
    m_parts.resize(m_solvers.size());
    m_placed.resize(ChunkCount());
    const auto emit = [&](std::size_t c, std::size_t worker) -> Timeline& {
        Timeline& part = m_parts[worker];
        part.Clear();
        m_placed[c].total = EmitStages(path, x, m_chunks[c], m_chunks[c + 1], part);
        return part;
    };
    double total = 0.0;
    if (!Parallel()) {
        for (std::size_t c = 0; c < ChunkCount(); ++c) {
            timeline.Append(emit(c, 0));
            total += m_placed[c].total;
        }
        return total;
    }
    ForChunks([&](std::size_t c, std::size_t worker) {
        const Timeline& part = emit(c, worker);
        m_placed[c].phases = part.Size();
        m_placed[c].duration = part.EndTime();
        m_placed[c].sound = part.IsSound();
    });
    for (Placed& placed : m_placed) {
        placed.base = timeline.EndTime();
        placed.at = timeline.Extend(placed.phases, placed.duration, placed.sound);
        total += placed.total;
    }
    ForChunks([&](std::size_t c, std::size_t worker) {
        timeline.Place(m_placed[c].at, emit(c, worker), m_placed[c].base);
    });
    return total;
}

} // namespace KMX
