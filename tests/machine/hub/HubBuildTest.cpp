// Building the machine from its description: chains, spindles, coordinate systems, fixtures,
// collision groups and the lookups other parts call.
#include "Axes.h"
#include "AxisBase.h"
#include "CommandProcessor.h"
#include "HubTestSupport.h"
#include "SpindleNode.h"
#include "SpindleStatusWidget.h"
#include "UserFixture.h"
#include "WorkCoordinateSystem.h"
#include "userCoordinateSystem.h"

#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoText2.h>

#include <QFormLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QTreeWidgetItem>

namespace {

QString nameOf(const SoNode* node)
{
    return node ? QString::fromUtf8(node->getName().getString()) : QString("<null>");
}

// The names of the root's children, in order.
QStringList rootChildren(MotionNodeManager* hub)
{
    // This counts links, not distinct nodes: a node added to the root twice is listed twice, which
    // the tests that expect two X entries rely on.
    QStringList names;
    for (int i = 0; i < hub->GetRoot()->getNumChildren(); ++i)
        names << nameOf(hub->GetRoot()->getChild(i));
    return names;
}

// Empty text means either that the axis was not found or that it hangs on no other axis.
QString parentName(AxisBase* axis)
{
    return axis && axis->parentNode ? axis->parentNode->name : QString();
}

TEST_F(HubTest, BuildsTheFiveAxisSampleMachine)
{
    MotionNodeManager* hub = BuildSample("GantryAC5.xml");
    EXPECT_EQ(nameOf(hub->GetRoot()), "GantryAC5");
    EXPECT_EQ(hub->objectName(), "machineNode");

    QStringList axes;
    for (AxisBase* axis : hub->GetAxes())
        axes << axis->name;
    EXPECT_EQ(axes, QStringList({"X", "Y", "Z", "C", "A", "MachineBase", "Table"}));
    EXPECT_EQ(rootChildren(hub), QStringList({"X", "MachineBase", "Table"}));
    EXPECT_EQ(parentName(hub->FindAxis("Y")), "X");
    EXPECT_EQ(parentName(hub->FindAxis("A")), "C");
    EXPECT_EQ(parentName(hub->FindAxis("Table")), "");

    ASSERT_EQ(hub->GetSpindles().size(), 1);
    EXPECT_EQ(hub->GetSpindles()[0]->parentAxis, hub->FindAxis("A"));
    // The argument is the spindle number, not the list index: 1 finds the entry at index 0, and 2
    // gives null on this machine with one spindle.
    EXPECT_EQ(hub->FindSpindle(1), hub->GetSpindles()[0]);
    EXPECT_EQ(hub->FindSpindle(2), nullptr);

    WorkCoordinateSystem* g54 = hub->FindWorkCoordinateSystem("G54");
    WorkCoordinateSystem* g55 = hub->FindWorkCoordinateSystem("G55");
    ASSERT_TRUE(g54 && g55);
    EXPECT_EQ(g54->parentAxis, hub->FindAxis("Table"));
    EXPECT_EQ(g55->parentAxis, hub->FindAxis("MachineBase"));
    EXPECT_EQ(g54->ucsList.size(), 1);
    // The offsets are keyed by the number of the user coordinate system. A fresh G54 holds just
    // number 0, and an unknown name gives an empty map.
    EXPECT_EQ(hub->GetUserCoordinateOffsets("G54").keys(), QList<int>({0}));
    EXPECT_TRUE(hub->GetUserCoordinateOffsets("G99").isEmpty());

    // Every NC axis starts at its home position.
    for (const char* name : {"X", "Y", "Z", "C", "A"})
        EXPECT_DOUBLE_EQ(hub->FindAxis(name)->GetCurrentValue(), 0) << name;
}

namespace {

// The label of a user coordinate system's axis triad in the 3D view.
QString TriadLabel(userCoordinateSystem* ucs)
{
    SoSearchAction search;
    search.setType(SoText2::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    // The search then enters children that a normal traversal skips, such as those a switch has
    // turned off, so a hidden triad is read as well.
    search.setSearchingAll(true);
    search.apply(ucs);
    QStringList labels;
    for (int i = 0; i < search.getPaths().getLength(); ++i) {
        // The cast holds because the search accepts nothing but SoText2 and types derived from it.
        // The paths belong to the search action, so they are read while it is alive.
        const auto* text = static_cast<SoText2*>(search.getPaths()[i]->getTail());
        labels << QString::fromUtf8(text->string[0].getString());
    }
    // Several texts come out as one string with bars between them, which fails a comparison with a
    // single label; no text gives an empty string.
    return labels.join(QLatin1Char('|'));
}

} // namespace

// Every work coordinate system has a system 0: the 3D view tells them apart by the work
// coordinate system's name, as systems are added, read from a project or the machine is reset.
TEST_F(HubTest, EachUserCoordinateSystemIsLabelledWithItsWorkCoordinateSystem)
{
    MotionNodeManager* hub = BuildSample("GantryAC5.xml");
    WorkCoordinateSystem* g54 = hub->FindWorkCoordinateSystem("G54");
    WorkCoordinateSystem* g55 = hub->FindWorkCoordinateSystem("G55");
    ASSERT_TRUE(g54 && g55);
    EXPECT_EQ(TriadLabel(g54->ucsList.first()), "G54 UCS0");
    EXPECT_EQ(TriadLabel(g55->ucsList.first()), "G55 UCS0");

    g55->AddUserCoordinateSystem();
    EXPECT_EQ(TriadLabel(g55->ucsList.last()), "G55 UCS1");
    // Reading a project puts its systems in place of the present ones: afterwards the first entry
    // is number 2, not the 0 that was there.
    g54->fromJson(QJsonObject{
        {Ucs(2), QJsonObject{{"id", 2}, {"name", Ucs(2)}, {"moveTranslation", "0 0 2"}}}});
    EXPECT_EQ(TriadLabel(g54->ucsList.first()), "G54 UCS2");
    // The old format is an array, and this entry carries no id, so the 7 in the label can come
    // from nothing but the name.
    g55->fromOldJson(QJsonArray{QJsonObject{{"name", "UCS7"}, {"moveTranslation", "1 2 3"}}});
    EXPECT_EQ(TriadLabel(g55->ucsList.first()), "G55 UCS7");
    // The reset brings back number 0 in place of 2. It has to keep the work coordinate system
    // object itself, because g54 was fetched before the reset and is read after it.
    hub->ResetMachine(true, false);
    EXPECT_EQ(TriadLabel(g54->ucsList.first()), "G54 UCS0");
}

TEST_F(HubTest, SampleMachineCollisionGroups)
{
    MotionNodeManager* hub = BuildSample("GantryAC5.xml");
    // The keys are the names directly under the root. Axes further down, such as Y or A, share the
    // entry of their chain head X.
    EXPECT_EQ(hub->GetCollisionMap().keys(), QStringList({"MachineBase", "Table", "X"}));
    // X counts as the tool side because the spindle hangs on A, which belongs to the chain that X
    // heads.
    EXPECT_EQ(hub->GetToolSideRoots(), QSet<QString>({"X"}));
    QStringList chain;
    // NamePath gives the names from the chain head down to the object's own axis, so the joined
    // texts check both the order of the objects and where they hang: the third one, X->Y->Z,
    // belongs to Z.
    for (fcl::CollisionObjectf* object : hub->GetCollisionMap().value("X"))
        chain << CollisionObjectBuilder::NamePath(object).join("->");
    EXPECT_EQ(chain, QStringList({"X", "X->Y", "X->Y->Z", "X->Y->Z->C", "X->Y->Z->C->A"}));
}

TEST_F(HubTest, TwinSpindleMachineSharesOneChainRootAndOneRowForCoaxialSpindles)
{
    MotionNodeManager* hub = BuildSample("TwinSpindle.xml");
    // X is linked to the root once for each segment it heads, so it stands here twice. It is still
    // one axis, and the set of tool side roots below names it once.
    EXPECT_EQ(rootChildren(hub), QStringList({"X", "X", "MachineBase", "Table"}));
    EXPECT_EQ(parentName(hub->FindAxis("W")), "Y");
    EXPECT_EQ(hub->GetToolSideRoots(), QSet<QString>({"X"}));

    SpindleNode* t1 = hub->FindSpindle(1);
    SpindleNode* t2 = hub->FindSpindle(2);
    SpindleNode* t3 = hub->FindSpindle(3);
    ASSERT_TRUE(t1 && t2 && t3);
    EXPECT_EQ(t1->coaxialPartner, nullptr);
    EXPECT_EQ(t2->coaxialPartner, t3);
    EXPECT_EQ(t3->coaxialPartner, t2);
    EXPECT_EQ(t2->parentAxis, hub->FindAxis("W"));

    auto* form = qobject_cast<QFormLayout*>(hub->spindlePanel->layout());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->rowCount(), 2);
    // T2 and T3 share the second row, T2 first.
    QWidget* row = form->itemAt(1, QFormLayout::SpanningRole)->widget();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->layout()->count(), 2);
    EXPECT_EQ(row->layout()->itemAt(0)->widget(), t2->StatusWidget());
    EXPECT_EQ(row->layout()->itemAt(1)->widget(), t3->StatusWidget());

