// The G-code converter's reading of programs, its changes to the path and its four texts, on the
// test machine with a resampler that writes each run of constant feed as it gets it.
#include "ConverterTestSupport.h"
#include "QtPrinters.h"

#include "AuxiliaryAxis.h"
#include "ToolData.h"

#include <cmath>

using HandleIsoCode::GCodeConverter;

namespace {

// The "G1" line the converter writes for a five-axis row.
QString row5(double x, double y, double z, double c, double a, int feed)
{
    return QStringLiteral("G1 X%1 Y%2 Z%3 C%4 A%5 F%6")
        .arg(x, 0, 'f', 3)
        .arg(y, 0, 'f', 3)
        .arg(z, 0, 'f', 3)
        .arg(c, 0, 'f', 3)
        .arg(a, 0, 'f', 3)
        .arg(feed);
}

} // namespace

class ConverterTest : public ConverterFixture
{
protected:
    // Converts program on chain and returns the converter.
    GCodeConverter& Convert(const QString& program, const QString& chain = Chains::Five)
    {
        converter = MakeConverter(chain);
        converter->doIt(program);
        return *converter;
    }
    QStringList Work() const { return Lines(converter->GetWorkCode()); }

    std::unique_ptr<GCodeConverter> converter;
};

TEST_F(ConverterTest, EmptyAndCommentOnlyProgramsGiveFourEmptyTexts)
{
    for (const QString& program :
         {QString(), QStringLiteral("\n\n"), QStringLiteral("(just a comment)\n; another\n%\n"),
          QStringLiteral("// header\n(UPR)\nN10\n")}) {
        log.Clear();
        Convert(program);
        EXPECT_TRUE(converter->GetLeadIn().isEmpty()) << qPrintable(program);
        EXPECT_TRUE(converter->GetLeadOut().isEmpty());
        EXPECT_TRUE(converter->GetWorkCode().isEmpty());
        EXPECT_TRUE(converter->GetIsoCode().isEmpty());
        EXPECT_TRUE(log.Contains("way points:0 do it"));
    }
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ConverterTest, SequenceNumbersAreRemovedWhereverTheyStand)
{
    const QStringList expected = {row5(1, 0, 0, 0, 0, 250)};
    for (const QString& program : {QStringLiteral("N10 G1 X1"), QStringLiteral("G1 X1 N10"),
                                   QStringLiteral("G1N10 X1"), QStringLiteral("  N7G1 X1 \r")}) {
        Convert(program);
        EXPECT_EQ(Work(), expected) << qPrintable(program);
    }
}

TEST_F(ConverterTest, SkippedLinesAddNothing)
{
    Convert("G0 X1\n;G0 X9\n//G0 X9\n%G0 X9\nG0 X#1=9\nG0 Y2\n");
    EXPECT_EQ(Work(), QStringList({row5(1, 0, 0, 0, 0, 7000), row5(1, 2, 0, 0, 0, 7000)}));
}

TEST_F(ConverterTest, ModalMotionDistanceAndFeed)
{
    Convert("G0 X10 Y20 Z50\nG1 Z5 F800\nX15\nG91 X1 Y-2\nG0 Z10\nG90 G1 X0 F1200\n");
    EXPECT_EQ(Work(), QStringList({row5(10, 20, 50, 0, 0, 7000), row5(10, 20, 5, 0, 0, 800),
                                   row5(15, 20, 5, 0, 0, 800), row5(16, 18, 5, 0, 0, 800),
                                   row5(16, 18, 15, 0, 0, 7000), row5(0, 18, 15, 0, 0, 1200)}));
}

TEST_F(ConverterTest, APlaneCodeOnAMotionLineSetsThePlaneAndMoves)
{
    Convert("G17 G0 X0 Y0 Z50\nG1 X5 G17 F100\nG18 G1 X7\nG17\nG1 X9\n");
    // Plane 18 adds no point; back in plane 17 the moves go on.
    EXPECT_EQ(Work(), QStringList({row5(0, 0, 50, 0, 0, 7000), row5(5, 0, 50, 0, 0, 100),
                                   row5(9, 0, 50, 0, 0, 100)}));
}

