// The machine node tree: its items, selection with highlighting and the borrowed node panels,
// the context menu.
#include "MotionNodeTreeWidget.h"
#include "AxisTestSupport.h"
#include "SceneTestSupport.h"
#include "readConfig.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QStyle>
#include <QTreeWidget>

namespace {

// Stands in for the machine scene hub: a chain X -> Y and a loose axis Z, found by name path.
class FakeHub : public NodeTreeServices
{
public:
    QList<QTreeWidgetItem*> GetTopLevelTreeItems() override { return topLevel; }
    void HighlightNode(const QStringList& path, bool on) override
    {
        // One entry per call, a sign and the joined path: {"X", "Y"} switched on gives "+X/Y". The
        // root's empty path leaves the bare sign.
        highlights << QLatin1String(on ? "+" : "-") + path.join(QLatin1Char('/'));
    }
    SoNode* FindNodeByPath(const QStringList& path) override
    {
        // A path that is not in the map gives null, and so does the empty path of the root.
        return nodes.value(path.join(QLatin1Char('/')), nullptr);
    }

    QList<QTreeWidgetItem*> topLevel;
    QMap<QString, SoNode*> nodes;
    QStringList highlights;
};

class NodeTree : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ConfigReader::ResetForTesting();
        const QString model = WriteBox(QStringLiteral("unit.stl"), {0, 0, 0}, {1, 1, 1});
        x = MakeAxis(AxisRecord("X", "LINEAR", "1 0 0", "0 0 0", model));
        y = MakeAxis(AxisRecord("Y", "LINEAR", "0 1 0", "0 0 0", model));
        z = MakeAxis(AxisRecord("Z", "LINEAR", "0 0 1", "0 0 0", model));
        // The nodes start unreferenced. This reference keeps them alive whatever the tree does; Y
        // gets a second one from X when it becomes its child.
        for (AxisBase* node : {x, y, z})
            node->ref();
        x->addChild(y);
        // X and Z alone are handed over as top level; Y's item comes along beneath X's.
        hub.topLevel = {x->GetTreeWidgetItem(), z->GetTreeWidgetItem()};
        hub.nodes = {{"X", x}, {"X/Y", y}, {"Z", z}};
    }
    void TearDown() override
    {
        // The tree goes before the nodes, since it shows their items and may still hold one of
        // their panels.
        tree.reset();
        for (AxisBase* node : {z, y, x})
            node->unref();
        SceneTest::TearDown();
    }

    // The services may be null, which leaves the tree without a hub. The returned reference is
    // good until the tree is reset or built again.
    MotionNodeTreeWidget& Build(NodeTreeServices* services)
    {
        tree = std::make_unique<MotionNodeTreeWidget>(services);
        return *tree;
    }

    AxisBase* x = nullptr;
    AxisBase* y = nullptr;
    AxisBase* z = nullptr;
    FakeHub hub;
    std::unique_ptr<MotionNodeTreeWidget> tree;
};

} // namespace

TEST_F(NodeTree, RootIsTheMachineAndHoldsTheTopLevelItems)
{
    MotionNodeTreeWidget& w = Build(&hub);
    EXPECT_EQ(w.Tree()->topLevelItemCount(), 1);
    // No configuration names a machine type in this test, so the root falls back to this text.
    EXPECT_EQ(w.RootItem()->text(0), QStringLiteral("unnamed"));
    EXPECT_EQ(w.RootItem()->data(1, Qt::UserRole + 1).toString(),
              getUniquelyIdentifies::getInstance()->machineNodeTopItemNamePrefix);
    ASSERT_EQ(w.RootItem()->childCount(), 2);
    EXPECT_EQ(w.RootItem()->child(0), x->GetTreeWidgetItem());
    EXPECT_EQ(w.RootItem()->child(1), z->GetTreeWidgetItem());
    EXPECT_TRUE(x->GetTreeWidgetItem()->isExpanded());
    EXPECT_EQ(w.Tree()->headerItem()->text(0), QStringLiteral("Machine"));
    EXPECT_EQ(w.Tree()->headerItem()->text(1), QStringLiteral("Node"));
    EXPECT_TRUE(w.Tree()->alternatingRowColors());

    w.UpdateTree(); // refilling keeps the nodes' items alive
    // Two again and not four: a refill must not add the items a second time.
    EXPECT_EQ(w.RootItem()->childCount(), 2);
    EXPECT_EQ(x->GetTreeWidgetItem()->child(0), y->GetTreeWidgetItem());
}

