// The numerical axes section: an entry shown in the fields, applied, renamed by typing into the
// list, added, removed, given a model file and an acceleration from a ramp time, and saved so that
// the machine model reads the change.
#include "EditorTestSupport.h"

#include <QTest>

namespace {

// The loaded copy has five axes in the order X, Y, Z, C, A. The indexes in the tests rest on this:
// 3 is C, and the first added axis gets 5.
class NumericalAxisTest : public EditorTest
{
protected:
    NumericalAxisTest()
    {
        path = folder.Write("axes.xml", folder.Read("machineSample/GantryAC5.xml"));
        Loaded(path);
        prompts->Clear();
    }

    QComboBox* List() const { return editor->Form().numericalAxisComboBox; }
    QLineEdit* NameEdit() const { return List()->lineEdit(); }
    // Returns a copy of the record. A test that changes it has to put it back with setItemData.
    numericalAxisStruct At(int index) const { return RecordAt<numericalAxisStruct>(List(), index); }

    // Types a name into the list's line edit and leaves it.
    void Rename(const QString& name)
    {
        NameEdit()->setText(name);
        // setText alone does not emit editingFinished, which in use comes with Return or the loss
        // of focus, so it is sent by hand to start the rename.
        emit NameEdit()->editingFinished();
    }

    QString path;
};

} // namespace

TEST_F(NumericalAxisTest, TheFirstAxisIsShownAndAnotherOneWhenChosen)
{
    const Ui_ConfigEditor& f = editor->Form();
    EXPECT_EQ(f.numericalAxisNickNameLineEdit->text(), QStringLiteral("X"));
    EXPECT_EQ(f.numericalAxisMaxVelocityLineEdit->text(), QStringLiteral("40000"));
    EXPECT_EQ(f.numericalAxisInitializationLineEdit->text(), QStringLiteral("250 0 0"));
    EXPECT_EQ(f.numericalAxisModelPathLineEdit->text(),
              QStringLiteral("machineSample/GantryAC5/X.stl"));
    EXPECT_EQ(f.numericalAxisTypeComboBox->currentText(), QStringLiteral("LINEAR"));
    EXPECT_EQ(f.numericalAxisIdLineEdit->text(), QStringLiteral("1"));

    List()->setCurrentIndex(3);
    EXPECT_EQ(f.numericalAxisNickNameLineEdit->text(), QStringLiteral("C"));
    EXPECT_EQ(f.numericalAxisTypeComboBox->currentText(), QStringLiteral("ROTATION"));
    EXPECT_EQ(f.numericalAxisLowerLineEdit->text(), QStringLiteral("-360"));
    EXPECT_EQ(f.numericalAxisColorLineEdit->text(), QStringLiteral("0.90 0.55 0.15"));
    EXPECT_EQ(f.numericalAxisIdLineEdit->text(), QStringLiteral("4"));
    // LINEAR and ROTATION are both offered by the type list, so showing these axes asks nothing.
    EXPECT_TRUE(prompts->Requests().empty());
}

TEST_F(NumericalAxisTest, ATypeTheListDoesNotOfferIsWarnedAndTheChoiceStays)
{
    numericalAxisStruct y = At(1);
    y.type = "linear";
    // Entry 0 is still the current one here, so the changed record reaches the fields with the
    // index change below.
    List()->setItemData(1, QVariant::fromValue(y));
    // ROTATION differs from "linear" in more than case. If the type were matched without regard to
    // case, the box would switch to LINEAR and the test would notice.
    editor->Form().numericalAxisTypeComboBox->setCurrentText("ROTATION");
    List()->setCurrentIndex(1);
    EXPECT_EQ(Asked(English("AxisTypeErrorMsg")), 1);
    EXPECT_EQ(prompts->Requests().back().title, English("Title"));
    // The other fields are filled all the same, and apply stores the type that stayed.
    EXPECT_EQ(editor->Form().numericalAxisInitializationLineEdit->text(),
              QStringLiteral("0 350 0"));
    editor->ApplyNumericalAxis();
    EXPECT_EQ(At(1).type, QStringLiteral("ROTATION"));
}

