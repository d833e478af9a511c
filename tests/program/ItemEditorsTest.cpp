// The drill, spiral and curve item editors, offscreen: what they load, what each field writes into
// the item and when, their buttons and keys, and their refusals.
#include "MadeItemsTestSupport.h"

#include "CurveEditor.h"
#include "DrillEditor.h"
#include "ItemEditors.h"
#include "LanguageReader.h"
#include "RecEditor.h"
#include "myDragger.h"
#include "myTimer.h"
#include "trajNode.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVector4D>

namespace {

// Types the text into a field and finishes it, as the user does.
void Finish(QLineEdit* edit, const QString& text)
{
    // QLineEdit::setText emits textChanged but not editingFinished, so the second signal is sent
    // by hand. Fields that write at each keystroke react to the first call, fields that wait for
    // the end of input to the second.
    edit->setText(text);
    emit edit->editingFinished();
}

void Press(QWidget* window, int key)
{
    // Qt marks the Enter key of the number pad with KeypadModifier and the main Return key with no
    // modifier, so the event is built the same way. It may live on the stack because sendEvent
    // delivers it before returning and takes no ownership; postEvent would need a heap event.
    QKeyEvent press(QEvent::KeyPress, key,
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
}

// Adds the installed item editors to the made-items fixture, after the base set-up has run. With
// them installed, AddDrill and AddRec open the new item in its editor, which is why many tests
// fetch the editor without handing it an item.
class EditorTest : public MadeItemsTest
{
protected:
    void SetUp() override
    {
        MadeItemsTest::SetUp();
        ItemEditors::Install();
    }
};

// ---- the drill editor ------------------------------------------------------------------------

TEST_F(EditorTest, ANewDrillItemOpensInItsEditorWithItsValues)
{
    VESK::DrillItem* drill = AddDrill();
    // Asks for an editor that is already there, so the checks below show that adding the item
    // opened it and not the test's own call.
    VESK::DrillEditor* editor = VESK::DrillEditor::existingInstance();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->Item(), drill);
    EXPECT_TRUE(editor->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(editor->objectName(), "DrillEditor");
    EXPECT_EQ(editor->DrillEdit("Diameter")->text(), "10.000");
    EXPECT_EQ(editor->DrillEdit("Safty")->text(), "50.000");
    EXPECT_EQ(editor->DrillEdit("Number")->text(), "1");
    EXPECT_EQ(editor->DrillEdit("Feedrate")->text(), "3000");
    EXPECT_EQ(editor->AttitudeEdit("X")->text(), "0.000");
    EXPECT_EQ(editor->TypeCombo()->currentData().toInt(), VESK::DrillItem::Hole);
    EXPECT_EQ(editor->TypeCombo()->currentText(), VESK::DrillItem::GetDrillTypeName(0));
    EXPECT_EQ(editor->ToolCombo()->currentText(), tool->GetDescription());
    EXPECT_EQ(editor->TimeEdit()->text(), QString::number(drill->Time, 'f', 0));
}

TEST_F(EditorTest, DrillFieldsWriteAtEveryKeystrokeAndTheCodeWaitsForApply)
{
    VESK::DrillItem* drill = AddDrill();
    // The kind is set on the item directly, so the item has to be applied and handed to the editor
    // again before its code and its fields agree.
    drill->drillType = VESK::DrillItem::Mill;
    Apply(drill);
    VESK::DrillEditor* editor = VESK::DrillEditor::getInstance();
    editor->SetItem(drill);
    const QString code = drill->WorkCode;
    QLineEdit* diameter = editor->DrillEdit("Diameter");
    diameter->clear();
    // Each row is the whole text after one more key, with the diameter expected at that moment.
    // "12." already reads as 12, and the stray letter in "12.5x" leaves the item at 12.5.
    const struct
    {
        const char* text;
        double value;
    } keystrokes[] = {{"1", 1}, {"12", 12}, {"12.", 12}, {"12.5", 12.5}, {"12.5x", 12.5}};
    for (const auto& k : keystrokes) {
        // Plain setText without editingFinished: the value must reach the item from the text
        // change alone.
        diameter->setText(k.text);
        EXPECT_DOUBLE_EQ(drill->diameter, k.value) << k.text;
    }
    // Five diameters have gone into the item by now and the code is still the old one; the Apply
    // button is what makes it again and refreshes the time shown.
    EXPECT_EQ(drill->WorkCode, code);
    editor->Button("ApplyButton")->click();
    EXPECT_NE(drill->WorkCode, code);
    EXPECT_EQ(editor->TimeEdit()->text(), QString::number(drill->Time, 'f', 0));
    // A count beyond the bound is not taken.
    editor->DrillEdit("Number")->setText("3");
    // The field accepts the text, but the item keeps the 3 written just before, so a refused count
    // does not reset the number to some default.
    editor->DrillEdit("Number")->setText("300000");
    EXPECT_EQ(drill->number, 3);
}

TEST_F(EditorTest, ChoosingAnotherKindOfHoleMakesTheItemAgainAtOnce)
{
    VESK::DrillItem* drill = AddDrill();
    // The hole is made wider than the tool of 10, which leaves a milling helix a radius to run on.
    drill->diameter = 20;
    VESK::DrillEditor* editor = VESK::DrillEditor::getInstance();
    editor->SetItem(drill);
    editor->TypeCombo()->setCurrentIndex(editor->TypeCombo()->findData(VESK::DrillItem::Mill));
    EXPECT_EQ(drill->drillType, VESK::DrillItem::Mill);
    // The new drill has a count of 1, and a milled hole has 50 points a turn and 55 more: 50 * 1 +
    // 55 = 105 lines. Apply was not pressed, so the choice in the box made the code.
    EXPECT_EQ(Lines(drill->WorkCode).size(), 105);
    // A kind the editor does not know leaves the box without a current entry.
    drill->drillType = 7;
    // Handing over the same item again must reload the fields, although the pointer has not
    // changed.
    editor->SetItem(drill);
    EXPECT_EQ(editor->TypeCombo()->currentIndex(), -1);
}

TEST_F(EditorTest, TheThreeCoordinatesOfAGroupChangeOnlyTogether)
{
    VESK::DrillItem* drill = AddDrill();
    VESK::DrillEditor* editor = VESK::DrillEditor::getInstance();
    editor->SetItem(drill);
    // Set without finishing, so the unreadable Y waits in its field until another field of the
    // group is finished.
    editor->AttitudeEdit("Y")->setText("y?");
    Finish(editor->AttitudeEdit("X"), "12");
    // Finishing X reads the whole group; as Y is no number, the 12 is held back too. It stays in
    // its field and goes in together with the 5 once Y is readable.
    EXPECT_EQ(drill->Translation, SbVec3f(0, 0, 0));
    Finish(editor->AttitudeEdit("Y"), "5");
    EXPECT_EQ(drill->Translation, SbVec3f(12, 5, 0));
    // The offset is a group apart from the translation. Its other two fields still show zero, so
    // one finished field is enough to write it.
    Finish(editor->AttitudeEdit("W"), "-2");
    EXPECT_EQ(drill->Offset, SbVec3f(0, 0, -2));
    // The two rotary angles follow the same rule as a pair: an empty Axis5 holds back the 30 of
    // Axis4, and finishing 15 writes both.
    editor->AttitudeEdit("Axis5")->setText("");
    Finish(editor->AttitudeEdit("Axis4"), "30");
    EXPECT_EQ(drill->FourthAngle, 0);
    Finish(editor->AttitudeEdit("Axis5"), "15");
    EXPECT_EQ(drill->FourthAngle, 30);
    EXPECT_EQ(drill->FifthAngle, 15);
}

TEST_F(EditorTest, TheCoordinateSystemComboListsTheItemsSystems)
{
    VESK::DrillItem* drill = AddDrill();
    drill->SetUserCoordinateSystemIds({3, 7});
    // The item starts on system 3, so that choosing row 1 is a real change; QComboBox sends no
    // currentIndexChanged when the index stays the same.
    drill->UserCoordiSystemId = 3;
    VESK::DrillEditor* editor = VESK::DrillEditor::getInstance();
    editor->SetItem(drill);
    QComboBox* systems = editor->UserCoordinateSystemCombo();
    ASSERT_EQ(systems->count(), 2);
    EXPECT_EQ(systems->itemText(1), "7");
    systems->setCurrentIndex(1);
    EXPECT_EQ(drill->UserCoordiSystemId, 7);
    // Choosing a system also records the one that was left, here 3.
    EXPECT_EQ(drill->PreviousUserCoordiSystemId, 3);
}

TEST_F(EditorTest, ANegativeSpeedOnASpindleThatCannotReverseTurnsPositiveWithAWarning)
{
    VESK::DrillItem* drill = AddDrill();
    VESK::DrillEditor* editor = VESK::DrillEditor::getInstance();
    editor->SetItem(drill);
    // Drops the prompts recorded so far, so the counts below belong to the speed field alone.
    prompts->Clear();
    // The test machine's spindle may turn in reverse: the speed stays negative.
    Finish(editor->RpmEdit(), "-800");
    EXPECT_EQ(drill->ItemRpm, -800);
    EXPECT_TRUE(prompts->Requests().empty());
    // From here the spindle may not reverse. The same -800 is finished again, so this setting is
    // the one difference between the two outcomes: the sign is dropped in the item and in the
    // field, with one warning.
    ConfigReader::getInstance()->GetSpindle(1)->reverseString = "false";
    Finish(editor->RpmEdit(), "-800");
    EXPECT_EQ(drill->ItemRpm, 800);
    EXPECT_EQ(editor->RpmEdit()->text(), "800");
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().text, VESK::Tr("ToolEditor", "ReverseErrorMsg"));
    // A text that is no number leaves the item's speed at 800.
    Finish(editor->RpmEdit(), "fast");
    EXPECT_EQ(drill->ItemRpm, 800);
}

TEST_F(EditorTest, TheKeypadEnterAcceptsEscapeClosesAndReturnDoesNothing)
{
    VESK::DrillItem* drill = AddDrill();
    VESK::DrillEditor* editor = VESK::DrillEditor::getInstance();
    editor->SetItem(drill);
    editor->show();
    // The depth goes into the item while it is typed, but the code keeps the old depth. That lets
    // the code comparison below tell which key applies the item.
    editor->DrillEdit("Depth")->setText("20");
    const QString code = drill->WorkCode;
    Press(editor, Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(drill->WorkCode, code);
    Press(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(drill->WorkCode, code); // Escape does not make the code
    // Escape closed the window without undoing the typed depth, so showing it again and pressing
    // the keypad Enter makes the code with 20.
    editor->show();
    Press(editor, Qt::Key_Enter);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_NE(drill->WorkCode, code);
    // A hole with one peck runs safe height, bottom, back-off, safe height, so the second line
    // holds the full depth.
    EXPECT_DOUBLE_EQ(Word(Lines(drill->WorkCode)[1], 'Z'), -20);
}

TEST_F(EditorTest, ClosingAnEditorClosesTheCodeLinePlayer)
{
    VESK::DrillItem* drill = AddDrill();
    drill->PlayAnimation();
    VESK::myTimer* player = VESK::myTimer::existingInstance();
    ASSERT_NE(player, nullptr);
    // Asserted first, because a player that was never visible would let the last check pass
    // without any closing.
    ASSERT_TRUE(player->isVisible());
    VESK::DrillEditor::getInstance()->Button("RejectButton")->click();
    EXPECT_FALSE(player->isVisible());
}

TEST_F(EditorTest, AnItemThatGoesLeavesNoEditorBehindOnIt)
{
    VESK::DrillItem* drill = AddDrill();
    VESK::RecItem* spiral = AddRec();
    // The editor holds a plain pointer to the item. Deleting the item must clear that pointer, or
    // the edits below would write into freed memory.
    delete drill;
    VESK::DrillEditor* editor = VESK::DrillEditor::getInstance();
    EXPECT_EQ(editor->Item(), nullptr);
    // Fields edited afterwards reach no item.
    editor->DrillEdit("Diameter")->setText("3");
    editor->Button("ApplyButton")->click();
    // The deleted drill empties the drill editor; the spiral editor keeps its own item.
    EXPECT_EQ(VESK::RecEditor::getInstance()->Item(), spiral);
}

// ---- the spiral editor -----------------------------------------------------------------------

TEST_F(EditorTest, TheWidthSetsTheCornerToHalfOfIt)
{
    VESK::RecItem* item = AddRec();
    VESK::RecEditor* editor = VESK::RecEditor::getInstance();
    ASSERT_EQ(editor->Item(), item);
    // Finishing the width alone fills the corner field and the item's corner as well: 12 / 2 = 6.
    Finish(editor->InputEdit("Width"), "12");
    EXPECT_EQ(item->Width, 12);
    EXPECT_EQ(editor->InputEdit("Radius")->text(), "6.000");
    EXPECT_EQ(item->Conner, 6);
    // A width that is no number: the sizes stay, the corner goes to 0.
    editor->InputEdit("Width")->setText("wide");
    // Length and width are taken together, so the readable 50 is held back by the unreadable width
    // and the length stays 30. The corner follows separately: the width counts as 0 there, and
    // half of it is 0.
    Finish(editor->InputEdit("Length"), "50");
    EXPECT_EQ(item->Length, 30);
    EXPECT_EQ(item->Width, 12);
    EXPECT_EQ(editor->InputEdit("Radius")->text(), "0.000");
    EXPECT_EQ(item->Conner, 0);
}

TEST_F(EditorTest, ASlotNeedsOneTurnAtLeast)
{
    VESK::RecItem* item = AddRec();
    VESK::RecEditor* editor = VESK::RecEditor::getInstance();
    EXPECT_EQ(editor->InputEdit("Number")->text(), "0");
    // Choosing the slot raises the field from 0 to 1 but leaves the item's count alone. Finishing
    // a 0 afterwards is raised to 1 in the field and in the item, while 4 passes unchanged.
    editor->TypeCombo()->setCurrentIndex(editor->TypeCombo()->findData(VESK::RecItem::Slot));
    EXPECT_EQ(item->Type, VESK::RecItem::Slot);
    EXPECT_EQ(editor->InputEdit("Number")->text(), "1");
    EXPECT_EQ(item->Number, 0); // taken when the field is finished
    Finish(editor->InputEdit("Number"), "0");
    EXPECT_EQ(editor->InputEdit("Number")->text(), "1");
    EXPECT_EQ(item->Number, 1);
    Finish(editor->InputEdit("Number"), "4");
    EXPECT_EQ(item->Number, 4);
}

TEST_F(EditorTest, TheStartPointButtonsGiveTheStartAngle)
{
    VESK::RecItem* item = AddRec();
    VESK::RecEditor* editor = VESK::RecEditor::getInstance();
    // The ids of the buttons in the group are the start angles themselves, so button(90) looks a
    // button up by its angle and not by its position.
    EXPECT_TRUE(editor->StartPointGroup()->button(90)->isChecked()); // "B", the default 90
    editor->StartPointGroup()->button(180)->click();
    EXPECT_EQ(item->StartAngle, 180);
    item->StartAngle = 270;
    editor->SetItem(item);
    EXPECT_TRUE(editor->StartPointGroup()->button(270)->isChecked());
    EXPECT_EQ(editor->StartPointGroup()->button(270)->text(), "D");
    // An exclusive QButtonGroup ignores setChecked(false) on its checked button, so clearing the
    // old choice for an angle such as 45 takes more than unchecking that button.
    item->StartAngle = 45; // none of the four: none checked
    editor->SetItem(item);
    EXPECT_EQ(editor->StartPointGroup()->checkedButton(), nullptr);
}

TEST_F(EditorTest, RotationAndDirectionWriteIntoTheItem)
{
    VESK::RecItem* item = AddRec();
    VESK::RecEditor* editor = VESK::RecEditor::getInstance();
    // The spiral editor reads a speed that is no number as 0 (the drill editor keeps the speed).
    Finish(editor->RpmEdit(), "12000");
    EXPECT_EQ(item->ItemRpm, 12000);
    Finish(editor->RpmEdit(), "fast");
    EXPECT_EQ(item->ItemRpm, 0);
    EXPECT_EQ(editor->RpmEdit()->text(), "0");
    EXPECT_EQ(editor->DirectionCombo()->currentText(),
              VESK::RecEditor::GetRotationDirectionText(0));
    editor->DirectionCombo()->setCurrentIndex(1);
    EXPECT_EQ(item->PathDirection, 1);
    Finish(editor->RotationEdit(), "22.5");
    // 22.5 is exact in single precision, so the comparison needs no tolerance.
    EXPECT_EQ(item->Rotation, 22.5f);
    EXPECT_EQ(VESK::RecEditor::GetRotationDirectionText(5), "Unknown");
}

TEST_F(EditorTest, ApplyingASlotTheToolCannotCutWarnsAndKeepsTheTimeShown)
{
    VESK::RecItem* item = AddRec();
    VESK::RecEditor* editor = VESK::RecEditor::getInstance();
    // Applying the untouched item first puts a valid time into the field; the failed apply below
    // must leave exactly this text standing.
    editor->Button("ApplyButton")->click();
    const QString time = editor->TimeEdit()->text();
    EXPECT_EQ(time, QString::number(item->Time, 'f', 0));
    editor->TypeCombo()->setCurrentIndex(editor->TypeCombo()->findData(VESK::RecItem::Slot));
    Finish(editor->InputEdit("Width"), "6"); // the tool is 10
    prompts->Clear();
    editor->Button("ApplyButton")->click();
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().text, VESK::Tr("RecItem", "WidthErrorMsg"));
    // The refused item is left unchecked, and the field goes on showing the time of the last apply
    // that worked.
    EXPECT_FALSE(item->IsChecked());
    EXPECT_EQ(editor->TimeEdit()->text(), time);
}

TEST_F(EditorTest, TheSpiralEditorsKeysAreTheDrillEditors)
{
    VESK::RecItem* item = AddRec();
    VESK::RecEditor* editor = VESK::RecEditor::getInstance();
    Finish(editor->InputEdit("Depth"), "12");
    Press(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_DOUBLE_EQ(Word(Lines(item->WorkCode).last(), 'Z'), 50);
    editor->show();
    Press(editor, Qt::Key_Enter);
    EXPECT_FALSE(editor->isVisible());
    // Without turns the loop runs wholly at the depth, so a line inside it, such as index 12,
    // carries the new -12. The last line, read after Escape, stands at the safe height of 50.
    EXPECT_DOUBLE_EQ(Word(Lines(item->WorkCode)[12], 'Z'), -12);
}

// ---- the curve editor ------------------------------------------------------------------------

class CurveEditing : public EditorTest
{
protected:
    // Builds two drill items with a curve between different end positions and opens the curve in
    // its editor. A fatal failure in here keeps googletest from running the test body, so the
    // tests use the pointers without checking them again.
    void SetUp() override
    {
        EditorTest::SetUp();
        VESK::DrillItem* first = AddDrill();
        second = AddDrill();
        second->Translation.setValue(100, 0, 0);
        second->FifthAngle = 40;
        // The shift and the angle must be in the second drill's code before the curve is inserted.
        // They give the curve 100 of travel in X and a fifth angle running from 0 to 40, the
        // numbers the tests below work with.
        Apply(second);
        Q_UNUSED(first);
        curve = InsertCurve(second);
        ASSERT_NE(curve, nullptr);
        curve->OpenEditor();
        editor = VESK::CurveEditor::existingInstance();
        ASSERT_NE(editor, nullptr);
    }

    QVector4D Entry(int index) const
    {
        // Each row carries x, y and z and, in w, the value t. A row that does not exist gives an
        // invalid QVariant and so a zero vector, not a failure.
        return editor->PointList()->itemData(index).value<QVector4D>();
    }

    VESK::DrillItem* second = nullptr;
    VESK::CurveItem* curve = nullptr;
    VESK::CurveEditor* editor = nullptr;
};

TEST_F(CurveEditing, ANewCurveListsItsPointsWithTheEndsHidden)
{
    EXPECT_TRUE(editor->isVisible());
    QComboBox* list = editor->PointList();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentIndex(), 1);
    auto* view = qobject_cast<QListView*>(list->view());
    ASSERT_NE(view, nullptr);
    // The end points keep their rows and are merely hidden, so a row number is also the index into
    // throughPoints.
    EXPECT_TRUE(view->isRowHidden(0));
    EXPECT_FALSE(view->isRowHidden(1));
    EXPECT_TRUE(view->isRowHidden(3));
    // QVector4D stores single precision, in which 0.2 and 0.8 are not exact, hence the tolerance.
    EXPECT_NEAR(Entry(1).w(), 0.2, 1e-5);
    EXPECT_NEAR(Entry(2).w(), 0.8, 1e-5);
    EXPECT_EQ(editor->Field("X")->text(), "20.000");
    EXPECT_EQ(editor->Field("t")->text(), "0.200");
    EXPECT_EQ(editor->TimeEdit()->text(), QString::number(curve->Time, 'f', 3));
    // Choosing an end chooses the inner point next to it.
    list->setCurrentIndex(0);
    EXPECT_EQ(list->currentIndex(), 1);
    list->setCurrentIndex(3);
    EXPECT_EQ(list->currentIndex(), 2);
}

TEST_F(CurveEditing, AnEditedPointGoesBackWithItsRotaryValuesFromT)
{
    Finish(editor->Field("Z"), "180");
    ASSERT_EQ(curve->throughPoints.size(), 4);
    EXPECT_NEAR(curve->throughPoints[1][2], 180, 1e-4);
    EXPECT_NEAR(curve->throughPoints[1][4], 8, 1e-4); // 0.2 of the way from 0 to 40
    // Changing t moves no coordinate but shares out the rotary change anew: 0.5 * 40 = 20 for the
    // fifth axis, where 0.2 gave 8.
    Finish(editor->Field("t"), "0.5");
    EXPECT_NEAR(curve->throughPoints[1][4], 20, 1e-4);
    // A letter reads 0.
    Finish(editor->Field("X"), "x");
    EXPECT_NEAR(curve->throughPoints[1][0], 0, 1e-6);
}

TEST_F(CurveEditing, TOutsideZeroToOneIsRefusedAndTheFieldsComeBack)
{
    // A copy by value; Qt shares the data until one side changes, so later writes to the curve do
    // not reach it.
    const QVector<QVector<double>> before = curve->throughPoints;
    prompts->Clear();
    Finish(editor->Field("t"), "1.5");
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().text, VESK::Tr("CurveEditor", "RangeErrorMsg"));
    EXPECT_EQ(editor->Field("t")->text(), "0.200");
    EXPECT_EQ(curve->throughPoints, before);
}

TEST_F(CurveEditing, MidpointsAreInsertedBeforeOrAfterAndPointsRemovedDownToThree)
{
    QComboBox* list = editor->PointList();
    // The entries are copied before any insertion because the rows shift. Inside this test second
    // is a point and hides the fixture's drill item of the same name.
    const QVector4D first = Entry(0), second = Entry(1), third = Entry(2);
    // Puts the midpoint between row 0 and the current row 1. The selection stays with its point,
    // which moves to row 2, and the row texts are numbered anew.
    editor->Button("InsertFrowardButton")->click();
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(Entry(1), (first + second) / 2);
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(Entry(2), second);
    EXPECT_EQ(list->itemText(4), "4");
    // Works from the same point, now row 2, towards the next one: the midpoint takes row 3, with t
    // = (0.2 + 0.8) / 2 = 0.5.
    editor->Button("InsertBackwardButton")->click();
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(Entry(3), (second + third) / 2);
    EXPECT_EQ(curve->throughPoints.size(), 4); // the item changes only when the list goes back
    editor->Button("ApplyButton")->click();
    EXPECT_EQ(curve->throughPoints.size(), 6);
    // Three removals bring six points down to three, the least the editor allows; the fourth press
    // is refused with a warning.
    for (int removals = 0; removals < 3; ++removals)
        editor->Button("RemoveButton")->click();
    EXPECT_EQ(list->count(), 3);
    prompts->Clear();
    editor->Button("RemoveButton")->click();
    EXPECT_EQ(list->count(), 3);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().text, VESK::Tr("CurveEditor", "RemovePointErrorMsg"));
    // The keypad Enter hands the list back as Apply does and then closes; until now the item still
    // had its six points.
    Press(editor, Qt::Key_Enter);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(curve->throughPoints.size(), 3);
}

