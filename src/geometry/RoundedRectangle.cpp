/*
 * Computes points on a rounded rectangle from a polar angle and strings them into a descending
 * spiral. Point reduces the angle to one turn, pointAt finds the side or corner it falls on
 * together with the outline length travelled, and that length as a share of Perimeter sets the
 * height on a ramp. SpiralPoints calls Point once per degree, first for the ramp and then for the
 * flat loop.
 */
#include "RoundedRectangle.h"

#include <cmath>

namespace RoundedRectangle {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr double kTwoPi = 6.283185307179586;

// Where one corner's arc begins and ends in polar angle, and the outline lengths before the
// quarters of the outline.
struct Outline
{
    // Expects a radius of at most half the shorter side. For 100 by 60 with radius 10, the first
    // corner runs from a1 = 21.8 to a2 = 36.9 degrees, s1 is 115.7 and s2 is 171.4. Radius 0 makes
    // span 0, and the arc branches that divide by it are then not entered.
    Outline(float length, float width, float radius)
        : hl(length / 2), hw(width / 2), r(radius), a1(std::atan((hw - r) / hl)),
          a2(std::atan(hw / (hl - r))), span(a2 - a1), a3(std::atan((hl - r) / hw)),
          s1((hw - r) + r * kPi / 2 + 2 * (hl - r)), s2(3 * (hw - r) + 2 * (hl - r) + r * kPi)
    {
    }

    // Members are initialised in the order declared here, and span, s1 and s2 read earlier ones,
    // so keep this order.
    float hl, hw, r;
    float a1, a2, span, a3;
    float s1, s2;
};

// The point (x, y) and the outline length s travelled from (hl, 0) at the reduced angle theta.
void pointAt(const Outline& o, float theta, float& x, float& y, float& s)
{
    const float quarter = kPi / 2;
    // The branches go round counter-clockwise, and each relies on the earlier tests having failed.
    if (theta <= o.a1) {
        x = o.hl;
        y = o.hl * std::tan(theta);
        s = y;
    } else if (theta <= o.a1 + o.span) {
        const float phi = (theta - o.a1) / o.span * quarter;
        x = (o.hl - o.r) + o.r * std::cos(phi);
        y = (o.hw - o.r) + o.r * std::sin(phi);
        s = (o.hw - o.r) + o.r * phi;
    } else if (theta <= quarter + o.a3) {
        x = o.hw / std::tan(theta);
        y = o.hw;
        s = (o.hw - o.r) + o.r * quarter + (o.hl - o.r - x);
    } else if (theta <= quarter + o.a3 + o.span) {
        // Here phi falls from 90 degrees to 0 as theta grows, so the arc travelled is quarter -
        // phi.
        const float phi = (quarter + o.a3 + o.span - theta) / o.span * quarter;
        x = -(o.hl - o.r) - o.r * std::cos(phi);
        y = (o.hw - o.r) + o.r * std::sin(phi);
        s = o.s1 + (quarter - phi) * o.r;
    } else if (theta <= kPi + o.a1) {
        x = -o.hl;
        // The tangent is negative before 180 degrees and positive after it, so y falls through
        // zero along this side.
        y = -o.hl * std::tan(theta);
        s = o.s1 + o.r * quarter + (o.hw - o.r) - y;
    } else if (theta <= kPi + o.a1 + o.span) {
        const float phi = (theta - kPi - o.a1) / o.span * quarter;
        x = -(o.hl - o.r) - o.r * std::cos(phi);
        y = -(o.hw - o.r) - o.r * std::sin(phi);
        s = o.s2 + o.r * phi;
    } else if (theta <= 3 * quarter + o.a3) {
        x = -o.hw / std::tan(theta);
        y = -o.hw;
        s = o.s2 + o.r * quarter + (x + o.hl - o.r);
    } else if (theta <= 3 * quarter + o.a3 + o.span) {
        const float phi = (3 * quarter + o.a3 + o.span - theta) / o.span * quarter;
        x = (o.hl - o.r) + o.r * std::cos(phi);
        y = -(o.hw - o.r) - o.r * std::sin(phi);
        s = o.s2 + o.r * quarter + 2 * (o.hl - o.r) + (quarter - phi) * o.r;
    } else {
        x = o.hl;
        y = o.hl * std::tan(theta);
        s = o.s2 + o.r * quarter + 2 * (o.hl - o.r) + o.r * quarter + (y + o.hw - o.r);
    }
}

} // namespace

float Perimeter(float length, float width, float radius)
{
    return 2 * (length + width - 4 * radius) + 2 * kPi * radius;
}

SbVec3f Point(float length, float width, float depth, float radius, double theta, bool ramp)
{
    const Outline outline(length, width, radius);
    // fmod keeps the sign of the angle: -90 degrees stays -90 and becomes 270 below.
    float reduced = std::fmod(float(theta), float(kTwoPi));
    if (reduced < 0)
        reduced += float(kTwoPi);
    float x = 0, y = 0, s = 0;
    pointAt(outline, reduced, x, y, s);
    if (!ramp)
        return SbVec3f(x, y, -depth);
    // The whole turns are those the reduction took off: counted apart from it, single precision
    // can call a point just short of a full turn the next turn's end and drop it one turn deep.
    const float turns = std::round((float(theta) - reduced) / float(kTwoPi));
    // At -90 degrees turns is -1 and the share is 0.75, so the factor is -0.25; with the negative
    // depth of a clockwise spiral, z still goes down.
    return SbVec3f(x, y, -(turns + s / Perimeter(length, width, radius)) * depth);
}

QVector<SbVec3f> SpiralPoints(float depth, float length, float width, float radius,
                              float startDegrees, int turns, bool clockwise)
{
    const double start = double(startDegrees) / 180.0 * M_PI;
    const double sense = clockwise ? -1.0 : 1.0;
    QVector<SbVec3f> points;
    if (turns > 0)
        points.reserve(360 * turns + 1 + 361);
    if (turns != 0) {
        // A depth of 12 over 3 turns drops 4 per turn, passed as -4 when clockwise.
        const float perTurn = float(sense) * depth / float(turns);
        for (long m = 0; m <= 360L * turns; ++m)
            points.append(Point(length, width, perTurn, radius,
                                sense * (double(m) * M_PI / 180.0 + start), true));
        // A start angle other than 0 begins partway down the first turn, so the whole ramp is
        // lifted to start at 0. Negative turns make no points, hence the check.
        const float top = points.isEmpty() ? 0.0f : points.first()[2];
        for (SbVec3f& point : points)
            point[2] -= top;
    }
    for (int t = 0; t <= 360; ++t)
        points.append(
            Point(length, width, depth, radius, sense * (double(t) * M_PI / 180.0 + start), false));
    return points;
}

} // namespace RoundedRectangle
