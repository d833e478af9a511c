// Clicks on the machine scene without a viewer: the ray through a pixel of a viewport over a
// scene with a camera, and the walk up the picked path that decides between a tool path, an axis
// and a user coordinate system; the point markers of the Debug menu.
#include "MainWindowTestSupport.h"

#include "AxisBase.h"
#include "CoinInit.h"
#include "PointMarkers.h"
#include "ScenePicking.h"
#include "WorkCoordinateSystem.h"
#include "myDragger.h"
#include "trajNode.h"
#include "userCoordinateSystem.h"

#include <Inventor/SoPath.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTranslation.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// A curve of four through points in the machine's G54 system, as its tool path sees it.
class PickedCurve : public JobPathItem
{
public:
    PathKind GetPathKind() const override { return PathKind::Curve; }
    QString GetPathName() const override { return QStringLiteral("CurveItem_7"); }
    QString GetPathChain() const override { return chain; }
    // The X and Z of the four moves match the four through points below, line by line: the second
    // move, X10 Z100, is the point (10, 0, 100) at index 1. Change both together, since the tests
    // expect a dragger index that counts along this list.
    QString GetPathCode() const override
    {
        return QStringLiteral("G1 X0Y0Z0C0A0 F7000\nG1 X10Y0Z100C0A0 F7000\n"
                              "G1 X40Y0Z100C0A0 F7000\nG1 X50Y0Z0C0A0 F7000\n");
    }
    QVector<SbVec3f> GetThroughPointPositions() const override
    {
        return {SbVec3f(0, 0, 0), SbVec3f(10, 0, 100), SbVec3f(40, 0, 100), SbVec3f(50, 0, 0)};
    }
    // Has to be filled before the item is mapped to a node; SetUp gives it the first kinematic
    // chain of the loaded machine.
    QString chain;
};

// Maps one curve into G54 of a real main window and gathers the nodes the tests pick. A test
// passes a path to Dispatch as if a click had hit its last node, so no viewer or mouse event is
// needed.
class ScenePicks : public MainWindowTest
{
protected:
    void SetUp() override
    {
        Corvanta& w = Build();
        root = w.SceneRoot();
        ucs = w.Hub()->FindWorkCoordinateSystem("G54")->findUserCoordinateSystem(0);
        ASSERT_NE(ucs, nullptr);
        curve.chain = ConfigReader::getInstance()->GetMachineParameters()->kinematicChain.value(0);
        // The mapping links a tool path node to the item, and GetPathNode gives it back, so the
        // next two lines only work after this call.
        ucs->MapItemToTrajNode(&curve);
        path = curve.GetPathNode();
        ASSERT_NE(path, nullptr);
        // The cast gives null both when no node is named X and when that node is of another type,
        // so the one assertion covers both.
        axis = dynamic_cast<AxisBase*>(Find(SbName("X")));
        ASSERT_NE(axis, nullptr);
    }

    // The search's path belongs to the action and ends with it; only the node is returned, and it
    // stays valid as long as the scene holds it.
    SoNode* Find(const SbName& name) const
    {
        SoSearchAction search;
        search.setName(name);
        search.apply(root);
        return search.getPath() ? search.getPath()->getTail() : nullptr;
    }

    // The path from the scene's root to the node, held while the test needs it.
    SoPath* PathTo(SoNode* node)
    {
        SoSearchAction search;
        search.setNode(node);
        // Without this the search skips children that a switch currently hides, and a node below
        // one would seem to be missing from the scene.
        search.setSearchingAll(TRUE);
        search.apply(root);
        SoPath* found = search.getPath();
        if (!found)
            return nullptr;
        // The action drops its own reference when it is destroyed at the end of this method, so
        // without this one the caller would get a deleted path. TearDown gives back the references
        // collected in held.
        found->ref();
        held.append(found);
        return found;
    }

    void TearDown() override
    {
        for (SoPath* p : held)
            p->unref();
        held.clear();
        // The node goes with the coordinate system's scene; the item must not outlive it linked.
        if (trajNode* node = curve.GetPathNode())
            ucs->RemovePathNode(node);
    }

