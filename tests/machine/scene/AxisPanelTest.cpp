// The node panel of a kinematic tree node: its rows, the manual move (slider, value field,
// reset), the fixture list with its buttons, and the pick panel.
#include "AxisTestSupport.h"
#include "SceneTestSupport.h"
#include "UserFixture.h"

#include "RecordingPrompts.h"

#include <Inventor/nodes/SoSwitch.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

#include <limits>

namespace {

// Builds axes from text records and checks their panel widgets directly, without a main window.
// Axis() takes a reference on each node it makes and TearDown gives it back, so a test may attach
// nodes to each other without caring who owns them.
class AxisPanel : public SceneTest
{
protected:
    // A linear axis X along x with limits lower..upper and a rotary axis C under it.
    void SetUp() override
    {
        SceneTest::SetUp();
        // One unit box is the model file of each axis made by Axis(), so the axes of the tests
        // differ only in name, type, limits and home.
        model = WriteBox(QStringLiteral("unit.stl"), {0, 0, 0}, {1, 1, 1});
    }

    // The limits and the home pass through text, as in a machine record. QString::number keeps six
    // significant digits, so a limit such as 123.45678 would reach the axis as 123.457; the values
    // used here survive unchanged.
    AxisBase* Axis(const QString& name, const QString& type, double lower, double upper,
                   double home = 0)
    {
        numericalAxisStruct record =
            AxisRecord(name, type, QStringLiteral("1 0 0"), QStringLiteral("0 0 0"), model);
        record.lower = QString::number(lower);
        record.upper = QString::number(upper);
        record.homePosition = QString::number(home);
        AxisBase* axis = MakeAxis(record);
        // A new Coin node has a reference count of zero and would be deleted by the first
        // ref/unref pair around it. This reference keeps it until TearDown.
        axis->ref();
        held.push_back(axis);
        return axis;
    }

    // The parent group holds the only reference taken here, so the returned pointer is valid only
    // while the fixture stays a child. The name is set before addChild, so it is in place when the
    // parent first sees the node.
    UserFixture* Fixture(AxisBase* on, const char* name)
    {
        auto* fixture = new UserFixture(on);
        fixture->setName(name);
        on->addChild(fixture);
        return fixture;
    }

