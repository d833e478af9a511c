/*
 * Turns waypoints and options into a trajectory and samples it at successive times. Create checks
 * the waypoints, parses the options into settings and hands both to Plan; each failure, exceptions
 * included, is logged and ends in an empty pointer. ForwardSampler then keeps the search cursor
 * and one output buffer between calls.
 */
#include "Kinemaflux.h"

#include "Logging.h"
#include "Options.h"
#include "Planner.h"

#include <cmath>
#include <cstdint>
#include <exception>

namespace KMX {

namespace {

bool CheckWaypoints(const Waypoints& waypoints, std::string& error)
{
    if (waypoints.size() < 2) {
        error = "fewer than two waypoints";
        return false;
    }
    // Element numbers are 32 bits wide; a path has fewer than two elements per waypoint.
    if (waypoints.size() >= (std::size_t(1) << 31)) {
        error = "too many waypoints";
        return false;
    }
    // The first row sets the number of axes that every other row must match.
    const std::size_t columns = waypoints.front().size();
    if (columns == 0) {
        error = "waypoints without values";
        return false;
    }
    for (std::size_t row = 0; row < waypoints.size(); ++row) {
        if (waypoints[row].size() != columns) {
            error = "waypoint " + std::to_string(row) + " has " +
                    std::to_string(waypoints[row].size()) + " values, the first has " +
                    std::to_string(columns);
            return false;
        }
        for (double value : waypoints[row])
            if (!std::isfinite(value)) {
                error = "waypoint " + std::to_string(row) + " holds a value that is not finite";
                return false;
            }
    }
    return true;
}

} // namespace

std::shared_ptr<Trajectory> Trajectory::Create(const Waypoints& waypoints, const Options& options)
{
    try {
        std::string error;
        Settings settings;
        // The order matters: the waypoint check must pass before front() is called, as an empty
        // list has no first row.
        if (!CheckWaypoints(waypoints, error) ||
            !ParseOptions(options, waypoints.front().size(), settings, error)) {
            Log(LogLevel::Error, "trajectory refused: " + error);
            return nullptr;
        }
        std::shared_ptr<Trajectory> trajectory = Plan(waypoints, settings, error);
        if (!trajectory)
            Log(LogLevel::Error, "trajectory failed: " + error);
        return trajectory;
    } catch (const std::exception& exception) {
        Log(LogLevel::Critical, std::string("trajectory failed: ") + exception.what());
    } catch (...) {
        Log(LogLevel::Critical, "trajectory failed: unknown error");
    }
    return nullptr;
}

// The trajectory must not be empty, since its dimension is read here. m_trajectory is declared
// before m_position and so is initialised first; the parameter has been moved from by then.
ForwardSampler::ForwardSampler(std::shared_ptr<const Trajectory> trajectory)
    : m_trajectory(std::move(trajectory)), m_position(m_trajectory->GetDimension())
{
}

// Overwrites the same buffer each time, so a caller that needs an earlier position must copy it.
const std::vector<double>& ForwardSampler::At(double t)
{
    m_trajectory->GetPositionAt(t, m_position.data(), m_cursor);
    return m_position;
}

} // namespace KMX
