/*
 * Drives the tool library window through its actions, signals and direct calls, and checks its two
 * lists, the observers, the prompts and toollib.json. The window is one process-wide object that
 * reads the file when it is first asked for, so a test writes the file before touching the window,
 * or resets the manager to have it read again. CopyTo moves values between the lists according to
 * where the selected rows are. Changes to the installed list are told to the observers, while
 * changes to the library are written to disk at once. The last part makes reads and writes fail to
 * show that no library content is lost.
 */
#include "ToolsManager.h"

#include "AtomicFile.h"
#include "KilledWriter.h"
#include "LogCapture.h"
#include "ProgramFolder.h"
#include "ToolEditor.h"
#include "ToolLibraryFile.h"
#include "ToolTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonDocument>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Going through ToolData's own writer gives a complete entry with defaults for the rest, so a test
// can spoil a single key afterwards and know that it is the only thing wrong.
QJsonObject toolObject(int index, float diameter = 10, const QString& installation = "A")
{
    ToolData tool;
    tool.Index = index;
    tool.Diameter = diameter;
    tool.InstallationName = installation;
    return tool.ToJsonObject();
}

// The rows are ToolData objects that are tree items at the same time and belong to the window.
// Pointers to them are dead after ResetForTesting(), so tests fetch them again.
class ToolLibraryWindow : public ToolFolderTest
{
protected:
    using Manager = VESK::ToolsManager;

    // Writes toollib.json with one "tool<N>" entry per object, in the given order.
    void WriteLibrary(const QList<QJsonObject>& tools)
    {
        // The version sits beside the tools as one more key, which is why size checks on a saved
        // file add one to the number of tools. The number in "tool<N>" is the position in the
        // list, not the tool's Index.
        QJsonObject file{{"version", "3.3.0.5"}};
        for (int i = 0; i < tools.size(); ++i)
            file.insert(QStringLiteral("tool%1").arg(i), tools[i]);
        folder.Write("toollib.json", QJsonDocument(file).toJson());
    }

    // The first call after a reset creates the window and reads the library, so the file has to be
    // in place by then. Library() and Installed() go through here too.
    Manager* Window() { return Manager::getInstance(); }
    QTreeWidgetItem* Library() { return Window()->GetLibraryTopItem(); }
    QTreeWidgetItem* Installed() { return Window()->GetInstalledTopItem(); }

    // The cast is unchecked: it holds for the children of the two top items, but not for the top
    // items themselves.
    static ToolData* Row(QTreeWidgetItem* top, int i)
    {
        return static_cast<ToolData*>(top->child(i));
    }

    // Lists the rows in displayed order, so comparisons with it check the order as well as the
    // content.
    static std::vector<int> Indices(QTreeWidgetItem* top)
    {
        std::vector<int> result;
        for (int i = 0; i < top->childCount(); ++i)
            result.push_back(Row(top, i)->Index);
        return result;
    }

    // Reads the text shown in the cells, not the tool's fields, and so also catches a row whose
    // text was not refreshed.
    static std::vector<QString> Column(QTreeWidgetItem* top, int column)
    {
        std::vector<QString> result;
        for (int i = 0; i < top->childCount(); ++i)
            result.push_back(top->child(i)->text(column));
        return result;
    }

    // The old selection is cleared first, since otherwise the rows of an earlier step would still
    // be selected and be acted on again.
    void Select(const QList<QTreeWidgetItem*>& rows)
    {
        Window()->GetTreeWidget()->clearSelection();
        for (QTreeWidgetItem* row : rows)
            row->setSelected(true);
        // NoUpdate moves the current row without touching the selection. The plain
        // setCurrentItem() would reduce a selection of several rows to this one.
        if (!rows.isEmpty())
            Window()->GetTreeWidget()->setCurrentItem(rows.first(), 0,
                                                      QItemSelectionModel::NoUpdate);
    }

    // Installs copies of the library rows with these indices.
    void InstallFromLibrary(const QList<int>& indices)
    {
        // Each index must exist in the library, as the rows found are selected without a check.
        QList<QTreeWidgetItem*> rows;
        for (int index : indices)
            rows << Window()->FindToolByIndex(index, Library());
        Select(rows);
        Window()->CopyTo();
    }

    int Warnings(const QString& text)
    {
        // Each matching request adds 1, since the condition is a bool. Questions are left out by
        // the kind, and requests made before the last prompts->Clear() no longer count.
        int count = 0;
        for (const RecordingPrompts::Asked& asked : prompts->Requests())
            count += asked.kind == "message" && asked.text.contains(text);
        return count;
    }
};

} // namespace

