#pragma once
#include <QString>

#include <functional>
#include <memory>

// The long work of a user's action (opening a project, importing programs, regenerating a job
// after a coordinate system moved, writing the NC file) without a frozen window.
//
// The action keeps its order and its steps on the GUI thread, where the job tree, the scene and
// the dialogs live; only its heavy pure pieces (a conversion, reading a file, planning the NC
// output) are handed to a worker thread with Run. While a piece runs, the GUI thread keeps
// handling its events: the window repaints, and once the work has taken longer than ShowAfterMs
// the installed view shows the progress and offers Cancel, taking the input meanwhile (user
// input that arrives before goes through once the action is over). Cancel asks the running
// piece to stop and makes every later Run refuse; the action then puts the job back as it was
// (see Restoring).
//
// Without an installed view (the tests of the job tree, the benchmarks of single pieces) every
// piece runs at once on the calling thread, exactly as the code reads. GUI thread only, except
// Progress and the free functions that read the current one.
namespace LongWork {

// How long an action runs before the view shows it.
constexpr int ShowAfterMs = 500;
// The tests of whole actions shorten it (negative: ShowAfterMs again), so that a job small enough
// for a test shows its progress and can be cancelled half-way.
void SetShowAfterForTesting(int ms);

// What a running piece reports and how it learns that it should stop. Handed to the thread that
// runs the piece (Current); safe to use from any thread the piece starts.
class Progress
{
public:
    virtual ~Progress() = default;
    // The share of the piece done, 0 to 1; a share below one reported before is ignored.
    virtual void Report(double share) = 0;
    // Whether the user cancelled: the piece should stop soon, its result is not used.
    virtual bool StopRequested() const = 0;
};

// The progress of the piece this thread runs, or null (no action, or a thread of no piece).
Progress* Current();
// Current's Report and StopRequested; nothing without one.
void Report(double share);
bool StopRequested();

// A part of the running piece, which reports its own share from 0 to 1 as [begin, end] of the
// piece's. Nested parts map into each other. On the thread of the piece only.
class Part
{
public:
    Part(double begin, double end);
    ~Part();
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

private:
    Progress* m_previous;
    std::unique_ptr<Progress> m_mapped;
};

// What shows a running action and lets the user cancel it; the main window installs one.
class View
{
public:
    virtual ~View() = default;
    // The action has run for ShowAfterMs: from now on the view takes the user's input.
    virtual void Show(const QString& title, bool cancellable) = 0;
    // The share of the action done and the step it is at.
    virtual void Update(double share, const QString& step) = 0;
    // The user's cancel is being carried out: the job is being put back.
    virtual void ShowCancelling() = 0;
    // The action is over.
    virtual void Hide() = 0;
};

// Installs the view (null: none); returns the one installed before.
std::unique_ptr<View> InstallView(std::unique_ptr<View> view);

// One user action, from its start to its end; made on the stack by the code that carries it
// out. An action made while another runs is a part of that one (its title becomes the step
// shown).
class Action
{
public:
    // cancellable: whether the user may cancel it (the code that makes it then puts the job back
    // when Cancelled says so).
    explicit Action(const QString& title, bool cancellable = true);
    ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // More planned work: the sum of the weights the action's pieces will be given.
    static void Plan(double weight);
    // Whether this is the user's action itself, not a part of one.
    bool Outermost() const { return m_outermost; }

private:
    bool m_outermost = false;
};

// Whether an action runs.
bool Running();
// Whether an action runs with a view: its pieces run on workers and the user may cancel it.
bool Live();
// Whether the running action was cancelled (false without one, and while it is put back).
bool Cancelled();
// The user's cancel of the running action (the view calls it; also tests).
void Cancel();

// Runs the piece. During an action and with a view installed it runs on a worker thread while
// the GUI thread handles its events; otherwise here, at once. weight: its part of the planned
// work; step: what the view shows meanwhile. Messages the piece asks the prompt facade to show
// from its thread are shown once it ends, in their order (dropped when the action was
// cancelled); an exception it throws is thrown again here. False when the action was cancelled
// (then the piece may have stopped early, and a piece asked for after the cancel does not run).
bool Run(const QString& step, double weight, const std::function<void()>& piece);

// The longest text (in characters) a piece that reads it once through (a tool path drawn, its
// travel limits checked, a program put into the project) is known to end within a few
// milliseconds: such a piece may be run with RunShort.
constexpr qsizetype ShortText = 256 * 1024;

// As Run, for a piece the caller knows to be short (a part's program of a few hundred lines
// converted, a text up to ShortText read): it runs here at once, counted as Run counts it, and
// the window's events are handled after it once they have waited their turn. Handed to a worker,
// each of a long job's thousands of short pieces cost a hand-over between threads, more than its
// work. Messages it asks for are shown as it asks.
bool RunShort(const QString& step, double weight, const std::function<void()>& piece);
// A piece that reads a text of the given length once through: RunShort up to ShortText, Run
// beyond.
bool RunOverText(qsizetype length, const QString& step, const std::function<void()>& piece);

// Lets the GUI thread handle the events that came in while it worked on the action's own steps
// (the window repaints, timers run), as it does while a piece runs: a step of the GUI thread's that
// takes long (taking a job down, setting up its machine) is cut into slices with it. Only during
// an action with a view, on the GUI thread, outside a piece; nothing otherwise.
void Breathe();

// While one lives, the cancelled action's own code puts the job back: Run runs its pieces again
// (Cancelled is false), the view shows that the job is being put back, and no message is shown
// (the user has seen them all once). Made only after a cancel.
class Restoring
{
public:
    Restoring();
    ~Restoring();
    Restoring(const Restoring&) = delete;
    Restoring& operator=(const Restoring&) = delete;
};

// Whether the job is being put back.
bool IsRestoring();

// A question of the running action asked on the GUI thread (a message box, a file dialog, any
// dialog the user must answer before the action goes on), made by the prompt facade around it.
// While one lives the view steps aside: a question stacked under the progress window, which takes
// the input while it is shown, could be neither seen nor answered. The view comes back once the
// question is answered (at once when it was shown before; otherwise after ShowAfterMs of further
// work). Nothing outside an action with a view.
class Asking
{
public:
    Asking();
    ~Asking();
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

    // Whether the user cancelled the action: it asks nothing more, the question is answered as
    // cancelled without being shown.
    bool ActionCancelled() const;

private:
    bool m_active = false;
};

// Whether a question of the running action is open (see Asking).
bool IsAsking();

// Told when a user's action starts and when it ends (after the job was put back, when it was
// cancelled). Not owned; a listener removes itself before it goes.
class Listener
{
public:
    virtual ~Listener() = default;
    virtual void ActionStarted() = 0;
    // cancelled: the user cancelled the action (and the job was put back).
    virtual void ActionEnded(bool cancelled) = 0;
};
void AddListener(Listener* listener);
void RemoveListener(Listener* listener);

} // namespace LongWork
