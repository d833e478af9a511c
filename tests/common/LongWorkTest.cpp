// Long work of an action: its pieces on a worker thread while the GUI thread keeps handling its
// events, the view shown only for work that lasts, the user's cancel stopping the running piece
// and refusing the next ones, the job put back without the messages told before, and the
// messages of a piece's thread shown afterwards on the GUI thread.
#include "LongWork.h"

#include "RecordingPrompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Records what the action asked of its view; can cancel when shown.
class FakeView : public LongWork::View
{
public:
    struct Seen
    {
        int shown = 0;
        int hidden = 0;
        int cancelling = 0;
        QString title;
        bool cancellable = false;
        std::vector<double> shares;
        QStringList steps;
    };

    explicit FakeView(Seen& seen, bool cancelWhenShown = false)
        : m_seen(seen), m_cancelWhenShown(cancelWhenShown)
    {
    }
    void Show(const QString& title, bool cancellable) override
    {
        ++m_seen.shown;
        m_seen.title = title;
        m_seen.cancellable = cancellable;
        if (m_cancelWhenShown)
            LongWork::Cancel();
    }
    void Update(double share, const QString& step) override
    {
        m_seen.shares.push_back(share);
        if (m_seen.steps.isEmpty() || m_seen.steps.last() != step)
            m_seen.steps.append(step);
    }
    void ShowCancelling() override { ++m_seen.cancelling; }
    void Hide() override { ++m_seen.hidden; }

private:
    Seen& m_seen;
    bool m_cancelWhenShown;
};

