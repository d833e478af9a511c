// The program tree widget: its columns and drop rules, items moved between top items, deletion,
// editing by double click, the menus, the editors, the wizard's result and the NC output file.
#include "JobTreeTestSupport.h"

#include "PostProcessorConfigulation.h"
#include "WorkCoordinateSystem.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A post-processor that lists the systems it is given and returns a fixed program.
class FakePostProcessor : public JobPostProcessor
{
public:
    // The two documents supply different parts of the output path: the template gives the name's
    // prefix and suffix, the configuration gives the folder. With "O" and ".nc", a project
    // part.A.vesk ends up as Opart.A.nc in outputDir. The values go into the XML unescaped, so a
    // test must not pass characters such as & or a double quote.
    FakePostProcessor(const QString& outputDir, const QString& prefix, const QString& suffix)
    {
        m_template.setContent(QStringLiteral("<Configulation Name=\"T\" Prefix=\"%1\" Suffix=\"%2\"/>")
                                  .arg(prefix, suffix));
        m_configulation = VESK::PostProcessorConfigulation::FromXml(
            QStringLiteral("<PostProcessor><Configulation Name=\"T\"/><Regulation OutputDir=\"%1\"/>"
                           "</PostProcessor>")
                .arg(outputDir)
                .toUtf8());
    }

    QStringList GetCoordinateNames() override { return names; }
    // Ignores the content of the items and hands back whatever the test put in code, so a test
    // that expects output has to set code first. The arguments are kept for the test to compare
    // afterwards.
    QString GenerateIsoCode(const QVector<UserTopItem*>& topItems, bool playMode) override
    {
        given = topItems;
        played = playMode;
        return code;
    }
    QDomElement GetCurrentConfigulation() override { return m_template.documentElement(); }
    // Dereferences the pointer set in the constructor, so the XML built there must stay acceptable
    // to FromXml.
    const VESK::PostProcessorConfigulation& Configulation() override { return *m_configulation; }
    bool CanWriteOutput() override { return true; }

    QStringList names;
    QString code;
    QVector<UserTopItem*> given;
    // Starts as true so that a later check for false passes only if GenerateIsoCode was really
    // called with playMode off.
    bool played = true;

private:
    QDomDocument m_template;
    std::unique_ptr<VESK::PostProcessorConfigulation> m_configulation;
};

class TreeWidget : public JobTreeTest
{
protected:
    // The base class has to run first, since the tree is built on what it prepares. One editor
    // object serves both item kinds, which the test on deleted items relies on when it counts a
    // single notice.
    void SetUp() override
    {
        JobTreeTest::SetUp();
        BuildTree(FiveAxisMachine());
        JobServices::RegisterEditor(VESK::IsoItemType, &editor);
        JobServices::RegisterEditor(VESK::CurveItemType, &editor);
    }

    FakePostProcessor* InstallPostProcessor(const QString& prefix, const QString& suffix)
    {
        auto fake = std::make_unique<FakePostProcessor>(output.path(), prefix, suffix);
        // Taken before the move, which empties the unique_ptr. The installed post-processor owns
        // the object from then on, and the raw pointer only lets the test set names and code and
        // read back what was given.
        FakePostProcessor* raw = fake.get();
        JobPostProcessor::Install(std::move(fake));
        return raw;
    }

    // A checked item with code in the top item: the job has something to cut.
    FakeItem* AddCuttingItem(UserTopItem* top, bool fails = false)
    {
        FakeItem* item = AddFake(top);
        // The tool is installed on the first call and shared by all later ones, so a test can add
        // several items without filling the tool list with duplicates.
        item->SetTool(tool ? tool : (tool = Install(1, 3)), false);
        // Must be set before doIt, which is the call that succeeds or fails by it.
        item->fails = fails;
        item->doIt();
        return item;
    }

    RecordingEditor editor;
    // GoogleTest builds a new fixture for each test, so every test starts with an empty output
    // folder of its own and no file from another test can satisfy an existence check.
    QTemporaryDir output;
    ToolData* tool = nullptr;
};

