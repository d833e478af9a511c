#include "Polyline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KMX {

namespace {

bool SameRow(const std::vector<double>& a, const std::vector<double>& b)
{
    return std::equal(a.begin(), a.end(), b.begin());
}

// Distance from v to the ray {t e, t >= 0} (e a unit vector).
double RayDistance(const double* v, const double* e, std::size_t n)
{
    double along = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        along += v[i] * e[i];
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double off = along > 0.0 ? v[i] - along * e[i] : v[i];
        sum += off * off;
    }
    return std::sqrt(sum);
}

// Grows runs of points that one chord can replace. A run starts at a kept point K and ends at
// a candidate M; every point between must lie within the tolerance of the segment K-M, and the
// distance from K must never shrink (so a run never folds back on itself). Checking every point
// again for each new candidate would be quadratic on long straight stretches, so the run keeps
// an upper bound of the deviation: turning the chord by |e - e'| moves a point at distance r
// from K by at most r |e - e'|. Only when that bound passes the tolerance are the points checked
// exactly, within a work budget proportional to the run's length.
class ColinearMerger
{
public:
    ColinearMerger(const Waypoints& rows, const std::vector<std::size_t>& order, double tolerance)
        : m_rows(rows), m_order(order), m_tolerance(tolerance), m_columns(rows[0].size()),
          m_delta(m_columns), m_direction(m_columns), m_candidate(m_columns)
    {
    }

    std::vector<std::size_t> Kept()
    {
        std::vector<std::size_t> kept{m_order.front()};
        kept.reserve(m_order.size());
        if (m_order.size() <= 2) {
            if (m_order.size() == 2)
                kept.push_back(m_order.back());
            return kept;
        }
        Start(0, 1);
        for (std::size_t c = 2; c < m_order.size(); ++c) {
            if (TryExtend(c))
                continue;
            kept.push_back(m_order[m_end]);
            Start(m_end, c);
        }
        kept.push_back(m_order[m_end]);
        return kept;
    }

private:
    const double* Row(std::size_t position) const { return m_rows[m_order[position]].data(); }

    double Difference(std::size_t position, double* out) const
    {
        const double* p = Row(position);
        const double* k = Row(m_start);
        double sum = 0.0;
        for (std::size_t i = 0; i < m_columns; ++i) {
            out[i] = p[i] - k[i];
            sum += out[i] * out[i];
        }
        return std::sqrt(sum);
    }

    void Start(std::size_t start, std::size_t end)
    {
        m_start = start;
        m_end = end;
        m_reach = Difference(end, m_direction.data());
        for (double& value : m_direction)
            value /= m_reach;
        m_innerReach = 0.0;
        m_bound = 0.0;
        m_work = 0;
    }

    double Tolerance(double length) const
    {
        // Below a few rounding errors of the coordinates no chord can be told from the points.
        const double* k = Row(m_start);
        double scale = length;
        for (std::size_t i = 0; i < m_columns; ++i)
            scale = std::max(scale, std::fabs(k[i]));
        return std::max(m_tolerance, RoundingDistance(scale));
    }

    bool TryExtend(std::size_t c)
    {
        const double length = Difference(c, m_candidate.data());
        if (!(length >= m_reach) || length == 0.0)
            return false;
        double turn = 0.0;
        for (std::size_t i = 0; i < m_columns; ++i) {
            m_candidate[i] /= length;
            const double change = m_candidate[i] - m_direction[i];
            turn += change * change;
        }
        Difference(m_end, m_delta.data());
        double bound = std::max(m_bound + m_innerReach * std::sqrt(turn),
                                RayDistance(m_delta.data(), m_candidate.data(), m_columns));
        const double tolerance = Tolerance(length);
        if (bound > tolerance && !CheckExactly(tolerance, bound))
            return false;
        m_bound = bound;
        m_innerReach = m_reach;
        m_reach = length;
        m_end = c;
        m_direction.swap(m_candidate);
        return true;
    }

    bool CheckExactly(double tolerance, double& bound)
    {
        const std::size_t cost = m_end - m_start;
        if (m_work + cost > 8 * cost + 64)
            return false;
        m_work += cost;
        bound = 0.0;
        for (std::size_t p = m_start + 1; p <= m_end && bound <= tolerance; ++p) {
            Difference(p, m_delta.data());
            bound = std::max(bound, RayDistance(m_delta.data(), m_candidate.data(), m_columns));
        }
        return bound <= tolerance;
    }

    const Waypoints& m_rows;
    const std::vector<std::size_t>& m_order;
    const double m_tolerance;
    const std::size_t m_columns;
    std::vector<double> m_delta;
    std::vector<double> m_direction;
    std::vector<double> m_candidate;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    double m_reach = 0.0;      // largest distance from K of the points after it, the end included
    double m_innerReach = 0.0; // the same without the end
    double m_bound = 0.0;      // bound of the deviation of the points before the end
    std::size_t m_work = 0;
};

} // namespace

double RoundingDistance(double scale)
{
    return 64.0 * std::numeric_limits<double>::epsilon() * scale;
}

Polyline Polyline::Build(const Waypoints& waypoints, double toleranceColinear)
{
    std::vector<std::size_t> order{0};
    order.reserve(waypoints.size());
    for (std::size_t row = 1; row < waypoints.size(); ++row)
        if (!SameRow(waypoints[row], waypoints[order.back()]))
            order.push_back(row);

    Polyline line;
    line.m_columns = waypoints[0].size();
    line.m_sourceRows = ColinearMerger(waypoints, order, toleranceColinear).Kept();
    const std::size_t n = line.m_columns;
    const std::size_t count = line.m_sourceRows.size();
    line.m_points.resize(count * n);
    for (std::size_t p = 0; p < count; ++p) {
        const std::vector<double>& row = waypoints[line.m_sourceRows[p]];
        std::copy(row.begin(), row.end(), line.m_points.begin() + p * n);
        for (double value : row)
            line.m_scale = std::max(line.m_scale, std::fabs(value));
    }
    line.m_directions.resize((count - 1) * n);
    line.m_lengths.resize(count - 1);
    for (std::size_t s = 0; s + 1 < count; ++s) {
        double* direction = &line.m_directions[s * n];
        // Scaled by the largest component so that tiny segments do not underflow.
        double largest = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            direction[i] = line.m_points[(s + 1) * n + i] - line.m_points[s * n + i];
            largest = std::max(largest, std::fabs(direction[i]));
        }
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            direction[i] /= largest;
            sum += direction[i] * direction[i];
        }
        const double norm = std::sqrt(sum);
        for (std::size_t i = 0; i < n; ++i)
            direction[i] /= norm;
        line.m_lengths[s] = largest * norm;
    }
    return line;
}

bool Polyline::IsUsable() const
{
    for (double length : m_lengths)
        if (!(length > 0.0) || !std::isfinite(length))
            return false;
    return std::isfinite(m_scale);
}

} // namespace KMX
