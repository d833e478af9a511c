#pragma once
// Dense tool paths as CAM systems write them, for the trajectory library's tests and its
// benchmark: each family is deterministic, and the first n rows of a longer path are the path of
// n rows. Lengths in mm, rotary axes in degrees.
//   raster  5 axes: 0.25 mm steps along 100 mm rows over a wavy surface, the head tilting; most
//           points lie within the collinear tolerance and are merged.
//   wavy    3 axes: rows of 0.5 to 2 mm steps over z = 2 sin(x / 2); most points are kept.
//   zigzag  5 axes: a sharp zig-zag (turns of about 150 degrees) with C and A moving; every
//           point is kept and every corner is blended.
//   walk    6 axes: an NC-like random walk, steps of 0.2 to 2 mm, the heading turning up to 45
//           degrees per step, each rotary axis up to 0.1 degrees per step.
//   anisotropic  5 axes on a machine whose limits lie far apart, as where a slow rotary table
//           carries the work under fast linear axes: the wavy rows, A rocking by 2 degrees twice
//           along each row, C turning slowly; X, Y, Z, C and A accelerate at
//           30000, 10000, 2000, 300 and 60 units per second squared (2.7 decades apart), at most
//           1000, 700, 300, 180 and 90 units per second.

#include "Kinemaflux.h"
#include "KmxTestSupport.h"

#include <string>
#include <vector>

namespace KmxTest {

enum class DenseFamily { Raster, Wavy, Zigzag, Walk, Anisotropic };

extern const DenseFamily kDenseFamilies[5];

const char* FamilyName(DenseFamily family);
KMX::Waypoints DensePath(DenseFamily family, std::size_t rows);

// Machine-like limits for a family's columns: per-axis speeds (units per second) and
// accelerations (units per second squared).
std::vector<double> FamilyVelocities(DenseFamily family);
std::vector<double> FamilyAccelerations(DenseFamily family);
// The request the G-code writer makes for "toppra" on a family at a feed (units per minute):
// blend tolerance 0.5, collinear tolerance 0.01, each axis speed capped at the feed.
Request FamilyRequest(DenseFamily family, double feed);
// The same on a machine whose axes mix slow and fast: each axis's speed and acceleration scaled
// by 10^U(-1.5, 1.5) from the family's, drawn from the seed (every axis speed still capped at the
// feed).
Request SpreadRequest(DenseFamily family, double feed, std::uint64_t seed);

} // namespace KmxTest
