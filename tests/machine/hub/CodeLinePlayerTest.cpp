// The code-line player: which lines reach the machine in which order (steps, loops, delay lines,
// the slider), how reset, close and a stop leave it, and that no read ever passes the program's
// end. The timers are never waited for: the tests call the tick and the delay's end by hand.
#include "CodeLinePlayer.h"
#include "AxisBase.h"
#include "BoundedFile.h"
#include "HubTestSupport.h"
#include "LanguageReader.h"
#include <QFileInfo>

#include <QPushButton>

namespace {

// Lines L0 .. L<count - 1>, one per line, with a final line feed.
QString Numbered(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("L%1\n").arg(i);
    return text;
}

QString Repeated(const QString& line, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += line + QLatin1Char('\n');
    return text;
}

// What a run sent and how often it waited on a delay line.
struct Played
{
    QStringList sent;
    int delays = 0;
};

// Plays for at most steps steps; a step is one tick, or the end of a pending delay.
Played Play(CodeLinePlayer& player, int steps)
{
    Played played;
    player.sendLine = [&played](const QString& line) { played.sent << line; };
    player.PlayOrPause();
    for (int i = 0; i < steps && (player.playing || player.delaying); ++i) {
        if (player.delaying) {
            ++played.delays;
            player.DelayFinished();
        } else {
            player.Tick();
        }
    }
    return played;
}

struct PlayCase
{
    const char* name;
    QString text;
    int step;
    bool loop;
    int steps; // without loop a bound only: the program must end sooner
    QStringList sent;
    int delays;
    bool runningAfter;
};

void PrintTo(const PlayCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlayerRuns : public ::testing::TestWithParam<PlayCase>
{
};

TEST_P(PlayerRuns, SendTheExpectedLines)
{
    const PlayCase& c = GetParam();
    CodeLinePlayer player;
    player.SetCodeList(c.text);
    player.step = c.step;
    player.loop = c.loop;
    const Played played = Play(player, c.steps);
    EXPECT_EQ(played.sent, c.sent);
    EXPECT_EQ(played.delays, c.delays);
    EXPECT_EQ(player.playing || player.delaying, c.runningAfter);
    if (!c.runningAfter) {
        EXPECT_EQ(player.index, 0);
    }
}

const QString kDwell = QStringLiteral("G4 (DLY,5)");

INSTANTIATE_TEST_SUITE_P(
    CodeLinePlayer, PlayerRuns,
    ::testing::Values(
        PlayCase{"EveryLineTheLastIncluded", "G1 X1\nG1 X2\nG1 X3", 1, false, 100,
                 {"G1 X1", "G1 X2", "G1 X3"}, 0, false},
        PlayCase{"AFinalLineFeedIsNoLine", "G1 X1\nG1 X2\n", 1, false, 100,
                 {"G1 X1", "G1 X2"}, 0, false},
        PlayCase{"EmptyLinesAreSkipped", "\n\nG1 X1\n\n\nG1 X2\n\n", 1, false, 100,
                 {"G1 X1", "G1 X2"}, 0, false},
        PlayCase{"OneLine", "G1 X1", 1, false, 100, {"G1 X1"}, 0, false},
        PlayCase{"AStepSkipsLinesButNotTheLast", Numbered(8), 3, false, 100,
                 {"L0", "L3", "L6", "L7"}, 0, false},
        PlayCase{"StepTenOnALongProgram", Numbered(25), 10, false, 100,
                 {"L0", "L10", "L20", "L24"}, 0, false},
        PlayCase{"LoopStartsAgain", "A\nB\nC", 1, true, 7, {"A", "B", "C", "A", "B", "C", "A"},
                 0, true},
        // A dwell is written ten times: one wait, and the repeats are passed over.
        PlayCase{"ADelayLineWaitsOnceAndSkipsItsRepeats",
                 "L0\n" + Repeated(kDwell, 10) + "L11\nL12\n", 1, false, 100,
                 {"L0", "L11", "L12"}, 1, false},
        PlayCase{"ADelayNearTheEndStillSendsTheLastLine", "L0\nL1\n(DLY,1)\nL3\nL4\nEND\n", 1,
                 false, 100, {"L0", "L1", "END"}, 1, false},
        PlayCase{"DelayRepeatsAtTheEndEndTheProgram", "L0\n" + Repeated(kDwell, 3), 1, false,
                 100, {"L0"}, 1, false},
        PlayCase{"ADelayOnTheLastLine", "L0\nL1\n(DLY,2)", 1, false, 100, {"L0", "L1"}, 1,
                 false},
        PlayCase{"ADelayThenLoop", "L0\n(DLY,1)\nEND", 1, true, 8, {"L0", "END", "L0", "END"}, 2,
                 true}),
    [](const ::testing::TestParamInfo<PlayCase>& info) { return std::string(info.param.name); });

// Loads lines and records what the player sends from then on.
class PlayerLogic : public ::testing::Test
{
protected:
    void Load(const QString& text)
    {
        sent.clear();
        player.SetCodeList(text);
        player.sendLine = [this](const QString& line) { sent << line; };
    }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            player.Tick();
    }

    CodeLinePlayer player;
    QStringList sent;
};

TEST_F(PlayerLogic, AStopDuringADelayIsNotUndoneWhenTheSecondEnds)
{
    Load("L0\n(DLY,1)\n" + Numbered(12));
    player.PlayOrPause();
    Ticks(2);
    ASSERT_TRUE(player.delaying);
    player.Stop(); // a collision seen meanwhile
    player.DelayFinished();
    EXPECT_FALSE(player.playing);
    EXPECT_EQ(player.index, 1);
    Ticks(3);
    EXPECT_EQ(sent, QStringList({"L0"}));

    // Play waits on the delay line again, then goes on past it.
    player.PlayOrPause();
    player.Tick();
    EXPECT_TRUE(player.delaying);
    player.DelayFinished();
    player.Tick();
    EXPECT_EQ(sent, QStringList({"L0", "L9"}));
}

TEST_F(PlayerLogic, PlayDuringADelayPauses)
{
    Load("L0\n(DLY,1)\nL2\nL3");
    player.PlayOrPause();
    Ticks(2);
    ASSERT_TRUE(player.delaying);
    player.PlayOrPause();
    EXPECT_FALSE(player.playing);
    EXPECT_FALSE(player.delaying);
    Ticks(2);
    EXPECT_EQ(sent, QStringList({"L0"}));
}

TEST_F(PlayerLogic, ANewProgramWhilePlayingIsReadOnlyWithinItsLines)
{
    int resets = 0;
    player.resetMachine = [&resets] { ++resets; };
    Load(Numbered(10));
    player.PlayOrPause();
    Ticks(8);
    ASSERT_EQ(player.index, 8);

    Load("A\nB\nC\n");
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(player.LineCount(), 3);
    Ticks(5); // loop is on: the new program plays from its first line
    EXPECT_EQ(sent, QStringList({"A", "B", "C", "A"}));

    // Without loop the tick beyond the end stops playing.
    player.loop = false;
    player.index = 40;
    player.Tick();
    EXPECT_FALSE(player.playing);
    EXPECT_EQ(player.index, 0);
}

TEST_F(PlayerLogic, AnEmptyProgramSendsNothingAndDoesNotPlay)
{
    for (const QString& text : {QString(), QStringLiteral("\n\n\n")}) {
        Load(text);
        EXPECT_EQ(player.LineCount(), 0);
        for (int value : {0, 1, -1, 99})
            player.SliderMoved(value);
        player.PlayOrPause();
        EXPECT_FALSE(player.playing);
        player.playing = true; // a stale tick
        player.Tick();
        EXPECT_FALSE(player.playing);
    }
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(PlayerLogic, TheSliderDrivesUntilPlayAndAgainAfterItIsPressed)
{
    Load(Numbered(6));
    player.SliderMoved(4);
    EXPECT_EQ(sent, QStringList({"L4"}));
    player.SliderMoved(6); // beyond the last line: nothing is read
    EXPECT_EQ(sent.size(), 1);

    player.index = 2;
    player.PlayOrPause();
    player.Tick();
    player.SliderMoved(0); // the tick moves the slider: no line of its own
    EXPECT_EQ(sent, QStringList({"L4", "L2"}));

    player.SliderPressed();
    EXPECT_FALSE(player.playing);
    player.SliderMoved(5);
    EXPECT_EQ(sent.last(), "L5");
    EXPECT_EQ(player.index, 5);
}

TEST_F(PlayerLogic, StepStaysWithinItsBoundsAndResetAndCloseRestoreIt)
{
    int resets = 0;
    int uncollided = 0;
    player.resetMachine = [&resets] { ++resets; };
    player.resetCollided = [&uncollided] { ++uncollided; };
    Load(Numbered(30));
    EXPECT_EQ(player.step, 1);
    for (int i = 0; i < 20; ++i)
        player.Forward();
    EXPECT_EQ(player.step, 10);
    for (int i = 0; i < 20; ++i)
        player.Backward();
    EXPECT_EQ(player.step, 1);

    for (void (CodeLinePlayer::*end)() : {&CodeLinePlayer::Reset, &CodeLinePlayer::Close}) {
        player.PlayOrPause();
        Ticks(5);
        (player.*end)();
        EXPECT_FALSE(player.playing);
        EXPECT_EQ(player.index, 0);
        EXPECT_EQ(player.step, 2);
        EXPECT_EQ(player.LineCount(), 30);
    }
    EXPECT_EQ(resets, 1 + 2); // the load, then reset and close
    EXPECT_EQ(uncollided, 1); // close only
}

// The window: its two timers follow the player, its slider and its buttons.
class PlayerWindow : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        window = VESK::myTimer::getInstance();
    }
    void Load(const QString& text)
    {
        sent.clear();
        window->SetCodeList(text);
        window->Player().sendLine = [this](const QString& line) { sent << line; };
    }

