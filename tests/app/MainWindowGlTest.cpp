// The main window's 3D viewer on a real display (Xvfb with Mesa): it draws into the whole viewer
// area, follows the settings and the camera entries, and redraws when the scene changes.
#include "MainWindowTestSupport.h"

#include "AxisBase.h"
#include "LongWork.h"
#include "MainWindowLayout.h"
#include "MotionNodeManager.h"
#include "MotionNodeTreeWidget.h"
#include "ProgramFolder.h"
#include "SceneViewer.h"
#include "ViewerFrames.h"
#include "ViewerImages.h"

#include <Inventor/nodes/SoCamera.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QSlider>
#include <QThread>
#include <QTreeWidget>
#include <QWindow>

using namespace ViewerImages;
using ViewerFrames::GrabWidget;
using ViewerFrames::WaitForFrame;

namespace {

// A red box placed by a translation, so that a test can move it; a big one outweighs the
// machine in the scene.
SoTranslation* addBox(SoSeparator* root, float size = 100)
{
    auto* box = new SoSeparator;
    auto* move = new SoTranslation;
    auto* material = new SoMaterial;
    material->diffuseColor.setValue(0.9f, 0.1f, 0.1f);
    box->addChild(move);
    box->addChild(material);
    auto* cube = new SoCube;
    cube->width = size;
    cube->height = size;
    cube->depth = size;
    box->addChild(cube);
    root->addChild(box);
    return move;
}

class MainWindowViewerTest : public MainWindowTest
{
protected:
    MainWindowViewerTest()
    {
        Set(QStringLiteral("MainInterface/BackGroundColor"), QStringLiteral("0.20 0.40 0.60"));
    }

    Corvanta& Shown()
    {
        Corvanta& w = Build();
        w.show();
        EXPECT_NE(w.Viewer(), nullptr) << "no OpenGL on this display";
        return w;
    }

    // The shown window with a red box filling the middle of the view, after its first full
    // frame; null without viewer.
    SceneViewer* ShownWithBox()
    {
        Corvanta& w = Shown();
        SceneViewer* viewer = w.Viewer();
        if (!viewer)
            return nullptr;
        addBox(w.SceneRoot(), 20000);
        viewer->viewAll();
        EXPECT_TRUE(WaitForFrame(viewer, 0));
        return viewer;
    }
};

const QRgb kBackground = qRgb(51, 102, 153);

} // namespace

TEST_F(MainWindowViewerTest, ViewerDrawsIntoTheWholeViewerArea)
{
    SceneViewer* viewer = ShownWithBox();
    ASSERT_NE(viewer, nullptr);
    Corvanta& w = *window;
    QWidget* area = viewer->getGLWidget();
    EXPECT_EQ(area->size(), w.ViewerContainer()->size());
    EXPECT_GT(area->width(), 800);
    EXPECT_GT(area->height(), 500);
    const SbVec2s viewport = viewer->getViewportRegion().getWindowSize();
    EXPECT_EQ(viewport[0], area->width());
    EXPECT_EQ(viewport[1], area->height());

    const QImage image = GrabWidget(area);
    QDir().mkpath(QStringLiteral(CORVANTA_ARTIFACT_DIR));
    image.save(QStringLiteral(CORVANTA_ARTIFACT_DIR "/viewer_area.png"));
    // Background in every corner, the box in the middle: the frame covers the whole area.
    const int right = image.width() - 3;
    const int bottom = image.height() - 3;
    for (const QPoint corner :
         {QPoint(2, 2), QPoint(right, 2), QPoint(2, bottom), QPoint(right, bottom)})
        EXPECT_TRUE(Near(image.pixel(corner), kBackground))
            << corner.x() << "," << corner.y() << " " << std::hex << image.pixel(corner);
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    EXPECT_GT(qRed(centre), 100) << std::hex << centre;
    EXPECT_LT(qBlue(centre), 100) << std::hex << centre;
}

TEST_F(MainWindowViewerTest, ViewerFollowsAResizeOfTheWindow)
{
    SceneViewer* viewer = ShownWithBox();
    ASSERT_NE(viewer, nullptr);
    Corvanta& w = *window;
    w.resize(w.width() - 300, w.height() - 200);
    ASSERT_TRUE(WaitForFrame(viewer, viewer->FramesDrawn()));
    const QImage image = GrabWidget(viewer->getGLWidget());
    EXPECT_TRUE(Near(image.pixel(image.width() - 3, image.height() - 3), kBackground));
    EXPECT_TRUE(Near(image.pixel(2, 2), kBackground));
}

