// The G-code converter's reading of programs, its changes to the path and its four texts, on the
// test machine with a resampler that writes each run of constant feed as it gets it.
#include "ConverterTestSupport.h"
#include "QtPrinters.h"

#include "AuxiliaryAxis.h"
#include "ConverterMessages.h"
#include "LanguageReader.h"
#include "ToolData.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using HandleIsoCode::GCodeConverter;
using HandleIsoCode::ConverterMessages::TextPlace;

using ConverterRows::row5;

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

// An empty text is no program; a text of comments is one without a move, which the user is
// told (the item would otherwise be red without a word why).
TEST_F(ConverterTest, EmptyAndCommentOnlyProgramsGiveFourEmptyTexts)
{
    for (const QString& program :
         {QString(), QStringLiteral("\n\n"), QStringLiteral("(just a comment)\n; another\n%\n"),
          QStringLiteral("// header\n(UPR)\nN10\n")}) {
        log.Clear();
        prompts->Clear();
        Convert(program);
        EXPECT_TRUE(converter->GetLeadIn().isEmpty()) << qPrintable(program);
        EXPECT_TRUE(converter->GetLeadOut().isEmpty());
        EXPECT_TRUE(converter->GetWorkCode().isEmpty());
        EXPECT_TRUE(converter->GetIsoCode().isEmpty());
        EXPECT_TRUE(log.Contains("way points:0 do it"));
        const QStringList told = program.trimmed().isEmpty()
                                     ? QStringList()
                                     : QStringList({"Error: The program holds no move."});
        EXPECT_EQ(Shown(), told) << qPrintable(program);
    }
    EXPECT_TRUE(runs.empty());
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
    Convert("G0 X1 Y0\n;G0 X9\n//G0 X9\n%G0 X9\n#1=9\nG0 Y2\n");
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
    // A straight move does not depend on the plane: the move in plane 18 is made too.
    EXPECT_EQ(Work(), QStringList({row5(0, 0, 50, 0, 0, 7000), row5(5, 0, 50, 0, 0, 100),
                                   row5(7, 0, 50, 0, 0, 100), row5(9, 0, 50, 0, 0, 100)}));
}

TEST_F(ConverterTest, GCodesInsideACommentLineChangeNoMode)
{
    Convert("G0 X1\n(switch to G91 and G2 here)\nX2\n");
    EXPECT_EQ(Work(), QStringList({row5(1, 0, 0, 0, 0, 7000), row5(2, 0, 0, 0, 0, 7000)}));
}

TEST_F(ConverterTest, WordsInsideInlineCommentsAreNotRead)
{
    const struct
    {
        const char* line;
        QString row;
    } cases[] = {
        {"G1 X20 (move (Y50) here) F100", row5(20, 0, 0, 0, 0, 100)},
        {"G1 X25 F100 ; C90", row5(25, 0, 0, 0, 0, 100)},
        {"G1 X25 F100 ;(C90) Y3", row5(25, 0, 0, 0, 0, 100)},
        // A comment's letters hid the words after it.
        {"(A SIDE) G1 X5 A30 F100", row5(5, 0, 0, 0, 30, 100)},
        {"G1 X5(C9)Y6 F100", row5(5, 6, 0, 0, 0, 100)},
        // A comment with "=" is no parameter line; one left open runs to the end of the line.
        {"G1 X5 F100 (D=10)", row5(5, 0, 0, 0, 0, 100)},
        {"G1 X5 F100 (to Y9", row5(5, 0, 0, 0, 0, 100)},
        {"G1 X5 F100 ) Y2", row5(5, 2, 0, 0, 0, 100)},
        // "; G91" and "(G2)" change no mode: the next line is still absolute and straight.
        {"G1 X5 F100 ; G91\nX7", row5(7, 0, 0, 0, 0, 100)},
        {"G1 (G2) X5 F100\nX7 Y1", row5(7, 1, 0, 0, 0, 100)},
    };
    for (const auto& c : cases) {
        Convert(QStringLiteral("G0 X0 Y0 Z0\n") + c.line + "\n");
        ASSERT_FALSE(Work().isEmpty()) << c.line;
        EXPECT_EQ(Work().last(), c.row) << c.line;
        EXPECT_TRUE(Shown().isEmpty()) << c.line;
    }
}

TEST_F(ConverterTest, TheUprCommentIsReadBesideOtherComments)
{
    for (const char* line : {"(UPR,XYZ,0,0,90,100,0,0)", "N10 (UPR,XYZ,0,0,90,100,0,0) ; turn",
                             "(UPR,XYZ,0,0,90,100,0,0) (PLANE 1)"}) {
        Convert(QStringLiteral("G0 X0 Y0 Z0\n") + line + "\nG16 U V\nG1 U10 V0 F300\n");
        ASSERT_FALSE(Work().isEmpty()) << line;
        EXPECT_EQ(Work().last(), row5(100, 10, 0, 0, 0, 300)) << line;
    }
    // A UPR text that is not a comment of its own is no user plane.
    Convert("G0 X0 Y0 Z0\n(NOTE) (UPR,XYZ,0,0,90,100,0,0)\nG16 U V\nG1 U10 V0 F300\n");
    EXPECT_EQ(Work().last(), row5(10, 0, 0, 0, 0, 300));
}

