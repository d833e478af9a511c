/*
 * Checks a spindle of the machine scene from its configuration record to what the user sees of it.
 * A record is turned into a node by makeSpindle; program lines given to HandleCommand then drive
 * the lamp and speed fields, and a tool given to recvNewTool yields a mesh, a collision object and
 * the texts of the status row. Parent axes, followers and coaxial partners are joined by hand to
 * show how position, tool and state pass between nodes. The lamp and the status row are also
 * tested without a spindle.
 */
#include "AxisTestSupport.h"
#include "SceneTestSupport.h"
#include "SpindleNode.h"
#include "SpindleStatusWidget.h"

#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace {

// The initialization holds three offsets and an angle in degrees. The offsets are applied negated,
// so the 250 here puts the spindle at z -250 relative to its parent.
spindleStruct spindleRecord(const QString& name)
{
    spindleStruct record;
    record.name = name;
    record.initialization = QStringLiteral("0 0 250 0");
    record.startString = QStringLiteral("M3 S#");
    record.stopString = QStringLiteral("M5");
    record.checkString = QStringLiteral("M19");
    record.toolChangeString = QStringLiteral("M6 T#");
    record.range = QStringLiteral("24");
    record.color = QStringLiteral("0.5 0.5 0.5");
    return record;
}

// Setup reads the record through a pointer, and the command map is requested once before a test
// sends any command. The map returned here is dropped; tests that need its keys ask again.
SpindleNode* makeSpindle(const spindleStruct& record)
{
    auto* spindle = new SpindleNode;
    spindle->Setup(&record);
    spindle->GetCommandMap();
    return spindle;
}

// The contour is a half profile of radius and depth: radius 5 is half the diameter, and the points
// run down to -50, the length. The fraction in the speed is there to show that the status row cuts
// it off.
ToolData endMill(int toolNo, int spindleNo)
{
    ToolData tool;
    tool.ToolNo = toolNo;
    tool.SpindleNo = spindleNo;
    tool.Type = 0;
    tool.Diameter = 10;
    tool.Length = 50;
    tool.Rpm = 12000.7f;
    tool.ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(5, 0, 0), SbVec3f(5, 0, -50),
                          SbVec3f(0, 0, -50)};
    return tool;
}

class Spindle : public SceneTest
{
};

} // namespace

TEST_F(Spindle, NumberComesFromTheName)
{
    // Blanks around the name and a repeated T do not matter, and a name without digits gives 0.
    const std::pair<const char*, int> cases[] = {{"T2", 2}, {"TT7", 7}, {" T12 ", 12}, {"Tx", 0}};
    for (const auto& c : cases) {
        Held<SpindleNode> spindle(makeSpindle(spindleRecord(c.first)));
        EXPECT_EQ(spindle->Id(), c.second) << c.first;
    }
}

TEST_F(Spindle, CommandKeysAndToolChanges)
{
    // The key lists are compared in order, and the keys come sorted as text, which puts M19 before
    // M3. A stop text of two codes stays one key, and an empty check text adds none.
    struct Case
    {
        const char* start;
        const char* stop;
        const char* check;
        const char* change;
        const char* range;
        QStringList keys;
        QStringList changeKeys;
    } cases[] = {
        {"M3 S#", "M5", "", "M6 T#", "1", {"M3", "M5"}, {}},
        {"M3 S#", "M5", "", "M6 T#", "12", {"M3", "M5"}, {"M6"}},
        {"M3 S#", "M5 M9", "M19", "M6 T#", "12", {"M19", "M3", "M5 M9"}, {"M6"}},
        {"M3 S#", "M5", "", "M6 T#", "-5", {"M3", "M5"}, {}},  // a negative range changes nothing
        {"M3 S#", "M5", "", "T#", "12", {"M3", "M5"}, {}},     // no M code to key it
        {"", "", "", "", "0", {}, {}},                          // nothing configured, nothing keyed
    };
    for (const Case& c : cases) {
        spindleStruct record = spindleRecord("T1");
        record.startString = c.start;
        record.stopString = c.stop;
        record.checkString = c.check;
        record.toolChangeString = c.change;
        record.range = c.range;
        Held<SpindleNode> spindle(makeSpindle(record));
        EXPECT_EQ(spindle->GetCommandMap().keys(), c.keys) << c.stop << " " << c.range;
        EXPECT_EQ(spindle->GetToolChangeCommandMap().keys(), c.changeKeys) << c.range;
        // Enabling depends on the range alone: with the change text T# and range 12 the key list
        // is empty, yet tool change is enabled.
        EXPECT_EQ(spindle->ToolChangeEnabled(), QString(c.range).toInt() > 1);
    }
}