TEST_F(TreeWidget, ColumnsComeFromTheHeaderTextAndOnlyTopItemsTakeDrops)
{
    EXPECT_EQ(tree->objectName(), "ProgramsTreeWidget");
    // The number of columns is the number of parts between hyphens in the translated header text,
    // so a translation that uses a hyphen inside a label would add a column.
    EXPECT_EQ(tree->columnCount(),
              VESK::Tr("TreeWidgetManager", "HeaderLabels").split('-').size());
    // With drops refused here and on the root row below, a dragged item cannot land beside or
    // directly under the root, only in a coordinate system's top item.
    EXPECT_FALSE(tree->invisibleRootItem()->flags() & Qt::ItemIsDropEnabled);
    UserTopItemManager* root = tree->GetRoot();
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_FALSE(root->flags() & (Qt::ItemIsDropEnabled | Qt::ItemIsDragEnabled));
    ASSERT_EQ(root->childCount(), 2);
    UserTopItem* g54 = Top();
    EXPECT_TRUE(g54->flags() & Qt::ItemIsDropEnabled);
    EXPECT_FALSE(g54->flags() & Qt::ItemIsDragEnabled);
    EXPECT_EQ(g54->text(0), "G54");
    // The system's name is stored as user data in column 2 as well as shown in column 0. The cast
    // makes the call through QTreeWidgetItem's own data(column, role).
    EXPECT_EQ(static_cast<QTreeWidgetItem*>(g54)->data(2, Qt::UserRole).toString(), "G54");
    FakeItem* item = AddFake(g54);
    EXPECT_TRUE(item->flags() & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(item->flags() & Qt::ItemIsDropEnabled);
    EXPECT_EQ(hub->topItems.size(), 2);
}

TEST_F(TreeWidget, EveryMovedItemAdoptsTheTopItemItNowLiesUnder)
{
    UserTopItem* g54 = Top();
    UserTopItem* g55 = Top("G55");
    FakeItem* first = AddFake(g54);
    FakeItem* second = AddFake(g54);
    FakeItem* curve = AddFake(g54, VESK::CurveItemType);
    FakeItem* staying = AddFake(g54);
    // Each pair holds an item and the parent it had before the move. AdoptMovedItems can tell from
    // it which items changed place: staying is listed too, but its parent is still g54.
    QVector<QPair<VESK::CodeManagerItem*, QTreeWidgetItem*>> moved;
    for (FakeItem* item : {first, second, curve, staying})
        moved.append({item, g54});
    for (FakeItem* item : {first, second, curve}) {
        // Removal has to come first, because addChild ignores an item that still has a parent.
        g54->removeChild(item);
        g55->addChild(item);
    }
    // Drops the entries made while the items were added, so that the log checked at the end holds
    // only what the adoption caused.
    FakeItem::Log().clear();

    tree->AdoptMovedItems(moved);

    for (FakeItem* item : {first, second}) {
        EXPECT_EQ(item->parentChanges, 1);
        EXPECT_EQ(item->WCSName, "G55");
    }
    // Named anew among the new top item's children (the curve's number 2 included).
    EXPECT_EQ(first->Name, "IsoItem_3");
    // Items are adopted in list order: first already holds number 3 when second is named, so
    // second gets 4.
    EXPECT_EQ(second->Name, "IsoItem_4");
    EXPECT_EQ(curve->parentChanges, 0); // a curve keeps its chain and name
    EXPECT_EQ(staying->parentChanges, 0);
    // The log carries the new names, so each item is renamed before it is run again, and neither
    // the curve nor the item that stayed is run.
    EXPECT_EQ(FakeItem::Log(), QStringList({"IsoItem_3", "IsoItem_4"}));
}

TEST_F(TreeWidget, AMovedItemThatWasDeletedMeanwhileIsLeftAlone)
{
    UserTopItem* g54 = Top();
    FakeItem* gone = AddFake(g54);
    // G55 is recorded as the old parent although the item lies under G54, so a living item would
    // count as moved here. Only noticing the deletion keeps it from being adopted.
    QVector<QPair<VESK::CodeManagerItem*, QTreeWidgetItem*>> moved{{gone, Top("G55")}};
    delete gone;
    tree->AdoptMovedItems(moved); // must not touch the deleted item
    EXPECT_EQ(g54->childCount(), 0);
}

TEST_F(TreeWidget, DeleteAsksForItemsAndClearsEverythingForTheRoot)
{
    UserTopItem* g54 = Top();
    FakeItem* a = AddFake(g54);
    AddFake(g54);
    AddFake(Top("G55"));
    a->setSelected(true);

    // Answering No first shows that refusal leaves both rows in place, and the same selection is
    // then still there for the second attempt.
    prompts->AnswerButton(QMessageBox::No);
    tree->DeleteSelection();
    EXPECT_EQ(g54->childCount(), 2);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().title, "Warning");
    EXPECT_EQ(prompts->Requests().front().text, "Delete Items?");

    prompts->AnswerButton(QMessageBox::Yes);
    tree->DeleteSelection();
    // Only a was selected, so one of the two rows remains.
    EXPECT_EQ(g54->childCount(), 1);

    tree->clearSelection();
    tree->GetRoot()->setSelected(true);
    tree->DeleteSelection();
    EXPECT_EQ(g54->childCount(), 0);
    EXPECT_EQ(Top("G55")->childCount(), 0);
    EXPECT_EQ(prompts->Requests().size(), 2u); // no question for the root
}