    SoSeparator* root = nullptr;
    userCoordinateSystem* ucs = nullptr;
    AxisBase* axis = nullptr;
    // As a member of the derived fixture the item is destroyed before the base's window and its
    // scene, which is why TearDown has to take its node out first.
    PickedCurve curve;
    trajNode* path = nullptr;
    QList<SoPath*> held;
};

TEST_F(ScenePicks, ALeftClickOnAnAxisOpensItsPanel)
{
    const ScenePicking::Outcome outcome =
        ScenePicking::Dispatch(PathTo(axis), SbVec3f(0, 0, 0), ScenePicking::Button::Left);
    EXPECT_EQ(outcome, ScenePicking::Outcome::AxisPanel);
    EXPECT_TRUE(ScenePicking::IsHandled(outcome));
    ASSERT_NE(axis->operationPanel, nullptr);
    EXPECT_TRUE(axis->operationPanel->isVisible());
}

TEST_F(ScenePicks, ALeftClickOnAToolPathEditsItEvenInsideAnAxis)
{
    SoPath* toPath = PathTo(path);
    ASSERT_NE(toPath, nullptr);
    // The tool path hangs in G54 and lower in the machine's axes: the deepest node wins.
    bool underAxis = false;
    // Checks the premise of the test: with no axis above the tool path, the outcome below would
    // not show which of the two wins.
    for (int i = 0; i < toPath->getLength(); ++i)
        underAxis |= dynamic_cast<AxisBase*>(toPath->getNode(i)) != nullptr;
    EXPECT_TRUE(underAxis);
    // Dispatch takes the point in world coordinates, so the local point goes through the G54
    // matrix first. (41, 0, 98) is about 2.2 from point 2 at (40, 0, 100), 31 from point 1 and 98
    // from point 3, hence the dragger index 2.
    const fcl::Vector3f world = ucs->getGlobalMatrix() * fcl::Vector3f(41, 0, 98);
    const ScenePicking::Outcome outcome = ScenePicking::Dispatch(
        toPath, SbVec3f(world.x(), world.y(), world.z()), ScenePicking::Button::Left);
    EXPECT_EQ(outcome, ScenePicking::Outcome::WaypointEditing);
    EXPECT_TRUE(ScenePicking::IsHandled(outcome));
    EXPECT_EQ(path->waypointSwitch()->whichChild.getValue(), SO_SWITCH_ALL);
    ASSERT_NE(path->Dragger(), nullptr);
    EXPECT_EQ(path->Dragger()->index.getValue(), 2);
    EXPECT_EQ(axis->operationPanel, nullptr);
}