TEST_F(MainWindowViewerTest, MovingAPartRedrawsTheView)
{
    Corvanta& w = Shown();
    SceneViewer* viewer = w.Viewer();
    ASSERT_NE(viewer, nullptr);
    SoTranslation* move = addBox(w.SceneRoot());
    auto* anchor = new SoSeparator; // a second, fixed box keeps the camera's framing meaningful
    anchor->addChild(new SoTranslation);
    static_cast<SoTranslation*>(anchor->getChild(0))->translation.setValue(400, 0, 0);
    anchor->addChild(new SoCube);
    w.SceneRoot()->addChild(anchor);
    viewer->viewAll();
    ASSERT_TRUE(WaitForFrame(viewer, 0));
    const QImage before = GrabWidget(viewer->getGLWidget());
    const int frames = viewer->FramesDrawn();
    move->translation.setValue(200, 0, 0);
    ASSERT_TRUE(WaitForFrame(viewer, frames));
    const QImage after = GrabWidget(viewer->getGLWidget());
    EXPECT_NE(before, after);
}

// Long work changes the scene with every item it makes, and the window handles its events
// between them: the view shows the job as the action leaves it instead of drawing the growing
// scene anew at each turn (thousands of frames for a long job).
TEST_F(MainWindowViewerTest, TheViewDrawsWhatLongWorkChangedOnceItIsOver)
{
    Corvanta& w = Shown();
    SceneViewer* viewer = w.Viewer();
    ASSERT_NE(viewer, nullptr);
    SoTranslation* move = addBox(w.SceneRoot());
    viewer->viewAll();
    ASSERT_TRUE(WaitForFrame(viewer, 0));
    const QImage before = GrabWidget(viewer->getGLWidget());
    const int frames = viewer->FramesDrawn();
    int drawnDuring = 0;
    {
        const LongWork::Action action(QStringLiteral("Open"));
        for (int item = 1; item <= 20; ++item) {
            move->translation.setValue(20.0f * item, 0, 0);
            LongWork::Breathe();
        }
        drawnDuring = viewer->FramesDrawn() - frames;
    }
    // A window stacked over the view meanwhile may have it drawn again.
    EXPECT_LE(drawnDuring, 2);
    ASSERT_TRUE(WaitForFrame(viewer, viewer->FramesDrawn()));
    EXPECT_NE(GrabWidget(viewer->getGLWidget()), before);
}