TEST_F(ToolLibraryWindow, RowsOfTheLibraryFileAppearSortedByIndex)
{
    // The file order 5, 1, 3 differs from the Index order, so the rows can come out sorted only if
    // loading sorts them.
    WriteLibrary({toolObject(5), toolObject(1), toolObject(3)});
    EXPECT_EQ(Indices(Library()), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(Installed()->childCount(), 0);
    EXPECT_EQ(Library()->text(0), QStringLiteral("Tool library"));
    EXPECT_EQ(Installed()->text(0), QStringLiteral("Installed tools"));
    EXPECT_EQ(Library()->type(), VESK::kToolTopItemType);
    EXPECT_FALSE(Installed()->flags() & Qt::ItemIsSelectable);
    QTreeWidget* tree = Window()->GetTreeWidget();
    EXPECT_EQ(tree->columnCount(), 13);
    EXPECT_EQ(tree->headerItem()->text(3), QStringLiteral("Diameter"));
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(Window()->LibraryLoadFailed());
    EXPECT_TRUE(prompts->Requests().empty());
}

TEST_F(ToolLibraryWindow, NewToolTakesTheFirstFreeIndexOfTheLibrary)
{
    // A gap is filled, as {0, 2} gives 1, but numbers below the lowest index are not offered: {3,
    // 4} gives 5 and not 0.
    const struct
    {
        QList<int> library;
        int expected;
    } cases[] = {{{}, 0}, {{0, 1, 2}, 3}, {{0, 2}, 1}, {{3, 4}, 5}};
    for (const auto& c : cases) {
        QList<QJsonObject> tools;
        for (int index : c.library)
            tools << toolObject(index);
        WriteLibrary(tools);
        // Without the reset, the window of the previous case would stay and the file just written
        // would not be read.
        Manager::ResetForTesting();
        // The tool is not in the tree yet: the caller owns it, and it goes away at the end of the
        // pass without having changed the library.
        const std::unique_ptr<ToolData> tool = Window()->NewTool();
        EXPECT_EQ(tool->Index, c.expected);
        EXPECT_EQ(tool->text(0), QString::number(c.expected)) << "its row is filled";
    }
}

TEST_F(ToolLibraryWindow, NewToolIgnoresInstalledTools)
{
    WriteLibrary({toolObject(0)});
    // The installed tool holds index 1, the very number that is free in the library, so a search
    // over both lists would answer 2.
    ToolData installed;
    installed.Index = 1;
    Window()->LoadingProjectTools({{"toolList", QJsonObject{{"tool0", installed.ToJsonObject()}}}});
    EXPECT_EQ(Window()->NewTool()->Index, 1);
}

TEST_F(ToolLibraryWindow, AddingAToolAppendsItAndOpensTheEditorOnIt)
{
    WriteLibrary({toolObject(0), toolObject(1)});
    RecordingObserver observer;
    Window()->RegisterObserver(&observer, "Observer");
    // The spy has to exist before the action is triggered, as it records only the signals sent
    // after its creation.
    QSignalSpy edits(Window(), &Manager::ToolEditRequested);
    Window()->findChild<QAction*>("AddTool")->trigger();
    ASSERT_EQ(Library()->childCount(), 3);
    ToolData* added = Row(Library(), 2);
    EXPECT_EQ(added->Index, 2);
    EXPECT_EQ(Window()->GetTreeWidget()->currentItem(), added);
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).value<ToolData*>(), added);
    EXPECT_EQ(observer.updates, 0) << "library changes are not the observers' business";
    EXPECT_TRUE(Window()->GetInstalledTools().isEmpty());
}

TEST_F(ToolLibraryWindow, HeaderClicksToggleTheOrderWhateverTheColumn)
{
    WriteLibrary({toolObject(0, 9), toolObject(1, 25), toolObject(2, 10)});
    QHeaderView* header = Window()->GetTreeWidget()->header();
    // One direction is shared by all columns and flips with each click. The rows are ascending
    // after loading, so the first click gives descending, and the next one ascending even though
    // it is on another column.
    emit header->sectionClicked(3);
    EXPECT_EQ(Column(Library(), 3), (std::vector<QString>{"25", "10", "9"})) << "descending first";
    emit header->sectionClicked(0);
    EXPECT_EQ(Indices(Library()), (std::vector<int>{0, 1, 2})) << "then ascending";
    emit header->sectionClicked(3);
    // As texts, "9" would come before "25" and "10" in descending order; 25, 10, 9 shows that the
    // values are compared as numbers.
    EXPECT_EQ(Column(Library(), 3), (std::vector<QString>{"25", "10", "9"}));
    emit header->sectionClicked(3);
    EXPECT_EQ(Column(Library(), 3), (std::vector<QString>{"9", "10", "25"})) << "as numbers";
}

TEST_F(ToolLibraryWindow, TextColumnsSortWithQtsOwnOrder)
{
    // Column 8 shows the installation name, the third argument here. Index and diameter cannot
    // produce the expected orders, so the letters must.
    WriteLibrary({toolObject(0, 1, "B"), toolObject(1, 1, "C"), toolObject(2, 1, "A")});
    Window()->HeaderSectionClicked(8); // descending after the first sort
    EXPECT_EQ(Column(Library(), 8), (std::vector<QString>{"C", "B", "A"}));
    Window()->HeaderSectionClicked(8);
    EXPECT_EQ(Column(Library(), 8), (std::vector<QString>{"A", "B", "C"}));
}

TEST(CompareToolItems, NumbersAsNumbersOtherwiseLocaleAware)
{
    // Two numbers compare by value, so -2.5 comes before 1e3; if one side is not a number, both
    // compare as text. Equal values are not before each other, which std::sort requires of its
    // comparator.
    const struct
    {
        const char* a;
        const char* b;
        Qt::SortOrder order;
        bool before;
    } cases[] = {
        {"9", "10", Qt::AscendingOrder, true},     {"10", "9", Qt::AscendingOrder, false},
        {"9", "10", Qt::DescendingOrder, false},   {"10", "9", Qt::DescendingOrder, true},
        {"-2.5", "1e3", Qt::AscendingOrder, true}, {"9", "9", Qt::AscendingOrder, false},
        {"abc", "abd", Qt::AscendingOrder, true},  {"abc", "abd", Qt::DescendingOrder, false},
        {"9", "x", Qt::AscendingOrder, true},      {"9", "x", Qt::DescendingOrder, false},
    };
    for (const auto& c : cases) {
        // The values stand in column 2 with empty texts before them, so a comparison that used
        // another column would find no difference.
        QTreeWidgetItem a({"", "", c.a});
        QTreeWidgetItem b({"", "", c.b});
        EXPECT_EQ(VESK::ToolsManager::CompareToolItems(&a, &b, 2, c.order), c.before)
            << c.a << " " << c.b << " " << c.order;
    }
}

TEST_F(ToolLibraryWindow, CopyingALibraryToolInstallsANewToolAndTellsTheObservers)
{
    WriteLibrary({toolObject(0), toolObject(1)});
    RecordingObserver observer;
    Window()->RegisterObserver(&observer, "Observer");
    QSignalSpy edits(Window(), &Manager::ToolEditRequested);
    // The index has no installed counterpart, so the copy inserts a new tool. The insertion sends
    // one notification and the end of the copy another.
    InstallFromLibrary({1});
    ASSERT_EQ(Indices(Installed()), (std::vector<int>{1}));
    ToolData* installed = Row(Installed(), 0);
    EXPECT_NE(installed, Window()->FindToolByIndex(1, Library())) << "a new tool object";
    EXPECT_EQ(Window()->GetInstalledTools(), QList<ToolData*>{installed});
    EXPECT_EQ(observer.ToolList, QList<ToolData*>{installed});
    EXPECT_EQ(observer.updates, 2) << "once on insertion, once at the end of the copy";
    EXPECT_EQ(edits.count(), 0);
}

