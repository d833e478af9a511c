// The hub's services: installed tools, the tool bar, the checker menu, highlighting and the
// regeneration of the job's items.
#include "Axes.h"
#include "AxisBase.h"
#include "BoundedFile.h"
#include "CommandProcessor.h"
#include "HubTestSupport.h"
#include "JobTopItem.h"
#include "LanguageReader.h"
#include "SpindleNode.h"
#include "ToolData.h"
#include "WorkCoordinateSystem.h"

#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSwitch.h>

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>

namespace {

// X->Y->Z with the spindles T1 (no tool changer) and T2 (a changer of 3 places) on Z, an A axis
// of id 5 beside it, G54 and G55 at the root.
class Services : public HubTest
{
protected:
    // Each test starts from a freshly built hub: the spindle and coordinate system sections are
    // replaced in the description first, and only then is the hub built from it.
    void SetUp() override
    {
        HubTest::SetUp();
        TestMachineXml machine = XyzaMachine();
        machine
            .Set("spindle", "<spindle>" + Spindle("T1", "X->Y->Z") +
                                Spindle("T2", "X->Y->Z", "", "3", "M13 S#", "M15") +
                                "</spindle>")
            .Set("userCoordinateSystem", "<userCoordinateSystem>" + Wcs("G54", "", "0 0 0") +
                                             Wcs("G55", "", "0 0 0") + "</userCoordinateSystem>");
        hub = Build(machine);
    }

    // The contour is a closed rectangle in the XZ plane, 5 wide and reaching from 0 down to -40.
    // Tool number and spindle number are independent, so a test can name a spindle the machine
    // does not have.
    static ToolData Tool(int toolNo, int spindleNo)
    {
        ToolData tool;
        tool.ToolNo = toolNo;
        tool.SpindleNo = spindleNo;
        tool.ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(5, 0, 0), SbVec3f(5, 0, -40),
                              SbVec3f(0, 0, -40)};
        return tool;
    }

    MotionNodeManager* hub = nullptr;
};

TEST_F(Services, InstalledToolsGoToSpindlesWithoutToolChanger)
{
    ToolData first = Tool(1, 1);
    ToolData second = Tool(2, 1);
    ToolData stray = Tool(3, 9);
    ToolData changer = Tool(4, 2);
    // The stray tool for spindle 9 stands between the two tools for T1, so the test also shows
    // that a bad spindle number does not stop the rest of the list: T1 receives tool 1, then tool
    // 2.
    hub->UpdateToolList({&first, &stray, &second, &changer});
    SpindleNode* t1 = hub->FindSpindle(1);
    SpindleNode* t2 = hub->FindSpindle(2);
    EXPECT_EQ(t1->Tool().ToolNo, 2); // the last tool for a spindle stays on it
    // A tool number of -1 marks an empty spindle.
    EXPECT_EQ(t2->Tool().ToolNo, -1); // its tools come with T words
    // Only the tool for spindle 9 may log this message. The tool for T2 is left off its spindle
    // too, but that is no error.
    EXPECT_EQ(log.Count("主轴Id错误"), 1);
    EXPECT_TRUE(hub->GetCollisionMap().value("X").contains(t1->ToolCollisionObject()));

    // A new list starts from empty spindles.
    hub->UpdateToolList({});
    EXPECT_EQ(t1->Tool().ToolNo, -1);
    // An emptied spindle must not leave a null entry among the collision objects listed for X.
    EXPECT_FALSE(hub->GetCollisionMap().value("X").contains(nullptr));
}

TEST_F(Services, ToolBarSwitchesTheCheckAndHidesAxisModels)
{
    ASSERT_NE(hub->toolBar, nullptr);
    EXPECT_EQ(hub->toolBar->objectName(), "machineNode");
    EXPECT_EQ(hub->toolBar->actions(),
              QList<QAction*>({hub->collisionAction, hub->visibleAxisAction}));
    EXPECT_TRUE(hub->collisionAction->isChecked());
    EXPECT_FALSE(hub->visibleAxisAction->isChecked());

    // Triggering the checkable action flips it. The models on the X->Y->Z chain disappear, while
    // the A axis, id 5, keeps its own.
    hub->visibleAxisAction->trigger();
    for (AxisBase* axis : hub->GetAxes())
        EXPECT_EQ(axis->modelSwitch->whichChild.getValue(),
                  axis->id == 5 ? SO_SWITCH_ALL : SO_SWITCH_NONE)
            << axis->name.toStdString();
    hub->visibleAxisAction->trigger();
    for (AxisBase* axis : hub->GetAxes())
        EXPECT_EQ(axis->modelSwitch->whichChild.getValue(), SO_SWITCH_ALL);
}

