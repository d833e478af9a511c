// The spindles section: a spindle is added under a checked name, renamed in the list (the record
// takes the name with the next apply), applied, removed, and saved so that the machine model reads
// it; a spindle's direction survives every apply.
#include "EditorTestSupport.h"

#include <QCheckBox>
#include <QPlainTextEdit>

namespace {

// Drives the spindle part of the editor through its form and checks the result in three places:
// the widgets, the record stored with each list entry, and the saved XML. Each test starts from a
// sample machine with spindles T1, T2 and T3, written to its own file and loaded. Edits in the
// fields reach the record through ApplySpindle, and the record reaches the file through
// SaveConfig, so a test that skips the apply sees the old record saved.
class SpindleTest : public EditorTest
{
protected:
    SpindleTest()
    {
        QByteArray content = folder.Read("machineSample/TwinSpindle.xml");
        // T2 turns along X.
        const int t2 = content.indexOf("<name>T2</name>");
        // The search starts at T2's name, so it finds the first such direction after it and not
        // one belonging to T1.
        const int direction = content.indexOf("<direction>0 0 -1</direction>", t2);
        // 29 is the length of the searched element: 11 for the opening tag, 6 for "0 0 -1" and 12
        // for the closing tag. A different search text needs a different count.
        content.replace(direction, 29, "<direction>1 0 0</direction>");
        path = folder.Write("spindles.xml", content);
        Loaded(path);
        // Drops whatever was asked during loading, so that the tests count their own prompts.
        prompts->Clear();
    }

    QComboBox* List() const { return editor->Form().whichSpindleComboBox; }
    // Returns a copy: changing it leaves the list alone until it is put back with setItemData.
    spindleStruct At(int index) const { return RecordAt<spindleStruct>(List(), index); }
    int NameWarnings() { return Asked(English("NewSpindleNameErrorMsg", "TCPDATAGroup")); }

    QByteArray Saved()
    {
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(editor->SaveConfig());
        return folder.Read("spindles.xml");
    }

    QString path;
};

} // namespace

TEST_F(SpindleTest, TheFirstSpindleIsShownAfterLoadingAndAnotherWhenChosen)
{
    const Ui_ConfigEditor& f = editor->Form();
    EXPECT_EQ(Items(List()), QStringList({"T1", "T2", "T3"}));
    EXPECT_EQ(f.spindleInitializationLineEdit->text(), QStringLiteral("0 0 250 0"));
    EXPECT_EQ(f.spindleStartCWLineEdit->text(), QStringLiteral("M3 S#"));
    EXPECT_TRUE(f.spindleStartCCWCheckBox->isChecked());
    EXPECT_EQ(f.spindleToolChangePlainTextEdit->toPlainText(), QStringLiteral("M6 T#"));
    EXPECT_EQ(f.toolChangeRangeLineEdit->text(), QStringLiteral("24"));
    List()->setCurrentIndex(1);
    EXPECT_FALSE(f.spindleStartCCWCheckBox->isChecked());
    EXPECT_EQ(f.spindleCheckerLineEdit->text(), QStringLiteral("M16"));
    EXPECT_EQ(f.spindleCoxialLineEdit->text(), QStringLiteral("T3"));
    EXPECT_EQ(f.spindleParentLineEdit->text(), QStringLiteral("X->Y->W"));
    EXPECT_EQ(f.spindleDirectionLineEdit->text(), QStringLiteral("1 0 0"));
}

