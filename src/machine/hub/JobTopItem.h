#pragma once
#include <QString>

// A top item of the job tree (one per work coordinate system), as the machine scene hub sees it.
// The job tree implements it and registers each top item with the hub
// (MotionNodeManager::AddTopItem) when it is made, and takes it out again
// (MotionNodeManager::RemoveTopItem) before it dies; the hub never owns one.
class JobTopItem
{
public:
    virtual ~JobTopItem() = default;

    // The name of the item's work coordinate system, for example G54.
    virtual QString GetWorkCoordinateSystemName() const = 0;

    // Regenerates the code of every NC item below the top item, in child order.
    virtual void RegenerateAllItems() = 0;
};
