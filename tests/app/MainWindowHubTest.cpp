// The main window around the machine scene hub: the viewer's scene is the hub's root, the hub's
// tool bar, checker menu and spindle panel have their places, the node tree arranges the hub's
// node items and borrows the selected node's panel, the status bar shows the NC line applied, and
// a window that goes hands the hub's widgets back; the post-processor's template toolbar follows
// the hub's.
#include "MainWindowTestSupport.h"

#include "AxisBase.h"
#include "JobPostProcessor.h"
#include "LanguageReader.h"
#include "MotionNodeManager.h"
#include "MotionNodeTreeWidget.h"
#include "UserFixture.h"
#include "UserFixtureBlock.h"
#include "WorkCoordinateSystem.h"
#include "userCoordinateSystem.h"

#include <QLineEdit>

#include <Inventor/nodes/SoMaterial.h>

#include <QCoreApplication>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {

bool isHighlighted(const AxisBase* axis)
{
    return axis->material->diffuseColor[0] == axis->selectedColor;
}

int tabOf(const Corvanta& w, const char* key)
{
    for (int i = 0; i < w.TabWidget()->count(); ++i)
        if (w.TabWidget()->tabText(i) ==
            VESK::Tr(QStringLiteral("Corvanta"), QStringLiteral("TabTitle"), QLatin1String(key)))
            return i;
    return -1;
}

} // namespace

TEST_F(StartedWindow, HubSceneAndWidgetsTakeTheirPlaces)
{
    Corvanta& w = Window();
    MotionNodeManager* hub = w.Hub();
    ASSERT_EQ(hub, MotionNodeManager::existingInstance());
    EXPECT_EQ(w.SceneRoot(), hub->GetRoot());
    EXPECT_EQ(hub->GetAxes().size(), 7);

    const int spindleTab = tabOf(w, "SpindleStateTab");
    ASSERT_GE(spindleTab, 0);
    EXPECT_EQ(w.TabWidget()->widget(spindleTab), hub->spindlePanel);

    // Top toolbar row: File, Operation, the hub's, the post-processor's templates, then Debug
    // (shown in the administrator view).
    w.show();
    w.IsAdministrator(true);
    QCoreApplication::processEvents();
    ASSERT_NE(hub->toolBar, nullptr);
    EXPECT_EQ(w.toolBarArea(hub->toolBar), Qt::TopToolBarArea);
    EXPECT_FALSE(hub->toolBar->isHidden());
    QToolBar* templates = JobPostProcessor::Instance().GetToolBar();
    ASSERT_NE(templates, nullptr);
    EXPECT_FALSE(templates->isHidden());
    const QList<QToolBar*> row{w.FileToolBar(), w.OperationToolBar(), hub->toolBar, templates,
                               w.DebugToolBar()};
    for (int i = 1; i < row.size(); ++i)
        EXPECT_LT(row[i - 1]->x(), row[i]->x()) << row[i]->objectName().toStdString();
    // The window as it started, for the cases after this one.
    w.IsAdministrator(false);
    w.hide();
}

TEST_F(MainWindowTest, TheTemplateToolBarChoosesTheOutputTemplateAndOutlivesTheWindow)
{
    Build();
    QToolBar* templates = JobPostProcessor::Instance().GetToolBar();
    ASSERT_NE(templates, nullptr);
    EXPECT_EQ(templates->parent(), window.get());
    EXPECT_EQ(templates->objectName(), VESK::Tr("UserPostProcessor", "Title"));
    EXPECT_EQ(templates->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // The templates of the shipped post-processor file, the first one chosen.
    const QList<QAction*> actions = templates->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Plain");
    EXPECT_EQ(actions[1]->text(), "Header + M30");
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_FALSE(actions[0]->icon().isNull());
    EXPECT_EQ(JobPostProcessor::Instance().GetCurrentConfigulation().attribute("Name"), "Plain");
    actions[1]->trigger();
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_EQ(JobPostProcessor::Instance().GetCoordinateNames(), (QStringList{"G54", "G55"}));
    // NC output is offered.
    EXPECT_TRUE(window->FileToolBar()->actions().last()->isEnabled());

    window.reset();
    EXPECT_EQ(templates->parent(), nullptr);
    EXPECT_EQ(JobPostProcessor::Instance().GetToolBar(), templates);
    Corvanta& again = Build();
    EXPECT_EQ(again.toolBarArea(templates), Qt::TopToolBarArea);
}

TEST_F(StartedWindow, NodeTreeHoldsTheHubsTopLevelItems)
{
    Corvanta& w = Window();
    QTreeWidgetItem* root = w.NodeTree()->RootItem();
    const QList<QTreeWidgetItem*> items = w.Hub()->GetTopLevelTreeItems();
    ASSERT_FALSE(items.isEmpty());
    ASSERT_EQ(root->childCount(), items.size());
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(root->child(i), items[i]);
    EXPECT_EQ(root->child(0), w.Hub()->FindAxis(QStringLiteral("X"))->GetTreeWidgetItem());
}

// The window with the X and Y axes of the gantry and its node tree at hand, one window for the
// suite: each case selects the nodes it looks at.
class NodeTreeInWindow : public StartedWindow
{
protected:
    NodeTreeInWindow()
        : w(Window()), x(w.Hub()->FindAxis(QStringLiteral("X"))),
          y(w.Hub()->FindAxis(QStringLiteral("Y"))), tree(w.NodeTree()->Tree())
    {
    }

    Corvanta& w;
    AxisBase* x;
    AxisBase* y;
    QTreeWidget* tree;
};

TEST_F(NodeTreeInWindow, SelectingANodeHighlightsItAndSwapsTheNodePanel)
{
    tree->setCurrentItem(x->GetTreeWidgetItem());
    EXPECT_TRUE(isHighlighted(x));
    ASSERT_NE(x->operationWidget, nullptr);
    EXPECT_EQ(w.NodeTree()->CurrentPanel(), x->operationWidget);

    tree->setCurrentItem(y->GetTreeWidgetItem());
    EXPECT_TRUE(isHighlighted(y));
    EXPECT_FALSE(isHighlighted(x));
    EXPECT_EQ(w.NodeTree()->CurrentPanel(), y->operationWidget);
    EXPECT_EQ(x->operationWidget->parentWidget(), x);
}

TEST_F(NodeTreeInWindow, MoveFromTheNodePanelStaysWhenThePanelIsShownAgain)
{
    tree->setCurrentItem(x->GetTreeWidgetItem());
    ASSERT_NE(x->positionSlider, nullptr);

    x->positionSlider->setValue(int(1234.5 / x->sliderStep));
    EXPECT_NEAR(x->GetCurrentValue(), 1234.5, 1e-3);
    // Showing another panel and this one again refreshes it; the machine stays where it is.
    tree->setCurrentItem(y->GetTreeWidgetItem());
    tree->setCurrentItem(x->GetTreeWidgetItem());
    EXPECT_NEAR(x->GetCurrentValue(), 1234.5, 1e-3);
    EXPECT_EQ(x->positionSlider->value(), int(1234.5 / x->sliderStep));
}

TEST_F(MainWindowTest, StatusBarShowsTheLineTheHubApplied)
{
    Corvanta& w = Build();
    w.Hub()->reciveAdjustmentString(QStringLiteral("  X250 Y40 "));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("X250 Y40"));
    EXPECT_NEAR(w.Hub()->FindAxis(QStringLiteral("X"))->GetCurrentValue(), 250, 1e-3);
}