    void SetSetting(const QString& key, const QString& value)
    {
        // Writes to data.ini in the test's own folder. The sync puts the value on disk at once;
        // call this before building a panel whose rows depend on it.
        QSettings settings(folder.FilePath(QStringLiteral("data.ini")), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }

    void TearDown() override
    {
        // Releases run in reverse order of creation: a child made after its parent loses the
        // test's reference while the parent still holds it. They come before the base TearDown, so
        // the nodes go while the scene's surroundings still exist.
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            (*it)->unref();
        SceneTest::TearDown();
    }

    // Expected texts come from the same translation lookup as the panel's, so the tests hold in
    // any language. The key has to be spelled exactly as the panel spells it.
    static QString Text(const char* key)
    {
        return VESK::Tr(QStringLiteral("Axis"), QLatin1String(key));
    }

    QString model;
    // Holds one counted reference per entry, in order of creation.
    std::vector<AxisBase*> held;
    // Records the messages the panel asks to show. It outlives the nodes, because TearDown
    // releases them before the members of the fixture are destroyed.
    ScopedPrompts prompts;
};

// Gives an empty string for a row without a label, such as a spanning one, and for a row that does
// not exist, so a wrong row fails the comparison instead of crashing.
QString rowLabel(QFormLayout* form, int row)
{
    QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

} // namespace

TEST_F(AxisPanel, RowsOfTheNodePanel)
{
    AxisBase* x = Axis(QStringLiteral("X"), QStringLiteral("LINEAR"), -100, 100);
    x->UpdateOperationWidget(); // builds the panel first
    ASSERT_NE(x->operationWidget, nullptr);
    // The axis is the Qt parent of its own panel, so it is a widget as well as a scene node.
    EXPECT_EQ(x->operationWidget->parentWidget(), x);
    EXPECT_EQ(x->operationWidget->windowTitle(), QStringLiteral("X"));
    QFormLayout* form = x->formLayout;
    // The count is asserted first, because itemAt gives null for a missing row and the checks
    // below use its result directly.
    ASSERT_EQ(form->rowCount(), 4);
    EXPECT_EQ(form->itemAt(0, QFormLayout::SpanningRole)->widget(), x->fixtureToolBar);
    // The row index is remembered because the manual move can leave the form and has to come back
    // to the same place.
    EXPECT_EQ(x->manualRow, 1);
    EXPECT_EQ(form->itemAt(1, QFormLayout::FieldRole)->widget(), x->manualTranslationWidget);
    EXPECT_EQ(rowLabel(form, 2), Text("Visiable"));
    EXPECT_EQ(form->itemAt(2, QFormLayout::FieldRole)->widget(), x->visibleCheckBox);
    EXPECT_EQ(x->fixtureListRow, 3);
    EXPECT_EQ(rowLabel(form, 3), Text("FixtureList"));

    // The buttons are taken from the members, so this checks the caption each one carries and not
    // their order in the tool bar.
    QStringList buttons;
    for (QToolButton* button :
         {x->addFixtureButton, x->removeFixtureButton, x->removeAllFixtureButton,
          x->autoTranslationButton, x->fixtureIsoCodeButton}) {
        buttons << button->text();
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
    EXPECT_EQ(buttons, QStringList({Text("AddFixtureButton"), Text("RemoveFixtureButton"),
                                    Text("RemoveAllFixtureButton"), Text("AutoTranslationButton"),
                                    Text("FixtureIsoCodeButton")}));
    EXPECT_EQ(x->visibleCheckBox->text(), QStringLiteral("X"));
    EXPECT_TRUE(x->visibleCheckBox->isChecked());
    // The box acts on the model's switch at once, without a refresh. Going both ways shows that
    // unchecking hides the children and checking brings all of them back.
    x->visibleCheckBox->setChecked(false);
    EXPECT_EQ(x->modelSwitch->whichChild.getValue(), SO_SWITCH_NONE);
    x->visibleCheckBox->setChecked(true);
    EXPECT_EQ(x->modelSwitch->whichChild.getValue(), SO_SWITCH_ALL);
}

TEST_F(AxisPanel, DebugRowsFollowTheSettings)
{
    SetSetting(QStringLiteral("DebugFunction/IsShowAxisInfo"), QStringLiteral("true"));
    SetSetting(QStringLiteral("Dremholt/FormatCooridnate"), QStringLiteral("true"));
    AxisBase* x = Axis(QStringLiteral("X"), QStringLiteral("LINEAR"), -100, 100);
    x->CreateOperationWidget();
    QFormLayout* form = x->formLayout;
    // The two debug rows are appended behind the four usual ones, so the indices of the usual rows
    // stay valid whether the settings are on or off.
    ASSERT_EQ(form->rowCount(), 6);
    EXPECT_EQ(rowLabel(form, 4), QStringLiteral("DRH_FormatCoordi"));
    EXPECT_EQ(rowLabel(form, 5), QStringLiteral("AxisInfo"));
    auto* info = qobject_cast<QToolButton*>(form->itemAt(5, QFormLayout::FieldRole)->widget());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->whatsThis(), QStringLiteral("Axis Info"));
    // The click must lead to exactly one message, carrying the same text that GetAxisInfo returns.
    info->click();
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].title, QStringLiteral("Axis Info"));
    EXPECT_EQ(prompts->Requests()[0].text, x->GetAxisInfo());
}

TEST_F(AxisPanel, SliderRangeIsTheLimitsInSteps)
{
    AxisBase* x = Axis(QStringLiteral("X"), QStringLiteral("LINEAR"), -0.5, 0.5);
    x->CreateOperationWidget();
    // A linear axis has 1000 slider steps per unit: -0.5 becomes -500. Cutting the limits to whole
    // numbers before scaling would leave a slider that cannot move.
    EXPECT_EQ(x->positionSlider->minimum(), -500);
    EXPECT_EQ(x->positionSlider->maximum(), 500);
    EXPECT_EQ(x->valueEdit->width(), 60);
    EXPECT_EQ(x->manualTranslationWidget->windowTitle(), Text("ManualTranslation").arg("X"));
}

TEST_F(AxisPanel, SliderMovesTheNode)
{
    AxisBase* x = Axis(QStringLiteral("X"), QStringLiteral("LINEAR"), -100, 100);
    x->CreateOperationWidget();
    // 2500 steps of 0.001 are 2.5. The node is compared with a tolerance because positions pass
    // through float; the field must show the short form without trailing zeros.
    x->positionSlider->setValue(2500);
    EXPECT_NEAR(x->GetCurrentValue(), 2.5, 1e-5);
    EXPECT_EQ(x->valueEdit->text(), QStringLiteral("2.5"));
}

