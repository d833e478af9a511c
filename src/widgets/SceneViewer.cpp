#include "SceneViewer.h"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewVolume.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoCamera.h>

#include <QDebug>
#include <QGLWidget>
#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace {

// SoQt reports a missing GL context with a modal box of its own; our log is where it belongs.
void logFatalViewerError(const SbString errmsg, SoQt::FatalErrors, void*)
{
    qCritical() << "3D viewer:" << errmsg.getString();
}

bool cornersInView(SoCamera* camera, const SbBox3f& box, const SbViewportRegion& region)
{
    const SbViewVolume volume = camera->getViewVolume(region.getViewportAspectRatio());
    float x0, y0, z0, x1, y1, z1;
    box.getBounds(x0, y0, z0, x1, y1, z1);
    for (int corner = 0; corner < 8; ++corner) {
        const SbVec3f point(corner & 1 ? x1 : x0, corner & 2 ? y1 : y0, corner & 4 ? z1 : z0);
        SbVec3f screen;
        volume.projectToScreen(point, screen);
        if (screen[0] < 0 || screen[0] > 1 || screen[1] < 0 || screen[1] > 1)
            return false;
    }
    return true;
}

} // namespace

SceneViewer::SceneViewer(QWidget* parent)
    : SoQtExaminerViewer(parent, nullptr, TRUE, SoQtFullViewer::BUILD_ALL, SoQtViewer::BROWSER)
{
    // The right button belongs to the scene (it ends the editing of a path's way points); the
    // viewer's own menu would take its press and run a menu loop of its own instead.
    setPopupMenuEnabled(FALSE);
}

SceneViewer::~SceneViewer() = default;

bool SceneViewer::IsAvailable()
{
    static const bool available = [] {
        SoQt::setFatalErrorHandler(logFatalViewerError, nullptr);
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        const bool current = surface.isValid() && context.makeCurrent(&surface);
        if (current)
            context.doneCurrent();
        return current;
    }();
    return available;
}

QImage SceneViewer::GrabFrame()
{
    auto* area = qobject_cast<QGLWidget*>(getGLWidget());
    return area ? area->grabFrameBuffer() : QImage();
}

void SceneViewer::SetFrameCallback(std::function<void(bool settled)> callback)
{
    m_frameCallback = std::move(callback);
}

void SceneViewer::sizeChanged(const SbVec2s& size)
{
    SoQtExaminerViewer::sizeChanged(size);
    if (m_fitUntilShown)
        fitWholeScene();
    m_redrawsAfterResize = 2;
    scheduleRedraw();
}

// A view whose redraws are held (automatic redraw off, as during a long action) still draws
// itself when the window system asks: otherwise a box or window closed over it stays printed on it
// until the redraws come back.
SbBool SceneViewer::glScheduleRedraw()
{
    if (isAutoRedraw())
        return SoQtExaminerViewer::glScheduleRedraw();
    redraw();
    return TRUE;
}

void SceneViewer::actualRedraw()
{
    SoQtExaminerViewer::actualRedraw();
    ++m_framesDrawn;
    if (m_redrawsAfterResize > 0) {
        --m_redrawsAfterResize;
        scheduleRedraw();
    } else if (getGLWidget() && getGLWidget()->isVisible()) {
        m_fitUntilShown = false;
    }
    if (m_frameCallback) {
        // A copy, so that the callback may replace itself.
        const std::function<void(bool)> callback = m_frameCallback;
        callback(m_redrawsAfterResize == 0);
    }
}

void SceneViewer::ViewWholeScene()
{
    m_fitUntilShown = true;
    fitWholeScene();
}

void SceneViewer::fitWholeScene()
{
    viewAll();
    SoCamera* camera = getCamera();
    SoNode* scene = getSceneGraph();
    if (!camera || !scene)
        return;
    const SbViewportRegion& region = getViewportRegion();
    SoGetBoundingBoxAction measure(region);
    measure.apply(scene);
    const SbBox3f box = measure.getBoundingBox();
    if (box.isEmpty())
        return;
    // Back off along the line of sight, keeping the focal point where view-all put it.
    SbVec3f lineOfSight;
    camera->orientation.getValue().multVec(SbVec3f(0, 0, -1), lineOfSight);
    for (int step = 0; step < 40 && !cornersInView(camera, box, region); ++step) {
        const float backOff = 0.05f * camera->focalDistance.getValue();
        camera->position = camera->position.getValue() - lineOfSight * backOff;
        camera->focalDistance = camera->focalDistance.getValue() + backOff;
    }
}
