// The ISO item editor: the item's values in and out of its fields, the program file it opens,
// the speed field's rules, its buttons and keys, and an editor without item.
#include "JobTreeTestSupport.h"

#include "IsoEditor.h"
#include "JobWindows.h"
#include "LanguageReader.h"
#include "overStrock.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

// Drives the one shared ISO item editor through its widgets and keys, and reads the results from
// the job item behind it. Data goes from item to fields with SetItem (OpenEditor also shows the
// window) and back with ApplyToItem or the Apply and accept buttons; until then typed values live
// in the widgets alone, while an opened program file goes into the item at once. File choices are
// queued in the recording prompts before the action that asks for them. The number of recorded
// requests then shows whether an action spoke to the user or stayed silent.
const char* const kProgram = "%\n"
                             "(TD=10 SpindleNo=1 ToolNumber=3 - FINISH POCKET)\n"
                             "G90 G17 G40\n"
                             "G0 X10 Y10 Z50 C0 A0\n"
                             "G1 Z2 F1200\n"
                             "G1 X40 Y10 Z1 F3000 (cut)\n"
                             "G3 X50 Y20 R10\n"
                             "G1 X50 Y40 A5\n"
                             "G0 Z50\n"
                             "M30\n";

// Each test starts with two installed tools, one item made from kProgram with the mill, and the
// editor fetched but not yet given the item. A test therefore has to call SetItem or OpenEditor
// itself before the fields mean anything.
class IsoEditors : public JobTreeTest
{
protected:
    void SetUp() override
    {
        JobTreeTest::SetUp();
        // A spindle that may not turn in reverse.
        QString spindle = Spindle("T1", "X->Y->Z->C->A", "", "24");
        // The replacement works on the plain XML text: if the helper wrote this element
        // differently, nothing would be replaced and no error raised. The speed field test depends
        // on it, since it expects -500 to be refused for this spindle.
        spindle.replace("<reverseString>true", "<reverseString>false");
        BuildTree(FiveAxisMachine().Set("spindle", "<spindle>" + spindle + "</spindle>"));
        // The tools come after the machine and before Add, which reads the mill's description.
        // Their speeds differ so that a change of tool shows in the speed field.
        mill = Install(1, 3);
        mill->Rpm = 12000;
        drill = Install(2, 5);
        drill->Rpm = 8000;
        JobWindows::Install();
        item = Add();
        editor = VESK::IsoEditor::getInstance();
    }

    // Makes the item by the route of imported programs, not by constructing it directly, so it
    // arrives converted and with its tool found from ToolText. It can be called again after the
    // tree was emptied.
    VESK::IsoItem* Add()
    {
        IsoCodeStringStruct piece;
        piece.FileName = QStringLiteral("pocket");
        piece.FilePath = QStringLiteral("/cam/pocket.NC");
        piece.IsoCode = QString::fromLatin1(kProgram);
        piece.UcsId = 0;
        piece.ToolText = mill->GetDescription();
        Top()->InsertIsoItems({piece});
        // The new item is taken to be the last row of the top item. The cast is unchecked, so this
        // holds only while InsertIsoItems appends and makes IsoItem rows.
        return static_cast<VESK::IsoItem*>(Top()->child(Top()->childCount() - 1));
    }

    // Joins the three fields with single spaces so that one comparison covers X, Y and Z, as in
    // "1.500 -2.000 3.250".
    static QString Texts(QLineEdit* const edits[3])
    {
        return edits[0]->text() + ' ' + edits[1]->text() + ' ' + edits[2]->text();
    }
    QString TranslationTexts() const
    {
        QLineEdit* const edits[3] = {editor->TranslationEdit(0), editor->TranslationEdit(1),
                                     editor->TranslationEdit(2)};
        return Texts(edits);
    }
    QString OffsetTexts() const
    {
        QLineEdit* const edits[3] = {editor->OffsetEdit(0), editor->OffsetEdit(1),
                                     editor->OffsetEdit(2)};
        return Texts(edits);
    }

    // The travel-limit windows over the editor (overStrock has no meta-object of its own).
    QList<overStrock*> LimitWindows() const
    {
        QList<overStrock*> windows;
        // children() lists direct children only, so a window counts here only if the editor is its
        // parent. The cast relies on C++ type information, because a search by Qt's meta-object
        // could not tell this class from its base.
        for (QObject* child : editor->children())
            if (auto* window = dynamic_cast<overStrock*>(child))
                windows.append(window);
        return windows;
    }

