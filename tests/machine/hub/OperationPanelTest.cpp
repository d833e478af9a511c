// The operation panel moves the machine by hand: which axes get a row, what the slider, the value
// field and the visibility box send to the hub, and the command line with its history.
#include "OperationPanel.h"
#include "AxisBase.h"
#include "HistoryLineEdit.h"
#include "HubTestSupport.h"

#include <Inventor/nodes/SoSwitch.h>

#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <climits>
#include <memory>

namespace {

// Each test gets a hub with a mixed machine and a panel built on it. A test acts on the widgets of
// a row, found by axis name through In, and reads the effect back from the hub, so it covers the
// way from a widget's signal through the NC line to the axis position.
class Panel : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        const QString box = Box("unit", {0, 0, 0}, {1, 1, 1});
        const QString far = Box("far", {5000, 5000, 5000}, {5001, 5001, 5001});
        // The values after the box are the home position, the lower and the upper limit, each
        // optional: X travels from -500 to 500, Y has its home at 5.
        TestMachineXml machine = XyzaMachine();
        // Beside X, Y, Z and A: a FIXED axis, and axes no NC word can move by their names.
        machine.Set("machineParameters", Chains({"X->Y->Z;A;B;M;W2"}))
            .Set("numericalAxis",
                 "<numericalAxis>" +
                     NumericalAxis("X", 1, "LINEAR", "1 0 0", "0 0 0", box, "0", "-500", "500") +
                     NumericalAxis("Y", 2, "LINEAR", "0 1 0", "0 0 0", box, "5") +
                     NumericalAxis("Z", 3, "LINEAR", "0 0 1", "0 0 0", box) +
                     NumericalAxis("A", 5, "ROTATION", "1 0 0", "0 0 0", far, "0", "-120", "120") +
                     NumericalAxis("B", 4, "FIXED", "0 1 0", "0 0 0", far) +
                     NumericalAxis("M", 6, "LINEAR", "0 0 1", "0 0 0", far) +
                     NumericalAxis("W2", 6, "LINEAR", "0 0 1", "0 0 0", far) + "</numericalAxis>")
            .Set("nonNumericalAxis", "<nonNumericalAxis>" + Part("Bed", "", far) +
                                         Part("U", "", far) + "</nonNumericalAxis>");
        hub = Build(machine);
        panel = std::make_unique<OperationPanel>(nullptr, hub);
    }
    void TearDown() override
    {
        // Left to the unique_ptr member, the panel would be destroyed after HubTest::TearDown; it
        // has to go before the teardown touches the hub it was made on.
        panel.reset();
        HubTest::TearDown();
    }

    // Gives the first child of type T inside the row, or null when the axis has no row. The tests
    // use the result unchecked, so they may ask only for axes that have one.
    template <typename T> T* In(const QString& axis)
    {
        QWidget* row = panel->Row(axis);
        return row ? row->findChild<T*>() : nullptr;
    }
    double Value(const char* axis) { return hub->FindAxis(axis)->GetCurrentValue(); }

    MotionNodeManager* hub = nullptr;
    std::unique_ptr<OperationPanel> panel;
};

} // namespace

// Kind and name both decide. U is a non-numerical part but has a one-letter name and gets a row; B
// is FIXED and is left out without a log line, while M, W2 and Bed are logged because of their
// names.
TEST_F(Panel, RowsOnlyForAxesAnNcLineCanMove)
{
    // Numerical axes in the description's order, then the named non-numerical ones.
    EXPECT_EQ(panel->RowNames(), QStringList({"X", "Y", "Z", "A", "U"}));
    for (const char* name : {"M", "W2", "Bed"})
        EXPECT_TRUE(log.Contains(QStringLiteral("no row for the axis %1 -").arg(name))) << name;
    EXPECT_FALSE(log.Contains(QStringLiteral("no row for the axis B -")));

    for (const char* name : {"X", "A", "Z", "G"})
        EXPECT_TRUE(OperationPanel::IsAddressable(name)) << name;
    // M is a single capital too, but in a line it marks a machine command. Ä becomes one QChar
    // through fromUtf8, so a check of length and upper case alone would let it pass.
    for (const char* name : {"M", "x", "W2", "Bed", "", "Ä"})
        EXPECT_FALSE(OperationPanel::IsAddressable(QString::fromUtf8(name))) << name;
}

