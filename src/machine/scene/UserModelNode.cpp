/*
 * Builds a small Coin subgraph, a switch holding colour, texture and face set, and keeps an fcl
 * collision object in step with it. A mesh comes either from an STL file or from two field texts;
 * both ways end in rebuildCollisionObject, and texts that do not fit clear the mesh and the
 * collision object together. The node's name and parentNode feed the collision object's name path
 * and placement, so the name is set before the mesh is read, and setParentNode renews both for an
 * object that already exists.
 */
#include "UserModelNode.h"

#include "CoinInit.h"
#include "JsonMembers.h"
#include "LanguageReader.h"
#include "ProgramFolder.h"
#include "SceneLinks.h"
#include "ShapeGenerator.h"
#include "SharedMethods.h"
#include "VertexPropertyText.h"
#include "getUniquelyIdentifies.h"

#include <Inventor/SbString.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <QDebug>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidgetItem>
#include <QWidget>

namespace {

QString nodeText(const char* key)
{
    return VESK::Tr(QStringLiteral("UserModelNode"), QString::fromLatin1(key));
}

// Coin reads the text during the call, so the temporary UTF-8 buffer lives long enough: it is
// freed only at the end of the whole expression.
bool setFieldText(SoField& field, const QString& text)
{
    return field.set(text.toUtf8().constData());
}

QString vectorText(const Eigen::Vector3f& v)
{
    return QStringLiteral("%1 %2 %3").arg(v.x()).arg(v.y()).arg(v.z());
}

// Every corner must address a vertex: the renderer indexes the vertex list with them unchecked.
bool indicesFit(const SoIndexedFaceSet* shape)
{
    // A missing vertex property gives a count of 0, so any index of 0 or more is then refused. -1
    // is allowed because it ends a face: with 3 vertices, "0, 1, 2, -1" fits, while an index of 3
    // does not. An empty index list fits too.
    const auto* property = dynamic_cast<SoVertexProperty*>(shape->vertexProperty.getValue());
    const int vertexCount = property ? property->vertex.getNum() : 0;
    const int32_t* index = shape->coordIndex.getValues(0);
    for (int i = 0; i < shape->coordIndex.getNum(); ++i)
        if (index[i] < -1 || index[i] >= vertexCount)
            return false;
    return true;
}

} // namespace

UserModelNode::UserModelNode()
{
    SharedMethods::InitCoinDatabase();
    texturePath = ProgramFolder::Path() + QStringLiteral("/oak.jpg");

    modelSwitch = new SoSwitch;
    // A new SoSwitch shows none of its children; SO_SWITCH_ALL makes it traverse all three. The
    // field is saved with the node, so a loaded text can change it.
    modelSwitch->whichChild = SO_SWITCH_ALL;
    addChild(modelSwitch);

    // Coin applies a property node to the siblings after it, so the material and the texture must
    // be added before the face set.
    material = new SoMaterial;
    material->diffuseColor.setValue(color);
    modelSwitch->addChild(material);

    texture = new SoTexture2;
    texture->wrapS = SoTexture2::CLAMP;
    texture->wrapT = SoTexture2::CLAMP;
    // Without the picture the texture node stays in the graph with no file name, and the piece is
    // shown in its plain material colour.
    if (QFileInfo::exists(texturePath))
        texture->filename.setValue(QFile::encodeName(texturePath).constData());
    else
        qDebug() << nodeText("PixmapNotExistedErrorMsg") << "\t" << texturePath;
    modelSwitch->addChild(texture);

    shape = new SoIndexedFaceSet;
    // A new face set holds one index (0) but no vertices: a piece that never gets a mesh would
    // save that index and its next load would reject it as not fitting.
    shape->coordIndex.setNum(0);
    modelSwitch->addChild(shape);
}

UserModelNode::~UserModelNode()
{
    NodeTreeItem::Release(treeItem);
}