    // Spindle codes and axis letters reach the command processor.
    const QMap<QString, SoNode*>& commands = hub->GetCommandProcessor()->commandMap;
    // One map serves both kinds of key: an axis letter leads to its axis, and a spindle code leads
    // to the spindle that owns it, M13 to T2 and M23 to T3.
    EXPECT_EQ(commands.value("X"), hub->FindAxis("X"));
    EXPECT_EQ(commands.value("M13"), t2);
    EXPECT_EQ(commands.value("M23"), t3);
    EXPECT_EQ(hub->GetCommandProcessor()->toolChangeCommandMap.value("M6"), t1);
}

TEST_F(HubTest, LookupsByNameAndPath)
{
    MotionNodeManager* hub = BuildSample("GantryAC5.xml");
    EXPECT_EQ(hub->FindNode("Z"), hub->FindAxis("Z"));
    // The second name limits the search to what lies below that node. Z is found below X but not
    // below Table, and an unknown start gives null instead of falling back to the whole scene.
    EXPECT_EQ(hub->FindNode("Z", "X"), hub->FindAxis("Z"));
    EXPECT_EQ(hub->FindNode("Z", "Table"), nullptr);
    EXPECT_EQ(hub->FindNode("Z", "Nowhere"), nullptr);
    EXPECT_EQ(hub->FindNode(""), nullptr);
    EXPECT_EQ(hub->FindNode("T1"), hub->FindSpindle(1));
    EXPECT_EQ(hub->FindNode("G54"), hub->FindWorkCoordinateSystem("G54"));

    // A path finds its last name anywhere below the names before it.
    EXPECT_EQ(hub->FindNodeByPath({"X", "Z"}), hub->FindAxis("Z"));
    EXPECT_EQ(hub->FindNodeByPath({"Z"}), hub->FindAxis("Z"));
    EXPECT_EQ(hub->FindNodeByPath({"X", "Y", "Z", "C", "A", "T1"}), hub->FindSpindle(1));
    EXPECT_EQ(hub->FindNodeByPath({"Table", "Z"}), nullptr);
    // An empty name inside the path is not skipped but makes the whole lookup fail.
    EXPECT_EQ(hub->FindNodeByPath({"X", "", "Y"}), nullptr);
    EXPECT_EQ(hub->FindNodeByPath({}), nullptr);

    EXPECT_EQ(hub->FindAxis(""), nullptr);
    EXPECT_EQ(hub->FindAxis("x"), nullptr);
    EXPECT_EQ(hub->FindWorkCoordinateSystem("G56"), nullptr);
}

