// The resampler around the trajectory library: its settings, the option map per algorithm number,
// and the code FormatIso writes for trajectories of the test's making (line formats, counts and
// sample times, the failures and refusals).
#include "LogCapture.h"
#include "LogHandler.h"
#include "QtPrinters.h"
#include "RecordingPrompts.h"
#include "ResamplingTestSupport.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

// A resampler whose library call is the test's: it records what it was given and hands back the
// trajectory the test chose, or runs the test's action (which may throw).
class ScriptedResampler : public multiThreadedTimeOptimal
{
public:
    using multiThreadedTimeOptimal::multiThreadedTimeOptimal;

    // While this is null the library call hands back no trajectory, which FormatIso answers with
    // an empty text.
    std::shared_ptr<KMX::Trajectory> trajectory;
    std::function<void()> action;
    // One entry per library call, so an empty list proves the library was not asked. Mutable
    // because CreateTrajectory is const.
    mutable std::vector<WaypointList> givenWaypoints;
    mutable std::vector<TrajectoryOptionMap> givenOptions;

protected:
    std::shared_ptr<KMX::Trajectory>
    CreateTrajectory(const WaypointList& waypoints,
                     const TrajectoryOptionMap& options) const override
    {
        // Recorded before the action runs, so a call that throws is still counted.
        givenWaypoints.push_back(waypoints);
        givenOptions.push_back(options);
        if (action)
            action();
        return trajectory;
    }
};

// Two letters for the two-column rows below; another count would end the program in FormatIso.
const QStringList kXY = {"X", "Y"};

template <typename T> const T* optionAs(const TrajectoryOptionMap& options, const char* key)
{
    const auto found = options.find(key);
    // Null means either that the key is missing or that it holds another type: a list of speeds
    // asked for as a double gives null, too.
    return found == options.end() ? nullptr : std::get_if<T>(&found->second);
}

// A resampler over two rows of X, Y at 100 units per second (F6000) with the given period,
// handing back a straight-line trajectory of the given duration.
ScriptedResampler lineResampler(double duration, double period)
{
    // The two rows must differ, or FormatIso would write a single line without asking for a
    // trajectory. The sampled positions come from the fake trajectory, not from these rows.
    ScriptedResampler resampler({{0, 0}, {10, 20}}, {1000, 1000}, 100.0,
                                SettingsWithPeriod(period));
    resampler.trajectory = std::make_shared<FakeTrajectory>(duration, std::vector<double>{0, 0},
                                                            std::vector<double>{10, 20});
    return resampler;
}

const FakeTrajectory& fakeOf(const ScriptedResampler& resampler)
{
    // Valid only while the resampler holds a FakeTrajectory; the cast checks neither the type nor
    // for null.
    return static_cast<const FakeTrajectory&>(*resampler.trajectory);
}

} // namespace

// --- Settings ---

class TimeOptimalSettingsTest : public ::testing::Test
{
protected:
    // GoogleTest makes a new fixture for each test, so every test starts with a freshly loaded
    // machine.
    ResamplingMachine m_machine;
};

TEST_F(TimeOptimalSettingsTest, MissingOrEmptySettingsTakeTheirDefaults)
{
    // A missing key and a key with an empty value are different states of the settings file, so
    // both are tried.
    m_machine.RemoveSetting("StatusPreProcessing/TrajAlgorithem");
    m_machine.RemoveSetting("StatusPreProcessing/ToleranceBlend");
    TimeOptimalSettings settings = TimeOptimalSettings::Read();
    EXPECT_EQ(settings.algorithm, 2);
    EXPECT_EQ(settings.toleranceBlend, 0.5);

    m_machine.SetSetting("StatusPreProcessing/TrajAlgorithem", "");
    m_machine.SetSetting("StatusPreProcessing/ToleranceBlend", "");
    settings = TimeOptimalSettings::Read();
    EXPECT_EQ(settings.algorithm, 2);
    EXPECT_EQ(settings.toleranceBlend, 0.5);
}

