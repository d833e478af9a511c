#include "ShownReport.h"

#include "AtomicFile.h"
#include "Corvanta.h"
#include "MotionNodeManager.h"
#include "ProgramRestart.h"
#include "SceneViewer.h"
#include "machineConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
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

void report(Corvanta& window, const QString& movedLine)
{
    std::cout << "corvanta-shown title=" << window.windowTitle().toStdString();
    if (!movedLine.isEmpty())
        std::cout << " moved=" << movedLine.toStdString();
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

} // namespace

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

bool Requested()
{
    return qEnvironmentVariable("CORVANTA_REPORT_SHOWN") == QLatin1String("1");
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
    onSettledFrame(window, [&window, viewer, moveLine] {
        saveFrame(viewer, "CORVANTA_SHOWN_SCREENSHOT");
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

} // namespace ShownReport