TEST_F(Spindle, StartStopAndCheckDriveTheLampAndTheSpeed)
{
    Held<SpindleNode> spindle(makeSpindle(spindleRecord("T1")));
    SpindleStatusWidget* row = spindle->StatusWidget();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nameEdit->text(), "T1");
    EXPECT_EQ(row->idEdit->text(), "1");
    EXPECT_EQ(row->lamp->CurrentColor(), QColor(Qt::red));

    // The start text is found behind another word in the line, so a command need not stand at its
    // beginning.
    spindle->HandleCommand("G0 M3 S12000");
    EXPECT_EQ(row->lamp->CurrentColor(), QColor(Qt::green));
    EXPECT_EQ(row->lamp->Animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(row->rpmEdit->text(), "12000");
    EXPECT_EQ(spindle->speedEdit->text(), "12000");

    // A negative speed keeps its sign in both fields; the command path does not apply the reverse
    // check.
    spindle->HandleCommand("M3 S-500");
    EXPECT_EQ(row->rpmEdit->text(), "-500");
    EXPECT_EQ(spindle->speedEdit->text(), "-500");

    // The check command changes the colour and also stops the animation that the start command set
    // going.
    spindle->HandleCommand("M19");
    EXPECT_EQ(row->lamp->CurrentColor(), QColor(Qt::yellow));
    EXPECT_EQ(row->lamp->Animation()->state(), QAbstractAnimation::Stopped);

    spindle->HandleCommand("M5");
    // The two speed fields show a stop differently: 0 in the status row and 0.0 in the information
    // panel.
    EXPECT_EQ(row->lamp->CurrentColor(), QColor(Qt::red));
    EXPECT_EQ(row->rpmEdit->text(), "0");
    EXPECT_EQ(spindle->speedEdit->text(), "0.0");

    // A line without any of the spindle's commands leaves the state as it was.
    spindle->HandleCommand("G1 X10");
    EXPECT_EQ(row->lamp->CurrentColor(), QColor(Qt::red));
}

TEST_F(Spindle, EmptyCommandTextsMatchNothing)
{
    // An empty regular expression matches every line. If the cleared stop text were used as one,
    // the G1 line would turn the lamp red and the speed to 0, and the green lamp and the 100 below
    // would be lost.
    spindleStruct record = spindleRecord("T1");
    record.stopString.clear();
    record.checkString.clear();
    Held<SpindleNode> spindle(makeSpindle(record));
    spindle->HandleCommand("M3 S100");
    spindle->HandleCommand("G1 X10 Y20");
    EXPECT_EQ(spindle->StatusWidget()->lamp->CurrentColor(), QColor(Qt::green));
    EXPECT_EQ(spindle->StatusWidget()->rpmEdit->text(), "100");

    // Now the start text is empty too, and a match on the G1 line would show as a green, running
    // lamp.
    record.startString.clear();
    Held<SpindleNode> silent(makeSpindle(record));
    silent->HandleCommand("G1 X10 Y20");
    EXPECT_EQ(silent->StatusWidget()->lamp->CurrentColor(), QColor(Qt::red));
    EXPECT_EQ(silent->StatusWidget()->lamp->Animation()->state(), QAbstractAnimation::Stopped);
}

