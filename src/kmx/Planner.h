#pragma once
// Turns checked waypoints and settings into a trajectory: polyline, blended path, pieces between
// stops, and each piece timed by the chosen algorithm.

#include "Kinemaflux.h"
#include "PieceTimer.h"
#include "Settings.h"

#include <functional>
#include <memory>
#include <string>

namespace KMX {

// Makes the timer of one trajectory's pieces from its settings.
using TimerFactory = std::function<std::unique_ptr<PieceTimer>(const Settings&)>;

// The trajectory, or an empty pointer with the reason in `error`. Expects rows of equal, finite
// values (at least two rows) and parsed settings. `makeTimer`, where given, replaces the timer the
// settings' algorithm chooses (the benchmark times another solver through the same planning).
std::shared_ptr<Trajectory> Plan(const Waypoints& waypoints, const Settings& settings,
                                 std::string& error, const TimerFactory& makeTimer = {});

} // namespace KMX
