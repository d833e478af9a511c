#include "ShownReport.h"

#include "Corvanta.h"
#include "MotionNodeManager.h"
#include "SceneViewer.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>

#include <iostream>

namespace ShownReport {

namespace {

void report(const Corvanta& window, const QString& movedLine)
{
    std::cout << "corvanta-shown title=" << window.windowTitle().toStdString();
    if (!movedLine.isEmpty())
        std::cout << " moved=" << movedLine.toStdString();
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

bool Requested()
{
    return qEnvironmentVariable("CORVANTA_REPORT_SHOWN") == QLatin1String("1");
}

void Arm(Corvanta& window)
{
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