TEST_F(TreeWidget, TheDeleteKeyRemovesTheSelectionAfterTheQuestion)
{
    FakeItem* item = AddFake(Top());
    tree->setCurrentItem(item);
    item->setSelected(true);
    // The answer has to be ready beforehand, because keyClick returns only after the key has been
    // handled, question included.
    prompts->AnswerButton(QMessageBox::Yes);
    QTest::keyClick(tree.get(), Qt::Key_Delete);
    EXPECT_EQ(Top()->childCount(), 0);
}

TEST_F(TreeWidget, DoubleClickEditsTheColumnsCoordinateSystemSpeedAndTool)
{
    ToolData* first = Install(1, 3);
    ToolData* second = Install(2, 4);
    prompts->AnswerButton(QMessageBox::Ok);
    // Adding a system prompts the user, hence the Ok prepared above and the Clear below, which
    // leaves the prompts fresh for the edits under test.
    hub->FindWorkCoordinateSystem("G54")->AddUserCoordinateSystem();
    prompts->Clear();
    FakeItem* item = AddFake(Top());
    item->SetTool(first, false);
    // The item does not have to know of the new system by itself; this call refreshes its list,
    // which then offers 0 and 1. The edit below picks 1 from it.
    item->UpdateUserCoordinateSystemIds();
    ASSERT_EQ(item->UserCoordiSystemIds, QVector<int>({0, 1}));
    FakeItem::Log().clear();

    prompts->AnswerText("1");
    tree->ItemDoubleClicked(item, VESK::UcsColumn);
    EXPECT_EQ(item->UserCoordiSystemId, 1);
    EXPECT_EQ(FakeItem::Log(), QStringList{item->Name});

    prompts->AnswerText("-4500");
    tree->ItemDoubleClicked(item, VESK::RpmColumn);
    EXPECT_EQ(item->ItemRpm, -4500); // the spindle turns both ways
    EXPECT_EQ(item->text(VESK::RpmColumn), "-4500");

    prompts->AnswerText(second->GetDescription());
    tree->ItemDoubleClicked(item, VESK::ToolColumn);
    EXPECT_EQ(item->Tool, second);
    // The log held one entry after the coordinate system edit, so the speed and tool edits
    // together add just one more run.
    EXPECT_EQ(FakeItem::Log().size(), 2);

    // Any other column opens the editor; an unchecked row does nothing.
    tree->ItemDoubleClicked(item, VESK::NameColumn);
    // A count of one also proves that the three column edits above did not open the editor.
    EXPECT_EQ(editor.edited.size(), 1);
    item->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    tree->ItemDoubleClicked(item, VESK::NameColumn);
    EXPECT_EQ(editor.edited.size(), 1);
}

TEST_F(TreeWidget, ACurveOpensItsEditorWhateverTheColumn)
{
    FakeItem* curve = AddFake(Top(), VESK::CurveItemType);
    tree->ItemDoubleClicked(curve, VESK::UcsColumn);
    EXPECT_EQ(editor.edited, QList<VESK::CodeManagerItem*>{curve});
    EXPECT_TRUE(prompts->Requests().empty());
}