TEST_F(ToolLibraryWindow, CopyingOntoAnInstalledIndexOverwritesItsValuesAndNotifiesOnce)
{
    WriteLibrary({toolObject(1, 10)});
    InstallFromLibrary({1});
    ToolData* installed = Row(Installed(), 0);
    // These three values are set on the installed tool so that the test can tell which fields a
    // copy overwrites and which stay with the installed tool.
    installed->ToolTip = SbVec3f(1, 2, 3);
    installed->ChainSaw = QStringLiteral("own saw");
    installed->Ax4Compensation = 4;
    ToolData* library = Window()->FindToolByIndex(1, Library());
    library->Diameter = 33;
    library->ToolTip = SbVec3f(9, 9, 9);
    library->ChainSaw = QStringLiteral("library saw");

    // Registered after the first copy, so its count covers the second one alone. That copy inserts
    // nothing, which leaves the single notification at its end.
    RecordingObserver observer;
    Window()->RegisterObserver(&observer, "Observer");
    InstallFromLibrary({1});
    ASSERT_EQ(Installed()->childCount(), 1);
    EXPECT_EQ(Row(Installed(), 0), installed) << "the same installed tool";
    EXPECT_FLOAT_EQ(installed->Diameter, 33);
    EXPECT_EQ(installed->text(3), QStringLiteral("33"));
    EXPECT_EQ(installed->Index, 1);
    // The tip point, the chain saw and the axis compensation survive, although the library tool
    // holds other values for them; the diameter and its cell follow the library.
    EXPECT_EQ(installed->ToolTip, SbVec3f(1, 2, 3));
    EXPECT_EQ(installed->ChainSaw, QStringLiteral("own saw"));
    EXPECT_FLOAT_EQ(installed->Ax4Compensation, 4);
    EXPECT_EQ(observer.updates, 1);
}

TEST_F(ToolLibraryWindow, CopyingAnInstalledToolToTheLibraryAppendsARowWithoutTheEditor)
{
    WriteLibrary({toolObject(0)});
    // The project tool has index 9, which the library lacks, so copying it must append a row
    // instead of overwriting one.
    Window()->LoadingProjectTools({{"toolList", QJsonObject{{"tool0", toolObject(9, 7)}}}});
    QSignalSpy edits(Window(), &Manager::ToolEditRequested);
    Select({Row(Installed(), 0)});
    Window()->findChild<QAction*>("CopyTo")->trigger();
    ASSERT_EQ(Indices(Library()), (std::vector<int>{0, 9}));
    EXPECT_FLOAT_EQ(Row(Library(), 1)->Diameter, 7);
    // Unlike AddTool, a copy brings its values with it and asks for no editing.
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(Installed()->childCount(), 1);
}

TEST_F(ToolLibraryWindow, ASelectedTopItemStopsTheCopyWithoutNotification)
{
    WriteLibrary({toolObject(0)});
    RecordingObserver observer;
    Window()->RegisterObserver(&observer, "Observer");
    // A valid row is selected together with the top item, yet nothing is installed: the copy ends
    // early and skips its closing notification as well.
    Select({Library(), Row(Library(), 0)});
    Window()->CopyTo();
    EXPECT_EQ(Installed()->childCount(), 0);
    EXPECT_EQ(observer.updates, 0);
}

TEST_F(ToolLibraryWindow, RemovingAToolNoObserverUsesTakesItOutButKeepsItAlive)
{
    WriteLibrary({toolObject(0), toolObject(1)});
    InstallFromLibrary({0, 1});
    RecordingObserver observer;
    Window()->RegisterObserver(&observer, "Observer");
    // Both pointers are taken while the tools are still in the tree, because FindToolByIndex()
    // could not find the removed one afterwards.
    ToolData* removed = Window()->FindToolByIndex(0, Installed());
    ToolData* kept = Window()->FindToolByIndex(1, Installed());
    Select({removed});
    Window()->findChild<QAction*>("RemoveTool")->trigger();
    EXPECT_EQ(Indices(Installed()), (std::vector<int>{1}));
    EXPECT_EQ(Window()->GetInstalledTools(), QList<ToolData*>{kept});
    EXPECT_EQ(observer.ToolList, QList<ToolData*>{kept});
    EXPECT_EQ(observer.asked, std::vector<ToolData*>{removed});
    // The tool has left the tree but has not been deleted, and reading its Index on the next line
    // depends on that.
    EXPECT_EQ(removed->parent(), nullptr);
    EXPECT_EQ(removed->Index, 0) << "observers may still point to it";
    EXPECT_EQ(Warnings("Useing.Can't be deleted"), 0);
}

TEST_F(ToolLibraryWindow, ARefusedRemovalStopsAtThatToolWithOneWarning)
{
    WriteLibrary({toolObject(0), toolObject(1), toolObject(2)});
    RecordingObserver consenting, user;
    Window()->RegisterObserver(&consenting, "Consenting");
    Window()->RegisterObserver(&user, "User");
    // Tool 0 is removed, tool 1 is refused and tool 2 is not reached, which leaves 1 and 2. The
    // consenting observer is asked about tools 0 and 1, hence its two questions.
    user.allow = [](ToolData* tool) { return tool->Index != 1; }; // an NC item uses Index 1
    Select({Row(Library(), 0), Row(Library(), 1), Row(Library(), 2)});
    Window()->RemoveTool();
    EXPECT_EQ(Indices(Library()), (std::vector<int>{1, 2}));
    EXPECT_EQ(Warnings("Useing.Can't be deleted"), 1);
    EXPECT_EQ(prompts->Requests().back().title, QStringLiteral("Warning"));
    EXPECT_EQ(consenting.asked.size(), 2u) << "asked in registration order, before the refusal";
}

