// Long work in the real main window on the sample gantry GantryAC5 (chain X->Y->Z->C->A): a
// project of one ISO item of 1,000,000 program lines, a five-axis finishing job as CAM systems
// write it (header and comments, rapid approaches, plunges, zig-zag rows of 0.5 mm G1 steps at
// 8 m/min over a curved surface with the head tilting and turning, a radius arc at the end of
// every row, feed changes, retracts; tools/ncgen), about an hour of machining. Every line moves
// five axes, so nothing is cheap to convert, check, draw or post-process. The actions, as the
// user runs them:
//   open      File > Open of the project (open_1e6_ms);
//   move      the item's user coordinate system moved: the item regenerated;
//   generate  File > Generate NC with the shipped template "Plain": the project saved, the job
//             planned, the NC file written;
//   import    a new job, the program file brought in by the multi-file import: Accept.
// Each action is also cancelled half-way, with the progress window's Cancel button pressed once
// its bar is half full: cancel_<action>_ms is the time from the click to the action's end (the
// progress window gone, the job put back as it was, the window's thread back in its event loop),
// and the job afterwards must be the one before (its items, their code, the system's place, the
// NC file written before); cancel_ms is the longest of the four. The open is cancelled over the
// imported job, the import over a job that holds the program once already.
// longest_gui_stall_ms is the longest time the GUI thread did not come back to its event loop
// during open, move, import and generate (a timer of 1 ms is late by that much); peak_mb the
// largest resident memory of the process during them.
// Last lines: cancel_open_ms=<n> cancel_import_ms=<n> cancel_move_ms=<n> cancel_generate_ms=<n>,
// then open_1e6_ms=<n> longest_gui_stall_ms=<n> peak_mb=<n> cancel_ms=<n>
#include "BenchSupport.h"
#include "CodeManagerItem.h"
#include "Corvanta.h"
#include "IsoItem.h"
#include "LongJobProject.h"
#include "MemoryReuse.h"
#include "MotionNodeManager.h"
#include "MultiImportIsoCode.h"
#include "ProgramFolder.h"
#include "ProgressWindow.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "TreeWidgetManager.h"
#include "UserPostProcessor.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "WorkCoordinateSystem.h"
#include "userCoordinateSystem.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int kProgramLines = 1000000;

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The largest resident memory of the process since the last reset, in MB.
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Starts the next measure of peakMb from the memory resident now.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// How late a 1 ms timer of the GUI thread gets: the longest time the thread did not come back
// to its event loop while the meter runs (the action's own start and end included).
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    double Measure(const std::function<void()>& action)
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
        action();
        tick();
        m_timer.stop();
        return m_longest;
    }

private:
    void tick()
    {
        const double now = elapsedMs(m_clock);
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

struct Phase
{
    double ms = 0;
    double stallMs = 0;
    double peakMb = 0;
};

Phase run(StallMeter& meter, const std::function<void()>& action)
{
    Phase phase;
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    phase.stallMs = meter.Measure(action);
    phase.ms = elapsedMs(timer);
    phase.peakMb = peakMb();
    return phase;
}

// Runs the action and presses the progress window's Cancel once its bar is half full; the time
// from the press to the action's end and the window's events waiting then handled (the redraw
// of the job put back among them), -1 when the bar never got there.
double cancelHalfWay(Corvanta& window, const std::function<void()>& action)
{
    ProgressWindow* progress = window.Progress();
    QElapsedTimer clock;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!clock.isValid() && progress->isVisible() &&
            progress->Bar()->value() * 2 >= progress->Bar()->maximum()) {
            clock.start();
            progress->CancelButton()->click();
        }
    });
    watch.start();
    action();
    watch.stop();
    QCoreApplication::processEvents();
    return clock.isValid() ? elapsedMs(clock) : -1;
}

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

QString describe(const UserTopItem* top)
{
    if (!top || top->childCount() == 0)
        return QStringLiteral("no item");
    const auto* item = static_cast<const VESK::CodeManagerItem*>(top->child(0));
    return QStringLiteral("%1 items, the first with %2 lines of time-optimal code%3")
        .arg(top->childCount())
        .arg(item->IsoCode.count(QLatin1Char('\n')))
        .arg(item->IsFailed() ? QStringLiteral(" (FAILED)") : QString());
}

// What the shown job holds: its items, the first one's code, and the system's place.
QString jobState(const UserTopItem* top, const userCoordinateSystem* ucs)
{
    QString state = describe(top);
    if (top && top->childCount() > 0) {
        const auto* item = static_cast<const VESK::CodeManagerItem*>(top->child(0));
        state += QLatin1Char(' ') +
                 QString::fromLatin1(QCryptographicHash::hash(item->IsoCode.toUtf8(),
                                                              QCryptographicHash::Sha1)
                                         .toHex());
    }
    const SbVec3f origin = ucs->Origin();
    return state + QStringLiteral(" at %1 %2 %3").arg(origin[0]).arg(origin[1]).arg(origin[2]);
}

