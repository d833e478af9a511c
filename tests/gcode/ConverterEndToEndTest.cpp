// Whole conversions through the trajectory library: the time-optimal code starts and ends where
// the path does, carries each run's feed, reads back through the axis-value extraction in the
// same columns, and a resampling that fails leaves no partial path.
#include "ConverterTestSupport.h"
#include "QtPrinters.h"

#include "AuxiliaryAxis.h"
#include "ExtractAxisValues.h"
#include "ToolData.h"

#include <Eigen/Geometry>

#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <limits>

using HandleIsoCode::GCodeConverter;

class ConverterEndToEnd : public ConverterFixture
{
protected:
    ConverterEndToEnd()
    {
        ConfigReader::ResetForTesting();
        ConfigReader::getInstance()->SetConfig(folder.Write("global.xml", ConverterMachineXml()));
    }
    ~ConverterEndToEnd() override { ConfigReader::ResetForTesting(); }

    void SetAlgorithm(const QString& value)
    {
        QSettings settings(folder.FilePath("data.ini"), QSettings::IniFormat);
        settings.setValue("StatusPreProcessing/TrajAlgorithem", value);
    }
};

TEST_F(ConverterEndToEnd, TheTimeOptimalPathRunsFromTheLastRapidRowToTheLastCuttingRow)
{
    for (const char* algorithm : {"0", "1", "2"}) {
        SetAlgorithm(algorithm);
        GCodeConverter converter(Chains::Five);
        converter.doIt("G0 X0 Y0 Z50\nG1 Z0 F500\nG1 X10\nG1 Y10 F1000\nG0 Z50\n");
        const QStringList lines = Lines(converter.GetIsoCode());
        ASSERT_GT(lines.size(), 100) << algorithm;
        // The plunge from the end of the rapid approach runs at its own feed.
        EXPECT_EQ(lines.first(), "G1 X0.000 Y0.000 Z50.000 C0.000 A0.000  F500");
        EXPECT_TRUE(lines.filter("F7000").isEmpty());
        EXPECT_EQ(lines.last(), "G1 X10.000 Y10.000 Z0.000 C0.000 A0.000  F1000");
        // The second run starts where the first ended.
        const int firstFast = lines.indexOf(QRegularExpression(".* F1000$"));
        ASSERT_GT(firstFast, 0);
        EXPECT_EQ(lines[firstFast - 1], "G1 X10.000 Y0.000 Z0.000 C0.000 A0.000  F500");
        EXPECT_EQ(lines[firstFast], "G1 X10.000 Y0.000 Z0.000 C0.000 A0.000  F1000");
        EXPECT_TRUE(Shown().isEmpty());
    }
}

TEST_F(ConverterEndToEnd, TimeOptimalCodeReadsBackInTheConvertersColumns)
{
    auto auxiliary = std::make_shared<AuxiliaryAxis>();
    ASSERT_TRUE(auxiliary->SetupFromChain(Chains::FiveWithW));
    GCodeConverter converter(Chains::FiveWithW);
    converter.SetAuxiliaryAxis(auxiliary);
    converter.doIt("G0 X0 Y0 Z50 C0 A0\nG1 Z0 F3000\nG2 X20 Y0 R10 C30\nG1 A12\nG0 Z50\n");
    const WaypointList rows =
        ExtractAxisValuesFromIsoCode(Chains::FiveWithW, converter.GetIsoCode(), auxiliary);
    ASSERT_GT(rows.size(), 10u);
    for (const WaypointRow& row : rows) {
        ASSERT_EQ(row.size(), 6u);
        EXPECT_EQ(row[5], -50); // the auxiliary axis stands at its current position
    }
    EXPECT_EQ(rows.front(), (WaypointRow{0, 0, 50, 0, 0, -50}));
    EXPECT_EQ(rows.back(), (WaypointRow{20, 0, 0, 0, 12, -50}));
    const WaypointList work =
        ExtractAxisValuesFromIsoCode(Chains::FiveWithW, converter.GetWorkCode(), auxiliary);
    EXPECT_EQ(work.front(), (WaypointRow{0, 0, 50, 0, 0, -50}));
}

TEST_F(ConverterEndToEnd, AFailedResamplingLeavesNoTimeOptimalPathAndSaysSoOnce)
{
    SetAlgorithm("5");
    GCodeConverter converter(Chains::Five);
    converter.doIt("G0 X0 Y0 Z50\nG1 Z0 F500\nG1 X10\nG1 Y10 F1000\nG1 X0 F500\nG0 Z50\n");
    EXPECT_TRUE(converter.GetIsoCode().isEmpty());
    EXPECT_EQ(Shown(), QStringList({"Error: Time optimal failed"}));
    EXPECT_FALSE(converter.GetWorkCode().isEmpty());
}

