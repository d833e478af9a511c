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

// The duration of the trajectory TimeOptimalIsoCode builds for the code (no auxiliary axis,
// no smoothing).
double durationOf(const QString& code, double feed)
{
    WaypointList rows = ExtractAxisValuesFromIsoCode(ResamplingMachine::kChain, code, nullptr);
    multiThreadedTimeOptimal::RemoveConsecutiveDuplicates(rows);
    const multiThreadedTimeOptimal resampler(
        rows, ConfigReader::getInstance()->GetAccelerations(ResamplingMachine::kChain),
        feed / 60.0);
    const std::shared_ptr<KMX::Trajectory> trajectory = resampler.algorithm(rows);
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
    // 100.3 units at 100 units per second; X accelerates at 1000 (algorithm 1 at the largest
    // acceleration of the chain, 1200): L / v + v / a.
    const char* code = "G1 X0 Y0 F6000\nG1 X100.3\n";
    const double acceleration = GetParam() == 1 ? 1200.0 : 1000.0;
    const double duration = 100.3 / 100.0 + 100.0 / acceleration;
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