TEST_F(TimeOptimalSettingsTest, SettingsAndPeriodAreRead)
{
    // Both values differ from the defaults 2 and 0.5, so settings that were ignored would show.
    m_machine.SetSetting("StatusPreProcessing/TrajAlgorithem", "1");
    m_machine.SetSetting("StatusPreProcessing/ToleranceBlend", "0.25");
    const TimeOptimalSettings settings = TimeOptimalSettings::Read();
    EXPECT_EQ(settings.algorithm, 1);
    EXPECT_EQ(settings.toleranceBlend, 0.25);
    // The machine's default interpolation time of 2 ms, turned into seconds.
    EXPECT_EQ(settings.samplePeriod, 0.002);

    // The default 2 does not stand in for unreadable text: the result is 0, itself a valid
    // algorithm number.
    m_machine.SetSetting("StatusPreProcessing/TrajAlgorithem", "fast");
    EXPECT_EQ(TimeOptimalSettings::Read().algorithm, 0); // a text that is no number reads as 0
}

TEST_F(TimeOptimalSettingsTest, ResamplerKeepsWhatWasReadWhenItWasMade)
{
    m_machine.SetSetting("StatusPreProcessing/TrajAlgorithem", "0");
    // Given no settings, this resampler reads them itself. It and the shared copy must both be
    // made before the setting changes to 1, or the test would prove nothing.
    multiThreadedTimeOptimal own({{0}, {1}}, {1}, 1.0);
    const TimeOptimalSettings once = TimeOptimalSettings::Read();
    m_machine.SetSetting("StatusPreProcessing/TrajAlgorithem", "1");
    // A conversion reads the settings once and hands them to each of its resamplers.
    const multiThreadedTimeOptimal shared({{0}, {1}}, {1}, 1.0, once);
    EXPECT_EQ(own.Settings().algorithm, 0);
    EXPECT_EQ(shared.Settings().algorithm, 0);
}

TEST(TimeOptimalSettingsWithoutMachine, PeriodIsZeroAndRefused)
{
    TempProgramFolder folder({"data.ini"});
    // Empties the process-wide configuration, so the period cannot come from a machine loaded
    // earlier. The resulting 0 is a period that FormatIso refuses.
    ConfigReader::ResetForTesting();
    EXPECT_EQ(TimeOptimalSettings::Read().samplePeriod, 0.0);
}

// --- Options ---

TEST(TrajectoryOptions, AlgorithmZeroIsToppraWithPerAxisLimits)
{
    const TrajectoryOptionMap options =
        multiThreadedTimeOptimal::TrajectoryOptions(0, 0.3, 50.0, {100, 200, 300}, {}, 3);
    // Exactly the nine keys checked below, so an additional option fails here.
    EXPECT_EQ(options.size(), 9u);
    ASSERT_NE(optionAs<std::string>(options, "algorithm"), nullptr);
    EXPECT_EQ(*optionAs<std::string>(options, "algorithm"), "toppra");
    ASSERT_NE(optionAs<std::string>(options, "path_type"), nullptr);
    EXPECT_EQ(*optionAs<std::string>(options, "path_type"), "bezier_quadratic_blend");
    EXPECT_EQ(*optionAs<double>(options, "tolerance_blend"), 0.3);
    // With no machine caps given, the speed of 50 is repeated for each of the three axes.
    EXPECT_EQ(*optionAs<std::vector<double>>(options, "vel_limits"),
              (std::vector<double>{50, 50, 50}));
    EXPECT_EQ(*optionAs<std::vector<double>>(options, "acc_limits"),
              (std::vector<double>{100, 200, 300}));
    EXPECT_EQ(*optionAs<double>(options, "step_size"), 0.1);
    EXPECT_EQ(*optionAs<double>(options, "tolerance_overlap"), 0.0);
    EXPECT_EQ(*optionAs<double>(options, "tolerance_colinear"), 0.01);
    EXPECT_EQ(*optionAs<double>(options, "speed"), 50.0);
}

TEST(TrajectoryOptions, AlgorithmOneIsConstantSpeedWithTheLargestAccelerationAndTheAxisLimits)
{
    const TrajectoryOptionMap options =
        multiThreadedTimeOptimal::TrajectoryOptions(1, 0.5, 40.0, {100, 700, 300}, {}, 3);
    EXPECT_EQ(options.size(), 9u);
    ASSERT_NE(optionAs<std::string>(options, "algorithm"), nullptr);
    EXPECT_EQ(*optionAs<std::string>(options, "algorithm"), "trapezoidal_constant_speed");
    ASSERT_NE(optionAs<std::string>(options, "path_type"), nullptr);
    EXPECT_EQ(*optionAs<std::string>(options, "path_type"), "circle_blend");
    EXPECT_EQ(*optionAs<double>(options, "tolerance_blend"), 0.5);
    EXPECT_EQ(*optionAs<double>(options, "speed"), 40.0);
    // The largest value stands in the middle of the list, so taking the first or the last
    // acceleration would fail.
    EXPECT_EQ(*optionAs<double>(options, "acceleration"), 700.0);
    EXPECT_EQ(*optionAs<double>(options, "tolerance_overlap"), 0.0);
    EXPECT_EQ(*optionAs<double>(options, "tolerance_colinear"), 0.01);
    // Each axis keeps its own limits: the largest acceleration alone would let the others pass
    // theirs.
    EXPECT_EQ(*optionAs<std::vector<double>>(options, "vel_limits"),
              (std::vector<double>{40, 40, 40}));
    EXPECT_EQ(*optionAs<std::vector<double>>(options, "acc_limits"),
              (std::vector<double>{100, 700, 300}));
}