TEST_F(Panel, ARowIsLabelSliderFieldAndVisibilityFromTheAxis)
{
    QWidget* row = panel->Row("X");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QLabel*>()->text(), QStringLiteral("X"));
    QSlider* slider = In<QSlider>("X");
    EXPECT_EQ(slider->minimum(), -50000);
    EXPECT_EQ(slider->maximum(), 50000);
    EXPECT_EQ(In<QLineEdit>("X")->width(), 80);
    EXPECT_EQ(In<QCheckBox>("X")->text(),
              VESK::Tr(QStringLiteral("OperationPanel"), QStringLiteral("Visiable")));
    EXPECT_TRUE(In<QCheckBox>("X")->isChecked());
    // Y stands at its home 5 when the panel is made.
    EXPECT_EQ(In<QSlider>("Y")->value(), 500);
    // The first text has three fixed decimals; once the slider has moved, the text is made from
    // its step and drops trailing zeros.
    EXPECT_EQ(In<QLineEdit>("Y")->text(), QStringLiteral("5.000"));
    EXPECT_EQ(In<QSlider>("A")->minimum(), -12000);
}

TEST_F(Panel, APanelMadeLaterShowsWhereTheAxesStandNow)
{
    hub->reciveAdjustmentString("G1 X-123.456 A45");
    hub->FindAxis("Z")->SetModelVisible(false);
    OperationPanel later(nullptr, hub);
    QSlider* slider = later.Row("X")->findChild<QSlider*>();
    // -123.456 / 0.01 = -12345.6 is cut to -12345, while the field keeps the third decimal that
    // the slider cannot hold.
    EXPECT_EQ(slider->value(), -12345);
    EXPECT_EQ(later.Row("X")->findChild<QLineEdit*>()->text(), QStringLiteral("-123.456"));
    EXPECT_EQ(later.Row("A")->findChild<QSlider*>()->value(), 4500);
    EXPECT_FALSE(later.Row("Z")->findChild<QCheckBox*>()->isChecked());
}

TEST(PanelSteps, ValuesBecomeSliderStepsInsideAnInt)
{
    // Steps are cut towards zero, not rounded: 12.345 gives 1234.5 and so 1234, -0.009 gives -0.9
    // and so 0. 1e12 would be 1e14 steps and is held at INT_MAX; a bare cast of such a number to
    // int is undefined in C++.
    const struct
    {
        double value;
        int step;
    } cases[] = {{12.345, 1234},  {12.34, 1234},    {-500, -50000}, {0.01, 1},     {-0.009, 0},
                 {1e12, INT_MAX}, {-1e12, INT_MIN}, {12.5, 1250},   {-12.5, -1250}};
    for (const auto& c : cases)
        EXPECT_EQ(OperationPanel::StepOf(c.value, 0.01f), c.step) << c.value;
    // The float 0.01 lies slightly below the decimal 0.01, so 1250 steps come out a little under
    // 12.5 in double arithmetic; the text has to round that away.
    EXPECT_EQ(OperationPanel::ValueText(1250, 0.01f), QStringLiteral("12.5"));
    EXPECT_EQ(OperationPanel::ValueText(1234, 0.01f), QStringLiteral("12.34"));
    EXPECT_EQ(OperationPanel::ValueText(-1, 0.01f), QStringLiteral("-0.01"));
    EXPECT_EQ(OperationPanel::ValueText(0, 0.01f), QStringLiteral("0"));
}