TEST_F(ConverterTest, WordsAreReadInEitherCase)
{
    Convert("n10 g0 x1 y2 z3 c4 a5\ng1 x2 f100\ng91 x1\nG90 g2 x7 Y0 r25\n");
    const QStringList work = Work();
    ASSERT_GT(work.size(), 4);
    EXPECT_EQ(work[0], row5(1, 2, 3, 4, 5, 7000));
    EXPECT_EQ(work[1], row5(2, 2, 3, 4, 5, 100));
    EXPECT_EQ(work[2], row5(3, 2, 3, 4, 5, 100));
    EXPECT_EQ(work.last(), row5(7, 0, 3, 4, 5, 100));
}

TEST_F(ConverterTest, LinesWithoutAnAxisWordAddNoPoint)
{
    // A CAM header before the first move put a point at program zero.
    Convert("%\nO1001\nT1 M6\nS12000 M3\nG90 G54\nG1 F500\nG0 X10 Y0 Z50\nM8\nG1 Z0\n"
            "M5\nM30\n");
    EXPECT_EQ(Work(), QStringList({row5(10, 0, 50, 0, 0, 7000), row5(10, 0, 0, 0, 0, 500)}));
}

TEST_F(ConverterTest, StraightMovesDoNotDependOnThePlane)
{
    for (const char* plane : {"G17", "G18", "G19"}) {
        Convert(QStringLiteral("%1\nG0 X0 Y0 Z50\nG1 Z0 F300\nG1 X10 Y5\nG91 Z-1\nG0 Z20\n")
                    .arg(plane));
        EXPECT_EQ(Work(), QStringList({row5(0, 0, 50, 0, 0, 7000), row5(0, 0, 0, 0, 0, 300),
                                       row5(10, 5, 0, 0, 0, 300), row5(10, 5, -1, 0, 0, 300),
                                       row5(10, 5, 19, 0, 0, 7000)}))
            << plane;
    }
}

TEST_F(ConverterTest, TheUserPlaneDeclarationIsNoMove)
{
    Convert("G0 X0 Y0 Z0\n(UPR,XYZ,0,0,90,100,0,0)\nG16 U0 V0\nG1 U10 V0 W5 F300\n");
    EXPECT_EQ(Work(), QStringList({row5(0, 0, 0, 0, 0, 7000), row5(100, 10, 5, 0, 0, 300)}));
}

TEST_F(ConverterTest, TheUserPlaneOriginOfAnInchProgramIsInInches)
{
    // Four inches along X: 101.6 mm, as the moves in the plane are read.
    Convert("G20\nG0 X0 Y0 Z0\n(UPR,XYZ,0,0,90,4,0,0)\nG16 U0 V0\nG1 U1 V0 W0.5 F10\n");
    EXPECT_EQ(Work(), QStringList({row5(0, 0, 0, 0, 0, 7000), row5(101.6, 25.4, 12.7, 0, 0, 254)}));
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
    // The lead-in holds the rapid approach only: the plunge into the material is part of the
    // path and runs at its programmed feed, not at the rapid feed.
    EXPECT_EQ(Lines(converter->GetLeadIn()), QStringList({row5(0, 0, 50, 0, 0, 7000)}));
    EXPECT_EQ(Lines(converter->GetLeadOut()),
              QStringList({row5(10, 0, 0, 0, 0, 7000), row5(10, 0, 50, 0, 0, 7000)}));
    EXPECT_EQ(Work().size(), 4);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].rows, (WaypointList{{0, 0, 50, 0, 0}, {0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}}));
    EXPECT_DOUBLE_EQ(runs[0].speed, 500.0 / 60);
    EXPECT_TRUE(log.Contains("way points:3 do it"));
}

TEST_F(ConverterTest, TheLeadInEndsWhereThePathBegins)
{
    const struct
    {
        const char* program;
        QStringList leadIn;
        WaypointList firstRun;
        double feed;
    } cases[] = {
        // Several rapid rows: all of them, the path starts at the last.
        {"G0 X0 Y0 Z50\nG0 Z5\nG1 Z-1 F300\nX10 F1200\n",
         {row5(0, 0, 50, 0, 0, 7000), row5(0, 0, 5, 0, 0, 7000)},
         {{0, 0, 5, 0, 0}, {0, 0, -1, 0, 0}},
         300},
        // No rapid row: the lead-in reaches the first row at the rapid feed.
        {"G1 X1 F100\nX2 F200\n",
         {row5(1, 0, 0, 0, 0, 7000)},
         {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}},
         200},
        // Only the last row cuts.
        {"G0 X0 Z50\nG0 Z5\nG1 Z0 F300\n",
         {row5(0, 0, 50, 0, 0, 7000), row5(0, 0, 5, 0, 0, 7000)},
         {{0, 0, 5, 0, 0}, {0, 0, 0, 0, 0}},
         300},
    };
    for (const auto& c : cases) {
        runs.clear();
        Convert(c.program);
        EXPECT_EQ(Lines(converter->GetLeadIn()), c.leadIn) << c.program;
        ASSERT_FALSE(runs.empty()) << c.program;
        EXPECT_EQ(runs[0].rows, c.firstRun) << c.program;
        EXPECT_DOUBLE_EQ(runs[0].speed * 60, c.feed) << c.program;
    }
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

