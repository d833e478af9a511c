// One NC line moves the machine: which words move which axes, what is shown, and the collision
// check that follows (first contact, marking, the player stopped, the switch).
#include "Axes.h"
#include "AxisBase.h"
#include "CommandProcessor.h"
#include "CollisionObjectBuilder.h"
#include "HubTestSupport.h"
#include "SpindleNode.h"
#include "ToolData.h"

#include <Inventor/nodes/SoMaterial.h>


#include <QAction>
#include <QPushButton>
#include <QSignalSpy>

#include <random>

namespace {

// Keeps the hub's order, so a test can also check which body of the pair is reported first.
QStringList collidedNames(MotionNodeManager* hub)
{
    QStringList names;
    for (SoNode* node : hub->GetCollidedNodes())
        names << QString::fromUtf8(node->getName().getString());
    return names;
}

// Reads the material in the scene rather than the axis's color fields, so the tests compare what
// is drawn with color or collidedColor.
SbVec3f diffuse(AxisBase* axis)
{
    return axis->material->diffuseColor[0];
}

// The caller owns the result; the tests hold it in a unique_ptr and hand the hub the raw pointer.
// The contour is half a section: from the centre line out to 10, half the diameter of 20, and down
// to minus the length.
ToolData* EndMill(int toolNo, int spindleNo, float length)
{
    auto* tool = new ToolData;
    tool->ToolNo = toolNo;
    tool->SpindleNo = spindleNo;
    tool->Type = 0;
    tool->Diameter = 20;
    tool->Length = length;
    tool->ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(10, 0, 0), SbVec3f(10, 0, -length),
                           SbVec3f(0, 0, -length)};
    return tool;
}

// A machine of boxes far apart (nothing ever touches): X->Y->Z->B with a spindle on B.
class Dispatch : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        const QString box = Box("unit", {0, 0, 0}, {1, 1, 1});
        const QString far = Box("far", {5000, 5000, 5000}, {5001, 5001, 5001});
        TestMachineXml machine;
        // All four axes are in one chain, so their bodies share the entry "X" and are not tested
        // against each other, although they use the same box. The only other body is the Bed at
        // 5000, far beyond any value these tests send.
        machine.Set("machineParameters", Chains({"X->Y->Z->B"}))
            .Set("numericalAxis",
                 "<numericalAxis>" + NumericalAxis("X", 1, "LINEAR", "1 0 0", "0 0 0", box) +
                     NumericalAxis("Y", 2, "LINEAR", "0 1 0", "0 0 0", box) +
                     NumericalAxis("Z", 3, "LINEAR", "0 0 1", "0 0 0", box) +
                     NumericalAxis("B", 4, "ROTATION", "0 1 0", "0 0 0", box) +
                     "</numericalAxis>")
            .Set("nonNumericalAxis", "<nonNumericalAxis>" + Part("Bed", "", far) +
                                         "</nonNumericalAxis>")
            .Set("spindle", "<spindle>" + Spindle("T1", "X->Y->Z->B") + "</spindle>")
            .Set("userCoordinateSystem", "<userCoordinateSystem/>")
            .Set("collisionObjectList", CollisionList({{"Bed", true}}))
            .Set("userFixtureList", "<userFixtureList/>");
        hub = Build(machine);
    }

    double Value(const char* axis) { return hub->FindAxis(axis)->GetCurrentValue(); }

    MotionNodeManager* hub = nullptr;
};

struct LineCase
{
    // The values are the absolute axis positions expected after the line. shown tells whether the
    // hub must emit showCommandString for it.
    const char* line;
    bool shown;
    double x, y, b;
};

