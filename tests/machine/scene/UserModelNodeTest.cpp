/*
 * These tests drive a scene node that holds a mesh, the collision object made from it, and its
 * links to a parent frame, a tree item and an information panel. A mesh arrives by one of three
 * ways: a model file, the JSON of a project, or the separate texts of an older layout. The tests
 * follow each way to the vertex property, the indices and the collision object, and check what is
 * left when the input is refused. Further tests attach the node to frames, which give it its world
 * placement and its name path, and destroy node and tree item in both orders.
 */
#include "SceneLinks.h"
#include "SceneTestSupport.h"
#include "UserModelNode.h"

#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidgetItem>

namespace {

// A stand-in frame (an axis or coordinate system) with a fixed world transform.
class TestFrame : public SoSeparator, public SceneFrame
{
public:
    // A null up makes this the topmost frame. The name is stored as the node's own Coin name, and
    // GetFrameName reads it back from there.
    TestFrame(const char* name, const fcl::Transform3f& world, SoNode* up = nullptr)
        : m_world(world), m_up(up)
    {
        setName(name);
    }
    // Returns the stored transform as it is, without combining it with the parent's, so a test
    // gives each frame its full placement in world coordinates.
    fcl::Transform3f GetFrameWorldTransform() override { return m_world; }
    QString GetFrameName() const override { return QString::fromUtf8(getName().getString()); }
    SoNode* GetFrameParent() const override { return m_up; }

    // Public so that a test can move the frame by assigning a new transform.
    fcl::Transform3f m_world;
    // A plain pointer without a reference count; the test keeps the parent alive while this frame
    // is in use.
    SoNode* m_up;
};

class ModelNode : public SceneTest
{
protected:
    // Writes a cube from (0,0,0) to (1,1,1) and returns the path of the file. Its 12 triangles are
    // the source of the counts expected below.
    QString CubeFile(const QString& name = "cube.stl")
    {
        return WriteMesh(name, TestMeshes::BinaryStl(TestMeshes::Box({0, 0, 0}, {1, 1, 1})));
    }
};

// Null both when no model is set and when the field holds a node of another type, so a non-null
// result proves the type too.
SoVertexProperty* propertyOf(UserModelNode* node)
{
    return dynamic_cast<SoVertexProperty*>(node->shape->vertexProperty.getValue());
}

} // namespace

TEST_F(ModelNode, StartsWithoutModelAndNamesTheMissingTexture)
{
    // The test folder holds no oak.jpg here, so the constructor still remembers the path where it
    // looked and logs a message that names it.
    Held<UserModelNode> node(new UserModelNode);
    EXPECT_FALSE(node->collisionObject);
    EXPECT_EQ(node->modelSwitch->whichChild.getValue(), SO_SWITCH_ALL);
    EXPECT_EQ(node->material->diffuseColor[0], SbColor(0.81f, 0.81f, 0.81f));
    EXPECT_EQ(node->texturePath, folder.Path() + "/oak.jpg");
    EXPECT_TRUE(log.Contains(VESK::Tr("UserModelNode", "PixmapNotExistedErrorMsg")));
    EXPECT_TRUE(log.Contains(folder.Path() + "/oak.jpg"));
}

TEST_F(ModelNode, UsesTheShippedTexture)
{
    // The copy has to come before the node, since the constructor is what looks for the texture.
    folder.CopyFromRepo("oak.jpg");
    Held<UserModelNode> node(new UserModelNode);
    EXPECT_EQ(QString::fromUtf8(node->texture->filename.getValue().getString()),
              folder.Path() + "/oak.jpg");
    EXPECT_FALSE(log.Contains(VESK::Tr("UserModelNode", "PixmapNotExistedErrorMsg")));
}

TEST_F(ModelNode, CoinNeverLoadsNodeTypesFromSharedLibraries)
{
    Held<UserModelNode> node(new UserModelNode);
    // Coin reads this variable when it meets an unknown node type name, and with 1 it does not
    // search shared libraries for that type. This matters because the node parses Inventor text
    // out of project files.
    EXPECT_EQ(qgetenv("COIN_NO_SOTYPE_DYNLOAD"), QByteArray("1"));
}