// A resampler that throws (out of memory, say) on one of several threads: the exception reaches
// the conversion on the calling thread, which reports it as on one thread, instead of ending the
// program on a thread of its own.
TEST_F(ConverterTest, AnExceptionWhileResamplingReachesTheCallerOnAnyNumberOfThreads)
{
    for (int threads : {1, 4}) {
        converter = MakeConverter(Chains::Five);
        converter->SetResamplingThreads(threads);
        converter->SetSegmentResampler(
            [](const WaypointList& rows, const HandleIsoCode::AxisLimits&, double speed,
               const QVector<QChar>& letters) {
                if (speed == 200.0 / 60)
                    throw std::runtime_error("no memory for the run");
                return RunText(rows, speed, letters, 0);
            },
            true);
        prompts->Clear();
        // Code long enough (over 20,000 lines) to be resampled on the threads allowed.
        converter->doIt("G1 X20 F100\nX40\nX60 F200\nX80\nX100 F100\nX120 F300\nX140\n");
        EXPECT_TRUE(converter->GetIsoCode().isEmpty()) << threads;
        EXPECT_EQ(Shown().size(), 1) << threads;
        EXPECT_TRUE(Shown().join(' ').contains("no memory for the run"))
            << threads << ": " << Shown().join(' ').toStdString();
    }
}