TEST_F(ConverterEndToEnd, ThreeAxisAndGapChainsResampleWithTheirOwnColumns)
{
    for (const QString& chain : {Chains::Three, Chains::FifthOnly, Chains::Drill}) {
        GCodeConverter converter(chain);
        // Words only of the chain's axes: a word of an axis it lacks is refused.
        converter.doIt(chain == Chains::FifthOnly
                           ? "G0 X0 Y0 Z50 A0\nG1 Z0 F500\nG1 X10 A45\nG0 Z50\n"
                       : chain == Chains::Three ? "G0 X0 Y0 Z50\nG1 Z0 F500\nG1 X10\nG0 Z50\n"
                                                : "G0 X0 Y0\nG1 X0 F500\nG1 X10\nG0 X10\n");
        const QStringList lines = Lines(converter.GetIsoCode());
        ASSERT_FALSE(lines.isEmpty()) << qPrintable(chain);
        const QString expectedLast = chain == Chains::Three ? "G1 X10.000 Y0.000 Z0.000  F500"
                                     : chain == Chains::Drill
                                         ? "G1 X10.000 Y0.000  F500"
                                         : "G1 X10.000 Y0.000 Z0.000 A45.000  F500";
        EXPECT_EQ(lines.last(), expectedLast);
    }
}

TEST_F(ConverterEndToEnd, NearlyRepeatedPointsAreResampled)
{
    // A quarter circle exactly 10 units long puts its last point a rounding error from its end;
    // a move of a thousandth of a micrometre follows.
    GCodeConverter converter(Chains::Five);
    converter.doIt("G0 X0 Y0 Z5\nG1 Z0 F600\nG3 X6.366197723675814 Y6.366197723675814 "
                   "R6.366197723675814\nG1 X6.366197723675815\nG1 Y20\nG0 Z5\n");
    EXPECT_FALSE(converter.GetIsoCode().isEmpty());
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ConverterEndToEnd, NoAxisPassesItsLargestSpeedWhateverTheFeed)
{
    // F60000 is 1000 units per second; every axis of the test machine allows 20000 per minute.
    const double largest = 20000.0 / 60.0;
    for (const char* algorithm : {"0", "1", "2"}) {
        SetAlgorithm(algorithm);
        GCodeConverter converter(Chains::Five);
        converter.doIt("G0 X0 Y0 Z50\nG1 Z0 F60000\nG1 X900\nG1 X0 Y400 C300\nG0 Z50\n");
        const WaypointList rows =
            ExtractAxisValuesFromIsoCode(Chains::Five, converter.GetIsoCode(), nullptr);
        ASSERT_GT(rows.size(), 100u) << algorithm;
        double fastest = 0;
        for (std::size_t k = 1; k < rows.size(); ++k)
            for (std::size_t i = 0; i < 5; ++i)
                fastest = std::max(fastest, std::fabs(rows[k][i] - rows[k - 1][i]) / 0.002);
        // Three decimals at 2 ms add up to 0.5 units per second.
        EXPECT_LE(fastest, largest + 0.5) << algorithm;
        EXPECT_GE(fastest, largest - 1.0) << algorithm; // the long X move reaches it
    }
}

// Runs of constant feed are independent trajectories: resampled on several threads they give
// the very code of one thread.
TEST_F(ConverterEndToEnd, ResamplingOnSeveralThreadsGivesTheSameCodeBitForBit)
{
    QString program = "G0 X0 Y0 Z50\nG1 Z0 F500\n";
    for (int k = 0; k < 40; ++k)
        program += QStringLiteral("G1 X%1 Y%2 C%3 F%4\nG1 X%5\nG0 Z5\nG1 Z0 F700\n")
                       .arg(k * 3)
                       .arg(k % 7)
                       .arg(k * 2)
                       .arg(800 + 100 * (k % 5))
                       .arg(k * 3 + 1.5);
    program += "G0 Z50\n";
    for (const char* algorithm : {"0", "1", "2"}) {
        SetAlgorithm(algorithm);
        GCodeConverter single(Chains::Five);
        single.SetResamplingThreads(1);
        single.doIt(program);
        GCodeConverter several(Chains::Five);
        several.SetResamplingThreads(4);
        several.doIt(program);
        ASSERT_FALSE(single.GetIsoCode().isEmpty()) << algorithm;
        EXPECT_TRUE(single.GetIsoCode() == several.GetIsoCode()) << algorithm;
    }
    EXPECT_TRUE(Shown().isEmpty());
}