TEST(TrajectoryOptions, AlgorithmTwoIsTrapezoidalWithOneSpeedLimit)
{
    const TrajectoryOptionMap options =
        multiThreadedTimeOptimal::TrajectoryOptions(2, 0.5, 40.0, {100, 700}, {}, 2);
    EXPECT_EQ(options.size(), 7u);
    ASSERT_NE(optionAs<std::string>(options, "algorithm"), nullptr);
    EXPECT_EQ(*optionAs<std::string>(options, "algorithm"), "trapezoidal");
    ASSERT_NE(optionAs<std::string>(options, "path_type"), nullptr);
    EXPECT_EQ(*optionAs<std::string>(options, "path_type"), "bezier_quadratic_blend");
    ASSERT_NE(optionAs<double>(options, "vel_limits"), nullptr); // one number, not a list
    EXPECT_EQ(*optionAs<double>(options, "vel_limits"), 40.0);
    EXPECT_EQ(*optionAs<std::vector<double>>(options, "acc_limits"),
              (std::vector<double>{100, 700}));
    // Counts cannot be negative, so a sum of 0 means that neither key is present.
    EXPECT_EQ(options.count("speed") + options.count("step_size"), 0u);
}

// The machine's largest axis speeds cap the speed list of every algorithm; caps above the speed,
// and caps that are 0 (none given) or not finite, leave the speed.
TEST(TrajectoryOptions, AxisSpeedsAreCappedByTheMachineForEveryAlgorithm)
{
    // Against a speed of 40, the cap 30 lowers the first axis to 30, while 0, 55 and NaN leave the
    // others at 40.
    const std::vector<double> caps{30.0, 0.0, 55.0, std::nan("")};
    const std::vector<double> expected{30, 40, 40, 40};
    for (int algorithm : {0, 1, 2}) {
        const TrajectoryOptionMap options = multiThreadedTimeOptimal::TrajectoryOptions(
            algorithm, 0.5, 40.0, {100, 700, 300, 200}, caps, 4);
        // Given caps, algorithm 2 also carries a list here and a separate speed, where without
        // caps it has one number and no speed.
        const auto* speeds = optionAs<std::vector<double>>(options, "vel_limits");
        ASSERT_NE(speeds, nullptr) << algorithm;
        EXPECT_EQ(*speeds, expected) << algorithm;
        ASSERT_NE(optionAs<double>(options, "speed"), nullptr) << algorithm;
        EXPECT_EQ(*optionAs<double>(options, "speed"), 40.0) << algorithm;
    }
}

TEST(TrajectoryOptions, OtherNumbersGiveNoOptions)
{
    // Values on both sides of the known range 0 to 2. The empty map is the sign that an algorithm
    // is unknown.
    for (int algorithm : {-1, 3, 5})
        EXPECT_TRUE(
            multiThreadedTimeOptimal::TrajectoryOptions(algorithm, 0.5, 1, {1}, {}, 1).empty());
}

TEST(TrajectoryOptions, LibraryIsAskedWithTheOptionsOfTheSettings)
{
    LogCapture log;
    TimeOptimalSettings settings = SettingsWithPeriod(0.002);
    // Algorithm and tolerance both differ from what SettingsWithPeriod sets (2 and 0.5), so the
    // check below sees whether they are passed on.
    settings.algorithm = 0;
    settings.toleranceBlend = 0.125;
    ScriptedResampler resampler({{0, 0}, {1, 1}}, {10, 20}, 5.0, settings);
    resampler.SetMaxVelocities({3.0, 0.0});
    resampler.algorithm({{0, 0}, {1, 1}});
    ASSERT_EQ(resampler.givenOptions.size(), 1u);
    // Compares with the map built directly, so this checks the arguments handed over, including
    // the caps and the column count 2. The caps 3 and 0 at speed 5 become the limits 3 and 5.
    EXPECT_EQ(resampler.givenOptions[0],
              multiThreadedTimeOptimal::TrajectoryOptions(0, 0.125, 5.0, {10, 20}, {3, 0}, 2));
    EXPECT_TRUE(log.Contains("trajectory algorithm: 0 \ttolerance_blend: 0.125"));
}