// The code of a part's program, a few thousand lines, is made on the converting thread whatever
// the threads allowed: threads started for it cost more than its resampling, and an open of
// thousands of such items started them anew for each.
TEST_F(ConverterTest, AShortCodeIsResampledOnTheConvertingThreadAlone)
{
    converter = MakeConverter(Chains::Five);
    converter->SetResamplingThreads(4);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    converter->SetSegmentResampler(
        [&](const WaypointList& rows, const HandleIsoCode::AxisLimits&, double speed,
            const QVector<QChar>& letters) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            // Long enough for threads started for the runs to take some of them.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return RunText(rows, speed, letters, 0);
        },
        true);
    // Four runs of constant feed, 1,400 lines.
    converter->doIt("G1 X1 F100\nX2\nX3 F200\nX4\nX5 F100\nX6 F300\nX7\n");
    ASSERT_FALSE(converter->GetIsoCode().isEmpty());
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(ConverterTest, FeedsOfZeroOrBelowAreRefusedBeforeResampling)
{
    for (const QString& program : {QStringLiteral("G1 X1 F100\nX2 F0\nX3\nX4 F100\n"),
                                   QStringLiteral("G1 X1 F100\nX2 F-5\nX3\nX4 F100\n")}) {
        runs.clear();
        prompts->Clear();
        Convert(program);
        EXPECT_TRUE(converter->GetIsoCode().isEmpty()) << qPrintable(program);
        // Refused where the feed is written, before anything is resampled.
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_TRUE(Shown().first().startsWith("Error: The feed F")) << qPrintable(Shown().first());
        EXPECT_TRUE(Shown().first().contains("\nLine 2: X2 F")) << qPrintable(Shown().first());
        EXPECT_TRUE(runs.empty());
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

TEST_F(ConverterTest, ALargeRadiusHalfCircleHasOnePointPerUnitOfLength)
{
    Convert("G1 X0 Y0 Z0 F100\nG2 X50 Y0 R25\n");
    const QStringList work = Work();
    // The start row and floor(25 pi) + 1 = 79 arc points (the first repeats the start and is
    // removed as a duplicate) and the end point.
    ASSERT_EQ(work.size(), 80);
    EXPECT_EQ(work.first(), row5(0, 0, 0, 0, 0, 100));
    EXPECT_EQ(work.last(), row5(50, 0, 0, 0, 0, 100));
    // Clockwise from (0, 0) to (50, 0) about (25, 0) passes above the chord.
    EXPECT_TRUE(work[40].contains("Y24.")) << qPrintable(work[40]);
}

TEST_F(ConverterTest, SmallArcsStayWithinTheChordErrorOfTheirCircle)
{
    // A half circle of R0.3 was one straight move 0.29 off the arc.
    for (const double radius : {0.3, 2.0, 12.5}) {
        Convert(QStringLiteral("G1 X0 Y0 Z0 F100\nG3 X%1 Y0 R%2\n").arg(2 * radius).arg(radius));
        const WaypointList rows = converter->GetWaypoints();
        ASSERT_GT(rows.size(), 4u) << radius;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const double midX = (rows[i][0] + rows[i - 1][0]) / 2;
            const double midY = (rows[i][1] + rows[i - 1][1]) / 2;
            EXPECT_LE(radius - std::hypot(midX - radius, midY), 0.005 + 1e-5) << radius;
            EXPECT_LE(std::hypot(rows[i][0] - rows[i - 1][0], rows[i][1] - rows[i - 1][1]), 1.0);
            EXPECT_LE(rows[i][1], 1e-6); // counter-clockwise: below the chord
        }
    }
}

TEST_F(ConverterTest, AnArcAsFirstMotionStartsAtTheCurrentPoint)
{
    Convert("G2 X50 Y0 R25 F100\nG1 X60\n");
    const QStringList work = Work();
    ASSERT_EQ(work.size(), 81);
    EXPECT_EQ(work.first(), row5(0, 0, 0, 0, 0, 100));
    EXPECT_EQ(work[79], row5(50, 0, 0, 0, 0, 100));
    EXPECT_EQ(work[80], row5(60, 0, 0, 0, 0, 100)); // the current point followed the arc
}

TEST_F(ConverterTest, AnArcThatCannotBeReadStopsTheConversionNamingItsLineAndReason)
{
    const QString tooSmall =
        "The radius 4 is too small for the distance 10 between the two points.";
    const QString noRadius =
        "The arc has no R word: arcs are read with a radius only (not with I, J, K).";
    const struct
    {
        const char* arc;
        const char* line; // as the message shows it
        QString reason;
        const char* logged;
    } cases[] = {
        {"G2 X10 Y0 R4", "G2 X10 Y0 R4", tooSmall, "R4 is too small for the chord 10"},
        {"G3 X10 Y0 R-5", "G3 X10 Y0 R-5", "The radius -5 is negative.", "negative R-5"},
        {"G2 X10 Y0", "G2 X10 Y0", noRadius, "no R word"},
        // Full circles and other arcs by their centre, with or without a target.
        {"G2 X0 Y0 I5 J0", "G2 X0 Y0 I5 J0", noRadius, "no R word"},
        {"  G2 I5 J0 ", "G2 I5 J0", noRadius, "no R word"},
        {"G3 X10 Y0 I5 (HALF)", "G3 X10 Y0 I5 (HALF)", noRadius, "no R word"},
        {"g2 x10 y0 r4", "g2 x10 y0 r4", tooSmall, "R4 is too small"},
        // Arcs are read in the X-Y plane only.
        {"G18 G2 X10 Z5 R5", "G18 G2 X10 Z5 R5",
         "Arcs are read in the X-Y plane (G17) only; this arc is in plane G18.", "plane G18"},
        {"G19\nG3 Y10 Z0 R5", "G3 Y10 Z0 R5",
         "Arcs are read in the X-Y plane (G17) only; this arc is in plane G19.", "plane G19"},
    };
    for (const auto& c : cases) {
        prompts->Clear();
        log.Clear();
        // The first sentence says what went wrong: a radius that cannot make the arc, or an arc
        // that is not read at all (no radius given, another plane).
        const bool notRead =
            QString(c.logged).contains("no R") || QString(c.logged).contains("plane");
        const QString first = !notRead
                                  ? QStringLiteral("The given radius cannot make an arc through "
                                                   "the two points.")
                                  : QStringLiteral("This arc cannot be read.");
        Convert(QStringLiteral("G0 X0 Y0 Z5\n\nG1 Z0 F100\n") + c.arc + "\nG2 X0 Y0 R1\nG0 Z50\n");
        EXPECT_TRUE(converter->GetLeadIn().isEmpty()) << c.arc;
        EXPECT_TRUE(converter->GetLeadOut().isEmpty());
        EXPECT_TRUE(converter->GetWorkCode().isEmpty());
        EXPECT_TRUE(converter->GetIsoCode().isEmpty());
        // The empty second line counts: the arc is on the fourth line of the text (the fifth
        // after a plane line of its own).
        const int line = QString(c.arc).contains('\n') ? 5 : 4;
        EXPECT_EQ(Shown(),
                  QStringList(
                      {QStringLiteral("Error: %1\nLine %2: %3\n").arg(first).arg(line).arg(c.line) +
                       c.reason}))
            << c.arc;
        // The log is in English under an English interface.
        EXPECT_TRUE(log.Contains(QStringLiteral("the arc cannot be made"))) << c.arc;
        EXPECT_FALSE(log.Contains(QStringLiteral("给定半径"))) << c.arc;
        EXPECT_TRUE(log.Contains(c.logged)) << c.arc;
        EXPECT_TRUE(log.Contains(QStringLiteral("line %1").arg(line))) << c.arc;
    }
    EXPECT_TRUE(runs.empty());
}

// Words meant as numbers that are none ("X1e400" read as X1, "XNaN" passed over) would move the
// machine where the program does not say: the conversion stops, naming the line and the word.
TEST_F(ConverterTest, AWordWhoseNumberIsNoNumberStopsTheConversionNamingLineAndWord)
{
    const QString program = CamProgram("pocket_bad_number.nc");
    ASSERT_TRUE(program.contains("X1e400"));
    const struct
    {
        const char* written;
        const char* word; // as the message names it
    } cases[] = {
        {"X1e400", "X1E400"}, {"XNaN", "XNAN"},      {"Xinf", "XINF"},
        {"X1.5.5", "X1.5.5"}, {"X--5", "X--5"},      {"X2.5E-3", "X2.5E-3"},
        {"X-", "X-"},         {"X60. F1e3", "F1E3"}, {"X60. F1.2.0", "F1.2.0"},
    };
    for (const auto& c : cases) {
        prompts->Clear();
        log.Clear();
        QString text = program;
        text.replace("X1e400", c.written);
        Convert(text);
        EXPECT_TRUE(converter->GetLeadIn().isEmpty()) << c.written;
        EXPECT_TRUE(converter->GetWorkCode().isEmpty()) << c.written;
        EXPECT_TRUE(converter->GetIsoCode().isEmpty()) << c.written;
        EXPECT_EQ(Shown(),
                  QStringList({QStringLiteral("Error: The word %1 holds no number that can be "
                                              "read.\nLine 11: N80 %2 F1200")
                                   .arg(c.word, c.written)}))
            << c.written;
        EXPECT_TRUE(log.Contains(QStringLiteral("the word %1 holds no number").arg(c.word)))
            << c.written;
        EXPECT_TRUE(log.Contains("line 11")) << c.written;
    }
    EXPECT_TRUE(runs.empty());
}

// A plus sign is a sign; a letter without a number stays no word, as before.
TEST_F(ConverterTest, SignedAndSpacedWordsAreReadAsBefore)
{
    Convert("G0 X10 Y0 Z5\nG1 X+20. F100\nG1 X Y5\n");
    EXPECT_EQ(Work(), QStringList({row5(10, 0, 5, 0, 0, 7000), row5(20, 0, 5, 0, 0, 100),
                                   row5(20, 5, 5, 0, 0, 100)}));
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ConverterTest, AVeryLongLineIsShownShortened)
{
    const QString arc = "G2 X10 Y0 R4 " + QStringLiteral("M8 ").repeated(170);
    Convert("G1 X0 Y0 F100\n" + arc + "\n");
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().first().contains("Line 2: " + arc.left(80) + "\n"));
}