TEST_F(NumericalAxisTest, RenamingTakesOneCharacterAndWarnsAboutLongerNames)
{
    struct Case
    {
        const char* typed;
        const char* itemText; // of entry 0 afterwards
        int warnings;
        const char* lineEdit; // afterwards
    };
    // A single character is taken as typed, in lower case too. "X1" is refused with a warning, the
    // entry stays X and the line edit is emptied. An empty text also leaves the entry alone, but
    // without a warning.
    const Case cases[] = {
        {"U", "U", 0, "U"},
        {"x", "x", 0, "x"},
        {"X1", "X", 1, ""},
        {"", "X", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        List()->setCurrentIndex(0);
        // A rename changes both the item text and the name in the record, so both are set back to
        // X before the next row.
        List()->setItemText(0, "X");
        numericalAxisStruct x = At(0);
        x.name = "X";
        List()->setItemData(0, QVariant::fromValue(x));
        prompts->Clear();
        Rename(c.typed);
        EXPECT_EQ(List()->itemText(0), QString(c.itemText));
        EXPECT_EQ(At(0).name, QString(c.itemText));
        EXPECT_EQ(At(0).nickName, QStringLiteral("X")); // the alias stays
        EXPECT_EQ(Asked(English("NameFormatErrorMsg", "numericalAxisParametersGroupBox")),
                  c.warnings);
        EXPECT_EQ(NameEdit()->text(), QString(c.lineEdit));
        // Still five: leaving the line edit changes the current entry and adds none, unlike Return
        // in a later test.
        EXPECT_EQ(List()->count(), 5);
        if (c.warnings > 0) {
            EXPECT_EQ(prompts->Requests().back().title,
                      English("Title", "numericalAxisParametersGroupBox"));
        }
    }
}

// A message box takes the focus from the line edit, and Qt then emits editingFinished again while
// the first call is still waiting for the box. The handler plays this by sending the signal from
// within the prompt. Since "X1" has not been cleared yet, a second run would refuse it again and
// open another warning, so exactly one request is expected.
TEST_F(NumericalAxisTest, ARenameIsNotRunAgainWhileItsWarningIsOpen)
{
    ScopedHandler<FocusTakingPrompts> focus([this] { emit NameEdit()->editingFinished(); });
    NameEdit()->setText("X1");
    emit NameEdit()->editingFinished();
    EXPECT_EQ(focus->Requests().size(), 1u);
    EXPECT_EQ(List()->itemText(0), QStringLiteral("X"));
}

TEST_F(NumericalAxisTest, ReturnWithANewNameAddsAnEntryOfThatName)
{
    List()->setCurrentIndex(1);
    // The typed letter has to replace the shown "Y". Added to it, the text would have two
    // characters and be no valid name.
    NameEdit()->selectAll();
    QTest::keyClicks(NameEdit(), "U");
    // Real key events are used because the list adds its entry on Return, which a hand-sent
    // editingFinished would not trigger.
    QTest::keyClick(NameEdit(), Qt::Key_Return);
    EXPECT_EQ(Items(List()), QStringList({"X", "Y", "Z", "C", "A", "U"}));
    EXPECT_EQ(List()->currentIndex(), 5);
    EXPECT_EQ(At(5).name, QStringLiteral("U"));
    EXPECT_TRUE(At(5).maxVelocity.isEmpty()); // a new record
    // Return also finishes the editing, so the rename must not turn the entry that was current
    // before, Y, into a second U.
    EXPECT_EQ(At(1).name, QStringLiteral("Y"));
}

TEST_F(NumericalAxisTest, ApplyStoresEveryFieldAsTyped)
{
    const Ui_ConfigEditor& f = editor->Form();
    List()->setCurrentIndex(2);
    f.numericalAxisNickNameLineEdit->clear();
    // The blanks are typed on purpose: this field is stored untrimmed.
    f.numericalAxisHomePositionLineEdit->setText(" -10 ");
    f.numericalAxisMaxVelocityLineEdit->setText("35000");
    f.numericalAxisDirectionLineEdit->setText("0 0 -1");
    f.numericalAxisTypeComboBox->setCurrentText("ROTATION");
    f.numericalAxisIsRtcpCheckBox->setChecked(false);
    f.numericalAxisColorLineEdit->setText("1.00 0.00 0.00");
    f.numericalAxisIdLineEdit->setText("-1");
    editor->ApplyNumericalAxis();
    const numericalAxisStruct z = At(2);
    EXPECT_EQ(z.name, QStringLiteral("Z"));
    // The name is filled into the record alone; the alias field on screen stays empty.
    EXPECT_EQ(z.nickName, QStringLiteral("Z")); // an empty alias is the name
    EXPECT_TRUE(f.numericalAxisNickNameLineEdit->text().isEmpty());
    EXPECT_EQ(z.homePosition, QStringLiteral(" -10 "));
    EXPECT_EQ(z.maxVelocity, QStringLiteral("35000"));
    EXPECT_EQ(z.direction, QStringLiteral("0 0 -1"));
    EXPECT_EQ(z.type, QStringLiteral("ROTATION"));
    EXPECT_FALSE(z.isRTCP);
    EXPECT_EQ(z.color, QStringLiteral("1.00 0.00 0.00"));
    EXPECT_EQ(z.id, -1);
    EXPECT_EQ(At(1).maxVelocity, QStringLiteral("40000"));

    // Text that is no number does not keep the previous id: -1 from the first apply becomes 0.
    f.numericalAxisIdLineEdit->setText("abc");
    editor->ApplyNumericalAxis();
    EXPECT_EQ(At(2).id, 0);
}

// After a refused rename the list's text is empty although the entry still has its name. Apply has
// to take the name from the entry, or the axis would lose it. The alias is cleared as well because
// it falls back to the name, so it would show an empty one too.
TEST_F(NumericalAxisTest, ApplyAfterARefusedRenameKeepsTheAxisName)
{
    Rename("X1"); // refused: the line edit is emptied
    ASSERT_TRUE(List()->currentText().isEmpty());
    editor->Form().numericalAxisNickNameLineEdit->clear();
    editor->ApplyNumericalAxis();
    EXPECT_EQ(At(0).name, QStringLiteral("X"));
    EXPECT_EQ(At(0).nickName, QStringLiteral("X"));
}

TEST_F(NumericalAxisTest, AddShowsAnEmptyAxisAndRemoveShowsTheNeighbour)
{
    const Ui_ConfigEditor& f = editor->Form();
    f.numericalAxisTypeComboBox->setCurrentText("ROTATION");
    editor->AddNumericalAxis();
    EXPECT_EQ(Items(List()), QStringList({"X", "Y", "Z", "C", "A", ""}));
    EXPECT_EQ(List()->currentIndex(), 5);
    EXPECT_TRUE(f.numericalAxisMaxVelocityLineEdit->text().isEmpty());
    // The checked box and the id 1 are the defaults of a new record, not values left over from the
    // axis shown before.
    EXPECT_TRUE(f.numericalAxisIsRtcpCheckBox->isChecked());
    EXPECT_EQ(f.numericalAxisIdLineEdit->text(), QStringLiteral("1"));
    // The empty type is no type of the list.
    EXPECT_EQ(Asked(English("AxisTypeErrorMsg")), 1);
    EXPECT_EQ(f.numericalAxisTypeComboBox->currentText(), QStringLiteral("ROTATION"));
    // A second unnamed axis is accepted; names are not checked for duplicates here.
    editor->AddNumericalAxis();
    EXPECT_EQ(List()->count(), 7);

    List()->setCurrentIndex(1);
    // Removing Y at index 1 moves Z up to that index. The fields have to follow, or the next apply
    // would write Y's values into Z.
    editor->RemoveNumericalAxis();
    EXPECT_EQ(Items(List()), QStringList({"X", "Z", "C", "A", "", ""}));
    EXPECT_EQ(f.numericalAxisNickNameLineEdit->text(), QStringLiteral("Z"));
    while (List()->count() > 0)
        editor->RemoveNumericalAxis();
    EXPECT_TRUE(f.numericalAxisNickNameLineEdit->text().isEmpty());
    // The loop has already emptied the list, so this call runs without a current entry.
    editor->RemoveNumericalAxis(); // nothing left: nothing happens
    // Apply without an entry stores nothing anywhere.
    editor->ApplyNumericalAxis();
    EXPECT_EQ(List()->count(), 0);
}

TEST_F(NumericalAxisTest, AChosenModelIsStoredRelativeAtOnceAndACancelChangesNothing)
{
    const QString model = folder.Write("models/X new.stl", "solid x\nendsolid x\n");
    // The answer is set before the call, because the dialog is opened and answered inside it.
    prompts->AnswerCancel();
    editor->ChooseNumericalAxisModel();
    const RecordingPrompts::Asked asked = prompts->Requests().back();
    EXPECT_EQ(asked.kind, QStringLiteral("open"));
    EXPECT_EQ(asked.title, QStringLiteral("选择模型文件"));
    EXPECT_EQ(asked.text, QStringLiteral("."));
    EXPECT_EQ(asked.filter, QStringLiteral("STL文件(*.stl)"));
    EXPECT_EQ(At(0).modelPath, QStringLiteral("machineSample/GantryAC5/X.stl"));

    prompts->AnswerText(model);
    editor->ChooseNumericalAxisModel();
    // No apply comes in between: the choice goes straight into the record as well as into the
    // field. The path is relative to the program folder, and the blank in the file name is kept.
    EXPECT_EQ(At(0).modelPath, QStringLiteral("models/X new.stl"));
    EXPECT_EQ(editor->Form().numericalAxisModelPathLineEdit->text(),
              QStringLiteral("models/X new.stl"));
}

// The velocity is per minute and the time in milliseconds, so the result is velocity / 60 / (ms /
// 1000). 70000 / 60 is 1166.67; divided by 0.12 s this gives 9722.2, stored as 9722. With 100 ms
// it is 11666.67 and becomes 11666, so the fraction is cut off and not rounded.
TEST_F(NumericalAxisTest, CalculateAccDividesTheVelocityPerSecondByTheRampTime)
{
    struct Case
    {
        const char* velocity;
        std::optional<int> milliseconds; // nothing: the dialog is cancelled
        const char* acceleration;
    };
    // Text that is no number counts as velocity 0 and gives "0". A ramp time of 0 would divide by
    // zero, and 1e30 in 1 ms is far beyond an integer. Together with "inf" and "nan" these leave
    // the field untouched.
    const Case cases[] = {
        {"70000.0", 120, "9722"},
        {"70000.0", 100, "11666"},
        {"70000.0", std::nullopt, "9722"}, // Cancel counts as 120
        {"abc", 120, "0"},
        {"-70000", 120, "-9722"},
        // No whole number: the field keeps what it had.
        {"70000.0", 0, "3000"},
        {"1e30", 1, "3000"},
        {"inf", 120, "3000"},
        {"nan", 120, "3000"},
    };
    const Ui_ConfigEditor& f = editor->Form();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocity);
        f.numericalAxisMaxVelocityLineEdit->setText(c.velocity);
        // Set anew in each row, so that a kept field can be told from a written one: none of the
        // computed results is 3000.
        f.numericalAxisAccelerationLineEdit->setText("3000");
        prompts->Clear();
        if (c.milliseconds)
            prompts->AnswerValue(*c.milliseconds);
        else
            prompts->AnswerCancel();
        editor->CalculateAcceleration();
        EXPECT_EQ(f.numericalAxisAccelerationLineEdit->text(), QString(c.acceleration));
        ASSERT_EQ(prompts->Requests().size(), 1u);
        const RecordingPrompts::Asked asked = prompts->Requests().front();
        EXPECT_EQ(asked.kind, QStringLiteral("int"));
        EXPECT_EQ(asked.title, QStringLiteral("Calculate Acc"));
        EXPECT_EQ(asked.text, QStringLiteral("ms"));
        EXPECT_EQ(asked.value, 120);
        // The dialog itself allows 0, so the row with a ramp time of 0 is one a user can reach.
        EXPECT_EQ(asked.minimum, 0);
        EXPECT_EQ(asked.maximum, 100000);
    }
    // Only the field: the record takes it with the next apply.
    EXPECT_EQ(At(0).acceleration, QStringLiteral("3000"));
}