TEST_F(ConverterTest, GCodesInsideACommentLineChangeNoMode)
{
    Convert("G0 X1\n(switch to G91 and G2 here)\nX2\n");
    EXPECT_EQ(Work(), QStringList({row5(1, 0, 0, 0, 0, 7000), row5(2, 0, 0, 0, 0, 7000)}));
}

TEST_F(ConverterTest, ConsecutiveDuplicateRowsAreRemoved)
{
    Convert("G1 X1 F100\nG1 X1\nX1 F100\nG1 X1 F200\nG1 X1 F100\n");
    EXPECT_EQ(Work(), QStringList({row5(1, 0, 0, 0, 0, 100), row5(1, 0, 0, 0, 0, 200),
                                   row5(1, 0, 0, 0, 0, 100)}));
}

TEST_F(ConverterTest, LeadInAndLeadOutSplitTheRapidEnds)
{
    Convert("G0 X0 Y0 Z50\nG1 Z0 F500\nG1 X10\nG0 Z50\n");
    EXPECT_EQ(Lines(converter->GetLeadIn()),
              QStringList({row5(0, 0, 50, 0, 0, 7000), row5(0, 0, 0, 0, 0, 7000)}));
    EXPECT_EQ(Lines(converter->GetLeadOut()),
              QStringList({row5(10, 0, 0, 0, 0, 7000), row5(10, 0, 50, 0, 0, 7000)}));
    EXPECT_EQ(Work().size(), 4);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].rows, (WaypointList{{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}}));
    EXPECT_DOUBLE_EQ(runs[0].speed, 500.0 / 60);
    EXPECT_TRUE(log.Contains("way points:2 do it"));
}

TEST_F(ConverterTest, ARapidOnlyProgramKeepsEveryRowInThePath)
{
    Convert("G0 X0 Y0 Z50\nG0 X10\nG0 Z20\n");
    EXPECT_EQ(Lines(converter->GetLeadIn()), QStringList({row5(0, 0, 50, 0, 0, 7000)}));
    EXPECT_EQ(Lines(converter->GetLeadOut()), QStringList({row5(10, 0, 20, 0, 0, 7000)}));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].rows.size(), 3u);
    EXPECT_DOUBLE_EQ(runs[0].speed, 7000.0 / 60);
}

