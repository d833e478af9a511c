// The non-numerical axes section: apply refuses a direction or colour that is not three
// blank-separated parts and marks the field red until a later apply passes; entries are shown,
// renamed, added, removed and saved so that the machine model reads them.
#include "EditorTestSupport.h"

namespace {

// The marks are compared with styleSheet() as whole strings, so even an added blank or semicolon
// in the editor's style text would fail the tests.
const QString kRed = QStringLiteral("background-color:red");
const QString kWhite = QStringLiteral("background-color:white");

class NonNumericalAxisTest : public EditorTest
{
protected:
    NonNumericalAxisTest()
    {
        // The sample is copied under a name of its own, so that SaveConfig writes to this copy and
        // the reader can open it again through path.
        path = folder.Write("parts.xml", folder.Read("machineSample/GantryAC5.xml"));
        Loaded(path);
        // Drops whatever was asked while loading, so that the counts in a test start from zero.
        prompts->Clear();
    }

    QComboBox* List() const { return editor->Form().non_numericalAxisComboBox; }
    // Reads the record kept with the list entry, not the fields on screen. That is how the tests
    // tell a stored value from one that is merely typed.
    nonNumericalAxisStruct At(int index) const
    {
        return RecordAt<nonNumericalAxisStruct>(List(), index);
    }
    QLineEdit* Direction() const { return editor->Form().non_numericalAxisDirectionLineEdit; }
    QLineEdit* Colour() const { return editor->Form().non_numericalAxisColorLineEdit; }
    // Counts since the last prompts->Clear(), so a test that expects exactly one warning has to
    // clear before the apply it looks at.
    int Warnings() { return Asked(English("DirectionFormatErrorMsg")); }

    QString path;
};

} // namespace

TEST_F(NonNumericalAxisTest, TheFirstPartIsShownAfterLoading)
{
    const Ui_ConfigEditor& f = editor->Form();
    EXPECT_EQ(Items(List()), QStringList({"MachineBase", "Table"}));
    EXPECT_EQ(f.non_numericalAxisModelPathLineEdit->text(),
              QStringLiteral("machineSample/GantryAC5/MachineBase.stl"));
    EXPECT_EQ(f.non_numericalAxisTypeComboBox->currentText(), QStringLiteral("FIXED"));
    EXPECT_EQ(Colour()->text(), QStringLiteral("0.45 0.47 0.50"));
    EXPECT_EQ(Direction()->text(), QStringLiteral("0 0 1"));
}