QString UserModelNode::NodeName() const
{
    return QString::fromUtf8(getName().getString());
}

void UserModelNode::ReplaceModel(const QString& path)
{
    SoIndexedFaceSet* loaded = ShapeGenerator::createStlShape(path);
    if (!loaded)
        return;
    // The switch gives up its reference to the old face set here, which can delete it. The shape
    // pointer must therefore move to the new one before rebuildCollisionObject reads it.
    modelSwitch->replaceChild(shape, loaded);
    shape = loaded;
    rebuildCollisionObject();
}

void UserModelNode::ReadFrom(const QJsonObject& object)
{
    // The name goes first because the warnings below and the collision object's name path are made
    // from it.
    setName(SbName(VESK::JsonText(object, QStringLiteral("name")).toUtf8().constData()));
    // An unreadable switcher or colour text only logs a warning and loading goes on; only the mesh
    // texts can end it early.
    if (!setFieldText(modelSwitch->whichChild, VESK::JsonText(object, QStringLiteral("switcher"))))
        qWarning() << NodeName() << "has an unreadable switcher text";
    if (!setFieldText(material->diffuseColor, VESK::JsonText(object, QStringLiteral("material"))))
        qWarning() << NodeName() << "has an unreadable material text";
    // On failure the mesh and the collision object have already been cleared, so there is nothing
    // to rebuild.
    if (!setShapeFromTexts(VESK::JsonText(object, QStringLiteral("verticesProperty")),
                           VESK::JsonText(object, QStringLiteral("coordIndex"))))
        return;
    rebuildCollisionObject();
}

QJsonObject UserModelNode::WriteTo() const
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), NodeName());
    // ReadFrom does not take this member back: the link to the parent is made by setParentNode.
    // The other member names must stay the same as those ReadFrom looks up.
    object.insert(QStringLiteral("parentNodeName"),
                  parentNode ? QString::fromUtf8(parentNode->getName().getString()) : QString());
    object.insert(QStringLiteral("switcher"), SharedMethods::FieldText(modelSwitch->whichChild));
    object.insert(QStringLiteral("material"), SharedMethods::FieldText(material->diffuseColor));
    object.insert(QStringLiteral("coordIndex"), SharedMethods::FieldText(shape->coordIndex));
    object.insert(QStringLiteral("verticesProperty"), SharedMethods::FieldText(shape->vertexProperty));
    return object;
}

void UserModelNode::loadOldVersionData(const QString& name, const QString& vertices,
                                       const QString& indices)
{
    // The name is taken even when the mesh texts are empty. In that case the current mesh stays,
    // whereas texts that are present but do not fit clear it.
    setName(SbName(name.toUtf8().constData()));
    if (vertices.isEmpty() || indices.isEmpty()) {
        qDebug() << nodeText("VerticesIndicesIsEmptyErrorMsg");
        return;
    }
    if (setShapeFromTexts(vertices, indices))
        rebuildCollisionObject();
}

bool UserModelNode::setShapeFromTexts(const QString& vertices, const QString& indices)
{
    // The vertices must be set before the indices, because indicesFit compares the indices with
    // the vertex count now in the shape.
    if (!VertexPropertyText::SetField(shape->vertexProperty, vertices, NodeName())) {
        clearModel();
        return false;
    }
    // Indices are checked only after Coin has parsed them. A failure drops the vertices as well,
    // so that no half-loaded mesh remains.
    if (!setFieldText(shape->coordIndex, indices) || !indicesFit(shape)) {
        qWarning() << NodeName() << "has a coordinate index that does not fit its vertices";
        clearModel();
        return false;
    }
    return true;
}

void UserModelNode::clearModel()
{
    // The three parts are dropped together: indices left without vertices would no longer fit, and
    // a collision object left behind would stand for a mesh that is gone.
    shape->vertexProperty.setValue(nullptr);
    shape->coordIndex.setNum(0);
    collisionObject.reset();
}

