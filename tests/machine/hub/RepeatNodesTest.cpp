// Repeat nodes: copies of a sub-chain offset from it that follow its motion.
#include "Axes.h"
#include "AxisBase.h"
#include "HubTestSupport.h"
#include "SpindleNode.h"
#include "ToolData.h"

#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMatrixTransform.h>

#include <QSettings>

namespace {

// X->Y->Z with the spindle T1 under Z; the repeat settings as each test writes them.
class RepeatNodes : public HubTest
{
protected:
    MotionNodeManager* BuildWith(const QString& enable, const QString& transform,
                                 const QString& counts, const QString& names)
    {
        {
            // The inner block ends the life of settings, whose destructor writes pending changes
            // to data.ini; the file has to be complete before Build makes the hub.
            QSettings settings(folder.FilePath("data.ini"), QSettings::IniFormat);
            settings.setValue("MotionNode/IsRepeatNodesEnable", enable);
            settings.setValue("MotionNode/AxisNodeRepeatTransformations", transform);
            settings.setValue("MotionNode/AxisNodeRepeatCount", counts);
            settings.setValue("MotionNode/AxisNodeRepeatNames", names);
        }
        const QString box = Box("unit", {0, 0, 0}, {1, 1, 1});
        TestMachineXml machine;
        machine.Set("machineParameters", Chains({"X->Y->Z"}))
            .Set("numericalAxis",
                 "<numericalAxis>" + NumericalAxis("X", 1, "LINEAR", "1 0 0", "0 0 0", box) +
                     NumericalAxis("Y", 2, "LINEAR", "0 1 0", "0 0 0", box) +
                     NumericalAxis("Z", 3, "LINEAR", "0 0 1", "0 0 0", box) + "</numericalAxis>")
            .Set("nonNumericalAxis", "<nonNumericalAxis/>")
            .Set("spindle", "<spindle>" + Spindle("T1", "X->Y->Z") + "</spindle>")
            .Set("userCoordinateSystem", "<userCoordinateSystem/>")
            .Set("collisionObjectList", CollisionList({}))
            .Set("userFixtureList", "<userFixtureList/>");
        hub = Build(machine);
        return hub;
    }

    int Copies(const char* axis) { return hub->FindAxis(axis)->repeatNodes.size(); }