// The rows share one editor and one entry, so a stored row changes what the next row starts from.
// Each row therefore resets the marks and takes its own copy of the record.
TEST_F(NonNumericalAxisTest, DirectionAndColourMustBeThreeBlankSeparatedParts)
{
    struct Case
    {
        const char* direction;
        const char* colour;
        bool stored;
        const char* directionMark;
        const char* colourMark; // empty: not checked
        const char* storedDirection;
        const char* storedColour;
    };
    // What counts is the number of parts, not their content: "a b c" passes. Two blanks in a row
    // enclose an empty part, so "1  0 0" has four parts and is refused. Blanks at the ends do no
    // harm, but the two fields are stored differently: " 1 0 0 " becomes "1 0 0", while the colour
    // " 0.5 0.5 0.5" keeps its leading blank.
    const Case cases[] = {
        {"1 0 0", "0.5 0.5 0.5", true, "white", "white", "1 0 0", "0.5 0.5 0.5"},
        {" 1 0 0 ", " 0.5 0.5 0.5", true, "white", "white", "1 0 0", " 0.5 0.5 0.5"},
        {"a b c", "0.5 0.5 0.5", true, "white", "white", "a b c", "0.5 0.5 0.5"},
        {"1,0,0", "0.5 0.5 0.5", false, "red", "", "", ""},
        {"1 0", "0.5 0.5 0.5", false, "red", "", "", ""},
        {"", "0.5 0.5 0.5", false, "red", "", "", ""},
        {"1  0 0", "0.5 0.5 0.5", false, "red", "", "", ""},
        {"1 0 0", "0.5 0.5", false, "white", "red", "", ""},
        {"1 0 0", "0.5  0.5 0.5", false, "white", "red", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.direction) + " / " + c.colour);
        // Without this reset, a mark left by the previous row could pass for the result of this
        // one.
        Direction()->setStyleSheet(QString());
        Colour()->setStyleSheet(QString());
        const nonNumericalAxisStruct before = At(0);
        Direction()->setText(c.direction);
        Colour()->setText(c.colour);
        prompts->Clear();
        editor->ApplyNonNumericalAxis();
        EXPECT_EQ(Warnings(), c.stored ? 0 : 1);
        EXPECT_EQ(Direction()->styleSheet(), "background-color:" + QString(c.directionMark));
        // The direction is checked first, and a refused one ends the apply before the colour is
        // looked at. The colour field then still has the empty style sheet set at the start of the
        // row, neither red nor white.
        EXPECT_EQ(Colour()->styleSheet(),
                  *c.colourMark ? "background-color:" + QString(c.colourMark) : QString());
        if (c.stored) {
            EXPECT_EQ(At(0).direction, QString(c.storedDirection));
            EXPECT_EQ(At(0).color, QString(c.storedColour));
        } else {
            // The whole record is compared: in a row such as "1 0 0" with "0.5 0.5", the valid
            // direction must not be stored on its own either.
            EXPECT_EQ(At(0), before);
        }
    }
    // Relies on the last row being a refused one. The requests are cleared in each row, so after a
    // stored row back() would be called on an empty list.
    EXPECT_EQ(prompts->Requests().back().title, English("Title"));
}

// The mark belongs to the field and not to the entry: it stays red beside the valid "0 0 1" of the
// other part. Going back to entry 0 refills the field from its record, which never took "1 0", so
// the second apply passes without any typing.
TEST_F(NonNumericalAxisTest, ARedMarkStaysWhenAnotherPartIsShownUntilAnApplyPasses)
{
    Direction()->setText("1 0");
    editor->ApplyNonNumericalAxis();
    List()->setCurrentIndex(1);
    EXPECT_EQ(Direction()->text(), QStringLiteral("0 0 1"));
    EXPECT_EQ(Direction()->styleSheet(), kRed);
    List()->setCurrentIndex(0);
    EXPECT_EQ(Direction()->styleSheet(), kRed);
    editor->ApplyNonNumericalAxis();
    EXPECT_EQ(Direction()->styleSheet(), kWhite);
}

TEST_F(NonNumericalAxisTest, ApplyStoresTheFieldsAndKeepsANameWhenTheListTextIsEmpty)
{
    const Ui_ConfigEditor& f = editor->Form();
    // The entry is chosen before the fields are filled, because a change of the index loads the
    // fields from the record and would overwrite typed text.
    List()->setCurrentIndex(1);
    f.non_numericalAxisParentAxisLineEdit->setText("Y");
    f.non_numericalAxisLowerLineEdit->setText("-5");
    f.non_numericalAxisUpperLineEdit->setText("5");
    f.non_numericalAxisInitializationCoordinateLineEdit->setText("0 0 10");
    f.non_numericalAxisTypeComboBox->setCurrentText("LINEAR");
    f.non_numericalAxisModelPathLineEdit->setText("machineSample/GantryAC5/C.stl");
    List()->lineEdit()->clear(); // an empty rename changes nothing
    // Changing the text by code does not make QLineEdit emit editingFinished, so the signal is
    // sent by hand.
    emit List()->lineEdit()->editingFinished();
    editor->ApplyNonNumericalAxis();
    const nonNumericalAxisStruct table = At(1);
    EXPECT_EQ(table.name, QStringLiteral("Table"));
    EXPECT_EQ(List()->itemText(1), QStringLiteral("Table"));
    EXPECT_EQ(table.parent, QStringLiteral("Y"));
    EXPECT_EQ(table.lower, QStringLiteral("-5"));
    EXPECT_EQ(table.upper, QStringLiteral("5"));
    EXPECT_EQ(table.initialization, QStringLiteral("0 0 10"));
    EXPECT_EQ(table.type, QStringLiteral("LINEAR"));
    EXPECT_EQ(table.modelPath, QStringLiteral("machineSample/GantryAC5/C.stl"));
}