// A program from a file names its lines as an editor numbers the file: the item's text may
// begin further down (after "%" and blank lines, or as a later section of the file), and the
// message then names the file's line with the text's own line beside it.
TEST_F(ConverterTest, AMessageNamesTheLineOfTheFileTheProgramStandsIn)
{
    // The bad arc is line 3 of the text.
    const QString program = "G1 X0 Y0 F100\n\nG2 X100 Y0 R5\n";
    const struct
    {
        const char* name;
        TextPlace place;
        const char* line; // as the message names it
        const char* logged;
    } cases[] = {
        {"a text of no file", {}, "Line 3: G2 X100 Y0 R5", "line 3:"},
        {"a file whose first line is the text's",
         {"OP20.NC", 1},
         "Line 3 of OP20.NC: G2 X100 Y0 R5",
         "line 3 of OP20.NC:"},
        {"a section further down",
         {"OP20.NC", 22},
         "Line 24 of OP20.NC (line 3 of the item's program): G2 X100 Y0 R5",
         "line 24 of OP20.NC, line 3 of the item's program:"},
        {"a line but no file name", {"", 22}, "Line 3: G2 X100 Y0 R5", "line 3:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->Clear();
        log.Clear();
        converter = MakeConverter(Chains::Five);
        converter->SetTextPlace(c.place);
        converter->doIt(program);
        EXPECT_TRUE(converter->GetIsoCode().isEmpty());
        ASSERT_EQ(prompts->Requests().size(), 1u);
        const QString shown = prompts->Requests().front().text;
        EXPECT_TRUE(shown.contains(QLatin1Char('\n') + QString::fromUtf8(c.line) + "\n"))
            << qPrintable(shown);
        // The item keeps what it was told.
        EXPECT_EQ(converter->GetFailureMessage(), shown);
        EXPECT_TRUE(log.Contains(QString::fromUtf8(c.logged)))
            << qPrintable(log.Messages().join('\n'));
    }
    // A conversion that succeeds has nothing to tell.
    Convert("G1 X0 Y0 F100\nG1 X10\n");
    EXPECT_TRUE(converter->GetFailureMessage().isEmpty());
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
    Convert("G1 X0 C0 A0 F100\nG1 X1 A30\n");
    EXPECT_EQ(Work().size(), 1 + 300);
    EXPECT_EQ(Work()[1], row5(1.0 / 300, 0, 0, 0, 0.1, 100));
    Convert("G1 X0 C0 A0 F100\nG1 X20 A30\n");
    EXPECT_EQ(Work().size(), 2);
    // A rapid move is densified at the rapid feed; the first row repeats the start at that feed.
    Convert("G1 X0 C0 A0 F100\nG0 C15\n");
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

TEST_F(ConverterTest, ACommentThatOnlyBeginsWithUprIsNoUserPlane)
{
    Convert("G0 X1\n(UPRIGHT, SIDE 2)\n(UPRIGHT,XQZ,0,0,90,100,0,0)\nG16 U V\nG1 U2 V3 F100\n");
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
    converter->doIt("G0 X0 Y0 Z0\nG1 X5 F100\nG1 X5.5\n");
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
    converter->doIt("G0 X0 Z0 A350\nG1 X1 A380 F100\nG0 Z9\n");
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
    Convert("G0 X1 Y2\nG1 X3 F100\n", Chains::Drill);
    EXPECT_EQ(Work(), QStringList({"G1 X1.000 Y2.000 F7000", "G1 X3.000 Y2.000 F100"}));
    EXPECT_EQ(runs[0].letters, (QVector<QChar>{'X', 'Y'}));
    // A word of that axis is no move the item can make.
    Convert("G0 X1 Y2 W30\nG1 X3 F100\n", Chains::Drill);
    EXPECT_TRUE(Work().isEmpty());
}

TEST_F(ConverterTest, TheAuxiliaryAxisIsAColumnBeforeTheFeed)
{
    auto auxiliary = std::make_shared<AuxiliaryAxis>();
    ASSERT_TRUE(auxiliary->SetupFromChain(config, Chains::FiveWithW));
    converter = MakeConverter(Chains::FiveWithW);
    converter->SetAuxiliaryAxis(auxiliary);
    converter->doIt("G0 X1 Y0 Z0 C0 A0\nG1 X3 F100\nG2 X13 Y0 R5\nG0 Z50\n");
    // A program that does not name it leaves the column at the axis's current position.
    EXPECT_EQ(Work().first(), "G1 X1.000 Y0.000 Z0.000 C0.000 A0.000 W-50.000 F7000");
    EXPECT_EQ(Work().last(), "G1 X13.000 Y0.000 Z50.000 C0.000 A0.000 W-50.000 F7000");
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].letters, (QVector<QChar>{'X', 'Y', 'Z', 'C', 'A', 'W'}));
    EXPECT_EQ(runs[0].accelerations, (std::vector<double>{1000, 1100, 1200, 300, 310, 500}));
    // Every axis's largest speed, per second, the auxiliary axis's too.
    EXPECT_EQ(runs[0].maxVelocities, std::vector<double>(6, 20000.0 / 60.0));
    EXPECT_EQ(runs[0].rows.front().size(), 6u);
}