// Waits on the piece's thread until the GUI thread has done what it was asked, or gives up.
bool waitFor(const std::atomic<bool>& flag, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A piece that runs until it is asked to stop (or gives up after five seconds).
void untilStopped()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!LongWork::StopRequested() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class LongWorkTest : public ::testing::Test
{
protected:
    void Install(bool cancelWhenShown = false)
    {
        LongWork::InstallView(std::make_unique<FakeView>(seen, cancelWhenShown));
    }
    ~LongWorkTest() override
    {
        LongWork::InstallView(nullptr);
        LongWork::SetShowAfterForTesting(-1);
    }

    FakeView::Seen seen;
    ScopedPrompts prompts;
};

TEST_F(LongWorkTest, WithoutAViewEveryPieceRunsAtOnceOnTheCallingThread)
{
    const LongWork::Action action(QStringLiteral("Open"));
    std::thread::id ran;
    EXPECT_TRUE(
        LongWork::Run(QStringLiteral("read"), 1, [&] { ran = std::this_thread::get_id(); }));
    EXPECT_EQ(ran, std::this_thread::get_id());
    EXPECT_FALSE(LongWork::Cancelled());
}

TEST_F(LongWorkTest, APieceRunsOnAWorkerWhileTheGuiThreadHandlesItsEvents)
{
    Install();
    const LongWork::Action action(QStringLiteral("Open"));
    std::atomic<bool> timerFired{false};
    QTimer::singleShot(0, [&] { timerFired = true; });
    std::thread::id ran;
    bool sawTimer = false;
    ASSERT_TRUE(LongWork::Run(QStringLiteral("read"), 1, [&] {
        ran = std::this_thread::get_id();
        sawTimer = waitFor(timerFired);
    }));
    EXPECT_NE(ran, std::this_thread::get_id());
    EXPECT_TRUE(sawTimer) << "the GUI thread did not handle its events while the piece ran";
}

#if defined(Q_OS_LINUX)
// The pieces of an action go one after the other to one thread beside the window's: a thread of
// its own for each cost each of a long job's thousands of short pieces more than its work.
TEST_F(LongWorkTest, ThePiecesOfAnActionRunOnOneThreadBesideTheWindows)
{
    const auto thread = [] { return long(syscall(SYS_gettid)); };
    Install();
    std::vector<long> ran;
    {
        const LongWork::Action action(QStringLiteral("Open"));
        for (int piece = 0; piece < 3; ++piece)
            ASSERT_TRUE(
                LongWork::Run(QStringLiteral("convert"), 1, [&] { ran.push_back(thread()); }));
    }
    const LongWork::Action next(QStringLiteral("Open"));
    ASSERT_TRUE(LongWork::Run(QStringLiteral("convert"), 1, [&] { ran.push_back(thread()); }));
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_NE(ran[0], thread());
    EXPECT_EQ(ran[1], ran[0]);
    EXPECT_EQ(ran[2], ran[0]);
    EXPECT_NE(ran[3], thread());
}
#endif

// The window's events are handled while a piece runs, but a short piece costs no turn of the
// event loop of its own: a timer that fires at every turn fires far fewer times than a hundred
// short pieces (it fired at each, several times).
TEST_F(LongWorkTest, ShortPiecesCostNoTurnOfTheEventLoopEach)
{
    Install();
    const LongWork::Action action(QStringLiteral("Open"));
    int turns = 0;
    QTimer everyTurn;
    everyTurn.setInterval(0);
    QObject::connect(&everyTurn, &QTimer::timeout, [&turns] { ++turns; });
    everyTurn.start();
    constexpr int kPieces = 100;
    for (int piece = 0; piece < kPieces; ++piece)
        ASSERT_TRUE(LongWork::Run(QStringLiteral("convert"), 1, [] {}));
    EXPECT_LT(turns, kPieces / 2);
}

// A piece known to be short runs here at once (a piece it asks for runs within it), is counted in
// the share shown as any piece, and the window's events get their turn after it.
TEST_F(LongWorkTest, AShortPieceRunsHereAndCountsAsAPiece)
{
    Install();
    LongWork::SetShowAfterForTesting(0);
    {
        const LongWork::Action action(QStringLiteral("Open"));
        LongWork::Action::Plan(2);
        std::thread::id ran;
        std::thread::id inner;
        ASSERT_TRUE(LongWork::RunShort(QStringLiteral("convert"), 1, [&] {
            ran = std::this_thread::get_id();
            LongWork::Run(QString(), 0, [&] { inner = std::this_thread::get_id(); });
            // Past the view's first update.
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        }));
        EXPECT_EQ(ran, std::this_thread::get_id());
        EXPECT_EQ(inner, ran);
        ASSERT_EQ(seen.shown, 1) << "the window's events did not get their turn";
        EXPECT_DOUBLE_EQ(seen.shares.back(), 0.5);
        EXPECT_EQ(seen.steps.last(), "convert");

        LongWork::Cancel();
        bool ranAfterCancel = false;
        EXPECT_FALSE(
            LongWork::RunShort(QStringLiteral("convert"), 1, [&] { ranAfterCancel = true; }));
        EXPECT_FALSE(ranAfterCancel);
    }
    LongWork::SetShowAfterForTesting(-1);
}

// A long step of the GUI thread's own is cut into slices: between them the window's events are
// handled during an action with a view, and never outside one (a test or a tool without a window
// runs its steps as they are written).
TEST_F(LongWorkTest, BreathingHandlesTheWindowsEventsOnlyDuringAnActionWithAView)
{
    const auto breathes = [] {
        auto fired = std::make_shared<bool>(false);
        QTimer::singleShot(0, [fired] { *fired = true; });
        LongWork::Breathe();
        const bool handled = *fired;
        QCoreApplication::processEvents(); // the timer goes before the next case
        return handled;
    };
    EXPECT_FALSE(breathes()) << "no action";
    {
        const LongWork::Action action(QStringLiteral("Open"));
        EXPECT_FALSE(breathes()) << "an action without a view";
    }
    Install();
    EXPECT_FALSE(breathes()) << "a view without an action";
    const LongWork::Action action(QStringLiteral("Open"));
    EXPECT_TRUE(breathes());
}

#if defined(Q_OS_LINUX)
// The work beside the window, and the threads it starts, gives way to the window's thread when
// every core is busy.
TEST_F(LongWorkTest, APieceAndTheThreadsItStartsRunBelowTheWindowsThread)
{
    const auto niceness = [] { return getpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid))); };
    const int window = niceness();
    Install();
    const LongWork::Action action(QStringLiteral("Open"));
    int piece = window;
    int started = window;
    ASSERT_TRUE(LongWork::Run(QStringLiteral("convert"), 1, [&] {
        piece = niceness();
        std::thread([&] { started = niceness(); }).join();
    }));
    EXPECT_GT(piece, window);
    EXPECT_EQ(started, piece);
    EXPECT_EQ(niceness(), window);
}
#endif

