// ISO files through the import into the job, as CAM systems write them: a header before the
// first tape mark belongs to the program after it, a message about a program line names the line
// as an editor numbers the file, and an item mended in its editor takes part in the job again.
#include "MadeItemsTestSupport.h"

#include "IsoEditor.h"
#include "JobWindows.h"
#include "LanguageReader.h"
#include "MultiImportIsoCode.h"
#include "UserPostProcessor.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// A file of two programs for one tool, as a CAM system writes it: its header (part, system, date)
// before the first tape mark, a blank line and a tape mark between the programs, blank lines
// inside the second one, whose arc at line 23 of the file (line 7 of its section) cannot be made.
const char* const kTwoPrograms = "(PART: BRACKET-7)\n"                           // 1
                                 "(CAM 2024.1 - POST 5AX GANTRY)\n"              // 2
                                 "(DATE 12-03-2024 10:41)\n"                     // 3
                                 "%\n"                                           // 4
                                 "O1007\n"                                       // 5
                                 "(TD=10 SpindleNo=1 ToolNumber=3 - END MILL)\n" // 6
                                 "G90 G17\n"                                     // 7
                                 "G0 X0 Y0 Z50 C0 A0\n"                          // 8
                                 "G1 Z2 F1200\n"                                 // 9
                                 "G1 X40 F3000\n"                                // 10
                                 "G3 X50 Y10 R10\n"                              // 11
                                 "G0 Z50\n"                                      // 12
                                 "M30\n"                                         // 13
                                 "%\n"                                           // 14
                                 "\n"                                            // 15
                                 "%\n"                                           // 16
                                 "(TD=10 SpindleNo=1 ToolNumber=3 - FINISH)\n"   // 17
                                 "\n"                                            // 18
                                 "G0 X0 Y0 Z50 C0 A0\n"                          // 19
                                 "G1 Z1 F1200\n"                                 // 20
                                 "\n"                                            // 21
                                 "G1 X30 F3000\n"                                // 22
                                 "G2 X130 Y0 R5\n"                               // 23
                                 "G0 Z50\n"                                      // 24
                                 "M30\n"                                         // 25
                                 "%\n";                                          // 26

const char* const kBadArc = "G2 X130 Y0 R5";

QString itemText(const char* key)
{
    return VESK::Tr(QStringLiteral("CodeManagerItem"), QLatin1String(key));
}

class ImportedItems : public MadeItemsTest
{
protected:
    void SetUp() override
    {
        MadeItemsTest::SetUp();
        JobWindows::Install();
    }