TEST_F(TreeWidget, AnEditorLetsGoOfItsItemWhenTheItemIsDeleted)
{
    FakeItem* item = AddFake(Top());
    item->OpenEditor();
    ASSERT_EQ(editor.current, item);
    // The row is deleted directly and not through DeleteSelection, so the notice to the editor
    // must come from the item's own destruction.
    delete item;
    EXPECT_EQ(editor.current, nullptr);
    EXPECT_EQ(editor.forgotten.size(), 1); // the editor serving two kinds is told once
}

TEST_F(TreeWidget, TheMenuFollowsTheKindOfTheSelection)
{
    FakeItem* item = AddFake(Top());
    // Adding an item does not make it current, so there is nothing yet to offer a menu for.
    EXPECT_EQ(tree->MenuForSelection(), nullptr);
    tree->setCurrentItem(item);
    EXPECT_EQ(tree->MenuForSelection(), item->GetContextMenu());
    tree->setCurrentItem(Top());
    EXPECT_EQ(tree->MenuForSelection(), Top()->GetContextMenu());
    tree->setCurrentItem(tree->GetRoot());
    EXPECT_EQ(tree->MenuForSelection(), tree->GetRoot()->GetContextMenu());
}

TEST_F(TreeWidget, TheWizardsResultGoesIntoTheNamedTopItem)
{
    // No top item is called G99, so the slot logs the problem and creates nothing.
    tree->OperationWizardSlot(0, "G99");
    EXPECT_TRUE(log.Contains("parent is nullptr."));

    Install(1, 3);
    const QString file = folder.Write("cam/pocket.part.NC", "G0 X1 Y1 Z5\nG1 X20 F1000\n");
    prompts->AnswerFiles({file});
    tree->OperationWizardSlot(0, "G55");
    ASSERT_EQ(Top("G55")->childCount(), 1);
    auto* item = static_cast<VESK::IsoItem*>(Top("G55")->child(0));
    // The item's name ends at the first dot, so "pocket.part.NC" gives "pocket". The NC output
    // name differs: it drops only the last suffix of the project file.
    EXPECT_EQ(item->sourceCodeName, "pocket");
    EXPECT_EQ(item->sourceCodePath, file);
    EXPECT_FALSE(item->IsoCode.isEmpty());
    // The top item becomes current, not the new row inside it.
    EXPECT_EQ(tree->currentItem(), Top("G55"));
    // The whole file is the item's program: a message names the file's line.
    EXPECT_EQ(item->sourceFirstLine, 1);
}

TEST_F(TreeWidget, DoubleClickingIntoEmptySpaceWithoutToolsWarns)
{
    tree->resize(400, 600);
    // Item views receive mouse events on their viewport. At 550 of 600 pixels the click falls
    // below the root and its two children, so it hits no row, and no tool has been installed in
    // this test.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(10, 550));
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().text,
              VESK::Tr("TreeWidgetManager", "ToolListEmptyErrorMsg"));
}

// ---- NC output -----------------------------------------------------------------------------------

TEST_F(TreeWidget, TheOutputFileIsNamedAfterTheTemplateAndTheProject)
{
    FakePostProcessor* post = InstallPostProcessor("O", ".nc");
    // The post-processor's names decide which top items are passed on, and in what order. G99 has
    // no top item and is skipped, and G55 is not named, so only G54 is given.
    post->names = QStringList{"G99", "G54"};
    post->code = QString("G1 X1\n").repeated(999) + "M30";
    AddCuttingItem(Top());
    QLineEdit time;
    const QString code = tree->GenerateIsoCode("/projects/part.A.vesk", &time);
    EXPECT_EQ(code, post->code);
    EXPECT_EQ(post->given, QVector<UserTopItem*>{Top()});
    EXPECT_FALSE(post->played);
    QFile written(output.filePath("Opart.A.nc"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), post->code.toUtf8());
    // The text equals 999 times 0.002, matching the 999 line breaks in the code; the closing M30
    // has none.
    EXPECT_EQ(time.text(), "1.998");
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().messageKind, Prompts::MessageKind::Information);
    EXPECT_TRUE(prompts->Requests().front().text.contains(output.filePath("Opart.A.nc")));
}