TEST_F(HubTest, TopLevelTreeItemsAreChainHeadsRootSystemsAndEnabledParts)
{
    MotionNodeManager* hub = BuildSample("GantryAC5.xml");
    QStringList names;
    for (QTreeWidgetItem* item : hub->GetTopLevelTreeItems())
        names << item->data(1, Qt::UserRole).toString();
    // G54 and G55 hang on parts, so they are no top items of their own.
    EXPECT_EQ(names, QStringList({"X", "MachineBase", "Table"}));
}

// A small machine of boxes whose chains the tests choose.
class ChainBuild : public HubTest
{
protected:
    // This suits descriptions the reader accepts, since Build expects a valid configuration. The
    // loop test therefore takes the XML from ChainMachine and loads it itself.
    MotionNodeManager* BuildChains(const QStringList& chains, const QString& spindleParent = "X",
                                   const QString& parts = QString())
    {
        return Build(ChainMachine(chains, spindleParent, parts));
    }

    // The six axes are alike apart from name and id, linear along 1 0 0 with the same box, so the
    // axis tree depends on the chains alone. The one spindle T1 hangs where spindleParent says,
    // and G54 has no parent.
    TestMachineXml ChainMachine(const QStringList& chains, const QString& spindleParent = "X",
                                const QString& parts = QString())
    {
        const QString box = Box("unit", {0, 0, 0}, {1, 1, 1});
        QString axes = "<numericalAxis>";
        const QVector<QPair<QString, int>> ids = {{"X", 1}, {"Y", 2}, {"Z", 3},
                                                  {"A", 5}, {"B", 4}, {"C", 6}};
        for (const auto& axis : ids)
            axes += NumericalAxis(axis.first, axis.second, "LINEAR", "1 0 0", "0 0 0", box);
        axes += "</numericalAxis>";
        TestMachineXml machine;
        machine.Set("machineParameters", Chains(chains))
            .Set("numericalAxis", axes)
            .Set("nonNumericalAxis", "<nonNumericalAxis>" + parts + "</nonNumericalAxis>")
            .Set("spindle", "<spindle>" + Spindle("T1", spindleParent) + "</spindle>")
            .Set("userCoordinateSystem",
                 "<userCoordinateSystem>" + Wcs("G54", "", "5 6 7") + "</userCoordinateSystem>")
            .Set("collisionObjectList", CollisionList({}))
            .Set("userFixtureList", "<userFixtureList/>");
        return machine;
    }
};