TEST_F(ConverterTest, EachChangeOfFeedStartsARunFromTheLastRow)
{
    Convert("G1 X1 F100\nX2\nX3 F200\nX4\nX5 F100\n");
    // Lead-in takes the first row; lead-out the last; the path is X1..X5.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].rows, (WaypointList{{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}));
    EXPECT_DOUBLE_EQ(runs[0].speed * 60, 100);
    EXPECT_EQ(runs[1].rows, (WaypointList{{2, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {4, 0, 0, 0, 0}}));
    EXPECT_DOUBLE_EQ(runs[1].speed * 60, 200);
    EXPECT_EQ(runs[2].rows, (WaypointList{{4, 0, 0, 0, 0}, {5, 0, 0, 0, 0}}));
    EXPECT_EQ(converter->GetIsoCode(),
              RunText(runs[0].rows, runs[0].speed, runs[0].letters, 1) +
                  RunText(runs[1].rows, runs[1].speed, runs[1].letters, 2) +
                  RunText(runs[2].rows, runs[2].speed, runs[2].letters, 3));
    EXPECT_EQ(runs[0].letters, (QVector<QChar>{'X', 'Y', 'Z', 'C', 'A'}));
    EXPECT_EQ(runs[0].accelerations, (std::vector<double>{1000, 1100, 1200, 300, 310}));
}

TEST_F(ConverterTest, ARunThatCannotBeResampledFailsTheWholeTimeOptimalPath)
{
    converter = MakeConverter(Chains::Five);
    bool first = true;
    converter->SetSegmentResampler([&](const WaypointList& rows, const HandleIsoCode::AxisLimits&,
                                       double speed, const QVector<QChar>& letters) {
        // The second run fails; the first and third would succeed.
        const bool fail = !first && rows.size() == 3;
        first = false;
        return fail ? QString() : RunText(rows, speed, letters, 0);
    });
    converter->doIt("G1 X1 F100\nX2\nX3 F200\nX4\nX5 F100\n");
    EXPECT_TRUE(converter->GetIsoCode().isEmpty());
    EXPECT_EQ(Shown(), QStringList({"Error: Time optimal failed"}));
    EXPECT_EQ(Work().size(), 5); // the plain path is still there
    EXPECT_FALSE(converter->GetLeadIn().isEmpty());
}

TEST_F(ConverterTest, FeedsOfZeroOrBelowAreRefusedBeforeResampling)
{
    for (const QString& program : {QStringLiteral("G1 X1 F100\nX2 F0\nX3\nX4 F100\n"),
                                   QStringLiteral("G1 X1 F100\nX2 F-5\nX3\nX4 F100\n")}) {
        runs.clear();
        prompts->Clear();
        Convert(program);
        EXPECT_TRUE(converter->GetIsoCode().isEmpty()) << qPrintable(program);
        EXPECT_EQ(Shown(), QStringList({"Error: Time optimal failed"}));
        // The run before the bad feed may have been resampled; the bad one never is.
        for (const Run& run : runs)
            EXPECT_GT(run.speed, 0);
        EXPECT_TRUE(log.Contains("is not positive"));
    }
}

TEST_F(ConverterTest, ZeroAccelerationsFromTheMachineAreRefusedBeforeResampling)
{
    LoadMachine({{"A/acceleration", "0"}});
    Convert("G0 X0 Z5\nG1 X10 F100\nX20\nG0 Z50\n");
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(converter->GetIsoCode().isEmpty());
    EXPECT_FALSE(converter->GetWorkCode().isEmpty());
    EXPECT_EQ(Shown(), QStringList({"Error: Time optimal failed"}));
    EXPECT_TRUE(log.Contains("acceleration of axis A"));
}

TEST_F(ConverterTest, ARadiusHalfCircleHasOnePointPerUnitOfLength)
{
    Convert("G1 X0 Y0 Z0 F100\nG2 X10 Y0 R5\n");
    const QStringList work = Work();
    // The start row and floor(5 pi) + 1 = 16 arc points (the first repeats the start and is
    // removed as a duplicate) and the end point.
    ASSERT_EQ(work.size(), 17);
    EXPECT_EQ(work.first(), row5(0, 0, 0, 0, 0, 100));
    EXPECT_EQ(work.last(), row5(10, 0, 0, 0, 0, 100));
    // Clockwise from (0, 0) to (10, 0) about (5, 0) passes above the chord.
    EXPECT_TRUE(work[8].contains("Y4.")) << qPrintable(work[8]);
}

TEST_F(ConverterTest, CounterClockwiseArcsPassOnTheOtherSide)
{
    Convert("G1 X0 Y0 F100\nG3 X10 Y0 R5\n");
    EXPECT_TRUE(Work()[8].contains("Y-4.")) << qPrintable(Work()[8]);
}

TEST_F(ConverterTest, AnArcAsFirstMotionStartsAtTheCurrentPoint)
{
    Convert("G2 X10 Y0 R5 F100\nG1 X20\n");
    const QStringList work = Work();
    ASSERT_EQ(work.size(), 18);
    EXPECT_EQ(work.first(), row5(0, 0, 0, 0, 0, 100));
    EXPECT_EQ(work[16], row5(10, 0, 0, 0, 0, 100));
    EXPECT_EQ(work[17], row5(20, 0, 0, 0, 0, 100)); // the current point followed the arc
}

TEST_F(ConverterTest, AnArcThatDoesNotFitItsRadiusStopsTheConversionWithOneMessage)
{
    for (const QString& arc : {QStringLiteral("G2 X10 Y0 R4"), QStringLiteral("G2 X10 Y0"),
                               QStringLiteral("G3 X10 Y0 R-5")}) {
        prompts->Clear();
        Convert("G0 X0 Y0 Z5\nG1 Z0 F100\n" + arc + "\nG2 X0 Y0 R1\nG0 Z50\n");
        EXPECT_TRUE(converter->GetLeadIn().isEmpty()) << qPrintable(arc);
        EXPECT_TRUE(converter->GetLeadOut().isEmpty());
        EXPECT_TRUE(converter->GetWorkCode().isEmpty());
        EXPECT_TRUE(converter->GetIsoCode().isEmpty());
        EXPECT_EQ(Shown(), QStringList({"Error: The given radius cannot make an arc through the "
                                        "two points."}));
        EXPECT_TRUE(log.Contains(QStringLiteral("给定半径无法生成经过两个点的圆弧")));
    }
    EXPECT_TRUE(runs.empty());
}

TEST_F(ConverterTest, AZeroChordOrAChordAHairOverTheDiameterGivesNoNaN)
{
    Convert("G1 X1 Y1 Z0 F100\nG2 X1 Y1 Z-2 R3\nG2 X11.0004 Y1 R5\n");
    const QString work = converter->GetWorkCode();
    EXPECT_FALSE(work.contains("nan", Qt::CaseInsensitive)) << qPrintable(work);
    const QStringList lines = Work();
    EXPECT_EQ(lines[1], row5(1, 1, -2, 0, 0, 100)); // the zero chord only moves Z
    EXPECT_EQ(lines.last(), row5(11.0004, 1, -2, 0, 0, 100));
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ConverterTest, IncrementalArcTargetsAddToTheStart)
{
    Convert("G1 X5 Y5 F100\nG91 G2 X10 Y0 R5\n");
    EXPECT_EQ(Work().last(), row5(15, 5, 0, 0, 0, 100));
}

TEST_F(ConverterTest, ShortMovesWithLargeRotaryTurnsAreDensified)
{
    Convert("G1 X0 F100\nG1 X1 A30\n");
    EXPECT_EQ(Work().size(), 1 + 300);
    EXPECT_EQ(Work()[1], row5(1.0 / 300, 0, 0, 0, 0.1, 100));
    Convert("G1 X0 F100\nG1 X20 A30\n");
    EXPECT_EQ(Work().size(), 2);
    // A rapid move is densified at the rapid feed; the first row repeats the start at that feed.
    Convert("G1 X0 F100\nG0 C15\n");
    EXPECT_EQ(Work().size(), 1 + 151);
    EXPECT_EQ(Work()[1], row5(0, 0, 0, 0, 0, 7000));
}

TEST_F(ConverterTest, TheUserPlaneTurnsAndShiftsG16Moves)
{
    Convert("G0 X0 Y0 Z0 C10 A20\n(UPR,XYZ,0,0,90,100,0,0)\nG16 U V\nG1 U10 V0 W5 F300\n"
            "G1 V3\nG17\nG1 X1\n");
    const QStringList work = Work();
    ASSERT_EQ(work.size(), 4);
    // (10, 0, 5) turned 90 degrees about Z is (0, 10, 5), then shifted 100 in X; the rotary
    // axes keep the values they had when G16 began.
    EXPECT_EQ(work[1], row5(100, 10, 5, 10, 20, 300));
    EXPECT_EQ(work[2], row5(97, 10, 5, 10, 20, 300));
    // Back in plane 17 the letters are X, Y, Z again and the current point is where it was.
    EXPECT_EQ(work[3], row5(1, 0, 0, 10, 20, 300));
}

TEST_F(ConverterTest, AUserPlaneStartsAtTheLastRowInItsOwnCoordinates)
{
    Convert("G0 X100 Y5 Z7\n(UPR,XYZ,0,0,90,100,0,0)\nG16 U V\nG91 G1 U1 F300\n");
    // The last row (100, 5, 7) is (5, 0, 7) in the plane; one more in U is (6, 0, 7) there,
    // which is (100, 6, 7) in the machine.
    EXPECT_EQ(Work().last(), row5(100, 6, 7, 0, 0, 300));
}

TEST_F(ConverterTest, ABadUprOrderIsIgnored)
{
    Convert("G0 X1\n(UPR,1,XQZ,0,0,90,100,0,0)\n(UPR,XY,0,0,90)\nG16 U V\nG1 U2 V3 F100\n");
    EXPECT_EQ(Work().last(), row5(2, 3, 0, 0, 0, 100));
    EXPECT_TRUE(log.Contains("UPR Error."));
}

TEST_F(ConverterTest, UserPlaneArcsAreTurnedIntoTheMachine)
{
    Convert("G0 X0 Y0 Z0\n(UPR,XYZ,0,0,90,0,0,0)\nG16 U V\nG1 U0 V0 F100\nG2 U10 V0 R5\n");
    // The arc from (0,0) to (10,0) in the plane ends at (0,10) in the machine (X a rounding
    // error below 0 after the single-precision turn).
    EXPECT_EQ(Work().last(), "G1 X-0.000 Y10.000 Z0.000 C0.000 A0.000 F100");
}

TEST_F(ConverterTest, TheFifthAxisIsUnwrappedTowardsTheReferenceAngle)
{
    converter = MakeConverter(Chains::Five);
    converter->SetReferenceAngle(-5);
    converter->doIt("G0 X0 A350\nG1 X1 A355 F100\nG0 X2\n");
    EXPECT_EQ(Lines(converter->GetLeadIn()).first(), row5(0, 0, 0, 0, -10, 7000));
    EXPECT_EQ(Lines(converter->GetLeadOut()).last(), row5(2, 0, 0, 0, -5, 7000));
    // WorkCode is written before the unwrap.
    EXPECT_EQ(Work().first(), row5(0, 0, 0, 0, 350, 7000));

    // A reference nearer the values leaves them; a tie keeps them too.
    for (const double reference : {300.0, 170.0}) {
        converter = MakeConverter(Chains::Five);
        converter->SetReferenceAngle(reference);
        converter->doIt("G0 X0 A350\nG1 X1 F100\n");
        EXPECT_EQ(Lines(converter->GetLeadIn()).first(), row5(0, 0, 0, 0, 350, 7000));
    }
}

TEST_F(ConverterTest, MirrorTurnsTheFourthAxisAndFlipsTheFifth)
{
    converter = MakeConverter(Chains::Five);
    converter->SetMirrorAngle(180);
    converter->doIt("G0 X1 C10 A20\nG1 X20 A-30 F100\n");
    EXPECT_EQ(Work(), QStringList({row5(1, 0, 0, 190, -20, 7000), row5(20, 0, 0, 190, 30, 100)}));
}

TEST_F(ConverterTest, MirrorOnOtherRotaryDirectionsChangesNothingSilently)
{
    LoadMachine({{"A/direction", "0 1 0"}});
    converter = MakeConverter(Chains::Five);
    converter->SetMirrorAngle(180);
    converter->doIt("G0 X1 C10 A20\n");
    EXPECT_EQ(Work(), QStringList({row5(1, 0, 0, 10, 20, 7000)}));
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ConverterTest, TranslationMovesEveryRowAndOffsetTurnsWithFixedRotaryAxes)
{
    converter = MakeConverter(Chains::Five);
    converter->SetTranslation(SbVec3f(1, 2, 3));
    converter->SetOffset(SbVec3f(10, 0, 0));
    converter->doIt("G0 X0 Y0 Z0 C90 A0\nG1 X5 F100\n");
    // The offset (10, 0, 0) turned 90 degrees about C's direction (0 0 1) is (0, 10, 0).
    EXPECT_EQ(Work(), QStringList({row5(1, 12, 3, 90, 0, 7000), row5(6, 12, 3, 90, 0, 100)}));
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ConverterTest, AnOffsetWithMovingRotaryAxesIsRefusedWithAWarning)
{
    converter = MakeConverter(Chains::Five);
    converter->SetTranslation(SbVec3f(1, 0, 0));
    converter->SetOffset(SbVec3f(10, 0, 0));
    converter->doIt("G0 X0 C0\nG1 X5 C45 F100\n");
    EXPECT_EQ(Work().first(), row5(1, 0, 0, 0, 0, 7000));
    EXPECT_EQ(Shown(), QStringList({"Warning: type not 3 or 3+2.offset is invalid."}));
}

TEST_F(ConverterTest, ChainsWithoutRotaryAxesTakeTranslationAndOffsetAndWarnAboutMirror)
{
    converter = MakeConverter(Chains::Three);
    converter->SetTranslation(SbVec3f(1, 2, 3));
    converter->SetOffset(SbVec3f(0, 10, 0));
    converter->SetMirrorAngle(180);
    converter->SetReferenceAngle(-90);
    converter->doIt("G0 X0 Y0 Z0\nG1 X5 A30 F100\nG1 X5.5 C40\n");
    EXPECT_EQ(Work(),
              QStringList({"G1 X1.000 Y12.000 Z3.000 F7000", "G1 X6.000 Y12.000 Z3.000 F100",
                           "G1 X6.500 Y12.000 Z3.000 F100"}));
    EXPECT_EQ(Shown(), QStringList({"Warning: The chain X->Y->Z has no fourth and fifth axes: the "
                                    "mirror angle is not applied."}));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].letters, (QVector<QChar>{'X', 'Y', 'Z'}));
}