TEST_F(Spindle, CoaxialPartnerShowsTheSameState)
{
    Held<SpindleNode> first(makeSpindle(spindleRecord("T1")));
    Held<SpindleNode> second(makeSpindle(spindleRecord("T2")));
    // The link is set in one direction only; commands go to the first spindle and the second one
    // has to follow.
    first->coaxialPartner = second.node;
    first->HandleCommand("M3 S8000");
    EXPECT_EQ(second->StatusWidget()->lamp->CurrentColor(), QColor(Qt::green));
    EXPECT_EQ(second->StatusWidget()->rpmEdit->text(), "8000");
    first->HandleCommand("M19");
    EXPECT_EQ(second->StatusWidget()->lamp->CurrentColor(), QColor(Qt::yellow));
    first->HandleCommand("M5");
    EXPECT_EQ(second->StatusWidget()->lamp->CurrentColor(), QColor(Qt::red));
    EXPECT_EQ(second->StatusWidget()->rpmEdit->text(), "0");

    // Its own partner: shown once, no harm.
    second->coaxialPartner = second.node;
    second->HandleCommand("M3 S10");
    EXPECT_EQ(second->StatusWidget()->rpmEdit->text(), "10");
}

TEST_F(Spindle, ParentIsSetOnceAndPlacesTheSpindle)
{
    // Both axes are made from the same record, so only the node pointers tell them apart in the
    // parent checks.
    const numericalAxisStruct record =
        AxisRecord("Z", "LINEAR", "0 0 1", "0 0 0", WriteBox("z.stl", {0, 0, 0}, {1, 1, 1}));
    Held<numericalAxis> axis(MakeAxis(record));
    Held<numericalAxis> other(MakeAxis(record));

    spindleStruct spindleConfig = spindleRecord("T1");
    spindleConfig.initialization = "1 2 3 90";
    Held<SpindleNode> spindle(makeSpindle(spindleConfig));
    axis->addChild(spindle.node);
    EXPECT_EQ(spindle->parentAxis, axis.node);
    EXPECT_TRUE(axis->childNodes.contains(spindle.node));
    // A second parent is refused with -1 and a log entry, and the first one stays. Moving a
    // spindle to another axis therefore cannot be done by simply setting a new parent.
    EXPECT_EQ(spindle->setParentNode(other.node), -1);
    EXPECT_TRUE(log.Contains("SpindleNode::setParentNode()"));
    EXPECT_EQ(spindle->parentAxis, axis.node);
    // Translated by (-1, -2, -3), then turned 90 degrees about the axis's direction (z).
    const Eigen::Vector3f origin = spindle->GetInitialMatrix() * Eigen::Vector3f(0, 0, 0);
    // A quarter turn about z takes (x, y) to (-y, x), so (-1, -2, -3) becomes (2, -1, -3). Turning
    // before translating would leave the origin at (-1, -2, -3).
    EXPECT_NEAR(origin.x(), 2, 1e-4);
    EXPECT_NEAR(origin.y(), -1, 1e-4);
    EXPECT_NEAR(origin.z(), -3, 1e-4);
    EXPECT_EQ(spindle->GetNodePath(), (QStringList{"Z", "T1"}));
}

