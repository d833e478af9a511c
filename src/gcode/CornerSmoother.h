#pragma once
#include "WaypointList.h"

// Rounds the sharp corners of a waypoint path before time-optimal resampling, so that the
// trajectory need not stop at every corner. A corner is sharp when the direction of travel over
// X, Y and Z (the first three columns) turns by more than the threshold; every column takes
// part in the rounding. A sharp corner is replaced by six points of the quadratic Bezier curve
// from a point before it over the corner to a point after it, the cut points a third of a short
// edge (under 30 units) or 10 units along a long edge away from the corner. A plain value object.
class CornerSmoother
{
public:
    // The threshold is the largest turn, in radians, that still counts as smooth.
    explicit CornerSmoother(double threshold) : m_threshold(threshold) {}

    double Threshold() const { return m_threshold; }

    // The path with its sharp corners rounded; paths of two rows or fewer come back unchanged.
    WaypointList Smooth(const WaypointList& waypoints) const;

    // True when no interior corner of the rows is sharper than the threshold. A corner with an
    // edge shorter than 1e-8 (a repeated row) is never sharp; fewer than three rows are smooth.
    bool IsSmooth(const WaypointList& rows) const;

private:
    // True when the turn at c from a to p is sharper than the threshold.
    bool isSharp(const WaypointRow& a, const WaypointRow& c, const WaypointRow& p) const;

    double m_threshold;
};

// a + (b - a) * t, column by column (over the columns both rows have).
WaypointRow LerpPoints(const WaypointRow& a, const WaypointRow& b, double t);