TEST_F(Dispatch, WordsMoveTheAxesTheirLettersName)
{
    // The rows run in order on one machine and build on each other: "m3 X10" expects Y 0.5 and B
    // -90 because the fourth row left them there. Moving or removing a row changes what later rows
    // must expect, and also which line counts as a repeat.
    const LineCase cases[] = {
        {"G1 X10 Y20", true, 10, 20, 0},
        {"G1 X10 Y20", false, 10, 20, 0},      // the same line again does nothing
        {"  G1 X10 Y20  ", false, 10, 20, 0},  // trimmed before the comparison
        {"G1 X-12.5 Y.5 B-90", true, -12.5, 0.5, -90},
        {"M3 S1000 X10", true, -12.5, 0.5, -90}, // a capital M: the whole line is a command
        {"(MOVE) X10", true, -12.5, 0.5, -90},
        {"m3 X10", true, 10, 0.5, -90},          // a small m is no command
        {"x20 y5", true, 10, 0.5, -90},          // small letters start no word
        {"X1.2.3", true, 1.2, 0.5, -90},
        {"Q5 G1 F3000", true, 1.2, 0.5, -90},    // letters that name no axis
        {"", true, 1.2, 0.5, -90},               // an empty line after a different one
        {"   ", false, 1.2, 0.5, -90},           // ...but not twice
    };
    QSignalSpy shown(hub, &MotionNodeManager::showCommandString);
    for (const LineCase& c : cases) {
        // The spy collects over the whole table, so only the growth during this line is compared.
        const int before = shown.count();
        hub->reciveAdjustmentString(QString::fromUtf8(c.line));
        EXPECT_EQ(shown.count() - before, c.shown ? 1 : 0) << c.line;
        if (c.shown) {
            EXPECT_EQ(shown.last().at(0).toString(), QString::fromUtf8(c.line).trimmed());
        }
        EXPECT_NEAR(Value("X"), c.x, 1e-4) << c.line;
        EXPECT_NEAR(Value("Y"), c.y, 1e-4) << c.line;
        EXPECT_NEAR(Value("B"), c.b, 1e-3) << c.line;
    }
}

TEST_F(Dispatch, TheFirstLineIsAppliedEvenWhenEmptyIsNot)
{
    QSignalSpy shown(hub, &MotionNodeManager::showCommandString);
    // The blanks are trimmed to an empty line, which at the start counts as a repeat and is not
    // shown. In the table above an empty line is shown because a different line came before it.
    hub->reciveAdjustmentString("  ");
    EXPECT_EQ(shown.count(), 0);
}

TEST_F(Dispatch, AResetForgetsTheLastLine)
{
    QSignalSpy shown(hub, &MotionNodeManager::showCommandString);
    hub->reciveAdjustmentString("G1 X10");
    // Without the reset the second "G1 X10" would be dropped as a repeat and X would stay at 0.
    // The count of 2 shows that it was applied again, and the later count of 3 shows the same for
    // a reset with the first argument true.
    hub->ResetMachine(false, true);
    EXPECT_DOUBLE_EQ(Value("X"), 0);
    hub->reciveAdjustmentString("G1 X10");
    EXPECT_EQ(shown.count(), 2);
    EXPECT_NEAR(Value("X"), 10, 1e-4);
    hub->ResetMachine(true, true);
    hub->reciveAdjustmentString("G1 X10");
    EXPECT_EQ(shown.count(), 3);
}