TEST_F(Panel, TheSliderSendsALineAndShowsTheValue)
{
    QSignalSpy lines(hub, &MotionNodeManager::showCommandString);
    In<QSlider>("X")->setValue(1250);
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines.last().at(0).toString(), QStringLiteral("G1 X12.5"));
    EXPECT_EQ(In<QLineEdit>("X")->text(), QStringLiteral("12.5"));
    EXPECT_NEAR(Value("X"), 12.5, 1e-4);
    In<QSlider>("A")->setValue(-9000);
    EXPECT_EQ(lines.last().at(0).toString(), QStringLiteral("G1 A-90"));
    EXPECT_NEAR(Value("A"), -90, 1e-3);
}

// 12.345 becomes step 1234, and the slider's change rewrites the field as 12.34 and sends the
// line. The rewritten text gives step 1234 again, and QSlider emits no valueChanged for an
// unchanged value, so the circle ends after one line.
TEST_F(Panel, TheFieldSetsTheSliderWhichSendsTheLine)
{
    QSignalSpy lines(hub, &MotionNodeManager::showCommandString);
    QLineEdit* field = In<QLineEdit>("X");
    field->setText("12.345");
    EXPECT_EQ(In<QSlider>("X")->value(), 1234);
    EXPECT_EQ(field->text(), QStringLiteral("12.34"));
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines.last().at(0).toString(), QStringLiteral("G1 X12.34"));

    // A value that truncates to the same step changes nothing and sends nothing; so does text on
    // its way to a number, which would otherwise send the axis to 0 at the first "-".
    for (const char* text : {"12.349", "-", "", "1e", "abc"}) {
        field->setText(QLatin1String(text));
        EXPECT_EQ(In<QSlider>("X")->value(), 1234) << text;
        // Without a slider change the field is not rewritten, so half-typed text stays as the user
        // left it.
        EXPECT_EQ(field->text(), QLatin1String(text));
    }
    EXPECT_EQ(lines.count(), 1);
    EXPECT_NEAR(Value("X"), 12.34, 1e-4);

    // Beyond the travel the slider stops at its end.
    field->setText("9999");
    // 9999 asks for 999900 steps, but the slider ends at 50000. The line is made from the slider,
    // so it says X500 and not X9999.
    EXPECT_EQ(In<QSlider>("X")->value(), 50000);
    EXPECT_EQ(lines.last().at(0).toString(), QStringLiteral("G1 X500"));
}

// Z hangs under Y in the chain, yet its own switch stays on: the box sets the switch of one axis,
// not those of its sub-chain.
TEST_F(Panel, TheVisibilityBoxShowsAndHidesOnlyItsAxis)
{
    QCheckBox* box = In<QCheckBox>("Y");
    box->setChecked(false);
    EXPECT_EQ(hub->FindAxis("Y")->modelSwitch->whichChild.getValue(), SO_SWITCH_NONE);
    for (const char* other : {"X", "Z", "A"})
        EXPECT_EQ(hub->FindAxis(other)->modelSwitch->whichChild.getValue(), SO_SWITCH_ALL) << other;
    box->setChecked(true);
    EXPECT_EQ(hub->FindAxis("Y")->modelSwitch->whichChild.getValue(), SO_SWITCH_ALL);
}

