/*
 * Feeds single program lines to a CommandProcessor and checks what they do to one axis and one
 * spindle, without a machine scene around them. The set-up fills the processor's command maps from
 * the two nodes, so a line given to reciveAdjustmentString can reach the axis value, the status
 * row or the mounted tool. A tool change also needs a tool list, which has to be handed over
 * before the line is run. The tool library is shared by the whole process and is therefore reset
 * on both sides of a test.
 */
#include "AxisTestSupport.h"
#include "CommandProcessor.h"
#include "RecordingPrompts.h"
#include "SceneTestSupport.h"
#include "SpindleNode.h"
#include "SpindleStatusWidget.h"
#include "ToolsManager.h"

#include <QLineEdit>
#include <QSignalSpy>

namespace {

// One axis X with one spindle T1 (start M3 S#, stop M5, tool change M6 T#) and a processor
// filled the way the scene hub fills it.
class Processor : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        VESK::ToolsManager::ResetForTesting();
        axis = MakeAxis(
            AxisRecord("X", "LINEAR", "1 0 0", "0 0 0", WriteBox("x.stl", {0, 0, 0}, {1, 1, 1})));
        // Coin nodes start with a count of zero; this reference keeps the axis, and the spindle
        // added beneath it, alive until TearDown.
        axis->ref();

        spindleStruct config;
        config.name = "T1";
        config.initialization = "0 0 0 0";
        config.startString = "M3 S#";
        config.stopString = "M5";
        config.toolChangeString = "M6 T#";
        config.range = "24";
        spindle = new SpindleNode;
        spindle->Setup(&config);
        axis->addChild(spindle);

        processor = std::make_unique<CommandProcessor>();
        processor->commandMap.insert(axis->GetCommandMap());
        processor->commandMap.insert(spindle->GetCommandMap());
        processor->addToolChangeCommandMap(spindle->GetToolChangeCommandMap());
    }
    void TearDown() override
    {
        // The processor goes first, while the nodes in its maps and the tools in its list still
        // exist.
        processor.reset();
        axis->unref();
        for (ToolData* tool : tools)
            delete tool;
        VESK::ToolsManager::ResetForTesting();
        SceneTest::TearDown();
    }

    // Hands over the complete list again after adding one tool. The fixture owns the tools and
    // deletes them in TearDown.
    void Install(int toolNo, int spindleNo, float diameter)
    {
        auto* tool = new ToolData;
        tool->ToolNo = toolNo;
        tool->SpindleNo = spindleNo;
        tool->Diameter = diameter;
        // Half the outline of a cylinder: a diameter of 12 gives corners at x = 0 and x = 6, from
        // z = 0 down to -40.
        tool->ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(diameter / 2, 0, 0),
                               SbVec3f(diameter / 2, 0, -40), SbVec3f(0, 0, -40)};
        tools.append(tool);
        processor->UpdateToolList(tools);
    }

    ScopedPrompts prompts;
    numericalAxis* axis = nullptr;
    SpindleNode* spindle = nullptr;
    std::unique_ptr<CommandProcessor> processor;
    QList<ToolData*> tools;
};

} // namespace

TEST_F(Processor, RegistersWithTheToolLibraryAndLeavesIt)
{
    VESK::ToolsManager* library = VESK::ToolsManager::existingInstance();
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(processor->ObserverName.empty());
    EXPECT_TRUE(processor->IsToolChanged(nullptr));
    processor.reset();
}

TEST_F(Processor, AxisWordsMoveTheAxisOfTheirLetter)
{
    // The result does not tell whether the word was understood: X12.5 moves the axis and still
    // gives false.
    EXPECT_FALSE(processor->reciveAdjustmentString("X12.5"));
    EXPECT_DOUBLE_EQ(axis->value, 12.5);
    EXPECT_FALSE(processor->reciveAdjustmentString("F1500"));
    EXPECT_FALSE(processor->reciveAdjustmentString("G1"));
    EXPECT_DOUBLE_EQ(axis->value, 12.5);
}

