#include "BaselineToppra.h"

#include "Limits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace KMX::Baseline {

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

} // namespace

ToppraTimer::ToppraTimer(const Settings& settings)
    : m_settings(settings), m_columns(settings.axisAcceleration.size())
{
    m_tolerance = Tolerance(settings);
    m_solvers.push_back(std::make_unique<StageSolver>(settings));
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

ToppraTimer::Trial ToppraTimer::TryStage(const Path& path, StageSolver& solver, std::size_t k)
{
    // Each trial starts afresh, so that it gives the same whichever ran before it.
    solver.ForgetLastPair();
    bool stuck = false;
    Trial trial{ErrorOf(path, solver, k, stuck), 1};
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
    // An interval split in m parts loses about error / m. For a given number of added points
    // the total is least when m grows with the square root of the error: m_k = sqrt(e_k) S /
    // (tolerance T), with S the sum of the roots, keeps it near the tolerance's share of the
    // piece's time T.
    const std::size_t stages = m_s.size() - 1;
    SetRamps(path);
    m_error.assign(stages, 0.0);
    m_least.assign(stages, 1);
    ForChunks([&](std::size_t c, std::size_t worker) {
        StageSolver& solver = *m_solvers[worker];
        for (std::size_t k = m_chunks[c]; k < m_chunks[c + 1]; ++k) {
            const Element& element = path.At(m_element[k]);
            if (element.kind == ElementKind::Line || path.Blend(element).type != PathType::Bezier)
                continue;
            const Trial trial = TryStage(path, solver, k);
            m_error[k] = trial.error;
            m_least[k] = trial.least;
        }
    });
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
    SetChunks();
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
    Stage stage = StageAt(k, m_split[k] - 1u);
    for (std::size_t part = m_split[k]; part-- > 0;) {
        const std::size_t point = m_offset[k] + part;
        double xMax = right.atStart;
        EndCaps left{kUnbounded, kUnbounded};
        Stage before{};
        if (point > 0) {
            before = part > 0 ? StageAt(k, part - 1) : StageAt(k - 1, m_split[k - 1] - 1u);
            left = CapsOf(path, solver, before);
            xMax = std::min(xMax, left.atEnd);
        }
        const Element& element = path.At(stage.element);
        if (element.kind == ElementKind::Line) {
            const double rate =
                LineRate(m_settings, path.Line().Direction(element.index), m_columns);
            next = std::min(xMax, next + 2.0 * rate * element.length);
        } else {
            // Going backwards a stage's start is the end of the stage three parts before.
            const BandKeys keys{point, point + 3, StageEndAt(k, part), part >= 3, false};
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
    for (std::size_t part = 0; part < m_split[k]; ++part) {
        const std::size_t point = m_offset[k] + part;
        const Stage stage = StageAt(k, part);
        const Element& element = path.At(stage.element);
        const double bound = hi[part];
        if (element.kind == ElementKind::Line) {
            const double rate =
                LineRate(m_settings, path.Line().Direction(element.index), m_columns);
            current = std::min(bound, current + 2.0 * rate * element.length);
        } else {
            // Going forwards a stage's end is the start of the stage three parts on.
            const BandKeys keys{point, point + 3, StageEndAt(k, part), false,
                                part + 3 < m_split[k]};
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

} // namespace KMX::Baseline