TEST_F(Services, CheckerMenuHoldsStartSeparatorStop)
{
    ASSERT_NE(hub->checkerMenu, nullptr);
    const QList<QAction*> actions = hub->checkerMenu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0], hub->startAction);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2], hub->stopAction);
    EXPECT_EQ(hub->checkerMenu->title(), VESK::Tr("MotionNodeManager", "CheckerMenu"));
    // The pointer is kept to show that the second call reuses the menu instead of building
    // another.
    QMenu* menu = hub->checkerMenu;
    hub->InitialCheckerMenu(); // the main window may ask again
    EXPECT_EQ(hub->checkerMenu, menu);
}

// A program for the fixture check far larger than any real one is refused before it is read,
// with the reason.
TEST_F(Services, TheFixtureCheckRefusesAProgramBeyondItsBoundWithTheReason)
{
    const QString path = folder.Write("check.nc", "G1 X10 Y10\nG1 X20 Y20\n");
    const auto kind = BoundedFile::Kind::Program;
    // One byte less than the file's size is enough to put this two-line program over the bound.
    BoundedFile::SetLimitForTesting(kind, QFileInfo(path).size() - 1);
    // The expected text is built while the lowered limit is in force, as the hub's own message
    // will be.
    const QString reason = VESK::FileTooLargeText(path, kind);
    prompts->Clear();
    // The answer has to be ready before the trigger, because the path is asked for while the
    // action runs.
    prompts->AnswerText(path);
    hub->startAction->trigger();
    // Reset before the assertions: a failing ASSERT leaves the function, and a reset placed after
    // it would be skipped.
    BoundedFile::SetLimitForTesting(kind, 0);
    // Request 0 is the question for the path and request 1 the refusal. Clearing the prompts
    // beforehand makes these indices hold.
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests()[1].messageKind, Prompts::MessageKind::Warning);
    EXPECT_EQ(prompts->Requests()[1].text, reason);
}

TEST_F(Services, HighlightingColoursOneNode)
{
    AxisBase* y = hub->FindAxis("Y");
    // The last name of the path picks the node. Z hangs below Y and still keeps its own colour.
    hub->HighlightNode({"X", "Y"}, true);
    EXPECT_EQ(y->material->diffuseColor[0], y->selectedColor);
    EXPECT_EQ(hub->FindAxis("Z")->material->diffuseColor[0], hub->FindAxis("Z")->color);
    hub->HighlightNode({"X", "Y"}, false);
    EXPECT_EQ(y->material->diffuseColor[0], y->color);
    // An unknown name and an empty path have nothing to colour; the calls only have to return.
    hub->HighlightNode({"X", "Nothing"}, true);
    hub->HighlightNode({}, true);
}

// A job item that only counts its regenerations, so a test can tell which items a refresh reached.
class CountingTopItem : public JobTopItem
{
public:
    explicit CountingTopItem(const QString& name) : m_name(name) {}
    QString GetWorkCoordinateSystemName() const override { return m_name; }
    void RegenerateAllItems() override { ++regenerations; }
    int regenerations = 0;

private:
    QString m_name;
};

TEST_F(Services, RefreshRegeneratesTheItemsOfOneOrAllTopItems)
{
    CountingTopItem g54("G54");
    CountingTopItem g55("G55");
    hub->AddTopItem(&g54);
    hub->AddTopItem(&g55);
    // Adding the same item twice must not list it twice, or one refresh would regenerate it twice.
    hub->AddTopItem(&g54);
    EXPECT_EQ(hub->topItems.size(), 2);

    hub->RefreshCodeItems("G55");
    EXPECT_EQ(g54.regenerations, 0);
    EXPECT_EQ(g55.regenerations, 1);
    // G99 matches no item and changes no count, whereas a null name means all items: g54 goes from
    // 0 to 1 and g55 from 1 to 2.
    hub->RefreshCodeItems("G99");
    hub->RefreshCodeItems(QString());
    EXPECT_EQ(g54.regenerations, 1);
    EXPECT_EQ(g55.regenerations, 2);

    // A new user coordinate system regenerates everything.
    hub->FindWorkCoordinateSystem("G54")->AddUserCoordinateSystem();
    EXPECT_EQ(g54.regenerations, 2);

    // The items live on this test's stack and the hub holds only their addresses, so they are
    // taken out before they go. The last refresh shows that a removed item is no longer reached.
    hub->RemoveTopItem(&g54);
    hub->RemoveTopItem(&g55);
    hub->RefreshCodeItems(QString());
    EXPECT_EQ(g54.regenerations, 2);
}

TEST_F(Services, TopLevelItemsOfEverySegmentHead)
{
    QStringList names;
    for (QTreeWidgetItem* item : hub->GetTopLevelTreeItems())
        names << item->data(1, Qt::UserRole).toString();
    // Y and Z are missing because they hang below X; only the head of each segment is a top-level
    // item.
    EXPECT_EQ(names, QStringList({"X", "A", "G54", "G55"}));
}

} // namespace
