// The restart seam: production ends the event loop and starts the program once main asks, a
// double records the request instead.
#include "ProgramRestart.h"
#include "RecordingRestarter.h"
#include "LogCapture.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Stands in for the real launcher: it records what it was asked to start and answers with the
// result set by the test.
struct Launch
{
    int calls = 0;
    QString program;
    QString folder;
    bool result = true;

    ProgramRestart::Launcher launcher()
    {
        // The lambda keeps a pointer to this Launch, which must therefore outlive it and stay in
        // place.
        return [this](const QString& p, const QString& f) {
            ++calls;
            program = p;
            folder = f;
            return result;
        };
    }
};

} // namespace

TEST(ProgramRestart, NothingStartsUnlessARestartWasAsked)
{
    // The pending request is shared by the whole process, so one left by an earlier test has to be
    // cleared first.
    ProgramRestart::ClearPendingForTesting();
    Launch launch;
    EXPECT_FALSE(ProgramRestart::StartPending(launch.launcher()));
    EXPECT_EQ(launch.calls, 0);
}

TEST(ProgramRestart, ARequestEndsTheEventLoopAndMainStartsTheProgramOnce)
{
    ProgramRestart::ClearPendingForTesting();
    QWidget window;
    window.show();
    // The zero timer fires once exec is running, so the request has a loop to end.
    QTimer::singleShot(0, [] { ProgramRestart::Request(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(ProgramRestart::Pending());

    Launch launch;
    LogCapture log;
    EXPECT_TRUE(ProgramRestart::StartPending(launch.launcher()));
    EXPECT_EQ(launch.calls, 1);
    EXPECT_EQ(launch.program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(launch.folder, QDir::currentPath());
    EXPECT_TRUE(log.Contains(QStringLiteral("Started the program again")));
    // The first start used up the request, so a second call launches nothing and the count stays
    // at 1.
    EXPECT_FALSE(ProgramRestart::StartPending(launch.launcher()));
    EXPECT_EQ(launch.calls, 1);
}

TEST(ProgramRestart, AStartThatFailsIsLogged)
{
    ProgramRestart::ClearPendingForTesting();
    QTimer::singleShot(0, [] { ProgramRestart::Request(); });
    QApplication::exec();
    Launch launch;
    launch.result = false;
    LogCapture log;
    EXPECT_FALSE(ProgramRestart::StartPending(launch.launcher()));
    EXPECT_TRUE(log.Contains(QStringLiteral("Could not start the program again")));
}

TEST(ProgramRestart, AnInstalledRestarterTakesTheRequest)
{
    ProgramRestart::ClearPendingForTesting();
    {
        // The recorder takes requests only within this block. Request needs no event loop here,
        // and nothing is left pending afterwards.
        ScopedRestartRecorder restarts;
        ProgramRestart::Request();
        EXPECT_EQ(restarts.Count(), 1);
    }
    EXPECT_FALSE(ProgramRestart::Pending());
}