    // The files through the import window of the G54 top item, accepted as they come.
    void Import(const QStringList& files)
    {
        MultiImportIsoCode* dialog = JobWindows::OpenMultiImport(Top());
        ASSERT_NE(dialog, nullptr);
        prompts->AnswerFiles(files);
        dialog->ImportButton()->click();
        dialog->AcceptButton()->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    VESK::IsoItem* Item(int row) const { return static_cast<VESK::IsoItem*>(Top()->child(row)); }

    // The texts of the critical boxes shown since the last Clear.
    QStringList Errors()
    {
        QStringList texts;
        for (const RecordingPrompts::Asked& asked : prompts->Requests())
            if (asked.messageKind == Prompts::MessageKind::Critical)
                texts << asked.text;
        return texts;
    }

    // Generate NC of the job, answering No to the question about the items left out; the
    // question asked.
    QString GenerateQuestion()
    {
        VESK::UserPostProcessor::getInstance()->SetCurrentTemplate("Plain");
        prompts->Clear();
        prompts->AnswerButton(QMessageBox::No);
        QLineEdit time;
        EXPECT_TRUE(tree->GenerateIsoCode(QStringLiteral("/jobs/bracket.vesk"), &time).isEmpty());
        for (const RecordingPrompts::Asked& asked : prompts->Requests())
            if (asked.messageKind == Prompts::MessageKind::Question)
                return asked.text;
        return QString();
    }

    static void ExpectFailed(const VESK::IsoItem* item)
    {
        EXPECT_TRUE(item->IsFailed());
        EXPECT_FALSE(item->IsChecked());
        EXPECT_EQ(item->background(VESK::NameColumn).color(), QColor(255, 0, 0));
    }

    static void ExpectGood(const VESK::IsoItem* item)
    {
        EXPECT_FALSE(item->IsFailed());
        EXPECT_TRUE(item->IsChecked());
        EXPECT_EQ(item->background(VESK::NameColumn).color(), QColor(255, 255, 255));
        EXPECT_EQ(item->text(VESK::LimitColumn), itemText("InLimited"));
        EXPECT_EQ(item->background(VESK::LimitColumn).color(), QColor(0, 255, 0));
        EXPECT_TRUE(item->toolTip(VESK::NameColumn).isEmpty());
    }
};

// The header made an empty red item of its own that said nothing and that Generate NC asked
// about; and the arc's message counted the lines of the item's text, made without "%" and blank
// lines ("Line 5" for the file's line 23).
TEST_F(ImportedItems, AHeaderMakesNoItemAndTheBadLineIsNamedAsTheFileHasIt)
{
    Import({folder.Write("cam/OP20.NC", kTwoPrograms)});

    ASSERT_EQ(Top()->childCount(), 2);
    VESK::IsoItem* first = Item(0);
    VESK::IsoItem* second = Item(1);
    ExpectGood(first);
    EXPECT_EQ(first->Tool, tool);
    EXPECT_TRUE(first->sourceCodeString.startsWith("(PART: BRACKET-7)\n"));
    EXPECT_EQ(first->sourceFirstLine, 1);
    ExpectFailed(second);
    EXPECT_EQ(second->sourceFirstLine, 17);

    const QString line =
        QStringLiteral("Line 23 of OP20.NC (line 7 of the item's program): %1").arg(kBadArc);
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors().front().contains(line)) << qPrintable(Errors().front());
    // Over the red row, and where Generate NC names the items it leaves out.
    EXPECT_EQ(second->toolTip(VESK::NameColumn), Errors().front());
    EXPECT_EQ(second->toolTip(VESK::ToolColumn), Errors().front());
    const QString question = GenerateQuestion();
    EXPECT_TRUE(question.contains(second->ShownLabel() + "\n")) << qPrintable(question);
    EXPECT_TRUE(question.contains("\n    " + line + "\n")) << qPrintable(question);
    EXPECT_FALSE(question.contains(first->ShownLabel()));
}