TEST_F(Panel, ApplySendsTheCommandAndRemembersItOnce)
{
    HistoryLineEdit* command = panel->CommandEdit();
    EXPECT_TRUE(command->History().isEmpty());
    ASSERT_NE(command->completer(), nullptr);
    EXPECT_EQ(command->completer()->caseSensitivity(), Qt::CaseInsensitive);
    EXPECT_EQ(command->completer()->completionMode(), QCompleter::UnfilteredPopupCompletion);
    QSignalSpy lines(hub, &MotionNodeManager::showCommandString);
    // Each step lists the history expected after it: a repeat of the last entry and an empty
    // command add nothing, and small letters are kept as typed.
    const struct
    {
        const char* text;
        QStringList history;
    } steps[] = {
        {"G1 Y7 Z-3 (FINISH)", {"G1 Y7 Z-3 (FINISH)"}},
        {"G1 Y7 Z-3 (FINISH)", {"G1 Y7 Z-3 (FINISH)"}},
        {"g1 x2", {"G1 Y7 Z-3 (FINISH)", "g1 x2"}},
        {"", {"G1 Y7 Z-3 (FINISH)", "g1 x2"}},
    };
    for (const auto& step : steps) {
        command->setText(QLatin1String(step.text));
        panel->ApplyButton()->click();
        EXPECT_EQ(command->History(), step.history) << step.text;
    }
    EXPECT_NEAR(Value("Y"), 7, 1e-4);
    EXPECT_NEAR(Value("Z"), -3, 1e-4);
    // The hub skips the repeated line; the small letters move nothing.
    EXPECT_EQ(lines.count(), 3);
    EXPECT_NEAR(Value("X"), 0, 1e-4);
    // Enter applies as well.
    command->setText("G1 X4");
    QTest::keyClick(command, Qt::Key_Return);
    EXPECT_NEAR(Value("X"), 4, 1e-4);
    EXPECT_EQ(command->History().size(), 3);
    // Typed with blanks inside its words, as people write them; remembered as typed.
    command->setText("G1 X 6 Z - 2");
    panel->ApplyButton()->click();
    EXPECT_NEAR(Value("X"), 6, 1e-4);
    EXPECT_NEAR(Value("Z"), -2, 1e-4);
    EXPECT_EQ(command->History().last(), QStringLiteral("G1 X 6 Z - 2"));
}

// One M word takes the whole line away from the axes: X50 stands in the same line, and X still
// stays at 0.
TEST_F(Panel, ACommandWithAnMGoesToTheCommandProcessorNotTheAxes)
{
    panel->CommandEdit()->setText("M3 S1000 X50");
    panel->ApplyButton()->click();
    EXPECT_NEAR(Value("X"), 0, 1e-4);
    EXPECT_EQ(hub->GetLastCommand(), QStringLiteral("M3 S1000 X50"));
}

TEST_F(Panel, ResetBringsTheAxesHomeAndAcceptOrEscapeClose)
{
    hub->reciveAdjustmentString("G1 X30 Y40");
    panel->ResetButton()->click();
    EXPECT_NEAR(Value("X"), 0, 1e-4);
    EXPECT_NEAR(Value("Y"), 5, 1e-4);

    // Shown first, since a panel that was not visible would pass the check after Accept without
    // having closed.
    panel->show();
    panel->AcceptButton()->click();
    EXPECT_FALSE(panel->isVisible());

    panel->show();
    QTest::keyClick(panel.get(), Qt::Key_A);
    EXPECT_TRUE(panel->isVisible());
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(Panel, AMachineOfFixedAxesGivesTheCommandRowAlone)
{
    // The panel from SetUp goes before the hub objects it was built on are dropped for a second
    // machine.
    panel.reset();
    DropHubProcessObjects();
    const QString box = Box("unit", {0, 0, 0}, {1, 1, 1});
    TestMachineXml machine = XyzaMachine();
    machine.Set("machineParameters", Chains({"X"}))
        .Set("numericalAxis", "<numericalAxis>" +
                                  NumericalAxis("X", 1, "FIXED", "1 0 0", "0 0 0", box) +
                                  "</numericalAxis>")
        .Set("spindle", "<spindle>" + Spindle("T1", "X") + "</spindle>")
        .Set("userCoordinateSystem",
             "<userCoordinateSystem>" + Wcs("G54", "", "0 0 0", "X") + "</userCoordinateSystem>");
    MotionNodeManager* fixed = Build(machine);
    OperationPanel alone(nullptr, fixed);
    EXPECT_TRUE(alone.RowNames().isEmpty());
    EXPECT_EQ(alone.findChildren<QSlider*>().size(), 0);
    EXPECT_NE(alone.CommandEdit(), nullptr);
}