TEST_F(ToolLibraryWindow, RemovingAllInstalledToolsKeepsTheRefusedOnes)
{
    WriteLibrary({toolObject(0), toolObject(1), toolObject(2)});
    InstallFromLibrary({0, 1, 2});
    RecordingObserver user;
    Window()->RegisterObserver(&user, "User");
    // The same refusal as for a selection, but this removal goes on past it: tools 0 and 2 both go
    // and 1 stays.
    user.allow = [](ToolData* tool) { return tool->Index != 1; };
    Window()->RemoveInstalledTools();
    EXPECT_EQ(Indices(Installed()), (std::vector<int>{1}));
    EXPECT_EQ(Window()->GetInstalledTools().size(), 1);
    EXPECT_EQ(Warnings("Useing.Can't be deleted"), 1);
    EXPECT_EQ(Indices(Library()), (std::vector<int>{0, 1, 2})) << "the library stays";
}

TEST_F(ToolLibraryWindow, DoubleClickEditsLibraryToolsOnly)
{
    WriteLibrary({toolObject(0)});
    InstallFromLibrary({0});
    QSignalSpy edits(Window(), &Manager::ToolEditRequested);
    Select({Row(Installed(), 0)});
    // An installed tool and a top item both leave the edit signal unsent, so the count stays at 0
    // until a library row is clicked.
    Window()->ItemDoubleClicked(Row(Installed(), 0), 0);
    EXPECT_EQ(edits.count(), 0);
    Window()->ItemDoubleClicked(Library(), 0);
    EXPECT_EQ(edits.count(), 0);
    Select({Row(Library(), 0)});
    // The signal is emitted on the tree itself, which also checks that it is connected to the
    // window; the calls above go straight to the slot.
    emit Window()->GetTreeWidget()->itemDoubleClicked(Row(Library(), 0), 2);
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).value<ToolData*>(), Row(Library(), 0));
}

TEST_F(ToolLibraryWindow, ContextMenuFollowsTheCurrentRow)
{
    WriteLibrary({toolObject(0)});
    QTreeWidget* tree = Window()->GetTreeWidget();
    tree->setCurrentItem(Row(Library(), 0));
    ASSERT_EQ(Window()->ContextMenuForCurrentRow(), Window()->GetToolMenu());
    // Separators are written as "-" so that one comparison checks the entries, their order and
    // their grouping.
    QStringList entries;
    for (QAction* action : Window()->GetToolMenu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    EXPECT_EQ(entries,
              (QStringList{"EditTool", "-", "CopyTo", "-", "RemoveTool", "-", "ToolPreview"}));
    tree->setCurrentItem(Library());
    EXPECT_EQ(Window()->ContextMenuForCurrentRow(), Window()->GetLibraryMenu());
    tree->setCurrentItem(Installed());
    // The installed top item has no menu, so whoever asks for one must expect a null pointer.
    EXPECT_EQ(Window()->ContextMenuForCurrentRow(), nullptr);
}

TEST_F(ToolLibraryWindow, PreviewAsksForTheCurrentTool)
{
    WriteLibrary({toolObject(4)});
    QSignalSpy previews(Window(), &Manager::ToolPreviewRequested);
    Window()->GetTreeWidget()->setCurrentItem(Library());
    Window()->PreviewTool();
    EXPECT_EQ(previews.count(), 0);
    Window()->GetTreeWidget()->setCurrentItem(Row(Library(), 0));
    Window()->PreviewTool();
    ASSERT_EQ(previews.count(), 1);
}

// --- project section -----------------------------------------------------------------------------

TEST_F(ToolLibraryWindow, ProjectLoadAlwaysAsksFirstAndReplacesTheInstalledTools)
{
    WriteLibrary({toolObject(0), toolObject(1)});
    InstallFromLibrary({0});
    // Drops what was asked so far, so the count below belongs to the project load alone.
    prompts->Clear();
    // A project without a "toolList" still asks the question and empties the installed list, so
    // tools of the previous project do not remain.
    Window()->LoadingProjectTools(QJsonObject{{"other", 1}});
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].text,
              QStringLiteral("Update the project's tools with the values of the tool library?"));
    EXPECT_EQ(prompts->Requests()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(Installed()->childCount(), 0);
    EXPECT_TRUE(Window()->GetInstalledTools().isEmpty());
}

