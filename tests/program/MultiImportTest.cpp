// The multi-file ISO import dialog: sections of the files as rows with their matched tools, the
// coordinate system handed to the selected rows, removal, the order of the rows at Accept, and
// the import bound to the top item it was opened for.
#include "JobTreeTestSupport.h"

#include "GetToolWidget.h"
#include "JobWindows.h"
#include "LanguageReader.h"
#include "MultiImportIsoCode.h"
#include "OperationWizard.h"
#include "ParaReader.h"
#include "ProgramTreeKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

// Drives the multi-file import dialog through its buttons, boxes and rows, while prompts stands in
// for the file dialog and records what the user would have been asked or told. Most tests make the
// dialog directly from a list of coordinate system ids and read the result back from its rows or
// its signal. The later ones open it through JobWindows, where accepted rows become items of a top
// item, and end by checking the tool picker of the same tree. Expected labels are looked up by key
// here, so they follow the language texts in use.
QString importText(const char* key)
{
    return VESK::Tr(QStringLiteral("MultiImportIsoCode"), QLatin1String(key));
}

// A CAM system's file of one operation: the tool in the first comment.
QByteArray operation(const char* toolLine, double x)
{
    // A bare % at a line end is no place marker, so arg leaves the program's % lines alone. The
    // two X values lie 20 apart: x = 10 gives X10 and X30. The tool line goes in first, so it must
    // hold no marker such as %2 itself, or the next arg would fill it.
    return QStringLiteral("%\n(%1)\nG90 G17\nG0 X%2 Y10 Z50 C0 A0\nG1 Z2 F1200\nG1 X%3 F3000\n"
                          "G0 Z50\nM30\n%\n")
        .arg(QLatin1String(toolLine))
        .arg(x)
        .arg(x + 20)
        .toLatin1();
}

// Two installed tools are enough to tell a matched tool from an inherited one and to see a choice
// change.
class MultiImport : public JobTreeTest
{
protected:
    // The order of installation matters: the mill is entry 0 of the tool boxes and the tool that a
    // section without keys inherits, the drill is entry 1. The mill's diameter is slightly off the
    // 10 the files state, so a match must not ask for equal numbers.
    void SetUp() override
    {
        JobTreeTest::SetUp();
        BuildTree(FiveAxisMachine());
        mill = Install(1, 3);
        mill->Diameter = 10.005f;
        drill = Install(2, 4);
        drill->Diameter = 8.5f;
    }

    // Rows for the files, through the import button.
    void ImportFiles(MultiImportIsoCode& dialog, const QStringList& files)
    {
        // The answer has to be waiting before the click, because the dialog asks for its files
        // during it. That question is itself recorded: after one import, one request means no
        // message was shown and two mean a warning followed.
        prompts->AnswerFiles(files);
        dialog.ImportButton()->click();
    }

    // Counts rows as they stand now, so the same index can mean another section after a move or
    // removal. An index out of range gives null.
    QTreeWidgetItem* Row(MultiImportIsoCode& dialog, int i) const
    {
        return dialog.TopItem()->child(i);
    }

    static QStringList FileNames(const QList<IsoCodeStringStruct>& rows)
    {
        QStringList names;
        for (const IsoCodeStringStruct& row : rows)
            names << row.FileName;
        return names;
    }

    ToolData* mill = nullptr;
    ToolData* drill = nullptr;
};

