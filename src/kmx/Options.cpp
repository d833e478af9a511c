#include "Options.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace KMX {

namespace {

// The option map with the reading rules every key shares: text only as std::string, numbers as
// double or int, never bool; a key that is present must have a usable value even where the
// chosen algorithm does not need it, since a wrong value points at a wrong caller.
class OptionReader
{
public:
    OptionReader(const Options& options, std::string& error) : m_options(options), m_error(error) {}

    bool Has(const std::string& key) const { return m_options.count(key) != 0; }

    bool Text(const std::string& key, std::string& value)
    {
        const OptionValue* option = Find(key);
        if (!option)
            return false;
        if (const auto* text = std::get_if<std::string>(option)) {
            value = *text;
            return true;
        }
        return Fail("option \"" + key + "\" must be a text");
    }

    bool Number(const std::string& key, double& value)
    {
        const OptionValue* option = Find(key);
        return option && ToNumber(key, *option, value);
    }

    // A number that is 0 or more; a missing key keeps the default.
    bool OptionalTolerance(const std::string& key, double& value)
    {
        if (!Has(key))
            return true;
        return Number(key, value) && (value >= 0.0 || Fail("option \"" + key + "\" is negative"));
    }

    // A number above 0; a missing key keeps the default.
    bool OptionalPositive(const std::string& key, double& value)
    {
        if (!Has(key))
            return true;
        return Positive(key, value);
    }

    bool Positive(const std::string& key, double& value)
    {
        return Number(key, value) &&
               (value > 0.0 || Fail("option \"" + key + "\" must be above 0"));
    }

    // Either one positive number or a list of `columns` positive numbers.
    bool Limits(const std::string& key, std::size_t columns, std::vector<double>& list,
                double& single, bool& isSingle)
    {
        const OptionValue* option = Find(key);
        if (!option)
            return false;
        if (const auto* values = std::get_if<std::vector<double>>(option)) {
            if (values->size() != columns)
                return Fail("option \"" + key + "\" has " + std::to_string(values->size()) +
                            " values for " + std::to_string(columns) + " columns");
            for (double value : *values)
                if (!(value > 0.0) || !std::isfinite(value))
                    return Fail("option \"" + key + "\" holds a value that is not above 0");
            list = *values;
            isSingle = false;
            return true;
        }
        isSingle = true;
        return ToNumber(key, *option, single) &&
               (single > 0.0 || Fail("option \"" + key + "\" must be above 0"));
    }

    bool Fail(const std::string& text)
    {
        m_error = text;
        return false;
    }

private:
    const OptionValue* Find(const std::string& key)
    {
        const auto found = m_options.find(key);
        if (found == m_options.end()) {
            Fail("option \"" + key + "\" is missing");
            return nullptr;
        }
        return &found->second;
    }

    bool ToNumber(const std::string& key, const OptionValue& option, double& value)
    {
        if (const auto* real = std::get_if<double>(&option))
            value = *real;
        else if (const auto* whole = std::get_if<int>(&option))
            value = *whole;
        else
            return Fail("option \"" + key + "\" must be a number");
        return std::isfinite(value) || Fail("option \"" + key + "\" is not finite");
    }

    const Options& m_options;
    std::string& m_error;
};

// A text option that names one of a few choices.
template <typename Choice>
bool ReadChoice(OptionReader& reader, const std::string& key,
                std::initializer_list<std::pair<const char*, Choice>> choices, Choice& value)
{
    std::string name;
    if (!reader.Text(key, name))
        return false;
    for (const auto& choice : choices)
        if (name == choice.first) {
            value = choice.second;
            return true;
        }
    return reader.Fail("unknown " + key + " \"" + name + "\"");
}

bool ReadAlgorithm(OptionReader& reader, Settings& settings)
{
    return ReadChoice<Algorithm>(reader, "algorithm",
                                 {{"toppra", Algorithm::Toppra},
                                  {"trapezoidal", Algorithm::Trapezoidal},
                                  {"trapezoidal_constant_speed", Algorithm::ConstantSpeed}},
                                 settings.algorithm);
}

bool ReadPathType(OptionReader& reader, Settings& settings)
{
    return ReadChoice<PathType>(
        reader, "path_type",
        {{"bezier_quadratic_blend", PathType::Bezier}, {"circle_blend", PathType::Arc}},
        settings.pathType);
}

bool ReadGeometry(OptionReader& reader, Settings& settings)
{
    if (!reader.Number("tolerance_blend", settings.toleranceBlend))
        return false;
    if (settings.toleranceBlend < 0.0)
        return reader.Fail("option \"tolerance_blend\" is negative");
    return reader.OptionalTolerance("tolerance_colinear", settings.toleranceColinear) &&
           reader.OptionalTolerance("tolerance_overlap", settings.toleranceOverlap) &&
           reader.OptionalPositive("step_size", settings.stepSize);
}

// Per-axis limits. A single velocity bounds the speed along the path (a feed rate), which also
// bounds every axis; a single acceleration applies to every axis. "trapezoidal_constant_speed"
// takes them when given; without them each axis is held to the path's speed and acceleration.
bool ReadAxisLimits(OptionReader& reader, std::size_t columns, bool required, Settings& settings)
{
    const double infinity = std::numeric_limits<double>::infinity();
    settings.axisVelocity.assign(columns, infinity);
    settings.axisAcceleration.assign(columns, settings.pathAcceleration);
    double single = 0.0;
    bool isSingle = false;
    if (required || reader.Has("vel_limits")) {
        if (!reader.Limits("vel_limits", columns, settings.axisVelocity, single, isSingle))
            return false;
        if (isSingle) {
            settings.axisVelocity.assign(columns, infinity);
            settings.pathSpeed = std::min(settings.pathSpeed, single);
        }
    }
    if (required || reader.Has("acc_limits")) {
        if (!reader.Limits("acc_limits", columns, settings.axisAcceleration, single, isSingle))
            return false;
        if (isSingle)
            settings.axisAcceleration.assign(columns, single);
    }
    return true;
}

// The speed and acceleration along the path: both required by "trapezoidal_constant_speed", an
// optional speed for the others.
bool ReadPathLimits(OptionReader& reader, Settings& settings)
{
    if (settings.algorithm == Algorithm::ConstantSpeed)
        return reader.Positive("speed", settings.pathSpeed) &&
               reader.Positive("acceleration", settings.pathAcceleration);
    return reader.OptionalPositive("speed", settings.pathSpeed);
}

// Bounds beyond 1e100 are taken as 1e100: no machine comes near, and the solver squares speeds
// and divides by small tangent components, which must stay finite.
void CapLimits(Settings& settings)
{
    constexpr double largest = 1e100;
    for (double& limit : settings.axisVelocity)
        limit = std::min(limit, largest);
    for (double& limit : settings.axisAcceleration)
        limit = std::min(limit, largest);
    settings.pathSpeed = std::min(settings.pathSpeed, largest);
    settings.pathAcceleration = std::min(settings.pathAcceleration, largest);
}

} // namespace

bool ParseOptions(const Options& options, std::size_t columns, Settings& settings,
                  std::string& error)
{
    OptionReader reader(options, error);
    if (!ReadAlgorithm(reader, settings) || !ReadPathType(reader, settings) ||
        !ReadGeometry(reader, settings))
        return false;
    const bool constantSpeed = settings.algorithm == Algorithm::ConstantSpeed;
    if (!ReadPathLimits(reader, settings) ||
        !ReadAxisLimits(reader, columns, !constantSpeed, settings))
        return false;
    CapLimits(settings);
    return true;
}

} // namespace KMX