TEST_F(MainWindowTest, NewJobPutsTheMachineBackHome)
{
    Corvanta& w = Build();
    w.Hub()->reciveAdjustmentString(QStringLiteral("X300"));
    w.NewFile();
    EXPECT_NEAR(w.Hub()->FindAxis(QStringLiteral("X"))->GetCurrentValue(), 0, 1e-3);
    // The reset forgot the last line: the same line moves the machine again.
    w.Hub()->reciveAdjustmentString(QStringLiteral("X300"));
    EXPECT_NEAR(w.Hub()->FindAxis(QStringLiteral("X"))->GetCurrentValue(), 300, 1e-3);
}

TEST_F(MainWindowTest, WindowThatGoesHandsTheHubsWidgetsBack)
{
    Build();
    MotionNodeManager* hub = window->Hub();
    window->NodeTree()->Tree()->setCurrentItem(
        hub->FindAxis(QStringLiteral("Z"))->GetTreeWidgetItem());
    window.reset();

    // The hub lives for the whole process; what it lent the window is its own again.
    ASSERT_EQ(MotionNodeManager::existingInstance(), hub);
    EXPECT_EQ(hub->toolBar->parent(), hub);
    EXPECT_EQ(hub->spindlePanel->parent(), hub);
    AxisBase* z = hub->FindAxis(QStringLiteral("Z"));
    EXPECT_EQ(z->operationWidget->parentWidget(), z);

    // A window built later takes the same hub and the same widgets.
    Corvanta& again = Build();
    EXPECT_EQ(again.Hub(), hub);
    EXPECT_EQ(again.TabWidget()->widget(tabOf(again, "SpindleStateTab")), hub->spindlePanel);
    EXPECT_EQ(again.toolBarArea(hub->toolBar), Qt::TopToolBarArea);
    EXPECT_EQ(again.NodeTree()->RootItem()->child(0),
              hub->FindAxis(QStringLiteral("X"))->GetTreeWidgetItem());
}

// The vice of the sample machine, its blocks and the coordinate systems: selecting each in the
// node tree shows its own panel, and showing a block's panel does not move the block.
TEST_F(NodeTreeInWindow, FixtureBlockAndCoordinateSystemPanelsSwapIn)
{
    AxisBase* table = w.Hub()->FindAxis(QStringLiteral("Table"));
    ASSERT_EQ(table->CollectFixtures().size(), 1);
    auto* vice = dynamic_cast<UserFixture*>(table->CollectFixtures().first());
    ASSERT_NE(vice, nullptr);
    tree->setCurrentItem(vice->getTreeWidgetItem());
    EXPECT_EQ(w.NodeTree()->CurrentPanel(), vice->operationWidget);

    UserFixtureBlock* jaw = vice->findBlock(QStringLiteral("SlidingJaw"));
    ASSERT_NE(jaw, nullptr);
    jaw->setPosition(-12.5);
    tree->setCurrentItem(jaw->getTreeWidgetItem());
    EXPECT_EQ(w.NodeTree()->CurrentPanel(), jaw->operationWidget);
    EXPECT_EQ(jaw->position, -12.5);
    EXPECT_EQ(jaw->pathEdit->text(), QStringLiteral("Table->Fixture_0->ViceBase->SlidingJaw"));

    WorkCoordinateSystem* g54 = w.Hub()->FindWorkCoordinateSystem(QStringLiteral("G54"));
    tree->setCurrentItem(g54->getTreeWidgetItem());
    EXPECT_EQ(w.NodeTree()->CurrentPanel(), g54->operationWidget);
    userCoordinateSystem* ucs = g54->ucsList.first();
    tree->setCurrentItem(ucs->getTreeWidgetItem());
    EXPECT_EQ(w.NodeTree()->CurrentPanel(), ucs->operationWidget);
    // The panel that went back to its node is not lost.
    EXPECT_EQ(jaw->operationWidget->parentWidget(), jaw);
}