TEST_F(MultiImport, EverySectionOfEveryFileBecomesARowWithItsTool)
{
    // The ids are the choices of the coordinate system boxes, in this order; new rows start with
    // the first, 0.
    MultiImportIsoCode dialog({0, 3});
    EXPECT_EQ(dialog.SectionTree()->columnCount(), 6);
    EXPECT_EQ(dialog.TopItem()->text(0), importText("TopItem"));
    // Two operations in one file, each between its own % lines, must come out as two rows with the
    // same file name and path.
    const QString both = folder.Write(
        "cam/OP20.contour.NC", operation("TD=10 SpindleNo=1 ToolNumber=3 - END MILL D10", 10) +
                                   operation("TD=8.5 SpindleNo=1 ToolNumber=4 - DRILL D8.5", 40));
    const QString plain = folder.Write("cam/op30.nc", "G0 X5 Y5 Z50\nG1 Z0 F500\nM30\n");
    const QString empty = folder.Write("cam/empty.NC", "\n  \n");
    ImportFiles(dialog, {both, empty, plain});

    // Two sections from the first file, none from the empty one, one from the plain one.
    ASSERT_EQ(dialog.TopItem()->childCount(), 3);
    EXPECT_TRUE(dialog.TopItem()->isExpanded());
    const QList<IsoCodeStringStruct> rows = dialog.Rows();
    // The name stops at the first dot: "OP20.contour.NC" becomes "OP20", not "OP20.contour".
    EXPECT_EQ(FileNames(rows), (QStringList{"OP20", "OP20", "op30"}));
    EXPECT_EQ(rows[0].ToolText, mill->GetDescription());
    EXPECT_TRUE(rows[0].ToolMatched);
    EXPECT_EQ(rows[1].ToolText, drill->GetDescription());
    EXPECT_TRUE(rows[1].ToolMatched);
    // The % lines separate the sections and belong to neither, so a row's code begins with its
    // tool comment.
    EXPECT_FALSE(rows[1].IsoCode.contains('%'));
    EXPECT_TRUE(rows[1].IsoCode.startsWith("(TD=8.5"));
    // No keys: the first installed tool, inherited.
    EXPECT_EQ(rows[2].ToolText, mill->GetDescription());
    EXPECT_FALSE(rows[2].ToolMatched);
    EXPECT_EQ(rows[2].FilePath, plain);
    // The rows show their file, path, tool, coordinate system and how the tool was found.
    QTreeWidgetItem* second = Row(dialog, 1);
    EXPECT_EQ(second->text(1), "OP20");
    EXPECT_EQ(second->text(2), both);
    EXPECT_EQ(second->text(5), importText("ToolMatched"));
    EXPECT_EQ(Row(dialog, 2)->text(5), importText("Inherited"));
    ASSERT_NE(dialog.RowToolCombo(second), nullptr);
    EXPECT_EQ(dialog.RowToolCombo(second)->count(), 2);
    EXPECT_EQ(dialog.RowToolCombo(second)->currentText(), drill->GetDescription());
    EXPECT_EQ(dialog.RowUcsCombo(second)->currentText(), "0");
    for (const IsoCodeStringStruct& row : rows)
        EXPECT_EQ(row.UcsId, 0);
    // An empty file adds nothing and is no error.
    EXPECT_EQ(prompts->Requests().size(), 1u);
}

// At the window's default size every column stands within the list, the last ("Tool match")
// too, whatever folder the files come from: the path gives up its middle (whole in the row's
// tip), the other columns keep what they show.
TEST_F(MultiImport, EveryColumnStandsInTheListAtTheDefaultSize)
{
    const struct
    {
        const char* name;
        const char* folder;
    } cases[] = {
        {"a short folder", "cam"},
        {"a long folder", "customers/northern_fabrication/2024_bracket_family/revision_c/"
                          "finishing_operations/five_axis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MultiImportIsoCode dialog({0, 3});
        dialog.show();
        // Lets the pending show and layout events run; sizes read before that would not be those
        // of the shown window.
        QApplication::processEvents();
        const QString path =
            folder.Write(QLatin1String(c.folder) + "/OP20.contour.NC",
                         operation("TD=10 SpindleNo=1 ToolNumber=3 - END MILL D10", 10));
        ImportFiles(dialog, {path});
        QApplication::processEvents();
        // This local hides the fixture's program tree; the widths below are those of the dialog's
        // list.
        const QTreeWidget* tree = dialog.SectionTree();
        const QHeaderView* header = tree->header();
        const int last = tree->columnCount() - 1;
        // Left edge plus width is the right edge of the last column, which must not lie beyond the
        // visible area.
        EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last),
                  tree->viewport()->width());
        const QFontMetrics metrics(tree->font());
        // The column must hold both its heading and its longest checked entry, so the wider of the
        // two counts.
        EXPECT_GE(header->sectionSize(last),
                  qMax(header->sectionSizeHint(last),
                       metrics.horizontalAdvance(importText("ToolMatched"))));
        EXPECT_GE(header->sectionSize(1), metrics.horizontalAdvance(QStringLiteral("OP20")));
        EXPECT_EQ(Row(dialog, 0)->toolTip(2), path);
        EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways";
    }
}

