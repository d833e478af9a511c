// The job's tool paths in the real viewer on a real display (Xvfb with Mesa): an item of every
// kind made current in the program tree has its path drawn highlighted, its menu opens, and a
// click on its path in the 3D view is taken by the path; the program keeps running through all
// of it. The window with an ISO item selected is kept as build/artifacts/corvanta_iso_selected.png.
#include "MainWindowTestSupport.h"

#include "SampleJobItems.h"

#include "CodeManagerItem.h"
#include "SceneViewer.h"
#include "TreeWidgetManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "ViewerFrames.h"
#include "trajNode.h"

#include <Inventor/SbLinear.h>
#include <Inventor/SoPath.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoCamera.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QTest>

using ViewerFrames::GrabWidget;
using ViewerFrames::WaitForFrame;

namespace {

// One item of every kind: the pocket, a curve, a drilled, a milled and a counterbored hole, and
// a tenon.
QJsonArray EveryKindOfItem()
{
    using namespace SampleJobItems;
    return QJsonArray{Pocket("userCodeItem0"),         Curve("megerItem1"),
                      Drill("drillItem2", 0, 0, 20),   Drill("drillItem3", 1, 250, 20),
                      Drill("drillItem4", 2, 500, 20), Tenon("rectangularSpiralItem5")};
}

class JobPathSelection : public MainWindowTest
{
protected:
    void SetUp() override
    {
        Set(QStringLiteral("MainInterface/BackGroundColor"), QStringLiteral("0.20 0.40 0.60"));
        Corvanta& w = Build();
        w.show();
        viewer = w.Viewer();
        ASSERT_NE(viewer, nullptr) << "no OpenGL on this display";
    }

    // The job shown, its items listed in their order.
    void Load(const QJsonArray& job)
    {
        window->ProjectFromJson(SampleJobItems::Project(job));
        UserTopItem* top = window->ProgramTree()->GetRoot()->FindUserTopItem(QStringLiteral("G54"));
        ASSERT_NE(top, nullptr);
        for (int i = 0; i < top->childCount(); ++i)
            if (auto* item = dynamic_cast<VESK::CodeManagerItem*>(top->child(i)))
                items.append(item);
        ASSERT_EQ(items.size(), job.size());
        ASSERT_TRUE(WaitForFrame(viewer, 0));
    }

    // The pixel of the viewer's widget under a point of the scene (world coordinates).
    QPoint PixelOf(const SbVec3f& world) const
    {
        const SbViewportRegion region = viewer->getViewportRegion();
        const SbViewVolume volume =
            viewer->getCamera()->getViewVolume(region.getViewportAspectRatio());
        SbVec3f screen;
        volume.projectToScreen(world, screen);
        const SbVec2s size = region.getViewportSizePixels();
        return QPoint(int(screen[0] * size[0]), int((1.0f - screen[1]) * size[1]));
    }

    // A point that lies on what the path node draws: the middle of the longest of its path's
    // segments, or, for a symbol without path lines, the middle of its bounding box.
    SbVec3f PointOnPath(trajNode* node) const
    {
        SoSearchAction search;
        search.setNode(node);
        search.apply(window->SceneRoot());
        SoPath* path = search.getPath();
        if (!path)
            return SbVec3f(0, 0, 0);
        path->ref();
        SbVec3f point;
        const auto* property =
            static_cast<const SoVertexProperty*>(node->pathLines()->vertexProperty.getValue());
        if (property && property->vertex.getNum() >= 2) {
            SoGetMatrixAction matrix(viewer->getViewportRegion());
            matrix.apply(path);
            float longest = -1;
            for (int i = 1; i < property->vertex.getNum(); ++i) {
                const SbVec3f a = property->vertex[i - 1];
                const SbVec3f b = property->vertex[i];
                if ((b - a).length() > longest) {
                    longest = (b - a).length();
                    point = (a + b) / 2;
                }
            }
            matrix.getMatrix().multVecMatrix(point, point);
        } else {
            SoGetBoundingBoxAction box(viewer->getViewportRegion());
            box.apply(path);
            point = box.getBoundingBox().getCenter();
        }
        path->unref();
        return point;
    }

