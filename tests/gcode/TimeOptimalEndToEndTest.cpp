// Whole G-code texts through the trajectory library on the test machine: the code each algorithm
// writes, its line count against the trajectory's duration, the feed and the axis limits, the
// auxiliary axis column, and corner smoothing.
#include "AuxiliaryAxis.h"
#include "ExtractAxisValues.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "RecordingPrompts.h"
#include "ResamplingTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPeriod = 0.002; // the test machine's 2 ms

const char* const kCorner = "G1 X0 Y0 Z0 C0 A0 F6000\nG1 X10\nG1 X10 Y10\n";

// The lines sampled at i * period below the duration, and the end line.
int expectedLines(double duration)
{
    int lines = 0;
    for (int i = 0; double(i) * kPeriod < duration; ++i)
        ++lines;
    return lines + 1;
}

// The trajectory TimeOptimalIsoCode builds for the code (no auxiliary axis, no smoothing).
std::shared_ptr<KMX::Trajectory> trajectoryOf(const QString& code, double feed)
{
    WaypointList rows = ExtractAxisValuesFromIsoCode(ResamplingMachine::kChain, code, nullptr);
    multiThreadedTimeOptimal::RemoveConsecutiveDuplicates(rows);
    const ConfigReader& config = *ConfigReader::getInstance();
    multiThreadedTimeOptimal resampler(rows, config.GetAccelerations(ResamplingMachine::kChain),
                                       feed / 60.0);
    std::vector<double> caps = config.GetMaxVelocities(ResamplingMachine::kChain);
    for (double& cap : caps)
        cap /= 60.0;
    resampler.SetMaxVelocities(caps);
    return resampler.algorithm(rows);
}

double durationOf(const QString& code, double feed)
{
    const std::shared_ptr<KMX::Trajectory> trajectory = trajectoryOf(code, feed);
    return trajectory ? trajectory->GetDuration() : -1.0;
}

bool askedTimeOptimalFailed(RecordingPrompts& prompts)
{
    for (const RecordingPrompts::Asked& asked : prompts.Requests())
        if (asked.title == "Error" && asked.text == "Time optimal failed")
            return true;
    return false;
}

// The X, Y values of every line.
std::vector<std::pair<double, double>> xyOf(const QString& code)
{
    std::vector<std::pair<double, double>> points;
    for (const WaypointRow& row : ExtractAxisValues({"X", "Y"}, code))
        points.emplace_back(row[0], row[1]);
    return points;
}

} // namespace

class TimeOptimalEndToEnd : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_machine.SetSetting("StatusPreProcessing/TrajAlgorithem", QString::number(GetParam()));
    }

    ResamplingMachine m_machine;
    ScopedPrompts m_prompts;
};

TEST_P(TimeOptimalEndToEnd, WritesOneWordPerAxisFromStartToEnd)
{
    LogCapture log;
    const QString code =
        TimeOptimalIsoCode(kCorner, ResamplingMachine::kChain, nullptr, 1.0, false);
    const QStringList lines = Lines(code);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(code.endsWith("\n"));
    EXPECT_EQ(lines.front(), "G1 X0.000 Y0.000 Z0.000 C0.000 A0.000  F6000");
    EXPECT_EQ(lines.back(), "G1 X10.000 Y10.000 Z0.000 C0.000 A0.000  F6000");
    const QRegularExpression form(
        R"(^G1 X-?\d+\.\d{3} Y-?\d+\.\d{3} Z-?\d+\.\d{3} C-?\d+\.\d{3} A-?\d+\.\d{3}  F6000$)");
    for (const QString& line : lines)
        ASSERT_TRUE(form.match(line).hasMatch()) << line.toStdString();
    EXPECT_EQ(lines.size(), expectedLines(durationOf(kCorner, 6000)));
    EXPECT_TRUE(log.Contains(QStringLiteral("trajectory algorithm: %1 ").arg(GetParam())));
    EXPECT_TRUE(m_prompts->Requests().empty());
}

TEST_P(TimeOptimalEndToEnd, StraightLineKeepsTheFeedAndTakesItsClosedFormTime)
{
    // 100.3 units at 100 units per second; X accelerates at its 1000 with every algorithm (the
    // constant-speed one is given the largest acceleration of the chain, 1200, along the path,
    // but X keeps its own): L / v + v / a.
    const char* code = "G1 X0 Y0 F6000\nG1 X100.3\n";
    const double duration = 100.3 / 100.0 + 100.0 / 1000.0;
    EXPECT_NEAR(durationOf(code, 6000), duration, 1e-9 * duration);
    const QString result = TimeOptimalIsoCode(code, ResamplingMachine::kChain, nullptr, 1.0, false);
    EXPECT_EQ(Lines(result).size(), expectedLines(duration));
    const auto points = xyOf(result);
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Three decimals put up to 0.001 on a step of 2 ms: 0.5 units per second.
        EXPECT_LE((points[i].first - points[i - 1].first) / kPeriod, 100.0 + 0.5 + 1e-9);
        EXPECT_GE(points[i].first, points[i - 1].first);
        EXPECT_EQ(points[i].second, 0.0);
    }
}