    ToolData* mill = nullptr;
    ToolData* drill = nullptr;
    VESK::IsoItem* item = nullptr;
    VESK::IsoEditor* editor = nullptr;
};

TEST_F(IsoEditors, TheFieldsShowTheItemAndApplyingWritesItBack)
{
    item->mirrorAngle = 180;
    item->axisShift = 2.5;
    item->UserCoordiSystemIds = {0, 4};
    item->UserCoordiSystemId = 4;
    // These values are exact both in binary floating point and in three decimals. They survive the
    // way through the text fields unchanged and can be compared below without a tolerance.
    item->Translation = SbVec3f(1.5f, -2, 3.25f);
    item->Offset = SbVec3f(0.5f, 0, -1);
    item->t = 0.7;
    // One decimal more than the field shows, so the rounding is seen: 12.3456 becomes 12.346.
    item->Time = 12.3456;
    item->ItemRpm = 9000;
    item->Annotation = QStringLiteral("Schlichten, 四刃");
    editor->SetItem(item);

    EXPECT_EQ(editor->MirrorCombo()->currentText(), "180");
    EXPECT_EQ(editor->AxisShiftEdit()->text(), "2.500");
    EXPECT_EQ(editor->UcsCombo()->count(), 2);
    EXPECT_EQ(editor->UcsCombo()->currentText(), "4");
    EXPECT_EQ(TranslationTexts(), "1.500 -2.000 3.250");
    EXPECT_EQ(OffsetTexts(), "0.500 0.000 -1.000");
    // 0.7 / 0.1 is a little below 7: the slider stands at 6.
    EXPECT_EQ(editor->PercentageSlider()->value(), 6);
    EXPECT_EQ(editor->PercentageLabel()->text(), "0.60");
    EXPECT_EQ(editor->TimeEdit()->text(), "12.346");
    EXPECT_EQ(editor->ToolCombo()->currentText(), mill->GetDescription());
    EXPECT_EQ(editor->RpmEdit()->text(), "9000");
    EXPECT_EQ(editor->FileNameEdit()->text(), "pocket");
    EXPECT_EQ(editor->AnnotationEdit()->text(), item->Annotation);
    EXPECT_EQ(editor->SourceEdit()->toPlainText(), QString::fromLatin1(kProgram));

    const QString program = item->sourceCodeString;
    editor->ApplyToItem();
    EXPECT_EQ(item->mirrorAngle, 180);
    EXPECT_EQ(item->axisShift, 2.5);
    EXPECT_EQ(item->UserCoordiSystemId, 4);
    EXPECT_EQ(item->Translation, SbVec3f(1.5f, -2, 3.25f));
    EXPECT_EQ(item->Offset, SbVec3f(0.5f, 0, -1));
    EXPECT_EQ(item->Tool, mill);
    EXPECT_EQ(item->ItemRpm, 9000);
    EXPECT_EQ(item->sourceCodeString, program);
    // What the slider sets comes back to the same position.
    EXPECT_DOUBLE_EQ(item->t, 0.6);
    // Loading the item again must not lose another step: 0.7 gave position 6, which was stored as
    // 0.6, and that has to give 6 again. Otherwise each opening and applying would lower the
    // value.
    editor->SetItem(item);
    EXPECT_EQ(editor->PercentageSlider()->value(), 6);
    // Position 3 is a delicate one: in doubles 0.3 / 0.1 is just under 3 and would be cut to 2, so
    // what is stored for a position must lead back to it. 0 and 10 are the lowest and highest
    // positions tried.
    for (int position : {0, 3, 7, 10}) {
        editor->PercentageSlider()->setValue(position);
        editor->ApplyToItem();
        editor->SetItem(item);
        EXPECT_EQ(editor->PercentageSlider()->value(), position);
    }
}

