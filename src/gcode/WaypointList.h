#pragma once
#include <vector>

// Machine positions, one row per point: the axis values in ascending axis-id order, then the
// auxiliary axis's value when the top item has one. The G-code converter's rows carry the feed
// (units per minute) as a last value, which it drops before time-optimal resampling. The same
// type as the trajectory library's waypoint list, so rows pass to it without a copy.
using WaypointRow = std::vector<double>;
using WaypointList = std::vector<WaypointRow>;
