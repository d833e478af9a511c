// Machines whose names Coin would rewrite (blanks, dots, leading digits, letters outside ASCII),
// and machine parts the build cannot hang anywhere: the collision check, the lookups, the
// project section and the node tree must hold to the names and places the description gives.
#include "AxisBase.h"
#include "HubNodeTreeServices.h"
#include "HubTestSupport.h"
#include "MotionNodeTreeWidget.h"
#include "SpindleNode.h"
#include "WorkCoordinateSystem.h"
#include "userCoordinateSystem.h"

#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoTranslation.h>

#include <QTreeWidgetItem>

namespace {

// A gantry whose head (a box on Z) comes down onto a table below it at G1 Z-155 and stands clear
// of it at G1 Z0. The chain root, the table part and the root coordinate system take the names
// the test gives; more parts can be added.
class NodeNames : public HubTest
{
protected:
    TestMachineXml Gantry(const QString& root, const QString& table, const QString& system,
                          const QString& extraParts = QString(),
                          const QVector<QPair<QString, bool>>& extraEnabled = {},
                          const QString& extraChain = QString(),
                          const QString& tableModel = QString())
    {
        const QString head = Box("head", {0, 0, 0}, {10, 10, 10});
        const QString slab = tableModel.isEmpty() ? Slab("slab") : tableModel;
        const QString chain = root + "->Y->Z";
        QVector<QPair<QString, bool>> enabled{{table, true}};
        enabled += extraEnabled;
        TestMachineXml machine;
        machine
            .Set("machineParameters",
                 Chains({extraChain.isEmpty() ? chain : chain + ";" + extraChain}))
            .Set("numericalAxis",
                 "<numericalAxis>" + NumericalAxis(root, 1, "LINEAR", "1 0 0", "0 0 0", head) +
                     NumericalAxis("Y", 2, "LINEAR", "0 1 0", "0 0 0", head) +
                     NumericalAxis("Z", 3, "LINEAR", "0 0 1", "0 0 0", head) +
                     NumericalAxis("W", 6, "LINEAR", "1 0 0", "0 0 0", head) + "</numericalAxis>")
            .Set("nonNumericalAxis",
                 "<nonNumericalAxis>" + Part(table, "", slab) + extraParts + "</nonNumericalAxis>")
            .Set("spindle", "<spindle>" + Spindle("T1", chain) + "</spindle>")
            .Set("userCoordinateSystem", "<userCoordinateSystem>" +
                                             Wcs(system, "", "0 0 0", chain) +
                                             "</userCoordinateSystem>")
            .Set("collisionObjectList", CollisionList(enabled))
            .Set("userFixtureList", "<userFixtureList/>");
        return machine;
    }

    QString Slab(const QString& name) { return Box(name, {-50, -50, -200}, {50, 50, -150}); }

    static bool Marked(MotionNodeManager* hub, SoNode* node)
    {
        return node && hub->GetCollidedNodes().contains(node);
    }
};

struct NameCase
{
    const char* root;
    const char* table;
    const char* system;
};

class OddNames : public NodeNames, public ::testing::WithParamInterface<NameCase>
{
};


} // namespace

TEST_P(OddNames, TheHeadCollidesWithATableWhateverTheNames)
{
    const QString root = QString::fromUtf8(GetParam().root);
    const QString table = QString::fromUtf8(GetParam().table);
    MotionNodeManager* hub = Build(Gantry(root, table, QString::fromUtf8(GetParam().system)));
    AxisBase* tableAxis = hub->FindAxis(table);
    ASSERT_NE(tableAxis, nullptr);

    EXPECT_TRUE(hub->GetCollisionMap().contains(root));
    EXPECT_TRUE(hub->GetCollisionMap().contains(table));
    EXPECT_EQ(hub->GetToolSideRoots(), QSet<QString>({root}));

    hub->reciveAdjustmentString("G1 Z-155");
    EXPECT_TRUE(Marked(hub, tableAxis)) << table.toStdString();
    EXPECT_TRUE(Marked(hub, hub->FindAxis("Z")));
    hub->reciveAdjustmentString("G1 Z0");
    EXPECT_TRUE(hub->GetCollidedNodes().isEmpty());
}

TEST_P(OddNames, LookupsTakeTheDescriptionsNames)
{
    const QString root = QString::fromUtf8(GetParam().root);
    const QString table = QString::fromUtf8(GetParam().table);
    const QString system = QString::fromUtf8(GetParam().system);
    MotionNodeManager* hub = Build(Gantry(root, table, system));

    EXPECT_EQ(hub->FindNode(root), hub->FindAxis(root));
    EXPECT_EQ(hub->FindNode(table), hub->FindAxis(table));
    EXPECT_EQ(hub->FindNodeByPath({root, "Y", "Z"}), hub->FindAxis("Z"));
    EXPECT_EQ(hub->FindNodeByPath({root, "Z", "T1"}), hub->FindSpindle(1));
    EXPECT_EQ(hub->FindSpindle(1)->parentAxis, hub->FindAxis("Z"));
    EXPECT_EQ(hub->FindNode("Z", root), hub->FindAxis("Z"));
    EXPECT_EQ(hub->FindNodeByPath({table, "Z"}), nullptr);

    WorkCoordinateSystem* wcs = hub->FindWorkCoordinateSystem(system);
    ASSERT_NE(wcs, nullptr);
    EXPECT_EQ(hub->FindNode(system), wcs);
    // Stored projects name it by its scene name.
    EXPECT_EQ(hub->FindWorkCoordinateSystem(QString::fromUtf8(wcs->getName().getString())), wcs);
    EXPECT_TRUE(hub->GetCollisionMap().contains(system));

    // The node tree selects by these paths.
    hub->HighlightNode({root, "Y"}, true);
    EXPECT_EQ(hub->FindAxis("Y")->material->diffuseColor[0], hub->FindAxis("Y")->selectedColor);
}