// Every machine scene makes a node tree (a restart, a test, a package import): the style its tree
// is given goes with it rather than staying for the rest of the process.
TEST_F(NodeTree, TheTreesStyleGoesWithTheTree)
{
    // A QPointer turns null when its object is destroyed, so it can be asked after the tree is
    // gone and does not keep the style alive.
    QPointer<QStyle> style = Build(&hub).Tree()->style();
    ASSERT_FALSE(style.isNull());
    // If this were the application's style, it would outlive the tree and the last check would say
    // nothing about the tree.
    ASSERT_NE(style.data(), QApplication::style()) << "the tree has a style of its own";
    tree.reset();
    EXPECT_TRUE(style.isNull());
}

TEST_F(NodeTree, MachineTypeNamesTheRootAndHeaderListMayStartEmpty)
{
    // The leading dash counts as a separator, so "-Name-Kind" splits into three headings, the
    // first of them empty.
    folder.Write(QStringLiteral("language/english.json"),
                 R"({"MachineNodeTreeWidget":{"HeaderList":"-Name-Kind"}})");
    // Has to follow the write and precede Build, so that the header is made from the new texts and
    // not from ones read earlier.
    VESK::LanguageReader::ResetForTesting();
    ConfigReader::getInstance()->SetConfigContent(
        "<root version=\"2207\"><machineParameters><machineType>Gantry 5</machineType>"
        "</machineParameters></root>",
        QStringLiteral("machine.xml"));
    MotionNodeTreeWidget& w = Build(&hub);
    EXPECT_EQ(w.RootItem()->text(0), QStringLiteral("Gantry 5"));
    ASSERT_EQ(w.Tree()->columnCount(), 3);
    EXPECT_EQ(w.Tree()->headerItem()->text(0), QString());
    EXPECT_EQ(w.Tree()->headerItem()->text(1), QStringLiteral("Name"));
}

TEST_F(NodeTree, NodePathOmitsTheRootAndEverythingAbove)
{
    MotionNodeTreeWidget& w = Build(&hub);
    EXPECT_EQ(MotionNodeTreeWidget::GetNodePath(y->GetTreeWidgetItem(), w.RootItem()),
              QStringList({"X", "Y"}));
    // This empty list is what the hub receives when the root is selected.
    EXPECT_EQ(MotionNodeTreeWidget::GetNodePath(w.RootItem(), w.RootItem()), QStringList());
}

TEST_F(NodeTree, SelectingHighlightsTheNodeAndSwapsThePanel)
{
    MotionNodeTreeWidget& w = Build(&hub);
    w.Tree()->setCurrentItem(y->GetTreeWidgetItem());
    EXPECT_EQ(hub.highlights, QStringList({"+X/Y"}));
    // The panel is made on selection; a node that was not selected through a hub has none. While
    // it is shown, its parent is the panel area, but the node keeps its pointer to it.
    ASSERT_NE(y->operationWidget, nullptr);
    EXPECT_EQ(w.CurrentPanel(), y->operationWidget);
    EXPECT_EQ(y->operationWidget->parentWidget(), w.PanelArea());
    EXPECT_EQ(w.PanelArea()->layout()->count(), 1);

    hub.highlights.clear();
    w.Tree()->setCurrentItem(z->GetTreeWidgetItem());
    // The new node lights up before the previous one goes back to its colour.
    EXPECT_EQ(hub.highlights, QStringList({"+Z", "-X/Y"}));
    EXPECT_EQ(w.CurrentPanel(), z->operationWidget);
    // Still one: Y's panel has to leave the layout when Z's comes in, or panels would pile up with
    // each selection.
    EXPECT_EQ(w.PanelArea()->layout()->count(), 1);
    // The previous panel went back to its node, hidden, ready for the next time.
    EXPECT_EQ(y->operationWidget->parentWidget(), y);
    EXPECT_TRUE(y->operationWidget->isHidden());

    // Going back to Y shows that a returned panel can be borrowed again.
    w.Tree()->setCurrentItem(y->GetTreeWidgetItem());
    EXPECT_EQ(w.CurrentPanel(), y->operationWidget);
}