// The refusal names each item over a limit as the tree shows it, with the axis, how far it goes
// and the limit it passes.
TEST_F(TreeWidget, OverLimitedItemsAreNamedWithTheAxisAndTheLimitTheyPass)
{
    FakePostProcessor* post = InstallPostProcessor("O", ".nc");
    // G55 comes first here although the tree lists G54 first, so the message must follow the
    // post-processor's order.
    post->names = QStringList{"G55", "G54"};
    post->code = "G1 X1\n";
    for (UserTopItem* top : {Top("G54"), Top("G55")}) {
        for (int row = 0; row < 3; ++row) {
            // The code is replaced after the item has run, so the limit check has to read IsoCode
            // as it stands when output is requested. Row 1 keeps its code and is not reported, yet
            // row 2 is still called item 3: the number is the row's place in the tree, not a count
            // of offenders.
            FakeItem* item = AddCuttingItem(top);
            if (row == 0)
                item->IsoCode = "G1 X5000 Y0 Z0\n"; // beyond X's 1000
            if (row == 2)
                item->IsoCode = "G1 X0 Y0 Z0\nG1 X0 Y-1200.5 Z0\n"; // below Y's -1000
        }
    }
    QLineEdit time;
    EXPECT_TRUE(tree->GenerateIsoCode("/projects/part.vesk", &time).isEmpty());
    ASSERT_EQ(prompts->Requests().size(), 1u);
    const QString x = "X reaches 5000, above its upper limit 1000";
    const QString y = "Y reaches -1200.5, below its lower limit -1000";
    EXPECT_EQ(prompts->Requests().front().text,
              "These items pass a travel limit of the machine, so no NC output was written:\n"
              "G55 item 1 \"Iso\": " +
                  x + "\nG55 item 3 \"Iso\": " + y + "\nG54 item 1 \"Iso\": " + x +
                  "\nG54 item 3 \"Iso\": " + y);
    EXPECT_FALSE(QFile::exists(output.filePath("Opart.nc")));
}

// A failed item is never left out without a word: Generate names it and asks; a job left with
// nothing to cut is refused and writes no file.
TEST_F(TreeWidget, FailedItemsAreNamedAndTheUserDecidesWhetherToGoOn)
{
    FakePostProcessor* post = InstallPostProcessor("O", ".nc");
    post->names = QStringList{"G54", "G55"};
    post->code = "G1 X1\n";
    AddCuttingItem(Top());
    AddCuttingItem(Top(), true);
    AddCuttingItem(Top("G55"), true);
    const QString failed = "G54 item 2 \"Iso\"\nG55 item 1 \"Iso\"";
    // No has to come before Yes: the file written after Yes would otherwise still be there when
    // the refusal is checked.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer);
        prompts->Clear();
        prompts->AnswerButton(answer);
        QLineEdit time;
        const QString code = tree->GenerateIsoCode("/projects/part.vesk", &time);
        ASSERT_GE(prompts->Requests().size(), 1u);
        const RecordingPrompts::Asked& asked = prompts->Requests().front();
        EXPECT_EQ(asked.messageKind, Prompts::MessageKind::Question);
        EXPECT_EQ(asked.text,
                  VESK::Tr("Corvanta", "GenerateIsoCode", "FailedItemsQuestion").arg(failed));
        EXPECT_EQ(code.isEmpty(), answer == QMessageBox::No);
        EXPECT_EQ(QFile::exists(output.filePath("Opart.nc")), answer == QMessageBox::Yes);
        // After Yes a second message follows the question, as in a run without failures, where the
        // written file is announced.
        EXPECT_EQ(prompts->Requests().size(), answer == QMessageBox::Yes ? 2u : 1u);
    }
}

