/*
 * Shows the machine's nodes as a tree above a panel area, with a splitter between them. Selecting
 * a row turns it into a path of keys, which the hub uses to highlight the node and to find it; the
 * panel found for that node is then placed below the tree. Both the rows and the panels are on
 * loan. Rows are detached before the tree is refilled or destroyed, and a panel goes back to its
 * former parent before the next one is placed.
 */
#include "MotionNodeTreeWidget.h"

#include "AxisBase.h"
#include "LanguageReader.h"
#include "SharedMethods.h"
#include "SpindleNode.h"
#include "UserModelNode.h"
#include "WidgetStyles.h"
#include "getUniquelyIdentifies.h"
#include "readConfig.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString treeText(const char* key)
{
    return VESK::Tr(QStringLiteral("MachineNodeTreeWidget"), QLatin1String(key));
}

void expandBranch(QTreeWidgetItem* item)
{
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        expandBranch(item->child(i));
}

} // namespace

MotionNodeTreeWidget::MotionNodeTreeWidget(NodeTreeServices* hub) : QWidget(nullptr), m_hub(hub)
{
    auto* layout = new QVBoxLayout(this);
    splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter);

    // The number of columns follows from the translated text: "A-B" gives two columns, so a hyphen
    // inside a label would split it in two.
    const QStringList headers = treeText("HeaderList").split(QLatin1Char('-'));
    nodeTree = new QTreeWidget(splitter);
    nodeTree->setColumnCount(headers.size());
    nodeTree->setHeaderLabels(headers);
    WidgetStyles::UseWindowsStyle(nodeTree); // one tree per machine scene: its style goes with it
    nodeTree->setAlternatingRowColors(true);
    connect(nodeTree, &QTreeWidget::currentItemChanged, this,
            &MotionNodeTreeWidget::OnCurrentItemChanged);
    splitter->addWidget(nodeTree);

    const machineParametersStruct* machine = ConfigReader::getInstance()->GetMachineParameters();
    const QString machineType = machine ? machine->machineType : QString();
    rootItem = new QTreeWidgetItem;
    rootItem->setText(0, machineType.isEmpty() ? QStringLiteral("unnamed") : machineType);
    nodeTree->addTopLevelItem(rootItem);
    // Stored under UserRole + 1, while GetNodePath reads UserRole, so this prefix never becomes
    // part of a path.
    rootItem->setData(1, Qt::UserRole + 1,
                      getUniquelyIdentifies::getInstance()->machineNodeTopItemNamePrefix);

    panelArea = new QWidget(splitter);
    new QVBoxLayout(panelArea);
    splitter->addWidget(panelArea);

    InitialContextMenu();
    // Must come before expandAll, which only reaches rows already in the tree; UpdateTree itself
    // expands nothing.
    UpdateTree();
    nodeTree->expandAll();
    panelArea->resize(panelArea->width(), 150);
}

MotionNodeTreeWidget::~MotionNodeTreeWidget()
{
    // The nodes' items and panels are theirs: hand them back before the tree deletes its items.
    returnBorrowedPanel();
    rootItem->takeChildren();
}

void MotionNodeTreeWidget::UpdateTree()
{
    // The items of the nodes stay alive: the nodes own them and give the same ones again.
    rootItem->takeChildren();
    if (!m_hub)
        return;
    for (QTreeWidgetItem* item : m_hub->GetTopLevelTreeItems()) {
        // An item that still has a parent is not accepted by addChild, so it is detached first.
        if (QTreeWidgetItem* parent = item->parent())
            parent->removeChild(item);
        rootItem->addChild(item);
    }
}

void MotionNodeTreeWidget::InitialContextMenu()
{
    contextMenu = new QMenu(this);
    expandAction =
        new QAction(QIcon(QStringLiteral(":/Icon/expand.png")), treeText("Expand"), contextMenu);
    collapseAction = new QAction(QIcon(QStringLiteral(":/Icon/collapse.png")), treeText("Collapse"),
                                 contextMenu);
    contextMenu->addAction(expandAction);
    contextMenu->addAction(collapseAction);
    connect(expandAction, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* current = nodeTree->currentItem())
            expandBranch(current);
    });
    connect(collapseAction, &QAction::triggered, this, [this] {
        // Closes this row only; the rows below keep their own expanded state and reappear as they
        // were.
        if (QTreeWidgetItem* current = nodeTree->currentItem())
            current->setExpanded(false);
    });
}

void MotionNodeTreeWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QWidget::contextMenuEvent(event);
    if (!nodeTree->currentItem())
        return;
    // Shown without a nested event loop, so that nothing waits on the menu.
    contextMenu->popup(QCursor::pos());
}

// Walks up from the item and prepends each key, so the path reads from the top down: for root > A
// > B with the root as stop, B gives [A, B]. The stop item is left out, and passing it as the item
// gives an empty path.
QStringList MotionNodeTreeWidget::GetNodePath(QTreeWidgetItem* item, QTreeWidgetItem* stop)
{
    QStringList path;
    for (QTreeWidgetItem* at = item; at && at != stop; at = at->parent())
        path.prepend(at->data(1, Qt::UserRole).toString());
    return path;
}

void MotionNodeTreeWidget::OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (!m_hub)
        return;
    if (current) {
        const QStringList path = GetNodePath(current, rootItem);
        m_hub->HighlightNode(path, true);
        // A path that leads to no node leaves the present panel in place, since ShowNodePanel
        // would take it out before looking.
        if (m_hub->FindNodeByPath(path))
            ShowNodePanel(path);
    }
    if (previous)
        m_hub->HighlightNode(GetNodePath(previous, rootItem), false);
}

void MotionNodeTreeWidget::returnBorrowedPanel()
{
    QLayout* area = panelArea->layout();
    while (QLayoutItem* item = area->takeAt(0)) {
        if (QWidget* panel = item->widget(); panel && panel == m_borrowed) {
            panel->hide();
            // The saved flags are passed along because setParent without them clears the window
            // flags, and a panel that was a window of its own would not become one again.
            panel->setParent(m_borrowedFrom, m_borrowedFlags);
        } else if (QWidget* other = item->widget()) {
            other->setParent(nullptr);
        }
        // Deletes only the layout's entry; the widget it held lives on.
        delete item;
    }
    m_borrowed = nullptr;
    m_borrowedFrom = nullptr;
}

// Tries the node types in order, and the first match decides. Null means either that the node has
// no panel or that its panel is already open elsewhere; placeNothing is true only in the second
// case.
QWidget* MotionNodeTreeWidget::panelOf(SoNode* node, bool& placeNothing)
{
    placeNothing = false;
    if (auto* axis = dynamic_cast<AxisBase*>(node)) {
        if (!axis->operationWidget)
            axis->CreateOperationWidget();
        axis->UpdateOperationWidget();
        return axis->operationWidget;
    }
    if (auto* spindle = dynamic_cast<SpindleNode*>(node)) {
        if (spindle->InformationPanel()) {
            spindle->ShowInformation();
            if (spindle->InformationPanel()->isVisible() &&
                spindle->InformationPanel() != m_borrowed) {
                placeNothing = true;
                return nullptr;
            }
        } else {
            spindle->BuildInformationPanel();
            spindle->ShowInformation();
        }
        return spindle->InformationPanel();
    }
    if (auto* model = dynamic_cast<UserModelNode*>(node)) {
        if (!model->infoPanel)
            model->ShowInformation();
        // Cleared first so that a model without a collision object shows no transform left from an
        // earlier call.
        model->transformText->clear();
        if (model->collisionObject)
            model->transformText->setPlainText(
                MatrixToString(model->collisionObject->getTransform()));
        if (model->infoPanel->isVisible() && model->infoPanel.get() != m_borrowed) {
            model->infoPanel->raise();
            placeNothing = true;
            return nullptr;
        }
        return model->infoPanel.get();
    }
    if (auto* source = dynamic_cast<NodePanelSource*>(node))
        return source->PanelForNodeTree();
    return nullptr;
}

void MotionNodeTreeWidget::ShowNodePanel(const QStringList& path)
{
    // Swapping panels can move the divider, so the sizes are read before the swap and set again at
    // the end.
    const QList<int> sizes = splitter->sizes();
    // Has to run before panelOf, whose visibility checks would otherwise meet the old panel still
    // showing here.
    returnBorrowedPanel();
    SoNode* node = m_hub->FindNodeByPath(path);
    if (!node)
        return;
    bool placeNothing = false;
    QWidget* panel = panelOf(node, placeNothing);
    if (panel) {
        m_borrowed = panel;
        // Parent and flags are read before addWidget, which makes the panel a child of the panel
        // area; read later, they would no longer say where it belongs.
        m_borrowedFrom = panel->parentWidget();
        m_borrowedFlags = panel->windowFlags();
        panelArea->layout()->addWidget(panel);
        panel->show();
    }
    splitter->setSizes(sizes);
}
