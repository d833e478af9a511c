#pragma once
#include <QList>
#include <QStringList>

class QTreeWidgetItem;
class QWidget;
class SoNode;

// The machine scene's services the node tree uses; the machine scene hub provides them.
class NodeTreeServices
{
public:
    virtual ~NodeTreeServices() = default;
    // The items of the machine's top-level nodes, in the order the tree shows them.
    virtual QList<QTreeWidgetItem*> GetTopLevelTreeItems() = 0;
    // Selected (on) or normal colour for the node at the path.
    virtual void HighlightNode(const QStringList& path, bool on) = 0;
    // The node at a path of node names from the chain root, or null.
    virtual SoNode* FindNodeByPath(const QStringList& path) = 0;
};

// A scene node of the coordinate-system and fixture layer offers its panel to the node tree
// through this interface (the tree knows axes, spindles and model nodes itself).
class NodePanelSource
{
public:
    virtual ~NodePanelSource() = default;
    // The node's panel, refreshed; null when it has none.
    virtual QWidget* PanelForNodeTree() = 0;
};