// The drilling unit's depth axis is its chain's auxiliary axis: its words move it as any chain
// axis moves, absolute and incremental, at rapid and at feed (they were dropped, and the unit
// passed over its holes where it stood).
TEST_F(ConverterTest, TheAuxiliaryAxisMovesAsTheProgramSays)
{
    auto auxiliary = std::make_shared<AuxiliaryAxis>();
    ASSERT_TRUE(auxiliary->SetupFromChain(config, Chains::Drill));
    converter = MakeConverter(Chains::Drill);
    converter->SetAuxiliaryAxis(auxiliary);
    converter->doIt(CamProgram("drill_unit_w.nc"));
    EXPECT_EQ(
        Work(),
        QStringList({"G1 X60.000 Y200.000 W-10.000 F7000", "G1 X60.000 Y200.000 W-42.000 F800",
                     "G1 X60.000 Y200.000 W-10.000 F7000", "G1 X90.000 Y200.000 W-10.000 F7000",
                     "G1 X90.000 Y200.000 W-42.000 F800", "G1 X90.000 Y200.000 W-10.000 F7000"}));
    // Each hole is a run at the drilling feed, W in the resampled rows with its own limits.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].letters, (QVector<QChar>{'X', 'Y', 'W'}));
    EXPECT_EQ(runs[0].speed, 800.0 / 60);
    EXPECT_EQ(runs[0].rows, (WaypointList{{60, 200, -10}, {60, 200, -42}}));
    EXPECT_EQ(runs[0].accelerations, (std::vector<double>{1000, 1100, 500}));
    EXPECT_EQ(runs[2].rows, (WaypointList{{90, 200, -10}, {90, 200, -42}}));
    EXPECT_EQ(Lines(converter->GetLeadOut()).last(), "G1 X90.000 Y200.000 W-10.000 F7000");
    EXPECT_TRUE(Shown().isEmpty());

    // A short move that turns a rotary axis moves the auxiliary axis along with the others.
    converter = MakeConverter(Chains::FiveWithW);
    converter->SetAuxiliaryAxis(auxiliary);
    converter->doIt("G1 X0 Y0 Z0 C0 A0 W0 F100\nG1 X1 A20 W-20\n");
    const QStringList work = Work();
    ASSERT_GT(work.size(), 100);
    EXPECT_EQ(work[work.size() / 2].section(' ', 6, 6), "W-10.000");
}