// Typing into the value field and finishing it (Return, or leaving the field).
static void type(QLineEdit* field, const QString& text)
{
    // QLineEdit::setText never emits editingFinished, so the signal is sent by hand, as Return
    // would send it.
    field->setText(text);
    emit field->editingFinished();
}

TEST_F(AxisPanel, TypedValueIsAppliedLastWhileTheFieldShowsTheSliderStep)
{
    AxisBase* x = Axis(QStringLiteral("X"), QStringLiteral("LINEAR"), -100, 100);
    x->CreateOperationWidget();
    // 12.3456789 is 12345.6789 steps, which the slider cuts to 12345 and the field shows as
    // 12.345. Moving the slider also moves the node, so the exact value has to be applied after
    // it; otherwise the node would stay at 12.345, well outside the tolerance.
    type(x->valueEdit, QStringLiteral("12.3456789"));
    EXPECT_EQ(x->positionSlider->value(), 12345);
    EXPECT_EQ(x->valueEdit->text(), QStringLiteral("12.345"));
    EXPECT_NEAR(x->value, 12.3456789, 1e-5);
    EXPECT_NEAR(x->GetCurrentValue(), 12.3456789, 1e-5);
}

TEST_F(AxisPanel, OutOfRangeOrUnreadableTextDoesNotMoveTheNode)
{
    AxisBase* x = Axis(QStringLiteral("X"), QStringLiteral("LINEAR"), -10, 10);
    x->CreateOperationWidget();
    // Starting at 4 makes a wrong move visible: unreadable text taken as 0 would send the axis to
    // 0.
    type(x->valueEdit, QStringLiteral("4"));
    ASSERT_NEAR(x->GetCurrentValue(), 4, 1e-6);
    const struct
    {
        const char* text;
        bool outOfRange; // told with a message; text that is no number is only ignored
    } cases[] = {{"", false},      {"abc", false}, {"4,5", false}, {"nan", false}, {"inf", false},
                 {"1e999", false}, {"10.5", true}, {"-11", true},  {"5000", true}};
    for (const auto& c : cases) {
        // Cleared for each text, so the count below belongs to this text alone.
        prompts->Clear();
        type(x->valueEdit, QLatin1String(c.text));
        EXPECT_NEAR(x->GetCurrentValue(), 4, 1e-6) << c.text;
        EXPECT_EQ(x->positionSlider->value(), 4000) << c.text;
        // The field shows where the axis stands, not the refused text.
        EXPECT_EQ(x->valueEdit->text(), QStringLiteral("4")) << c.text;
        ASSERT_EQ(prompts->Requests().size(), c.outOfRange ? 1u : 0u) << c.text;
        if (c.outOfRange) {
            EXPECT_EQ(prompts->Requests()[0].messageKind, Prompts::MessageKind::Warning);
            // The message is filled in a fixed order: the typed text, the axis name, the lower
            // limit, the upper limit.
            EXPECT_EQ(prompts->Requests()[0].text,
                      Text("ValueOutOfRangeErrorMsg").arg(QLatin1String(c.text), "X", "-10", "10"));
        }
    }
    // The limits themselves are inside.
    type(x->valueEdit, QStringLiteral(" -10 "));
    // The blanks around the number are ignored.
    EXPECT_NEAR(x->GetCurrentValue(), -10, 1e-6);
}

// Each keystroke changes the text; only the finished text moves the axis, so "-50" does not
// send it to 0 on its way and "5000" does not leave it at 500.
TEST_F(AxisPanel, KeystrokesMoveNothingUntilTheEditingIsFinished)
{
    AxisBase* x = Axis(QStringLiteral("X"), QStringLiteral("LINEAR"), -1000, 1000);
    x->CreateOperationWidget();
    type(x->valueEdit, QStringLiteral("4"));
    // The prefixes 5, 50 and 500 of "5000" all lie within the limits, as does "-50" itself, so an
    // axis that followed the text would be seen leaving 4.
    for (const char* typed : {"-50", "5000"}) {
        x->valueEdit->clear();
        for (const char* key = typed; *key; ++key) {
            x->valueEdit->insert(QString(QLatin1Char(*key)));
            EXPECT_NEAR(x->GetCurrentValue(), 4, 1e-6) << typed;
        }
    }
    // Finishes the "5000" left by the loop: it is beyond 1000, so the axis stays and the field
    // goes back to 4.
    emit x->valueEdit->editingFinished();
    EXPECT_NEAR(x->GetCurrentValue(), 4, 1e-6);
    EXPECT_EQ(x->valueEdit->text(), QStringLiteral("4"));
    x->valueEdit->clear();
    for (const char key : {'-', '5', '0'})
        x->valueEdit->insert(QString(QLatin1Char(key)));
    emit x->valueEdit->editingFinished();
    EXPECT_NEAR(x->GetCurrentValue(), -50, 1e-6);
}

