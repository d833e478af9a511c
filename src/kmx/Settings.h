#pragma once
// What one trajectory request asks for, checked and in the library's own terms: the algorithm,
// the blend geometry with its tolerances and the limits. Filled from the caller's option map by
// ParseOptions (Options.cpp); a plain value owned by whoever builds the trajectory.

#include <cstddef>
#include <limits>
#include <vector>

namespace KMX {

enum class Algorithm { Toppra, Trapezoidal, ConstantSpeed };
enum class PathType { Bezier, Arc };

struct Settings
{
    Algorithm algorithm = Algorithm::Toppra;
    PathType pathType = PathType::Bezier;

    // Largest distance between a blended corner and its blend; 0 stops at every corner.
    double toleranceBlend = 0.0;
    // Interior points this close to the chord of their neighbours are dropped.
    double toleranceColinear = 0.0;
    // Share (0 to 1) of the part of a segment its other corner leaves unused that a blend may
    // borrow beyond its own half of the segment.
    double toleranceOverlap = 0.0;
    // The reachability solver's accuracy: at the default 0.1 its grid costs a few tenths of a
    // percent of the time a converged grid would give; a smaller step costs proportionally
    // less (and takes more points). Also the spacing of the reference grid (gridRefinement).
    double stepSize = 0.1;
    // Above 1: instead of its own lean grid, the solver uses an even reference grid (at most the
    // step and a fixed turn per interval) with every spacing divided by this; only ever raised
    // to check how close the lean grid comes to a converged one.
    int gridRefinement = 1;
    // The even grid at the step itself (gridRefinement 1): unlike the lean grid, which goes
    // where the limits make the speed change, it depends on the geometry and the step alone.
    bool evenGrid = false;
    // Grid points the solver may add to its coarse grid over one trajectory; beyond it the
    // grid is coarsened, never refused.
    std::size_t gridBudget = 24000000;
    // Threads that may solve one long piece together (0: one per hardware thread). The result
    // is the same, bit for bit, with any number.
    std::size_t threads = 0;

    // Per-axis speed bounds (infinite where the caller gave a single path speed or none).
    std::vector<double> axisVelocity;
    // Per-axis acceleration bounds; every algorithm holds them.
    std::vector<double> axisAcceleration;
    // Bound on the speed along the path, infinite when there is none.
    double pathSpeed = std::numeric_limits<double>::infinity();
    // Bound on the acceleration along the path ("trapezoidal_constant_speed"), else infinite.
    double pathAcceleration = std::numeric_limits<double>::infinity();
};

} // namespace KMX
