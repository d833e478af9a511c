#pragma once
#include <Inventor/SbLinear.h>

#include <fcl/common/types.h>
#include <fcl/narrowphase/collision_object.h>

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>
#include <QVector>

#include <functional>

class AxisBase;
class QWidget;
class SoNode;

// The machine node tree item of a scene node. A node makes its item on first request and keeps
// a pointer to it; once the item is put in a tree, the tree owns it and may delete it before the
// node dies. The item therefore clears the node's pointer when it is deleted, and the node
// releases a living item when the node itself dies (see Release).
class NodeTreeItem : public QTreeWidgetItem
{
public:
    explicit NodeTreeItem(QTreeWidgetItem** holder, int type = QTreeWidgetItem::Type)
        : QTreeWidgetItem(type), m_holder(holder)
    {
    }
    ~NodeTreeItem() override
    {
        if (m_holder && *m_holder == this)
            *m_holder = nullptr;
    }

    // For the node's destructor: deletes the node's item, if it still lives, after handing its
    // child items (the items of other nodes) back to their nodes.
    static void Release(QTreeWidgetItem*& item)
    {
        if (!item)
            return;
        QTreeWidgetItem* dying = item;
        item = nullptr;
        dying->takeChildren();
        delete dying;
    }

private:
    QTreeWidgetItem** m_holder;
};

// A scene node that gives a frame to the bodies placed in it. Model nodes take the world
// transform of the frame they hang in and continue their name path at it. Kinematic tree nodes
// and coordinate systems implement it; the machine scene asks for it with dynamic_cast, so that
// it needs none of the coordinate-system classes.
class SceneFrame
{
public:
    virtual ~SceneFrame() = default;

    // The frame's placement in the machine (column-vector convention).
    virtual fcl::Transform3f GetFrameWorldTransform() = 0;

    // The name this frame has in name paths.
    virtual QString GetFrameName() const = 0;

    // The next frame up in a name path; null where the path ends.
    virtual SoNode* GetFrameParent() const = 0;
};

// The first node named name in start's subgraph (start included, depth first, switches searched
// whatever they show), or null.
SoNode* FindFirstNamed(SoNode* start, const QString& name);

// The names of a node and its ancestors, topmost first: starts at a node's own name and walks
// the frames above it (SceneFrame::GetFrameParent) until a node that is no frame, or none.
QStringList FrameNamePath(const QString& ownName, SoNode* parent);

// Children of kinematic tree nodes that belong to the coordinate-system and fixture layer:
// user and work coordinate systems and fixtures. The tree node keeps the rules of adopting
// them; the child answers through this interface.
class AxisAttachment
{
public:
    enum class Kind { UserCoordinateSystem, WorkCoordinateSystem, UserFixture };

    virtual ~AxisAttachment() = default;

    virtual Kind GetAttachmentKind() const = 0;

    // The axis adopts this child (a work coordinate system records it as its parent axis, a
    // fixture as its parent node).
    virtual void AttachToAxis(AxisBase* axis) = 0;

    // The offset by which the adopting axis shifts its initial matrix (work coordinate systems).
    virtual SbVec3f GetAttachmentOffset() const { return SbVec3f(0, 0, 0); }

    // The collision objects of the child's bodies (work pieces, fixture blocks), transforms
    // refreshed; owned by the child.
    virtual QVector<fcl::CollisionObjectf*> GetAttachmentCollisionObjects() = 0;

    // Writes the current world transforms into the child's collision objects.
    virtual void UpdateAttachmentCollisionObjects() = 0;

    // The child's item of the machine node tree (made on first request).
    virtual QTreeWidgetItem* GetAttachmentTreeItem() = 0;

    // The child's object in the project file (fixtures).
    virtual QJsonObject GetAttachmentJson() { return {}; }

    // Moves the child's top blocks to a distance along their motion (fixture copies placed side
    // by side); nothing for children without blocks.
    virtual void MoveBlocksTo(double distance) { (void)distance; }
};

// A fixture as the kinematic tree node carrying it sees it: what the node's fixture operations
// (automatic placement, the fixture transform G-code file, the coordinate file) read of it. The
// fixture layer implements it.
class AxisFixture
{
public:
    virtual ~AxisFixture() = default;