// The drilling unit comes to its first hole where the program first puts its depth axis (the
// clearance), not at the axis's lower limit where the record starts it: the approach no longer
// runs to the bottom of the travel at the hole and climbs back to the clearance. A program that
// never names the axis keeps it where the record stands.
TEST_F(ConverterTest, TheAuxiliaryAxisStartsAtTheProgramsFirstWordForIt)
{
    auto auxiliary = std::make_shared<AuxiliaryAxis>();
    ASSERT_TRUE(auxiliary->SetupFromChain(config, Chains::Drill));
    const struct
    {
        QString program;
        QStringList leadIn;
    } cases[] = {
        {CamProgram("drill_unit_w.nc"), {"G1 X60.000 Y200.000 W-10.000 F7000"}},
        // Over the hole first, then down to the clearance: the unit stays at it all the way.
        {"G90 G0 X60 Y200\nG0 W-10\nG1 W-42 F800\nG0 W-10\n",
         {"G1 X60.000 Y200.000 W-10.000 F7000"}},
        {"G0 X60 Y200\nG1 X70 F800\n", {"G1 X60.000 Y200.000 W-50.000 F7000"}},
    };
    for (const auto& c : cases) {
        converter = MakeConverter(Chains::Drill);
        converter->SetAuxiliaryAxis(auxiliary);
        converter->doIt(c.program);
        EXPECT_EQ(Lines(converter->GetLeadIn()), c.leadIn) << qPrintable(c.program);
        EXPECT_TRUE(Shown().isEmpty());
    }
}

// CAM programs start with the tool somewhere above the part: "G0 X20. Y20." and then
// "G43 H3 Z50.". An axis the program has not given yet takes its first value from later in the
// program; program zero is no place the tool ever was.
TEST_F(ConverterTest, AnAxisTheProgramHasNotGivenYetTakesItsFirstLaterValue)
{
    const struct
    {
        const char* program;
        QStringList leadIn;
    } cases[] = {
        {"approach_after_g43.nc", {row5(20, 20, 50, 0, 0, 7000), row5(20, 20, 3, 0, 0, 7000)}},
        // "G91 G28 Z0" steps nowhere from a place the program has not stated.
        {"home_then_approach.nc", {row5(10, 20, 50, 0, 0, 7000), row5(10, 20, 5, 0, 0, 7000)}},
    };
    for (const auto& c : cases) {
        Convert(CamProgram(c.program));
        EXPECT_EQ(Lines(converter->GetLeadIn()), c.leadIn) << c.program;
        // No row lies below the cut: the tool never dives to program zero on its way in.
        for (const QString& line : Work())
            EXPECT_FALSE(line.contains("Z0.000")) << c.program << ": " << qPrintable(line);
        EXPECT_TRUE(Shown().isEmpty());
    }
    // Rotary axes too: the first A word places the start, no turn from 0 is made up.
    Convert("G0 X0 Y0 Z50\nG0 C90 A30\nG1 Z0 F100\n");
    EXPECT_EQ(Work().first(), row5(0, 0, 50, 90, 30, 7000));
    // An axis the program never gives keeps program zero, as before; one given only by steps
    // keeps its steps from there.
    Convert("G0 X5 Y5\nG1 X10 F100\nG91 G1 Z-2\nZ-1\n");
    EXPECT_EQ(Work(), QStringList({row5(5, 5, 0, 0, 0, 7000), row5(10, 5, 0, 0, 0, 100),
                                   row5(10, 5, -2, 0, 0, 100), row5(10, 5, -3, 0, 0, 100)}));
}

TEST_F(ConverterTest, ProgramsUseTheNicknamesOfTheAxes)
{
    LoadMachine({{"C/nickName", "B"}});
    Convert("G0 X1 B45\nG1 X2 F100\n");
    // Read under the nickname, written under the axis name.
    ASSERT_FALSE(Work().isEmpty());
    EXPECT_EQ(Work().first(), row5(1, 0, 0, 45, 0, 7000));
    // The axis's own name is then no letter of the program: its word is refused, not passed over.
    Convert("G0 X1 B45 C7\nG1 X2 F100\n");
    EXPECT_TRUE(Work().isEmpty());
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
    EXPECT_EQ(runs[0].rows.front(), (WaypointRow{0, 0, 155, 0, 0})); // the last rapid row
    EXPECT_EQ(runs[0].rows[1], (WaypointRow{0, 0, 105, 0, 0}));
}