TEST_F(Dispatch, EveryBodyStandsWhereItsNodeStandsAfterALine)
{
    std::unique_ptr<ToolData> tool(EndMill(1, 1, 30));
    // The tool is fitted before the moves, so the body on the spindle has to follow the axes too.
    hub->UpdateToolList({tool.get()});
    ASSERT_NE(hub->FindSpindle(1)->ToolCollisionObject(), nullptr);
    hub->reciveAdjustmentString("G1 X100 Y-20 Z33 B30");
    // This line names only Y and B. The bodies must combine the new values with X 100 and Z 33,
    // which remain from the line before.
    hub->reciveAdjustmentString("G1 Y40 B-60");
    const QVector<fcl::CollisionObjectf*> objects = hub->GetCollisionMap().value("X");
    // The boxes of X, Y, Z and B, and one body that belongs to the spindle.
    ASSERT_EQ(objects.size(), 5);
    for (fcl::CollisionObjectf* object : objects) {
        // The name path stored with a body leads back to its scene node, so the expected place is
        // worked out from the node and not from the body itself.
        SoNode* node = hub->FindNodeByPath(CollisionObjectBuilder::NamePath(object));
        fcl::Transform3f expected;
        if (auto* axis = dynamic_cast<AxisBase*>(node))
            expected = axis->GetWorldTransform();
        else if (auto* spindle = dynamic_cast<SpindleNode*>(node))
            expected = spindle->parentAxis->GetWorldTransform() * spindle->GetInitialMatrix();
        else
            FAIL() << "unexpected body";
        EXPECT_TRUE(object->getTransform().isApprox(expected, 1e-5f))
            << CollisionObjectBuilder::NamePath(object).join("->").toStdString();
        // The world box moved with the body.
        fcl::AABBf box = object->getAABB();
        object->computeAABB();
        EXPECT_TRUE(box.equal(object->getAABB()));
    }
}

TEST_F(Dispatch, UpdatingAChainThatIsNoEntryChangesNothing)
{
    const CollisionEntries before = hub->GetCollisionMap();
    // Entries are keyed by the root of a chain, here "X", so a path that starts at Y matches none.
    // The comparison covers keys and body pointers, so it would catch an empty entry added by the
    // lookup.
    hub->UpdateCollisionObject({"Y", "Z"});
    EXPECT_EQ(hub->GetCollisionMap(), before);
}

// The five-axis sample machine: its head can be driven into its table.
class SampleCollision : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        hub = BuildSample("GantryAC5.xml");
    }
    MotionNodeManager* hub = nullptr;
};

TEST_F(SampleCollision, AHeadDrivenIntoTheTableMarksBothBodies)
{
    AxisBase* a = hub->FindAxis("A");
    AxisBase* table = hub->FindAxis("Table");
    hub->reciveAdjustmentString("G1 X1500 Y1000 Z-900");
    // The tool-side body comes first, then the one it hit. X belongs to the same chain but is not
    // part of the contact, so it must keep its own color.
    EXPECT_EQ(collidedNames(hub), QStringList({"A", "Table"}));
    EXPECT_EQ(diffuse(a), a->collidedColor);
    EXPECT_EQ(diffuse(table), table->collidedColor);
    EXPECT_EQ(diffuse(hub->FindAxis("X")), hub->FindAxis("X")->color);

    // Only Z differs from the line before. The check after this move has to clear the old marks
    // and give both materials their colors back.
    hub->reciveAdjustmentString("G1 X1500 Y1000 Z0");
    EXPECT_TRUE(collidedNames(hub).isEmpty());
    EXPECT_EQ(diffuse(a), a->color);
    EXPECT_EQ(diffuse(table), table->color);
}

TEST_F(SampleCollision, ACommandLineRunsNoCheck)
{
    hub->reciveAdjustmentString("G1 X1500 Y1000 Z-900");
    // The marks from the line before must still be there: a command line neither renews nor clears
    // them.
    hub->reciveAdjustmentString("M5");
    EXPECT_EQ(collidedNames(hub), QStringList({"A", "Table"}));
}

TEST_F(SampleCollision, AContactStopsThePlayerWhenItsButtonIsChecked)
{
    VESK::myTimer* player = VESK::myTimer::getInstance();
    // The program has a fourth line so that it is not over after the third. Otherwise the last
    // IsPlaying below could be false because of the end and not because of a contact.
    player->SetCodeList("G1 X1500 Y1000 Z-900\nG1 Z0\nG1 Z-900\nG1 X10\n");
    player->PlayOrPause();
    ASSERT_TRUE(player->IsPlaying());
    player->PlayNextLine();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->Player().index, 1); // resumes after the colliding line

    // Play resumes at "G1 Z0", which frees the head, and "G1 Z-900" then brings it back into the
    // table. The contact is marked, but the player keeps running.
    player->stopOnCollisionButton->setChecked(false);
    player->PlayOrPause();
    player->PlayNextLine();
    player->PlayNextLine();
    EXPECT_EQ(collidedNames(hub), QStringList({"A", "Table"}));
    EXPECT_TRUE(player->IsPlaying());
}