TEST_F(ModelNode, ReplaceModelLoadsTheMeshAndItsCollisionObject)
{
    Held<UserModelNode> node(new UserModelNode);
    node->setName("WorkPiece_1");
    node->ReplaceModel(CubeFile());
    ASSERT_TRUE(node->collisionObject);
    ASSERT_NE(propertyOf(node.node), nullptr);
    // Triangles share no vertices: 12 triangles with 3 corners give 36 vertices. Each face takes
    // three indices and a closing -1, so there are 12 * 4 = 48 indices.
    EXPECT_EQ(propertyOf(node.node)->vertex.getNum(), 36);
    EXPECT_EQ(node->shape->coordIndex.getNum(), 48);
    EXPECT_EQ(node->modelSwitch->findChild(node->shape), 2);
    // The node has no parent yet, so the path stored with the collision object is its own name
    // alone.
    EXPECT_EQ(CollisionObjectBuilder::NamePath(node->collisionObject.get()),
              QStringList{"WorkPiece_1"});
}

TEST_F(ModelNode, UnreadableFileLeavesTheNodeUnchanged)
{
    Held<UserModelNode> node(new UserModelNode);
    // A good model is loaded first, so that there is something a failed load could destroy.
    node->ReplaceModel(CubeFile());
    SoIndexedFaceSet* before = node->shape;
    const fcl::CollisionObjectf* object = node->collisionObject.get();
    node->ReplaceModel(WriteMesh("junk.stl", "no mesh here"));
    node->ReplaceModel(folder.FilePath("absent.stl"));
    // The same addresses show that shape and collision object were kept, not rebuilt with equal
    // content.
    EXPECT_EQ(node->shape, before);
    EXPECT_EQ(node->collisionObject.get(), object);
    EXPECT_TRUE(log.Contains(QStringLiteral("读取STL模型失败")));
}

TEST_F(ModelNode, WriteThenReadGivesTheSameNode)
{
    for (int hidden = 0; hidden < 2; ++hidden) {
        Held<UserModelNode> written(new UserModelNode);
        written->setName("WorkPiece_3");
        written->ReplaceModel(CubeFile());
        written->material->diffuseColor.setValue(0.2f, 0.4f, 0.6f);
        if (hidden)
            written->modelSwitch->whichChild = SO_SWITCH_NONE;
        Held<TestFrame> frame(new TestFrame("UCS_1", fcl::Transform3f::Identity()));
        written->setParentNode(frame.node);
        const QJsonObject object = written->WriteTo();
        EXPECT_EQ(object.value("parentNodeName").toString(), "UCS_1");
        // The switch is saved as the text of its number: Coin defines SO_SWITCH_NONE as -1 and
        // SO_SWITCH_ALL as -3.
        EXPECT_EQ(object.value("switcher").toString(), hidden ? "-1" : "-3");

        Held<UserModelNode> read(new UserModelNode);
        read->ReadFrom(object);
        EXPECT_EQ(read->NodeName(), "WorkPiece_3");
        // The file holds only the parent's name. Reading does not look the frame up, so the link
        // stays null until setParentNode is called.
        EXPECT_EQ(read->parentNode, nullptr);
        EXPECT_EQ(read->modelSwitch->whichChild.getValue(), hidden ? SO_SWITCH_NONE : SO_SWITCH_ALL);
        // The colour has been through text on its way here, hence the small tolerance.
        EXPECT_TRUE(read->material->diffuseColor[0].equals(SbColor(0.2f, 0.4f, 0.6f), 1e-6f));
        ASSERT_NE(propertyOf(read.node), nullptr);
        EXPECT_EQ(propertyOf(read.node)->vertex.getNum(), propertyOf(written.node)->vertex.getNum());
        // Index 35 is the last of the 36 vertices, so a list cut short or shifted would show here.
        EXPECT_EQ(propertyOf(read.node)->vertex[35], propertyOf(written.node)->vertex[35]);
        EXPECT_EQ(read->shape->coordIndex.getNum(), 48);
        EXPECT_TRUE(read->collisionObject);
        // Writing the node that was read gives the same text again, so repeated saving and loading
        // does not change the model.
        EXPECT_EQ(read->WriteTo().value("verticesProperty"), object.value("verticesProperty"));
        EXPECT_EQ(read->WriteTo().value("coordIndex"), object.value("coordIndex"));
    }
}

