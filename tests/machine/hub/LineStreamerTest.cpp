// The fixture check: the streamer hands out a file's lines, the receiver turns each into timed
// "G1 " steps at the feed and asks for the next. Runs go through the hub's start and stop actions
// and its wiring; the interpolation and dwell timers are never waited for, the tests fire them
// by hand.
#include "LineStreamer.h"
#include "AxisBase.h"
#include "HubTestSupport.h"

#include <QAction>

#include <limits>

namespace {

// The X value of an emitted "G1 " line.
double XOf(const QString& line)
{
    const int at = line.indexOf(QLatin1Char('X'));
    return at < 0 ? std::numeric_limits<double>::quiet_NaN()
                  : line.mid(at + 1, line.indexOf(QLatin1Char(' '), at) - at - 1).toDouble();
}

class Streaming : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        Wire(BuildXyza());
    }

    void Wire(MotionNodeManager* built)
    {
        hub = built;
        sender = hub->GetSender();
        lines = hub->GetReceiver();
        QObject::connect(lines, &receiver::sendInterpolateValueSignal,
                         [this](const QString& line) { emitted << line; });
        QObject::connect(sender, &Sender::send, [this](const QString& line) { handed << line; });
        QObject::connect(sender, &Sender::finished, [this] { ++finished; });
    }

    // Starts a run of the text as the user does: the start action and a chosen file.
    void Start(const QString& text)
    {
        emitted.clear();
        handed.clear();
        prompts->AnswerText(folder.Write("check.nc", text.toUtf8()));
        hub->startAction->trigger();
    }

    // Fires the pending timer of the receiver at most steps times; the number fired.
    int Pump(int steps = 100000)
    {
        int fired = 0;
        for (; fired < steps; ++fired) {
            if (lines->InterpolationTimer()->isActive()) {
                lines->sendInterpolateValue();
            } else if (lines->DwellTimer()->isActive()) {
                dwells << lines->DwellTimer()->interval();
                lines->DwellTimer()->stop();
                lines->dwellFinished();
            } else {
                break;
            }
        }
        return fired;
    }

    bool Idle()
    {
        return !lines->InterpolationTimer()->isActive() && !lines->DwellTimer()->isActive();
    }

    MotionNodeManager* hub = nullptr;
    Sender* sender = nullptr;
    receiver* lines = nullptr;
    QStringList emitted;
    QStringList handed;
    QList<int> dwells;
    int finished = 0;
};

TEST_F(Streaming, ASegmentOfOneSecondIsFiveHundredStepsOfTwoMilliseconds)
{
    Start("G1 X0 Y0 Z0 A0 F600\nG1 X10 Y0 Z0\n");
    EXPECT_EQ(sender->kinematicChain, "X->Y->Z;A");
    EXPECT_EQ(Pump(), 501);
    EXPECT_TRUE(Idle());

    ASSERT_EQ(emitted.size(), 501);
    EXPECT_EQ(emitted.first(), "G1 X0.000 Y0.000 Z0.000 A0.000 "); // the first line: no length
    EXPECT_EQ(emitted.at(1), "G1 X0.020 Y0.000 Z0.000 A0.000 ");
    EXPECT_EQ(emitted.last(), "G1 X10.000 Y0.000 Z0.000 A0.000 ");
    for (int i = 2; i < emitted.size(); ++i)
        ASSERT_NEAR(XOf(emitted[i]) - XOf(emitted[i - 1]), 0.020, 0.0015) << i;
    EXPECT_FLOAT_EQ(lines->SegmentDistance(), 10);
    EXPECT_NEAR(lines->SegmentDurationMs(), 1000, 1);

    // The run is over: both lines went out once, in order, and the machine followed.
    EXPECT_EQ(handed, QStringList({"G1 X0 Y0 Z0 A0 F600", "G1 X10 Y0 Z0"}));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(sender->lines.isEmpty());
    EXPECT_EQ(sender->Index(), 0);
    EXPECT_NEAR(hub->FindAxis("X")->GetCurrentValue(), 10, 1e-4);
}

TEST_F(Streaming, TheFeedComesOnlyFromAFirstLineAndStaysForLaterRuns)
{
    Start("G1 X0 Y0 Z0 A0\nG1 X25\n"); // no feed yet: 250 per minute
    EXPECT_EQ(Pump(), 1 + 3000);

    Start("G1 X0 Y0 Z0 A0 F600\nG1 X10 F6000\n"); // a feed on a later line is not read
    EXPECT_EQ(Pump(), 1 + 500);

    Start("G1 X0 Y0 Z0 A0\nG1 X10\n");
    EXPECT_EQ(Pump(), 1 + 500);
    EXPECT_FLOAT_EQ(lines->Feed(), 600);
}