TEST_F(ConverterTest, LimitsStopHugeArcsAndTurnsWithAMessage)
{
    for (const QString& program : {QStringLiteral("G1 X0 Y0 F100\nG3 X1800000000 Y0 R900000000\n"),
                                   QStringLiteral("G1 X0 A0 F100\nG1 A99999999999\n")}) {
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
    // 10 m at 1 mm/min lasts 10000 minutes: 300 million lines at 2 ms. Refused as it is read,
    // at its line, before anything is resampled.
    Convert("G0 X0\nG1 X1 F100\nG1 X10001 F1\nG1 X0 F100\n");
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(converter->GetIsoCode().isEmpty());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().first().endsWith("\nLine 3: G1 X10001 F1")) << qPrintable(Shown().first());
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

TEST_F(ConverterTest, CountsTheLinesOfTheTimeOptimalCodeAsItIsWritten)
{
    // A CAM program: header, comments, rapids, several runs of feed, an arc, lower case.
    const QString cam = QStringLiteral("%\nO0100 (POCKET)\nN10 G90 G54 G17\nN20 G0 X0 Y0 Z50\n"
                                       "N30 G1 Z-2 F300 (PLUNGE)\nN40 X40 F1200\nN50 G2 X60 Y20 "
                                       "R20\nn60 g1 y60 f900\nN70 X0\nN80 G0 Z50\nM30\n%\n");
    Convert(cam);
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(converter->GetIsoCodeLineFeeds(), converter->GetIsoCode().count('\n'));
    EXPECT_GT(converter->GetIsoCodeLineFeeds(), 0);

    // A run that cannot be resampled leaves no code, and no lines.
    failRun = true;
    Convert(cam);
    EXPECT_TRUE(converter->GetIsoCode().isEmpty());
    EXPECT_EQ(converter->GetIsoCodeLineFeeds(), 0);
}

TEST_F(ConverterTest, TheCodeIsWrittenIntoMemoryGivenWhenNothingElseHoldsIt)
{
    const QString program = QStringLiteral("G0 X0 Z5\nG1 Z0 F200\nX30 F800\nY30\nG0 Z5\n");
    Convert(program);
    const QString expected = converter->GetIsoCode();
    ASSERT_FALSE(expected.isEmpty());

    // Memory only the converter is given: the code is written into it.
    QString memory = expected + QStringLiteral("tail that the new code overwrites");
    const QChar* room = memory.constData();
    runs.clear(); // the recording resampler numbers its runs from here again
    converter = MakeConverter(Chains::Five);
    converter->SetIsoCodeMemory(std::move(memory));
    converter->doIt(program);
    EXPECT_EQ(converter->GetIsoCode(), expected);
    EXPECT_EQ(converter->GetIsoCode().constData(), room);

    // Memory held elsewhere as well is left as it is.
    const QString shared = expected;
    runs.clear();
    converter = MakeConverter(Chains::Five);
    converter->SetIsoCodeMemory(shared);
    converter->doIt(program);
    EXPECT_EQ(converter->GetIsoCode(), expected);
    EXPECT_NE(converter->GetIsoCode().constData(), shared.constData());
    EXPECT_EQ(shared, expected);

    // Memory far larger than the code is not kept for it.
    runs.clear();
    converter = MakeConverter(Chains::Five);
    converter->SetIsoCodeMemory(QString(100 * expected.size(), QLatin1Char('x')));
    converter->doIt(program);
    EXPECT_EQ(converter->GetIsoCode(), expected);
    EXPECT_LT(converter->GetIsoCode().capacity(), 2 * expected.size());
}

TEST_F(ConverterTest, AnUnchangedWorkCodeIsTheTextGivenAsThePreviousOne)
{
    const QString program = QStringLiteral("G0 X0 Z5\nG1 Z0 F200\nX30 F800\nG0 Z5\n");
    Convert(program);
    const QString previous = converter->GetWorkCode();

    converter = MakeConverter(Chains::Five);
    converter->SetPreviousWorkCode(previous);
    converter->doIt(program);
    EXPECT_EQ(converter->GetWorkCode().constData(), previous.constData());

    // Another program: its own text.
    converter = MakeConverter(Chains::Five);
    converter->SetPreviousWorkCode(previous);
    converter->doIt(QStringLiteral("G0 X0 Z5\nG1 Z0 F200\nX31 F800\nG0 Z5\n"));
    EXPECT_NE(converter->GetWorkCode(), previous);
    EXPECT_TRUE(converter->GetWorkCode().contains(QStringLiteral("X31.000")));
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

// While a job is read its conversions run, on other threads too; their messages are kept with
// the subject each conversion was given, once each, for the reader to show together.
TEST_F(ConverterTest, MessagesAreGatheredWithTheirSubjectWhileAGatheringLives)
{
    using HandleIsoCode::ConverterMessages::Gathering;
    const QString badArc = QStringLiteral("G90 G17\nG0 X0 Y0 Z50\nG1 Z5 F800\nG2 X100 R1\n");
    {
        Gathering gathering;
        std::thread worker([&] {
            std::unique_ptr<GCodeConverter> made = MakeConverter(Chains::Five);
            made->SetSubject(QStringLiteral("G54 item 1 \"pocket\""));
            made->doIt(badArc);
            made->doIt(badArc); // converted again in the same reading
        });
        worker.join();
        EXPECT_TRUE(Shown().isEmpty());
        const std::vector<Gathering::Message> gathered = gathering.Take();
        ASSERT_EQ(gathered.size(), 1u);
        EXPECT_EQ(gathered[0].subject, QStringLiteral("G54 item 1 \"pocket\""));
        EXPECT_TRUE(gathered[0].failure);
        EXPECT_TRUE(gathered[0].text.startsWith(VESK::Tr("GCodeConverter", "ArcErrorMsg")))
            << gathered[0].text.toStdString();
        EXPECT_TRUE(gathering.Take().empty());
    }
    // Without a gathering the conversion tells its message itself, as before.
    Convert(badArc);
    EXPECT_EQ(Shown().size(), 1);
}