TEST_F(ConverterTest, AChainWithAGapPutsTheFifthAxisInTheNextColumn)
{
    converter = MakeConverter(Chains::FifthOnly);
    converter->SetReferenceAngle(-5);
    converter->doIt("G0 X0 C99 A350\nG1 X1 A380 F100\nG0 Z9\n");
    // No C column; A is the fourth column, densified (a 30 degree turn over 1 mm) and unwrapped.
    EXPECT_EQ(Work().first(), "G1 X0.000 Y0.000 Z0.000 A350.000 F7000");
    // The first densified row repeats the start at the cutting feed, so it stays.
    EXPECT_EQ(Work().size(), 1 + 301 + 1);
    EXPECT_EQ(Lines(converter->GetLeadIn()).first(), "G1 X0.000 Y0.000 Z0.000 A-10.000 F7000");
    EXPECT_EQ(runs[0].letters, (QVector<QChar>{'X', 'Y', 'Z', 'A'}));
    EXPECT_EQ(runs[0].rows.front().size(), 4u);
}

TEST_F(ConverterTest, AnIdSixAxisWithoutAuxiliaryAxisIsNoColumn)
{
    Convert("G0 X1 Y2 W30\nG1 X3 F100\n", Chains::Drill);
    EXPECT_EQ(Work(), QStringList({"G1 X1.000 Y2.000 F7000", "G1 X3.000 Y2.000 F100"}));
    EXPECT_EQ(runs[0].letters, (QVector<QChar>{'X', 'Y'}));
}

