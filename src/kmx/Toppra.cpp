#include "Toppra.h"

#include "Limits.h"

#include <algorithm>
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
// Limits lie apart when an axis's acceleration, or its speed, is this many times another axis's.
// Below it the halves alone place the grid within the tolerance; already at three or four times
// (a gantry whose rotary axes accelerate a quarter as fast as its linear ones) they may not.
constexpr double kApartRatio = 2.0;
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
    m_limitsApart = LimitsApart(settings);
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

// Whether an axis's limits lie far below another's (speeds the path speed caps count as equal):
// only then can a slow axis bind where a fast one leaves the speed free to climb steeply.
bool ToppraTimer::LimitsApart(const Settings& settings)
{
    const auto apart = [](const std::vector<double>& limits, double cap) {
        double least = std::numeric_limits<double>::infinity(), most = 0.0;
        for (const double limit : limits) {
            const double capped = std::min(limit, cap);
            if (!std::isfinite(capped))
                continue;
            least = std::min(least, capped);
            most = std::max(most, capped);
        }
        return most >= kApartRatio * least;
    };
    return apart(settings.axisAcceleration, std::numeric_limits<double>::infinity()) ||
           apart(settings.axisVelocity, settings.pathSpeed);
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
    const std::size_t blocks = (path.BlendCount() + kChunkPoints - 1) / kChunkPoints;
    if (blocks > 1)
        StartWorkers();
    m_bounds.assign(path.BlendCount(), {});
    const auto block = [&](std::size_t first, std::size_t worker) {
        const std::size_t last = std::min(path.BlendCount(), (first + 1) * kChunkPoints);
        for (std::size_t b = first * kChunkPoints; b < last; ++b)
            if (path.BlendAt(b).type == PathType::Bezier)
                m_bounds[b] = m_solvers[worker]->BoundOf(path.BlendAt(b));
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
        const double share = m_extraBudget * double(m_s.size()) / m_coarseTotal;
        if (Refine(path, std::size_t(share))) {
            ReleaseTrials();
            SetOffsets(path);
            m_fine.resize(m_offset.back() + 1);
            Backward(path, m_fine);
            Forward(path, m_fine);
            m_totalPoints += m_fine.size();
            return Emit(path, m_fine, timeline);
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
    Trial trial{ErrorOf(path, solver, k, stuck), 0.0, 1, kEven};
    if (m_limitsApart && std::isfinite(trial.error))
        trial.errorAlone = ErrorAlone(path, worker, k, trial.focus);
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
double ToppraTimer::ErrorAlone(const Path& path, std::size_t worker, std::size_t k, double& focus)
{
    StageSolver& solver = *m_solvers[worker];
    const double startMax = ReachBefore(path, solver, k), endMax = BoundAfter(path, solver, k);
    focus = GradingOf(path, worker, k);
    const Alone coarse = SolveAlone(path, worker, k, kTrialParts, focus, startMax, endMax);
    const Alone fine = SolveAlone(path, worker, k, 2 * kTrialParts, focus, startMax, endMax);
    if (!std::isfinite(coarse.time) || !std::isfinite(fine.time))
        return 0.0;
    double saving = coarse.time - fine.time;
    if (fine.xEnd > coarse.xEnd)
        saving += (fine.xEnd - coarse.xEnd) * m_rampAfter[k + 1];
    if (fine.xStart > coarse.xStart)
        saving += (fine.xStart - coarse.xStart) * m_rampBefore[k];
    return std::max(0.0, 2.0 * double(kTrialParts) * saving);
}

// How the parts of Bezier stage k are best spread: the axis nearest its limits at the ends of
// the solved coarse stage binds there, and its constraints change along the stage in proportion
// to its tangent component. Where that component vanishes just beyond the stage, the parts are
// graded towards that point; otherwise they are even.
double ToppraTimer::GradingOf(const Path& path, std::size_t worker, std::size_t k)
{
    const BlendShape& shape = path.Blend(path.At(m_element[k]));
    const double sa = m_s[k], sb = StageEnd(path, k), length = sb - sa;
    const double xa = m_x[k], xb = m_x[k + 1], u = (xb - xa) / (2.0 * length);
    // Along the Bezier blend dq/ds = u1 + c s, so axis i's acceleration at the ends is
    // c_i x + (u1_i + c_i s) u and its component vanishes at s = -u1_i / c_i.
    std::vector<double>& derivatives = m_scratch[worker].derivatives;
    derivatives.resize(2 * m_columns);
    double* u1 = derivatives.data();
    double* c = u1 + m_columns;
    shape.Derivatives(0.0, u1, c);
    double nearest = 0.0;
    std::size_t binding = m_columns;
    bool bySpeed = false;
    for (std::size_t i = 0; i < m_columns; ++i) {
        const double wa = u1[i] + c[i] * sa, wb = u1[i] + c[i] * sb;
        const double speed = m_settings.axisVelocity[i] * m_settings.axisVelocity[i];
        const double acceleration = m_settings.axisAcceleration[i];
        const double accShare = std::max(std::fabs(c[i] * xa + wa * u) / acceleration,
                                         std::fabs(c[i] * xb + wb * u) / acceleration);
        const double speedShare = std::max(xa * wa * wa / speed, xb * wb * wb / speed);
        const double share = std::max(accShare, speedShare);
        if (share > nearest) {
            nearest = share;
            binding = i;
            bySpeed = speedShare > accShare;
        }
    }
    if (binding == m_columns || c[binding] == 0.0 || bySpeed)
        return kEven;
    const double zero = -u1[binding] / c[binding];
    if (zero <= sa && sa - zero < kFocusReach * length)
        return std::min(zero, sa - kFocusGap * length);
    if (zero >= sb && zero - sb < kFocusReach * length)
        return std::max(zero, sb + kFocusGap * length);
    return kEven;
}

// Bezier stage k alone on `parts` parts graded towards `focus`: the backward pass from endMax
// at its end, then the forward pass from as high as startMax at its start.
ToppraTimer::Alone ToppraTimer::SolveAlone(const Path& path, std::size_t worker, std::size_t k,
                                           std::size_t parts, double focus, double startMax,
                                           double endMax)
{
    StageSolver& solver = *m_solvers[worker];
    Scratch& scratch = m_scratch[worker];
    const BlendShape& shape = path.Blend(path.At(m_element[k]));
    const double sa = m_s[k], sb = StageEnd(path, k);
    const double logRatio = std::isnan(focus) ? 0.0 : LogRatio(sa, sb, focus, parts);
    std::vector<double>& s = scratch.s;
    s.resize(parts + 1);
    for (std::size_t p = 0; p < parts; ++p)
        s[p] = std::isnan(focus) ? sa + (sb - sa) * double(p) / double(parts)
                                 : GradedPoint(sa, focus, logRatio, p);
    s[parts] = sb;
    scratch.capStart.resize(parts);
    scratch.capEnd.resize(parts);
    for (std::size_t p = 0; p < parts; ++p) {
        const EndCaps caps = solver.IntervalCaps(shape, s[p], s[p + 1]);
        scratch.capStart[p] = caps.atStart;
        scratch.capEnd[p] = caps.atEnd;
    }
    std::vector<double>& hi = scratch.hi;
    hi.resize(std::max(hi.size(), parts + 1));
    // The forward sweep steps over the bands the backward one built.
    scratch.bands.clear();
    scratch.bandsAt.resize(parts);
    solver.ForgetLastPair();
    hi[parts] = std::min(endMax, scratch.capEnd[parts - 1]);
    for (std::size_t p = parts; p-- > 0;) {
        const double cap =
            p > 0 ? std::min(scratch.capStart[p], scratch.capEnd[p - 1]) : scratch.capStart[p];
        hi[p] = solver.StepBack(shape, s[p], s[p + 1], hi[p + 1], cap);
        scratch.bandsAt[p] = scratch.bands.size();
        solver.KeepBands(scratch.bands);
    }
    Alone alone{0.0, std::min(startMax, hi[0]), 0.0};
    double x = alone.xStart;
    for (std::size_t p = 0; p < parts; ++p) {
        const double next = StageSolver::StepForwardOver(scratch.bands.data() + scratch.bandsAt[p],
                                                         s[p + 1] - s[p], x, hi[p + 1]);
        alone.time += (s[p + 1] - s[p]) * IntervalTime(x, next, next);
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
        const double* direction = path.Line().Direction(element.index);
        return std::min(LineSpeedCap(m_settings, direction, m_columns),
                        m_hi[next + 1] +
                            2.0 * LineRate(m_settings, direction, m_columns) * element.length);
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
        const double* direction = path.Line().Direction(element.index);
        return std::min(LineSpeedCap(m_settings, direction, m_columns),
                        m_reach[before] +
                            2.0 * LineRate(m_settings, direction, m_columns) * element.length);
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
    // Where the limits lie far apart, the two trials see two kinds of loss. What splitting a
    // stage in two gains falls off fast as parts are added (about error / m^2: a profile that
    // bends where one interval cannot); what solving it alone on more parts gains falls off
    // slowly (about errorAlone / m: constant control on a limit that changes all along it).
    // Each kind gets half the tolerance, and for a given number of added points its total over
    // the piece is least with m_k growing with the cube root of error_k, or the square root of
    // errorAlone_k: m_k = E_k^(1/3) C with C = sqrt(sum E^(1/3) / half), or m_k = sqrt(E_k) S /
    // half with S the sum of the roots. Where the limits are alike, only the halves are tried,
    // and their loss is taken to fall off as error / m, which keeps the grid lean and within the
    // tolerance: m_k = sqrt(E_k) S / (tolerance T) with S the sum of the roots.
    const std::size_t stages = m_s.size() - 1;
    SetRamps(path);
    m_error.assign(stages, 0.0);
    m_errorAlone.assign(stages, 0.0);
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
        if (std::isfinite(m_error[k])) {
            cubeRoots += std::cbrt(m_error[k]);
            roots += std::sqrt(m_limitsApart ? m_errorAlone[k] : m_error[k]);
        }
    }
    if (!(cubeRoots > 0.0) && !(roots > 0.0) &&
        std::none_of(m_error.begin(), m_error.end(), [](double e) { return std::isinf(e); }) &&
        std::all_of(m_least.begin(), m_least.end(), [](std::uint16_t n) { return n <= 1; }))
        return false;
    const double tolerated = m_tolerance * std::max(time, 1e-300);
    // The parts each stage wants, kept in m_error (its estimate is not needed any more).
    if (m_limitsApart)
        WantApart(path, std::sqrt(cubeRoots / (0.5 * tolerated)), roots / (0.5 * tolerated));
    else
        WantAlike(path, roots / tolerated);
    const std::size_t added = SplitAll(1.0);
    if (added == 0)
        return false;
    if (added > share) {
        // Over the budget: every stage gets the same share of the parts it wants, the largest
        // that fits (never below one part).
        double low = 0.0, high = 1.0;
        for (int round = 0; round < 40; ++round) {
            const double middle = 0.5 * (low + high);
            (SplitAll(middle) > share ? high : low) = middle;
        }
        SplitAll(low);
    }
    return true;
}

// The parts each stage wants where the limits lie far apart, into m_error (see Refine).
void ToppraTimer::WantApart(const Path& path, double perCubeRoot, double perRoot)
{
    for (std::size_t k = 0; k + 1 < m_s.size(); ++k) {
        const double error = m_error[k], alone = m_errorAlone[k];
        double wanted = double(m_least[k]);
        if (std::isinf(error)) {
            wanted = m_maxSplit;
        } else if (error > 0.0 || alone > 0.0) {
            wanted = std::max({wanted, std::cbrt(error) * perCubeRoot, std::sqrt(alone) * perRoot});
            // However little a stage weighs in the piece, it keeps no more than kLocalTolerance
            // of its own time: what it loses also slows its neighbours, long lines above all.
            const double own = 0.5 * kLocalTolerance * StageTime(path, k, m_x[k], m_x[k + 1]);
            if (own > 0.0 && std::isfinite(own))
                wanted = std::max({wanted, std::sqrt(error / own), alone / own});
        }
        m_error[k] = wanted;
    }
}

// The same where the limits are alike: from the halves alone, `perRoot` parts per square root
// of the error.
void ToppraTimer::WantAlike(const Path& path, double perRoot)
{
    for (std::size_t k = 0; k + 1 < m_s.size(); ++k) {
        const double error = m_error[k];
        double wanted = double(m_least[k]);
        if (std::isinf(error)) {
            wanted = m_maxSplit;
        } else if (error > 0.0) {
            wanted = std::max(wanted, std::ceil(std::sqrt(error) * perRoot));
            // No stage keeps more than kLocalTolerance of its own time (see above).
            const double own = StageTime(path, k, m_x[k], m_x[k + 1]);
            if (own > 0.0 && std::isfinite(own))
                wanted = std::max(wanted, std::ceil(error / (kLocalTolerance * own)));
        }
        m_error[k] = wanted;
    }
}

// Splits every stage into the share `factor` of the parts it wants (in m_error); returns the
// points that adds.
std::size_t ToppraTimer::SplitAll(double factor)
{
    m_split.resize(m_error.size());
    std::size_t added = 0;
    for (std::size_t k = 0; k < m_error.size(); ++k) {
        m_split[k] = std::uint16_t(std::clamp(std::ceil(m_error[k] * factor), 1.0, m_maxSplit));
        added += m_split[k] - 1u;
    }
    return added;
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

// Part `part` of coarse stage k split in m_split[k] parts.
ToppraTimer::Stage ToppraTimer::StageAt(std::size_t k, std::size_t part) const
{
    return Graded(k) ? GradedStageAt(k, part) : EvenStageAt(k, part);
}

double ToppraTimer::StageEnd(const Path& path, std::size_t stage) const
{
    return m_element[stage + 1] == m_element[stage] ? m_s[stage + 1]
                                                    : path.At(m_element[stage]).length;
}

ToppraTimer::EndCaps ToppraTimer::CapsOf(const Path& path, StageSolver& solver,
                                         const Stage& stage) const
{
    return solver.CapsOf(path, stage.element, stage.sa, stage.sb);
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
// x at its start is returned. `right` holds the speed bounds of its last part and is left with
// those of the part before it.
double ToppraTimer::BackStage(const Path& path, StageSolver& solver, std::size_t k, double xEnd,
                              double* out, EndCaps& right) const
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
        if (element.kind == ElementKind::Line) {
            const double rate =
                LineRate(m_settings, path.Line().Direction(element.index), m_columns);
            next = std::min(xMax, next + 2.0 * rate * element.length);
        } else {
            // Going backwards a stage's start is the end of the stage three parts before (on
            // even parts only).
            const BandKeys keys{even ? point : kNoKey, even ? point + 3 : kNoKey,
                                StageEndAt(k, part, stage, even), even && part >= 3, false};
            next = solver.StepBack(path.Blend(element), stage.sa, stage.sb, next, xMax, &keys);
        }
        out[part] = next;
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
                            Values& x, bool untilMet) const
{
    const std::size_t first = m_chunks[c], last = m_chunks[c + 1];
    solver.ForgetKeptBands();
    EndCaps right = LastCaps(path, solver, last - 1);
    double next = xEnd;
    for (std::size_t k = last; k-- > first;) {
        const double had = x[m_offset[k]];
        next = BackStage(path, solver, k, next, x.data() + m_offset[k], right);
        if (untilMet && Same(next, had))
            return;
    }
}

// Stages of the grid backwards from the end: the controllable sets, into x (one value per point
// of the split grid). A chunk whose end is not solved yet starts from the bound there.
void ToppraTimer::Backward(const Path& path, Values& x)
{
    x[m_offset[m_s.size() - 1]] = 0.0;
    const auto endOf = [&](std::size_t c) { return m_offset[m_chunks[c + 1]]; };
    ForEachChunk(
        true,
        [&](std::size_t c, StageSolver& solver, bool exact) {
            const double xEnd = exact ? x[endOf(c)] : BoundAt(path, solver, m_chunks[c + 1]);
            if (!exact)
                m_guess[c] = xEnd;
            BackChunk(path, solver, c, xEnd, x, false);
        },
        [&](std::size_t c) {
            if (Parallel() && c + 1 < ChunkCount() && !Same(x[endOf(c)], m_guess[c]))
                BackChunk(path, *m_solvers[0], c, x[endOf(c)], x, true);
        });
}

// Coarse stage k forwards from x at its start, as fast as the sets hi allow: hi[part] and
// out[part] (which may be the same) are at the end of each of its parts. Returns x at its end.
double ToppraTimer::ForwardStage(const Path& path, StageSolver& solver, std::size_t k,
                                 double xStart, const double* hi, double* out) const
{
    double current = xStart;
    const bool even = !Graded(k);
    for (std::size_t part = 0; part < m_split[k]; ++part) {
        const std::size_t point = m_offset[k] + part;
        const Stage stage = even ? EvenStageAt(k, part) : GradedStageAt(k, part);
        const Element& element = path.At(stage.element);
        const double bound = hi[part];
        if (element.kind == ElementKind::Line) {
            const double rate =
                LineRate(m_settings, path.Line().Direction(element.index), m_columns);
            current = std::min(bound, current + 2.0 * rate * element.length);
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
    for (std::size_t k = m_chunks[c]; k < m_chunks[c + 1]; ++k) {
        double* here = x.data() + m_offset[k] + 1;
        m_hiAt[k] = x[m_offset[k + 1]];
        current = ForwardStage(path, solver, k, current, here, here);
    }
}

// Chunk c again from its true start, until a stage ends where it did; the rest then stands. The
// sets inside each stage are worked out again from the one kept at its end.
void ToppraTimer::MendForward(const Path& path, std::size_t c, Values& x)
{
    StageSolver& solver = *m_solvers[0];
    solver.ForgetKeptBands();
    double current = x[m_offset[m_chunks[c]]];
    for (std::size_t k = m_chunks[c]; k < m_chunks[c + 1]; ++k) {
        m_sets.resize(m_split[k] + 1u);
        m_sets[m_split[k]] = m_hiAt[k];
        EndCaps right = LastCaps(path, solver, k);
        BackStage(path, solver, k, m_hiAt[k], m_sets.data(), right);
        const double had = x[m_offset[k + 1]];
        current =
            ForwardStage(path, solver, k, current, m_sets.data() + 1, x.data() + m_offset[k] + 1);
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
        const double rate = LineRate(m_settings, path.Line().Direction(element.index), m_columns);
        return std::min(xMax, xStart + 2.0 * rate * element.length);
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
    for (std::size_t k = from; k < to; ++k) {
        const bool even = !Graded(k);
        for (std::size_t part = 0; part < m_split[k]; ++part) {
            const std::size_t point = m_offset[k] + part;
            const Stage stage = even ? EvenStageAt(k, part) : GradedStageAt(k, part);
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