    VESK::myTimer* window = nullptr;
    QStringList sent;
};

TEST_F(PlayerWindow, TheTimersFollowPlayDelayAndPause)
{
    Load("L0\n(DLY,3)\n" + Numbered(12));
    EXPECT_EQ(window->PlayTimer()->interval(), 2);
    EXPECT_EQ(window->slider->maximum(), 13);
    window->PlayOrPause();
    EXPECT_TRUE(window->PlayTimer()->isActive());
    window->PlayNextLine();
    window->PlayNextLine(); // the delay line
    EXPECT_FALSE(window->PlayTimer()->isActive());
    ASSERT_TRUE(window->DelayTimer()->isActive());
    EXPECT_EQ(window->DelayTimer()->interval(), 1000); // whatever the number in the line
    EXPECT_EQ(window->slider->value(), 1);

    window->PlayOrPause(); // a pause during the delay
    EXPECT_FALSE(window->DelayTimer()->isActive());
    EXPECT_FALSE(window->PlayTimer()->isActive());
    EXPECT_EQ(window->playButton->icon().cacheKey(), window->pauseIcon.cacheKey());

    window->PlayOrPause();
    EXPECT_EQ(window->playButton->icon().cacheKey(), window->playIcon.cacheKey());
    window->PlayNextLine();
    ASSERT_TRUE(window->DelayTimer()->isActive());
    window->DelayTimer()->stop();
    window->DelayFinished();
    EXPECT_TRUE(window->PlayTimer()->isActive());
    window->PlayNextLine();
    EXPECT_EQ(sent, QStringList({"L0", "L9"}));
    EXPECT_EQ(window->slider->value(), 12);
}

