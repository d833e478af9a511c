#include "StageSolver.h"

#include "Limits.h"

#include <algorithm>
#include <cmath>

namespace KMX {

namespace {

// Tangent components (of order 1) below this count as none; kShare is the part of the axis's
// acceleration then left for them.
constexpr double kNegligible = 1e-12;
constexpr double kShare = 1e-6;

// Bounds on x at the two ends of one interval that keep a speed component within V over the
// whole interval while x runs linearly between them, as factors of V^2: two pairs, each valid
// alone. `from` and `to` are the component's magnitudes at the ends, `largest` its largest
// magnitude in between, and `linear` says that the magnitude stays below the straight line from
// `from` to `to`.
//
// The simple pair bounds both ends by V^2 / largest^2; it costs speed to first order where the
// component changes. The scaled pair, each end's own bound V^2 / w^2 scaled down by the largest
// value rho of w(tau)^2 ((1 - tau) / w_a^2 + tau / w_b^2), costs only to second order while w
// changes little, but lowers the end where w is largest below the simple pair's bound. Either
// way the bounds are on x alone: a higher speed at one end never lowers what the other end may
// reach, the property the greedy forward pass relies on.
struct SpeedPairs
{
    double simple = kUnbounded;
    double scaledStart = 0.0, scaledEnd = 0.0;
    bool scaled = false;
};

SpeedPairs SpeedFactors(double from, double to, double largest, bool linear)
{
    SpeedPairs pairs;
    pairs.simple = largest > 0.0 ? 1.0 / (largest * largest) : kUnbounded;
    if (!linear || !(from > 0.0) || !(to > 0.0))
        return pairs;
    const double r = to / from;
    if (!(r > 1e-12 && r < 1e12))
        return pairs;
    const double k = r - 1.0;
    const double m = 1.0 / (r * r) - 1.0;
    // f(tau) = (1 + k tau)^2 (1 + m tau); f(0) = f(1) = 1; f' vanishes at tau = -(2k + m) / 3km.
    double rho = 1.0;
    if (k != 0.0 && m != 0.0) {
        const double tau = -(2.0 * k + m) / (3.0 * k * m);
        if (tau > 0.0 && tau < 1.0)
            rho = std::max(rho, (1.0 + k * tau) * (1.0 + k * tau) * (1.0 + m * tau));
    }
    pairs.scaled = true;
    pairs.scaledStart = 1.0 / (from * from * rho);
    pairs.scaledEnd = 1.0 / (to * to * rho);
    return pairs;
}

// The band |c_i x + beta_i u| <= A_i of each axis where the tangent is beta = w0 + c at, and
// |beta_i| into `magnitude`: the axes' slots apart from their inputs, so that they go through the
// divisions side by side.
void BezierAxisBands(const double* __restrict w0, const double* __restrict c,
                     const double* __restrict limits, double at, std::size_t n,
                     double* __restrict slope, double* __restrict low, double* __restrict high,
                     double* __restrict magnitude)
{
    for (std::size_t i = 0; i < n; ++i) {
        const double beta = w0[i] + c[i] * at;
        const double inverse = 1.0 / beta;
        const double half = limits[i] * std::fabs(inverse);
        slope[i] = -c[i] * inverse;
        low[i] = -half;
        high[i] = half;
        magnitude[i] = std::fabs(beta);
    }
}

} // namespace

StageSolver::StageSolver(const Settings& settings)
    : m_settings(settings), m_columns(settings.axisAcceleration.size()), m_slope(3 * m_columns + 1),
      m_low(3 * m_columns + 1), m_high(3 * m_columns + 1), m_first(m_columns), m_second(m_columns),
      m_curvature(m_columns), m_largest(m_columns), m_magnitude(m_columns),
      m_tangentAtZero(m_columns), m_bezierCurvature(m_columns), m_otherTangentAtZero(m_columns),
      m_otherBezierCurvature(m_columns), m_kept(3 * kKept * m_columns)
{
    ForgetKeptBands();
    // |dq_i/dt| <= |dq/dt|: an axis bound at or above the path speed never binds.
    for (std::size_t i = 0; i < m_columns; ++i)
        if (settings.axisVelocity[i] < settings.pathSpeed &&
            settings.axisVelocity[i] * settings.axisVelocity[i] < kUnbounded)
            m_speedAxes.push_back(i);
}

double StageSolver::PointCap(const BlendShape& shape, double s)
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

StageSolver::EndCaps StageSolver::IntervalCaps(const BlendShape& shape, double sa, double sb)
{
    EndCaps caps{kUnbounded, kUnbounded};
    const bool arc = shape.type == PathType::Arc;
    const double pathLimit = m_settings.pathSpeed * m_settings.pathSpeed;
    if (m_speedAxes.empty() && !(pathLimit < kUnbounded))
        return caps;
    if (!arc && !UseBezier(shape).capsMatter)
        return caps;
    if (!m_speedAxes.empty()) {
        shape.Derivatives(sa, m_first.data(), nullptr);
        shape.Derivatives(sb, m_second.data(), nullptr);
        shape.MaxAbsTangent(sa, sb, m_largest.data());
    }
    // The arc's components are sinusoids: they exceed their chords by at most dphi^2 / 8.
    const double turn = arc ? (sb - sa) / shape.radius : 0.0;
    const double bulge = 0.125 * turn * turn;
    // |w| is convex along the Bezier blend: below its chord.
    const bool pathBound = pathLimit < kUnbounded;
    const double normA = arc || !pathBound ? 1.0 : shape.SpeedFactor(sa);
    const double normB = arc || !pathBound ? 1.0 : shape.SpeedFactor(sb);
    // The bounds at the two ends themselves, which no pair passes: each limit keeps the pair
    // that leaves more of those (by their product), since a pair that lowers an end which some
    // other limit holds lower still costs nothing there. (With one limit alone, its pairs lie
    // within its own bounds: then the products of the pairs decide.)
    EndCaps own{kUnbounded, kUnbounded};
    const auto atEnds = [&](double limit, double from, double to) {
        if (from > 0.0)
            own.atStart = std::min(own.atStart, limit / (from * from));
        if (to > 0.0)
            own.atEnd = std::min(own.atEnd, limit / (to * to));
    };
    if (m_speedAxes.size() + (pathBound ? 1 : 0) > 1) {
        for (const std::size_t i : m_speedAxes)
            atEnds(m_settings.axisVelocity[i] * m_settings.axisVelocity[i],
                   std::fabs(m_first[i]) + bulge, std::fabs(m_second[i]) + bulge);
        if (pathBound)
            atEnds(pathLimit, normA, normB);
    }
    const auto bound = [&](double limit, const SpeedPairs& pairs) {
        double atStart = limit * pairs.simple, atEnd = atStart;
        if (pairs.scaled) {
            const double start = limit * pairs.scaledStart, end = limit * pairs.scaledEnd;
            if (std::min(start, own.atStart) * std::min(end, own.atEnd) >
                std::min(atStart, own.atStart) * std::min(atEnd, own.atEnd)) {
                atStart = start;
                atEnd = end;
            }
        }
        caps.atStart = std::min(caps.atStart, atStart);
        caps.atEnd = std::min(caps.atEnd, atEnd);
    };
    for (const std::size_t i : m_speedAxes) {
        const double wa = m_first[i], wb = m_second[i];
        bound(m_settings.axisVelocity[i] * m_settings.axisVelocity[i],
              SpeedFactors(std::fabs(wa) + bulge, std::fabs(wb) + bulge, m_largest[i],
                           wa * wb > 0.0));
    }
    if (pathBound)
        bound(pathLimit, SpeedFactors(normA, normB, std::max(normA, normB), !arc));
    return caps;
}

// ---------------------------------------------------------------------------------------------
// One step

double StageSolver::StepBack(const BlendShape& shape, double sa, double sb, double hiEnd,
                             double capStart, const BandKeys* keys)
{
    if (!(sb > sa)) {
        m_count = 0;
        m_upperAt = kNoKey;
        return std::min(hiEnd, capStart); // no stretch to move over
    }
    BuildBands(shape, sa, sb, capStart, keys);
    AddReachBand(sb - sa, hiEnd);
    return LargestFeasibleX();
}

// The trials and the reach may start above what the interval allows: with `lower` they start
// from the largest x up to xStart from which the interval can be followed at all.
double StageSolver::StepForward(const BlendShape& shape, double sa, double sb, double xStart,
                                double hiEnd, bool lower, const BandKeys* keys)
{
    const double delta = sb - sa;
    if (!(delta > 0.0)) {
        m_count = 0;
        return std::min(xStart, hiEnd);
    }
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

// The bound the point's bands put on x (where an axis's term in u vanishes), then the slope, low
// and high of each axis's band.
void StageSolver::PointBands(const BlendShape& shape, double s, double* into)
{
    UseBezier(shape);
    m_count = 0;
    m_xUpper = kUnbounded;
    AddBezierBands(s, kNoKey, false);
    into[0] = m_xUpper;
    for (std::size_t i = 0; i < m_columns; ++i) {
        into[1 + 3 * i] = m_slope[i];
        into[2 + 3 * i] = m_low[i];
        into[3 + 3 * i] = m_high[i];
    }
    m_count = 0;
}

double StageSolver::StepBackBetween(const BlendShape& shape, const double* start, const double* end,
                                    double delta, double hiEnd, double capStart)
{
    if (!(delta > 0.0)) {
        m_count = 0;
        m_upperAt = kNoKey;
        return std::min(hiEnd, capStart);
    }
    m_xUpper = std::min({capStart, UseBezier(shape).bound, start[0], end[0]});
    const std::size_t n = m_columns;
    for (std::size_t i = 0; i < n; ++i) {
        m_slope[i] = start[1 + 3 * i];
        m_low[i] = start[2 + 3 * i];
        m_high[i] = start[3 + 3 * i];
        m_slope[n + i] = end[1 + 3 * i];
        m_low[n + i] = end[2 + 3 * i];
        m_high[n + i] = end[3 + 3 * i];
    }
    m_count = 2 * n;
    AddReachBand(delta, hiEnd);
    return LargestFeasibleX();
}

double StageSolver::StepForwardBetween(const double* start, const double* end, double delta,
                                       double xStart, double hiEnd) const
{
    if (!(delta > 0.0))
        return std::min(xStart, hiEnd);
    // The band that lands the end in [0, hiEnd] first, then each axis's at both points.
    const double inverse = 0.5 / delta;
    double least = -inverse * xStart, most = least + hiEnd * inverse;
    for (const double* bands : {start, end}) {
        for (std::size_t i = 0; i < m_columns; ++i) {
            const double base = bands[1 + 3 * i] * xStart;
            least = std::max(least, base + bands[2 + 3 * i]);
            most = std::min(most, base + bands[3 + 3 * i]);
        }
    }
    return std::clamp(xStart + 2.0 * delta * std::max(least, most), 0.0, hiEnd);
}

// ---------------------------------------------------------------------------------------------
// One stage

// The bands of axis i alone, for the cases where its term in u vanishes or all but does.
// |c_i x(s) + w_i u| <= A_i for axis i at a point where x(s) = x + offset * u, as a band for u.
void StageSolver::AddAxisBands(std::size_t i, const double* w, const double* c, double offset)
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
void StageSolver::AddAccelerationBands(const double* w, const double* c, double offset)
{
    for (std::size_t i = 0; i < m_columns; ++i)
        AddAxisBands(i, w, c, offset);
}

// What the passes keep of the Bezier blend they work on. On it dq/ds = u1 + c s with c = d2q/ds2
// the same all along it. Any two axes i, j bound x without u: |c_i x + w_i u| <= A_i and
// |c_j x + w_j u| <= A_j give |c_i w_j - c_j w_i| x <= A_i |w_j| + A_j |w_i|, and
// c_i w_j - c_j w_i = c_i u1_j - c_j u1_i is the same all along the blend. Where that bound lies
// below every speed limit on the blend, the speed limits cannot bind there.
const StageSolver::BezierBlend& StageSolver::SwitchBezier(const BlendShape& shape)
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
    if (m_bounds && m_boundsPath->Owns(shape))
        static_cast<BezierBound&>(m_bezier) = (*m_bounds)[m_boundsPath->IndexOf(shape)];
    else
        static_cast<BezierBound&>(m_bezier) = BoundOf(shape);
    shape.Derivatives(0.0, m_tangentAtZero.data(), m_bezierCurvature.data());
    return m_bezier;
}

StageSolver::BezierBound StageSolver::BoundOf(const BlendShape& shape)
{
    double* u1 = m_first.data();
    double* c = m_second.data();
    shape.Derivatives(0.0, u1, c);
    shape.MaxAbsTangent(0.0, shape.Length(), m_largest.data());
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
    BezierBound result;
    // The bound itself is only as good as its rounding.
    result.bound = std::min(kUnbounded, bound * (1.0 + 1e-12));
    const double pathLimit = m_settings.pathSpeed * m_settings.pathSpeed;
    result.capsMatter = pathLimit < kUnbounded && result.bound > pathLimit;
    for (const std::size_t i : m_speedAxes)
        if (m_largest[i] > 0.0 && result.bound * m_largest[i] * m_largest[i] >
                                      m_settings.axisVelocity[i] * m_settings.axisVelocity[i])
            result.capsMatter = true;
    return result;
}

void StageSolver::BezierDerivatives(const BlendShape& shape, double* tangent, double* curvature)
{
    UseBezier(shape);
    std::copy(m_tangentAtZero.begin(), m_tangentAtZero.end(), tangent);
    std::copy(m_bezierCurvature.begin(), m_bezierCurvature.end(), curvature);
}

void StageSolver::UseBounds(const Path& path, const std::vector<BezierBound>& bounds)
{
    m_boundsPath = &path;
    m_bounds = &bounds;
    m_bezier.shape = m_otherBezier.shape = nullptr;
}

// AddAccelerationBands at s on the Bezier blend in use.
void StageSolver::AddBezierBands(double at, std::size_t key, bool keep)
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
            // Kept as triples: a few doubles each, copied in one loop rather than by three
            // calls into the library.
            const double* kept = m_kept.data() + 3 * n * r;
            for (std::size_t i = 0; i < n; ++i) {
                slope[i] = kept[3 * i];
                low[i] = kept[3 * i + 1];
                high[i] = kept[3 * i + 2];
            }
            m_xUpper = std::min(m_xUpper, m_keptUpper[r]);
            return;
        }
    }
    const double* limits = m_settings.axisAcceleration.data();
    const double* w0 = m_tangentAtZero.data();
    const double* c = m_bezierCurvature.data();
    // One band per axis in its own slot, without a branch; the rare axis whose term in u
    // all but vanishes is redone the careful way.
    double* magnitude = m_magnitude.data();
    BezierAxisBands(w0, c, limits, at, n, slope, low, high, magnitude);
    bool vanishing = false;
    for (std::size_t i = 0; i < n; ++i)
        vanishing |= magnitude[i] <= kNegligible;
    const double upperBefore = m_xUpper;
    m_xUpper = kUnbounded;
    if (vanishing) {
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
        for (std::size_t i = 0; i < n; ++i) {
            kept[3 * i] = slope[i];
            kept[3 * i + 1] = low[i];
            kept[3 * i + 2] = high[i];
        }
    }
    m_xUpper = std::min(upperBefore, m_xUpper);
}

void StageSolver::ForgetKeptBands()
{
    std::fill(std::begin(m_keptKey), std::end(m_keptKey), kNoKey);
}

void StageSolver::BuildBands(const BlendShape& shape, double sa, double sb, double xUpper,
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
void StageSolver::AddReachBand(double delta, double hiNext)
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
double StageSolver::LargestFeasibleX()
{
    m_upperAt = kNoKey;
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
        if (lower <= upper + 1e-12 * (std::fabs(lower) + std::fabs(upper))) {
            m_upperAt = highest;
            return x;
        }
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

void StageSolver::ControlRange(double x, double& lower, double& upper) const
{
    const double* slope = m_slope.data();
    const double* low = m_low.data();
    const double* high = m_high.data();
    const std::size_t count = m_count;
    lower = slope[0] * x + low[0];
    upper = slope[0] * x + high[0];
    for (std::size_t b = 1; b < count; ++b) {
        const double base = slope[b] * x;
        lower = std::max(lower, base + low[b]);
        upper = std::min(upper, base + high[b]);
    }
}

} // namespace KMX