// Programs that ask more of an axis than the machine allows: a feed above X's largest speed
// (F60000 against 40000 per minute), a rapid C move (F20000 against 9000 degrees per minute), a
// pure C move (C accelerates at 300 where the chain's largest is 1200), and a pocket's corners.
// Every axis keeps its limits with every algorithm: its speeds as the written code shows them
// (three decimals at 2 ms add up to 0.5 units per second), its accelerations as second
// differences of the trajectory sampled at 1 ms (a weighted mean of the acceleration, so within
// its bound, with 0.2 % for the arcs' blends and the rounding of the positions).
struct LimitCase
{
    const char* name;
    const char* code;
    double feed;
};

const LimitCase kLimitCases[] = {
    {"FeedAboveTheLargestSpeedOfX", "G1 X0 Y0 Z0 C0 A0 F60000\nG1 X1000\nG1 X0 Y5\n", 60000},
    {"RapidMoveOfC", "G1 X0 Y0 Z0 C0 A0 F20000\nG1 C90\nG1 X1 C200\n", 20000},
    {"PureMoveOfC", "G1 X0 Y0 Z0 C0 A0 F6000\nG1 C90\n", 6000},
    {"PocketCorners",
     "G1 X0 Y0 Z0 C0 A0 F6000\nG1 X20\nG1 Y20\nG1 X0\nG1 Y2\nG1 X18\nG1 Y18\nG1 X2 Y3\n", 6000},
};

void PrintTo(const LimitCase& limitCase, std::ostream* out)
{
    *out << limitCase.name;
}

class MachineLimits : public ::testing::TestWithParam<std::tuple<int, LimitCase>>
{
protected:
    void SetUp() override
    {
        m_machine.SetSetting("StatusPreProcessing/TrajAlgorithem",
                             QString::number(std::get<0>(GetParam())));
    }

    ResamplingMachine m_machine;
    ScopedPrompts m_prompts;
};

TEST_P(MachineLimits, EveryAxisKeepsItsLargestSpeedAndAcceleration)
{
    const LimitCase& limitCase = std::get<1>(GetParam());
    const ConfigReader& config = *ConfigReader::getInstance();
    const std::vector<double> accelerations = config.GetAccelerations(ResamplingMachine::kChain);
    const std::vector<double> caps = config.GetMaxVelocities(ResamplingMachine::kChain);

    const QString code =
        TimeOptimalIsoCode(limitCase.code, ResamplingMachine::kChain, nullptr, 1.0, false);
    const WaypointList lines =
        ExtractAxisValuesFromIsoCode(ResamplingMachine::kChain, code, nullptr);
    ASSERT_GE(lines.size(), 2u);
    for (std::size_t k = 1; k < lines.size(); ++k)
        for (std::size_t i = 0; i < caps.size(); ++i)
            ASSERT_LE(std::fabs(lines[k][i] - lines[k - 1][i]) / kPeriod, caps[i] / 60.0 + 0.5)
                << "axis " << i << " line " << k;

    const std::shared_ptr<KMX::Trajectory> trajectory =
        trajectoryOf(limitCase.code, limitCase.feed);
    ASSERT_TRUE(trajectory);
    const double dt = 0.001, duration = trajectory->GetDuration();
    std::vector<double> before = trajectory->GetPosition(0.0);
    std::vector<double> here = trajectory->GetPosition(dt);
    for (double t = 2 * dt; t <= duration; t += dt) {
        const std::vector<double> next = trajectory->GetPosition(t);
        for (std::size_t i = 0; i < accelerations.size(); ++i) {
            const double second = std::fabs(next[i] - 2 * here[i] + before[i]) / (dt * dt);
            ASSERT_LE(second, accelerations[i] * 1.002 + 1e-6) << "axis " << i << " at " << t;
        }
        before = here;
        here = next;
    }
}

INSTANTIATE_TEST_SUITE_P(Algorithms, MachineLimits,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::ValuesIn(kLimitCases)),
                         [](const ::testing::TestParamInfo<MachineLimits::ParamType>& info) {
                             return std::string(std::get<1>(info.param).name) + "_Algorithm" +
                                    std::to_string(std::get<0>(info.param));
                         });

