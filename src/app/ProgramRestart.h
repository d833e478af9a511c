#pragma once
#include <QString>

#include <functional>
#include <memory>

// Operations that replace data the running program has installed (a new machine description,
// an imported package, a reset kinematic chain) end the program and start it again, so that it
// reads everything afresh. They ask through this seam: production ends the event loop and main
// starts the new process once this one has released the single-instance guard (otherwise the
// new process would find the guard taken and refuse to run); tests install a double that
// records the request.
namespace ProgramRestart {

class Restarter
{
public:
    virtual ~Restarter() = default;
    virtual void Restart() = 0;
};

// Production: marks the restart as pending, closes every window (the main window's close
// handling runs as at any other end) and leaves the event loop.
class QuitAndRestart : public Restarter
{
public:
    void Restart() override;
};

// Asks the installed restarter to restart the program.
void Request();

// Asked before anything ends or restarts the program: the main window answers whether it may
// (the job saved, its changes discarded, or none to lose); false keeps the program running.
using EndCheck = std::function<bool()>;

// Installs the check of owner (the main window), replacing any other.
void SetEndCheck(const void* owner, EndCheck check);
// Removes the check when owner's is the one installed (a window going leaves a newer one's).
void ClearEndCheck(const void* owner);

// The check's answer; true when none is installed. Operations that restart the program ask it
// before they change anything.
bool MayEnd();

// Installs a restarter (null: the production one) and returns the previous one.
std::unique_ptr<Restarter> Install(std::unique_ptr<Restarter> restarter);

// True once the production restarter was asked.
bool Pending();

// Starts a program detached, in a working directory; true when it started.
using Launcher = std::function<bool(const QString& program, const QString& workingDirectory)>;

// Called by main after the event loop ended and the single-instance guard was released: when a
// restart is pending, starts the program's own executable without arguments, in the current
// directory, through launch (QProcess::startDetached when empty), and logs it. Returns whether a
// process was started.
bool StartPending(const Launcher& launch = Launcher());

// Forgets a pending restart (tests).
void ClearPendingForTesting();

} // namespace ProgramRestart
