#pragma once
#include "CollisionObjectBuilder.h"

#include <Inventor/nodes/SoSeparator.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QFormLayout;
class QLabel;
class QPlainTextEdit;
class QTreeWidgetItem;
class QWidget;
class SoIndexedFaceSet;
class SoMaterial;
class SoSwitch;
class SoTexture2;

// A work piece: a triangle model read from an STL file, shown with a wood texture, with its
// collision object, its item of the machine node tree and a small information panel. A plain
// Coin separator: the group it is added to owns it through Coin's reference count (a user
// coordinate system keeps it in its scene and its model list). The node owns its collision
// object and its information panel; its tree item belongs to the tree that shows it (see
// NodeTreeItem).
class UserModelNode : public SoSeparator
{
public:
    UserModelNode();

    // Loads an STL file as the node's model; a file that cannot be read leaves the node as it was.
    void ReplaceModel(const QString& path);

    // Restores the node from its project-file object (name, switch, colour, mesh).
    void ReadFrom(const QJsonObject& object);

    // The node's project-file object: every member a text (Coin's field text for the fields).
    QJsonObject WriteTo() const;

    // Restores the node from the older project layout (vertex property and coordinate index as
    // Coin field texts).
    void loadOldVersionData(const QString& name, const QString& vertices, const QString& indices);

    // Records the group the node hangs in and moves the collision object to its new place.
    void setParentNode(SoSeparator* parent);

    // The node's placement in the machine: the frame of its parent, identity without one.
    fcl::Transform3f GetWorldTransform() const;

    // The node's name after those of the frames above it, topmost first.
    QStringList GetNodeNamePath() const;

    // The node's item of the machine node tree, made on the first call.
    QTreeWidgetItem* CreateTreeItem();

    // Builds the information panel on the first call and fills it.
    void ShowInformation();

    QString NodeName() const;

    SoSeparator* parentNode = nullptr;
    SoSwitch* modelSwitch = nullptr;
    SoMaterial* material = nullptr;
    SoIndexedFaceSet* shape = nullptr;
    SoTexture2* texture = nullptr;
    CollisionObjectPtr collisionObject;
    QTreeWidgetItem* treeItem = nullptr;
    std::unique_ptr<QWidget> infoPanel;
    QFormLayout* infoLayout = nullptr;
    QPlainTextEdit* transformText = nullptr;
    QString texturePath;
    SbVec3f color{0.81f, 0.81f, 0.81f};
    SbVec3f selectedColor{1, 1, 0};
    SbVec3f collidedColor{1, 0, 0};

protected:
    ~UserModelNode() override;

private:
    // Builds the collision object from the current shape, named and placed for the current
    // parent; none when the shape has no triangles.
    void rebuildCollisionObject();

    // Drops the mesh: no faces, no collision object.
    void clearModel();

    bool setShapeFromTexts(const QString& vertices, const QString& indices);

    std::vector<QLabel*> m_infoValues; // value column of the information panel, row order
};