TEST_F(ToolLibraryWindow, ProjectToolsComeInTheSortedKeyOrder)
{
    // QJsonObject keeps its keys sorted as text, so "tool10" and "tool11" come before "tool2".
    // Twelve tools are the smallest round number that shows this beyond a single key.
    QJsonObject list;
    for (int i = 0; i < 12; ++i)
        list.insert(QStringLiteral("tool%1").arg(i), toolObject(i));
    RecordingObserver observer;
    Window()->RegisterObserver(&observer, "Observer");
    Window()->LoadingProjectTools({{"toolList", list}});
    const std::vector<int> order = {0, 1, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(Indices(Installed()), order);
    std::vector<int> installedOrder;
    for (ToolData* tool : Window()->GetInstalledTools())
        installedOrder.push_back(tool->Index);
    EXPECT_EQ(installedOrder, order);
    EXPECT_EQ(observer.updates, 1) << "told once, with the whole list";
    EXPECT_EQ(observer.ToolList, Window()->GetInstalledTools());
    EXPECT_EQ(Window()->GetTreeWidget()->currentItem(), Row(Installed(), 11)) << "the last read";
}

// Opening and clearing a project must cost each observer one look at the list, however many
// tools it holds: the observers (the hub puts the tools on its spindles) walk the whole list each
// time they are told, so a notification per tool made large projects quadratic to open.
TEST_F(ToolLibraryWindow, ManyProjectToolsReachTheObserversInOneNotification)
{
    // With one notification per tool the observer would be handed 1 + 2 + ... + 3000 = 4,501,500
    // tools; with a single one it is handed 3000.
    constexpr int kTools = 3000;
    QJsonObject list;
    for (int i = 0; i < kTools; ++i)
        list.insert(QStringLiteral("tool%1").arg(i), toolObject(i));
    long looked = 0; // tools the observer was handed, summed over its notifications
    RecordingObserver observer;
    observer.onUpdate = [&] { looked += observer.ToolList.size(); };
    Window()->RegisterObserver(&observer, "Observer");

    Window()->LoadingProjectTools({{"toolList", list}});
    EXPECT_EQ(Installed()->childCount(), kTools);
    EXPECT_EQ(observer.updates, 1);
    EXPECT_EQ(looked, kTools);

    // Both counters restart so that the clearing is measured by itself. Its one notification
    // carries an empty list, so nothing is added to looked.
    observer.updates = 0;
    looked = 0;
    Window()->RemoveInstalledTools();
    EXPECT_EQ(Installed()->childCount(), 0);
    EXPECT_EQ(observer.updates, 1);
    EXPECT_EQ(looked, 0);
    EXPECT_EQ(observer.asked.size(), size_t(kTools)) << "still asked about every tool";
}

TEST_F(ToolLibraryWindow, ClearingKeepsEachRefusedToolInItsPlaceWithAWarningEach)
{
    QJsonObject list;
    for (int i = 0; i < 6; ++i)
        list.insert(QStringLiteral("tool%1").arg(i), toolObject(i));
    Window()->LoadingProjectTools({{"toolList", list}});
    // Registered after the load, so its one update comes from the clearing and not from opening
    // the project.
    RecordingObserver user;
    Window()->RegisterObserver(&user, "User");
    user.allow = [](ToolData* tool) { return tool->Index != 1 && tool->Index != 4; };
    prompts->Clear();
    Window()->RemoveInstalledTools();
    EXPECT_EQ(Indices(Installed()), (std::vector<int>{1, 4}));
    std::vector<int> installed;
    for (ToolData* tool : Window()->GetInstalledTools())
        installed.push_back(tool->Index);
    EXPECT_EQ(installed, (std::vector<int>{1, 4}));
    EXPECT_EQ(user.ToolList, Window()->GetInstalledTools());
    EXPECT_EQ(user.updates, 1);
    EXPECT_EQ(Warnings("Useing.Can't be deleted"), 2);
    // Going from the last row up means that taking a row out does not shift the rows still to be
    // visited.
    std::vector<int> askedOrder;
    for (ToolData* tool : user.asked)
        askedOrder.push_back(tool->Index);
    EXPECT_EQ(askedOrder, (std::vector<int>{5, 4, 3, 2, 1, 0})) << "from the last row up";
}

TEST_F(ToolLibraryWindow, RefreshTakesTheFirstLibraryRowOfAnIndex)
{
    // Both rows have index 2 and differ in diameter alone, so the refreshed value tells which of
    // them was used.
    WriteLibrary({toolObject(2, 40), toolObject(2, 50)});
    // The answer has to be set beforehand, because the question is asked inside the load.
    prompts->AnswerButton(QMessageBox::Yes);
    Window()->LoadingProjectTools({{"toolList", QJsonObject{{"tool0", toolObject(2, 5)}}}});
    ASSERT_EQ(Installed()->childCount(), 1);
    EXPECT_FLOAT_EQ(Row(Installed(), 0)->Diameter, 40);
}

TEST_F(ToolLibraryWindow, OlderProjectArrayMixesBothForms)
{
    // The older form is a list of values by position: the first is the Index, 4, and the eighth is
    // the Annonation, "old". The second entry has the current form, so each entry must be
    // recognised by itself.
    const QJsonArray list = {QJsonArray{4, 1, 2, 50, 20, 6, 8000, "old", "", 6, QJsonArray{}},
                             toolObject(5, 3)};
    Window()->LoadingProjectTools({{"toolList", list}});
    EXPECT_EQ(Indices(Installed()), (std::vector<int>{4, 5}));
    EXPECT_EQ(Row(Installed(), 0)->Annonation, QStringLiteral("old"));
    EXPECT_FLOAT_EQ(Row(Installed(), 1)->Diameter, 3);
}

TEST_F(ToolLibraryWindow, AnsweringYesRefreshesInstalledToolsFromTheLibrary)
{
    WriteLibrary({toolObject(1, 40)});
    for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        ToolData project;
        project.Index = 1;
        project.Diameter = 5;
        project.ToolTip = SbVec3f(7, 7, 7);
        // Clears the tool left by the previous answer before the observer is registered, so that
        // this removal is not counted among its updates.
        Window()->RemoveInstalledTools();
        RecordingObserver observer;
        Window()->RegisterObserver(&observer, "Observer");
        prompts->AnswerButton(answer);
        Window()->LoadingProjectTools(
            {{"toolList", QJsonObject{{"tool0", project.ToJsonObject()}}}});
        ASSERT_EQ(Installed()->childCount(), 1);
        ToolData* installed = Row(Installed(), 0);
        const bool yes = answer == QMessageBox::Yes;
        // The library holds 40 and the project 5 for the same index, so the diameter shows whether
        // the refresh took place.
        EXPECT_FLOAT_EQ(installed->Diameter, yes ? 40 : 5);
        EXPECT_EQ(installed->ToolTip, SbVec3f(7, 7, 7)) << "the tip point stays the project's";
        EXPECT_EQ(installed->Index, 1);
        EXPECT_EQ(observer.updates, 1);
        EXPECT_FLOAT_EQ(observer.ToolList.value(0)->Diameter, yes ? 40 : 5)
            << "the observers are told after the refresh";
        Window()->RemoveObserver(&observer);
    }
}

TEST_F(ToolLibraryWindow, ProjectToolListRoundTrip)
{
    WriteLibrary({toolObject(3, 12), toolObject(8, 6)});
    InstallFromLibrary({3, 8});
    // Changed in the installed copy alone, so finding this text again proves that the values come
    // from the project's list and not from the library.
    Row(Installed(), 1)->Annonation = QStringLiteral("changed in the project");
    const QJsonObject list = Window()->GetProjectToolList();
    EXPECT_EQ(list.keys(), (QStringList{"tool0", "tool1"}));
    EXPECT_EQ(list.value("tool1").toObject().value("Index").toInt(), 8);

    // The new window starts with no installed tools; whatever appears after the load must have
    // come out of the list.
    Manager::ResetForTesting();
    Window()->LoadingProjectTools({{"toolList", list}});
    ASSERT_EQ(Indices(Installed()), (std::vector<int>{3, 8}));
    EXPECT_EQ(Row(Installed(), 1)->Annonation, QStringLiteral("changed in the project"));
    EXPECT_FLOAT_EQ(Row(Installed(), 0)->Diameter, 12);
}

