#include "ShownReport.h"

#include "AtomicFile.h"
#include "AxisBase.h"
#include "Corvanta.h"
#include "MotionNodeManager.h"
#include "ProgramRestart.h"
#include "SceneViewer.h"
#include "SharedGeometry.h"
#include "WorkCoordinateSystem.h"
#include "machineConfig.h"
#include "trajNode.h"
#include "userCoordinateSystem.h"

#include <Inventor/nodes/SoCamera.h>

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

// " placed=..." once a work piece was placed, else empty.
QString g_placed;

// The work piece of CORVANTA_WORKPIECE placed by the fixtures, as a user would do it.
void placeWorkPiece(MotionNodeManager* hub)
{
    const QString path = qEnvironmentVariable("CORVANTA_WORKPIECE");
    if (path.isEmpty() || hub->GetWorkCoordinateSystems().isEmpty())
        return;
    userCoordinateSystem* ucs = hub->GetWorkCoordinateSystems().first()->ucsList.value(0);
    if (!ucs || !ucs->AddWorkPiece(path))
        return;
    ucs->setTranslation(StringToSbVec3f(qEnvironmentVariable("CORVANTA_WORKPIECE_ORIGIN")));
    for (AxisBase* axis : hub->GetAxes())
        if (!axis->parentNode)
            axis->AutoTransformFixtures();
    const SbVec3f origin = ucs->Origin();
    g_placed = QStringLiteral(" placed=%1 %2 %3")
                   .arg(double(origin[0]), 0, 'f', 3)
                   .arg(double(origin[1]), 0, 'f', 3)
                   .arg(double(origin[2]), 0, 'f', 3);
}

QString collided(const MotionNodeManager* hub)
{
    QStringList names;
    for (SoNode* node : hub->GetCollidedNodes())
        names << QString::fromUtf8(node->getName().getString());
    return names.join(QLatin1Char(','));
}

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

QString answeredTexts();

void report(Corvanta& window, const QString& movedLine)
{
    const QString dialog = answeredTexts();
    std::cout << "corvanta-shown title=" << window.windowTitle().toStdString();
    std::cout << g_placed.toStdString();
    if (!movedLine.isEmpty()) {
        std::cout << " moved=" << movedLine.toStdString();
        if (window.Hub())
            std::cout << " collided=" << collided(window.Hub()).toStdString();
    }
    if (!dialog.isEmpty())
        std::cout << " dialog="
                  << QString(dialog).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString();
    const QString editorShot = qEnvironmentVariable("CORVANTA_EDITOR_SCREENSHOT");
    if (!editorShot.isEmpty())
        std::cout << editorReport(window, editorShot).toStdString();
    std::cout << std::endl;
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
    if (window.Hub())
        placeWorkPiece(window.Hub());
    if (!viewer) {
        QTimer::singleShot(0, &window, [&window] { report(window, QString()); });
        return;
    }
    const QString openPath = qEnvironmentVariable("CORVANTA_OPEN_AFTER_SHOWN");
    const auto shown = [&window, viewer, moveLine, openPath] {
        saveFrame(viewer, "CORVANTA_SHOWN_SCREENSHOT");
        if (!openPath.isEmpty()) {
            // Opened from the event loop, not from inside the frame: the open may show a box.
            QTimer::singleShot(0, &window, [&window, viewer, openPath] {
                window.OpenFile(openPath);
                onSettledFrame(window, [&window, viewer] {
                    saveFrame(viewer, "CORVANTA_OPENED_SCREENSHOT");
                    report(window, QString());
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
    };
    onSettledFrame(window, [&window, viewer, shown] {
        // Tool paths whose through points show, as a left click on them shows them.
        for (const QString& path :
             qEnvironmentVariable("CORVANTA_SHOW_WAYPOINTS").split(',', Qt::SkipEmptyParts))
            if (auto* node = dynamic_cast<trajNode*>(window.Hub() ? window.Hub()->FindNode(path)
                                                                  : nullptr))
                node->ShowWaypoints();
        SoNode* framed = nullptr;
        const QString name = qEnvironmentVariable("CORVANTA_VIEW_NODE");
        if (!name.isEmpty() && window.Hub())
            framed = window.Hub()->FindNode(name);
        if (!framed || !viewer->getCamera()) {
            shown();
            return;
        }
        // Closer in, from the same direction: the node fills the view.
        viewer->getCamera()->viewAll(framed, viewer->getViewportRegion(), 1.2f);
        onSettledFrame(window, shown);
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