    // The fixture's automatic placement: 0 when it ran to its end, -1 when it stopped early.
    virtual int AutoPlace() = 0;

    // The clamp record's "type", "headerCodeString" and "tailCodeString".
    virtual QString FixtureType() const = 0;
    virtual QString FixtureHeaderCode() const = 0;
    virtual QString FixtureTailCode() const = 0;

    // The G-code line that moves to the adjustment block's anchor corner; empty when the fixture
    // cannot make one.
    virtual QString AnchorCodeLine() = 0;

    // The anchor corner (world coordinates) of the block the clamp record names as adjustment
    // block; false when the fixture has no block of that name.
    virtual bool AdjustmentBlockCorner(SbVec3f& corner) = 0;
};

// Builds a fixture from its file and restores it from a project-file entry; the fixture layer
// installs it (AxisBase::SetFixtureMaker). Returns the fixture's unreferenced scene node, or
// null when it could not be built.
using FixtureMaker = SoNode* (*)(AxisBase* owner, const QString& path, const QJsonObject& entry);

// The fixture list window (fixture manager): it lists the fixture files and reports the user's
// choice as file path -> number of copies through chosen. The window layer installs a maker
// (AxisBase::SetFixtureManagerMaker); the window it makes is a Qt child of parent.
using FixtureChoice = std::function<void(const QMap<QString, int>&)>;
using FixtureManagerMaker = QWidget* (*)(QWidget* parent, const FixtureChoice& chosen);

// The services of the machine scene hub that scene nodes call after they changed. The hub
// installs itself; without it (tests, a scene being built) the calls do nothing.
class SceneHubServices
{
public:
    virtual ~SceneHubServices() = default;

    // Refreshes the collision entry of the chain whose topmost node is path's first name (every
    // entry when the path is empty).
    virtual void UpdateCollisionObject(const QStringList& path) = 0;

    // Unmarks every node marked as collided.
    virtual void ResetCollided() = 0;

    // Stops the code-line player when its stop-on-collision button is checked.
    virtual void StopPlayerWhenAsked() = 0;

    // An axis has just moved. True when the hub takes over bringing the axis's bodies and its
    // collision entry up to date: while it applies the words of one NC line it collects the moved
    // axes and refreshes each moved chain once, after the line's last word. False (the default,
    // and the hub's answer outside such a line) leaves the refresh to the axis.
    virtual bool DeferAxisRefresh(AxisBase* axis)
    {
        (void)axis;
        return false;
    }

    // The NC items of the job that use a work coordinate system must be regenerated (all of them
    // when the name is empty): its user coordinate systems changed.
    virtual void RefreshCodeItems(const QString& workCoordinateSystemName)
    {
        (void)workCoordinateSystemName;
    }

    // The scene node of the work coordinate system of that name, or null.
    virtual SoNode* FindCoordinateSystemNode(const QString& name)
    {
        (void)name;
        return nullptr;
    }

    static SceneHubServices* Instance();
    static void Install(SceneHubServices* hub); // null uninstalls
};

// Asks the hub to regenerate the NC items of a work coordinate system (all of them for an empty
// name). While a CodeRefreshBatch lives the requests are gathered instead, so that an operation
// that moves a coordinate system step by step regenerates the job once, with its final result.
//
// The regeneration is long work (LongWork) the user may cancel when every request it carries out
// says how to undo the change that asked for it: undo then puts that change back (once per owner
// in a batch, the first one given: the state before the batch) and the job is regenerated as it
// was. A request without undo makes the regeneration one the user cannot cancel.
void RequestCodeRefresh(const QString& workCoordinateSystemName,
                        std::function<void()> undo = {}, const void* owner = nullptr);

// Gathers regeneration requests while it lives; when the outermost batch ends, each work
// coordinate system asked for is regenerated once (everything once when any request named none).
// Batches nest. GUI thread only.
class CodeRefreshBatch
{
public:
    CodeRefreshBatch();
    ~CodeRefreshBatch();
    CodeRefreshBatch(const CodeRefreshBatch&) = delete;
    CodeRefreshBatch& operator=(const CodeRefreshBatch&) = delete;
};
