#pragma once
// The polyline the trajectory follows: the caller's waypoints without repeated rows and without
// interior points that lie within the collinear tolerance of the chord that replaces them. Holds
// the kept points (the caller's values, bit for bit), the unit direction and length of every
// segment. A plain value; Path keeps it for the lifetime of the trajectory.

#include "Kinemaflux.h"

#include <cstddef>
#include <vector>

namespace KMX {

// Below this distance, at coordinates up to `scale`, points cannot be told from a chord through
// them: it is a few rounding errors of the coordinates.
double RoundingDistance(double scale);

class Polyline
{
public:
    // Copies the rows (all of `columns` finite values, checked by the caller) and drops the
    // points the tolerance allows.
    static Polyline Build(const Waypoints& waypoints, double toleranceColinear);

    std::size_t Columns() const { return m_columns; }
    std::size_t PointCount() const { return m_lengths.size() + 1; }
    std::size_t SegmentCount() const { return m_lengths.size(); }

    const double* Point(std::size_t index) const { return &m_points[index * m_columns]; }
    const double* Direction(std::size_t segment) const
    {
        return &m_directions[segment * m_columns];
    }
    double Length(std::size_t segment) const { return m_lengths[segment]; }
    // Index in the caller's rows of a kept point.
    std::size_t SourceRow(std::size_t index) const { return m_sourceRows[index]; }
    // Largest absolute coordinate: the scale of rounding errors in positions.
    double Scale() const { return m_scale; }
    // False when a segment length overflowed (coordinates too far apart to be measured).
    bool IsUsable() const;

private:
    std::size_t m_columns = 0;
    std::vector<double> m_points;
    std::vector<double> m_directions;
    std::vector<double> m_lengths;
    std::vector<std::size_t> m_sourceRows;
    double m_scale = 0.0;
};

} // namespace KMX