// The reader refuses a chain that loops; a machine built from it anyway (the hub trusts its
// configuration) stays a tree instead of a scene graph that every traversal follows for ever.
TEST_F(ChainBuild, ALoopingChainBuildsATreeWithTheClosingLinkLeftOut)
{
    // In the first case Y hangs on X and Z on Y, so Z->Y would put Y under its own child; that
    // link is dropped and Y stays on X. In the second, A would be its own parent. In the third,
    // Z->Y is accepted, so Y->Z closes the ring and Z keeps no parent. In the fourth, X stays a
    // head because Z already lies below it.
    const struct
    {
        QStringList chains;
        const char* child;  // the axis the closing link would have hung elsewhere
        const char* parent; // where it hangs instead
    } cases[] = {{{"X->Y->Z;Z->Y"}, "Y", "X"},
                 {{"X->Y", "A->A"}, "A", ""},
                 {{"X->Y;Z->Y;Y->Z"}, "Z", ""},
                 {{"X->Y->Z", "Z->X"}, "X", ""}};
    for (const auto& c : cases) {
        // The hub and the configuration are process-wide, so without this the second case would
        // get the hub of the first. Clearing the log keeps an earlier warning from satisfying the
        // check below.
        DropHubProcessObjects();
        log.Clear();
        ConfigReader::getInstance()->SetConfig(
            folder.Write("machine.xml", ChainMachine(c.chains).Bytes()));
        EXPECT_FALSE(ConfigReader::getInstance()->IsValid());
        MotionNodeManager* hub = MotionNodeManager::getInstance();
        EXPECT_EQ(parentName(hub->FindAxis(c.child)), c.parent) << c.chains.join(' ').toStdString();
        EXPECT_TRUE(log.ContainsWarning("loops at")) << c.chains.join(' ').toStdString();
        // Every traversal of the scene ends: a search for a name that is not there.
        EXPECT_EQ(hub->FindNode("Nowhere"), nullptr);
        hub->reciveAdjustmentString("G1 X10 Y20 Z30 A40");
        EXPECT_EQ(hub->FindAxis("X")->GetNodeNamePath(), QStringList({"X"}));
    }
}

