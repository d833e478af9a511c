#pragma once
// The corner blends: how far along its two segments a blend may reach for a given tolerance and
// turn, and the geometry of one blend (position and the first two derivatives by the path
// parameter s). Both blends leave and join their segments tangentially with |dq/ds| = 1, so the
// path speed is continuous across every junction.
//
// Quadratic Bezier with control points B - d u1, B, B + d u2, parameterised by s = 2 d t: then
// dq/ds = (1 - t) u1 + t u2 and d2q/ds2 = (u2 - u1) / (2 d) are linear and constant in s, which
// makes the axis accelerations linear in s along each solver interval.
// Circular arc of radius r = d / tan(theta / 2), parameterised by its length.

#include "Settings.h"

#include <cstddef>

namespace KMX {

// A turn of more than 179 degrees is a reversal: the path stops exactly at the corner.
constexpr double kReversalAngle = 179.0 * 3.14159265358979323846 / 180.0;

// Reach along each segment that keeps the blend within `tolerance` of the corner.
double WantedReach(PathType type, double tolerance, double theta);

// One corner's blend. u1 and u2 are the unit directions of the incoming and outgoing segments
// (owned by the polyline), corner the corner point.
struct BlendShape
{
    PathType type = PathType::Bezier;
    const double* corner = nullptr;
    const double* u1 = nullptr;
    const double* u2 = nullptr;
    std::size_t columns = 0;
    double reach = 0.0; // d
    double theta = 0.0; // turn angle
    double cosTheta = 1.0;
    double sinTheta = 0.0;
    double radius = 0.0; // arcs only

    // Length of the parameter range: 2 d for the Bezier curve, the arc length for the arc.
    double Length() const;
    void Position(double s, double* out) const;
    // First and second derivative by s (either may be null).
    void Derivatives(double s, double* first, double* second) const;
    // Per axis, the largest |dq_i/ds| over [sa, sb].
    void MaxAbsTangent(double sa, double sb, double* out) const;
    // The largest |dq/ds| over [sa, sb].
    double MaxSpeedFactor(double sa, double sb) const;
    // |dq/ds| at s (1 on the arc).
    double SpeedFactor(double s) const;
    // Per axis, the largest |d2q_i/ds2| over the whole blend.
    void MaxAbsCurvature(double* out) const;
    // The parameter at which the tangent has turned by `angle` from u1 (0 <= angle <= theta).
    double ParameterAtTurn(double angle) const;

private:
    // Unit vector in the plane of the turn, normal to u1, towards u2.
    double Normal(std::size_t axis) const { return (u2[axis] - cosTheta * u1[axis]) / sinTheta; }
};

} // namespace KMX
