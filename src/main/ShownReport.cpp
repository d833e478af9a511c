#include "ShownReport.h"

#include "AxisBase.h"
#include "Corvanta.h"
#include "MotionNodeManager.h"
#include "SceneViewer.h"
#include "SharedGeometry.h"
#include "WorkCoordinateSystem.h"
#include "userCoordinateSystem.h"

#include <Inventor/nodes/SoCamera.h>

#include <QCoreApplication>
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

void report(const Corvanta& window, const QString& movedLine)
{
    std::cout << "corvanta-shown title=" << window.windowTitle().toStdString();
    std::cout << g_placed.toStdString();
    if (!movedLine.isEmpty()) {
        std::cout << " moved=" << movedLine.toStdString();
        if (window.Hub())
            std::cout << " collided=" << collided(window.Hub()).toStdString();
    }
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
    if (window.Hub())
        placeWorkPiece(window.Hub());
    if (!viewer) {
        QTimer::singleShot(0, &window, [&window] { report(window, QString()); });
        return;
    }
    const auto shown = [&window, viewer, moveLine] {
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
    };
    onSettledFrame(window, [&window, viewer, shown] {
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

} // namespace ShownReport