TEST_F(ConverterTest, TheAuxiliaryAxisIsAColumnBeforeTheFeed)
{
    auto auxiliary = std::make_shared<AuxiliaryAxis>();
    ASSERT_TRUE(auxiliary->SetupFromChain(config, Chains::FiveWithW));
    converter = MakeConverter(Chains::FiveWithW);
    converter->SetAuxiliaryAxis(auxiliary);
    converter->doIt("G0 X1 W30\nG1 X3 F100\nG2 X13 Y0 R5\nG0 Z50\n");
    // The program cannot move it: the column keeps the axis's current position.
    EXPECT_EQ(Work().first(), "G1 X1.000 Y0.000 Z0.000 C0.000 A0.000 W-50.000 F7000");
    EXPECT_EQ(Work().last(), "G1 X13.000 Y0.000 Z50.000 C0.000 A0.000 W-50.000 F7000");
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].letters, (QVector<QChar>{'X', 'Y', 'Z', 'C', 'A', 'W'}));
    EXPECT_EQ(runs[0].accelerations, (std::vector<double>{1000, 1100, 1200, 300, 310, 500}));
    // Every axis's largest speed, per second, the auxiliary axis's too.
    EXPECT_EQ(runs[0].maxVelocities, std::vector<double>(6, 20000.0 / 60.0));
    EXPECT_EQ(runs[0].rows.front().size(), 6u);
}