TEST(TrajectoryOptions, UnknownAlgorithmNeverReachesTheLibrary)
{
    LogCapture log;
    TimeOptimalSettings settings = SettingsWithPeriod(0.002);
    settings.algorithm = 5;
    ScriptedResampler resampler({{0, 0}, {1, 1}}, {10, 20}, 5.0, settings);
    // A usable trajectory is on offer, so an empty result can only come from the refusal of the
    // number.
    resampler.trajectory =
        std::make_shared<FakeTrajectory>(1.0, std::vector<double>{0, 0}, std::vector<double>{1, 1});
    EXPECT_EQ(resampler.algorithm({{0, 0}, {1, 1}}), nullptr);
    EXPECT_EQ(resampler.FormatIso(kXY), "");
    EXPECT_TRUE(resampler.givenOptions.empty());
    EXPECT_TRUE(log.Contains("trajectory algorithm 5 is unknown"));
}

// --- FormatIso: rows before the library ---

TEST(FormatIso, NoWaypointsGiveNoText)
{
    // Having no rows is not a letter mismatch: the result is an empty text, not the end of the
    // program.
    ScriptedResampler resampler({}, {}, 100.0, SettingsWithPeriod(0.002));
    EXPECT_EQ(resampler.FormatIso(kXY), "");
    EXPECT_TRUE(resampler.givenWaypoints.empty());
}

TEST(FormatIso, OneWaypointIsOneLineWithOneBlankBeforeTheFeed)
{
    // A single position needs no movement, so the line is written without the library. The feed is
    // 100 per second times 60.
    ScriptedResampler resampler({{1, 2.5}}, {1, 1}, 100.0, SettingsWithPeriod(0.002));
    EXPECT_EQ(resampler.FormatIso(kXY), "G1 X1.000 Y2.500 F6000\n");
    EXPECT_TRUE(resampler.givenWaypoints.empty());
}

TEST(FormatIso, TwoIdenticalWaypointsAreOneLine)
{
    // Dropping the repeat leaves one row, which takes the same path as a single waypoint. The feed
    // is 12.5 * 60 = 750.
    ScriptedResampler resampler({{1, -2}, {1, -2}}, {1, 1}, 12.5, SettingsWithPeriod(0.002));
    EXPECT_EQ(resampler.FormatIso(kXY), "G1 X1.000 Y-2.000 F750\n");
    EXPECT_TRUE(resampler.givenWaypoints.empty());
}

TEST(FormatIso, OnlyConsecutiveRepeatsAreDropped)
{
    // Seven rows become five: the second and fourth equal the row before them. {1, 0, 0} stays
    // because its length differs, and the last two stay because they only repeat rows further
    // back.
    ScriptedResampler resampler({{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0, 0}, {0, 0}, {1, 0}}, {1, 1},
                                10.0, SettingsWithPeriod(0.002));
    resampler.FormatIso(kXY);
    ASSERT_EQ(resampler.givenWaypoints.size(), 1u);
    EXPECT_EQ(resampler.givenWaypoints[0],
              (WaypointList{{0, 0}, {1, 0}, {1, 0, 0}, {0, 0}, {1, 0}}));
}

// --- FormatIso: sampling ---

TEST(FormatIso, LineCarriesEveryAxisWordThenTwoBlanksAndTheFeed)
{
    // The duration of 0.001 is shorter than the period, so just the start and end lines are
    // written. The letters B and C show that the words follow the given list.
    ScriptedResampler resampler({{0, 0, 0, 0, 0}, {1, 2.5, -3, 0, 45}}, {1, 1, 1, 1, 1}, 100.0,
                                SettingsWithPeriod(0.002));
    resampler.trajectory = std::make_shared<FakeTrajectory>(
        0.001, std::vector<double>{0, 0, 0, 0, 0}, std::vector<double>{1, 2.5, -3, 0, 45});
    const QStringList lines = Lines(resampler.FormatIso({"X", "Y", "Z", "B", "C"}));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "G1 X0.000 Y0.000 Z0.000 B0.000 C0.000  F6000");
    EXPECT_EQ(lines[1], "G1 X1.000 Y2.500 Z-3.000 B0.000 C45.000  F6000");
}

