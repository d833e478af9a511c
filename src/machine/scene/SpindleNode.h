#pragma once
#include "CollisionObjectBuilder.h"
#include "SpindleStatusWidget.h"
#include "ToolData.h"

#include <Inventor/nodes/SoSeparator.h>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class AxisBase;
class QFormLayout;
class QLineEdit;
class QTreeWidgetItem;
class SoMaterial;
class SoMatrixTransform;
struct spindleStruct;

// The configuration and state of one spindle.
struct SpindleNodePrivate
{
    int id = -1;
    ToolData tool;
    SoMatrixTransform* initialTransform = nullptr;
    SoMaterial* material = nullptr;
    SoNode* toolShape = nullptr;
    CollisionObjectPtr toolCollisionObject;
    QString name;
    float initialOffset[4] = {0, 0, 0, 0}; // -x, -y, -z of the configuration, then degrees
    QString startString;
    QString stopString;
    QString checkString;
    QString toolChangeString;
    SbVec3f direction{0, 0, -1};
    int range = 0; // tool places of the changer; signed, so a negative text enables nothing
    QString coaxial;
    QString parent;
    SbVec3f color{0, 0, 0};
    bool toolChangeEnabled = false;
};

// One spindle of the machine: a node of the kinematic tree hung under an axis, carrying the
// mounted tool's shape and collision object, reacting to its start, stop, check and tool-change
// commands. At once a Coin separator (its scene node) and a Qt widget (the parent of its
// information panel).
//
// Ownership: Coin's reference count owns the node; the widget side never has a Qt parent. The
// node owns its private data (with the tool's collision object), its panel, and its status row
// until the spindle panel takes that row as its Qt child.
class SpindleNode : public QWidget, public SoSeparator
{
    Q_OBJECT

public:
    SpindleNode();

    // Copies the configuration record and builds the scene (material, initial transform, an
    // empty tool) and the status row.
    void Setup(const spindleStruct* record);

    // Hangs the spindle under an axis once: 0, or -1 when it already has one.
    int setParentNode(AxisBase* axis);

    // The keys by which the command processor finds this spindle: the start M code, the stop and
    // check texts (each only when not empty). Also makes the three patterns.
    QMap<QString, SoNode*> GetCommandMap();
    // The tool-change M code, when tool changes are enabled.
    QMap<QString, SoNode*> GetToolChangeCommandMap();

    // Reacts to a line holding a start (with speed), stop or check command.
    void HandleCommand(const QString& line);

    // A new spindle with this one's configuration and patterns, its own scene and status row,
    // no parent, no followers, no partner and an empty tool.
    SpindleNode* Clone();

    // The initial transform in the column-vector convention.
    fcl::Transform3f GetInitialMatrix() const;
    // Names of the axes above the spindle (topmost first), then the spindle's own.
    QStringList GetNodePath() const;
    QTreeWidgetItem* GetTreeItem();
    void BuildInformationPanel();
    void ShowInformation();

    // Places the tool's collision object under a parent placed at parentWorld.
    void PlaceToolCollisionObject(const fcl::Transform3f& parentWorld);

    int Id() const { return d->id; }
    QString Name() const { return d->name; }
    ToolData& Tool() { return d->tool; }
    bool ToolChangeEnabled() const { return d->toolChangeEnabled; }
    fcl::CollisionObjectf* ToolCollisionObject() const { return d->toolCollisionObject.get(); }
    SoMaterial* Material() const { return d->material; }
    SbVec3f Color() const { return d->color; }
    SpindleStatusWidget* StatusWidget() const { return statusWidget; }
    QWidget* InformationPanel() const { return informationPanel; }

    AxisBase* parentAxis = nullptr;
    QList<SpindleNode*> followers;
    std::shared_ptr<SpindleNodePrivate> d;
    QWidget* informationPanel = nullptr;
    QFormLayout* panelLayout = nullptr;
    QLineEdit* pathEdit = nullptr;
    QLineEdit* toolNoEdit = nullptr;
    QLineEdit* diameterEdit = nullptr;
    QLineEdit* lengthEdit = nullptr;
    QLineEdit* typeEdit = nullptr;
    QLineEdit* speedEdit = nullptr;
    QLineEdit* startPatternEdit = nullptr;
    QLineEdit* stopPatternEdit = nullptr;
    QLineEdit* checkPatternEdit = nullptr;
    QPointer<SpindleStatusWidget> statusWidget;
    SpindleNode* coaxialPartner = nullptr;
    QTreeWidgetItem* treeItem = nullptr;
    QRegularExpression startPattern;
    QRegularExpression stopPattern;
    QRegularExpression checkPattern;

public slots:
    // Mounts a tool: its shape under the spindle and its collision object; passes it on to the
    // followers.
    void recvNewTool(ToolData T);

protected:
    ~SpindleNode() override;

private:
    void buildScene();
    void showTool();
    QString toolText() const;
    // The spindle and its coaxial partner show the same lamp and speed.
    template <typename Show>
    void showOnBoth(Show show);
};
