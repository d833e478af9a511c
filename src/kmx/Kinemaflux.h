#pragma once
// Kinemaflux: our time-optimal trajectory library. No Qt; callers pass the waypoint list (one
// row of axis values per point) and an option map, and sample the result by time.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace KMX {

// Values of the option map. Build text values as std::string explicitly: with standard libraries
// before the C++20 converting-constructor rule a string literal picks the bool alternative, which
// Create refuses.
using OptionValue = std::variant<std::string, double, bool, int, std::vector<double>>;
using Options = std::map<std::string, OptionValue>;
using Waypoints = std::vector<std::vector<double>>;

// "trace", "debug", "info", "warn", "error", "critical" or "off"; anything else leaves the level.
void SetLoggerLevel(const std::string& level);
// Prepares the library; the text names the language of its messages ("zh", "en").
void Initialize(const std::string& language);

class Trajectory
{
public:
    virtual ~Trajectory() = default;

    // The trajectory through the waypoints under the options, or an empty pointer (with a log
    // line) when the input is invalid. Never throws. Options:
    //   "algorithm"   text "toppra" (time-optimal), "trapezoidal" or "trapezoidal_constant_speed"
    //   "path_type"   text "bezier_quadratic_blend" or "circle_blend"
    //   "tolerance_blend"     largest distance of a blend from its corner; 0 stops at corners
    //   "tolerance_colinear"  optional (0): points this close to the chord are dropped
    //   "tolerance_overlap"   optional (0): share (up to 1) of what the neighbouring corner
    //                         leaves of a segment that a blend may use beyond its half
    //   toppra, trapezoidal:
    //   "vel_limits"  one bound per axis, or one number: the speed along the path
    //   "acc_limits"  one bound per axis, or one number for every axis
    //   "speed"       optional: the speed along the path
    //   "step_size"   optional (0.1), toppra: its accuracy; at 0.1 the result is within a few
    //                 tenths of a percent of the time-optimal one, a smaller step comes closer
    //                 (and takes more time). A path is never refused for its size: a grid that
    //                 would not fit its budget is coarsened.
    //   trapezoidal_constant_speed: "speed" and "acceleration" along the path; "vel_limits"
    //                 and "acc_limits" optional, as above (without them every axis is held to
    //                 "acceleration").
    // Numbers may be double or int; limits must be above 0 and finite. A long path is timed on
    // a thread per hardware thread; the result is the same, bit for bit, on any number of them.
    static std::shared_ptr<Trajectory> Create(const Waypoints& waypoints, const Options& options);

    // Duration in seconds.
    virtual double GetDuration() const = 0;
    // One value per axis at time t (seconds); clamped to [0, duration]. Exactly the first row
    // at 0 and the last row at the duration. Costs O(log n); safe from several threads.
    virtual std::vector<double> GetPosition(double t) const = 0;

    // Number of values per position (the waypoints' columns).
    virtual std::size_t GetDimension() const = 0;
    // The position at t written to out (GetDimension() values). The cursor carries the search
    // from one call to the next: for increasing times each call costs O(1) amortised. Any cursor
    // value gives the right position.
    virtual void GetPositionAt(double t, double* out, std::size_t& cursor) const = 0;
};

// Samples one trajectory at increasing times (any order works, increasing is fast), as the
// G-code writer does. Shares ownership of the trajectory; one sampler per thread.
class ForwardSampler
{
public:
    explicit ForwardSampler(std::shared_ptr<const Trajectory> trajectory);

    // The position at t, valid until the next call.
    const std::vector<double>& At(double t);

private:
    std::shared_ptr<const Trajectory> m_trajectory;
    std::vector<double> m_position;
    std::size_t m_cursor = 0;
};

} // namespace KMX
