#include "LongWork.h"

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "Prompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace LongWork {

namespace {

// How often the view is brought up to date while a piece runs.
constexpr int kUpdateMs = 50;
// How long the GUI thread, waiting for a piece, goes at most without handling the window's
// events. A piece that ends sooner costs no turn of the event loop: a long job's thousands of
// short programs each had one per piece, and with them the view's redrawing.
constexpr int kBreathMs = 20;

// The progress of one piece: its share, and the action's stop flag.
class PieceProgress : public Progress
{
public:
    explicit PieceProgress(const std::atomic<bool>& stop) : m_stop(stop) {}

    void Report(double share) override
    {
        share = std::clamp(share, 0.0, 1.0);
        double seen = m_share.load();
        while (share > seen && !m_share.compare_exchange_weak(seen, share)) {
        }
    }
    bool StopRequested() const override { return m_stop.load(); }
    double Share() const { return m_share.load(); }

private:
    const std::atomic<bool>& m_stop;
    std::atomic<double> m_share{0.0};
};

// A part of a piece: its share mapped into the piece's.
class MappedProgress : public Progress
{
public:
    MappedProgress(Progress* parent, double begin, double end)
        : m_parent(parent), m_begin(begin), m_end(end)
    {
    }
    void Report(double share) override
    {
        m_parent->Report(m_begin + std::clamp(share, 0.0, 1.0) * (m_end - m_begin));
    }
    bool StopRequested() const override { return m_parent->StopRequested(); }

private:
    Progress* m_parent;
    double m_begin;
    double m_end;
};

void giveWayToTheWindow();

// The thread that runs the pieces of the running action one after the other, below the window's
// thread: made for the action's first piece, it ends with the action. A thread made for each
// piece cost each of a long job's thousands of short pieces more than its own work.
class Worker
{
public:
    Worker() : m_thread([this] { loop(); }) {}
    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Hands the task over; the last one handed over must have ended.
    void Start(std::function<void()> task)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_task = std::move(task);
            m_busy = true;
        }
        m_changed.notify_all();
    }

    // Waits up to ms for the task handed over last to end; whether it has.
    bool WaitFor(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                                  [this] { return !m_busy; });
    }

private:
    void loop()
    {
        giveWayToTheWindow();
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_quit || m_task; });
            if (m_quit)
                return;
            const std::function<void()> task = std::move(m_task);
            m_task = nullptr;
            lock.unlock();
            task();
            lock.lock();
            m_busy = false;
            m_changed.notify_all();
            // Wakes the GUI thread if it waits for events meanwhile.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_task;
    bool m_busy = false;
    bool m_quit = false;
    std::thread m_thread; // last: it runs once the rest is made
};

// The running action. GUI thread, except stop (read by the pieces).
struct State
{
    std::unique_ptr<View> view;
    int depth = 0;
    bool live = false; // the outermost action runs its pieces on workers and may be shown
    bool cancellable = true;
    QString title;
    QString step;
    std::atomic<bool> stop{false};
    int restoring = 0;
    double planned = 0;
    double done = 0;
    PieceProgress* piece = nullptr;
    double pieceWeight = 0;
    bool inPiece = false;
    bool shown = false;
    int asking = 0; // questions of the action open now
    bool shownBeforeAsking = false;
    QElapsedTimer clock;
    std::unique_ptr<QTimer> timer;
    QElapsedTimer breathed; // since the window's events were last handled
    std::unique_ptr<Worker> worker;
    std::vector<Listener*> listeners;
};

State& state()
{
    static State* s = new State;
    return *s;
}

thread_local Progress* t_current = nullptr;

int s_showAfterMs = ShowAfterMs;

bool onGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

double shareDone(const State& s)
{
    double done = s.done;
    if (s.piece)
        done += s.pieceWeight * s.piece->Share();
    if (s.planned > 0)
        return std::min(1.0, done / s.planned);
    return s.piece ? s.piece->Share() : 0.0;
}

void showView(State& s)
{
    // A cancel made before the view was shown is told now (one made from Show tells itself).
    const bool cancelling = s.stop.load() || s.restoring > 0;
    s.shown = true;
    s.view->Show(s.title, s.cancellable);
    if (cancelling)
        s.view->ShowCancelling();
}

// Shows the view once the action has run long enough, and brings it up to date. Not while a
// question of the action is open: the view would take the input the question needs.
void tick()
{
    State& s = state();
    if (!s.live || !s.view || s.asking > 0)
        return;
    if (!s.shown) {
        if (s.clock.elapsed() < s_showAfterMs)
            return;
        showView(s);
    }
    s.view->Update(shareDone(s), s.step);
}