TEST_F(IsoEditors, ApplyingTakesTheTypedValuesAndTheChosenTool)
{
    editor->SetItem(item);
    // Chosen by place, not by text: the third entry must be -180, as the check after applying
    // shows.
    editor->MirrorCombo()->setCurrentIndex(2);
    editor->AxisShiftEdit()->setText("-1.25");
    editor->TranslationEdit(0)->setText("10");
    editor->TranslationEdit(2)->setText("-0.5");
    editor->OffsetEdit(1)->setText("2.5");
    editor->AnnotationEdit()->setText("second setup");
    editor->FileNameEdit()->setText("renamed"); // shown only
    editor->SourceEdit()->setPlainText("G0 X1 Y1 Z50\nG1 Z0 F300\n");
    // Another tool brings its speed along.
    editor->ToolCombo()->setCurrentText(drill->GetDescription());
    // Checked before applying: choosing the tool rewrites the speed field at once, and applying
    // then takes the speed along with the tool.
    EXPECT_EQ(editor->RpmEdit()->text(), "8000");
    editor->ApplyToItem();
    EXPECT_EQ(item->mirrorAngle, -180);
    EXPECT_EQ(item->axisShift, -1.25);
    EXPECT_EQ(item->Translation, SbVec3f(10, 0, -0.5f));
    EXPECT_EQ(item->Offset, SbVec3f(0, 2.5f, 0));
    EXPECT_EQ(item->Annotation, "second setup");
    EXPECT_EQ(item->sourceCodeName, "pocket");
    EXPECT_EQ(item->sourceCodeString, "G0 X1 Y1 Z50\nG1 Z0 F300\n");
    EXPECT_EQ(item->Tool, drill);
    EXPECT_EQ(item->ItemRpm, 8000);
}

TEST_F(IsoEditors, AnOpenedFileGoesIntoTheItemAtOnceEvenWhenTheEditorIsThenRejected)
{
    item->OpenEditor();
    ASSERT_TRUE(editor->isVisible());
    // Written with CR LF line ends and no line end after the last "%". The editor and the item
    // must both hold plain LF, with nothing added at the end.
    const QString path = folder.Write("cam/OP10.pocket.NC", "%\r\nG0 X5 Y5 Z50\r\nG1 Z0 F500\r\n%");
    prompts->AnswerText(path);
    editor->OpenButton()->click();
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().kind, "open");
    EXPECT_EQ(prompts->Requests().front().title,
              VESK::Tr("IsoEditor", "MiddleParaGroupBox", "Title"));
    EXPECT_EQ(editor->SourceEdit()->toPlainText(), "%\nG0 X5 Y5 Z50\nG1 Z0 F500\n%");
    EXPECT_EQ(editor->FileNameEdit()->text(), "OP10.pocket.NC");
    // Rejecting closes the window but does not bring the former program back, since the file was
    // already stored in the item.
    editor->RejectButton()->click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(item->sourceCodeString, "%\nG0 X5 Y5 Z50\nG1 Z0 F500\n%");
    EXPECT_EQ(item->sourceCodeName, "OP10.pocket.NC");
    EXPECT_EQ(item->sourceCodePath, path);
}

TEST_F(IsoEditors, AFileThatCannotBeReadIsNamedAndChangesNothing)
{
    editor->SetItem(item);
    const QString program = item->sourceCodeString;
    // The path is only composed, never written, so reading fails. Two requests follow: the file
    // choice first, then the warning, which is why the warning is looked for at the back.
    prompts->AnswerText(folder.FilePath("cam/gone.NC"));
    editor->OpenSourceFile();
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests().back().messageKind, Prompts::MessageKind::Warning);
    EXPECT_TRUE(prompts->Requests().back().text.contains("gone.NC"));
    EXPECT_EQ(item->sourceCodeString, program);
    EXPECT_EQ(item->sourceCodeName, "pocket");
    EXPECT_EQ(editor->SourceEdit()->toPlainText(), program);
}

// A NUL byte ended the program where it stood; the whole file is read, the NUL left out and its
// line named.
TEST_F(IsoEditors, AFileWithControlCharactersIsReadWholeAndTheirLinesNamed)
{
    editor->SetItem(item);
    const QString path =
        folder.Write("cam/slot.NC", QByteArray("%\nG0 X5 Y5\x00 Z50\nG1 Z0 F500\x07\nM30\n%", 33));
    prompts->AnswerText(path);
    editor->OpenSourceFile();
    EXPECT_EQ(item->sourceCodeString, "%\nG0 X5 Y5 Z50\nG1 Z0 F500\nM30\n%");
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests().back().messageKind, Prompts::MessageKind::Warning);
    EXPECT_TRUE(prompts->Requests().back().text.startsWith(
        VESK::Tr("IsoEditor", "ControlCharactersMsg")));
    EXPECT_TRUE(prompts->Requests().back().text.endsWith("slot.NC: 2, 3"))
        << qPrintable(prompts->Requests().back().text);
}