TEST_F(ScenePicks, ARightClickOnAToolPathEndsTheEditingAndIsNotHandled)
{
    // Only starts the editing. Which point gets the dragger is not checked, so the position is
    // passed without the G54 matrix.
    ScenePicking::Dispatch(PathTo(path), SbVec3f(10, 0, 100), ScenePicking::Button::Left);
    const ScenePicking::Outcome outcome =
        ScenePicking::Dispatch(PathTo(path), SbVec3f(0, 0, 0), ScenePicking::Button::Right);
    EXPECT_EQ(outcome, ScenePicking::Outcome::WaypointEditingEnded);
    EXPECT_FALSE(ScenePicking::IsHandled(outcome));
    EXPECT_EQ(path->Dragger(), nullptr);
    EXPECT_EQ(path->waypointSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
    // Again, without a dragger: only hides.
    EXPECT_EQ(ScenePicking::Dispatch(PathTo(path), SbVec3f(0, 0, 0), ScenePicking::Button::Right),
              ScenePicking::Outcome::WaypointEditingEnded);
    // A right click elsewhere does nothing.
    EXPECT_EQ(ScenePicking::Dispatch(PathTo(axis), SbVec3f(0, 0, 0), ScenePicking::Button::Right),
              ScenePicking::Outcome::Nothing);
    EXPECT_EQ(axis->operationPanel, nullptr);
}

TEST_F(ScenePicks, ALeftClickOnACoordinateSystemShowsItsInformationOnce)
{
    // A path that ends in the coordinate system itself (no tool path below the pick).
    const ScenePicking::Outcome outcome =
        ScenePicking::Dispatch(PathTo(ucs), SbVec3f(0, 0, 0), ScenePicking::Button::Left);
    EXPECT_EQ(outcome, ScenePicking::Outcome::CoordinateSystemInfo);
    QWidget* shown = nullptr;
    // findChildren also returns the widgets inside a window, such as labels, so isWindow keeps
    // only the window itself.
    for (QWidget* child : ucs->findChildren<QWidget*>())
        if (child->isWindow() && child->isVisible())
            shown = child;
    ASSERT_NE(shown, nullptr);
    // Visible already: it stays as it is.
    EXPECT_EQ(ScenePicking::Dispatch(PathTo(ucs), SbVec3f(0, 0, 0), ScenePicking::Button::Left),
              ScenePicking::Outcome::CoordinateSystemInfo);
    EXPECT_TRUE(shown->isVisible());
}

TEST_F(ScenePicks, OtherButtonsAndPathsOfOtherNodesDoNothing)
{
    EXPECT_EQ(ScenePicking::Dispatch(nullptr, SbVec3f(0, 0, 0), ScenePicking::Button::Left),
              ScenePicking::Outcome::Nothing);
    EXPECT_EQ(ScenePicking::Dispatch(PathTo(path), SbVec3f(0, 0, 0), ScenePicking::Button::Other),
              ScenePicking::Outcome::Nothing);
    auto* loose = new SoSeparator;
    // A new node has no references, so the path's release would delete it. This one keeps it until
    // the path is gone, and the two are released in that order.
    loose->ref();
    auto* sphere = new SoSphere;
    loose->addChild(sphere);
    SoPath* plain = new SoPath(loose);
    plain->ref();
    plain->append(sphere);
    EXPECT_EQ(ScenePicking::Dispatch(plain, SbVec3f(0, 0, 0), ScenePicking::Button::Left),
              ScenePicking::Outcome::Nothing);
    plain->unref();
    loose->unref();
}

// A scene of its own with a camera: the ray through a pixel.
TEST_F(ScenePicks, TheRayThroughAPixelPicksTheToolPathUnderIt)
{
    // Declared before the scene is built, so that it outlives the node, which goes with the
    // scene's last unref. The node hangs in no coordinate system here, so the curve's own
    // coordinates are the world's.
    PickedCurve drawn;
    drawn.chain = curve.chain;
    auto* scene = new SoSeparator;
    scene->ref();
    auto* camera = new SoOrthographicCamera;
    scene->addChild(camera);
    auto* node = new trajNode(&drawn);
    scene->addChild(node);
    const SbViewportRegion region(400, 400);
    // Looking down -Y at the curve, which lies in the XZ plane.
    camera->position.setValue(25, 500, 50);
    // A camera looks along -Z by default; a turn of -90 degrees about X makes that -Y and turns
    // its up direction to -Z, so larger Z lies lower on the screen.
    camera->orientation.setValue(SbRotation(SbVec3f(1, 0, 0), float(-M_PI / 2)));
    // 200 units over 400 pixels make 2 pixels a unit, centred on X 25 and Z 50. Z 100 thus falls
    // near pixel row 100 and Z 40 near row 220, counted from the bottom.
    camera->height = 200;
    camera->nearDistance = 1;
    camera->farDistance = 2000;
    // The aspect ratio of 1 has to match the square 400 by 400 region, or the projected pixels
    // would miss the curve.
    const SbViewVolume volume = camera->getViewVolume(1.0f);
    SbVec3f screen;
    // X 25 is 15 from point 1 at X 10 and 15 from point 2 at X 40.
    volume.projectToScreen(SbVec3f(25, 0, 100), screen); // on the curve's top segment
    const SbVec2s onPath(short(screen[0] * 400), short(screen[1] * 400));
    EXPECT_EQ(ScenePicking::ReleasedAt(scene, region, onPath, ScenePicking::Button::Left),
              ScenePicking::Outcome::WaypointEditing);
    ASSERT_NE(node->Dragger(), nullptr);
    EXPECT_EQ(node->Dragger()->index.getValue(), 1); // as near to 1 as to 2: the earlier
    // Cleared so that the null check at the end shows that the second click made no dragger.
    node->ClearDragger();
    // At Z 40 the curve's sloping sides are at X 4 and X 46, 21 units or 42 pixels away on either
    // side.
    volume.projectToScreen(SbVec3f(25, 0, 40), screen); // below the curve: empty
    EXPECT_EQ(ScenePicking::ReleasedAt(scene, region,
                                       SbVec2s(short(screen[0] * 400), short(screen[1] * 400)),
                                       ScenePicking::Button::Left),
              ScenePicking::Outcome::Nothing);
    EXPECT_EQ(node->Dragger(), nullptr);
    scene->unref();
}

TEST(PointMarkers, APointIsARedSphereOfRadiusFiveAtItsPosition)
{
    // This test has no window to set Coin up, and Coin's node classes must be initialized before a
    // node is made.
    SharedMethods::InitCoinDatabase();
    auto* marker = new pointShape(SbVec3f(10, 0, -5));
    marker->ref();
    marker->BuildShape();
    ASSERT_EQ(marker->getNumChildren(), 1);
    const auto* group = static_cast<const SoSeparator*>(marker->getChild(0));
    // The order matters as well as the count: material and translation act only on the shapes that
    // follow them in the separator. The count also keeps the casts below within range.
    ASSERT_EQ(group->getNumChildren(), 3);
    EXPECT_EQ(static_cast<const SoMaterial*>(group->getChild(0))->diffuseColor[0],
              SbColor(1, 0, 0));
    EXPECT_EQ(static_cast<const SoTranslation*>(group->getChild(1))->translation.getValue(),
              SbVec3f(10, 0, -5));
    EXPECT_EQ(static_cast<const SoSphere*>(group->getChild(2))->radius.getValue(), 5.0f);
    marker->unref();
}

TEST_F(MainWindowTest, AddPointPutsAMarkerAtTheTypedCoordinatesForEachWindow)
{
    Corvanta& w = Build();
    QAction* addPoint = w.DebugMenu()->actions().value(0);
    ASSERT_NE(addPoint, nullptr);
    EXPECT_TRUE(addPoint->isEnabled());
    // The scene already has children, so the markers are looked for from this index on.
    const int before = w.SceneRoot()->getNumChildren();
    addPoint->trigger();
    addPoint->trigger(); // two windows at once
    QList<QWidget*> windows;
    for (QWidget* child : w.findChildren<QWidget*>())
        if (child->isWindow() && child->windowTitle() == QStringLiteral("输入坐标"))
            windows.append(child);
    ASSERT_EQ(windows.size(), 2);
    // "abc" is no number and is expected to count as 0, which gives (10, 0, -5) for the first
    // marker.
    const QStringList texts{"10", "abc", "-5"};
    const char* const names[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
        windows[0]->findChild<QLineEdit*>(names[i])->setText(texts[i]);
    windows[0]->findChild<QPushButton*>()->click();
    EXPECT_FALSE(windows[0]->isVisible());
    // Confirmed with its fields untouched: the marker at the origin shows that the values typed
    // into the first window stay there.
    windows[1]->findChild<QPushButton*>()->click();
    ASSERT_EQ(w.SceneRoot()->getNumChildren(), before + 2);
    // Markers are appended in the order the windows are confirmed, so the first window's is at
    // before and the second's at before + 1.
    auto* first = dynamic_cast<pointShape*>(w.SceneRoot()->getChild(before));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->position, SbVec3f(10, 0, -5));
    EXPECT_EQ(first->radius, 5.0f);
    auto* second = dynamic_cast<pointShape*>(w.SceneRoot()->getChild(before + 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->position, SbVec3f(0, 0, 0));
}

} // namespace