struct SampleCase
{
    const char* name;
    double duration;
    double period;
    // The sample times below the duration plus the end line: 0.01 / 0.004 = 2.5 gives three
    // samples, so four lines.
    int lines;
};

// Lets GoogleTest name the case in its failure output.
std::ostream& operator<<(std::ostream& out, const SampleCase& c)
{
    return out << c.name;
}

class FormatIsoSampling : public ::testing::TestWithParam<SampleCase>
{
};

TEST_P(FormatIsoSampling, SamplesAtMultiplesOfThePeriodThenAtTheEnd)
{
    const SampleCase& c = GetParam();
    ScriptedResampler resampler = lineResampler(c.duration, c.period);
    const QStringList lines = Lines(resampler.FormatIso(kXY));
    ASSERT_EQ(lines.size(), c.lines);
    const std::vector<double>& times = fakeOf(resampler).AskedTimes();
    // One sample per line: a time asked for twice or a position looked up and thrown away would
    // fail.
    ASSERT_EQ(times.size(), std::size_t(c.lines));
    // Compared exactly on purpose: each time must be the product i * period, since a running sum
    // would collect rounding errors.
    for (std::size_t i = 0; i + 1 < times.size(); ++i)
        EXPECT_EQ(times[i], double(i) * c.period) << "sample " << i;
    // The last sample is the duration itself, not the next multiple, so the program ends exactly
    // on the target position.
    EXPECT_EQ(times.back(), c.duration);
    EXPECT_EQ(lines.front(), "G1 X0.000 Y0.000  F6000");
    EXPECT_EQ(lines.back(), "G1 X10.000 Y20.000  F6000");
}

// The case names become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatIsoSampling,
    ::testing::Values(
        // t = 0, 0.004, 0.008, then the end at 0.01.
        SampleCase{"PartPeriodAtTheEnd", 0.01, 0.004, 4},
        // 0.008 is no sample time below the duration: the end line alone stands there.
        SampleCase{"WholePeriods", 0.008, 0.004, 3},
        // Adding 0.002 five hundred times falls short of 1.0 and would sample once more.
        SampleCase{"NoDriftOverManyPeriods", 1.0, 0.002, 501},
        SampleCase{"OneMinuteAtTwoMilliseconds", 60.0, 0.002, 30001},
        SampleCase{"ShorterThanOnePeriod", 0.0015, 0.002, 2}),
    [](const ::testing::TestParamInfo<SampleCase>& info) { return info.param.name; });

TEST(FormatIso, ZeroDurationGivesNoText)
{
    // The rows differ, so the one-line path does not apply, and with a duration of 0 not even the
    // end line is written.
    ScriptedResampler resampler = lineResampler(0.0, 0.002);
    EXPECT_EQ(resampler.FormatIso(kXY), "");
}

TEST(FormatIso, NoTrajectoryGivesNoText)
{
    ScriptedResampler resampler = lineResampler(1.0, 0.002);
    resampler.trajectory.reset();
    EXPECT_EQ(resampler.FormatIso(kXY), "");
    // The library was asked once, unlike in the refusals that come before the call.
    EXPECT_EQ(resampler.givenWaypoints.size(), 1u);
}

// --- FormatIso: failures that are logged, not fatal ---

TEST(FormatIso, LibraryExceptionIsLoggedAsCriticalAndGivesNoText)
{
    LogTypes types;
    ScriptedResampler resampler = lineResampler(1.0, 0.002);
    // Thrown from inside the library call, so the exception has to be caught within FormatIso for
    // the test to go on.
    resampler.action = [] { throw std::runtime_error("grid too fine"); };
    EXPECT_EQ(resampler.FormatIso(kXY), "");
    EXPECT_EQ(types.TypesOf("Exception caught in algorithm: grid too fine.reset step size.do it "
                            "again"),
              std::vector<QtMsgType>{QtCriticalMsg});

    // An int is no std::exception, so it takes the handling for unknown exceptions. The same
    // resampler is used again, which shows that the first failure did not spoil it.
    resampler.action = [] { throw 42; };
    EXPECT_EQ(resampler.FormatIso(kXY), "");
    EXPECT_EQ(types.TypesOf("Unknown exception caught in algorithm.reset step size.do it again"),
              std::vector<QtMsgType>{QtCriticalMsg});
}

