/*
 * Keeps three pieces of process-wide state, the pending flag, the installed restarter and the end
 * check, and carries a restart from request to new process. A request only reaches the restarter;
 * the production one raises the flag and leaves the event loop, and the launch afterwards consumes
 * that flag.
 */
#include "ProgramRestart.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QProcess>

namespace ProgramRestart {

namespace {

bool& pending()
{
    static bool flag = false;
    return flag;
}

std::unique_ptr<Restarter>& installed()
{
    // Never deleted, so it can still be reached while other static objects are destroyed at exit.
    static auto* restarter = new std::unique_ptr<Restarter>(std::make_unique<QuitAndRestart>());
    return *restarter;
}

struct OwnedCheck
{
    const void* owner = nullptr;
    EndCheck check;
};

OwnedCheck& endCheck()
{
    static auto* check = new OwnedCheck;
    return *check;
}

} // namespace

void SetEndCheck(const void* owner, EndCheck check)
{
    endCheck() = OwnedCheck{owner, std::move(check)};
}

void ClearEndCheck(const void* owner)
{
    if (endCheck().owner == owner)
        endCheck() = OwnedCheck();
}

bool MayEnd()
{
    // A copy: the check may replace itself while it asks.
    const EndCheck check = endCheck().check;
    return !check || check();
}

void QuitAndRestart::Restart()
{
    pending() = true;
    qInfo() << "The program ends and starts again.";
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void Request()
{
    installed()->Restart();
}

std::unique_ptr<Restarter> Install(std::unique_ptr<Restarter> restarter)
{
    // Moved out first, since the assignment below would otherwise destroy the restarter the caller
    // is to receive.
    std::unique_ptr<Restarter> previous = std::move(installed());
    installed() = restarter ? std::move(restarter) : std::make_unique<QuitAndRestart>();
    return previous;
}

bool Pending()
{
    return pending();
}

bool StartPending(const Launcher& launch)
{
    if (!pending())
        return false;
    // Cleared before the launch, so one request gives at most one attempt: after a failed start a
    // second call returns false at once.
    pending() = false;
    const QString program = QCoreApplication::applicationFilePath();
    const QString folder = QDir::currentPath();
    const bool started =
        launch ? launch(program, folder) : QProcess::startDetached(program, QStringList(), folder);
    if (started)
        qInfo() << "Started the program again:" << program;
    else
        qWarning() << "Could not start the program again:" << program;
    return started;
}

void ClearPendingForTesting()
{
    pending() = false;
}

} // namespace ProgramRestart