TEST_F(MultiImport, FilesThatCannotBeReadAreNamedAndLeftOut)
{
    MultiImportIsoCode dialog({0});
    const QString good = folder.Write("cam/good.NC", operation("TD=10", 0));
    // Only the path is made, no file is written. It is passed ahead of the good file to show that
    // a failure does not end the import.
    const QString missing = folder.FilePath("cam/gone.NC");
    ImportFiles(dialog, {missing, good});
    EXPECT_EQ(dialog.TopItem()->childCount(), 1);
    ASSERT_EQ(prompts->Requests().size(), 2u);
    const RecordingPrompts::Asked& warning = prompts->Requests().back();
    EXPECT_EQ(warning.messageKind, Prompts::MessageKind::Warning);
    EXPECT_TRUE(warning.text.startsWith(importText("ReadErrorMsg")));
    EXPECT_TRUE(warning.text.contains(missing));
    EXPECT_FALSE(warning.text.contains(good));
}

TEST_F(MultiImport, ControlCharactersAreLeftOutAndTheirLinesNamed)
{
    MultiImportIsoCode dialog({0});
    QByteArray bytes = operation("TD=10", 0);
    // The control character goes right behind "G90", into the third line of the file, after the %
    // line and the tool comment.
    bytes.insert(bytes.indexOf("G90") + 3, '\0');
    const QString withNul = folder.Write("cam/nul.NC", bytes);
    ImportFiles(dialog, {withNul});
    const QList<IsoCodeStringStruct> rows = dialog.Rows();
    ASSERT_EQ(rows.size(), 1);
    // The whole program, the control character left out.
    EXPECT_EQ(rows[0].IsoCode,
              "(TD=10)\nG90 G17\nG0 X0 Y10 Z50 C0 A0\nG1 Z2 F1200\nG1 X20 F3000\nG0 Z50\nM30");
    ASSERT_EQ(prompts->Requests().size(), 2u);
    const RecordingPrompts::Asked& warning = prompts->Requests().back();
    EXPECT_EQ(warning.messageKind, Prompts::MessageKind::Warning);
    EXPECT_TRUE(warning.text.startsWith(importText("ControlCharactersMsg")));
    // The line number counts the file's own lines, the leading % included: it is 3, although the
    // same line is the second one in the row's code.
    EXPECT_TRUE(warning.text.contains(QDir::toNativeSeparators(withNul) + ": 3"));
}

TEST_F(MultiImport, TheFileDialogStartsInTheDefaultFolderOrTheCurrentOne)
{
    MultiImportIsoCode dialog({0});
    // Cancelling still leaves a recorded request, whose text is the folder the dialog would have
    // started in.
    prompts->AnswerCancel();
    dialog.ImportButton()->click();
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().kind, "opens");
    EXPECT_EQ(prompts->Requests().front().title, importText("Title"));
    EXPECT_EQ(prompts->Requests().front().text, QDir::currentPath());
    EXPECT_EQ(dialog.TopItem()->childCount(), 0);

    {
        // The reader lives only in this block, so it is gone before the dialog looks up the folder
        // again.
        ParaReader reader;
        ASSERT_TRUE(
            reader.Write(QStringLiteral("MainInterface/DefaultPath"), folder.FilePath("cam")));
    }
    // Drops the first request, so that front() below is the one of the second click.
    prompts->Clear();
    dialog.ImportButton()->click();
    EXPECT_EQ(prompts->Requests().front().text, folder.FilePath("cam"));
}