TEST_F(ConverterTest, ProgramsUseTheNicknamesOfTheAxes)
{
    LoadMachine({{"C/nickName", "B"}});
    Convert("G0 X1 B45 C7\nG1 X2 F100\n");
    // Read under the nickname, written under the axis name.
    EXPECT_EQ(Work().first(), row5(1, 0, 0, 45, 0, 7000));
}

TEST_F(ConverterTest, TheToolMovesThePathButNotThePlainCode)
{
    ToolData tool;
    tool.Length = 100;
    converter = MakeConverter(Chains::Five);
    converter->SetTool(&tool);
    converter->SetAxisShift(5);
    converter->doIt("G0 X0 Y0 Z50\nG1 Z0 F500\nG1 X10\nG0 Z50\n");
    EXPECT_EQ(Work().first(), row5(0, 0, 50, 0, 0, 7000));
    EXPECT_EQ(Lines(converter->GetLeadIn()).first(), row5(0, 0, 155, 0, 0, 7000));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].rows.front(), (WaypointRow{0, 0, 105, 0, 0}));
}

TEST_F(ConverterTest, LimitsStopHugeArcsAndTurnsWithAMessage)
{
    for (const QString& program : {QStringLiteral("G1 X0 Y0 F100\nG3 X1800000000 Y0 R900000000\n"),
                                   QStringLiteral("G1 X0 F100\nG1 A99999999999\n")}) {
        prompts->Clear();
        Convert(program);
        EXPECT_TRUE(converter->GetWorkCode().isEmpty()) << qPrintable(program);
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_TRUE(Shown().first().startsWith("Error: The program makes too many points"));
    }
}