TEST_F(CurveEditing, WithoutRotaryChangeEveryPointHasTOneAndTakesTheEndsValues)
{
    // With equal rotary values at both ends, a point's share of the change would be 0 / 0. Each
    // entry then carries t = 1 instead, the two ends included.
    second->FifthAngle = 0;
    Apply(second);
    curve->OpenEditor();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Entry(i).w(), 1.0f) << i;
    editor->Button("ApplyButton")->click();
    for (const auto& point : curve->throughPoints)
        EXPECT_EQ(point[4], curve->throughPoints.last()[4]);
}

TEST_F(CurveEditing, ACurveOfTooFewPointsIsShownWithoutMovingOrFailing)
{
    curve->SetThroughPoints({curve->throughPoints.first()});
    curve->OpenEditor();
    QComboBox* list = editor->PointList();
    EXPECT_EQ(list->count(), 1);
    // A single row has no inner neighbour to step to and no second point to halve with, so the
    // choice and both insertions must leave the list alone. The last edit has no check after it:
    // it passes by not failing.
    list->setCurrentIndex(0);
    editor->Button("InsertFrowardButton")->click();
    editor->Button("InsertBackwardButton")->click();
    EXPECT_EQ(list->count(), 1);
    Finish(editor->Field("Z"), "5");
}

TEST_F(CurveEditing, ShowingTheEditorTakesTheDraggerOffTheCurve)
{
    trajNode* path = curve->GetPathNode();
    ASSERT_NE(path, nullptr);
    // show() on a window that is already visible sends no show event, so the editor is hidden
    // first.
    editor->hide();
    // This is the first inner point: 0.2 * 100 = 20 along X, and 100 above the safe height of 50.
    path->PickWaypoint(SbVec3f(20, 0, 150));
    ASSERT_NE(path->Dragger(), nullptr);
    editor->show();
    EXPECT_EQ(path->Dragger(), nullptr);
}

} // namespace