TEST_F(Processor, SpindleCommandsAreMatchedByTheirExactCode)
{
    SpindleStatusWidget* row = spindle->StatusWidget();
    // The leading zero makes M03 a different code from the M3 of the start string, so the lamp
    // stays red.
    processor->reciveAdjustmentString("M03 S12000");
    EXPECT_EQ(row->lamp->CurrentColor(), QColor(Qt::red));
    processor->reciveAdjustmentString("M3 S12000");
    EXPECT_EQ(row->lamp->CurrentColor(), QColor(Qt::green));
    EXPECT_EQ(row->rpmEdit->text(), "12000");
    processor->reciveAdjustmentString("M5");
    EXPECT_EQ(row->lamp->CurrentColor(), QColor(Qt::red));
}

TEST_F(Processor, ALineWithAnMGoesWholeToTheSpindles)
{
    // An M inside a comment counts too: (MILL) keeps X20 from the axis just as M8 keeps X10.
    for (const char* line : {"G1 X10 M8", "(MILL) X20"}) {
        EXPECT_FALSE(processor->reciveAdjustmentString(line));
        EXPECT_DOUBLE_EQ(axis->value, 0) << line;
    }
}

TEST_F(Processor, ToolChangeMountsTheInstalledToolOfThatSpindle)
{
    // Both tools have number 3, so the number alone does not decide: a search that ignored
    // SpindleNo could mount the one with diameter 8.
    Install(3, 2, 8);  // other spindle
    Install(3, 1, 12); // this one
    QSignalSpy refresh(processor.get(), &CommandProcessor::updateCollisionObject);
    EXPECT_TRUE(processor->reciveAdjustmentString("M6 T3"));
    EXPECT_EQ(spindle->Tool().ToolNo, 3);
    EXPECT_FLOAT_EQ(spindle->Tool().Diameter, 12);
    EXPECT_NE(spindle->ToolCollisionObject(), nullptr);
    ASSERT_EQ(refresh.count(), 1);
    EXPECT_TRUE(refresh.first().first().toStringList().isEmpty());
}

TEST_F(Processor, ToolChangeWithoutAMatchingToolMountsNothing)
{
    Install(3, 1, 12);
    QSignalSpy refresh(processor.get(), &CommandProcessor::updateCollisionObject);
    // T4 is not installed, a bare M6 names no tool, and x is no number.
    for (const char* line : {"M6 T4", "M6", "M6 Tx"}) {
        EXPECT_FALSE(processor->reciveAdjustmentString(line)) << line;
        EXPECT_EQ(spindle->ToolCollisionObject(), nullptr) << line;
    }
    // The refresh goes out even when nothing was mounted: three lines, three signals.
    EXPECT_EQ(refresh.count(), 3);
}

TEST_F(Processor, StopsThePlayerWhenTheSettingAsks)
{
    RecordingHub hub;
    processor->reciveAdjustmentString("M3 S100");
    EXPECT_EQ(hub.stops, 0);
    // Written between the two commands, so the setting has to be looked up when a command runs: M3
    // leaves the count at 0, M5 raises it to 1.
    folder.Write("data.ini", "[MotionNode]\nStopWhenTheSpindleStatusChanges=true\n");
    processor->reciveAdjustmentString("M5");
    EXPECT_EQ(hub.stops, 1);
    EXPECT_TRUE(log.Contains("StopAnimationWhenSpindleStatusChanges."));
}

TEST_F(Processor, LaterToolChangeKeysReplaceEarlierOnes)
{
    Held<SpindleNode> other(new SpindleNode);
    // The set-up has already entered M6 for its own spindle, so this is a second claim on the same
    // key. The later node wins, and the clash is logged.
    processor->addToolChangeCommandMap({{"M6", other.node}});
    EXPECT_EQ(processor->toolChangeCommandMap.value("M6"), static_cast<SoNode*>(other.node));
    EXPECT_TRUE(log.Contains("key:"));
}