TEST_F(MultiImport, TheDialogsCoordinateSystemGoesToTheSelectedRowsAndLaterOnes)
{
    // With these ids, index 1 of a coordinate system box means 3 and index 2 means 7.
    MultiImportIsoCode dialog({0, 3, 7});
    ImportFiles(dialog, {folder.Write("a.NC", operation("TD=10", 0)),
                         folder.Write("b.NC", operation("TD=10", 10)),
                         folder.Write("c.NC", operation("TD=10", 20))});
    // Nothing selected: rows already there keep theirs.
    dialog.UcsCombo()->setCurrentIndex(1);
    for (const IsoCodeStringStruct& row : dialog.Rows())
        EXPECT_EQ(row.UcsId, 0);

    Row(dialog, 0)->setSelected(true);
    Row(dialog, 2)->setSelected(true);
    // Rows 0 and 2 are selected and go to 7; row 1 keeps 0. Both the stored section and the box
    // shown for it have to follow.
    dialog.UcsCombo()->setCurrentIndex(2);
    EXPECT_EQ(MultiImportIsoCode::RowData(Row(dialog, 0)).UcsId, 7);
    EXPECT_EQ(MultiImportIsoCode::RowData(Row(dialog, 1)).UcsId, 0);
    EXPECT_EQ(MultiImportIsoCode::RowData(Row(dialog, 2)).UcsId, 7);
    EXPECT_EQ(dialog.RowUcsCombo(Row(dialog, 0))->currentText(), "7");
    EXPECT_EQ(dialog.RowUcsCombo(Row(dialog, 1))->currentText(), "0");
    EXPECT_EQ(dialog.RowUcsCombo(Row(dialog, 2))->currentText(), "7");

    // A row's own box: every selected row takes its choice, and so does that row.
    dialog.RowUcsCombo(Row(dialog, 1))->setCurrentIndex(1);
    for (const IsoCodeStringStruct& row : dialog.Rows())
        EXPECT_EQ(row.UcsId, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialog.RowUcsCombo(Row(dialog, i))->currentText(), "3");

    // Rows imported now take the dialog's choice.
    dialog.SectionTree()->clearSelection();
    ImportFiles(dialog, {folder.Write("d.NC", operation("TD=10", 30))});
    EXPECT_EQ(MultiImportIsoCode::RowData(Row(dialog, 3)).UcsId, 7);
    EXPECT_EQ(dialog.RowUcsCombo(Row(dialog, 3))->currentText(), "7");
}

// Every shown box of the tree is repainted against all its siblings, so boxes for thousands of
// rows made a long import take minutes: the rows in view have their boxes, the others get them
// when they come into view, showing what their sections hold by then.
TEST_F(MultiImport, RowsGetTheirBoxesWhenTheyComeIntoView)
{
    MultiImportIsoCode dialog({0, 3});
    QStringList files;
    // Enough rows that the last is far below the visible part of the list.
    for (int i = 0; i < 120; ++i)
        files << folder.Write(QStringLiteral("parts/P%1.NC").arg(i), operation("TD=8.5", i));
    ImportFiles(dialog, files);
    dialog.show();
    QApplication::processEvents();
    QTreeWidgetItem* first = Row(dialog, 0);
    QTreeWidgetItem* last = Row(dialog, 119);
    // The null checks on the last row below mean something only because the first row, in view,
    // does have its boxes.
    ASSERT_NE(dialog.RowToolCombo(first), nullptr);
    EXPECT_EQ(dialog.RowToolCombo(first)->currentText(), drill->GetDescription());
    EXPECT_EQ(dialog.RowToolCombo(last), nullptr);
    EXPECT_EQ(dialog.RowUcsCombo(last), nullptr);
    // A row out of view takes a choice all the same.
    last->setSelected(true);
    // With no box to carry it, the choice goes into the row's stored section; the box made later
    // has to start from there and show 3.
    dialog.UcsCombo()->setCurrentIndex(1);
    EXPECT_EQ(MultiImportIsoCode::RowData(last).UcsId, 3);

    // Scrolling alone is not enough: the events it raises must run before the row can be expected
    // to have its boxes.
    dialog.SectionTree()->scrollToItem(last);
    QApplication::processEvents();
    ASSERT_NE(dialog.RowToolCombo(last), nullptr);
    ASSERT_NE(dialog.RowUcsCombo(last), nullptr);
    EXPECT_EQ(dialog.RowToolCombo(last)->currentText(), drill->GetDescription());
    EXPECT_EQ(dialog.RowUcsCombo(last)->currentText(), "3");
    // A box made late must also write back: entry 0 is the mill, and the stored section has to
    // change from the drill to it.
    dialog.RowToolCombo(last)->setCurrentIndex(0);
    EXPECT_EQ(MultiImportIsoCode::RowData(last).ToolText, mill->GetDescription());
    ASSERT_NE(dialog.RowToolCombo(first), nullptr) << "a row keeps its boxes";
}

