/*
 * Evaluates a corner blend at a path parameter s and bounds its derivatives over a stretch of it,
 * for the Bezier curve and for the arc. Where s is needed it becomes t = s / (2 d) or the angle
 * phi = s / r and is clamped, so a value just outside the blend gives its nearer end. The bounds
 * come from closed forms, not from sampling. Nothing here fills in the shape: reach, radius, theta
 * and its sine and cosine must already agree.
 */
#include "Blend.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KMX {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Largest |a cos(phi) + b sin(phi)| for phi in [from, to].
double MaxAbsSinusoid(double a, double b, double from, double to)
{
    const double phase = std::atan2(b, a);
    // atan2 gives -pi to pi, so these four values of k reach every peak within [0, pi], the range
    // of turn angles.
    for (int k = -1; k <= 2; ++k) {
        const double peak = phase + k * kPi;
        if (peak >= from && peak <= to)
            return std::hypot(a, b);
    }
    return std::max(std::fabs(a * std::cos(from) + b * std::sin(from)),
                    std::fabs(a * std::cos(to) + b * std::sin(to)));
}

} // namespace

double WantedReach(PathType type, double tolerance, double theta)
{
    // Without a turn the tolerance sets no limit, and the divisions below would be by zero. The
    // negated test also catches a NaN. For a turn of 90 degrees and tolerance 1 the reach is 2.83
    // (Bezier) or 2.41 (arc).
    if (!(theta > 0.0))
        return std::numeric_limits<double>::infinity();
    // Bezier: the curve's midpoint lies d sin(theta/2) / 2 from the corner. Arc: the arc's
    // midpoint lies r (1 / cos(theta/2) - 1) = d tan(theta/4) from it.
    if (type == PathType::Bezier)
        return 2.0 * tolerance / std::sin(0.5 * theta);
    return tolerance / std::tan(0.25 * theta);
}

double BlendShape::Length() const
{
    return type == PathType::Bezier ? 2.0 * reach : radius * theta;
}

void BlendShape::Position(double s, double* out) const
{
    if (type == PathType::Bezier) {
        const double t = std::clamp(s / (2.0 * reach), 0.0, 1.0);
        // Since the three Bernstein weights sum to 1, the curve is the corner plus two offsets
        // along the segments. Halfway, each offset is a quarter of the reach.
        const double in = (1.0 - t) * (1.0 - t) * reach;
        const double outWeight = t * t * reach;
        for (std::size_t i = 0; i < columns; ++i)
            out[i] = corner[i] + (outWeight * u2[i] - in * u1[i]);
        return;
    }
    const double phi = std::clamp(s / radius, 0.0, theta);
    const double along = radius * std::sin(phi) - reach;
    // 1 - cos(phi) written as 2 sin^2(phi / 2), which keeps its digits for small angles. The
    // division by sinTheta makes the in-plane normal below a unit vector.
    const double half = std::sin(0.5 * phi);
    const double across = 2.0 * radius * half * half / sinTheta;
    for (std::size_t i = 0; i < columns; ++i)
        out[i] = corner[i] + along * u1[i] + across * (u2[i] - cosTheta * u1[i]);
}

void BlendShape::Derivatives(double s, double* first, double* second) const
{
    if (type == PathType::Bezier) {
        const double scale = 0.5 / reach;
        const double t = std::clamp(s * scale, 0.0, 1.0);
        if (first)
            for (std::size_t i = 0; i < columns; ++i)
                first[i] = u1[i] + t * (u2[i] - u1[i]);
        if (second)
            for (std::size_t i = 0; i < columns; ++i)
                second[i] = (u2[i] - u1[i]) * scale;
        return;
    }
    const double phi = std::clamp(s / radius, 0.0, theta);
    const double c = std::cos(phi);
    const double sn = std::sin(phi);
    const double toNormal = 1.0 / sinTheta;
    const double inverseRadius = 1.0 / radius;
    for (std::size_t i = 0; i < columns; ++i) {
        const double normal = (u2[i] - cosTheta * u1[i]) * toNormal;
        if (first)
            first[i] = c * u1[i] + sn * normal;
        if (second)
            second[i] = (c * normal - sn * u1[i]) * inverseRadius;
    }
}

void BlendShape::MaxAbsTangent(double sa, double sb, double* out) const
{
    // Each Bezier component is linear in t, so its largest absolute value is at an end. An arc
    // component is a sinusoid that can peak between them, which needs sa <= sb.
    if (type == PathType::Bezier) {
        const double ta = std::clamp(sa / (2.0 * reach), 0.0, 1.0);
        const double tb = std::clamp(sb / (2.0 * reach), 0.0, 1.0);
        for (std::size_t i = 0; i < columns; ++i)
            out[i] = std::max(std::fabs((1.0 - ta) * u1[i] + ta * u2[i]),
                              std::fabs((1.0 - tb) * u1[i] + tb * u2[i]));
        return;
    }
    const double from = std::clamp(sa / radius, 0.0, theta);
    const double to = std::clamp(sb / radius, 0.0, theta);
    for (std::size_t i = 0; i < columns; ++i)
        out[i] = MaxAbsSinusoid(u1[i], Normal(i), from, to);
}

double BlendShape::SpeedFactor(double s) const
{
    if (type != PathType::Bezier)
        return 1.0;
    const double t = std::clamp(s / (2.0 * reach), 0.0, 1.0);
    // The squared length of (1 - t) u1 + t u2, with cosTheta as the product of the unit vectors.
    // Rounding could push it below 0 or above 1, hence the bounds on the next line. A 90 degree
    // turn gives 0.707 at t = 0.5.
    const double squared = (1.0 - t) * (1.0 - t) + t * t + 2.0 * t * (1.0 - t) * cosTheta;
    return std::min(std::sqrt(std::max(squared, 0.0)), 1.0);
}

double BlendShape::MaxSpeedFactor(double sa, double sb) const
{
    // |(1 - t) u1 + t u2| is convex in t: its largest value is at an end.
    return std::max(SpeedFactor(sa), SpeedFactor(sb));
}

void BlendShape::MaxAbsCurvature(double* out) const
{
    for (std::size_t i = 0; i < columns; ++i) {
        if (type == PathType::Bezier)
            out[i] = std::fabs(u2[i] - u1[i]) / (2.0 * reach);
        else
            out[i] = MaxAbsSinusoid(Normal(i), -u1[i], 0.0, theta) / radius;
    }
}

double BlendShape::ParameterAtTurn(double angle) const
{
    if (angle <= 0.0)
        return 0.0;
    if (angle >= theta)
        return Length();
    if (type != PathType::Bezier)
        return radius * angle;
    // The tangent (1 - t) u1 + t u2 points at `angle` from u1 where
    // t = sin(angle) / (sin(theta) cos(angle) + sin(angle) (1 - cos(theta))).
    const double sa = std::sin(angle);
    // For theta = 90 and angle = 45 degrees this is 0.707 / 1.414 = 0.5, the middle of the curve.
    const double t = sa / (sinTheta * std::cos(angle) + sa * (1.0 - cosTheta));
    return 2.0 * reach * std::clamp(t, 0.0, 1.0);
}

} // namespace KMX
