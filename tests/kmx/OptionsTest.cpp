// What Create accepts and what it refuses: every refusal is an empty pointer, never an
// exception, whatever the waypoints or the option map hold.

#include "Options.h"
#include "KmxTestSupport.h"
#include "Planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace KmxTest;

namespace {

// Hands Create a right-angled path with option maps and checks whether a trajectory or an empty
// pointer comes back. Corner and CallerOptions supply input that is shown to be accepted as it
// stands; the parameterized cases then spoil one thing in a fresh copy, so a refusal points to
// that change. The last test goes past Create to ParseOptions and Plan, because it sets the grid
// budget on the parsed settings.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Three columns, to match the three-entry limit lists of CallerOptions; the cases that replace a
// row rely on rows 0 to 2 being there.
KMX::Waypoints Corner()
{
    return {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
}

// The option maps the G-code writer builds for its algorithm numbers 0, 1 and 2 (three axes,
// speed 100, accelerations 1000, 2000, 3000).
KMX::Options CallerOptions(int algorithm)
{
    KMX::Options options;
    options["tolerance_blend"] = 0.5;
    options["tolerance_overlap"] = 0.0;
    options["tolerance_colinear"] = 0.01;
    const std::vector<double> accelerations{1000.0, 2000.0, 3000.0};
    switch (algorithm) {
    case 0:
        options["algorithm"] = std::string("toppra");
        options["path_type"] = std::string("bezier_quadratic_blend");
        options["vel_limits"] = std::vector<double>(3, 100.0);
        options["acc_limits"] = accelerations;
        options["step_size"] = 0.1;
        options["speed"] = 100.0;
        break;
    case 1:
        options["algorithm"] = std::string("trapezoidal_constant_speed");
        options["path_type"] = std::string("circle_blend");
        options["speed"] = 100.0;
        options["acceleration"] = 3000.0;
        options["vel_limits"] = std::vector<double>(3, 100.0);
        options["acc_limits"] = accelerations;
        break;
    default:
        options["algorithm"] = std::string("trapezoidal");
        options["path_type"] = std::string("bezier_quadratic_blend");
        // A single number here and a list on the next line, so that one map shows both forms of
        // limit being accepted.
        options["vel_limits"] = 100.0;
        options["acc_limits"] = accelerations;
        break;
    }
    return options;
}

TEST(KmxOptions, AcceptsTheCallersOptionMaps)
{
    for (int algorithm : {0, 1, 2}) {
        const auto trajectory = KMX::Trajectory::Create(Corner(), CallerOptions(algorithm));
        ASSERT_TRUE(trajectory) << "algorithm " << algorithm;
        // Two legs of 10 at speed 100 take 0.1 each, so 0.2 is the time at full speed throughout;
        // speeding up and slowing down must push the duration above it.
        EXPECT_GT(trajectory->GetDuration(), 0.2) << "algorithm " << algorithm;
        EXPECT_EQ(trajectory->GetDimension(), 3u);
    }
}

TEST(KmxOptions, AcceptsWholeNumbersForNumbersAndIgnoresUnknownKeys)
{
    KMX::Options options = CallerOptions(0);
    // An int, not a double: it has to be taken as 1.0, though a bool is refused for a tolerance.
    options["tolerance_blend"] = 1;
    options["speed"] = 100;
    options["comment"] = std::string("not read");
    EXPECT_TRUE(KMX::Trajectory::Create(Corner(), options));
}

struct Refusal
{
    // Ends the test's name through the generator that closes the table, so it must be unique there
    // and hold just letters, digits or underscores.
    const char* name;
    int algorithm;
    std::function<void(KMX::Waypoints&, KMX::Options&)> spoil;
};

class RefusesInvalidInput : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(RefusesInvalidInput, WithAnEmptyPointer)
{
    KMX::Waypoints waypoints = Corner();
    KMX::Options options = CallerOptions(GetParam().algorithm);
    GetParam().spoil(waypoints, options);
    // Declared outside the macro so that the result outlives the statement. If Create threw, the
    // pointer would stay empty and the last check would still pass, which is why the absence of an
    // exception is a separate check.
    std::shared_ptr<KMX::Trajectory> trajectory;
    EXPECT_NO_THROW(trajectory = KMX::Trajectory::Create(waypoints, options));
    EXPECT_FALSE(trajectory);
}

// The returned function runs later, inside the test, so key and value are captured by copy; the
// key is a bare pointer and needs text that lives as long, such as a literal. The argument's own
// type decides which alternative is tested: 100.0, true and std::string("100") are different
// cases.
const auto set = [](const char* key, KMX::OptionValue value) {
    return [key, value](KMX::Waypoints&, KMX::Options& options) { options[key] = value; };
};
const auto erase = [](const char* key) {
    return [key](KMX::Waypoints&, KMX::Options& options) { options.erase(key); };
};
// Swaps in a whole new row, so the length may change with it: row(1, {10, 0}) leaves rows of 3, 2
// and 3 values. The index must be below 3.
const auto row = [](std::size_t index, std::vector<double> values) {
    return [index, values](KMX::Waypoints& waypoints, KMX::Options&) { waypoints[index] = values; };
};

// A case that spoils an option starts from a base map holding it, since erasing an absent key
// would change nothing: step_size is in map 0 alone, acceleration in map 1 alone. Lists are
// measured against three columns, so {100, 100} is one short. Bad values sit at different
// positions, so checking just the first entry would not be enough.
INSTANTIATE_TEST_SUITE_P(
    Kmx, RefusesInvalidInput,
    ::testing::Values(
        Refusal{"NoRows", 0, [](KMX::Waypoints& w, KMX::Options&) { w.clear(); }},
        Refusal{"OneRow", 0, [](KMX::Waypoints& w, KMX::Options&) { w.resize(1); }},
        Refusal{"RowsOfUnequalLength", 0, row(1, {10, 0})},
        Refusal{"RowsWithoutValues", 0,
                [](KMX::Waypoints& w, KMX::Options&) { w.assign(3, std::vector<double>{}); }},
        Refusal{"NaNValue", 0, row(1, {10, kNaN, 0})},
        Refusal{"InfiniteValue", 0, row(2, {10, 10, kInf})},
        Refusal{"NegativeInfiniteValue", 2, row(0, {-kInf, 0, 0})},
        Refusal{"MissingAlgorithm", 0, erase("algorithm")},
        Refusal{"MissingPathType", 0, erase("path_type")},
        Refusal{"MissingToleranceBlend", 1, erase("tolerance_blend")},
        Refusal{"MissingVelocityLimits", 0, erase("vel_limits")},
        Refusal{"MissingAccelerationLimits", 2, erase("acc_limits")},
        Refusal{"MissingSpeedForConstantSpeed", 1, erase("speed")},
        Refusal{"MissingAccelerationForConstantSpeed", 1, erase("acceleration")},
        Refusal{"AlgorithmAsBool", 0, set("algorithm", true)},
        Refusal{"AlgorithmAsNumber", 0, set("algorithm", 0)},
        Refusal{"PathTypeAsBool", 2, set("path_type", false)},
        Refusal{"ToleranceAsText", 0, set("tolerance_blend", std::string("0.5"))},
        Refusal{"ToleranceAsBool", 0, set("tolerance_colinear", true)},
        Refusal{"VelocityLimitsAsText", 0, set("vel_limits", std::string("100"))},
        Refusal{"AccelerationLimitsAsBool", 2, set("acc_limits", true)},
        Refusal{"StepSizeAsBool", 0, set("step_size", true)},
        Refusal{"SpeedAsText", 1, set("speed", std::string("100"))},
        Refusal{"UnknownAlgorithm", 0, set("algorithm", std::string("spline"))},
        Refusal{"AlgorithmInOtherCase", 0, set("algorithm", std::string("TOPPRA"))},
        Refusal{"UnknownPathType", 0, set("path_type", std::string("nurbs"))},
        Refusal{"VelocityZero", 0, set("vel_limits", std::vector<double>{100, 0, 100})},
        Refusal{"VelocityNegative", 0, set("vel_limits", std::vector<double>{100, 100, -1})},
        Refusal{"VelocityInfinite", 0, set("vel_limits", std::vector<double>{kInf, 100, 100})},
        Refusal{"VelocityNaN", 0, set("vel_limits", std::vector<double>{100, kNaN, 100})},
        Refusal{"SingleVelocityZero", 2, set("vel_limits", 0.0)},
        Refusal{"SingleVelocityNaN", 2, set("vel_limits", kNaN)},
        Refusal{"AccelerationZero", 2, set("acc_limits", std::vector<double>{0, 1, 1})},
        Refusal{"AccelerationNegative", 0, set("acc_limits", std::vector<double>{1, -1, 1})},
        Refusal{"VelocityListTooShort", 0, set("vel_limits", std::vector<double>{100, 100})},
        Refusal{"AccelerationListTooLong", 2, set("acc_limits", std::vector<double>{1, 1, 1, 1})},
        Refusal{"EmptyLimitList", 0, set("acc_limits", std::vector<double>{})},
        Refusal{"SpeedZero", 0, set("speed", 0.0)},
        Refusal{"SpeedNegativeForConstantSpeed", 1, set("speed", -100.0)},
        Refusal{"PathAccelerationInfinite", 1, set("acceleration", kInf)},
        Refusal{"PathAccelerationZero", 1, set("acceleration", 0)},
        Refusal{"StepSizeZero", 0, set("step_size", 0.0)},
        Refusal{"StepSizeNaN", 0, set("step_size", kNaN)},
        Refusal{"NegativeToleranceBlend", 2, set("tolerance_blend", -0.1)},
        Refusal{"NaNToleranceBlend", 1, set("tolerance_blend", kNaN)},
        Refusal{"NegativeColinearTolerance", 0, set("tolerance_colinear", -1.0)},
        Refusal{"InfiniteOverlap", 0, set("tolerance_overlap", kInf)},
        Refusal{"VelocityListTooShortForConstantSpeed", 1,
                set("vel_limits", std::vector<double>{1, 2})},
        Refusal{"AccelerationZeroForConstantSpeed", 1,
                set("acc_limits", std::vector<double>{1, 0, 1})}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(KmxOptions, TextMustBeStdStringBecauseAStringLiteralMaySelectBool)
{
    KMX::Options options = CallerOptions(0);
    options["algorithm"] = true; // what "toppra" becomes under the older variant rules
    EXPECT_FALSE(KMX::Trajectory::Create(Corner(), options));

    // Which alternative a literal picks depends on the standard library (bool before the
    // converting-constructor fix, std::string after it); either way no algorithm is guessed.
    const KMX::OptionValue literal = "toppra";
    options["algorithm"] = literal;
    const auto trajectory = KMX::Trajectory::Create(Corner(), options);
    // Asks the variant what it picked. As a bool the map equals the one refused above; as text it
    // is CallerOptions(0) again, which is accepted.
    if (std::holds_alternative<bool>(literal))
        EXPECT_FALSE(trajectory);
    else
        EXPECT_TRUE(trajectory);
}

TEST(KmxOptions, HugeButFiniteCoordinatesAreRefusedWhenTheirDistanceOverflows)
{
    // Each value is finite, but their difference is 3e308 and the largest double is about 1.8e308,
    // so the length of the segment comes out infinite.
    const KMX::Waypoints waypoints{{-1.5e308, 0, 0}, {1.5e308, 0, 0}};
    std::shared_ptr<KMX::Trajectory> trajectory;
    EXPECT_NO_THROW(trajectory = KMX::Trajectory::Create(waypoints, CallerOptions(0)));
    EXPECT_FALSE(trajectory);
}

// A program is never refused for its size: a grid that would pass its budget is coarsened, and
// every limit still holds between its points.
TEST(KmxOptions, AStepSoFineThatTheGridWouldExhaustMemoryIsCoarsenedNotRefused)
{
    KMX::Waypoints waypoints;
    // A zigzag whose 999 segments are each about 141 long, some 141,000 in total. At the step of
    // 1e-9 set below, that would take about 1.4e14 grid points.
    for (int k = 0; k < 1000; ++k)
        waypoints.push_back({double(k % 2) * 100.0, double(k) * 100.0, 0.0});
    KMX::Options options = CallerOptions(0);
    options["tolerance_blend"] = 20.0;
    options["step_size"] = 1e-9;
    const auto trajectory = std::dynamic_pointer_cast<KMX::SampledTrajectory>(
        KMX::Trajectory::Create(waypoints, options));
    ASSERT_TRUE(trajectory);
    EXPECT_GT(trajectory->GetDuration(), 0.0);

    KMX::Settings settings;
    std::string error;
    ASSERT_TRUE(KMX::ParseOptions(options, 3, settings, error));
    // With 1000 rows, the point check below allows 2000 points for budget 0 and 4000 for budget
    // 2000.
    for (const std::size_t budget : {std::size_t(0), std::size_t(2000)}) {
        settings.gridBudget = budget;
        const auto coarse = std::dynamic_pointer_cast<KMX::SampledTrajectory>(
            KMX::Plan(waypoints, settings, error));
        ASSERT_TRUE(coarse) << budget;
        // The coarse grid (one interval per blend, two points per line) and the budget.
        EXPECT_LE(coarse->GridPoints(), 2 * waypoints.size() + budget) << budget;
        // A coarser grid must not buy speed: a duration shorter than the finer plan's would hint
        // at a limit missed between points.
        EXPECT_GE(coarse->GetDuration(), trajectory->GetDuration()) << budget;
        // Restates by hand the tolerances, limits and speed of the option map, since
        // CheckTrajectory measures against the Request. A change to one must be made to the other.
        Request request;
        request.toleranceBlend = 20.0;
        request.toleranceColinear = 0.01;
        request.velocity.assign(3, 100.0);
        request.acceleration = {1000.0, 2000.0, 3000.0};
        request.speed = 100.0;
        const Report report = CheckTrajectory(*coarse, waypoints, request);
        // The message is evaluated just when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(report.failures.empty()) << budget << ": " << report.failures.front();
    }
}

} // namespace