// Where the program begins in its file decides the line named: the file's line, with the item's
// own line beside it when they differ.
TEST_F(ImportedItems, TheLineNamedIsTheFilesWhereverTheProgramBegins)
{
    const struct
    {
        const char* name;
        const char* file;
        QString content;
        const char* line;
    } cases[] = {
        {"a program without tape marks", "plain.nc",
         "G0 X0 Y0 Z50 C0 A0\nG1 Z1 F1200\nG1 X30 F3000\nG2 X130 Y0 R5\n",
         "Line 4 of plain.nc: G2 X130 Y0 R5"},
        {"after the tape mark and blank lines", "taped.nc",
         "%\n\n\n(T1 D10)\nG0 X0 Y0 Z50 C0 A0\n\nG1 Z1 F1200\nG1 X30 F3000\ng2 x130 y0 r5\n%\n",
         "Line 9 of taped.nc (line 6 of the item's program): g2 x130 y0 r5"},
        {"in the second program of a file", "OP20.NC", QString::fromLatin1(kTwoPrograms),
         "Line 23 of OP20.NC (line 7 of the item's program): G2 X130 Y0 R5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Top()->RemoveAllItems();
        prompts->Clear();
        Import({folder.Write(QStringLiteral("cam/%1").arg(QLatin1String(c.file)),
                             c.content.toUtf8())});
        ASSERT_GE(Top()->childCount(), 1);
        ExpectFailed(Item(Top()->childCount() - 1));
        ASSERT_EQ(Errors().size(), 1);
        EXPECT_TRUE(Errors().front().contains(QLatin1String(c.line)))
            << qPrintable(Errors().front());
    }
}

// The item keeps where its program stands in its file in the project, under a key of its own:
// saved and opened again, the message names the same line; a project of an earlier version,
// without the key, names the line of the item's text, as does a key of no whole line.
TEST_F(ImportedItems, WhereTheProgramStandsIsSavedAndOlderProjectsNameTheTextsLine)
{
    Import({folder.Write("cam/OP20.NC", kTwoPrograms)});
    ASSERT_EQ(Top()->childCount(), 2);
    const QJsonObject saved = tree->Save();
    const QJsonObject object = Item(1)->ToJsonObject();
    EXPECT_EQ(object.value("sourceFirstLine").toInt(), 17);
    // The item that failed while it took part in the job is saved as taking part.
    EXPECT_TRUE(object.value("checkState").toBool());
    // A program that stands in no file writes no such key.
    Item(0)->sourceFirstLine = 0;
    EXPECT_FALSE(Item(0)->ToJsonObject().contains("sourceFirstLine"));

    // Opened again: the gathered box names the file's line.
    prompts->Clear();
    tree->Load(saved, false);
    ASSERT_EQ(Top()->childCount(), 2);
    EXPECT_EQ(Item(1)->sourceFirstLine, 17);
    ExpectFailed(Item(1));
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_TRUE(prompts->Requests().front().text.contains(
        QStringLiteral("Line 23 of OP20.NC (line 7 of the item's program): %1").arg(kBadArc)))
        << qPrintable(prompts->Requests().front().text);

    const struct
    {
        const char* name;
        QJsonValue firstLine; // undefined: no key
    } older[] = {{"no key", QJsonValue(QJsonValue::Undefined)},
                 {"a negative line", -3},
                 {"a line of no whole number", 1.5},
                 {"a text", "17"},
                 {"beyond any file", 1e12}};
    for (const auto& c : older) {
        SCOPED_TRACE(c.name);
        QJsonObject read = object;
        read.remove("sourceFirstLine");
        if (!c.firstLine.isUndefined())
            read.insert("sourceFirstLine", c.firstLine);
        auto* item = new VESK::IsoItem(Top());
        item->Set(read);
        EXPECT_EQ(item->sourceFirstLine, 0);
        prompts->Clear();
        item->doIt();
        ASSERT_EQ(Errors().size(), 1);
        EXPECT_TRUE(Errors().front().contains(QStringLiteral("\nLine 7: %1\n").arg(kBadArc)))
            << qPrintable(Errors().front());
        delete item;
    }
}

// Mended in its editor, an item stood red and unchecked until the user checked it: it now shows
// what its last conversion gave, and takes part in the job again as an import of a good program
// would. An item the user had unchecked while it was good keeps the user's choice.
TEST_F(ImportedItems, AnItemMendedInItsEditorIsCheckedAndGreenAgain)
{
    Import({folder.Write("cam/OP20.NC", kTwoPrograms)});
    ASSERT_EQ(Top()->childCount(), 2);
    VESK::IsoItem* second = Item(1);
    ExpectFailed(second);
    second->OpenEditor();
    VESK::IsoEditor* editor = VESK::IsoEditor::getInstance();
    ASSERT_EQ(editor->GetItem(), second);

    // Applied unchanged, the program still stands in its file.
    editor->ApplyButton()->click();
    EXPECT_EQ(second->sourceFirstLine, 17);
    ExpectFailed(second);

    QString fixed = editor->SourceEdit()->toPlainText();
    fixed.replace(QLatin1String(kBadArc), QStringLiteral("G2 X130 Y0 R50"));
    editor->SourceEdit()->setPlainText(fixed);
    editor->ApplyButton()->click();
    ExpectGood(second);
    EXPECT_TRUE(second->IsEnabled());
    // Edited, the program is the file's no longer: its messages name the lines of its text.
    EXPECT_EQ(second->sourceFirstLine, 0);
    prompts->Clear();
    QString broken = editor->SourceEdit()->toPlainText();
    broken.replace(QStringLiteral("R50"), QStringLiteral("R4"));
    editor->SourceEdit()->setPlainText(broken);
    editor->ApplyButton()->click();
    ExpectFailed(second);
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors().front().contains("\nLine 7: G2 X130 Y0 R4\n"))
        << qPrintable(Errors().front());
    EXPECT_TRUE(second->IsEnabled());

    // Unchecked by the user while good, then broken and mended: it stays unchecked, but no
    // longer red.
    VESK::IsoItem* first = Item(0);
    first->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    first->OpenEditor();
    const QString good = editor->SourceEdit()->toPlainText();
    QString firstBroken = good;
    firstBroken.replace(QStringLiteral("G3 X50 Y10 R10"), QStringLiteral("G3 X50 Y10 R1"));
    editor->SourceEdit()->setPlainText(firstBroken);
    editor->ApplyButton()->click();
    EXPECT_TRUE(first->IsFailed());
    EXPECT_EQ(first->background(VESK::NameColumn).color(), QColor(255, 0, 0));
    EXPECT_FALSE(first->IsEnabled());
    editor->SourceEdit()->setPlainText(good);
    editor->ApplyButton()->click();
    EXPECT_FALSE(first->IsFailed());
    EXPECT_FALSE(first->IsChecked());
    EXPECT_EQ(first->background(VESK::NameColumn).color(), QColor(255, 255, 0));
    EXPECT_TRUE(first->toolTip(VESK::NameColumn).isEmpty());
}