// Limits of any size and positions read from a file keep the slider's steps inside an int.
TEST_F(AxisPanel, SliderStepsStayInsideAnInt)
{
    AxisBase* x = Axis(QStringLiteral("X"), QStringLiteral("LINEAR"), -1e12, 1e12);
    x->CreateOperationWidget();
    // 1e12 is 1e15 steps, far beyond an int. Converting such a double to int is undefined in C++,
    // so the steps are clamped first.
    EXPECT_EQ(x->positionSlider->minimum(), std::numeric_limits<int>::min());
    EXPECT_EQ(x->positionSlider->maximum(), std::numeric_limits<int>::max());
    // 5e9 lies within the limits but is 5e12 steps, so the position needs its own clamp besides
    // the one on the range.
    x->SetPosition(5e9f);
    x->UpdateOperationWidget();
    EXPECT_EQ(x->positionSlider->value(), std::numeric_limits<int>::max());
    x->SetPosition(-5e9f);
    x->UpdateOperationWidget();
    EXPECT_EQ(x->positionSlider->value(), std::numeric_limits<int>::min());
}

TEST_F(AxisPanel, ResetGoesHomeOrToTheNearerLimit)
{
    // The slider goes to -40000 steps, that is -40, and reset brings the node to its home at 25.
    AxisBase* inside = Axis(QStringLiteral("X"), QStringLiteral("LINEAR"), -100, 100, 25);
    inside->CreateOperationWidget();
    inside->positionSlider->setValue(-40000);
    inside->resetButton->click();
    EXPECT_NEAR(inside->GetCurrentValue(), 25, 1e-5);
    // The slider already stands at home; the node was moved elsewhere since.
    inside->SetPosition(70);
    // QSlider emits no valueChanged when it is set to the value it already has, so reset has to
    // move the node itself and cannot leave that to the slider.
    inside->resetButton->click();
    EXPECT_NEAR(inside->GetCurrentValue(), 25, 1e-5);

    // A home outside the limits is cut to the nearer one: 2000 with limits of -100 to 100 gives
    // 100.
    AxisBase* outside = Axis(QStringLiteral("Y"), QStringLiteral("LINEAR"), -100, 100, 2000);
    outside->CreateOperationWidget();
    outside->resetButton->click();
    EXPECT_NEAR(outside->GetCurrentValue(), 100, 1e-5);
}

TEST_F(AxisPanel, RefreshingThePanelDoesNotMoveTheNode)
{
    struct Case
    {
        const char* type;
        float position;
    };
    // Each linear case would shift if the refresh wrote the slider's value back: 12.3456789 would
    // become 12.345, -0.0004 would become 0, and 150 would become 100.
    const Case cases[] = {{"LINEAR", 12.3456789f},
                          {"LINEAR", -0.0004f},
                          {"ROTATION", -90.0f},
                          {"ROTATION", 33.33333f},
                          {"LINEAR", 150.0f}}; // 150: beyond the slider
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.position));
        AxisBase* axis = Axis(QStringLiteral("A"), QLatin1String(c.type), -100, 100);
        axis->CreateOperationWidget();
        axis->SetPosition(c.position);
        const double before = axis->GetCurrentValue();
        const double value = axis->value;
        // The second refresh starts from what the first one left, so a small drift per refresh
        // would add up.
        axis->UpdateOperationWidget();
        axis->UpdateOperationWidget();
        EXPECT_NEAR(axis->GetCurrentValue(), before, 1e-5);
        // Compared exactly: a refresh only reads the value, so not even rounding may change it.
        EXPECT_EQ(axis->value, value);
        // The step is cut towards zero and then clamped: 150 gives 150000 steps and shows as
        // 100000, while -0.0004 shows as 0.
        EXPECT_EQ(axis->positionSlider->value(),
                  std::clamp(int(before / axis->sliderStep), -100000, 100000));
    }
}