TEST_F(IsoEditors, TheSpeedFieldIsRewrittenAsItIsTyped)
{
    editor->SetItem(item);
    // setText emits textChanged but not textEdited, so the rewriting has to react to any change of
    // the text, not just to keys pressed by the user.
    editor->RpmEdit()->setText("12000.");
    EXPECT_EQ(editor->RpmEdit()->text(), "12000");
    EXPECT_TRUE(prompts->Requests().empty());
    // The item's spindle may not turn in reverse: made positive, and the user is told.
    editor->RpmEdit()->setText("-500");
    EXPECT_EQ(editor->RpmEdit()->text(), "500");
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().messageKind, Prompts::MessageKind::Warning);
}

TEST_F(IsoEditors, AnimationPlaysTheItemAsLastAppliedApplyAndAcceptRegenerate)
{
    editor->SetItem(item);
    editor->show();
    // The code made with no translation, kept for two comparisons: animation must leave it as it
    // is, and accepting a translation of 0 again must bring it back exactly.
    const QString code = item->WorkCode;
    editor->TranslationEdit(0)->setText("25");
    editor->AnimationButton()->click();
    EXPECT_EQ(item->Translation, SbVec3f(0, 0, 0));
    EXPECT_EQ(item->WorkCode, code);
    VESK::myTimer* player = VESK::myTimer::existingInstance();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isVisible());
    EXPECT_FALSE(player->Player().codeLines.isEmpty());

    // Cleared so that a time above 0 afterwards can only come from the new conversion, and not
    // from the one that made the item.
    item->Time = 0;
    editor->ApplyButton()->click();
    EXPECT_EQ(item->Translation, SbVec3f(25, 0, 0));
    EXPECT_NE(item->WorkCode, code);
    EXPECT_GT(item->Time, 0);
    EXPECT_EQ(editor->TimeEdit()->text(), QString::number(item->Time, 'f', 3));
    EXPECT_TRUE(editor->isVisible());

    const QString applied = item->WorkCode;
    // Back from 25 to 0. The code equals the first one only if each conversion starts from the
    // source program and does not add to the last result.
    editor->TranslationEdit(0)->setText("0");
    editor->AcceptButton()->click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(item->WorkCode, code);
    EXPECT_NE(item->WorkCode, applied);
}

// The check window over the editor, titled in the interface's language. An item whose program
// could not be converted has no code: a box over the editor says so, to be answered with its OK,
// and no window shows axes within their limits.
TEST_F(IsoEditors, TheLimitCheckOpensItsWindowOverTheEditor)
{
    struct Case
    {
        const char* name;
        const char* program; // empty: the item as made
        bool failed;
    };
    // The order matters: the first case uses the item as made, and the second leaves it failed. In
    // that one the arc's ends lie 100 apart, while a radius of 1 spans at most 2.
    const Case cases[] = {
        {"converted", "", false},
        // An arc whose radius cannot reach its end point.
        {"failed", "G90 G17\nG0 X0 Y0 Z50\nG1 Z2 F1200\nG2 X100 Y0 R1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.program) {
            item->sourceCodeString = QLatin1String(c.program);
            item->doIt();
        }
        ASSERT_EQ(item->IsFailed(), c.failed);
        editor->SetItem(item);
        // Removes the window left by an earlier case, so that the count below is of this check
        // alone. LimitWindows returns a list of its own, so deleting the editor's children does
        // not disturb the loop.
        qDeleteAll(LimitWindows());
        // The failed conversion has already shown its own message; without clearing it, the single
        // request expected below would be two.
        prompts->Clear();
        editor->LimitedCheckButton()->click();
        const QList<overStrock*> checks = LimitWindows();
        if (c.failed) {
            EXPECT_TRUE(checks.isEmpty());
            ASSERT_EQ(prompts->Requests().size(), 1u);
            const RecordingPrompts::Asked& box = prompts->Requests().front();
            EXPECT_EQ(box.messageKind, Prompts::MessageKind::Information);
            EXPECT_EQ(box.parent, editor);
            EXPECT_EQ(box.title, VESK::Tr("AxisTitle", "Title"));
            EXPECT_EQ(box.text, VESK::Tr("AxisTitle", "NoProgramMsg"));
            EXPECT_EQ(box.buttons, QMessageBox::Ok);
            continue;
        }
        EXPECT_TRUE(prompts->Requests().empty());
        ASSERT_EQ(checks.size(), 1);
        const overStrock* check = checks.front();
        EXPECT_TRUE(check->isVisible());
        EXPECT_EQ(check->windowTitle(), VESK::Tr("AxisTitle", "Title"));
        EXPECT_FALSE(check->Rows().isEmpty());
        EXPECT_FALSE(check->overLimited);
    }
}