// Cancels the action half-way and tells how long it took to end and whether the job is the same.
double cancelled(Corvanta& window, const char* name, const std::function<QString()>& state,
                 const std::function<void()>& action)
{
    const QString before = state();
    const double ms = cancelHalfWay(window, action);
    std::printf("cancelled %s: %.0f ms from the click to its end (%s)\n", name, ms,
                state() == before ? "the same job" : "A DIFFERENT JOB");
    std::fflush(stdout);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    MemoryReuse::KeepLargeBlocksInHeap();
    qInstallMessageHandler(BenchSupport::QuietLog);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    const int lines = BenchSupport::PositiveOption(argc, argv, "--lines", kProgramLines);
    QApplication app(argc, argv);
    ScopedPrompts prompts;
    TempProgramFolder folder({QStringLiteral("language"), QStringLiteral("data"),
                              QStringLiteral("data.ini"), QStringLiteral("Corvanta3.3.0.5.rc"),
                              QStringLiteral("machineSample"), QStringLiteral("ChainSawLib"),
                              QStringLiteral("UserPostProcessor"),
                              QStringLiteral("automaticFixtures")});
    QDir::setCurrent(folder.Path());
    auto window = std::make_unique<Corvanta>(folder.FilePath("machineSample/GantryAC5.xml"));
    LongJobProject::InstallFinishingTool();
    const ToolData tool(*VESK::ToolsManager::getInstance()->GetInstalledTools().first());
    VESK::UserPostProcessor::getInstance()->SetCurrentTemplate(QStringLiteral("Plain"));

    const QString program = LongJobProject::FinishingProgram(lines);
    const QString programFile = folder.Write(QStringLiteral("cam/finish.NC"), program.toLatin1());
    const QString projectFile = folder.FilePath(QStringLiteral("finish.vesk"));
    {
        QFile file(projectFile);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(LongJobProject::WithIsoItem(window->ProjectToJson(), program, tool))
                       .toJson());
    }
    UserTopItem* top = window->ProgramTree()->GetRoot()->FindUserTopItem(QStringLiteral("G54"));
    StallMeter meter;
    double peak = 0;
    const auto notePeak = [&peak] { peak = std::max(peak, peakMb()); };

    const Phase open = run(meter, [&] { window->OpenFile(projectFile); });
    notePeak();
    std::printf("open: %.0f ms, longest stall %.0f ms, peak %.0f MB, %s\n", open.ms, open.stallMs,
                open.peakMb, qPrintable(describe(top)));
    std::fflush(stdout);

    userCoordinateSystem* ucs =
        window->Hub()->FindWorkCoordinateSystem(QStringLiteral("G54"))->ucsList.first();
    const SbVec3f origin = ucs->Origin();
    const auto job = [&] { return jobState(top, ucs); };
    const double cancelMove = cancelled(*window, "move", job, [&] {
        ucs->setTranslation(origin + SbVec3f(15, -10, 5));
    });
    const Phase move = run(meter, [&] { ucs->setTranslation(origin + SbVec3f(15, -10, 5)); });
    notePeak();
    std::printf("move: %.0f ms, longest stall %.0f ms, peak %.0f MB, %s\n", move.ms, move.stallMs,
                move.peakMb, qPrintable(describe(top)));
    std::fflush(stdout);

    const QString ncFile = folder.DocumentsPath() + QStringLiteral("/finish.nc");
    const Phase generate = run(meter, [&] { window->GenerateIsoCode(); });
    notePeak();
    std::printf("generate: %.0f ms, longest stall %.0f ms, peak %.0f MB, NC file of %lld bytes\n",
                generate.ms, generate.stallMs, generate.peakMb,
                static_cast<long long>(QFileInfo(ncFile).size()));
    std::fflush(stdout);

    // A Generate cancelled half-way leaves the NC file written before.
    const double cancelGenerate =
        cancelled(*window, "generate", [&] { return job() + QString::fromLatin1(fileDigest(ncFile).toHex()); },
                  [&] { window->GenerateIsoCode(); });

    // The import as the user runs it: the top item's menu entry opens the multi-file import,
    // Import reads the file, Accept hands it to the top item.
    window->ResetProject();
    LongJobProject::InstallFinishingTool();
    const auto importProgram = [&](const std::function<void(const std::function<void()>&)>& accept) {
        MultiImportIsoCode* dialog = LongJobProject::OpenImport(*top);
        if (!dialog) {
            std::fprintf(stderr, "the multi-file import did not open\n");
            std::exit(1);
        }
        prompts->AnswerFiles({programFile});
        dialog->ImportButton()->click();
        accept([dialog] { dialog->AcceptButton()->click(); });
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    Phase import;
    importProgram([&](const std::function<void()>& accept) { import = run(meter, accept); });
    notePeak();
    std::printf("import: %.0f ms, longest stall %.0f ms, peak %.0f MB, %s\n", import.ms,
                import.stallMs, import.peakMb, qPrintable(describe(top)));
    std::fflush(stdout);

    double cancelImport = -1;
    importProgram([&](const std::function<void()>& accept) {
        cancelImport = cancelled(*window, "import", job, accept);
    });

    // The open of the project cancelled half-way over the imported job.
    const double cancelOpen =
        cancelled(*window, "open", job, [&] { window->OpenFile(projectFile); });

    const double stall = std::max({open.stallMs, move.stallMs, generate.stallMs, import.stallMs});
    peak = std::max({open.peakMb, move.peakMb, generate.peakMb, import.peakMb});
    std::printf("cancel_open_ms=%.0f cancel_import_ms=%.0f cancel_move_ms=%.0f "
                "cancel_generate_ms=%.0f\n",
                cancelOpen, cancelImport, cancelMove, cancelGenerate);
    std::printf("open_1e6_ms=%.0f longest_gui_stall_ms=%.0f peak_mb=%.0f cancel_ms=%.0f\n", open.ms,
                stall, peak, std::max({cancelOpen, cancelImport, cancelMove, cancelGenerate}));
    std::fflush(stdout);
    window.reset();
    return 0;
}