// A handler that shows nothing: what the user was told before a cancel is not told again while
// the job is put back.
class SilentPrompts : public Prompts::PromptHandler
{
public:
    QMessageBox::StandardButton Message(const Prompts::MessageRequest& request) override
    {
        return Prompts::FallbackAnswer(request);
    }
    void Notice(const Prompts::MessageRequest&) override {}
    std::optional<QString> GetItem(const Prompts::ItemRequest&) override { return std::nullopt; }
    std::optional<QString> GetText(const Prompts::TextRequest&) override { return std::nullopt; }
    std::optional<double> GetDouble(const Prompts::NumberRequest&) override { return std::nullopt; }
    std::optional<int> GetInt(const Prompts::NumberRequest&) override { return std::nullopt; }
    QString GetOpenFileName(const Prompts::FileRequest&) override { return QString(); }
    QStringList GetOpenFileNames(const Prompts::FileRequest&) override { return QStringList(); }
    QString GetSaveFileName(const Prompts::FileRequest&) override { return QString(); }
    QString GetExistingDirectory(const Prompts::FileRequest&) override { return QString(); }
    QColor GetColor(const Prompts::ColorRequest&) override { return QColor(); }
    int RunDialog(QDialog&) override { return 0; }
};

std::unique_ptr<Prompts::PromptHandler>& promptsBeforeRestoring()
{
    static std::unique_ptr<Prompts::PromptHandler> handler;
    return handler;
}

// Runs the piece on this thread, with the action's stop flag when one runs.
bool runHere(const std::function<void()>& piece)
{
    State& s = state();
    if (t_current || s.depth == 0) {
        piece();
        return !Cancelled();
    }
    if (Cancelled())
        return false;
    PieceProgress progress(s.stop);
    t_current = &progress;
    try {
        piece();
    } catch (...) {
        t_current = nullptr;
        throw;
    }
    t_current = nullptr;
    return !Cancelled();
}

} // namespace

void SetShowAfterForTesting(int ms)
{
    s_showAfterMs = ms < 0 ? ShowAfterMs : ms;
}

Progress* Current()
{
    return t_current;
}

void Report(double share)
{
    if (t_current)
        t_current->Report(share);
}

bool StopRequested()
{
    return t_current && t_current->StopRequested();
}

Part::Part(double begin, double end) : m_previous(t_current)
{
    if (m_previous) {
        m_mapped = std::make_unique<MappedProgress>(m_previous, begin, end);
        t_current = m_mapped.get();
    }
}

Part::~Part()
{
    if (m_mapped)
        t_current = m_previous;
}

std::unique_ptr<View> InstallView(std::unique_ptr<View> view)
{
    std::unique_ptr<View> previous = std::move(state().view);
    state().view = std::move(view);
    return previous;
}

Action::Action(const QString& title, bool cancellable)
{
    State& s = state();
    if (s.depth++ > 0) {
        if (s.live)
            s.step = title;
        return;
    }
    m_outermost = true;
    s.live = s.view && onGuiThread();
    s.cancellable = cancellable;
    s.title = title;
    s.step.clear();
    s.stop = false;
    s.planned = 0;
    s.done = 0;
    s.shown = false;
    if (!s.live)
        return;
    s.clock.start();
    s.breathed.start();
    s.timer = std::make_unique<QTimer>();
    s.timer->setInterval(kUpdateMs);
    QObject::connect(s.timer.get(), &QTimer::timeout, &tick);
    s.timer->start();
    // Copied: a listener may remove itself when told.
    const std::vector<Listener*> listeners = s.listeners;
    for (Listener* listener : listeners)
        listener->ActionStarted();
}

Action::~Action()
{
    State& s = state();
    if (--s.depth > 0)
        return;
    if (s.live) {
        const bool cancelled = s.stop.load();
        const std::vector<Listener*> listeners = s.listeners;
        for (Listener* listener : listeners)
            listener->ActionEnded(cancelled);
        s.timer.reset();
        s.worker.reset();
        if (s.shown && s.view)
            s.view->Hide();
    }
    s.live = false;
    s.shown = false;
    s.stop = false;
    s.planned = 0;
    s.done = 0;
}

void Action::Plan(double weight)
{
    if (weight > 0)
        state().planned += weight;
}

bool Running()
{
    return state().depth > 0;
}

bool Live()
{
    const State& s = state();
    return s.depth > 0 && s.live;
}

bool Cancelled()
{
    const State& s = state();
    return s.depth > 0 && s.stop.load();
}

void Cancel()
{
    State& s = state();
    if (s.depth == 0 || !s.cancellable || s.restoring > 0 || s.stop.load())
        return;
    s.stop = true;
    if (s.shown && s.view)
        s.view->ShowCancelling();
}

namespace {

// The piece and the threads it starts (the conversion's workers inherit it) run a little below
// the window's thread: on a machine whose cores are all busy the window then still gets its turn
// at once when an event comes.
void giveWayToTheWindow()
{
#if defined(Q_OS_LINUX)
    constexpr int kNiceness = 5;
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kNiceness);
#endif
}

} // namespace