// Saved failed, the item that took part in the job does so again once mended after the project
// is opened again; one the user had left out stays out.
TEST_F(ImportedItems, AFailedItemOfAnOpenedProjectIsCheckedOnceMended)
{
    Import({folder.Write("cam/OP20.NC", kTwoPrograms)});
    ASSERT_EQ(Top()->childCount(), 2);
    const QJsonObject saved = tree->Save();
    prompts->Clear();
    tree->Load(saved, false);
    VESK::IsoItem* second = Item(1);
    ExpectFailed(second);
    second->sourceCodeString.replace(QLatin1String(kBadArc), QStringLiteral("G2 X130 Y0 R50"));
    RegenerationBatch::Regenerate(second);
    ExpectGood(second);

    // Left out by the user before it failed: saved so, it stays out once mended.
    second->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    second->sourceCodeString.replace(QStringLiteral("R50"), QStringLiteral("R5"));
    RegenerationBatch::Regenerate(second);
    EXPECT_TRUE(second->IsFailed());
    const QJsonObject leftOut = tree->Save();
    tree->Load(leftOut, false);
    second = Item(1);
    ExpectFailed(second);
    EXPECT_FALSE(second->IsEnabled());
    second->sourceCodeString.replace(QLatin1String(kBadArc), QStringLiteral("G2 X130 Y0 R50"));
    RegenerationBatch::Regenerate(second);
    EXPECT_FALSE(second->IsFailed());
    EXPECT_FALSE(second->IsChecked());
}

// A file of nothing but comments gives one item that says why it has no code: no red item
// without a word.
TEST_F(ImportedItems, AFileThatMovesNothingGivesAnItemThatSaysWhy)
{
    Import({folder.Write("cam/notes.nc", "(SETUP SHEET ONLY)\n%\n(NO PROGRAM)\nM30\n%\n")});
    ASSERT_EQ(Top()->childCount(), 1);
    VESK::IsoItem* item = Item(0);
    ExpectFailed(item);
    EXPECT_FALSE(item->FailureMessage().isEmpty());
    EXPECT_EQ(item->toolTip(VESK::NameColumn), item->FailureMessage());
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_EQ(Errors().front(), item->FailureMessage());
}

} // namespace
