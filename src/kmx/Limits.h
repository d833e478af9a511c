#pragma once
// The bounds every timing algorithm applies to a straight line: the squared speed cap and the
// acceleration along it, the tightest of the per-axis bounds seen along its direction.

#include "Settings.h"

#include <cstddef>

namespace KMX {

// Stand-in for "no bound" in squared speeds: large, yet finite so that arithmetic stays finite.
constexpr double kUnbounded = 1e300;

// Squared speed cap along a line of unit direction `direction`.
double LineSpeedCap(const Settings& settings, const double* direction, std::size_t columns);
// Acceleration along a line of unit direction `direction`.
double LineRate(const Settings& settings, const double* direction, std::size_t columns);
// Squared speed cap from per-axis bounds and path speed factor, given the largest |dq_i/ds|
// per axis and the largest |dq/ds| over a stretch.
double StretchSpeedCap(const Settings& settings, const double* maxTangent, double maxSpeedFactor,
                       std::size_t columns);

} // namespace KMX
