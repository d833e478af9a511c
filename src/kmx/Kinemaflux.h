#pragma once
// Kinemaflux: our time-optimal trajectory library. No Qt; callers pass the waypoint list (one
// row of axis values per point) and an option map, and sample the result by time.

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace KMX {

// Values of the option map. Build text values as std::string explicitly: a string literal would
// otherwise pick the bool alternative.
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

    // The trajectory through the waypoints under the options, or an empty pointer when the input
    // is invalid. Never throws.
    static std::shared_ptr<Trajectory> Create(const Waypoints& waypoints, const Options& options);

    // Duration in seconds.
    virtual double GetDuration() const = 0;
    // One value per axis at time t (seconds); clamped to [0, duration].
    virtual std::vector<double> GetPosition(double t) const = 0;
};

} // namespace KMX