// A box that the action asks in and that closes over the view leaves the view drawn, not a picture
// of the box, while the redraws of the changing scene are still held.
TEST_F(MainWindowViewerTest, AViewUncoveredDuringLongWorkIsDrawnAgain)
{
    Corvanta& w = Shown();
    SceneViewer* viewer = w.Viewer();
    ASSERT_NE(viewer, nullptr);
    addBox(w.SceneRoot());
    viewer->viewAll();
    ASSERT_TRUE(WaitForFrame(viewer, 0));
    QWidget* view = viewer->getGLWidget();
    const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
    const LongWork::Action action(QStringLiteral("Open"));
    QWidget box(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    box.setAutoFillBackground(true);
    QPalette colours = box.palette();
    colours.setColor(QPalette::Window, QColor(255, 0, 255));
    box.setPalette(colours);
    box.setGeometry(area.left() + 10, area.top() + 10, area.width() / 3, area.height() / 3);
    box.show();
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    ASSERT_EQ(GrabWidget(view).pixel(20, 20), qRgb(255, 0, 255)) << "the box was not shown";
    box.hide();
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    EXPECT_NE(GrabWidget(view).pixel(20, 20), qRgb(255, 0, 255))
        << "the closed box stays printed on the view";
}

TEST_F(MainWindowViewerTest, BackgroundComesFromTheSettingsAndTheColourEntry)
{
    Corvanta& w = Shown();
    ASSERT_NE(w.Viewer(), nullptr);
    const SbColor start = w.Viewer()->getBackgroundColor();
    EXPECT_NEAR(start[0], 0.2f, 1e-6);
    EXPECT_NEAR(start[1], 0.4f, 1e-6);
    EXPECT_NEAR(start[2], 0.6f, 1e-6);
    prompts->AnswerValue(QColor(255, 128, 0));
    w.setBackGroundColor();
    const SbColor chosen = w.Viewer()->getBackgroundColor();
    EXPECT_NEAR(chosen[0], 1.0f, 1e-6);
    EXPECT_NEAR(chosen[1], 128 / 255.0f, 1e-6);
    EXPECT_NEAR(chosen[2], 0.0f, 1e-6);
}

TEST_F(MainWindowViewerTest, HomeViewAndCameraFileRoundTrip)
{
    Corvanta& w = Shown();
    ASSERT_NE(w.Viewer(), nullptr);
    addBox(w.SceneRoot());
    SoCamera* camera = w.Viewer()->getCamera();
    ASSERT_NE(camera, nullptr);
    QAction* personalView = w.DebugMenu()->actions()[1];
    QAction* saveCamera = w.DebugMenu()->actions()[2];
    QAction* loadCamera = w.DebugMenu()->actions()[3];

    personalView->trigger();
    SbVec3f axis;
    float angle = 0;
    camera->orientation.getValue().getValue(axis, angle);
    EXPECT_NEAR(angle, 1.4057969f, 1e-4);
    EXPECT_NEAR(axis[0], 0.89338863f, 1e-4);

    // Loading without a camera file leaves the view as it is.
    const SbVec3f home = camera->position.getValue();
    loadCamera->trigger();
    EXPECT_EQ(camera->position.getValue(), home);

    saveCamera->trigger();
    ASSERT_TRUE(QFile::exists(ProgramFolder::UserFilePath(QStringLiteral("camera.txt"))));
    camera->position.setValue(1, 2, 3);
    camera->orientation.setValue(SbRotation(SbVec3f(0, 0, 1), 0.5f));
    loadCamera->trigger();
    EXPECT_TRUE(camera->position.getValue().equals(home, 1e-3f));
    SbVec3f restoredAxis;
    float restoredAngle = 0;
    camera->orientation.getValue().getValue(restoredAxis, restoredAngle);
    EXPECT_NEAR(restoredAngle, angle, 1e-5);
}

TEST_F(MainWindowViewerTest, HomeViewTextIsReadByTheCamera)
{
    Corvanta& w = Shown();
    ASSERT_NE(w.Viewer(), nullptr);
    SoCamera* camera = w.Viewer()->getCamera();
    ASSERT_TRUE(camera->set(MainWindowLayout::HomeViewText().toLatin1().constData()));
    EXPECT_NEAR(camera->position.getValue()[0], 2807.2527f, 1e-3);
    EXPECT_NEAR(camera->nearDistance.getValue(), 1341.7339f, 1e-3);
    EXPECT_NEAR(camera->farDistance.getValue(), 4272.5898f, 1e-3);
    EXPECT_NEAR(camera->focalDistance.getValue(), 3177.3345f, 1e-3);
}

TEST_F(MainWindowViewerTest, CameraShowsTheWholeMachineAtStart)
{
    Corvanta& w = Shown();
    SceneViewer* viewer = w.Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(WaitForFrame(viewer, 0));
    const QImage image = GrabWidget(viewer->getGLWidget());
    // The machine fills a good part of the view and nothing of it reaches the edge.
    EXPECT_GT(DrawnShare(image, kBackground), 0.05);
    EXPECT_EQ(DrawnOnTheEdge(image, kBackground), 0);
}

TEST_F(MainWindowViewerTest, MoveFromANodePanelRedrawsTheView)
{
    Corvanta& w = Shown();
    SceneViewer* viewer = w.Viewer();
    ASSERT_NE(viewer, nullptr);
    AxisBase* x = w.Hub()->FindAxis(QStringLiteral("X"));
    w.NodeTree()->Tree()->setCurrentItem(x->GetTreeWidgetItem());
    ASSERT_TRUE(WaitForFrame(viewer, 0));
    const QImage before = GrabWidget(viewer->getGLWidget());
    const int frames = viewer->FramesDrawn();
    ASSERT_NE(x->positionSlider, nullptr);
    x->positionSlider->setValue(int(2500 / x->sliderStep));
    ASSERT_TRUE(WaitForFrame(viewer, frames));
    const QImage after = GrabWidget(viewer->getGLWidget());
    ASSERT_EQ(before.size(), after.size());
    EXPECT_GT(ChangedShare(before, after), 0.01);
}