TEST_F(Spindle, MountedToolIsPlacedUnderTheParentsWorldTransform)
{
    Held<numericalAxis> axis(MakeAxis(
        AxisRecord("Z", "LINEAR", "0 0 1", "0 0 0", WriteBox("z.stl", {0, 0, 0}, {1, 1, 1}))));
    // The axis is moved before the spindle and the tool exist, so the tool has to take up the
    // current position when it is mounted, not only follow later moves.
    axis->SetPosition(-300);
    Held<SpindleNode> spindle(makeSpindle(spindleRecord("T1")));
    axis->addChild(spindle.node);
    // The follower has no parent axis and is only listed with the spindle; the tool must reach it
    // through that list.
    Held<SpindleNode> follower(makeSpindle(spindleRecord("T1")));
    spindle->followers.append(follower.node);
    RecordingHub hub;

    spindle->recvNewTool(endMill(3, 1));
    fcl::CollisionObjectf* tool = spindle->ToolCollisionObject();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(TransformNear(tool->getTransform(),
                              axis->GetWorldTransform() * spindle->GetInitialMatrix(), 1e-4f));
    // The axis stands at -300 along z and the spindle's offset adds -250, so the tool lies at
    // -550.
    EXPECT_NEAR(tool->getTransform().translation().z(), -300 - 250, 1e-3);
    EXPECT_EQ(CollisionObjectBuilder::NamePath(tool), (QStringList{"Z", "T1"}));
    EXPECT_TRUE(axis->GetCollisionObjects().contains(tool));
    EXPECT_EQ(hub.updates.last(), (QStringList{"Z", "T1"}));

    // The axis moves: the tool goes with it.
    axis->SetPosition(-100);
    // The pointer taken before the move is still used here: the move has to update the existing
    // collision object, not replace it.
    EXPECT_NEAR(tool->getTransform().translation().z(), -100 - 250, 1e-3);

    EXPECT_EQ(spindle->Tool().ToolNo, 3);
    EXPECT_EQ(spindle->StatusWidget()->toolNoEdit->text(), "3");
    EXPECT_EQ(spindle->StatusWidget()->toolDiaEdit->text(), "10");
    EXPECT_EQ(spindle->StatusWidget()->toolLenEdit->text(), "50");
    EXPECT_EQ(spindle->StatusWidget()->rpmEdit->text(), "12000");
    EXPECT_EQ(spindle->GetTreeItem()->text(3), "No:3  Dia:10  Length:50");
    EXPECT_EQ(follower->Tool().ToolNo, 3);
    EXPECT_NE(follower->ToolCollisionObject(), nullptr);

    // The mesh is the revolved contour, shrunk a little: 4 rings, 3 bands of 36 triangles.
    auto* shape = dynamic_cast<SoIndexedFaceSet*>(spindle->getChild(spindle->getNumChildren() - 1));
    // The tool's mesh is expected as the last child of the spindle; a child appended after it
    // would fail this cast.
    ASSERT_NE(shape, nullptr);
    // Each triangle takes three indices and a closing -1, so 3 bands of 36 triangles give 432
    // entries.
    EXPECT_EQ(shape->coordIndex.getNum(), 3 * 36 * 4);
}

TEST_F(Spindle, ChainSawModelIsReadFromTheChainSawLibrary)
{
    // The model is named without a directory, so the library has to be in the test's folder before
    // the tool arrives. The tool still carries the end mill's contour, which is why the log is
    // checked as well as the object.
    folder.CopyFromRepo("ChainSawLib");
    Held<SpindleNode> spindle(makeSpindle(spindleRecord("T1")));
    ToolData saw = endMill(9, 1);
    saw.Type = 3;
    saw.ChainSawPath = "ChainSaw400.stl";
    spindle->recvNewTool(saw);
    EXPECT_NE(spindle->ToolCollisionObject(), nullptr);
    EXPECT_FALSE(log.Contains("Failed to open STL file"));
}

TEST_F(Spindle, CloneCopiesTheConfigurationWithAnEmptyTool)
{
    Held<SpindleNode> spindle(makeSpindle(spindleRecord("T4")));
    spindle->recvNewTool(endMill(3, 4));
    // The copy takes over number, name and patterns, but no links to other nodes and no tool; tool
    // number -1 stands for none. It gets a status row of its own, so a command to one does not
    // show on the other.
    Held<SpindleNode> copy(spindle->Clone());
    EXPECT_EQ(copy->Id(), 4);
    EXPECT_EQ(copy->Name(), "T4");
    EXPECT_EQ(copy->parentAxis, nullptr);
    EXPECT_EQ(copy->coaxialPartner, nullptr);
    EXPECT_EQ(copy->ToolCollisionObject(), nullptr);
    EXPECT_EQ(copy->Tool().ToolNo, -1);
    EXPECT_EQ(copy->startPattern.pattern(), spindle->startPattern.pattern());
    EXPECT_NE(copy->StatusWidget(), spindle->StatusWidget());
    // The test has not requested the copy's command map, so the cloned patterns must work as they
    // are.
    copy->HandleCommand("M3 S50");
    EXPECT_EQ(copy->StatusWidget()->rpmEdit->text(), "50");
}

