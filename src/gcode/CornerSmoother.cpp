/*
 * Rounds the sharp corners of a path by replacing each corner point with six points on a quadratic
 * Bézier curve. Smooth walks the rows once and tests each corner with isSharp against the output
 * built so far, while IsSmooth applies the same test without changing anything. Only X, Y and Z
 * decide whether a corner is sharp and how far it is cut, but LerpPoints blends every column the
 * rows share, so rotary values follow the curve too.
 */
#include "CornerSmoother.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kShortestEdge = 1e-8;
constexpr double kShortEdge = 30.0;   // edges below this are cut at a third of their length
constexpr double kLongEdgeCut = 10.0; // longer edges are cut this far from the corner
constexpr int kCurveSteps = 5;        // the curve is written at t = 0, 0.2, ..., 1

using Vector3 = std::array<double, 3>;

// to - from over X, Y and Z (missing columns count as 0).
Vector3 edge(const WaypointRow& from, const WaypointRow& to)
{
    Vector3 d{0.0, 0.0, 0.0};
    const std::size_t n = std::min({from.size(), to.size(), std::size_t(3)});
    for (std::size_t k = 0; k < n; ++k)
        d[k] = to[k] - from[k];
    return d;
}

double length(const Vector3& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// How far along an edge the corner is cut, as a fraction of the edge.
double cutFraction(double edgeLength)
{
    // Both rules give 1/3 at length 30, so the cut does not jump there; an edge of 100 is cut at
    // 0.1.
    const double f = edgeLength < kShortEdge ? 1.0 / 3.0 : kLongEdgeCut / edgeLength;
    return std::clamp(f, 0.0, 1.0);
}

} // namespace

WaypointRow LerpPoints(const WaypointRow& a, const WaypointRow& b, double t)
{
    const std::size_t n = std::min(a.size(), b.size());
    WaypointRow row(n);
    for (std::size_t k = 0; k < n; ++k)
        row[k] = a[k] + (b[k] - a[k]) * t;
    return row;
}

bool CornerSmoother::isSharp(const WaypointRow& a, const WaypointRow& c, const WaypointRow& p) const
{
    const Vector3 e1 = edge(a, c);
    const Vector3 e2 = edge(c, p);
    const double l1 = length(e1);
    const double l2 = length(e2);
    // Such an edge has no usable direction, and a zero length would divide by zero below.
    if (l1 < kShortestEdge || l2 < kShortestEdge)
        return false;
    const double dot = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
    // Rounding can push the quotient just past 1, where acos gives NaN. The angle is in radians: 0
    // for straight on, pi for a full reversal.
    const double cosine = std::clamp(dot / (l1 * l2), -1.0, 1.0);
    return std::acos(cosine) > m_threshold;
}

bool CornerSmoother::IsSmooth(const WaypointList& rows) const
{
    // Written as i + 1 < size so that an empty list does not wrap around; fewer than three rows
    // count as smooth.
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
        if (isSharp(rows[i - 1], rows[i], rows[i + 1]))
            return false;
    }
    return true;
}

WaypointList CornerSmoother::Smooth(const WaypointList& waypoints) const
{
    if (waypoints.size() <= 2)
        return waypoints;
    WaypointList out;
    out.reserve(waypoints.size() * 2);
    out.push_back(waypoints[0]);
    out.push_back(waypoints[1]);
    for (std::size_t i = 2; i < waypoints.size(); ++i) {
        const WaypointRow& p = waypoints[i];
        // Taken from the output, so after a rounded corner this is the curve's end: an edge of 12
        // cut by 4 leaves 8, and the next cut takes a third of that. Cuts on one edge therefore
        // cannot overlap.
        const WaypointRow& a = out[out.size() - 2];
        if (isSharp(a, out.back(), p)) {
            const WaypointRow c = std::move(out.back());
            out.pop_back();
            const WaypointRow before = LerpPoints(c, a, cutFraction(length(edge(a, c))));
            const WaypointRow after = LerpPoints(c, p, cutFraction(length(edge(c, p))));
            for (int j = 0; j <= kCurveSteps; ++j) {
                const double t = double(j) / kCurveSteps;
                // Starts at before, ends at after and bends towards c without reaching it.
                out.push_back(LerpPoints(LerpPoints(before, c, t), LerpPoints(c, after, t), t));
            }
        }
        out.push_back(p);
    }
    return out;
}