// The vertex-property text of a project file is Inventor text; only a plain vertex property may
// come out of it. Anything else leaves the node without model and collision object.
TEST_F(ModelNode, RejectsEveryVertexPropertyTextThatIsNotAPlainVertexProperty)
{
    Held<UserModelNode> good(new UserModelNode);
    good->ReplaceModel(CubeFile());
    QJsonObject object = good->WriteTo();
    const QString valid = object.value("verticesProperty").toString();
    // Checks that the text a node writes has the accepted form, a bare VertexProperty with no
    // header and no DEF.
    ASSERT_TRUE(valid.trimmed().startsWith("VertexProperty")) << valid.left(40).toStdString();

    // The texts break the rule in different ways: another node type, a second node after a valid
    // one, a DEF or USE name, fields declared in the text, a header line, a missing closing brace,
    // NULL and an empty text.
    const QString attacks[] = {
        "File { name \"/etc/passwd\" }",
        "Texture2 { filename \"/etc/shadow\" }",
        "MyEvilNode { }",
        "DEF a VertexProperty { vertex [ 0 0 0, 1 0 0, 0 1 0 ] }",
        "VertexProperty { vertex [ 0 0 0, 1 0 0, 0 1 0 ] } File { name \"x\" }",
        "VertexProperty { vertex [ 0 0 0 ] normal USE a }",
        "VertexProperty { fields [ SFNode evil ] evil File { name \"x\" } }",
        "#Inventor V2.1 ascii\nVertexProperty { vertex [ 0 0 0 ] }",
        "VertexProperty { vertex [ 0 0 0, 1 0 0, 0 1 0 ]",
        "NULL",
        "",
    };
    for (const QString& text : attacks) {
        object.insert("verticesProperty", text);
        // The indices would fit a triangle, so a refusal has to come from the vertex text.
        object.insert("coordIndex", "[ 0, 1, 2, -1 ]");
        Held<UserModelNode> node(new UserModelNode);
        // Cleared for each text, so the message found below belongs to this one and not to an
        // earlier one.
        log.Clear();
        node->ReadFrom(object);
        EXPECT_FALSE(node->collisionObject) << text.toStdString();
        EXPECT_EQ(node->shape->vertexProperty.getValue(), nullptr) << text.toStdString();
        EXPECT_EQ(node->shape->coordIndex.getNum(), 0) << text.toStdString();
        EXPECT_TRUE(log.Contains("vertex property")) << text.toStdString();
    }
}

TEST_F(ModelNode, RejectsIndicesOutsideTheVertexList)
{
    // One triangle with three vertices, so valid indices are 0 to 2, and -1 ends the face. Only
    // the index text varies between the calls.
    auto withIndices = [](const char* indices) {
        return QJsonObject{
            {"name", "W"},
            {"switcher", "-3"},
            {"material", "0.5 0.5 0.5"},
            {"coordIndex", indices},
            {"verticesProperty", "VertexProperty { vertex [ 0 0 0, 1 0 0, 0 1 0 ] }"}};
    };
    Held<UserModelNode> node(new UserModelNode);
    node->ReadFrom(withIndices("[ 0, 1, 7, -1 ]"));
    EXPECT_FALSE(node->collisionObject);
    EXPECT_EQ(node->shape->coordIndex.getNum(), 0);
    // -2 is neither a vertex nor the end mark; a check against the upper bound alone would let it
    // through.
    node->ReadFrom(withIndices("[ 0, 1, -2, -1 ]"));
    EXPECT_FALSE(node->collisionObject);
    // The same node takes a valid list after two refusals, so a refused read does not block the
    // next one.
    node->ReadFrom(withIndices("[ 0, 1, 2, -1 ]"));
    EXPECT_TRUE(node->collisionObject);
}

TEST_F(ModelNode, OlderLayoutTexts)
{
    Held<UserModelNode> node(new UserModelNode);
    // The older layout passes the name, the vertex text and the index text separately instead of
    // in one JSON object.
    node->loadOldVersionData("Old_1", "VertexProperty { vertex [ 0 0 0, 1 0 0, 0 1 0 ] }",
                             "[ 0, 1, 2, -1 ]");
    EXPECT_EQ(node->NodeName(), "Old_1");
    EXPECT_TRUE(node->collisionObject);

    Held<UserModelNode> empty(new UserModelNode);
    // Indices without vertices make no model: there is no collision object, and the log says why.
    empty->loadOldVersionData("Old_2", "", "[ 0, 1, 2, -1 ]");
    EXPECT_FALSE(empty->collisionObject);
    EXPECT_TRUE(log.Contains(VESK::Tr("UserModelNode", "VerticesIndicesIsEmptyErrorMsg")));
}