TEST_F(PlayerWindow, AStopAskedForDuringADelayHolds)
{
    Load("(DLY,1)\n" + Numbered(12));
    window->PlayOrPause();
    window->PlayNextLine();
    ASSERT_TRUE(window->DelayTimer()->isActive());

    window->stopOnCollisionButton->setChecked(false);
    window->StopWhenAsked();
    EXPECT_TRUE(window->DelayTimer()->isActive());

    window->stopOnCollisionButton->setChecked(true);
    window->StopWhenAsked();
    EXPECT_FALSE(window->DelayTimer()->isActive());
    window->DelayFinished(); // a timeout already queued
    EXPECT_FALSE(window->IsPlaying());
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(PlayerWindow, TheSliderSendsBeforePlayAndAfterAPressOnly)
{
    Load(Numbered(5));
    window->slider->setValue(3);
    EXPECT_EQ(sent, QStringList({"L3"}));

    window->PlayOrPause();
    window->slider->setValue(1); // playing: the slider only shows the line
    EXPECT_EQ(sent.size(), 1);
    window->PlayNextLine();
    EXPECT_EQ(sent, QStringList({"L3", "L3"}));
    EXPECT_EQ(window->slider->value(), 4);

    emit window->slider->emit_status();
    EXPECT_FALSE(window->IsPlaying());
    window->slider->setValue(2);
    EXPECT_EQ(sent.last(), "L2");
}

TEST_F(PlayerWindow, LoadingAShorterProgramSendsNoLine)
{
    Load(Numbered(10));
    window->slider->setValue(7);
    sent.clear();
    Load("A\nB\nC\n");
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(window->slider->maximum(), 2);

    Load(QString());
    EXPECT_EQ(window->slider->maximum(), 0);
    window->slider->setValue(0);
    window->SendSliderLine(3);
    window->PlayOrPause();
    EXPECT_FALSE(window->IsPlaying());
    window->PlayNextLine();
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(PlayerWindow, ClosingStopsAndRewindsButKeepsTheProgram)
{
    Load("(DLY,1)\n" + Numbered(12));
    window->show();
    for (int i = 0; i < 3; ++i)
        window->StepForward();
    window->PlayOrPause();
    window->PlayNextLine();
    ASSERT_TRUE(window->DelayTimer()->isActive());
    window->close();
    EXPECT_FALSE(window->IsPlaying());
    EXPECT_FALSE(window->DelayTimer()->isActive());
    EXPECT_EQ(window->Player().index, 0);
    EXPECT_EQ(window->slider->value(), 0);
    EXPECT_EQ(window->Player().step, 2);
    EXPECT_EQ(window->Player().LineCount(), 13);
}

TEST_F(PlayerWindow, AFileLoadsWithoutCarriageReturnsOrATrailingLine)
{
    const QString path = folder.Write("program.nc", "G1 X1\r\nG1 X2\r\n\r\nG1 X3\r\n");
    prompts->AnswerText(path);
    window->LoadFile();
    EXPECT_EQ(window->Player().codeLines, QStringList({"G1 X1", "G1 X2", "G1 X3"}));

    // A program from another system writes its words with blanks: they are read as words.
    prompts->AnswerText(folder.Write("blanks.nc", "G1 X 1\nG1 X -2. (X 9)\n"));
    window->LoadFile();
    EXPECT_EQ(window->Player().codeLines, QStringList({"G1 X1", "G1 X-2. (X 9)"}));
    prompts->AnswerText(path);
    window->LoadFile();

    prompts->AnswerText(folder.FilePath("missing.nc"));
    window->LoadFile();
    EXPECT_EQ(window->Player().LineCount(), 3);
    EXPECT_TRUE(log.Contains("Failed to open file: "));

    // A program far larger than any real one is refused before it is read, with the reason,
    // and the loaded one stays.
    const QString large = folder.Write("large.nc", "G1 X4\nG1 X5\nG1 X6\nG1 X7\n");
    const auto kind = BoundedFile::Kind::Program;
    BoundedFile::SetLimitForTesting(kind, QFileInfo(large).size() - 1);
    prompts->Clear();
    prompts->AnswerText(large);
    window->LoadFile();
    const QString reason = VESK::FileTooLargeText(large, kind);
    BoundedFile::SetLimitForTesting(kind, 0);
    EXPECT_EQ(window->Player().LineCount(), 3);
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests()[1].messageKind, Prompts::MessageKind::Warning);
    EXPECT_EQ(prompts->Requests()[1].text, reason);
}

// Through the machine: the last line of a program moves the axes too.
TEST_F(HubTest, ThePlayerMovesTheMachineToTheLastLine)
{
    MotionNodeManager* hub = BuildXyza();
    VESK::myTimer* window = VESK::myTimer::getInstance();
    window->SetCodeList("G1 X1 Y1\nG1 X2 Y2\nG1 X3 Y4\n");
    window->loopButton->setChecked(false);
    window->PlayOrPause();
    for (int i = 0; i < 10 && window->IsPlaying(); ++i)
        window->PlayNextLine();
    EXPECT_FALSE(window->IsPlaying());
    EXPECT_NEAR(hub->FindAxis("X")->GetCurrentValue(), 3, 1e-4);
    EXPECT_NEAR(hub->FindAxis("Y")->GetCurrentValue(), 4, 1e-4);
}

} // namespace
