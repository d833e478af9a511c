/*
 * Runs a 3D examiner viewer that can tell a listener, after every redraw, whether the picture has
 * settled since the last resize. A resize starts a countdown which each redraw lowers while asking
 * for another frame, and the callback gets true once it reaches zero. Separately, a one-time probe
 * tells whether this machine can make an OpenGL context current.
 */
#include "SceneViewer.h"

#include <Inventor/Qt/SoQt.h>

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

} // namespace

SceneViewer::SceneViewer(QWidget* parent)
    : SoQtExaminerViewer(parent, nullptr, TRUE, SoQtFullViewer::BUILD_ALL, SoQtViewer::BROWSER)
{
}

SceneViewer::~SceneViewer() = default;

bool SceneViewer::IsAvailable()
{
    // Probed on the first call only, which needs a running QGuiApplication; later calls return the
    // stored answer.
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
    m_redrawsAfterResize = 2;
    scheduleRedraw();
}

void SceneViewer::actualRedraw()
{
    SoQtExaminerViewer::actualRedraw();
    ++m_framesDrawn;
    // After a resize the first redraw leaves 1 and reports false, the second leaves 0 and reports
    // true.
    if (m_redrawsAfterResize > 0) {
        --m_redrawsAfterResize;
        scheduleRedraw();
    }
    if (m_frameCallback) {
        // A copy, so that the callback may replace itself.
        const std::function<void(bool)> callback = m_frameCallback;
        callback(m_redrawsAfterResize == 0);
    }
}