    MotionNodeManager* hub = nullptr;
};

fcl::Vector3f Origin(AxisBase* axis)
{
    return axis->GetWorldTransform().translation();
}

TEST_F(RepeatNodes, CopiesStandOffsetAndFollowTheirSources)
{
    // Counts and names are paired by position: two copies of Y, two of Z. Copy n stands n times
    // the offset away, 500 for the first and 1000 for the second.
    BuildWith("true", "0 500 0", "2 2", "Y Z");
    AxisBase* x = hub->FindAxis("X");
    AxisBase* y = hub->FindAxis("Y");
    AxisBase* z = hub->FindAxis("Z");
    ASSERT_EQ(y->repeatNodes.size(), 2);
    ASSERT_EQ(z->repeatNodes.size(), 2);
    AxisBase* y1 = y->repeatNodes[0];
    AxisBase* y2 = y->repeatNodes[1];
    AxisBase* z1 = z->repeatNodes[0];
    AxisBase* z2 = z->repeatNodes[1];
    EXPECT_EQ(y1->parentNode, x);
    EXPECT_EQ(y2->parentNode, x);
    // A copy of Z hangs under the Y copy of the same number, so the sub-chain is repeated as a
    // whole.
    EXPECT_EQ(z1->parentNode, y1);
    EXPECT_EQ(z2->parentNode, y2);
    EXPECT_TRUE(y1->isRepeatNode && z2->isRepeatNode);

    // A search by name meets the source first; the hub's lists and entries know no copies.
    EXPECT_EQ(hub->FindNode("Y"), y);
    EXPECT_EQ(hub->GetAxes().size(), 3);
    // X, Y and Z make 3; with the four copies the entry would hold 7.
    EXPECT_EQ(hub->GetCollisionMap().value("X").size(), 3);

    hub->reciveAdjustmentString("G1 X4 Y30 Z-7");
    EXPECT_TRUE((Origin(y1) - Origin(y) - fcl::Vector3f(0, 500, 0)).norm() < 1e-3f);
    EXPECT_TRUE((Origin(y2) - Origin(y) - fcl::Vector3f(0, 1000, 0)).norm() < 1e-3f);
    // z2 gets its 1000 from y2 above it; with an offset of its own on top it would stand 2000
    // away.
    EXPECT_TRUE((Origin(z2) - Origin(z) - fcl::Vector3f(0, 1000, 0)).norm() < 1e-3f);
    // The copy takes the motion matrix of its source unchanged, which keeps both in step after a
    // move.
    EXPECT_EQ(z1->motionTransform->matrix.getValue(), z->motionTransform->matrix.getValue());

    // Each copy of Z carries a copy of the spindle, which gets every tool the spindle gets.
    SpindleNode* t1 = hub->FindSpindle(1);
    ASSERT_EQ(t1->followers.size(), 2);
    EXPECT_EQ(t1->followers[0]->parentAxis, z1);
    EXPECT_EQ(t1->followers[1]->parentAxis, z2);
    ToolData tool;
    tool.ToolNo = 5;
    tool.SpindleNo = 1;
    hub->UpdateToolList({&tool});
    EXPECT_EQ(t1->followers[1]->Tool().ToolNo, 5);

    // Colours reach the copies.
    y->SetCollided(true);
    EXPECT_EQ(y2->material->diffuseColor[0], y2->collidedColor);
    // Y alone was marked, yet the copy of Z below y2 is coloured as well.
    EXPECT_EQ(z2->material->diffuseColor[0], z2->collidedColor);
}

struct RepeatCase
{
    const char* enable;
    const char* transform;
    const char* counts;
    const char* names;
    int yCopies;
    int zCopies;
    int spindleCopies;
    // Text the log must contain, or null when the case checks nothing in the log.
    const char* logged;
};

TEST_F(RepeatNodes, SettingsThatMakeFewerOrNoCopies)
{
    // The switch is compared exactly, so True leaves repeating off. A count that is no number
    // gives Z no copies and leaves Y its 2. Three counts for two names, the unknown name Q, or
    // more copies of Z than of Y leave neither axis with a copy.
    const RepeatCase cases[] = {
        {"True", "0 500 0", "2 2", "Y Z", 0, 0, 0, nullptr},
        {"true", "0 500 0", "2 x", "Y Z", 2, 0, 0, nullptr},
        {"true", "0 500 0", "0", "Y", 0, 0, 0, nullptr},
        {"true", "0 500 0", "1 1 1", "Y Z", 0, 0, 0, "countList.size() != nameList.size() "},
        {"true", "0 500 0", "1 1", "Y Q", 0, 0, 0, "Failed Clone Node."},
        {"true", "0 500 0", "1 2", "Y Z", 0, 0, 0, "Failed Clone Node."},
        {"true", "0 500", "1 1", "Y Z", 0, 0, 0, "AxisNodeRepeatTransformations"},
        {"true", "", "", "", 0, 0, 0, nullptr},
        // A copy hung under Y is registered with Y as well as with its source Z.
        {"true", "0 0 100", "1", "Z", 1, 1, 1, nullptr},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(std::string(c.counts) + " / " + c.names);
        // Hub and configuration outlive a single pass of this loop, so both are dropped for the
        // new settings to take effect; the log is cleared so that a text from an earlier case
        // cannot satisfy this one.
        MotionNodeManager::ResetForTesting();
        ConfigReader::ResetForTesting();
        log.Clear();
        BuildWith(c.enable, c.transform, c.counts, c.names);
        EXPECT_EQ(Copies("Y"), c.yCopies);
        EXPECT_EQ(Copies("Z"), c.zCopies);
        // The spindle sits on Z, so its copies go with those of Z: where Y has 2 copies and Z
        // none, there are none.
        EXPECT_EQ(hub->FindSpindle(1)->followers.size(), c.spindleCopies);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
}

} // namespace
