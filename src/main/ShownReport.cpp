#include "ShownReport.h"

#include "AtomicFile.h"
#include "Corvanta.h"
#include "MotionNodeManager.h"
#include "ProgramRestart.h"
#include "SceneViewer.h"
#include "machineConfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <functional>

#include <iostream>

namespace ShownReport {

namespace {

// Opens the configuration editor, draws it into the named file and describes it.
QString editorReport(Corvanta& window, const QString& path)
{
    window.EditConfig();
    machineConfig* editor = nullptr;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (auto* candidate = dynamic_cast<machineConfig*>(child))
            editor = candidate;
    }
    if (!editor)
        return QStringLiteral(" editor=none");
    QCoreApplication::processEvents();
    if (!editor->grab().save(path))
        std::cerr << "could not write the screenshot " << path.toStdString() << std::endl;
    return QStringLiteral(" editor=%1 axes=%2")
        .arg(editor->Form().ConfigDirLinkButton->text())
        .arg(editor->Form().numericalAxisComboBox->count());
}

void report(Corvanta& window, const QString& movedLine, const QString& dialog = QString())
{
    // The program started again inherits the environment: it reports and ends.
    const bool restart = qEnvironmentVariable("CORVANTA_RESTART_AFTER_SHOWN") == "1";
    qunsetenv("CORVANTA_RESTART_AFTER_SHOWN");
    std::cout << "corvanta-shown title=" << window.windowTitle().toStdString();
    if (!movedLine.isEmpty())
        std::cout << " moved=" << movedLine.toStdString();
    if (!dialog.isEmpty())
        std::cout << " dialog="
                  << QString(dialog).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString();
    const QString editorShot = qEnvironmentVariable("CORVANTA_EDITOR_SCREENSHOT");
    if (!editorShot.isEmpty())
        std::cout << editorReport(window, editorShot).toStdString();
    if (restart)
        std::cout << " restart=1";
    std::cout << std::endl;
    if (restart)
        QTimer::singleShot(0, QCoreApplication::instance(), [] { ProgramRestart::Request(); });
    else
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

void saveFrame(SceneViewer* viewer, const char* variable)
{
    const QString path = qEnvironmentVariable(variable);
    if (!path.isEmpty() && !viewer->GrabFrame().save(path))
        std::cerr << "could not write the screenshot " << path.toStdString() << std::endl;
}

// What the screen shows of a window (its frame included where the platform draws one), or of the
// whole screen for a null window.
bool saveScreen(const QWidget* window, const QString& path)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QPixmap picture = window ? screen->grabWindow(window->winId()) : screen->grabWindow(0);
    return !picture.isNull() && picture.save(path);
}

// Answers every message box as soon as it is up, with its escape button (No of a question, Ok of
// a message), keeping its text and a picture of the screen with it: a run that reports needs no
// one at the screen.
class MessageBoxAnswerer : public QObject
{
public:
    MessageBoxAnswerer()
    {
        connect(&m_poll, &QTimer::timeout, this, &MessageBoxAnswerer::answer);
        m_poll.start(50);
    }
    QStringList texts;

private:
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Answered at the next look, once the box is drawn on the screen.
        if (box != m_seen) {
            m_seen = box;
            return;
        }
        m_seen = nullptr;
        texts << box->text();
        const QString shot = qEnvironmentVariable("CORVANTA_DIALOG_SCREENSHOT");
        if (!shot.isEmpty() && !saveScreen(nullptr, shot))
            std::cerr << "could not write the screenshot " << shot.toStdString() << std::endl;
        if (QAbstractButton* escape = box->escapeButton())
            escape->click();
        else
            box->done(QMessageBox::Ok);
    }
    QTimer m_poll;
    QPointer<QMessageBox> m_seen;
};

MessageBoxAnswerer*& answerer()
{
    static MessageBoxAnswerer* instance = nullptr;
    return instance;
}

QString answeredTexts()
{
    return answerer() ? answerer()->texts.join(QStringLiteral(" | ")) : QString();
}

// Runs then once the viewer has drawn a full frame while the window is shown.
void onSettledFrame(Corvanta& window, std::function<void()> then)
{
    SceneViewer* viewer = window.Viewer();
    viewer->SetFrameCallback([&window, viewer, then](bool settled) {
        if (!settled || !window.isVisible())
            return;
        viewer->SetFrameCallback(nullptr);
        then();
    });
    viewer->scheduleRedraw();
}

// True when this start is the one that restarts (see the header).
bool restartsOnce()
{
    const QString mark = qEnvironmentVariable("CORVANTA_RESTART_MARK");
    if (mark.isEmpty())
        return false;
    QFile file(mark);
    if (QFileInfo::exists(mark)) {
        if (file.open(QIODevice::Append))
            file.write("again\n");
        return false;
    }
    AtomicFile::Write(mark, "first\n");
    QTimer::singleShot(0, QCoreApplication::instance(), &ProgramRestart::Request);
    return true;
}

} // namespace

bool Requested()
{
    return qEnvironmentVariable("CORVANTA_REPORT_SHOWN") == QLatin1String("1");
}

void AnswerMessageBoxes()
{
    if (!answerer())
        answerer() = new MessageBoxAnswerer;
}

void Arm(Corvanta& window)
{
    if (restartsOnce())
        return;
    SceneViewer* viewer = window.Viewer();
    const QString moveLine = qEnvironmentVariable("CORVANTA_MOVE_LINE");
    if (!viewer) {
        QTimer::singleShot(0, &window, [&window] { report(window, QString()); });
        return;
    }
    const QString openPath = qEnvironmentVariable("CORVANTA_OPEN_AFTER_SHOWN");
    onSettledFrame(window, [&window, viewer, moveLine, openPath] {
        saveFrame(viewer, "CORVANTA_SHOWN_SCREENSHOT");
        if (!openPath.isEmpty()) {
            // Opened from the event loop, not from inside the frame: the open may show a box.
            QTimer::singleShot(0, &window, [&window, viewer, openPath] {
                window.OpenFile(openPath);
                onSettledFrame(window, [&window, viewer] {
                    saveFrame(viewer, "CORVANTA_OPENED_SCREENSHOT");
                    report(window, QString(), answeredTexts());
                });
            });
            return;
        }
        if (moveLine.isEmpty() || !window.Hub()) {
            report(window, QString());
            return;
        }
        // The hub's move changes the scene, which asks the viewer for the next frame.
        onSettledFrame(window, [&window, viewer, moveLine] {
            saveFrame(viewer, "CORVANTA_MOVED_SCREENSHOT");
            report(window, moveLine);
        });
        window.Hub()->reciveAdjustmentString(moveLine);
    });
}

bool StartupScreenshotRequested()
{
    return !qEnvironmentVariableIsEmpty("CORVANTA_STARTUP_SCREENSHOT");
}

void ArmStartupScreenshot(Corvanta& window)
{
    const QString path = qEnvironmentVariable("CORVANTA_STARTUP_SCREENSHOT");
    const auto take = [&window, path] {
        if (saveScreen(&window, path))
            std::cout << "Screenshot of the window after start-up: " << path.toStdString()
                      << std::endl;
        else
            std::cerr << "could not write the screenshot " << path.toStdString() << std::endl;
    };
    if (!window.Viewer()) {
        QTimer::singleShot(0, &window, take);
        return;
    }
    // Taken from the event loop once the frame is on the screen.
    onSettledFrame(window, [&window, take] { QTimer::singleShot(0, &window, take); });
}

} // namespace ShownReport