TEST_F(MultiImport, ChoosingAnotherToolChangesOnlyThatRowsTool)
{
    MultiImportIsoCode dialog({0});
    ImportFiles(dialog, {folder.Write("a.NC", operation("TD=10 SpindleNo=1 ToolNumber=3", 0)),
                         folder.Write("b.NC", operation("TD=10 SpindleNo=1 ToolNumber=3", 5))});
    // Entry 1 is the drill. Neither row is selected, and both began with the mill, so a change
    // that spread would show in the second row.
    dialog.RowToolCombo(Row(dialog, 0))->setCurrentIndex(1);
    const IsoCodeStringStruct first = MultiImportIsoCode::RowData(Row(dialog, 0));
    EXPECT_EQ(first.ToolText, drill->GetDescription());
    // ToolMatched records how the tool was found at reading and is no statement about the present
    // choice, so the text in column 5 stays too.
    EXPECT_TRUE(first.ToolMatched); // as found when read
    EXPECT_EQ(Row(dialog, 0)->text(5), importText("ToolMatched"));
    EXPECT_EQ(MultiImportIsoCode::RowData(Row(dialog, 1)).ToolText, mill->GetDescription());
}

TEST_F(MultiImport, AcceptHandsOverTheRowsInTheOrderTheyStand)
{
    MultiImportIsoCode dialog({0, 3});
    ImportFiles(dialog, {folder.Write("a.NC", operation("TD=10", 0)),
                         folder.Write("b.NC", operation("TD=8.5", 10)),
                         folder.Write("c.NC", operation("TD=10", 20)),
                         folder.Write("d.NC", operation("TD=10", 30))});
    // Moved as a drop moves rows: taken out and put back elsewhere, which takes their boxes.
    QTreeWidgetItem* top = dialog.TopItem();
    // Taking row 2 out and putting it in front turns a, b, c, d into c, a, b, d. The view drops
    // the boxes of a row that is taken out, so RestoreRowWidgets must follow to make them again
    // from the stored section.
    QTreeWidgetItem* moved = top->takeChild(2);
    top->insertChild(0, moved);
    dialog.RestoreRowWidgets();
    ASSERT_NE(dialog.RowToolCombo(moved), nullptr);
    ASSERT_NE(dialog.RowUcsCombo(moved), nullptr);
    // Row 2 is now b, the only file with the drill's diameter, so its box shows whether boxes and
    // sections still belong together.
    EXPECT_EQ(dialog.RowToolCombo(Row(dialog, 2))->currentText(), drill->GetDescription());
    // Removing the selected rows keeps the top item.
    Row(dialog, 3)->setSelected(true);
    // The top item is selected along with d. Only d may go, since the top item is the parent of
    // all the rows.
    top->setSelected(true);
    dialog.RemoveButton()->click();
    ASSERT_EQ(top->childCount(), 3);
    EXPECT_EQ(dialog.SectionTree()->topLevelItem(0), top);

    dialog.show();
    // The spy must be in place before the click, as the signal is sent while Accept is handled.
    QSignalSpy accepted(&dialog, &MultiImportIsoCode::emitIsoList);
    dialog.AcceptButton()->click();
    ASSERT_EQ(accepted.size(), 1);
    const auto list = accepted.front().front().value<QList<IsoCodeStringStruct>>();
    EXPECT_EQ(FileNames(list), (QStringList{"c", "a", "b"}));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(MultiImport, AcceptingAnEmptyListSendsAnEmptyList)
{
    MultiImportIsoCode dialog({0});
    QSignalSpy accepted(&dialog, &MultiImportIsoCode::emitIsoList);
    // Calls the slot directly, without showing the dialog. The signal still comes once, so its
    // receivers have to cope with an empty list.
    dialog.AcceptButtonSlot();
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_TRUE(accepted.front().front().value<QList<IsoCodeStringStruct>>().isEmpty());
}

TEST_F(MultiImport, ADoubleClickShowsASectionsCodeButNotTheTopItems)
{
    MultiImportIsoCode dialog({0});
    const QString file = folder.Write("a.NC", operation("TD=10", 0));
    ImportFiles(dialog, {file});
    // The top item holds no section, so no code window may appear for it.
    dialog.ShowItem(dialog.TopItem(), 0);
    EXPECT_TRUE(dialog.findChildren<QPlainTextEdit*>().isEmpty());
    dialog.ShowItem(Row(dialog, 0), 1);
    const QList<QPlainTextEdit*> shown = dialog.findChildren<QPlainTextEdit*>();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front()->isReadOnly());
    EXPECT_EQ(shown.front()->toPlainText(), MultiImportIsoCode::RowData(Row(dialog, 0)).IsoCode);
    // The title is the whole path, not the short name of the row, which files from different
    // folders could share.
    EXPECT_EQ(shown.front()->window()->windowTitle(), file);
}