TEST_F(ModelNode, FollowsItsFrameAndNamesThePathTopmostFirst)
{
    Held<TestFrame> axis(new TestFrame("X", MakeTransform({0, 0, 1}, 0, {100, 0, 0})));
    // The transform is the frame's full world placement and already contains the 100 along X of
    // its parent, which serves only the name path.
    Held<TestFrame> wcs(new TestFrame("G54", MakeTransform({0, 0, 1}, 90, {100, 0, 50}), axis.node));
    Held<UserModelNode> node(new UserModelNode);
    node->setName("WorkPiece_1");
    node->ReplaceModel(CubeFile());
    node->setParentNode(wcs.node);

    EXPECT_EQ(node->GetNodeNamePath(), (QStringList{"X", "G54", "WorkPiece_1"}));
    EXPECT_EQ(CollisionObjectBuilder::NamePath(node->collisionObject.get()),
              (QStringList{"X", "G54", "WorkPiece_1"}));
    // The collision object must stand where the frame puts the node, with a tolerance for the
    // rounding of the turn.
    EXPECT_TRUE(TransformNear(node->collisionObject->getTransform(), wcs->m_world, 1e-5f));
    // Turned 90 degrees about Z and moved: the unit cube spans x 99..100, y 0..1, z 50..51, and
    // the world box (FCL bounds a turned body by its sphere) holds it.
    const fcl::AABBf& box = node->collisionObject->getAABB();
    EXPECT_TRUE(box.contain(Eigen::Vector3f(99.01f, 0.01f, 50.01f)));
    EXPECT_TRUE(box.contain(Eigen::Vector3f(99.99f, 0.99f, 50.99f)));
    // The middle of the cube before it was placed: a box that had ignored the transform would
    // contain it.
    EXPECT_FALSE(box.contain(Eigen::Vector3f(0.5f, 0.5f, 0.5f)));

    // The frame moves (an axis move); the node reads the new placement.
    wcs->m_world = MakeTransform({0, 0, 1}, 0, {0, 0, 0});
    EXPECT_TRUE(TransformNear(node->GetWorldTransform(), wcs->m_world, 1e-6f));

    // A parent that is no frame gives the identity and ends the path.
    Held<SoSeparator> plain(new SoSeparator);
    // A plain separator is a valid parent node but no SceneFrame, so the path no longer climbs and
    // the transform must be exactly the identity.
    node->setParentNode(plain.node);
    EXPECT_TRUE(TransformNear(node->GetWorldTransform(), fcl::Transform3f::Identity(), 0));
    EXPECT_EQ(node->GetNodeNamePath(), QStringList{"WorkPiece_1"});
}

TEST_F(ModelNode, TreeItemAndInformationPanel)
{
    Held<TestFrame> ucs(new TestFrame("UCS_1", MakeTransform({0, 0, 1}, 0, {1, 2, 3})));
    Held<UserModelNode> node(new UserModelNode);
    node->setName("WorkPiece_2");
    node->ReplaceModel(CubeFile());
    node->setParentNode(ucs.node);

    QTreeWidgetItem* item = node->CreateTreeItem();
    // A second call returns the existing item, so a node never has two entries in the tree at
    // once.
    EXPECT_EQ(node->CreateTreeItem(), item);
    EXPECT_EQ(item->text(1), VESK::Tr("UserModelNode", "Title"));
    // The user roles of column 1 carry the node's name and the kind WorkPiece, apart from the
    // translated title shown there.
    EXPECT_EQ(item->data(1, Qt::UserRole).toString(), "WorkPiece_2");
    EXPECT_EQ(item->data(1, Qt::UserRole + 1).toString(), "WorkPiece");
    EXPECT_EQ(item->text(2), "WorkPiece_2");

    node->ShowInformation();
    ASSERT_TRUE(node->infoPanel);
    EXPECT_EQ(node->infoLayout->rowCount(), 7);
    QStringList texts;
    for (QLabel* label : node->infoPanel->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("UCS_1->WorkPiece_2"));
    // The middle of the placed model: the cube's centre (0.5, 0.5, 0.5) moved by (1, 2, 3).
    EXPECT_TRUE(texts.contains("1.5 2.5 3.5")) << texts.join('|').toStdString();
    EXPECT_TRUE(node->transformText->isReadOnly());
    // The first row of the matrix: the unturned X direction 1 0 0, then the shift of 1 along X,
    // with three decimals.
    EXPECT_TRUE(node->transformText->toPlainText().startsWith("1.000 0.000 0.000 1.000\n"));
}

TEST_F(ModelNode, TreeItemAndNodeMayDieInEitherOrder)
{
    QTreeWidgetItem parent;
    {
        Held<UserModelNode> node(new UserModelNode);
        parent.addChild(node->CreateTreeItem());
        delete parent.child(0); // the tree drops the item first
        // The deleted item has to reset the node's pointer. Otherwise the next CreateTreeItem
        // would return a dead item, and the node would reach for it when it dies.
        EXPECT_EQ(node->treeItem, nullptr);
        parent.addChild(node->CreateTreeItem());
        EXPECT_EQ(parent.childCount(), 1);
    }
    // The node died first: its item left the tree with it.
    EXPECT_EQ(parent.childCount(), 0);
}