TEST_F(NodeTree, RootOrUnknownNodeKeepsThePreviousPanel)
{
    MotionNodeTreeWidget& w = Build(&hub);
    w.Tree()->setCurrentItem(x->GetTreeWidgetItem());
    ASSERT_EQ(w.CurrentPanel(), x->operationWidget);
    hub.highlights.clear();
    w.Tree()->setCurrentItem(w.RootItem());
    // Highlight and panel part ways here: X goes back to its colour, but its panel stays because
    // the empty path leads to no node that could offer another.
    EXPECT_EQ(hub.highlights, QStringList({"+", "-X"}));
    EXPECT_EQ(w.CurrentPanel(), x->operationWidget);
}

TEST_F(NodeTree, WithoutTheHubSelectionDoesNothing)
{
    MotionNodeTreeWidget& w = Build(nullptr);
    EXPECT_EQ(w.RootItem()->childCount(), 0);
    // Without a hub the root is empty, so an item made by hand gives the tree something to select.
    // The name sits in column 1, under the Node heading.
    w.RootItem()->addChild(new QTreeWidgetItem(QStringList{QString(), QStringLiteral("X")}));
    w.Tree()->setCurrentItem(w.RootItem()->child(0));
    EXPECT_EQ(w.CurrentPanel(), nullptr);
    // The real X has the same name, but without a hub nothing leads from the item to the node, so
    // no panel is made.
    EXPECT_EQ(x->operationWidget, nullptr);
}

TEST_F(NodeTree, ClosingTheTreeGivesPanelsAndItemsBack)
{
    MotionNodeTreeWidget& w = Build(&hub);
    w.Tree()->setCurrentItem(y->GetTreeWidgetItem());
    QWidget* panel = y->operationWidget;
    tree.reset();
    // The same widget comes back, not a new one, so whatever it holds outlasts the tree.
    EXPECT_EQ(y->operationWidget, panel);
    EXPECT_EQ(panel->parentWidget(), y);
    // A QTreeWidget deletes the items it still contains when it is destroyed. The nodes' items
    // must be taken out before that, with Y still hanging below X.
    ASSERT_NE(x->treeItem, nullptr);
    EXPECT_EQ(x->treeItem->child(0), y->treeItem);
}

TEST_F(NodeTree, ExpandOpensTheWholeBranchCollapseOnlyTheItem)
{
    MotionNodeTreeWidget& w = Build(&hub);
    // Closes the whole tree first, so that the states checked below come from the two actions.
    w.Tree()->collapseAll();
    // Without a current item the context menu does not open.
    QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(5, 5));
    // sendEvent delivers the event before it returns, so the menu's state can be checked right
    // away.
    QApplication::sendEvent(&w, &none);
    EXPECT_FALSE(w.ContextMenu()->isVisible());

    w.Tree()->setCurrentItem(x->GetTreeWidgetItem());
    w.ExpandAction()->trigger();
    EXPECT_TRUE(x->GetTreeWidgetItem()->isExpanded());
    EXPECT_TRUE(y->GetTreeWidgetItem()->isExpanded());
    // Expanding works downwards from the current item; the root above it stays as collapseAll left
    // it.
    EXPECT_FALSE(w.RootItem()->isExpanded());

    w.CollapseAction()->trigger();
    EXPECT_FALSE(x->GetTreeWidgetItem()->isExpanded());
    // Y keeps its own expanded state beneath the closed X, and would show it again once X is
    // opened.
    EXPECT_TRUE(y->GetTreeWidgetItem()->isExpanded());

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(&w, &event);
    // The menu is open and the test is still running, so it must be opened without waiting for a
    // choice; a blocking call would hold the test up in sendEvent.
    EXPECT_TRUE(w.ContextMenu()->isVisible());
    w.ContextMenu()->hide();
}