// --- the library file ----------------------------------------------------------------------------

TEST_F(ToolLibraryWindow, LibraryIsSavedAtCloseAndReadBack)
{
    // Without a file the library starts empty, so the two added tools get the indices 0 and 1.
    ASSERT_FALSE(folder.Exists("toollib.json"));
    Window()->AddTool();
    Window()->AddTool();
    ToolData* second = Row(Library(), 1);
    FillSample(*second);
    // FillSample() sets the index to 7. It is put back to 1 to keep the expected rows, and
    // UpdateItemText() is needed because writing to the fields does not change the cells.
    second->Index = 1;
    second->UpdateItemText();
    // An installed tool is present at the save so that the key check below can show that it is
    // left out.
    InstallFromLibrary({0});
    Window()->close();
    second = nullptr; // gone with the window below

    const QJsonObject file = QJsonDocument::fromJson(folder.Read("toollib.json")).object();
    EXPECT_EQ(file.value("version").toString(), QStringLiteral("3.3.0.5"));
    EXPECT_EQ(file.keys(), (QStringList{"tool0", "tool1", "version"})) << "library rows only";
    // A backup is for a file that could not be read; here there was none, so saving makes no copy.
    EXPECT_FALSE(folder.Exists("toollib.json.bak"));

    Manager::ResetForTesting();
    ASSERT_EQ(Indices(Library()), (std::vector<int>{0, 1}));
    const ToolData* read = Row(Library(), 1);
    EXPECT_EQ(read->Annonation, QStringLiteral("Schlichtfräser, 四刃"));
    EXPECT_EQ(read->Transform, (QVector<float>{1.5f, -2, 3, 10, 20, -30}));
    EXPECT_EQ(read->ContourPoints.size(), 4);
    EXPECT_FALSE(read->Image.isNull());
    EXPECT_EQ(Installed()->childCount(), 0) << "installed tools belong to the project";
}

TEST_F(ToolLibraryWindow, OlderLibraryLayoutIsReadAndSavedInTheCurrentOne)
{
    // The tools stand as 4, then 2. Loading sorts them, so the save numbers Index 2 as "tool0" and
    // Index 4, with the note "old", as "tool1".
    const QJsonArray older = {QJsonArray{4, 1, 2, 50, 20, 6, 8000, "old", "", 6, QJsonArray{}},
                              QJsonArray{2, 1, 3, 60, 20, 8, 9000, "older", "", 8, QJsonArray{}}};
    folder.Write("toollib.json", QJsonDocument(QJsonObject{{"toollib", older}}).toJson());
    EXPECT_EQ(Indices(Library()), (std::vector<int>{2, 4}));
    EXPECT_FALSE(Window()->LibraryLoadFailed());
    ASSERT_TRUE(Window()->SavingLocalTools());
    const QJsonObject file = QJsonDocument::fromJson(folder.Read("toollib.json")).object();
    EXPECT_EQ(file.value("tool1").toObject().value("Annonation").toString(), QStringLiteral("old"));
}