INSTANTIATE_TEST_SUITE_P(Algorithms, TimeOptimalEndToEnd, ::testing::Values(0, 1, 2));

class TimeOptimalIsoCodeOnMachine : public ::testing::Test
{
protected:
    ResamplingMachine m_machine;
    ScopedPrompts m_prompts;
};

TEST_F(TimeOptimalIsoCodeOnMachine, EmptyAlgorithmSettingTakesAlgorithmTwo)
{
    m_machine.SetSetting("StatusPreProcessing/TrajAlgorithem", "");
    LogCapture log;
    EXPECT_FALSE(
        TimeOptimalIsoCode(kCorner, ResamplingMachine::kChain, nullptr, 1.0, false).isEmpty());
    EXPECT_TRUE(log.Contains("trajectory algorithm: 2 "));
}

TEST_F(TimeOptimalIsoCodeOnMachine, TwoIdenticalPositionsAreOneLine)
{
    EXPECT_EQ(TimeOptimalIsoCode("G1 X5 Y5 F600\nG1 X5 Y5", ResamplingMachine::kChain, nullptr, 1.0,
                                 false),
              "G1 X5.000 Y5.000 Z0.000 C0.000 A0.000 F600\n");
    EXPECT_TRUE(m_prompts->Requests().empty());
}

TEST_F(TimeOptimalIsoCodeOnMachine, FeedIsTheLastReadableFTimesTheScale)
{
    const QString code = TimeOptimalIsoCode("G1 X0 F9000\nG1 X10 F3000\nG1 X20 FAST",
                                            ResamplingMachine::kChain, nullptr, 0.5, false);
    ASSERT_FALSE(code.isEmpty());
    for (const QString& line : Lines(code))
        ASSERT_TRUE(line.endsWith("  F1500")) << line.toStdString();
}

TEST_F(TimeOptimalIsoCodeOnMachine, AuxiliaryAxisIsTheLastColumn)
{
    auto u = std::make_shared<AuxiliaryAxis>();
    ASSERT_TRUE(u->SetupFromChain(ResamplingMachine::kChainWithU));
    const QString code = TimeOptimalIsoCode("G1 X0 U0 F6000\nG1 X10 U-20\n",
                                            ResamplingMachine::kChainWithU, u, 1.0, false);
    const QStringList lines = Lines(code);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.front(), "G1 X0.000 Y0.000 Z0.000 C0.000 A0.000 U0.000  F6000");
    EXPECT_EQ(lines.back(), "G1 X10.000 Y0.000 Z0.000 C0.000 A0.000 U-20.000  F6000");
    // U moves 20 at an acceleration of 50: at least 2 * sqrt(20 / 50) seconds.
    EXPECT_GE(lines.size(), expectedLines(2.0 * std::sqrt(20.0 / 50.0)) - 1);
}

TEST_F(TimeOptimalIsoCodeOnMachine, TrajectoryRefusedByTheLibraryIsReported)
{
    auto stuck = std::make_shared<AuxiliaryAxis>();
    ASSERT_TRUE(stuck->SetupFromChain(ResamplingMachine::kChainWithU));
    stuck->Acc = 0.0; // an axis that cannot accelerate has no trajectory
    EXPECT_EQ(TimeOptimalIsoCode("G1 X0 F6000\nG1 X10\n", ResamplingMachine::kChainWithU, stuck,
                                 1.0, false),
              "");
    EXPECT_TRUE(askedTimeOptimalFailed(*m_prompts));
}

TEST_F(TimeOptimalIsoCodeOnMachine, SmoothingRoundsTheCornerBeforeResampling)
{
    auto distanceToCorner = [](const QString& code) {
        double nearest = 1e9;
        for (const auto& point : xyOf(code))
            nearest = std::min(nearest, std::hypot(point.first - 10.0, point.second));
        return nearest;
    };
    const QString plain =
        TimeOptimalIsoCode(kCorner, ResamplingMachine::kChain, nullptr, 1.0, false);
    const QString smooth =
        TimeOptimalIsoCode(kCorner, ResamplingMachine::kChain, nullptr, 1.0, true);
    ASSERT_FALSE(plain.isEmpty());
    ASSERT_FALSE(smooth.isEmpty());
    // The library alone blends within 0.5 of the corner; the smoothed path keeps to the curve
    // that cuts it at a third of each 10-unit edge, about 1.18 from the corner.
    EXPECT_LE(distanceToCorner(plain), 0.5 + 1e-3);
    EXPECT_GE(distanceToCorner(smooth), 1.0);
    EXPECT_EQ(Lines(smooth).back(), "G1 X10.000 Y10.000 Z0.000 C0.000 A0.000  F6000");
}