TEST_F(IsoEditors, TheKeypadsEnterAcceptsEscapeClosesAndReturnDoesNothing)
{
    editor->SetItem(item);
    editor->show();
    editor->TranslationEdit(1)->setText("7");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible());
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(item->Translation, SbVec3f(0, 0, 0));

    // Shown again without SetItem, so the 7 typed before Escape is still in the field. The
    // keypad's Enter then applies it, which shows that Escape dropped nothing but the window.
    editor->show();
    QTest::keyClick(editor, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(item->Translation, SbVec3f(0, 7, 0));
}

TEST_F(IsoEditors, WithoutAnItemNothingHappens)
{
    // A fresh editor, before any item.
    VESK::IsoEditor::ResetForTesting();
    // The reset does away with the editor fetched in SetUp, so the fixture's pointer must be
    // fetched anew. The item still exists but is never given to this editor.
    editor = VESK::IsoEditor::getInstance();
    editor->show();
    for (QPushButton* button :
         {editor->OpenButton(), editor->AnimationButton(), editor->AcceptButton(),
          editor->ApplyButton(), editor->LimitedCheckButton()})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(editor->RejectButton()->isEnabled());
    // Called directly, past the disabled buttons: the methods themselves must cope with having no
    // item, and the file choice must not even be asked.
    editor->ApplyToItem();
    editor->OpenSourceFile();
    editor->RpmEdit()->setText("-500");
    // With no item there is no spindle to judge the sign by, so the text stays as typed and no
    // warning comes.
    EXPECT_EQ(editor->RpmEdit()->text(), "-500");
    QTest::keyClick(editor, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(prompts->Requests().empty());
    EXPECT_TRUE(LimitWindows().isEmpty());
    EXPECT_EQ(VESK::myTimer::existingInstance(), nullptr);
}

TEST_F(IsoEditors, AnEditorWhoseItemWentHasNoItemWhenShownAgain)
{
    item->OpenEditor();
    ASSERT_EQ(editor->GetItem(), item);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->windowFlags() & Qt::WindowStaysOnTopHint);
    // This deletes the item while the editor is open on it. From here the fixture's item pointer
    // dangles and must not be used; the editor has to have dropped its own.
    Top()->RemoveAllItems();
    EXPECT_EQ(editor->GetItem(), nullptr);
    EXPECT_FALSE(editor->isVisible());
    // Shown again (restored with the main window): its actions do nothing.
    editor->show();
    EXPECT_FALSE(editor->ApplyButton()->isEnabled());
    QTest::keyClick(editor, Qt::Key_Enter, Qt::KeypadModifier);
    editor->ApplyToItem();
    editor->OpenSourceFile();
    EXPECT_TRUE(prompts->Requests().empty());
    // Another item's editing works as before.
    VESK::IsoItem* next = Add();
    next->OpenEditor();
    EXPECT_EQ(editor->GetItem(), next);
    EXPECT_TRUE(editor->ApplyButton()->isEnabled());
}

TEST_F(IsoEditors, AChangeOfTheInstalledToolsKeepsTheChosenTool)
{
    editor->SetItem(item);
    // The drill is chosen but not applied, so the item still has the mill. Installing a third tool
    // refills the list, and the choice must be kept from the list itself: taking it from the item
    // would fall back to the mill.
    editor->ToolCombo()->setCurrentText(drill->GetDescription());
    ToolData* third = Install(3, 7);
    EXPECT_EQ(editor->ToolCombo()->count(), 3);
    EXPECT_EQ(editor->ToolCombo()->findText(third->GetDescription()), 2);
    EXPECT_EQ(editor->ToolCombo()->currentText(), drill->GetDescription());
    editor->ApplyToItem();
    EXPECT_EQ(item->Tool, drill);
}

} // namespace
