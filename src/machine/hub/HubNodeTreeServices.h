/*
 * Forwards each call of the node tree unchanged to the machine hub, adding no state of its own.
 */
#pragma once
#include "MotionNodeManager.h"
#include "NodeTreeServices.h"

// The node tree reaches the machine through the hub's node services.
class HubNodeTreeServices : public NodeTreeServices
{
public:
    // The hub is neither owned nor checked for null, so it has to outlive this object.
    explicit HubNodeTreeServices(MotionNodeManager* hub) : m_hub(hub) {}

    QList<QTreeWidgetItem*> GetTopLevelTreeItems() override
    {
        return m_hub->GetTopLevelTreeItems();
    }
    void HighlightNode(const QStringList& path, bool on) override
    {
        m_hub->HighlightNode(path, on);
    }
    SoNode* FindNodeByPath(const QStringList& path) override { return m_hub->FindNodeByPath(path); }

private:
    MotionNodeManager* m_hub;
};