TEST_F(SpindleTest, ANewSpindleIsNamedTAndANumberNoOtherSpindleHas)
{
    struct Case
    {
        std::optional<QString> answer; // nothing: the dialog is cancelled
        const char* added;             // empty: nothing added
        int warnings;
    };
    // Outer blanks are trimmed (" T4 " gives T4) while an inner one stays ("T 5"). Blanks alone
    // are a wrong name and warn, but an empty answer passes silently like a cancel. The cases
    // share one list, so names added earlier are still there for later ones.
    const Case cases[] = {
        {QString(" T4 "), "T4", 0}, {QString("t5"), "", 1},     {QString("S1"), "", 1},
        {QString("   "), "", 1},    {QString("T1"), "", 1},     {QString(""), "", 0},
        {std::nullopt, "", 0},      {QString("T 5"), "T 5", 0},
    };
    QStringList expected = Items(List());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or("(cancel)").toStdString());
        // Without this the warnings of earlier cases would be counted again, and front() below
        // would be the first case's question.
        prompts->Clear();
        if (c.answer)
            prompts->AnswerText(*c.answer);
        else
            prompts->AnswerCancel();
        editor->AddSpindle();
        if (*c.added)
            expected << c.added;
        EXPECT_EQ(Items(List()), expected);
        EXPECT_EQ(NameWarnings(), c.warnings);
        EXPECT_EQ(List()->currentIndex(), 0); // the shown spindle stays
        const RecordingPrompts::Asked asked = prompts->Requests().front();
        EXPECT_EQ(asked.kind, QStringLiteral("text"));
        EXPECT_EQ(asked.title, English("Title", "TCPDATAGroup"));
        EXPECT_EQ(asked.text, English("NewSpindleMsg", "TCPDATAGroup"));
    }
    // Saved at once with the values of a new spindle.
    const spindleStruct t4 = At(3);
    // T1 to T3 hold indices 0 to 2, so the first spindle added is at 3.
    EXPECT_EQ(t4.name, QStringLiteral("T4"));
    const QByteArray saved = Saved();
    // The text is compared with its line breaks and indentation, so the order of the elements is
    // checked along with their values.
    EXPECT_TRUE(saved.contains("<name>T4</name>\n            <initialization>0.0 0.0 0.0 0.0"
                               "</initialization>\n            <startString>M3</startString>\n"
                               "            <reverseString>false</reverseString>\n"
                               "            <stopString>M5</stopString>\n"
                               "            <checkString></checkString>\n"
                               "            <toolChangeString>M6 T#</toolChangeString>\n"
                               "            <range>0</range>\n            <coaxial></coaxial>\n"
                               "            <parent>A</parent>\n"
                               "            <color>1.0 0.0 0.0</color>\n"
                               "            <direction>0 0 -1</direction>"))
        << saved.toStdString();
}

