#include "ShownReport.h"

#include "Corvanta.h"
#include "SceneViewer.h"

#include <QCoreApplication>
#include <QTimer>

#include <iostream>

namespace ShownReport {

namespace {

void report(const Corvanta& window)
{
    std::cout << "corvanta-shown title=" << window.windowTitle().toStdString() << std::endl;
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

} // namespace

bool Requested()
{
    return qEnvironmentVariable("CORVANTA_REPORT_SHOWN") == QLatin1String("1");
}

void Arm(Corvanta& window)
{
    SceneViewer* viewer = window.Viewer();
    if (!viewer) {
        QTimer::singleShot(0, &window, [&window] { report(window); });
        return;
    }
    viewer->SetFrameCallback([&window, viewer](bool settled) {
        if (!settled || !window.isVisible())
            return;
        Corvanta& shown = window;
        const QString screenshot = qEnvironmentVariable("CORVANTA_SHOWN_SCREENSHOT");
        if (!screenshot.isEmpty() && !viewer->GrabFrame().save(screenshot))
            std::cerr << "could not write the screenshot " << screenshot.toStdString() << std::endl;
        viewer->SetFrameCallback(nullptr);
        report(shown);
    });
    viewer->scheduleRedraw();
}

} // namespace ShownReport