TEST_F(LongWorkTest, TheViewShowsOnlyWorkThatLastsAndGoesAtTheEnd)
{
    Install();
    {
        const LongWork::Action action(QStringLiteral("Quick"));
        LongWork::Run(QStringLiteral("short"), 1,
                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    }
    EXPECT_EQ(seen.shown, 0);
    {
        const LongWork::Action action(QStringLiteral("Long"), false);
        LongWork::Run(QStringLiteral("long"), 1, [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(LongWork::ShowAfterMs + 300));
        });
        EXPECT_EQ(seen.shown, 1);
        EXPECT_EQ(seen.title, "Long");
        EXPECT_FALSE(seen.cancellable);
        EXPECT_EQ(seen.hidden, 0);
    }
    EXPECT_EQ(seen.hidden, 1);
}

TEST_F(LongWorkTest, CancelStopsTheRunningPieceAndRefusesTheNextUntilTheActionEnds)
{
    Install(true);
    {
        const LongWork::Action action(QStringLiteral("Import"));
        bool stopped = false;
        EXPECT_FALSE(LongWork::Run(QStringLiteral("first"), 1, [&] {
            untilStopped();
            stopped = LongWork::StopRequested();
        }));
        EXPECT_TRUE(stopped);
        EXPECT_TRUE(LongWork::Cancelled());
        EXPECT_EQ(seen.cancelling, 1);
        bool ran = false;
        EXPECT_FALSE(LongWork::Run(QStringLiteral("second"), 1, [&] { ran = true; }));
        EXPECT_FALSE(ran);
    }
    EXPECT_FALSE(LongWork::Cancelled());
    const LongWork::Action next(QStringLiteral("Next"));
    EXPECT_TRUE(LongWork::Run(QStringLiteral("again"), 1, [] {}));
}

TEST_F(LongWorkTest, AnActionThatMayNotBeCancelledIgnoresTheCancel)
{
    Install(true);
    const LongWork::Action action(QStringLiteral("Put back"), false);
    EXPECT_TRUE(LongWork::Run(QStringLiteral("long"), 1, [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(LongWork::ShowAfterMs + 200));
    }));
    EXPECT_FALSE(LongWork::Cancelled());
}

TEST_F(LongWorkTest, WhileTheJobIsPutBackPiecesRunAgainAndNothingIsSaid)
{
    Install(true);
    const LongWork::Action action(QStringLiteral("Open"));
    LongWork::Run(QStringLiteral("convert"), 1, &untilStopped);
    ASSERT_TRUE(LongWork::Cancelled());
    {
        const LongWork::Restoring restoring;
        EXPECT_FALSE(LongWork::Cancelled());
        EXPECT_TRUE(LongWork::IsRestoring());
        bool ran = false;
        EXPECT_TRUE(LongWork::Run(QStringLiteral("again"), 1, [&] { ran = true; }));
        EXPECT_TRUE(ran);
        Prompts::Warning(nullptr, QStringLiteral("Arc"), QStringLiteral("told before"));
    }
    EXPECT_TRUE(prompts->Requests().empty());
    EXPECT_TRUE(LongWork::Cancelled());
    Prompts::Warning(nullptr, QStringLiteral("After"), QStringLiteral("told"));
    EXPECT_EQ(prompts->Requests().size(), 1u);
}

TEST_F(LongWorkTest, MessagesOfAPieceAreShownAfterItInTheirOrderAndDroppedAfterACancel)
{
    Install();
    {
        const LongWork::Action action(QStringLiteral("Open"));
        LongWork::Run(QStringLiteral("convert"), 1, [] {
            Prompts::Critical(nullptr, QStringLiteral("Error"), QStringLiteral("first"));
            Prompts::Warning(nullptr, QStringLiteral("Warning"), QStringLiteral("second"));
        });
    }
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests()[0].text, "first");
    EXPECT_EQ(prompts->Requests()[1].text, "second");

    prompts->Clear();
    LongWork::Cancel(); // no action: nothing to cancel
    const LongWork::Action action(QStringLiteral("Open"));
    LongWork::Run(QStringLiteral("convert"), 1, [] {
        Prompts::Critical(nullptr, QStringLiteral("Error"), QStringLiteral("late"));
        // The user cancels now.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { LongWork::Cancel(); }, Qt::QueuedConnection);
        untilStopped();
    });
    EXPECT_TRUE(prompts->Requests().empty());
}

