#pragma once
#include <Inventor/SbLinear.h>

#include <QString>
#include <QVector>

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

    // What the hole symbol of a drill item is made of: the kind of hole (0 pecked, 1 milled,
    // 2 counterbored), its sizes, and where it stands (translation, offset within the tilted
    // plane, the tilt as a rotation matrix).
    struct DrillShape
    {
        int type = 0;
        float radius = 0;
        float depth = 0;
        float safeZ = 0;
        float sinkingRadius = 0;
        float sinkingDepth = 0;
        SbVec3f translation{0, 0, 0};
        SbVec3f offset{0, 0, 0};
        SbMatrix rotation = SbMatrix::identity();
    };
    virtual DrillShape GetDrillShape() const { return DrillShape(); }

    // What the prisms of a slot or tenon are made of: the finished rectangle, its corner radius,
    // the safe height above it and the depth below it, and where it stands.
    struct RecShape
    {
        float length = 0;
        float width = 0;
        float corner = 0;
        float safeZ = 0;
        float depth = 0;
        SbVec3f translation{0, 0, 0};
        SbVec3f offset{0, 0, 0};
        SbMatrix rotation = SbMatrix::identity();
    };
    virtual RecShape GetRecShape() const { return RecShape(); }

    // A curve's through points (x, y, z in the user coordinate system), in order; none for other
    // kinds.
    virtual QVector<SbVec3f> GetThroughPointPositions() const { return {}; }
    // The user dragged through point `index` to the position: the curve takes it and is made
    // again. Other kinds ignore it.
    virtual void MoveThroughPoint(int /*index*/, const SbVec3f& /*position*/) {}

    // The node drawing the item, or null.
    trajNode* GetPathNode() const { return m_pathNode; }

private:
    friend class trajNode;
    trajNode* m_pathNode = nullptr;
};
