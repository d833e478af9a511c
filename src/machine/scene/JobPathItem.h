#pragma once
#include <QString>

class trajNode;

// An NC item of the job tree as its tool-path display node (trajNode) sees it; the job tree's
// item base implements it. The machine scene sits below the job tree, so the node reads the item
// only through this interface.
//
// The item and its node know each other, and neither outlives the other's pointer: the node's
// constructor links them, the node's destructor unlinks them (its coordinate system may let it go
// first), and an item that dies first unlinks itself here. Unlinking never deletes: the node
// belongs to its coordinate system's scene group (Coin reference count), which the item's own
// destructor asks to let it go.
class JobPathItem
{
public:
    // Which drawing the item gets: a polyline of its work code (ISO), the same in the curve colour
    // with its through points (curve), a hole symbol (drill), a slot or tenon symbol (spiral).
    enum class PathKind { Iso, Curve, Drill, Rec, Other };

    JobPathItem() = default;
    JobPathItem(const JobPathItem&) = delete;
    JobPathItem& operator=(const JobPathItem&) = delete;
    virtual ~JobPathItem();

    virtual PathKind GetPathKind() const = 0;
    // The item's unique name (its tree row's name); also the scene name of its node, by which its
    // coordinate system finds the node again.
    virtual QString GetPathName() const = 0;
    // The item's kinematic chain text (node names joined by "->").
    virtual QString GetPathChain() const = 0;
    // The code drawn as the path: the item's work code.
    virtual QString GetPathCode() const = 0;

    // The node drawing the item, or null.
    trajNode* GetPathNode() const { return m_pathNode; }

private:
    friend class trajNode;
    trajNode* m_pathNode = nullptr;
};