TEST_F(SpindleTest, AddToAnEmptyListShowsTheNewSpindle)
{
    QByteArray content = folder.Read("spindles.xml");
    // The line break and exactly four blanks are part of the match, so a closing tag indented
    // deeper is passed over.
    const QByteArray end = "\n    </spindle>";
    const int from = content.indexOf("\n    <spindle>");
    // The length runs from the opening tag to the end of the closing one, which leaves an empty
    // spindle element in place of the whole section.
    content.replace(from, content.indexOf(end) + end.size() - from, "\n    <spindle/>");
    editor->LoadConfig(folder.Write("none.xml", content));
    const Ui_ConfigEditor& f = editor->Form();
    ASSERT_EQ(List()->count(), 0);
    EXPECT_TRUE(f.spindleInitializationLineEdit->text().isEmpty());
    EXPECT_FALSE(f.spindleStartCCWCheckBox->isChecked());
    prompts->AnswerText("T1");
    editor->AddSpindle();
    EXPECT_EQ(List()->currentIndex(), 0);
    EXPECT_EQ(f.spindleInitializationLineEdit->text(), QStringLiteral("0.0 0.0 0.0 0.0"));
    EXPECT_EQ(f.spindleStartCWLineEdit->text(), QStringLiteral("M3"));
    EXPECT_EQ(f.spindleStopLineEdit->text(), QStringLiteral("M5"));
    EXPECT_EQ(f.spindleToolChangePlainTextEdit->toPlainText(), QStringLiteral("M6 T#"));
    EXPECT_EQ(f.toolChangeRangeLineEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(f.spindleParentLineEdit->text(), QStringLiteral("A"));
    EXPECT_EQ(f.spindleColorLineEdit->text(), QStringLiteral("1.0 0.0 0.0"));
    EXPECT_TRUE(f.spindleCoxialLineEdit->text().isEmpty());
}

TEST_F(SpindleTest, ARenameIsShownAtOnceAndSavedOnlyAfterApply)
{
    // setText does not emit editingFinished, which Qt sends on Return or loss of focus, so the
    // next line emits it by hand.
    List()->lineEdit()->setText("T9");
    emit List()->lineEdit()->editingFinished();
    EXPECT_EQ(Items(List()), QStringList({"T9", "T2", "T3"}));
    EXPECT_EQ(At(0).name, QStringLiteral("T1"));
    // Saving writes the record, which still has the old name although the list shows T9.
    EXPECT_TRUE(Saved().contains("<name>T1</name>"));
    editor->ApplySpindle();
    EXPECT_EQ(At(0).name, QStringLiteral("T9"));
    EXPECT_TRUE(Saved().contains("<name>T9</name>"));
    // An emptied name is shown, but apply keeps the spindle's name.
    List()->lineEdit()->clear();
    emit List()->lineEdit()->editingFinished();
    EXPECT_EQ(List()->itemText(0), QString());
    editor->ApplySpindle();
    EXPECT_EQ(At(0).name, QStringLiteral("T9"));
}

TEST_F(SpindleTest, ApplyStoresTheFieldsAsTypedAndTheDirectionSurvives)
{
    const Ui_ConfigEditor& f = editor->Form();
    List()->setCurrentIndex(1);
    f.spindleStartCCWCheckBox->setChecked(true);
    f.spindleToolChangePlainTextEdit->setPlainText("M6 T#\nG4 P1");
    f.spindleStopLineEdit->setText("  M15");
    // Applied repeatedly, since a direction altered a little by each apply could go unnoticed
    // after one.
    for (int i = 0; i < 3; ++i)
        editor->ApplySpindle();
    const spindleStruct t2 = At(1);
    EXPECT_EQ(t2.reverseString, QStringLiteral("true"));
    EXPECT_EQ(t2.toolChangeString, QStringLiteral("M6 T#\nG4 P1"));
    // Unlike a new spindle's name, this text keeps its leading blanks.
    EXPECT_EQ(t2.stopString, QStringLiteral("  M15"));
    EXPECT_EQ(t2.direction, QStringLiteral("1 0 0"));
    f.spindleStartCCWCheckBox->setChecked(false);
    editor->ApplySpindle();
    EXPECT_EQ(At(1).reverseString, QStringLiteral("false"));

    ConfigReader reader;
    // The save has to come before SetConfig, because the reader takes its data from the file on
    // disk.
    const QByteArray saved = Saved();
    reader.SetConfig(path);
    ASSERT_TRUE(reader.IsValid());
    // The reader's 2 is the spindle at list index 1.
    EXPECT_EQ(reader.GetSpindle(2)->direction, QStringLiteral("1 0 0"));
    EXPECT_EQ(reader.GetSpindle(2)->toolChangeString, QStringLiteral("M6 T#\nG4 P1"));
}

TEST_F(SpindleTest, OnlyExactlyTrueShowsTheCounterClockwiseBoxChecked)
{
    // Each value is close to "true" or a plausible entry, yet differs from it: by case, by
    // content, by being empty or by a trailing blank.
    for (const char* reverse : {"True", "M4", "", "true "}) {
        SCOPED_TRACE(reverse);
        spindleStruct t1 = At(0);
        t1.reverseString = reverse;
        List()->setItemData(0, QVariant::fromValue(t1));
        // Selecting the index already shown would emit no change, so the test goes to T2 and back
        // to have the fields filled from the altered record.
        List()->setCurrentIndex(1);
        List()->setCurrentIndex(0);
        EXPECT_FALSE(editor->Form().spindleStartCCWCheckBox->isChecked());
        editor->ApplySpindle();
        // Apply writes the state of the box, so a text such as "M4" is replaced by "false".
        EXPECT_EQ(At(0).reverseString, QStringLiteral("false"));
    }
}

TEST_F(SpindleTest, RemovingEverySpindleEmptiesTheFields)
{
    // The loop ends only if every call takes an entry out of the list.
    while (List()->count() > 0)
        editor->RemoveSpindle();
    const Ui_ConfigEditor& f = editor->Form();
    EXPECT_TRUE(f.spindleInitializationLineEdit->text().isEmpty());
    EXPECT_TRUE(f.spindleStartCWLineEdit->text().isEmpty());
    EXPECT_TRUE(f.spindleToolChangePlainTextEdit->toPlainText().isEmpty());
    // With no entry left, both calls must do nothing; the count below would show a spindle added
    // by the apply.
    editor->RemoveSpindle();
    editor->ApplySpindle();
    EXPECT_EQ(List()->count(), 0);
}