void UserModelNode::rebuildCollisionObject()
{
    // The object is built at identity and then moved by Place, so its placement comes from the
    // same call that setParentNode uses. Assigning it replaces the object of the previous mesh.
    collisionObject = CollisionObjectBuilder::createCollisionObject(shape, getName(),
                                                                    fcl::Transform3f::Identity());
    if (!collisionObject)
        return;
    CollisionObjectBuilder::SetNamePath(collisionObject.get(), GetNodeNamePath());
    CollisionObjectBuilder::Place(collisionObject.get(), GetWorldTransform());
}

void UserModelNode::setParentNode(SoSeparator* parent)
{
    // Kept as a plain pointer without a Coin reference: the parent group already holds a reference
    // to this node, and one in return would form a cycle that keeps both alive.
    parentNode = parent;
    if (!collisionObject)
        return;
    CollisionObjectBuilder::SetNamePath(collisionObject.get(), GetNodeNamePath());
    // With a null parent the name path is renewed, but the collision object keeps its last
    // placement.
    if (parentNode)
        CollisionObjectBuilder::Place(collisionObject.get(), GetWorldTransform());
}

fcl::Transform3f UserModelNode::GetWorldTransform() const
{
    // A parent that is a separator but not a SceneFrame also gives identity, just like no parent.
    if (auto* frame = dynamic_cast<SceneFrame*>(parentNode))
        return frame->GetFrameWorldTransform();
    return fcl::Transform3f::Identity();
}

QStringList UserModelNode::GetNodeNamePath() const
{
    return FrameNamePath(NodeName(), parentNode);
}

QTreeWidgetItem* UserModelNode::CreateTreeItem()
{
    // The texts and data are filled in only when the item is made; while treeItem is set, later
    // calls return it as it is.
    if (treeItem)
        return treeItem;
    treeItem = new NodeTreeItem(&treeItem);
    treeItem->setText(1, nodeText("Title"));
    treeItem->setData(1, Qt::UserRole, NodeName());
    treeItem->setData(1, Qt::UserRole + 1, getUniquelyIdentifies::getInstance()->workPieceFlag);
    treeItem->setText(2, NodeName());
    return treeItem;
}

void UserModelNode::ShowInformation()
{
    // The labels are made in this order and filled by position from the values array below. A new
    // key needs its value at the same place there, or the filling loop would read past the end of
    // that array.
    static const char* const keys[] = {"Name",
                                       "Parent",
                                       "Path",
                                       "CollisionObjectCenter",
                                       "CollisionObjectMax",
                                       "CollisionObjectMin"};
    if (!infoPanel) {
        infoPanel = std::make_unique<QWidget>();
        infoLayout = new QFormLayout(infoPanel.get());
        for (const char* key : keys) {
            auto* value = new QLabel(infoPanel.get());
            m_infoValues.push_back(value);
            infoLayout->addRow(nodeText(key), value);
        }
        transformText = new QPlainTextEdit(infoPanel.get());
        transformText->setReadOnly(true);
        infoLayout->addRow(nodeText("CollisionObjectTransform"), transformText);
    }

    // These stay empty without a collision object, so a panel filled earlier loses the figures of
    // a mesh that has since been cleared.
    QString center, maximum, minimum, transform;
    if (collisionObject) {
        const fcl::AABBf& box = collisionObject->getAABB();
        center = vectorText(box.center());
        maximum = vectorText(box.max_);
        minimum = vectorText(box.min_);
        transform = MatrixToString(collisionObject->getTransform());
    }
    const QString values[] = {
        NodeName(),
        parentNode ? QString::fromUtf8(parentNode->getName().getString()) : QString(),
        GetNodeNamePath().join(QStringLiteral("->")),
        center,
        maximum,
        minimum};
    for (int i = 0; i < int(m_infoValues.size()); ++i)
        m_infoValues[std::size_t(i)]->setText(values[i]);
    transformText->setPlainText(transform);
}
