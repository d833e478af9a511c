// Feeds arbitrary waypoints and option maps to the trajectory library and samples what comes
// back. A valid trajectory must have finite times, the caller's rows exactly at its ends, finite
// positions, and - for inputs of sane magnitude - keep its limits; anything else aborts.

#include "Kinemaflux.h"
#include "SampledTrajectory.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Cursor over the fuzz input, which it borrows and does not own. Reads past the end give zero
// instead of failing, so the readers below need no length checks and the same input always decodes
// to the same options and rows.
class Bytes
{
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // Byte() returns zero both for a real zero and for exhausted input, so a loop that runs until
    // the input ends has to ask here.
    bool Empty() const { return m_position >= m_size; }
    std::uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }

    // Reinterprets eight bytes as a double, so NaN, infinities and subnormals can come out. Bytes
    // missing at the end count as zero. The copy through memcpy avoids an unaligned or aliasing
    // read.
    double Raw()
    {
        std::uint8_t bytes[8] = {};
        for (std::uint8_t& byte : bytes)
            byte = Byte();
        double value = 0.0;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    // Mostly moderate numbers over many magnitudes, now and then any bit pattern at all.
    double Value()
    {
        static const double scales[] = {1e-6, 1e-3, 0.1, 1.0, 10.0, 1e3, 1e6};
        // Tag 0 takes raw bits, 1 is exact zero and 2 to 8 pick one of the seven scales. Tag 5
        // with byte 200 gives (200 - 127.5) * 1.0 = 72.5. The half in the offset keeps scaled
        // values off zero, hence the separate tag for it.
        const std::uint8_t tag = Byte() % 9;
        if (tag == 0)
            return Raw();
        if (tag == 1)
            return 0.0;
        return (double(Byte()) - 127.5) * scales[tag - 2];
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// Aborts with the failed condition, which libFuzzer reports as a finding.
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s\n", #condition);                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// Stores the number under varying option types, so the library also meets an integer, a text or a
// flag where a double would fit. Two of the five cases keep the double.
KMX::OptionValue Scalar(Bytes& bytes, double value)
{
    switch (bytes.Byte() % 5) {
    case 0:
        // Converting a non-finite or too large double to int is undefined, so the former becomes 0
        // and the latter is reduced below 1e9 first: 3000000005 becomes 5.
        return std::isfinite(value) ? int(std::fmod(value, 1e9)) : 0;
    case 1:
        return std::string("1");
    case 2:
        return true;
    default:
        return value;
    }
}

// Three picks lie beyond the names: an unknown text, a flag of the wrong type, and the last, which
// leaves the key out. With three names, 0 to 2 are names, 3 and 4 are the bad values and 5 is
// absent.
void AddText(Bytes& bytes, KMX::Options& options, const char* key,
             std::initializer_list<const char*> names)
{
    const std::uint8_t pick = bytes.Byte() % (names.size() + 3);
    if (pick < names.size())
        options[key] = std::string(names.begin()[pick]);
    else if (pick == names.size())
        options[key] = std::string("unknown");
    else if (pick == names.size() + 1)
        options[key] = true;
}

// Pick 0 omits the limits, 1 gives one per column, 2 gives one too many and 3 gives a single
// number for all axes.
void AddLimits(Bytes& bytes, KMX::Options& options, const char* key, std::size_t columns)
{
    const std::uint8_t pick = bytes.Byte() % 4;
    if (pick == 0)
        return;
    if (pick == 3) {
        options[key] = std::fabs(bytes.Value());
        return;
    }
    std::vector<double> values(pick == 1 ? columns : columns + 1);
    for (double& value : values)
        value = std::fabs(bytes.Value());
    options[key] = values;
}

// The order of these reads is the input format: moving or adding one shifts the meaning of all
// later bytes in saved inputs.
KMX::Options ReadOptions(Bytes& bytes, std::size_t columns)
{
    KMX::Options options;
    AddText(bytes, options, "algorithm", {"toppra", "trapezoidal", "trapezoidal_constant_speed"});
    AddText(bytes, options, "path_type", {"bezier_quadratic_blend", "circle_blend"});
    for (const char* key : {"tolerance_blend", "tolerance_colinear", "tolerance_overlap",
                            "step_size", "speed", "acceleration"})
        if (bytes.Byte() % 4 != 0)
            options[key] = Scalar(bytes, std::fabs(bytes.Value()));
    AddLimits(bytes, options, "vel_limits", columns);
    AddLimits(bytes, options, "acc_limits", columns);
    return options;
}

// Uses up the rest of the input, to at most 64 rows. The result may be empty, and rows may differ
// in length.
KMX::Waypoints ReadWaypoints(Bytes& bytes, std::size_t columns)
{
    KMX::Waypoints rows;
    while (!bytes.Empty() && rows.size() < 64) {
        const std::uint8_t kind = bytes.Byte() % 8;
        if (kind == 0 && !rows.empty()) {
            rows.push_back(rows.back()); // a repeated row
            continue;
        }
        // Kind 1 makes the row one column too long. Kinds 1 to 3 add each value to the previous
        // row's first number, which keeps points near each other: 10 there and 0.5 read give 10.5.
        // Higher kinds, and the first row, are absolute.
        std::vector<double> row(kind == 1 ? columns + 1 : columns);
        for (double& value : row)
            value = rows.empty() || kind > 3 ? bytes.Value() : rows.back()[0] + bytes.Value();
        rows.push_back(row);
    }
    return rows;
}

// A NaN is passed over, since comparing with it is false, while an infinity becomes the result.
double Magnitude(const KMX::Waypoints& rows)
{
    double largest = 0.0;
    for (const auto& row : rows)
        for (double value : row)
            largest = std::max(largest, std::fabs(value));
    return largest;
}

// Limits of the analytic motion, for inputs whose numbers leave room for rounding.
void CheckLimits(const KMX::SampledTrajectory& trajectory, const KMX::Options& options)
{
    const auto velocityOption = options.find("vel_limits");
    const auto accelerationOption = options.find("acc_limits");
    if (velocityOption == options.end() || accelerationOption == options.end())
        return;
    // Only limits given as a list are compared; a single number ends the check here.
    const auto velocities = std::get_if<std::vector<double>>(&velocityOption->second);
    const auto accelerations = std::get_if<std::vector<double>>(&accelerationOption->second);
    if (!velocities || !accelerations)
        return;
    for (double limit : *velocities)
        if (limit < 1e-3 || limit > 1e6)
            return;
    for (double limit : *accelerations)
        if (limit < 1e-3 || limit > 1e6)
            return;
    const KMX::Timeline& timeline = trajectory.GetTimeline();
    const std::size_t n = trajectory.GetDimension();
    std::vector<double> velocity(n), acceleration(n);
    for (std::size_t k = 0; k < timeline.Size() && k < 5000; ++k) {
        const bool blend =
            trajectory.GetPath().At(timeline.Element(k)).kind == KMX::ElementKind::Blend;
        // Blends get a wider margin: a limit of 2 allows 2.004 on a blend and 2.000002 elsewhere.
        const double tolerance = blend ? 2e-3 : 1e-6;
        // Start, middle and end of each element are sampled, with times counted from the element's
        // own start.
        for (double f : {0.0, 0.5, 1.0}) {
            trajectory.EvaluatePhase(k, f * timeline.Duration(k), nullptr, velocity.data(),
                                     acceleration.data());
            for (std::size_t i = 0; i < n; ++i) {
                CHECK(std::fabs(velocity[i]) <= (*velocities)[i] * (1 + tolerance));
                CHECK(std::fabs(acceleration[i]) <= (*accelerations)[i] * (1 + tolerance));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refusals are the expected answer to most inputs; their log lines would only slow the run.
    KMX::SetLoggerLevel("off");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const std::size_t columns = 1 + bytes.Byte() % 6;
    const KMX::Options options = ReadOptions(bytes, columns);
    const KMX::Waypoints rows = ReadWaypoints(bytes, columns);

    const std::shared_ptr<KMX::Trajectory> trajectory = KMX::Trajectory::Create(rows, options);
    // A null result is a refusal and passes. Everything below holds only for accepted input, and
    // rows.front() needs at least one row.
    if (!trajectory)
        return 0;
    const double duration = trajectory->GetDuration();
    CHECK(std::isfinite(duration) && duration >= 0.0);
    CHECK(trajectory->GetDimension() == rows.front().size());
    // Both ends are compared exactly, without a tolerance.
    CHECK(trajectory->GetPosition(0.0) == rows.front());
    CHECK(trajectory->GetPosition(duration) == rows.back());
    // The sampler is asked at rising times from 0 to the duration, 257 in all.
    KMX::ForwardSampler sampler(trajectory);
    for (int k = 0; k <= 256; ++k)
        for (double value : sampler.At(duration * k / 256.0))
            CHECK(std::isfinite(value));

    const auto* sampled = dynamic_cast<const KMX::SampledTrajectory*>(trajectory.get());
    CHECK(sampled != nullptr);
    // Every algorithm holds the per-axis limits it is given.
    const double magnitude = Magnitude(rows);
    // Waypoints that are all tiny, all zero or partly huge skip the limit check.
    if (magnitude < 1e6 && magnitude > 1e-3)
        CheckLimits(*sampled, options);
    return 0;
}
