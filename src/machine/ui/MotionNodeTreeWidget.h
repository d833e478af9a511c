#pragma once
#include "NodeTreeServices.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAction;
class QMenu;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class SoNode;

// The machine node tab of the main window: the tree of the machine's scene nodes above a panel
// area. Selecting an item highlights its node and shows the node's own panel below the tree; a
// context menu expands or collapses branches.
//
// The tree items belong to the nodes that made them and are only arranged here. The panel shown
// is borrowed: it goes back to its owner (its previous parent) when another panel replaces it or
// the widget goes. The services are not owned.
class MotionNodeTreeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MotionNodeTreeWidget(NodeTreeServices* hub = nullptr);
    ~MotionNodeTreeWidget() override;

    QTreeWidget* Tree() const { return nodeTree; }
    QTreeWidgetItem* RootItem() const { return rootItem; }
    QWidget* PanelArea() const { return panelArea; }
    QMenu* ContextMenu() const { return contextMenu; }
    QAction* ExpandAction() const { return expandAction; }
    QAction* CollapseAction() const { return collapseAction; }
    // The panel now shown in the panel area, or null.
    QWidget* CurrentPanel() const { return m_borrowed; }

    // Refills the root item from the hub's top-level node items.
    void UpdateTree();
    // Node names of an item's ancestors below stop, outermost first, then the item's own.
    static QStringList GetNodePath(QTreeWidgetItem* item, QTreeWidgetItem* stop);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void InitialContextMenu();
    void OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void ShowNodePanel(const QStringList& path);
    // The panel to show for a node, or null (nothing placed); sizeOnly: the node's panel is
    // already visible elsewhere, only the splitter's size is given back.
    QWidget* panelOf(SoNode* node, bool& placeNothing);
    void returnBorrowedPanel();

    QTreeWidget* nodeTree = nullptr;
    QTreeWidgetItem* rootItem = nullptr;
    QWidget* panelArea = nullptr;
    QAction* expandAction = nullptr;
    QAction* collapseAction = nullptr;
    QMenu* contextMenu = nullptr;
    QSplitter* splitter = nullptr;

    NodeTreeServices* m_hub = nullptr;
    QPointer<QWidget> m_borrowed;
    QPointer<QWidget> m_borrowedFrom;
    Qt::WindowFlags m_borrowedFlags;
};