TEST_F(MultiImport, ToolsRemovedWhileTheDialogIsOpenLeaveRowsWithoutATool)
{
    MultiImportIsoCode dialog({0});
    // The dialog was made while both tools were installed. The import must use the library as it
    // is at reading time, so even a section whose keys named the mill stays without a tool.
    VESK::ToolsManager::getInstance()->RemoveInstalledTools();
    ASSERT_TRUE(VESK::ToolsManager::getInstance()->GetInstalledTools().isEmpty());
    ImportFiles(dialog, {folder.Write("a.NC", operation("TD=10 SpindleNo=1 ToolNumber=3", 0))});
    ASSERT_EQ(dialog.TopItem()->childCount(), 1);
    const IsoCodeStringStruct row = MultiImportIsoCode::RowData(Row(dialog, 0));
    EXPECT_TRUE(row.ToolText.isEmpty());
    EXPECT_FALSE(row.ToolMatched);
    EXPECT_EQ(Row(dialog, 0)->text(5), importText("Inherited"));
    EXPECT_EQ(dialog.RowToolCombo(Row(dialog, 0))->count(), 0);
}

// ---- into the job tree
// ---------------------------------------------------------------------------

MultiImportIsoCode* openImport()
{
    // Qt also lists hidden windows here, and an accepted dialog can live on until its deferred
    // deletion, so only a visible one counts as open.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<MultiImportIsoCode*>(window); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST_F(MultiImport, TheImportGoesToTheTopItemItWasOpenedForWhateverIsCurrentLater)
{
    JobWindows::Install();
    // A job in G54 already, and an item there current when the user accepts.
    FakeItem* existing = AddFake(Top("G54"));
    // Opens the import for G55 and makes G55 the current item, as the next check shows.
    tree->OperationWizardSlot(0, QStringLiteral("G55"));
    EXPECT_EQ(tree->currentItem(), Top("G55"));
    MultiImportIsoCode* dialog = openImport();
    ASSERT_NE(dialog, nullptr);
    ImportFiles(*dialog, {folder.Write("a.NC", operation("TD=10 SpindleNo=1 ToolNumber=3", 0)),
                          folder.Write("b.NC", operation("TD=8.5 SpindleNo=1 ToolNumber=4", 10))});
    // Moves the current item into G54 while the import is open. If Accept went by the current
    // item, both sections would land there.
    tree->setCurrentItem(existing);
    dialog->AcceptButton()->click();

    ASSERT_EQ(Top("G55")->childCount(), 2);
    EXPECT_EQ(Top("G54")->childCount(), 1);
    // The casts check nothing. They rely on the count asserted above and on imported sections
    // becoming ISO items.
    auto* first = static_cast<VESK::IsoItem*>(Top("G55")->child(0));
    auto* second = static_cast<VESK::IsoItem*>(Top("G55")->child(1));
    EXPECT_EQ(first->sourceCodeName, "a");
    EXPECT_EQ(first->Tool, mill);
    EXPECT_EQ(second->Tool, drill);
    EXPECT_FALSE(second->IsoCode.isEmpty());
    EXPECT_EQ(second->WCSName, "G55");
    // No event loop runs in the test, so windows left for deferred deletion are really deleted
    // only when these events are sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openImport(), nullptr);
}

TEST_F(MultiImport, AnImportAcceptedAfterItsTopItemWentGoesNowhere)
{
    MultiImportIsoCode* dialog = JobWindows::OpenMultiImport(Top("G54"));
    ASSERT_NE(dialog, nullptr);
    ImportFiles(*dialog, {folder.Write("a.NC", operation("TD=10", 0))});
    // Deletes the top item along with the tree while the dialog still has a row for it. The dialog
    // is a window of its own and survives; Accept then has to close it without touching the item.
    tree.reset();
    dialog->AcceptButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MultiImport, ADoubleClickIntoTheEmptyTreeOpensTheWizardAndItsChoiceTheImport)
{
    JobWindows::Install();
    // The size is fixed so that the click at y = 550 falls below the few rows of the tree, into
    // its empty part.
    tree->resize(400, 600);
    tree->show();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(10, 550));
    const QList<OperationWizard*> wizards = tree->findChildren<OperationWizard*>();
    ASSERT_EQ(wizards.size(), 1);
    EXPECT_TRUE(wizards.front()->isVisible());
    EXPECT_TRUE(wizards.front()->isWindow());
    // Accepted as it opens; the import that follows is for G54, as the item count at the end
    // shows.
    wizards.front()->AcceptButton()->click();
    // The wizard is gone once its choice is made; the import window it opened stays, a window
    // of its own.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tree->findChildren<OperationWizard*>().isEmpty());
    MultiImportIsoCode* dialog = openImport();
    ASSERT_NE(dialog, nullptr);
    // Without a parent, the import window is not deleted along with the wizard or the tree.
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_EQ(dialog->UcsCombo()->count(), Top("G54")->GetUserCoordinateSystemIds().size());
    ImportFiles(*dialog, {folder.Write("a.NC", operation("TD=10", 0))});
    dialog->AcceptButton()->click();
    EXPECT_EQ(Top("G54")->childCount(), 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tree->findChildren<OperationWizard*>().isEmpty());
}