TEST_F(ChainBuild, BlanksAroundSeparatorsArePartOfTheNames)
{
    // Splitting at the arrow and the semicolon leaves "Y " and " A" with their blanks. Neither
    // matches an axis, so Y gets no parent and A does not become a head.
    MotionNodeManager* hub = BuildChains({"X->Y ; A"});
    EXPECT_EQ(rootChildren(hub).mid(0, 1), QStringList({"X"}));
    EXPECT_FALSE(rootChildren(hub).contains("A"));
    EXPECT_EQ(parentName(hub->FindAxis("Y")), "");
    EXPECT_EQ(hub->FindAxis("X")->childNodes.size(), 1); // only the spindle
}

TEST_F(ChainBuild, AnAxisHeadingSeveralSegmentsJoinsTheRootOncePerSegment)
{
    MotionNodeManager* hub = BuildChains({"X->Y->Z", "X->B"});
    EXPECT_EQ(rootChildren(hub).count("X"), 2);
    EXPECT_EQ(parentName(hub->FindAxis("Y")), "X");
    EXPECT_EQ(parentName(hub->FindAxis("B")), "X");
    EXPECT_EQ(parentName(hub->FindAxis("Z")), "Y");
}

TEST_F(ChainBuild, EmptySegmentsAndUnknownHeadsAttachNothing)
{
    // The text X;; splits into X and two empty segments, which add nothing. In the second chain Q
    // is no axis, so Y is left without a parent and is not moved up to the root in its place.
    MotionNodeManager* hub = BuildChains({"X;;", "Q->Y"});
    EXPECT_EQ(rootChildren(hub).count("X"), 1);
    EXPECT_EQ(parentName(hub->FindAxis("Y")), "");
    EXPECT_FALSE(rootChildren(hub).contains("Y"));
}

TEST_F(ChainBuild, ASpindleWithoutAxisParentHangsAtTheRoot)
{
    MotionNodeManager* hub = BuildChains({"X->Y"}, "Q->R");
    EXPECT_EQ(hub->FindSpindle(1)->parentAxis, nullptr);
    EXPECT_TRUE(rootChildren(hub).contains("T1"));
    EXPECT_TRUE(log.Contains(VESK::Tr("MotionNodeManager", "SpindleWithoutParentErrorMsg")));
}

TEST_F(ChainBuild, PartsHangOnTheirParentUnnamedOnesAreDroppedUnknownParentsLeaveThemOut)
{
    const QString box = Box("part", {0, 0, 0}, {1, 1, 1});
    MotionNodeManager* hub = BuildChains(
        {"X->Y"}, "X", Part("Door", "Y", box) + Part("", "", box) + Part("Cover", "Nowhere", box));
    EXPECT_EQ(parentName(hub->FindAxis("Door")), "Y");
    AxisBase* cover = hub->FindAxis("Cover");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(hub->FindNode("Cover"), nullptr); // listed but shown nowhere
    int unnamed = 0;
    for (AxisBase* axis : hub->GetAxes())
        unnamed += axis->name.isEmpty();
    EXPECT_EQ(unnamed, 0);
}

