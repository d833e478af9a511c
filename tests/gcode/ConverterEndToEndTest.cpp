// Whole conversions through the trajectory library: the time-optimal code starts and ends where
// the path does, carries each run's feed, reads back through the axis-value extraction in the
// same columns, and a resampling that fails leaves no partial path.
#include "ConverterTestSupport.h"
#include "QtPrinters.h"

#include "AuxiliaryAxis.h"
#include "ExtractAxisValues.h"

#include <QRegularExpression>
#include <QSettings>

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
        converter.doIt("G0 X0 Y0 Z50 A0\nG1 Z0 F500\nG1 X10 A45\nG0 Z50\n");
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