// ---- the tool picker of the program tree ----------------------------------------------------

VESK::GetToolWidget* openPicker()
{
    // Looks only for a visible picker, since a closed one may still be listed until it is deleted.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* picker = qobject_cast<VESK::GetToolWidget*>(window);
            picker && picker->isVisible())
            return picker;
    return nullptr;
}

TEST_F(MultiImport, TheToolColumnOpensThePickerAndItsChoiceGoesToTheItemStillThere)
{
    JobWindows::Install();
    FakeItem* item = AddFake(Top());
    // Sets the tool without regenerating, so the log is still empty when the picker opens and the
    // single entry expected below can come only from the choice.
    item->SetTool(mill, false);
    tree->ItemDoubleClicked(item, VESK::ToolColumn);
    VESK::GetToolWidget* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isModal());
    EXPECT_EQ(picker->ToolCombo()->currentText(), mill->GetDescription());
    picker->ToolCombo()->setCurrentText(drill->GetDescription());
    picker->AcceptButton()->click();
    EXPECT_EQ(item->Tool, drill);
    EXPECT_EQ(FakeItem::Log(), QStringList{item->Name});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The item goes while the picker is open: the choice comes to nothing.
    tree->ItemDoubleClicked(item, VESK::ToolColumn);
    picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // Deleting the item also takes it out of the tree. The pointer is dead from here on, so the
    // test can look only at the log, where a regeneration would leave a name.
    delete item;
    FakeItem::Log().clear();
    picker->AcceptButton()->click();
    EXPECT_TRUE(FakeItem::Log().isEmpty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The import dialog takes no more sections than its top item can hold (the bound is made small
// here): it stops reading there and says how many of the chosen files were not taken whole.
TEST_F(MultiImport, TheDialogTakesNoMoreSectionsThanATopItemHolds)
{
    // The bound outlives this test, so it is put back by a destructor, which also runs when a
    // failed ASSERT leaves the test early. Otherwise later tests in the same process would keep
    // the bound of 3.
    struct Restore
    {
        ~Restore() { ProgramTreeKeys::SetMaxItemsForTesting(0, 0); }
    } restore;
    ProgramTreeKeys::SetMaxItemsForTesting(3, 0);
    MultiImportIsoCode dialog({0});
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << folder.Write(QStringLiteral("P%1.NC").arg(i), operation("TD=10", i));
    ImportFiles(dialog, files);
    EXPECT_EQ(FileNames(dialog.Rows()), (QStringList{"P0", "P1", "P2"}));
    ASSERT_EQ(prompts->Requests().size(), 2u); // the file dialog, then the warning
    // The numbers are the bound, the files not taken whole and the files chosen: with one section
    // in each of 5 files and room for 3, 2 are left over.
    EXPECT_EQ(prompts->Requests().back().text,
              importText("TooManySectionsErrorMsg").arg(3).arg(2).arg(5));
    EXPECT_TRUE(prompts->Requests().back().text.contains("at most 3 items"));
    // Full: a further import reads nothing.
    ImportFiles(dialog, {folder.Write("P5.NC", operation("TD=10", 5))});
    EXPECT_EQ(dialog.TopItem()->childCount(), 3);
}