TEST_F(Spindle, InformationPanelShowsTheMountedTool)
{
    Held<SpindleNode> spindle(makeSpindle(spindleRecord("T1")));
    spindle->recvNewTool(endMill(3, 1));
    spindle->ShowInformation();
    EXPECT_EQ(spindle->pathEdit->text(), "T1");
    EXPECT_TRUE(spindle->pathEdit->isReadOnly());
    EXPECT_EQ(spindle->toolNoEdit->text(), "3");
    EXPECT_EQ(spindle->typeEdit->text(), ToolData::GetTypeName(0));
    // The # of the configured text becomes a group that takes an optional sign and decimals, so
    // S-500 and S.5 both match it.
    EXPECT_EQ(spindle->startPatternEdit->text(), "M3 S(-?\\d*\\.?\\d+)");
    // The spindle is a widget as well as a scene node, and the panel is its child widget. The cast
    // gives the widget part of the object, which is what parentWidget returns.
    EXPECT_EQ(spindle->InformationPanel()->parentWidget(), static_cast<QWidget*>(spindle.node));
}

TEST(BreathingLight, StartsRedAndSteadyAndKeepsItsOpacityWhenStopped)
{
    breathingLight lamp;
    EXPECT_EQ(lamp.size(), QSize(20, 20));
    EXPECT_EQ(lamp.CurrentColor(), QColor(Qt::red));
    EXPECT_EQ(lamp.getOpacity(), 1.0);
    EXPECT_EQ(lamp.Animation()->state(), QAbstractAnimation::Stopped);
    // The duration is in milliseconds, and a loop count of -1 makes a Qt animation repeat until it
    // is stopped.
    EXPECT_EQ(lamp.Animation()->duration(), 2000);
    EXPECT_EQ(lamp.Animation()->loopCount(), -1);
    EXPECT_EQ(lamp.Animation()->easingCurve().type(), QEasingCurve::InOutQuad);

    lamp.SetRunning();
    // Setting the time moves the animation without waiting. The easing curve is at one half in the
    // middle of its run, so the opacity must be well away from both ends.
    lamp.Animation()->setCurrentTime(1000); // half way: a faded lamp
    const qreal faded = lamp.getOpacity();
    EXPECT_LT(faded, 0.9);
    EXPECT_GT(faded, 0.1);
    // A restart would take the opacity back to its starting value. Start commands may repeat in a
    // program, and the lamp should not jump on each of them.
    lamp.SetRunning(); // a second start changes nothing
    EXPECT_EQ(lamp.getOpacity(), faded);
    lamp.SetStopped();
    EXPECT_EQ(lamp.CurrentColor(), QColor(Qt::red));
    EXPECT_EQ(lamp.getOpacity(), faded);
    // Reset gives the green of a running lamp but without the animation, and the opacity stays at
    // the value it had faded to.
    lamp.SetReset();
    EXPECT_EQ(lamp.CurrentColor(), QColor(Qt::green));
    EXPECT_EQ(lamp.Animation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(lamp.getOpacity(), faded);
}

TEST_F(Spindle, ResetButtonTurnsTheLampSteadyGreen)
{
    SpindleStatusWidget row;
    EXPECT_EQ(row.parent(), nullptr);
    EXPECT_EQ(row.nameEdit->height(), 20);
    row.lamp->SetRunning();
    // No event loop runs here, so the lamp must be reset within click itself.
    row.resetButton->click();
    EXPECT_EQ(row.lamp->CurrentColor(), QColor(Qt::green));
    EXPECT_EQ(row.lamp->Animation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(row.resetButton->text(), VESK::Tr("SpindleStatusWidget", "Reset"));
}