// A move that turns a rotary axis swings the tool tip off the programmed line when the machine
// joins two positions by a straight line: the move is cut finely enough that the tip of every
// line of the NC code stays within 0.02 of the line, whatever the move's length, turn and tool
// (the short-move rule, which cuts turns of 10 degrees or more over 3 mm or less, stays).
TEST_F(ConverterEndToEnd, TheToolTipStaysOnTheProgrammedLineWhileARotaryAxisTurns)
{
    const struct
    {
        double length;
        const char* turn; // the rotary words of the move
        float tool;
        float spindle = 0; // how far the spindle's nose stands below the fifth axis
    } cases[] = {
        {10, "A20", 150},        {2.9, "A20", 150}, {10, "A20", 60},   {50, "A45", 100},
        {0.5, "A5", 200},        {100, "A-90", 50}, {20, "C30", 150},  {30, "C-60 A25", 120},
        // A gantry head's pivot: 400 from the tip (6 mm off the line before).
        {10, "A20", 150, 250},   {2.9, "A20", 150, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("G1 X%1 %2 with a %3 mm tool %4 below the pivot")
                         .arg(c.length)
                         .arg(c.turn)
                         .arg(c.tool)
                         .arg(c.spindle)
                         .toStdString());
        ConfigReader::getInstance()->SetConfig(folder.Write(
            "global.xml",
            ConverterMachineXml({{"T1/initialization", QStringLiteral("0 0 %1 0").arg(c.spindle)}})));
        ToolData tool;
        tool.Length = c.tool;
        GCodeConverter converter(Chains::Five);
        converter.SetTool(&tool);
        // The plunge and the move are runs of their own (their feeds differ), so no corner
        // between two program lines is blended.
        QString text = CamProgram("swing_a20.nc");
        text.replace("X10. A20.", QStringLiteral("X%1 %2").arg(c.length).arg(c.turn));
        converter.doIt(text);
        const WaypointList program =
            ExtractAxisValuesFromIsoCode(Chains::Five, converter.GetWorkCode(), nullptr);
        const WaypointList lines =
            ExtractAxisValuesFromIsoCode(Chains::Five, converter.GetIsoCode(), nullptr);
        ASSERT_GT(lines.size(), 10u);
        double worst = 0;
        for (const WaypointRow& line : lines) {
            // The test machine: no offsets but the tool and the spindle's, turned by A and then
            // by C.
            const Eigen::Vector3d toolVector =
                Eigen::AngleAxisd(line[3] * M_PI / 180, Eigen::Vector3d::UnitZ()) *
                Eigen::AngleAxisd(line[4] * M_PI / 180, Eigen::Vector3d::UnitX()) *
                Eigen::Vector3d(0, 0, c.tool + c.spindle);
            const Eigen::Vector3d tip = Eigen::Vector3d(line[0], line[1], line[2]) - toolVector;
            double distance = std::numeric_limits<double>::max();
            for (std::size_t i = 1; i < program.size(); ++i) {
                const Eigen::Vector3d a(program[i - 1][0], program[i - 1][1], program[i - 1][2]);
                const Eigen::Vector3d b(program[i][0], program[i][1], program[i][2]);
                const double t = std::clamp((tip - a).dot(b - a) / (b - a).squaredNorm(), 0.0, 1.0);
                distance = std::min(distance, (tip - (a + t * (b - a))).norm());
            }
            worst = std::max(worst, distance);
        }
        EXPECT_LT(worst, 0.02);
        EXPECT_TRUE(Shown().isEmpty());
    }
}

// A five-axis program in inverse time, as CAM systems write one: each line's F is the tool
// tip's feed over the line's length. The time-optimal code takes the program's own time (the
// sum of 1/F), which per-minute feeds made six to twelve times longer, and the runs of slightly
// different F do not bring the tool to rest at every line.
TEST_F(ConverterEndToEnd, AnInverseTimeProgramTakesTheTimeItsFeedsGive)
{
    QString program = QStringLiteral("G90 G17\nG0 X0 Y0 Z5 C0 A0\nG93\n");
    double x = 0, y = 0, z = 5;
    double minutes = 0;
    for (int i = 1; i <= 400; ++i) {
        const double nx = 0.4 * i;
        const double ny = 6 * std::sin(i * 0.015);
        const double nz = i < 10 ? 5 - 0.6 * i : -1 - 0.4 * std::sin(i * 0.04);
        const double nc = 0.12 * i;
        const double na = 12 * std::sin(i * 0.01);
        const double tip = std::sqrt((nx - x) * (nx - x) + (ny - y) * (ny - y) + (nz - z) * (nz - z));
        const QString feed = QString::number(1800 / tip, 'f', 2);
        minutes += 1 / feed.toDouble();
        program += QStringLiteral("G1 X%1 Y%2 Z%3 C%4 A%5 F%6\n")
                       .arg(nx, 0, 'f', 3)
                       .arg(ny, 0, 'f', 3)
                       .arg(nz, 0, 'f', 3)
                       .arg(nc, 0, 'f', 3)
                       .arg(na, 0, 'f', 3)
                       .arg(feed);
        x = QString::number(nx, 'f', 3).toDouble();
        y = QString::number(ny, 'f', 3).toDouble();
        z = QString::number(nz, 'f', 3).toDouble();
    }
    program += QStringLiteral("G94 G0 Z50\nM30\n");
    GCodeConverter converter(Chains::Five);
    converter.doIt(program);
    EXPECT_TRUE(Shown().isEmpty()) << qPrintable(Shown().join('\n'));
    const double seconds = double(Lines(converter.GetIsoCode()).size()) * 0.002;
    EXPECT_NEAR(seconds, minutes * 60, minutes * 60 * 0.03)
        << "program time " << minutes * 60 << " s";
}