TEST_F(Streaming, ADwellWaitsWithoutMotionThenAsksForTheNextLine)
{
    Start("G1 X0 Y0 Z0 A0 F600\nG4 (DLY,1.5)\nG1 X1\n");
    Pump();
    EXPECT_EQ(dwells, QList<int>({1500}));
    EXPECT_EQ(handed, QStringList({"G1 X0 Y0 Z0 A0 F600", "G4 (DLY,1.5)", "G1 X1"}));
    EXPECT_EQ(emitted.size(), 1 + 50); // 1 mm at 600 per minute: 100 ms
    EXPECT_EQ(finished, 1);
}

TEST_F(Streaming, DwellTexts)
{
    const struct
    {
        const char* line;
        bool dwell;
        int milliseconds;
    } cases[] = {
        {"G4 (DLY,1.5)", true, 1500},
        {"(DLY, 2)", true, 2000},
        {"(DLY,0)", true, 0},
        {"(DLY,99999999999999)", true, std::numeric_limits<int>::max() / 2},
        {"DLY,3", false, 0},
        {"(DLY,)", false, 0},
    };
    lines->setInitCoordinate("G1 X0", "X->Y->Z;A");
    for (const auto& c : cases) {
        lines->stopTimer();
        lines->receive(c.line);
        EXPECT_EQ(lines->DwellTimer()->isActive(), c.dwell) << c.line;
        if (c.dwell)
            EXPECT_EQ(lines->DwellTimer()->interval(), c.milliseconds) << c.line;
        else
            EXPECT_EQ(lines->SegmentDurationMs(), 0) << c.line;
    }
    lines->stopTimer();
}

TEST_F(Streaming, CommentsAreLeftOutAndTheChainIsTheFirstAllOfWhoseLettersOccur)
{
    sender->Receive(";X Y Z A\n\nG0 X1 Y2\n  ;kept\nG1 X1 Y2 Z3 A4\n");
    EXPECT_EQ(sender->lines, QStringList({"G0 X1 Y2", "  ;kept", "G1 X1 Y2 Z3 A4"}));
    EXPECT_EQ(sender->lineCount, 3);
    EXPECT_EQ(sender->kinematicChain, "X->Y->Z;A");

    sender->Receive("G1 X1 Y2 Z3\n");
    EXPECT_EQ(sender->kinematicChain, "");
    sender->Receive(";only\n;comments\n");
    EXPECT_TRUE(sender->lines.isEmpty());
    sender->Stop();

    // Words written with blanks are read as the controller reads them.
    sender->Receive("G1 X 1 Y -2 Z 3. A 4\n");
    EXPECT_EQ(sender->lines, QStringList({"G1 X1 Y-2 Z3. A4"}));
    EXPECT_EQ(sender->kinematicChain, "X->Y->Z;A");
    sender->Stop();

    // A file of comments only starts nothing.
    Start(";only\n;comments\n");
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_TRUE(Idle());
}

TEST_F(Streaming, AStoppedRunLeavesNothingBehindForTheNext)
{
    Start("G1 X0 Y0 Z0 A0 F600\nG1 X10\nG1 X20\nG1 X30\n");
    Pump(1 + 500 + 100); // into the third line's segment
    ASSERT_EQ(handed.size(), 3);
    hub->stopAction->trigger();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(lines->Elapsed(), 0);
    EXPECT_TRUE(sender->lines.isEmpty());

    // Feedback of the stopped run arrives late: nothing moves on.
    sender->FeedbackSignal(true);
    EXPECT_EQ(handed.size(), 3);

    // The next run starts at its own first line and its first step starts afresh.
    Start("G1 X5 Y5 Z5 A0\nG1 X5 Y5 Z6\n");
    EXPECT_EQ(handed, QStringList({"G1 X5 Y5 Z5 A0"}));
    Pump(1);
    EXPECT_EQ(emitted, QStringList({"G1 X5.000 Y5.000 Z5.000 A0.000 "}));
    EXPECT_EQ(handed.size(), 2);
    EXPECT_EQ(Pump(), 50); // 1 mm at the feed of 600 kept from before
    EXPECT_EQ(emitted.last(), "G1 X5.000 Y5.000 Z6.000 A0.000 ");
    EXPECT_EQ(finished, 2);
}

