#pragma once
#include <Inventor/Qt/viewers/SoQtExaminerViewer.h>

#include <QImage>

#include <functional>

class QWidget;

// The main window's 3D view: an examiner viewer embedded in a container widget.
//
// With Qt 5 and Mesa the GL drawable of a freshly resized window keeps its old size until the
// frame after the next buffer swap, so the first frame after a resize is drawn into the old,
// smaller area and nothing asks for another. The viewer therefore draws two more frames after
// every size change. It also reports every finished frame, for whoever waits for the first one.
//
// Owned by the main window (deleted in its destructor, before the container widget goes).
class SceneViewer : public SoQtExaminerViewer
{
public:
    explicit SceneViewer(QWidget* parent);
    ~SceneViewer() override;

    // True when an OpenGL context can be made on this display (not on "offscreen" without GLX);
    // without it no viewer is built. Checked once per process.
    static bool IsAvailable();

    // Called after every frame drawn; settled is false while a size change is still being
    // redrawn.
    void SetFrameCallback(std::function<void(bool settled)> callback);

    int FramesDrawn() const { return m_framesDrawn; }

    // Views the whole scene from the camera's present direction. Coin's view-all fits the
    // scene's bounding sphere, which with a perspective camera can leave corners of the bounding
    // box (and so parts of the machine) outside the view: the camera then backs off until all
    // eight corners are in view. Asked before the viewer is on screen at its final size (the
    // main window builds its view before it is shown maximised), the view is fitted again at
    // each size change until the first full frame on screen.
    void ViewWholeScene();

    // The frame just drawn, read back from the GL buffer: call it from the frame callback,
    // before the buffers are swapped.
    QImage GrabFrame();

protected:
    void sizeChanged(const SbVec2s& size) override;
    void actualRedraw() override;
    SbBool glScheduleRedraw() override;

private:
    void fitWholeScene();

    std::function<void(bool)> m_frameCallback;
    int m_redrawsAfterResize = 0;
    int m_framesDrawn = 0;
    bool m_fitUntilShown = false;
};