TEST_F(NumericalAxisTest, AnAxisAddedAndAppliedIsReadByTheMachineModel)
{
    const Ui_ConfigEditor& f = editor->Form();
    editor->AddNumericalAxis();
    // Works on the new axis because the add has made it the current entry.
    Rename("U");
    f.numericalAxisNickNameLineEdit->setText("U");
    // A new axis shows id 1, which X already has, so it gets the next free number after the five
    // loaded axes.
    f.numericalAxisIdLineEdit->setText("6");
    f.numericalAxisMaxVelocityLineEdit->setText("5000");
    f.numericalAxisInitializationLineEdit->setText("0 0 0");
    f.numericalAxisDirectionLineEdit->setText("0 1 0");
    // Borrows the mesh of Y, since the save is refused when an axis names a model file that does
    // not exist.
    f.numericalAxisModelPathLineEdit->setText("machineSample/GantryAC5/Y.stl");
    f.numericalAxisTypeComboBox->setCurrentText("LINEAR");
    editor->ApplyNumericalAxis();
    ASSERT_TRUE(editor->SaveConfig());

    ConfigReader reader;
    reader.SetConfig(path);
    ASSERT_TRUE(reader.IsValid());
    // The lookup goes by the one-letter name, so it finds the axis only if the rename reached the
    // saved file.
    const numericalAxisStruct* u = reader.GetNumericalAxis(QLatin1Char('U'));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->maxVelocity, QStringLiteral("5000"));
    EXPECT_EQ(u->direction, QStringLiteral("0 1 0"));
    EXPECT_EQ(u->id, 6);
    EXPECT_EQ(reader.GetNumericalAxes().size(), 6);
}