TEST_F(ToolLibraryWindow, UnreadableLibraryFilesAreNeverLost)
{
    // A valid library to cut: without its last 40 bytes it is no longer complete JSON, although it
    // starts correctly.
    const QByteArray good =
        QJsonDocument(
            QJsonObject{{"version", "3.3.0.5"}, {"tool0", toolObject(1)}, {"tool1", toolObject(2)}})
            .toJson();
    const struct
    {
        const char* name;
        QByteArray content;
        int rowsRead;
    } cases[] = {
        {"corrupt", "{\"version\": \"3.3.0.5\", \"tool0\": {\"Index\": 1,,}}", 0},
        {"truncated", good.left(good.size() - 40), 0},
        {"empty", "", 0},
        {"wrong-typed document", "[{\"Index\": 1}]", 0},
        {"wrong-typed entry",
         QJsonDocument(QJsonObject{{"tool0", toolObject(1)}, {"tool1", "not a tool"}}).toJson(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window of the previous case has to go first, or Library() would show its rows and
        // not read the new content.
        Manager::ResetForTesting();
        // The backup of the previous case is removed so that this one can take the plain .bak name
        // again.
        QFile::remove(folder.FilePath("toollib.json.bak"));
        folder.Write("toollib.json", c.content);
        prompts->Clear();

        // A file that does not parse gives no rows, while a file with one bad entry still gives
        // the good one; both count as a failed load.
        EXPECT_EQ(Library()->childCount(), c.rowsRead);
        EXPECT_TRUE(Window()->LibraryLoadFailed());
        ASSERT_EQ(prompts->Requests().size(), 1u) << "the user is told";
        EXPECT_TRUE(prompts->Requests()[0].text.contains("toollib.json"));
        EXPECT_EQ(folder.Read("toollib.json"), c.content) << "nothing written at load";

        Window()->AddTool();
        Window()->close();
        EXPECT_EQ(folder.Read("toollib.json.bak"), c.content) << "kept beside it";
        const QJsonObject saved = QJsonDocument::fromJson(folder.Read("toollib.json")).object();
        EXPECT_EQ(saved.value("version").toString(), QStringLiteral("3.3.0.5"));
        // The rows read, the tool added above and the version: 2 keys for a file that gave
        // nothing, 3 for the one that gave a row.
        EXPECT_EQ(saved.size(), c.rowsRead + 2) << "the library as it now stands";
        // Once the old content is backed up and the new file is written, the failure is over;
        // otherwise the following save would make another backup.
        EXPECT_FALSE(Window()->LibraryLoadFailed());

        // the next save overwrites our own file and makes no second backup
        Window()->close();
        EXPECT_FALSE(folder.Exists("toollib.json.bak1"));
        EXPECT_EQ(folder.Read("toollib.json.bak"), c.content);
    }
}

// The user's own library read at start held a length of 1e308 (infinite as a float), and took
// it. Such a tool is refused and named with its value in one warning; the other tools are read
// (two tools in one pocket among them, which a library written before may hold: they are the
// user's, only noted in the log), the file is left as it is until the library is saved, and then
// it is kept beside the new one.
TEST_F(ToolLibraryWindow, ToolsWithValuesNoToolCanHaveAreRefusedAtStartAndTheFileIsKept)
{
    QJsonObject infinite = toolObject(2);
    // 1e308 fits a double, so it survives in the JSON, but it is far beyond the largest float of
    // about 3.4e38.
    infinite.insert("Length", 1e308);
    QJsonObject first = toolObject(3);
    first.insert("ToolNo", 5);
    QJsonObject second = toolObject(4);
    second.insert("ToolNo", 5);
    WriteLibrary({toolObject(1), infinite, first, second});
    // The exact bytes are kept, so the later comparisons would notice a file that was merely
    // written again with the same tools.
    const QByteArray content = folder.Read("toollib.json");
    Manager::ResetForTesting();
    prompts->Clear();

    EXPECT_EQ(Indices(Library()), (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(Window()->LibraryLoadFailed());
    ASSERT_EQ(prompts->Requests().size(), 1u);
    const QString told = prompts->Requests()[0].text;
    // The warning names the entry by its key, its Index, the field and the value, which lets the
    // user find it in the file.
    EXPECT_TRUE(told.contains("\"tool1\" (Index 2): \"Length\" is 1e+308")) << told.toStdString();
    EXPECT_FALSE(told.contains("pocket")) << told.toStdString();
    EXPECT_EQ(folder.Read("toollib.json"), content) << "nothing written at load";

    Window()->AddTool();
    Window()->close();
    EXPECT_EQ(folder.Read("toollib.json.bak"), content) << "kept beside it";
}

// A tool of a project copied into the library is refused when the library would not read it back
// at the next start: a size no tool can have, or the pocket of another library tool. A tool that
// takes the values of the library tool of its Index may keep that tool's pocket.
TEST_F(ToolLibraryWindow, CopyingIntoTheLibraryRefusesWhatTheLibraryWouldNotReadBack)
{
    // This library tool holds pocket 3. The three project tools below test it with a bad size, the
    // same Index in the same pocket, and another Index in the same pocket.
    QJsonObject pocketed = toolObject(0);
    pocketed.insert("ToolNo", 3);
    WriteLibrary({pocketed});
    QJsonObject negative = toolObject(7);
    negative.insert("Diameter", -4);
    QJsonObject sameIndex = toolObject(0, 12);
    sameIndex.insert("ToolNo", 3);
    QJsonObject samePocket = toolObject(9);
    samePocket.insert("ToolNo", 3);
    Window()->LoadingProjectTools(
        {{"toolList",
          QJsonObject{{"tool0", negative}, {"tool1", sameIndex}, {"tool2", samePocket}}}});
    // The project load has asked its own question, which would otherwise spoil the count of
    // exactly two warnings.
    prompts->Clear();
    Select({Row(Installed(), 0), Row(Installed(), 1), Row(Installed(), 2)});
    Window()->CopyTo();
    // Nothing is appended, but the tool of Index 0 does take its new values: a refused tool does
    // not end the copy, unlike a refused removal.
    EXPECT_EQ(Indices(Library()), (std::vector<int>{0}));
    EXPECT_FLOAT_EQ(Row(Library(), 0)->Diameter, 12) << "the tool of its Index took the values";
    EXPECT_EQ(Warnings("\"Diameter\" is -4"), 1);
    EXPECT_EQ(Warnings("pocket 3 of spindle T1 holds the tool of Index 0 already"), 1);
    EXPECT_EQ(prompts->Requests().size(), 2u);
}

TEST_F(ToolLibraryWindow, AFileThatCannotBeKeptIsNotOverwritten)
{
    // A folder in the file's place can neither be read nor copied.
    ASSERT_TRUE(QDir(folder.Path()).mkdir("toollib.json"));
    // Something that exists but cannot be read is a failed load, whereas a missing file is not.
    EXPECT_TRUE(Window()->LibraryLoadFailed());
    prompts->Clear();
    LogCapture log;
    // Saving would first have to keep the old content. As no backup can be made, it gives up and
    // returns false before it replaces anything.
    EXPECT_FALSE(Window()->SavingLocalTools());
    EXPECT_TRUE(QFileInfo(folder.FilePath("toollib.json")).isDir());
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_TRUE(prompts->Requests()[0].text.contains("no backup"));
    EXPECT_TRUE(log.Contains("not overwritten"));
}

TEST_F(ToolLibraryWindow, ASaveThatFailsOnTheDiskKeepsTheLibraryFileAndTellsTheUser)
{
    WriteLibrary({toolObject(0), toolObject(1)});
    Window()->AddTool(); // saved at once: this is the file a failed save must leave alone
    // Holds tools 0 and 1, the added one and the version; both failing saves must leave exactly
    // these bytes.
    const QByteArray before = folder.Read("toollib.json");
    using Step = AtomicFile::FailureForTesting::Step;
    for (Step step : {Step::Write, Step::Commit}) {
        SCOPED_TRACE(step == Step::Write ? "while writing" : "at commit");
        prompts->Clear();
        LogCapture log;
        // Saves fail while this object exists. It ends with the pass, which is why the save after
        // the loop succeeds.
        AtomicFile::FailureForTesting failure(step);
        EXPECT_FALSE(Window()->SavingLocalTools());
        // Exactly one failure shows that the save reached the chosen step and did not try again
        // behind the user's back.
        EXPECT_EQ(failure.Failures(), 1);
        EXPECT_EQ(folder.Read("toollib.json"), before);
        ASSERT_EQ(prompts->Requests().size(), 1u);
        EXPECT_TRUE(prompts->Requests()[0].text.contains("toollib.json"));
        EXPECT_TRUE(log.Contains("tool library not saved"));
    }
    ASSERT_TRUE(Window()->SavingLocalTools());
    EXPECT_EQ(QJsonDocument::fromJson(folder.Read("toollib.json")).object().size(), 4)
        << "the next save writes the library as it stands";
}

TEST_F(ToolLibraryWindow, AnUnreadableLibraryIsKeptWhenTheSaveAfterItsBackupFails)
{
    // The doubled comma makes the text invalid JSON, so it is the user's only copy of something
    // the window cannot rebuild.
    const QByteArray unreadable = "{\"tool0\": {\"Index\": 1,,}";
    folder.Write("toollib.json", unreadable);
    ASSERT_TRUE(Window()->LibraryLoadFailed());
    {
        // The change saves at once; that save and the next fail after the backup was made.
        AtomicFile::FailureForTesting failure(AtomicFile::FailureForTesting::Step::Commit);
        Window()->AddTool();
        EXPECT_FALSE(Window()->SavingLocalTools());
    }
    // The backup is a copy and not a rename: after the failed saves the content is still under its
    // own name as well as beside it.
    EXPECT_EQ(folder.Read("toollib.json"), unreadable);
    EXPECT_EQ(folder.Read("toollib.json.bak"), unreadable);
}

TEST_F(ToolLibraryWindow, MissingLibraryFileIsQuietlyCreatedAtClose)
{
    // A first start has no file. That is an empty library and not a failure, so nobody is warned
    // and no backup is made later.
    EXPECT_EQ(Library()->childCount(), 0);
    EXPECT_FALSE(Window()->LibraryLoadFailed());
    EXPECT_TRUE(prompts->Requests().empty());
    // Closing writes the file even though the library is empty and nothing was changed.
    Window()->close();
    EXPECT_TRUE(folder.Exists("toollib.json"));
    EXPECT_FALSE(folder.Exists("toollib.json.bak"));
    EXPECT_TRUE(prompts->Requests().empty());
}

TEST_F(ToolLibraryWindow, EveryChangeOfTheLibraryIsWrittenAtOnce)
{
    // The library lives in the user's folder, never beside the program.
    folder.SeparateUserFolder();
    // Seeded at the user's path before the window is first asked for, so the rows below show that
    // it reads from there.
    QFile seeded(folder.UserFilePath("toollib.json"));
    ASSERT_TRUE(seeded.open(QIODevice::WriteOnly));
    seeded.write(QJsonDocument(QJsonObject{{"version", "3.3.0.5"},
                                           {"tool0", toolObject(0)},
                                           {"tool1", toolObject(1)}})
                     .toJson());
    seeded.close();
    ASSERT_EQ(Indices(Library()), (std::vector<int>{0, 1}));
    InstallFromLibrary({1});

    // The indices in the file as it stands now, with no close and no New in between.
    const auto onDisk = [this] {
        QFile file(folder.UserFilePath("toollib.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        std::vector<int> indices;
        for (const QJsonValue tool : QJsonDocument::fromJson(file.readAll()).object()) {
            // The version is a string and not an object, so this test leaves it out and keeps the
            // tools.
            if (tool.isObject())
                indices.push_back(tool.toObject().value("Index").toInt());
        }
        // Rows are saved in displayed order, and the keys are read back sorted as text; sorting
        // makes the comparison depend on which tools are in the file and not on their order.
        std::sort(indices.begin(), indices.end());
        return indices;
    };
    // A change and the indices the file must hold straight after it. The result is read from disk,
    // so a change that stayed in memory would fail.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::vector<int> written;
    };
    // The steps build on one another and cannot be reordered: 0, 1 becomes 0, 1, 2 by adding, 1, 2
    // by removing 0, and 1, 2, 7 by copying. The edit leaves the indices as they are.
    const Step steps[] = {
        {"add", [this] { Window()->AddTool(); }, {0, 1, 2}},
        {"remove",
         [this] {
             Select({Window()->FindToolByIndex(0, Library())});
             Window()->RemoveTool();
         },
         {1, 2}},
        {"copy from the installed list",
         [this] {
             Window()->FindToolByIndex(1, Library())->setSelected(false);
             Manager* window = Window();
             Select({window->FindToolByIndex(1, Installed())});
             ToolData* installed = window->FindToolByIndex(1, Installed());
             // With index 1 the copy would overwrite the library tool and leave the indices
             // unchanged. As 7 is unknown to the library, the copy appends a row, which can be
             // seen in the file.
             installed->Index = 7;
             window->CopyTo();
         },
         {1, 2, 7}},
        {"edit in the tool editor",
         [this] {
             // Editing does not alter the indices, so an old file would look right. With the file
             // gone, only a new write can bring them back.
             QFile::remove(folder.UserFilePath("toollib.json"));
             ToolEditor* editor = ToolEditor::getInstance();
             editor->LoadTool(Window()->FindToolByIndex(2, Library()));
             editor->OkBtnClicked();
         },
         {1, 2, 7}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(onDisk(), step.written);
    }
    EXPECT_FALSE(folder.Exists("toollib.json"));
}

// The library is written after every change: a write killed at any moment leaves it whole.
TEST_F(ToolLibraryWindow, AWriteKilledAtAnyMomentLeavesTheLibraryWhole)
{
    const QString target = KilledWriter::Target(folder.FilePath("library/toollib.json"));
    QDir().mkpath(QFileInfo(target).path());
    // The folder is changed first and the manager reset after it, so that the next window is
    // created with the new path; the assertion confirms this before anything is killed.
    ProgramFolder::SetUserPath(QFileInfo(target).path());
    Manager::ResetForTesting();
    ASSERT_EQ(Window()->GetToolLibPath(), target);
    KilledWriter::Run(
        target,
        [this](int version) {
            // takeChildren() hands the rows over to the caller, which must then delete them;
            // otherwise the old rows of each version would leak.
            qDeleteAll(Library()->takeChildren());
            // The number of tools grows with the version, 4000 for version 2 for instance, so
            // successive files differ in length and a mixture of two would not parse as a whole
            // library.
            for (int i = 0; i < 2000 + 1000 * version; ++i) {
                auto* tool = new ToolData;
                tool->FromJsonObject(toolObject(i));
                // The rows go into the tree directly and the library is saved once at the end.
                // AddTool() would save after each of the thousands of tools.
                Library()->addChild(tool);
            }
            Window()->SavingLocalTools();
        },
        8);
    // Which version survived does not matter; the file has to be readable from start to end.
    EXPECT_FALSE(ToolLibraryFile::Read(target).Failed());
}