    // Frames the node's drawing, from the camera's present direction.
    void Frame(trajNode* node)
    {
        SoSearchAction search;
        search.setNode(node);
        search.apply(window->SceneRoot());
        ASSERT_NE(search.getPath(), nullptr);
        SoPath* toNode = search.getPath();
        toNode->ref();
        viewer->getCamera()->viewAll(toNode, viewer->getViewportRegion(), 1.6f);
        toNode->unref();
        ASSERT_TRUE(WaitForFrame(viewer, viewer->FramesDrawn()));
    }

    void ClickOnPath(trajNode* node)
    {
        Frame(node);
        const QPoint at = PixelOf(PointOnPath(node));
        QWidget* gl = viewer->getGLWidget();
        // Clicks reach the scene in the viewer's pick mode, which Escape switches to.
        if (viewer->isViewing())
            QTest::keyClick(gl, Qt::Key_Escape);
        EXPECT_FALSE(viewer->isViewing());
        // The left click shows the through points (already shown for the current item), the
        // right click hides them: the scene changes and is drawn again.
        QTest::mouseClick(gl, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
        const int frames = viewer->FramesDrawn();
        QTest::mouseClick(gl, Qt::RightButton, Qt::NoModifier, at);
        ASSERT_TRUE(WaitForFrame(viewer, frames));
    }

    void OpenAndCloseMenuOf(VESK::CodeManagerItem* item)
    {
        TreeWidgetManager* tree = window->ProgramTree();
        const QPoint at = tree->visualItemRect(item).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
        QMenu* menu = item->GetContextMenu();
        ASSERT_NE(menu, nullptr);
        for (int round = 0; round < 100 && !menu->isVisible(); ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(menu->isVisible()) << "the item's menu";
        menu->close();
        QCoreApplication::processEvents();
    }

    SceneViewer* viewer = nullptr;
    QList<VESK::CodeManagerItem*> items;
};

} // namespace

// Drawing a highlighted path whose through points are empty once read an index into an empty
// coordinate list inside the OpenGL driver and ended the process.
TEST_F(JobPathSelection, EveryKindOfItemIsHighlightedOpensItsMenuAndTakesAClickOnItsPath)
{
    ASSERT_NO_FATAL_FAILURE(Load(EveryKindOfItem()));
    TreeWidgetManager* tree = window->ProgramTree();
    for (VESK::CodeManagerItem* item : items) {
        SCOPED_TRACE(item->GetPathName().toStdString());
        trajNode* node = item->GetPathNode();
        ASSERT_NE(node, nullptr);
        tree->setCurrentItem(item);
        EXPECT_TRUE(node->IsHighlighted());
        ASSERT_TRUE(WaitForFrame(viewer, viewer->FramesDrawn()));
        OpenAndCloseMenuOf(item);
        ClickOnPath(node);
        // A right click ends the editing the left click began: the through points are hidden.
        EXPECT_EQ(node->waypointSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
    }
}

// The window as the user sees it with the ISO item current: its path orange on the machine.
TEST_F(JobPathSelection, IsoItemSelectedShowsItsPathHighlighted)
{
    ASSERT_NO_FATAL_FAILURE(Load(QJsonArray{SampleJobItems::Pocket("userCodeItem0")}));
    window->ProgramTree()->setCurrentItem(items.first());
    window->ProgramTree()->scrollToItem(items.first());
    trajNode* node = items.first()->GetPathNode();
    ASSERT_NE(node, nullptr);
    // The camera frames the path from the home view's direction.
    Frame(node);
    const QImage view = GrabWidget(viewer->getGLWidget());
    qint64 orange = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x) {
            const QRgb c = view.pixel(x, y);
            orange += qRed(c) > 200 && qGreen(c) > 80 && qGreen(c) < 190 && qBlue(c) < 80;
        }
    EXPECT_GT(orange, 100) << "the highlighted path";
    QDir().mkpath(QStringLiteral(CORVANTA_ARTIFACT_DIR));
    GrabWidget(window.get())
        .save(QStringLiteral(CORVANTA_ARTIFACT_DIR "/corvanta_iso_selected.png"));
}
