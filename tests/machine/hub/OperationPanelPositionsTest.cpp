// The operation panel shows where its own moves leave the axes: a line typed into its command
// row and its reset move the axes, and every row's slider and value field follow, without
// sending anything more.
#include "AxisBase.h"
#include "HistoryLineEdit.h"
#include "HubTestSupport.h"
#include "OperationPanel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <memory>

namespace {

class PanelPositions : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        const QString box = Box("unit", {0, 0, 0}, {1, 1, 1});
        TestMachineXml machine = XyzaMachine();
        machine.Set("numericalAxis",
                    "<numericalAxis>" +
                        NumericalAxis("X", 1, "LINEAR", "1 0 0", "0 0 0", box, "0", "-500", "500") +
                        NumericalAxis("Y", 2, "LINEAR", "0 1 0", "0 0 0", box, "5", "-500", "500") +
                        NumericalAxis("Z", 3, "LINEAR", "0 0 1", "0 0 0", box, "0", "-500", "500") +
                        "</numericalAxis>");
        hub = Build(machine);
        panel = std::make_unique<OperationPanel>(nullptr, hub);
    }
    void TearDown() override
    {
        panel.reset();
        HubTest::TearDown();
    }

    QString Field(const char* axis) { return panel->Row(axis)->findChild<QLineEdit*>()->text(); }
    int Slider(const char* axis) { return panel->Row(axis)->findChild<QSlider*>()->value(); }
    double Value(const char* axis) { return hub->FindAxis(axis)->GetCurrentValue(); }

    MotionNodeManager* hub = nullptr;
    std::unique_ptr<OperationPanel> panel;
};

} // namespace

TEST_F(PanelPositions, ATypedLineAndTheResetShowInTheRows)
{
    ASSERT_EQ(Field("Y"), QStringLiteral("5.000"));
    panel->CommandEdit()->setText(QStringLiteral("G1 X123.456 Z-42"));
    panel->ApplyButton()->click();
    ASSERT_NEAR(Value("X"), 123.456, 1e-4);
    EXPECT_EQ(Field("X"), QStringLiteral("123.456"));
    EXPECT_EQ(Slider("X"), 12345);
    EXPECT_EQ(Field("Z"), QStringLiteral("-42.000"));
    EXPECT_EQ(Slider("Z"), -4200);
    // Showing the position moves nothing: the axis stays where the line put it, not at the
    // slider's step.
    EXPECT_NEAR(Value("X"), 123.456, 1e-4);
    EXPECT_EQ(Field("Y"), QStringLiteral("5.000"));

    panel->ResetButton()->click();
    EXPECT_DOUBLE_EQ(Value("X"), 0);
    EXPECT_EQ(Field("X"), QStringLiteral("0.000"));
    EXPECT_EQ(Slider("X"), 0);
    EXPECT_EQ(Field("Z"), QStringLiteral("0.000"));
}