TEST_F(SampleCollision, WithTheSwitchOffNothingIsMarkedAndThePlayerGoesOn)
{
    hub->reciveAdjustmentString("G1 X1500 Y1000 Z-900");
    ASSERT_FALSE(collidedNames(hub).isEmpty());
    // Switching off clears the existing marks at once, without waiting for another line.
    hub->collisionAction->trigger(); // unchecks it
    EXPECT_FALSE(hub->IsCollisionEnabled());
    EXPECT_TRUE(collidedNames(hub).isEmpty());
    EXPECT_EQ(diffuse(hub->FindAxis("A")), hub->FindAxis("A")->color);

    VESK::myTimer* player = VESK::myTimer::getInstance();
    // Z-950 is deeper than the contact at -900, so the check would report it if it were on. It
    // also differs from the last line sent and so is not dropped as a repeat.
    player->SetCodeList("G1 X1500 Y1000 Z-950\nG1 Z-900\nG1 Z0\n");
    player->PlayOrPause();
    player->PlayNextLine();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(collidedNames(hub).isEmpty());
    EXPECT_NEAR(hub->FindAxis("Z")->GetCurrentValue(), -950, 1e-3);

    // The last line sent was the one with Z-950, so the next one is applied and checked again.
    hub->collisionAction->trigger();
    hub->reciveAdjustmentString("G1 X1500 Y1000 Z-900");
    EXPECT_EQ(collidedNames(hub), QStringList({"A", "Table"}));
}

// Skipping pairs whose world boxes are apart must never change the answer: the reported contact
// equals the first contact of a plain test of every pair in order.
TEST_F(SampleCollision, BoxRejectionGivesTheSameContactsAsTestingEveryPair)
{
    std::unique_ptr<ToolData> tool(EndMill(1, 1, 120));
    VESK::ToolObserver& processor = *hub->GetCommandProcessor();
    processor.UpdateToolList({tool.get()});
    hub->reciveAdjustmentString("M6 T1");
    ASSERT_NE(hub->FindSpindle(1)->ToolCollisionObject(), nullptr);

    CollisionPairList pairs;
    // The pairs hold raw body pointers, so the list is built only after the tool has its body. The
    // moves below change transforms and not the set of bodies, so one list serves the whole loop.
    pairs.Build(hub->GetCollisionMap(), hub->GetToolSideRoots());
    // The fixed seed repeats the same generator sequence on each run, and a failing line is
    // printed so that it can be tried alone.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(-200, 3200), y(-200, 2200), z(-1000, 0),
        c(-360, 360), a(-110, 110);
    int contacts = 0;
    for (int n = 0; n < 400; ++n) {
        const QString line = QString("G1 X%1 Y%2 Z%3 C%4 A%5")
                                 .arg(x(random), 0, 'f', 3)
                                 .arg(y(random), 0, 'f', 3)
                                 .arg(z(random), 0, 'f', 3)
                                 .arg(c(random), 0, 'f', 3)
                                 .arg(a(random), 0, 'f', 3);
        hub->reciveAdjustmentString(line);
        QStringList expected;
        // The reference runs the exact test on each pair without looking at boxes and stops at the
        // first hit. It uses the same list as a source of order, so this test covers the skipping;
        // the order itself is covered by the pair list's own tests.
        for (const CollisionPairList::Pair& pair : pairs.Pairs()) {
            fcl::CollisionResultf result;
            if (CollisionObjectBuilder::Collide(pair.a, pair.b, fcl::CollisionRequestf(), result)) {
                expected << CollisionObjectBuilder::NamePath(pair.a).last()
                         << CollisionObjectBuilder::NamePath(pair.b).last();
                break;
            }
        }
        contacts += !expected.isEmpty();
        ASSERT_EQ(collidedNames(hub), expected) << line.toStdString();
    }
    // If nearly all of the 400 positions were free, or nearly all in contact, the two methods
    // could agree without proving much. These bounds demand a real mix.
    EXPECT_GT(contacts, 20);
    EXPECT_LT(contacts, 380);
}