TEST_F(AxisPanel, FixtureListCoversTheSubtreeAndTheButtonsFollowIt)
{
    AxisBase* x = Axis(QStringLiteral("X"), QStringLiteral("LINEAR"), -100, 100);
    AxisBase* y = Axis(QStringLiteral("Y"), QStringLiteral("LINEAR"), -100, 100);
    x->addChild(y);
    x->UpdateOperationWidget();
    EXPECT_EQ(x->fixtureListComboBox->count(), 0);
    EXPECT_FALSE(x->removeFixtureButton->isEnabled());
    EXPECT_FALSE(x->removeAllFixtureButton->isEnabled());

    // Fixture2 is added first but listed second, so the list does not follow the order of adding.
    Fixture(y, "Fixture2");
    Fixture(y, "Fixture1");
    x->UpdateOperationWidget();
    ASSERT_EQ(x->fixtureListComboBox->count(), 2);
    EXPECT_EQ(x->fixtureListComboBox->itemText(0), QStringLiteral("X->Y->Fixture1"));
    EXPECT_EQ(x->fixtureListComboBox->itemText(1), QStringLiteral("X->Y->Fixture2"));
    // Fixtures only below: remove-all, not remove.
    EXPECT_FALSE(x->removeFixtureButton->isEnabled());
    EXPECT_TRUE(x->removeAllFixtureButton->isEnabled());
    // Y refreshed itself when the fixtures were registered.
    ASSERT_NE(y->operationWidget, nullptr);
    EXPECT_TRUE(y->removeFixtureButton->isEnabled());

    x->RemoveSelectedFixture(); // not X's own: nothing goes
    // The count is of Y's child nodes, so it shows that the scene itself is unchanged and not just
    // the list.
    EXPECT_EQ(y->childNodes.size(), 2);
    // The remove button acts on the selected entry. Index 1 is Fixture2, so Fixture1 must remain.
    y->fixtureListComboBox->setCurrentIndex(1);
    y->removeFixtureButton->click();
    ASSERT_EQ(y->fixtureListComboBox->count(), 1);
    EXPECT_EQ(y->fixtureListComboBox->itemText(0), QStringLiteral("X->Y->Fixture1"));

    // Y's list has to empty as well, though the test never refreshes Y after this click.
    x->removeAllFixtureButton->click();
    EXPECT_EQ(x->fixtureListComboBox->count(), 0);
    EXPECT_EQ(y->fixtureListComboBox->count(), 0);
    EXPECT_FALSE(x->removeAllFixtureButton->isEnabled());
}

TEST_F(AxisPanel, PickPanelFloatsTheManualMoveUntilTheNextRefresh)
{
    AxisBase* x = Axis(QStringLiteral("X"), QStringLiteral("LINEAR"), -100, 100);
    // Nothing has built the node panel yet, so the pick panel must work without it.
    x->ShowOperationPanel();
    ASSERT_NE(x->operationPanel, nullptr);
    EXPECT_TRUE(x->operationPanel->isVisible());
    EXPECT_TRUE(x->operationPanel->isWindow());
    EXPECT_EQ(x->operationPanel->windowTitle(), Text("OperationPanle"));
    EXPECT_TRUE(x->translateAxisRadio->isChecked());
    QWidget* panel = x->operationPanel;
    x->ShowOperationPanel(); // made once
    EXPECT_EQ(x->operationPanel, panel);

    // With the translate choice checked, accepting hides the pick panel and takes the manual move
    // out of the form to float as a window, which leaves three rows.
    x->acceptButton->click();
    EXPECT_FALSE(x->operationPanel->isVisible());
    ASSERT_NE(x->manualTranslationWidget, nullptr);
    EXPECT_TRUE(x->manualTranslationWidget->isWindow());
    EXPECT_TRUE(x->manualTranslationWidget->isVisible());
    EXPECT_EQ(x->formLayout->rowCount(), 3);

    // The refresh puts the widget back at its remembered row, not at the end of the form.
    x->UpdateOperationWidget();
    EXPECT_FALSE(x->manualTranslationWidget->isWindow());
    EXPECT_EQ(x->formLayout->rowCount(), 4);
    EXPECT_EQ(x->formLayout->itemAt(x->manualRow, QFormLayout::FieldRole)->widget(),
              x->manualTranslationWidget);
}

TEST_F(AxisPanel, FixedNodeIsNotMovedFromThePickPanel)
{
    AxisBase* d = Axis(QStringLiteral("D"), QStringLiteral("FIXED"), -100, 100);
    d->ShowOperationPanel();
    // A fixed node has no manual move, so accepting must cope with the missing widget and still
    // close the panel.
    d->acceptButton->click();
    EXPECT_EQ(d->manualTranslationWidget, nullptr);
    EXPECT_FALSE(d->operationPanel->isVisible());
}