TEST_F(NonNumericalAxisTest, RenameTakesAnyTextAndAddAndRemoveShowTheirEntry)
{
    const Ui_ConfigEditor& f = editor->Form();
    // Another entry's name is accepted.
    List()->setCurrentIndex(1);
    List()->lineEdit()->setText("MachineBase");
    emit List()->lineEdit()->editingFinished();
    EXPECT_EQ(Items(List()), QStringList({"MachineBase", "MachineBase"}));
    EXPECT_EQ(At(1).name, QStringLiteral("MachineBase"));

    // Chosen before the add, so that the type left standing can be recognised afterwards. The new
    // record has an empty type, which the list does not offer: the editor warns once and ROTATION
    // stays selected.
    f.non_numericalAxisTypeComboBox->setCurrentText("ROTATION");
    editor->AddNonNumericalAxis();
    EXPECT_EQ(List()->count(), 3);
    EXPECT_EQ(List()->currentIndex(), 2);
    EXPECT_TRUE(Direction()->text().isEmpty());
    EXPECT_EQ(Asked(English("AxisTypeErrorMsg")), 1);
    EXPECT_EQ(f.non_numericalAxisTypeComboBox->currentText(), QStringLiteral("ROTATION"));
    // Apply at once fails on the empty direction; filled in, it stores the shown type.
    prompts->Clear();
    editor->ApplyNonNumericalAxis();
    EXPECT_EQ(Warnings(), 1);
    // Equal to a default record, so the refused apply did not store the shown ROTATION either.
    EXPECT_EQ(At(2), nonNumericalAxisStruct());
    Direction()->setText("0 0 1");
    Colour()->setText("1 1 1");
    editor->ApplyNonNumericalAxis();
    EXPECT_EQ(At(2).type, QStringLiteral("ROTATION"));

    // Ends because each call takes one entry out. With the last one gone the fields are emptied,
    // so no removed part stays on screen.
    while (List()->count() > 0)
        editor->RemoveNonNumericalAxis();
    EXPECT_TRUE(Direction()->text().isEmpty());
    EXPECT_TRUE(f.non_numericalAxisParentAxisLineEdit->text().isEmpty());
    // With no entry apply still checks and marks, and the model choice only fills the field.
    Direction()->setText("1 0");
    prompts->Clear();
    editor->ApplyNonNumericalAxis();
    EXPECT_EQ(Warnings(), 1);
    EXPECT_EQ(Direction()->styleSheet(), kRed);
    // The dialog answers with an absolute path, and the field gets it relative to the program
    // folder.
    prompts->AnswerText(folder.FilePath("machineSample/GantryAC5/Table.stl"));
    editor->ChooseNonNumericalAxisModel();
    EXPECT_EQ(f.non_numericalAxisModelPathLineEdit->text(),
              QStringLiteral("machineSample/GantryAC5/Table.stl"));
    EXPECT_EQ(List()->count(), 0);
}

TEST_F(NonNumericalAxisTest, ARenamedAndAppliedPartIsReadByTheMachineModel)
{
    List()->setCurrentIndex(1);
    List()->lineEdit()->setText("Bed");
    emit List()->lineEdit()->editingFinished();
    Direction()->setText("1 0 0");
    editor->ApplyNonNumericalAxis();
    // The reader sees the file and not the editor, so both changes have to be in the record before
    // the save.
    ASSERT_TRUE(editor->SaveConfig());
    ConfigReader reader;
    reader.SetConfig(path);
    ASSERT_TRUE(reader.IsValid());
    ASSERT_EQ(reader.GetNonNumericalAxes().size(), 2);
    EXPECT_EQ(reader.GetNonNumericalAxes()[1]->name, QStringLiteral("Bed"));
    EXPECT_EQ(reader.GetNonNumericalAxes()[1]->direction, QStringLiteral("1 0 0"));
}