TEST(FormatIso, PeriodNotAboveZeroIsRefusedBeforeTheLibrary)
{
    // NaN is in the list because every ordered comparison with it is false: a check for "period <=
    // 0" would let it through, while "not above 0" stops it.
    for (double period : {0.0, -0.002, std::numeric_limits<double>::quiet_NaN()}) {
        LogCapture log;
        ScriptedResampler resampler = lineResampler(1.0, period);
        EXPECT_EQ(resampler.FormatIso(kXY), "");
        EXPECT_TRUE(resampler.givenWaypoints.empty());
        EXPECT_TRUE(log.Contains("is not above 0")) << period;
    }
}

TEST(FormatIso, DurationThatNeverEndsIsRefused)
{
    LogCapture log;
    // Every multiple of the period lies below an infinite duration, so sampling would never reach
    // an end.
    ScriptedResampler resampler = lineResampler(std::numeric_limits<double>::infinity(), 0.002);
    EXPECT_EQ(resampler.FormatIso(kXY), "");
    EXPECT_TRUE(log.Contains("is not usable"));
}

TEST(FormatIso, TextLongerThanOneStringCanHoldIsRefusedBeforeSampling)
{
    LogCapture log;
    // A year at 2 ms: some 1.6e10 lines, far beyond one QString.
    ScriptedResampler resampler = lineResampler(3.2e7, 0.002);
    EXPECT_EQ(resampler.FormatIso(kXY), "");
    EXPECT_TRUE(log.Contains("would not fit into one text"));
    // At most one position may be looked up before the refusal; the length has to be judged from
    // the duration and the period.
    EXPECT_LE(fakeOf(resampler).AskedTimes().size(), 1u);
}

TEST(FormatIso, LinesLongerThanForeseenStopAtTheLimit)
{
    LogCapture log;
    // Four lines foreseen at the shortest; the far positions make them hundreds of characters.
    ScriptedResampler resampler({{0, 0}, {1e300, 1e300}}, {1, 1}, 100.0, SettingsWithPeriod(0.004));
    // Both ends are the same, so every line is equally long. 1e300 has 301 digits before the
    // point, so two words pass 600 characters and the second line already exceeds the limit of
    // 1000, while four short lines would fit.
    resampler.trajectory = std::make_shared<FakeTrajectory>(0.01, std::vector<double>{1e300, 1e300},
                                                            std::vector<double>{1e300, 1e300});
    resampler.SetMaxTextLength(1000);
    EXPECT_EQ(resampler.FormatIso(kXY), "");
    EXPECT_TRUE(log.Contains("would not fit into one text"));

    // With the normal limit the same resampler writes all four lines, so the limit alone caused
    // the refusal.
    resampler.SetMaxTextLength(multiThreadedTimeOptimal::kMaxTextLength);
    EXPECT_EQ(Lines(resampler.FormatIso(kXY)).size(), 4);
}

// --- FormatIso: a letter count other than the column count ends the program ---

namespace {

void formatWithLetters(const WaypointList& rows, const QStringList& letters)
{
    TempProgramFolder folder;
    // Under Qt's default handler a fatal message aborts the process, which an expected exit with
    // code 1 would not accept, so the program's own handler is installed first.
    qInstallMessageHandler(LogMessageHandler);
    ScriptedResampler resampler(rows, {1, 1}, 10.0, SettingsWithPeriod(0.002));
    // Needs at least one row. With a trajectory at hand, a missing one cannot be the reason for
    // the outcome.
    resampler.trajectory = std::make_shared<FakeTrajectory>(1.0, rows.front(), rows.back());
    resampler.FormatIso(letters);
}

} // namespace

// GoogleTest runs suites whose names end in DeathTest before the others. Each statement runs in a
// child process, so its handler and folder do not reach the other tests.
TEST(FormatIsoDeathTest, LetterCountOtherThanColumnCountIsFatal)
{
    EXPECT_EXIT(formatWithLetters({{0, 0}, {1, 1}}, {"X"}), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(formatWithLetters({{0, 0}, {1, 1}}, {"X", "Y", "Z"}), ::testing::ExitedWithCode(1),
                "");
    // A single row needs no trajectory, yet the letter count is still checked before its line is
    // written.
    EXPECT_EXIT(formatWithLetters({{0, 0}}, {"X"}), ::testing::ExitedWithCode(1), "");
}