// Chains of boxes the tests place against each other.
class GroupCheck : public HubTest
{
protected:
    // Tool-side chains U, V, W (each carries a spindle) at the given x, parts P1 and P2 at x 0.
    MotionNodeManager* BuildGroups(float u, float v, float w)
    {
        // The offset is built into the mesh, so an axis value is added to it: with v at 200, "G1
        // V95" puts the box of V at 295 to 305.
        auto boxAt = [this](const QString& name, float x) {
            return Box(name, {x, 0, 0}, {x + 10, 10, 10});
        };
        TestMachineXml machine;
        machine.Set("machineParameters", Chains({"U", "V", "W"}))
            .Set("numericalAxis",
                 "<numericalAxis>" +
                     NumericalAxis("U", 1, "LINEAR", "1 0 0", "0 0 0", boxAt("u", u)) +
                     NumericalAxis("V", 2, "LINEAR", "1 0 0", "0 0 0", boxAt("v", v)) +
                     NumericalAxis("W", 3, "LINEAR", "1 0 0", "0 0 0", boxAt("w", w)) +
                     "</numericalAxis>")
            .Set("nonNumericalAxis", "<nonNumericalAxis>" + Part("P1", "", boxAt("p1", 0)) +
                                         Part("P2", "", boxAt("p2", 0)) + "</nonNumericalAxis>")
            .Set("spindle", "<spindle>" + Spindle("T1", "U") + Spindle("T2", "V", "", "1", "M13 S#", "M15") +
                                Spindle("T3", "W", "", "1", "M23 S#", "M25") + "</spindle>")
            .Set("userCoordinateSystem", "<userCoordinateSystem/>")
            .Set("collisionObjectList", CollisionList({{"P1", true}, {"P2", true}}))
            .Set("userFixtureList", "<userFixtureList/>");
        return Build(machine);
    }
};

TEST_F(GroupCheck, TheFirstContactEndsTheCheck)
{
    // At U1 the box of U spans 1 to 11 and overlaps both parts at 0 to 10. V and W stay far off at
    // 100 and 200.
    MotionNodeManager* hub = BuildGroups(0, 100, 200);
    hub->reciveAdjustmentString("G1 U1");
    // U touches both parts; P1 comes first in key order, P2 is neither tested nor marked.
    EXPECT_EQ(collidedNames(hub), QStringList({"U", "P1"}));
}

TEST_F(GroupCheck, EveryTwoToolSideChainsAreTestedAgainstEachOther)
{
    MotionNodeManager* hub = BuildGroups(100, 200, 300);
    // V at 295 to 305 meets W at 300 to 310. With V-95 it spans 105 to 115 and meets U at 100 to
    // 110, and at V0 it is clear of both. The parts at 0 to 10 are never reached.
    hub->reciveAdjustmentString("G1 V95");
    EXPECT_EQ(collidedNames(hub), QStringList({"V", "W"})); // the middle and the last chain
    hub->reciveAdjustmentString("G1 V-95");
    EXPECT_EQ(collidedNames(hub), QStringList({"U", "V"}));
    hub->reciveAdjustmentString("G1 V0");
    EXPECT_TRUE(collidedNames(hub).isEmpty());
}

} // namespace