TEST_F(LongWorkTest, AnExceptionOfAPieceReachesTheCaller)
{
    Install();
    const LongWork::Action action(QStringLiteral("Open"));
    EXPECT_THROW(
        LongWork::Run(QStringLiteral("read"), 1, [] { throw std::runtime_error("no memory"); }),
        std::runtime_error);
}

// Lets the GUI thread handle its events for a while, as a dialog's own loop does while it waits.
void handleEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A question of the action asked on the GUI thread: the progress view, which takes the input
// while it is shown, steps aside for as long as the question is open, however long the action
// has run, and comes back as soon as it is answered; one asked before the view came up does not
// bring it up, and the time the user took is not counted as work.
TEST_F(LongWorkTest, TheViewStepsAsideWhileAQuestionOfTheActionIsOpen)
{
    Install();
    LongWork::SetShowAfterForTesting(0);
    {
        const LongWork::Action action(QStringLiteral("Open"));
        LongWork::Run(QStringLiteral("read"), 1,
                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
        ASSERT_EQ(seen.shown, 1);
        {
            const LongWork::Asking asking;
            EXPECT_TRUE(LongWork::IsAsking());
            EXPECT_EQ(seen.hidden, 1) << "the view stays over the question";
            handleEventsFor(300);
            EXPECT_EQ(seen.shown, 1) << "the view came back over the open question";
        }
        EXPECT_FALSE(LongWork::IsAsking());
        EXPECT_EQ(seen.shown, 2) << "the view does not come back once the question is answered";
    }
    EXPECT_EQ(seen.hidden, 2);

    LongWork::SetShowAfterForTesting(-1);
    seen = FakeView::Seen{};
    {
        const LongWork::Action action(QStringLiteral("Generate"));
        {
            const LongWork::Asking asking;
            handleEventsFor(LongWork::ShowAfterMs + 200);
        }
        EXPECT_EQ(seen.shown, 0) << "the view came up over the question asked first";
        LongWork::Run(QStringLiteral("plan"), 1,
                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
        EXPECT_EQ(seen.shown, 0) << "the time taken to answer was counted as work";
    }
}

// Outside an action a question is only a question; after the user's cancel the action asks
// nothing more (the facade then shows no dialog and answers as cancelled), while the job it put
// back is not a cancel of its own.
TEST_F(LongWorkTest, ACancelledActionAsksNothingMore)
{
    {
        const LongWork::Asking asking;
        EXPECT_FALSE(asking.ActionCancelled());
        EXPECT_FALSE(LongWork::IsAsking()) << "no action";
    }
    Install(true);
    LongWork::SetShowAfterForTesting(0);
    const LongWork::Action action(QStringLiteral("Open"));
    {
        const LongWork::Asking asking;
        EXPECT_FALSE(asking.ActionCancelled());
    }
    LongWork::Run(QStringLiteral("convert"), 1, &untilStopped);
    ASSERT_TRUE(LongWork::Cancelled());
    {
        const LongWork::Asking asking;
        EXPECT_TRUE(asking.ActionCancelled());
    }
}

TEST_F(LongWorkTest, TheShareShownFollowsThePlannedWorkAndItsParts)
{
    Install();
    const LongWork::Action action(QStringLiteral("Regenerate"));
    LongWork::Action::Plan(4);
    for (int piece = 0; piece < 3; ++piece)
        LongWork::Run(QStringLiteral("item"), 1, [] {});
    LongWork::Run(QStringLiteral("last"), 1, [] {
        const LongWork::Part second(0.5, 1.0);
        const LongWork::Part half(0.0, 0.5);
        LongWork::Report(1.0); // half of the second half: 0.75 of the piece
        std::this_thread::sleep_for(std::chrono::milliseconds(LongWork::ShowAfterMs + 200));
    });
    ASSERT_FALSE(seen.shares.empty());
    // Three pieces done and three quarters of the fourth.
    EXPECT_DOUBLE_EQ(seen.shares.back(), (3 + 0.75) / 4);
    EXPECT_EQ(seen.steps.last(), "last");
}

} // namespace