// Until the view shows, the user's input waits for the action's end: nothing may change the job
// under it.
static QEventLoop::ProcessEventsFlags eventsDuringWork(const State& s)
{
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (!s.shown)
        flags |= QEventLoop::ExcludeUserInputEvents;
    return flags;
}

void Breathe()
{
    State& s = state();
    if (!s.live || s.inPiece || s.depth == 0 || !onGuiThread())
        return;
    QCoreApplication::processEvents(eventsDuringWork(s));
    s.breathed.restart();
}

namespace {

// A piece asked for outside an action (or within a piece) runs at once; after a cancel it does not
// run. Otherwise it becomes the action's present step, and nothing is returned: the caller runs it
// as a piece of the action.
std::optional<bool> runOutsidePieces(State& s, const QString& step,
                                     const std::function<void()>& piece)
{
    if (!s.live || s.inPiece || !onGuiThread())
        return runHere(piece);
    if (Cancelled())
        return false;
    s.step = step;
    return std::nullopt;
}

} // namespace

bool Run(const QString& step, double weight, const std::function<void()>& piece)
{
    State& s = state();
    if (const std::optional<bool> ran = runOutsidePieces(s, step, piece))
        return *ran;
    PieceProgress progress(s.stop);
    s.piece = &progress;
    s.pieceWeight = std::max(0.0, weight);
    s.inPiece = true;
    Prompts::WorkerMessages messages;
    std::exception_ptr error;
    if (!s.worker)
        s.worker = std::make_unique<Worker>();
    s.worker->Start([&] {
        t_current = &progress;
        try {
            piece();
        } catch (...) {
            error = std::current_exception();
        }
        t_current = nullptr;
    });
    while (!s.worker->WaitFor(kBreathMs - int(s.breathed.elapsed()))) {
        QCoreApplication::processEvents(eventsDuringWork(s) | QEventLoop::WaitForMoreEvents);
        s.breathed.restart();
    }
    s.inPiece = false;
    s.piece = nullptr;
    s.done += s.pieceWeight;
    const bool completed = !Cancelled();
    if (completed && s.restoring == 0)
        messages.ShowMessages();
    if (error)
        std::rethrow_exception(error);
    return completed;
}

bool RunOverText(qsizetype length, const QString& step, const std::function<void()>& piece)
{
    return length <= ShortText ? RunShort(step, 0, piece) : Run(step, 0, piece);
}

bool RunShort(const QString& step, double weight, const std::function<void()>& piece)
{
    State& s = state();
    if (const std::optional<bool> ran = runOutsidePieces(s, step, piece))
        return *ran;
    // A piece asked for by this one runs within it, as in a piece of a worker.
    s.inPiece = true;
    try {
        runHere(piece);
    } catch (...) {
        s.inPiece = false;
        throw;
    }
    s.inPiece = false;
    s.done += std::max(0.0, weight);
    if (s.breathed.elapsed() >= kBreathMs) {
        QCoreApplication::processEvents(eventsDuringWork(s));
        s.breathed.restart();
    }
    return !Cancelled();
}

Restoring::Restoring()
{
    State& s = state();
    ++s.restoring;
    s.stop = false;
    if (s.restoring == 1)
        promptsBeforeRestoring() = Prompts::Install(std::make_unique<SilentPrompts>());
    if (s.shown && s.view)
        s.view->ShowCancelling();
}

Restoring::~Restoring()
{
    State& s = state();
    if (--s.restoring == 0)
        Prompts::Install(std::move(promptsBeforeRestoring()));
    s.stop = true;
}

bool IsRestoring()
{
    return state().restoring > 0;
}

Asking::Asking()
{
    State& s = state();
    m_active = s.live && s.depth > 0 && onGuiThread();
    if (!m_active || s.asking++ > 0)
        return;
    s.shownBeforeAsking = s.shown;
    if (s.shown && s.view) {
        s.view->Hide();
        s.shown = false;
    }
}

Asking::~Asking()
{
    State& s = state();
    if (!m_active || --s.asking > 0 || !s.live)
        return;
    if (s.shownBeforeAsking && s.view) {
        showView(s);
        s.view->Update(shareDone(s), s.step);
    } else {
        // The time the user took to answer is no work: the view waits for work that lasts again.
        s.clock.restart();
    }
    s.shownBeforeAsking = false;
}

bool Asking::ActionCancelled() const
{
    return m_active && Cancelled();
}

bool IsAsking()
{
    return state().asking > 0;
}

void AddListener(Listener* listener)
{
    std::vector<Listener*>& listeners = state().listeners;
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void RemoveListener(Listener* listener)
{
    std::vector<Listener*>& listeners = state().listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

} // namespace LongWork