TEST_P(OddNames, TheProjectSectionRestoresAxesUnderAnOddlyNamedRoot)
{
    const QString root = QString::fromUtf8(GetParam().root);
    MotionNodeManager* hub = Build(
        Gantry(root, QString::fromUtf8(GetParam().table), QString::fromUtf8(GetParam().system)));
    const QString system = QString::fromUtf8(GetParam().system);
    WorkCoordinateSystem* wcs = hub->FindWorkCoordinateSystem(system);
    ASSERT_NE(wcs, nullptr);
    wcs->AddUserCoordinateSystem();
    wcs->ucsList.last()->moveTranslation->translation = SbVec3f(1, 2, 3);
    hub->reciveAdjustmentString("G1 Y25 Z-40");
    const QJsonObject section = hub->SaveToJson();
    EXPECT_TRUE(section.contains(root + "->Y->Z"));
    hub->ResetMachine(true, false);
    ASSERT_NEAR(hub->FindAxis("Y")->GetCurrentValue(), 0, 1e-6);
    hub->LoadFromJson(section, false);
    EXPECT_NEAR(hub->FindAxis("Y")->GetCurrentValue(), 25, 1e-4);
    EXPECT_NEAR(hub->FindAxis("Z")->GetCurrentValue(), -40, 1e-4);
    EXPECT_EQ(hub->GetUserCoordinateOffsets(system).value(1), SbVec3f(1, 2, 3));
}

INSTANTIATE_TEST_SUITE_P(Names, OddNames,
                         ::testing::Values(NameCase{"X", "Work Table", "G54"},
                                           NameCase{"Gantry X", "Table.1", "G 54"},
                                           NameCase{"1st", "2nd table", "3"},
                                           NameCase{"Portal Ü", "Tisch Ä", "Nullpunkt 1"}));

// A part whose parent is no axis, and one hanging on an axis that a misspelt chain left out of
// the machine, are nowhere in the scene; they must not collide from where they would have been.
TEST_F(NodeNames, BodiesOutsideTheSceneAreNotInTheCollisionGroups)
{
    const QString parts =
        Part("Guard", "Nowhere", Slab("guard")) + Part("Cover", "W", Slab("cover"));
    // The bed stands elsewhere: only the two outside the scene lie below the head.
    const QString farBed = Box("bed", {1000, 0, -200}, {1100, 100, -150});
    MotionNodeManager* hub =
        Build(Gantry("X", "Bed", "G54", parts, {{"Guard", true}, {"Cover", true}}, "Ww", farBed));
    EXPECT_FALSE(hub->GetCollisionMap().contains("Guard"));
    EXPECT_FALSE(hub->GetCollisionMap().contains("Cover"));
    EXPECT_FALSE(hub->IsInScene(hub->FindAxis("Cover")));
    EXPECT_TRUE(hub->IsInScene(hub->FindAxis("Bed")));
    hub->reciveAdjustmentString("G1 Z-155");
    EXPECT_TRUE(hub->GetCollidedNodes().isEmpty());
    EXPECT_TRUE(log.ContainsWarning("Nowhere"));
}

// A part on a numerical axis is listed under that axis, not at the top of the tree.
TEST_F(NodeNames, APartOnAnAxisIsListedUnderItInTheNodeTree)
{
    const QString parts = Part("Guard", "Z", Box("guard", {0, 0, 0}, {1, 1, 1}));
    MotionNodeManager* hub = Build(Gantry("X", "Bed", "G54", parts, {{"Guard", true}}));
    QStringList top;
    for (QTreeWidgetItem* item : hub->GetTopLevelTreeItems())
        top << item->data(1, Qt::UserRole).toString();
    EXPECT_EQ(top, QStringList({"X", "G54", "Bed"}));

    HubNodeTreeServices services(hub);
    MotionNodeTreeWidget tree(&services);
    QTreeWidgetItem* guard = hub->FindAxis("Guard")->GetTreeWidgetItem();
    ASSERT_NE(guard->parent(), nullptr);
    EXPECT_EQ(guard->parent(), hub->FindAxis("Z")->GetTreeWidgetItem());
}

// The tree shows a chain under its first name, however long.
TEST_F(NodeNames, ATreeTopItemIsTheChainsFirstName)
{
    MotionNodeManager* hub = Build(Gantry("Gantry X", "Bed", "G54"));
    QStringList top;
    for (QTreeWidgetItem* item : hub->GetTopLevelTreeItems())
        top << item->data(1, Qt::UserRole).toString();
    EXPECT_EQ(top, QStringList({"Gantry X", "G54", "Bed"}));
}