TEST_F(ConverterTest, AProgramOfMoreRowsThanTheLimitStops)
{
    converter = MakeConverter(Chains::Five);
    HandleIsoCode::ConversionLimits limits;
    limits.waypoints = 10;
    converter->SetLimits(limits);
    converter->doIt("G1 X0 Y0 F100\nG2 X10 Y0 R5\n");
    EXPECT_TRUE(converter->GetWorkCode().isEmpty());
    EXPECT_EQ(Shown().size(), 1);
}

TEST_F(ConverterTest, TimeOptimalCodeFarLongerThanTheLimitIsRefused)
{
    // 10 m at 1 mm/min lasts 10000 minutes: 300 million lines at 2 ms.
    Convert("G0 X0\nG1 X1 F100\nG1 X10001 F1\nG1 X0 F100\n");
    for (const Run& run : runs)
        EXPECT_EQ(run.speed * 60, 100);
    EXPECT_TRUE(converter->GetIsoCode().isEmpty());
    EXPECT_EQ(Shown(), QStringList({"Error: Time optimal failed"}));
}

TEST_F(ConverterTest, OneConverterConvertsTwoProgramsIndependently)
{
    converter = MakeConverter(Chains::Five);
    converter->doIt("G91 G1 X5 F100\n(UPR,XYZ,0,0,90,0,0,0)\nG16 U V\n");
    converter->doIt("G1 X5\n");
    // Modes, feed and plane start from their defaults again.
    EXPECT_EQ(Work(), QStringList({row5(5, 0, 0, 0, 0, 250)}));
}

TEST_F(ConverterTest, AChainThatNamesNoAxisGivesNoCode)
{
    for (const QString& chain : {QString(), QStringLiteral("Q->R")}) {
        Convert("G0 X1 Y2\nG1 X3 F100\n", chain);
        EXPECT_TRUE(converter->GetWorkCode().isEmpty());
        EXPECT_TRUE(converter->GetIsoCode().isEmpty());
    }
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(Shown().isEmpty());
}

using ConverterDeathTest = ConverterTest;

TEST_F(ConverterDeathTest, ARotaryDirectionThatIsNotThreeNumbersEndsTheProgram)
{
    // A broken machine description, found once the mirror or the offset needs the direction.
    LoadMachine({{"A/direction", "1 0"}});
    converter = MakeConverter(Chains::Five);
    converter->SetMirrorAngle(180);
    EXPECT_DEATH(converter->doIt("G0 X1 C10 A20\n"), "axis 4 or 5 direction is not found");
    converter->SetMirrorAngle(0);
    converter->SetOffset(SbVec3f(1, 0, 0));
    EXPECT_DEATH(converter->doIt("G0 X1 C10 A20\n"), "axis 4 or 5 direction is not found");
}