TEST_F(Streaming, ANewRunDuringASegmentOrADwellStartsAtItsFirstLine)
{
    Start("G1 X0 Y0 Z0 A0 F600\nG1 X10\nG1 X20\n");
    Pump(1 + 200);
    Start("G1 X1 Y1 Z1 A0\nG1 X2 Y1 Z1\n");
    EXPECT_EQ(handed, QStringList({"G1 X1 Y1 Z1 A0"}));
    Pump(1);
    EXPECT_EQ(emitted, QStringList({"G1 X1.000 Y1.000 Z1.000 A0.000 "}));
    EXPECT_EQ(Pump(), 50);

    Start("G1 X0 Y0 Z0 A0\nG4 (DLY,2)\nG1 X1\n");
    Pump(1);
    ASSERT_TRUE(lines->DwellTimer()->isActive());
    Start("G1 X7 Y7 Z7 A0\n");
    EXPECT_FALSE(lines->DwellTimer()->isActive());
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(emitted, QStringList({"G1 X7.000 Y7.000 Z7.000 A0.000 "}));
}

// Chains without one of X, Y and Z, lines without axis words, feeds of 0: every segment ends.
struct SegmentCase
{
    const char* name;
    const char* chain;
    const char* first;
    const char* line;
    int milliseconds;
    const char* last; // the segment's last emitted line
};

void PrintTo(const SegmentCase& c, std::ostream* out)
{
    *out << c.name;
}

class Segments : public Streaming, public ::testing::WithParamInterface<SegmentCase>
{
};

TEST_P(Segments, EndWithTheirTarget)
{
    const SegmentCase& c = GetParam();
    lines->setInitCoordinate(c.first, c.chain);
    lines->receive(c.first);
    Pump();
    emitted.clear();
    lines->receive(c.line);
    const int milliseconds = lines->SegmentDurationMs();
    EXPECT_NEAR(milliseconds, c.milliseconds, 1);
    const int period = lines->Period();
    EXPECT_EQ(Pump(), std::max(1, (milliseconds + period - 1) / period));
    ASSERT_FALSE(emitted.isEmpty());
    EXPECT_EQ(emitted.last(), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    LineStreamer, Segments,
    ::testing::Values(
        SegmentCase{"NoYOrZInTheChain", "X->A", "G1 X0 A0 F600", "G1 X10 A90", 1000,
                    "G1 X10.000 A90.000 "},
        SegmentCase{"NoXInTheChain", "Y->Z", "G1 Y0 Z0 F600", "G1 Y6 Z8", 1000,
                    "G1 Y6.000 Z8.000 "},
        SegmentCase{"OnlyARotaryAxisJumps", "A", "G1 A0 F600", "G1 A90", 0, "G1 A90.000 "},
        SegmentCase{"NoChainAtAll", "", "G1 X0 F600", "G1 X10", 0, "G1 "},
        SegmentCase{"ALineWithoutZKeepsIt", "X->Y->Z;A", "G1 X0 Y0 Z5 F600", "G1 X6 Y8", 1000,
                    "G1 X6.000 Y8.000 Z5.000 A0.000 "},
        SegmentCase{"ALineWithoutAxisWords", "X->Y->Z;A", "G1 X1 Y2 Z3 F600", "M8", 0,
                    "G1 X1.000 Y2.000 Z3.000 A0.000 "},
        SegmentCase{"AFeedOfZero", "X->Y->Z;A", "G1 X0 F0", "G1 X10", 0,
                    "G1 X10.000 Y0.000 Z0.000 A0.000 "},
        SegmentCase{"ANegativeFeed", "X->Y->Z;A", "G1 X0 F-5", "G1 X10", 0,
                    "G1 X10.000 Y0.000 Z0.000 A0.000 "},
        SegmentCase{"ANumberTooLargeIsNoWord", "X->Y->Z;A", "G1 X1 F600",
                    "G1 X1000000000000000000000000000000000000000000000000", 0,
                    "G1 X1.000 Y0.000 Z0.000 A0.000 "}),
    [](const ::testing::TestParamInfo<SegmentCase>& info) { return std::string(info.param.name); });

// The machine reader refuses a period of 0; a receiver made from such parameters anyway must
// not step by 0 ms and never end a segment.
TEST_F(Streaming, AnInterpolationPeriodOfZeroStillEndsEverySegment)
{
    ConfigReader::getInstance()->GetInterpolationParameters()->interpolationTime = 0;
    receiver zero;
    EXPECT_EQ(zero.Period(), 1);
    EXPECT_TRUE(log.Contains("interpolation period"));
    int steps = 0;
    QObject::connect(&zero, &receiver::sendInterpolateValueSignal, [&steps] { ++steps; });
    zero.setInitCoordinate("G1 X0 Y0 Z0 F600", "X->Y->Z;A");
    zero.receive("G1 X10");
    for (int i = 0; i < 5000 && zero.InterpolationTimer()->isActive(); ++i)
        zero.sendInterpolateValue();
    EXPECT_FALSE(zero.InterpolationTimer()->isActive());
    EXPECT_NEAR(steps, 1000, 1);
}

} // namespace
