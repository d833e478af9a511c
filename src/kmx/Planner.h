#pragma once
// Turns checked waypoints and settings into a trajectory: polyline, blended path, pieces between
// stops, and each piece timed by the chosen algorithm.

#include "Kinemaflux.h"
#include "Settings.h"

#include <memory>
#include <string>

namespace KMX {

// The trajectory, or an empty pointer with the reason in `error`. Expects rows of equal, finite
// values (at least two rows) and parsed settings.
std::shared_ptr<Trajectory> Plan(const Waypoints& waypoints, const Settings& settings,
                                 std::string& error);

} // namespace KMX
