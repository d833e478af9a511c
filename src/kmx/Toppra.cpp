#include "Toppra.h"

#include "Limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KMX {

namespace {

// The grid on a blend. A constant control per interval follows the optimal one to first order
// in the interval's length, so besides the caller's step the grid bounds the turn of the tangent
// per interval and gives every blend a minimum number of intervals (with these values the result
// stays within a few tenths of a percent of a grid sixteen times finer). On the arc the
// constraints are also nonlinear in s between the checked points; their excess there shrinks
// with the square of the turn per interval.
constexpr double kBezierTurnStep = 0.025;
constexpr double kArcTurnStep = 0.01;
constexpr int kMinBlendIntervals = 8;
// Tangent components (of order 1) below this count as none; kShare is the part of the axis's
// acceleration then left for them.
constexpr double kNegligible = 1e-12;
constexpr double kShare = 1e-6;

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
      m_low(3 * m_columns + 1), m_high(3 * m_columns + 1), m_end(m_columns), m_curvature(m_columns),
      m_largest(m_columns)
{
    // |dq_i/dt| <= |dq/dt|: an axis bound at or above the path speed never binds.
    for (std::size_t i = 0; i < m_columns; ++i)
        if (settings.axisVelocity[i] < settings.pathSpeed &&
            settings.axisVelocity[i] * settings.axisVelocity[i] < kUnbounded)
            m_speedAxes.push_back(i);
}

double ToppraTimer::Time(const Path& path, const Piece& piece, Timeline& timeline)
{
    BuildGrid(path, piece);
    if (m_overBudget)
        return std::numeric_limits<double>::quiet_NaN();
    SetTangents(path);
    SetSpeedCaps(path);
    m_curvatureElement = std::uint32_t(-1);
    Backward(path);
    m_curvatureElement = std::uint32_t(-1);
    m_totalPoints += m_s.size();
    return Forward(path, timeline);
}

void ToppraTimer::AppendBlendGrid(std::uint32_t element, const BlendShape& shape, bool fromRest,
                                  bool toRest)
{
    const std::size_t first = m_s.size();
    const double length = shape.Length();
    const double refinement = std::max(1, m_settings.gridRefinement);
    const double step =
        std::max(m_settings.stepSize / refinement, length / double(kMaxBlendIntervals));
    if (shape.type == PathType::Arc) {
        const std::size_t count =
            std::max({Intervals(shape.theta, kArcTurnStep / refinement), Intervals(length, step),
                      std::size_t(kMinBlendIntervals * refinement)});
        for (std::size_t k = 0; k < count; ++k)
            m_s.push_back(length * double(k) / double(count));
    } else {
        // Equal turns first (the tangent turns fastest in the middle of a sharp corner), then
        // each of those split evenly in s to keep the step.
        const std::size_t turns = std::max(Intervals(shape.theta, kBezierTurnStep / refinement),
                                           std::size_t(kMinBlendIntervals * refinement));
        double from = 0.0;
        for (std::size_t k = 0; k < turns; ++k) {
            const double to =
                k + 1 == turns ? length
                               : shape.ParameterAtTurn(shape.theta * double(k + 1) / double(turns));
            const std::size_t parts = Intervals(to - from, step);
            for (std::size_t p = 0; p < parts; ++p)
                m_s.push_back(from + (to - from) * double(p) / double(parts));
            from = to;
        }
    }
    // Next to a stop the speed changes fast: intervals of constant u would spread a short
    // acceleration over a long interval. Halving them towards the stop keeps that error small
    // wherever the speed levels off.
    const std::size_t grades = kRestGrades * std::size_t(refinement);
    const double ratio = std::pow(0.5, 1.0 / refinement);
    if (fromRest) {
        const double end = m_s.size() > first + 1 ? m_s[first + 1] : length;
        std::vector<double> graded;
        for (std::size_t g = grades; g > 0; --g)
            graded.push_back(end * std::pow(ratio, double(g)));
        m_s.insert(m_s.begin() + std::ptrdiff_t(first) + 1, graded.begin(), graded.end());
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
    for (std::size_t e = piece.firstElement; e < piece.lastElement; ++e) {
        const Element& element = path.At(e);
        if (element.kind == ElementKind::Line) {
            m_element.push_back(std::uint32_t(e));
            m_s.push_back(0.0);
        } else {
            AppendBlendGrid(std::uint32_t(e), path.Blend(element), e == piece.firstElement,
                            e + 1 == piece.lastElement);
        }
        if (m_totalPoints + m_s.size() > kMaxGridPoints) {
            m_overBudget = true;
            return;
        }
    }
    m_element.push_back(std::uint32_t(piece.lastElement - 1));
    m_s.push_back(path.At(piece.lastElement - 1).length);
}

double ToppraTimer::StageEnd(const Path& path, std::size_t stage) const
{
    return m_element[stage + 1] == m_element[stage] ? m_s[stage + 1]
                                                    : path.At(m_element[stage]).length;
}

const double* ToppraTimer::EndTangent(const Path& path, std::size_t k)
{
    if (m_element[k + 1] == m_element[k])
        return &m_tangent[(k + 1) * m_columns];
    path.Blend(path.At(m_element[k])).Derivatives(StageEnd(path, k), m_end.data(), nullptr);
    return m_end.data();
}

// Tangents at every grid point on a blend (the last point ends the piece's last element),
// computed once for all passes.
void ToppraTimer::SetTangents(const Path& path)
{
    m_tangent.resize(m_s.size() * m_columns);
    for (std::size_t k = 0; k < m_s.size(); ++k) {
        const Element& element = path.At(m_element[k]);
        if (element.kind == ElementKind::Blend)
            path.Blend(element).Derivatives(m_s[k], &m_tangent[k * m_columns], nullptr);
    }
}

// Speed bounds as bounds on x at the grid points, valid over the intervals next to them.
void ToppraTimer::SetSpeedCaps(const Path& path)
{
    const std::size_t points = m_s.size();
    m_xMax.assign(points, kUnbounded);
    for (std::size_t k = 0; k + 1 < points; ++k) {
        const Element& element = path.At(m_element[k]);
        if (element.kind == ElementKind::Blend) {
            SetBlendSpeedCaps(path, k);
            continue;
        }
        const double cap =
            LineSpeedCap(m_settings, path.Line().Direction(element.index), m_columns);
        m_xMax[k] = std::min(m_xMax[k], cap);
        m_xMax[k + 1] = std::min(m_xMax[k + 1], cap);
    }
}

void ToppraTimer::SetBlendSpeedCaps(const Path& path, std::size_t k)
{
    const auto bound = [&](double limit, double atStart, double atEnd) {
        m_xMax[k] = std::min(m_xMax[k], limit * atStart);
        m_xMax[k + 1] = std::min(m_xMax[k + 1], limit * atEnd);
    };
    const BlendShape& shape = path.Blend(path.At(m_element[k]));
    const double sa = m_s[k], sb = StageEnd(path, k);
    const bool arc = shape.type == PathType::Arc;
    const double* first = &m_tangent[k * m_columns];
    const double* second = EndTangent(path, k);
    if (!m_speedAxes.empty())
        shape.MaxAbsTangent(sa, sb, m_largest.data());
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
    const double limit = m_settings.pathSpeed * m_settings.pathSpeed;
    if (!(limit < kUnbounded))
        return;
    if (arc) {
        bound(limit, 1.0, 1.0);
        return;
    }
    // |w| is convex along the Bezier blend: below its chord.
    double normA = 0.0, normB = 0.0;
    for (std::size_t i = 0; i < m_columns; ++i) {
        normA += first[i] * first[i];
        normB += second[i] * second[i];
    }
    normA = std::sqrt(normA);
    normB = std::sqrt(normB);
    double atStart = 0.0, atEnd = 0.0;
    SpeedFactors(normA, normB, std::max(normA, normB), true, atStart, atEnd);
    bound(limit, atStart, atEnd);
}

// |c_i x(s) + w_i u| <= A_i at a point where x(s) = x + offset * u, as a band for u.
void ToppraTimer::AddAccelerationBands(const double* w, const double* c, double offset)
{
    const double* limits = m_settings.axisAcceleration.data();
    double* slope = m_slope.data();
    double* low = m_low.data();
    double* high = m_high.data();
    std::size_t count = m_count;
    for (std::size_t i = 0; i < m_columns; ++i) {
        const double beta = c[i] * offset + w[i];
        if (beta == 0.0) {
            if (c[i] != 0.0)
                m_xUpper = std::min(m_xUpper, limits[i] / std::fabs(c[i]));
            continue;
        }
        if (std::fabs(beta) <= kNegligible) {
            // The term in u all but vanishes here (an axis whose tangent component passes
            // through zero); as a band it would divide rounding errors by almost nothing. Split
            // the limit instead: |c x + beta u| <= |c| x + |beta| |u| with the turn within
            // (1 - kShare) A and the rest within kShare A, which binds only for absurd u.
            if (c[i] != 0.0)
                m_xUpper = std::min(m_xUpper, (1.0 - kShare) * limits[i] / std::fabs(c[i]));
            const double half = kShare * limits[i] / std::fabs(beta);
            if (std::isfinite(half)) {
                slope[count] = 0.0;
                low[count] = -half;
                high[count] = half;
                ++count;
            }
            continue;
        }
        const double inverse = 1.0 / beta;
        const double half = limits[i] * std::fabs(inverse);
        slope[count] = -c[i] * inverse;
        low[count] = -half;
        high[count] = half;
        ++count;
    }
    m_count = count;
}

void ToppraTimer::BuildBands(const Path& path, std::size_t k, double hiNext)
{
    m_count = 0;
    m_xUpper = m_xMax[k];
    const BlendShape& shape = path.Blend(path.At(m_element[k]));
    const double sa = m_s[k], sb = StageEnd(path, k);
    const double delta = sb - sa;
    if (shape.type == PathType::Bezier) {
        // The Bezier blend's second derivative is the same all along it.
        if (m_curvatureElement != m_element[k]) {
            shape.Derivatives(0.0, nullptr, m_curvature.data());
            m_curvatureElement = m_element[k];
        }
        AddAccelerationBands(&m_tangent[k * m_columns], m_curvature.data(), 0.0);
        AddAccelerationBands(EndTangent(path, k), m_curvature.data(), 2.0 * delta);
    } else {
        for (const double at : {0.0, 0.5, 1.0}) {
            shape.Derivatives(sa + at * delta, m_end.data(), m_curvature.data());
            AddAccelerationBands(m_end.data(), m_curvature.data(), 2.0 * at * delta);
        }
        m_curvatureElement = std::uint32_t(-1);
    }
    // The next point must land in its controllable set: 0 <= x + 2 delta u <= hiNext.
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
    for (std::size_t round = 0; round <= m_count * m_count; ++round) {
        std::size_t lowest = 0, highest = 0;
        double lower = m_slope[0] * x + m_low[0];
        double upper = m_slope[0] * x + m_high[0];
        for (std::size_t b = 1; b < m_count; ++b) {
            const double base = m_slope[b] * x;
            if (base + m_low[b] > lower) {
                lower = base + m_low[b];
                lowest = b;
            }
            if (base + m_high[b] < upper) {
                upper = base + m_high[b];
                highest = b;
            }
        }
        if (lower <= upper + 1e-12 * (std::fabs(lower) + std::fabs(upper)))
            return x;
        // slope_l x + low_l <= slope_h x + high_h holds below the meeting point only.
        const double d = m_slope[lowest] - m_slope[highest];
        if (!(d > 0.0))
            return 0.0;
        const double next = (m_high[highest] - m_low[lowest]) / d;
        if (!(next < x))
            return x;
        if (!(next > 0.0))
            return 0.0;
        x = next;
    }
    return x;
}

double ToppraTimer::LargestControl(double x) const
{
    double lower = m_slope[0] * x + m_low[0];
    double upper = m_slope[0] * x + m_high[0];
    for (std::size_t b = 1; b < m_count; ++b) {
        const double base = m_slope[b] * x;
        lower = std::max(lower, base + m_low[b]);
        upper = std::min(upper, base + m_high[b]);
    }
    return std::max(upper, lower);
}

void ToppraTimer::Backward(const Path& path)
{
    const std::size_t points = m_s.size();
    m_hi.resize(points);
    m_hi[points - 1] = 0.0;
    for (std::size_t k = points - 1; k-- > 0;) {
        const Element& element = path.At(m_element[k]);
        if (element.kind == ElementKind::Line) {
            const double rate =
                LineRate(m_settings, path.Line().Direction(element.index), m_columns);
            m_hi[k] = std::min(m_xMax[k], m_hi[k + 1] + 2.0 * rate * element.length);
            continue;
        }
        BuildBands(path, k, m_hi[k + 1]);
        m_hi[k] = LargestFeasibleX();
    }
}

double ToppraTimer::Forward(const Path& path, Timeline& timeline)
{
    const std::size_t points = m_s.size();
    double x = 0.0;
    double total = 0.0;
    for (std::size_t k = 0; k + 1 < points; ++k) {
        const Element& element = path.At(m_element[k]);
        if (element.kind == ElementKind::Line) {
            const double* direction = path.Line().Direction(element.index);
            const double rate = LineRate(m_settings, direction, m_columns);
            const double next = std::min(m_hi[k + 1], x + 2.0 * rate * element.length);
            total += timeline.AddProfile(m_element[k], 0.0, element.length, x, next,
                                         LineSpeedCap(m_settings, direction, m_columns), rate);
            x = next;
            continue;
        }
        const double delta = StageEnd(path, k) - m_s[k];
        BuildBands(path, k, m_hi[k + 1]);
        const double u = LargestControl(x);
        const double next = std::clamp(x + 2.0 * delta * u, 0.0, m_hi[k + 1]);
        total += timeline.AddUniform(m_element[k], m_s[k], delta, x, next);
        x = next;
    }
    return total;
}

} // namespace KMX