TEST_F(ChainBuild, ARootCoordinateSystemStandsAtItsOffsetAndIsAnOtherSideEntry)
{
    MotionNodeManager* hub = BuildChains({"X->Y->Z", "A->C"}, "X->Y->Z");
    WorkCoordinateSystem* g54 = hub->FindWorkCoordinateSystem("G54");
    ASSERT_NE(g54, nullptr);
    EXPECT_EQ(g54->parentAxis, nullptr);
    SbVec3f translation, scale;
    SbRotation rotation, orientation;
    SbMatrix matrix = g54->matrixTransform->matrix.getValue();
    matrix.getTransform(translation, rotation, scale, orientation);
    EXPECT_EQ(translation, SbVec3f(5, 6, 7));
    // Having no parent axis, G54 stands at the root and gets an entry of its own beside the chain
    // heads A and X.
    EXPECT_EQ(hub->GetCollisionMap().keys(), QStringList({"A", "G54", "X"}));
    EXPECT_EQ(hub->GetToolSideRoots(), QSet<QString>({"X"}));
}

TEST_F(HubTest, ConfiguredFixturesAreCopiedAlongTheirAxis)
{
    // The fixture file has to exist before the machine is built, and the rows below name it by its
    // path relative to the program folder.
    folder.Write("automaticFixtures/vice.xml",
                 "<config><clampNode><blockConfig/><clampConfig name=\"Vice\" type=\"VICE\"/>"
                 "</clampNode></config>");
    TestMachineXml machine;
    const QString box = Box("unit", {0, 0, 0}, {1, 1, 1});
    machine.Set("numericalAxis", "<numericalAxis>" +
                                     NumericalAxis("X", 1, "LINEAR", "1 0 0", "0 0 0", box) +
                                     NumericalAxis("Y", 2, "LINEAR", "0 1 0", "0 0 0", box) +
                                     "</numericalAxis>")
        .Set("machineParameters", Chains({"X->Y"}))
        .Set("nonNumericalAxis", "<nonNumericalAxis/>")
        .Set("spindle", "<spindle>" + Spindle("T1", "X->Y") + "</spindle>")
        .Set("userCoordinateSystem", "<userCoordinateSystem/>")
        .Set("userFixtureList",
             "<userFixtureList><pair key=\"Y\" value=\"automaticFixtures/vice.xml\" number=\"3\" "
             "distance=\"50\"/><pair key=\"Q\" value=\"automaticFixtures/vice.xml\" number=\"2\" "
             "distance=\"50\"/><pair key=\"X\" value=\"automaticFixtures/vice.xml\" "
             "number=\"0\" distance=\"50\"/></userFixtureList>");
    MotionNodeManager* hub = Build(machine);
    const QString prefix = getUniquelyIdentifies::getInstance()->userFixtureNamePrefix;
    QStringList names;
    for (SoNode* fixture : hub->FindAxis("Y")->CollectFixtures())
        names << nameOf(fixture);
    EXPECT_EQ(names, QStringList({prefix + "0", prefix + "1", prefix + "2"}));
    // The row of X asks for 0 copies, so the three found from X are those mounted on Y below it.
    EXPECT_TRUE(hub->FindAxis("X")->CollectFixtures().size() == 3); // the subtree's
    EXPECT_TRUE(log.Contains("Name:Q"));
}

TEST_F(HubTest, AFixtureRowWithoutAFileMountsNothingAndAsksNothing)
{
    // As the configuration editor writes a default row when no fixture file is at hand.
    TestMachineXml machine = XyzaMachine();
    machine.Set("userFixtureList", "<userFixtureList><pair key=\"Y\" value=\"\" number=\"1\" "
                                   "distance=\"200\"/></userFixtureList>");
    MotionNodeManager* hub = Build(machine);
    EXPECT_TRUE(hub->FindAxis("Y")->CollectFixtures().isEmpty());
    // A missing file name must be settled by a log line, not by a question to the user.
    EXPECT_TRUE(prompts->Requests().empty());
    EXPECT_TRUE(log.Contains("The fixture row of \"Y\" names no fixture file"));
}

} // namespace
