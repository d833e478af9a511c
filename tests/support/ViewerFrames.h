#pragma once
// Waiting for the 3D viewer's frames and reading back what the screen shows, for the tests that
// run with a display (GL tests under Xvfb).
#include "SceneViewer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace ViewerFrames {

// Lets the event loop run until the viewer has drawn a frame after `after` frames with its size
// settled (or gives up after a generous number of rounds).
inline bool WaitForFrame(SceneViewer* viewer, int after)
{
    bool settled = false;
    viewer->SetFrameCallback([&settled](bool s) { settled = s; });
    for (int round = 0; round < 1000; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (viewer->FramesDrawn() > after && settled)
            break;
        QThread::msleep(5);
    }
    viewer->SetFrameCallback(nullptr);
    return viewer->FramesDrawn() > after && settled;
}

// What the screen shows of a widget.
inline QImage GrabWidget(QWidget* widget)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace ViewerFrames