TEST_F(TreeWidget, AJobWithNothingLeftToCutWritesNoFile)
{
    FakePostProcessor* post = InstallPostProcessor("O", ".nc");
    post->names = QStringList{"G54"};
    post->code = "G1 X1\n";
    struct Case
    {
        const char* name;
        bool failing; // the one item fails, or it is only unchecked
        QString failed;
    };
    for (const Case& c : {Case{"only item failed", true, "G54 item 1 \"Iso\""},
                          Case{"only item unchecked", false, ""}}) {
        SCOPED_TRACE(c.name);
        // Empties the top item between cases, so that the new item is again item 1.
        Top()->RemoveAllItems();
        FakeItem* item = AddCuttingItem(Top(), c.failing);
        // Cleared in both cases, so an item that failed is named in the warning even when it is
        // unchecked. An item that is merely unchecked gets the plain text without a list.
        item->setCheckState(VESK::CheckColumn, Qt::Unchecked);
        prompts->Clear();
        QLineEdit time;
        EXPECT_TRUE(tree->GenerateIsoCode("/projects/part.vesk", &time).isEmpty());
        ASSERT_EQ(prompts->Requests().size(), 1u);
        const RecordingPrompts::Asked& asked = prompts->Requests().front();
        // A warning and not a question: with nothing to cut, going on is not offered.
        EXPECT_EQ(asked.messageKind, Prompts::MessageKind::Warning);
        QString text = VESK::Tr("Corvanta", "GenerateIsoCode", "NothingToCutErrorMsg");
        if (c.failing)
            text += VESK::Tr("Corvanta", "GenerateIsoCode", "FailedItemsList").arg(c.failed);
        EXPECT_EQ(asked.text, text);
        EXPECT_FALSE(QFile::exists(output.filePath("Opart.nc")));
        EXPECT_TRUE(time.text().isEmpty());
    }
}

// A failed item has no code and so no verdict on its travel limits: its row stays red without
// one, where it used to read "In limits" in green.
TEST_F(TreeWidget, AFailedItemShowsNoTravelLimitVerdict)
{
    FakeItem* item = AddCuttingItem(Top());
    // A verdict is shown first, so the empty text below proves that a failing run removes an old
    // one.
    EXPECT_EQ(item->text(VESK::LimitColumn), VESK::Tr("CodeManagerItem", "InLimited"));
    item->fails = true;
    item->doIt();
    EXPECT_EQ(item->text(VESK::LimitColumn), "");
    EXPECT_EQ(item->background(VESK::LimitColumn).color(),
              item->background(VESK::NameColumn).color());
    EXPECT_NE(item->background(VESK::LimitColumn).color(), QColor(Qt::green));
}
TEST_F(TreeWidget, AnOutputNameThatLeavesTheOutputFolderIsRefused)
{
    // The output folder lies inside a folder of the test's own, so that the file a refused name
    // would have written is looked for there, not in the temporary folder other runs share.
    QTemporaryDir sandbox;
    const QString outputDir = sandbox.filePath("out");
    ASSERT_TRUE(QDir().mkpath(outputDir));
    AddCuttingItem(Top());
    // The prefixes cover a step up, a subfolder and a backslash, which separates folders on
    // Windows. Joined to the project's name, the first two would give out/../part.nc and
    // out/sub/part.nc, the places checked after the loop.
    for (const char* prefix : {"../", "sub/", "..\\x"}) {
        // The prefix is fixed in the constructor, so each round installs a new post-processor.
        // InstallPostProcessor is not used because it would point to the fixture's folder and not
        // to the sandbox.
        auto fake = std::make_unique<FakePostProcessor>(outputDir, QLatin1String(prefix), ".nc");
        FakePostProcessor* post = fake.get();
        JobPostProcessor::Install(std::move(fake));
        post->names = QStringList{"G54"};
        post->code = "G1 X1\n";
        prompts->Clear();
        QLineEdit time;
        EXPECT_TRUE(tree->GenerateIsoCode("/projects/part.vesk", &time).isEmpty()) << prefix;
        ASSERT_EQ(prompts->Requests().size(), 1u);
        EXPECT_EQ(prompts->Requests().front().messageKind, Prompts::MessageKind::Warning);
        EXPECT_TRUE(time.text().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(sandbox.filePath("part.nc")));
    EXPECT_FALSE(QFile::exists(sandbox.filePath("out/sub/part.nc")));
}

TEST_F(TreeWidget, AnOutputFileThatCannotBeWrittenIsReported)
{
    AddCuttingItem(Top());
    // The folder is never created, so opening the file fails. The name itself is acceptable, which
    // leads to the write error and not to the refusal of the name.
    auto fake = std::make_unique<FakePostProcessor>(output.filePath("missing/folder"), "O", ".nc");
    fake->names = QStringList{"G54"};
    fake->code = "G1 X1\n";
    JobPostProcessor::Install(std::move(fake));
    QLineEdit time;
    EXPECT_TRUE(tree->GenerateIsoCode("/projects/part.vesk", &time).isEmpty());
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().text, VESK::Tr("Corvanta", "GenerateIsoCode", "ErrorMsg"));
}

} // namespace
