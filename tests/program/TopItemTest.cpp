// Top items: naming, making items, curve items between items, the clipboard, removal, the
// auxiliary axis, header and tail records and the diagnostic dump.
#include "JobTreeTestSupport.h"

#include "DrillItem.h"
#include "RecItem.h"

#include "AuxiliaryAxis.h"
#include "HeaderTail.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// Exercises a top item as the owner of a list of rows: it names, makes, inserts, pastes, copies
// and removes them, and keeps header and tail records for the chains they use. SetUp builds a tree
// for a five-axis machine, and the tests mostly fill it with fake items whose names are given
// through Named. Results are read from the order of the rows, from the prompts, from the static
// FakeItem log of regenerations and from the recording editor. Tests that make items through the
// top item install tools first, as without one the request ends in a message.
class TopItems : public JobTreeTest
{
protected:
    // The base SetUp comes first, then the tree, and the top item is taken from that tree. Editors
    // are registered here for ISO and drill items; the test that makes a spiral item registers
    // that kind itself.
    void SetUp() override
    {
        JobTreeTest::SetUp();
        BuildTree(FiveAxisMachine());
        top = Top();
        JobServices::RegisterEditor(VESK::IsoItemType, &editor);
        JobServices::RegisterEditor(VESK::DrillItemType, &editor);
    }

    // Gives a fake row a fixed name. The name is stored twice, in the field and under Qt::UserRole
    // in the check column, as items made by the top item hold it too.
    FakeItem* Named(const QString& name, int type = VESK::IsoItemType)
    {
        FakeItem* item = AddFake(top, type);
        item->Name = name;
        item->setData(VESK::CheckColumn, Qt::UserRole, name);
        return item;
    }

    // Names in row order, so one comparison checks both which rows are left and where they stand.
    QStringList ChildNames() const
    {
        QStringList names;
        for (int row = 0; row < top->childCount(); ++row)
            names << static_cast<VESK::CodeManagerItem*>(top->child(row))->Name;
        return names;
    }

    // Belongs to the tree, so it is no longer valid once a test resets the tree.
    UserTopItem* top = nullptr;
    RecordingEditor editor;
};

TEST_F(TopItems, NewNamesFillTheFirstGapAboveTheSmallestNumberAcrossKinds)
{
    // Numbers are shared by the kinds: IsoItem_0 and DrillItem_1 make the next ISO item 2. The
    // search starts at the smallest number present, so 3 and 4 give 5 and not 0, while 0 and 2
    // give the gap 1. A name without a number is passed over, an empty list starts at 0, and kind
    // 1005 has no prefix, which leaves the bare number.
    const struct
    {
        QStringList names;
        int type;
        const char* next;
    } cases[] = {{{}, VESK::IsoItemType, "IsoItem_0"},
                 {{"IsoItem_0", "DrillItem_1"}, VESK::IsoItemType, "IsoItem_2"},
                 {{"IsoItem_0", "IsoItem_2"}, VESK::DrillItemType, "DrillItem_1"},
                 {{"IsoItem_3", "IsoItem_4"}, VESK::CurveItemType, "CurveItem_5"},
                 {{"IsoItem_0", "Unnumbered"}, VESK::RecItemType, "SpiralItem_1"},
                 {{"IsoItem_0"}, 1005, "1"}};
    for (const auto& c : cases) {
        // takeChildren hands over ownership, so the rows of the previous case are deleted here and
        // their numbers are free again.
        qDeleteAll(top->takeChildren());
        for (const QString& name : c.names)
            Named(name);
        EXPECT_EQ(top->GetNewItemName(c.type), QLatin1String(c.next)) << qPrintable(c.names.join(','));
    }
}

TEST_F(TopItems, MakingAnItemNeedsAnInstalledTool)
{
    FakeItem* given = Named("IsoItem_0");
    // No tool is installed in this test, so the request ends in one message and adds no row.
    top->InsertIsoItem(given);
    EXPECT_EQ(top->childCount(), 1);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().text,
              VESK::Tr("TreeWidgetManager", "ToolListEmptyErrorMsg"));
    // A missing translation could make both sides of the comparison above empty and still equal,
    // so the text itself is checked as well.
    EXPECT_FALSE(prompts->Requests().front().text.isEmpty());
}

TEST_F(TopItems, AnInsertedIsoItemStandsBeforeTheGivenItemAndOpensItsEditor)
{
    ToolData* first = Install(1, 3);
    // A second tool makes the choice visible: the new item must take the first one.
    Install(2, 4);
    Named("IsoItem_0");
    FakeItem* given = Named("IsoItem_1");
    top->InsertIsoItem(given);
    ASSERT_EQ(top->childCount(), 3);
    auto* made = dynamic_cast<VESK::IsoItem*>(top->child(1));
    ASSERT_NE(made, nullptr);
    // The number follows the names in use, not the row: the item stands at row 1 and is still
    // called IsoItem_2.
    EXPECT_EQ(made->Name, "IsoItem_2");
    EXPECT_EQ(made->data(VESK::CheckColumn, Qt::UserRole).toString(), "IsoItem_2");
    EXPECT_EQ(made->Tool, first);
    EXPECT_EQ(made->WCSName, "G54");
    EXPECT_EQ(made->UserCoordiSystemIds, QVector<int>{0});
    EXPECT_EQ(editor.edited, QList<VESK::CodeManagerItem*>{made});
    // An ISO item is generated once its editor gave it a program.
    EXPECT_TRUE(made->IsoCode.isEmpty());
}

TEST_F(TopItems, NewDrillAndSpiralItemsAreAppendedMadeAndShownInTheirEditors)
{
    ToolData* first = Install(1, 3);
    Install(2, 4);
    JobServices::RegisterEditor(VESK::RecItemType, &editor);
    top->AddDrillItem();
    top->AddRecItem();
    ASSERT_EQ(top->childCount(), 2);
    auto* drill = dynamic_cast<VESK::DrillItem*>(top->child(0));
    auto* spiral = dynamic_cast<VESK::RecItem*>(top->child(1));
    ASSERT_NE(drill, nullptr);
    ASSERT_NE(spiral, nullptr);
    EXPECT_EQ(drill->Name, "DrillItem_0");
    EXPECT_EQ(spiral->Name, "SpiralItem_1");
    // Unlike an inserted ISO item, these two have code as soon as they are made, since their
    // default values are enough to generate from.
    for (VESK::CodeManagerItem* item : {static_cast<VESK::CodeManagerItem*>(drill),
                                        static_cast<VESK::CodeManagerItem*>(spiral)}) {
        EXPECT_EQ(item->Tool, first);
        EXPECT_TRUE(item->IsChecked()) << item->Name.toStdString();
        EXPECT_FALSE(item->IsoCode.isEmpty()) << item->Name.toStdString();
    }
    EXPECT_EQ(editor.edited,
              (QList<VESK::CodeManagerItem*>{drill, spiral}));
    // A stand-in kind is made instead of the program's own while it is registered.
    RegisterFakeKinds({VESK::DrillItemType});
    top->AddDrillItem();
    ASSERT_EQ(top->childCount(), 3);
    EXPECT_EQ(FakeItem::Log(), QStringList{"DrillItem_2"});
}

TEST_F(TopItems, ACurveItemGoesBetweenTwoItemsOfOneChain)
{
    RegisterFakeKinds({VESK::CurveItemType});
    FakeItem* first = Named("IsoItem_0");
    FakeItem* second = Named("IsoItem_1");
    FakeItem* other = Named("IsoItem_2");
    // A different chain from its predecessor's, which is what rules out a curve before this row.
    other->Chain = "X->Y->W";

    top->InsertCurveItem(first); // the first row: nothing, no message
    EXPECT_EQ(top->childCount(), 3);
    EXPECT_TRUE(prompts->Requests().empty());

    // The curve goes in before the given row, at index 1, and takes the chain of the item in front
    // of it. Its number is 3 because 0 to 2 are in use.
    top->InsertCurveItem(second);
    ASSERT_EQ(top->childCount(), 4);
    auto* curve = static_cast<FakeItem*>(top->child(1));
    EXPECT_EQ(curve->type(), VESK::CurveItemType);
    EXPECT_EQ(curve->Name, "CurveItem_3");
    EXPECT_EQ(curve->Chain, first->Chain);
    EXPECT_EQ(curve->curveBuilds, 1);

    // Neither refusal adds a row, and each gives its own message, in contrast to the silent return
    // for the first row.
    top->InsertCurveItem(second); // its predecessor is a curve now
    top->InsertCurveItem(other);  // another chain
    EXPECT_EQ(top->childCount(), 4);
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests().back().text, "Not Allow Construct CurveItem Failed.");
}

TEST_F(TopItems, PastedItemsAreAppendedOrInsertedAtTheRowAndRenamed)
{
    for (int i = 0; i < 3; ++i)
        Named(QStringLiteral("IsoItem_%1").arg(i));
    RegisterFakeKinds({VESK::DrillItemType});
    QJsonArray items;
    // The names 7 and 8 are free in this tree, so their change to 3 and 4 shows that pasting
    // renames by the usual rule and does not just avoid duplicates. Type 1003 is the drill kind,
    // for which a fake is registered.
    items << QJsonObject{{"itemName", "DrillItem_7"}, {"type", 1003}, {"checkState", true}}
          << QJsonObject{{"itemName", "DrillItem_8"}, {"type", 1003}, {"checkState", true}};
    QApplication::clipboard()->setText(
        QJsonDocument(QJsonObject{{"class FormatItems", items}}).toJson());

    // -1 stands for no row, so the items go to the end.
    top->PasteItems(-1);
    EXPECT_EQ(ChildNames(), QStringList({"IsoItem_0", "IsoItem_1", "IsoItem_2", "DrillItem_3",
                                         "DrillItem_4"}));
    // Both pointers are fetched before either row is deleted, so the shift of the rows cannot pick
    // a wrong one. Removing the pasted items frees the numbers 3 and 4 for the second paste.
    qDeleteAll(QList<QTreeWidgetItem*>{top->child(4), top->child(3)});

    // The pasted items start at row 1 and keep their order; IsoItem_1 moves from row 1 to row 3.
    top->PasteItems(1);
    EXPECT_EQ(ChildNames(), QStringList({"IsoItem_0", "DrillItem_3", "DrillItem_4", "IsoItem_1",
                                         "IsoItem_2"}));
    // A pasted item is told of its new parent once, although it is placed among existing rows.
    EXPECT_EQ(static_cast<FakeItem*>(top->child(1))->parentChanges, 1);
}

TEST_F(TopItems, CopyingNothingLeavesTheClipboardAndCuttingACurveLeavesAnEmptyList)
{
    QApplication::clipboard()->setText("unchanged");
    FakeItem* item = Named("IsoItem_0");
    item->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    // The one row is neither selected nor checked, so there is nothing to copy and the clipboard
    // must not be overwritten with an empty list.
    top->CopyItems(-1);
    EXPECT_EQ(QApplication::clipboard()->text(), "unchanged");

    FakeItem* curve = Named("CurveItem_1", VESK::CurveItemType);
    curve->setSelected(true);
    // With 1 the selected row is removed, whereas -1 leaves the rows in place. A curve depends on
    // its neighbours and is not put in the list, so the clipboard gets a valid object with an
    // empty array.
    top->CopyItems(1);
    EXPECT_EQ(top->childCount(), 1);
    const QJsonObject copied =
        QJsonDocument::fromJson(QApplication::clipboard()->text().toUtf8()).object();
    EXPECT_EQ(copied.keys(), QStringList{"class FormatItems"});
    EXPECT_TRUE(copied.value("class FormatItems").toArray().isEmpty());
}

TEST_F(TopItems, CopyTakesTheCheckedItemsWhenNoneIsSelected)
{
    Named("IsoItem_0");
    Named("IsoItem_1")->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    Named("IsoItem_2");
    top->CopyItems(-1);
    const QJsonArray copied = QJsonDocument::fromJson(QApplication::clipboard()->text().toUtf8())
                                  .object()
                                  .value("class FormatItems")
                                  .toArray();
    ASSERT_EQ(copied.size(), 2);
    // The unchecked middle row is left out, so the second entry is the third row.
    EXPECT_EQ(copied.at(1).toObject().value("itemName").toString(), "IsoItem_2");
    EXPECT_EQ(top->childCount(), 3);
}

TEST_F(TopItems, RemovingASelectionTakesItsCurveNeighboursAndRegeneratesTheFollower)
{
    FakeItem* a = Named("IsoItem_0");
    Named("CurveItem_1", VESK::CurveItemType);
    FakeItem* c = Named("IsoItem_2");
    Named("CurveItem_3", VESK::CurveItemType);
    FakeItem* e = Named("IsoItem_4");
    // Only the middle item is selected; the curves on both sides lose one of the items they join
    // and go with it.
    c->setSelected(true);
    FakeItem::Log().clear();

    top->RemoveSelectedItems();

    EXPECT_EQ(ChildNames(), QStringList({"IsoItem_0", "IsoItem_4"}));
    // IsoItem_4 now follows another item and is generated again, once. IsoItem_0 stands before the
    // gap and is left alone.
    EXPECT_EQ(FakeItem::Log(), QStringList{"IsoItem_4"});
    (void)a;
    (void)e;
}

TEST_F(TopItems, RemovingAllItemsLeavesOneFreshRecordAndClosesTheFloatingWindows)
{
    int closed = 0;
    JobServices::SetFloatingWindowsCloser([&closed] { ++closed; });
    FakeItem* item = Named("IsoItem_0");
    item->Chain = "X->Y->W";
    top->UpdateHeaderTail();
    // One record is for the top item's own chain and the other for the chain the item was switched
    // to.
    ASSERT_EQ(top->GetHeaderTailManager()->Records().size(), 2);
    top->RemoveAllItems();
    EXPECT_EQ(top->childCount(), 0);
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(top->GetHeaderTailManager()->Records().size(), 1);
    EXPECT_EQ(top->GetHeaderTailManager()->Records().first()->chain, top->GetChain());
}

TEST_F(TopItems, HeaderTailRecordsFollowTheChainsInUseAndTheirFirstAndLastLines)
{
    FakeItem* first = Named("IsoItem_0");
    FakeItem* last = Named("IsoItem_1");
    first->doIt();
    // The angle appears as the A word, which tells the last item's lines from the first item's.
    last->angle = 12;
    last->doIt();
    top->UpdateHeaderTail();
    HeaderTail* record = top->GetHeaderTailManager()->Find(top->GetChain());
    ASSERT_NE(record, nullptr);
    // The header line comes from the first item's start and the tail line from the last item's
    // end: A0 in one and A12 in the other.
    EXPECT_EQ(record->itemHeader, "G1 X0 Y0 Z0 C0 A0 F20000");
    EXPECT_EQ(record->itemTail, "G1 X5 Y5 Z0 C0 A12 F20000");
    EXPECT_EQ(record->header, ConfigReader::getInstance()->GetHomePositionCode(top->GetChain()));

    // Items without code give no lines: the stored ones stay.
    first->LeadIn.clear();
    last->LeadOut.clear();
    top->UpdateHeaderTail();
    // The pointer found before the second update is read again here, so an update has to keep the
    // existing record object and not replace it.
    EXPECT_EQ(record->itemHeader, "G1 X0 Y0 Z0 C0 A0 F20000");

    // A chain that comes into use gets its own record; the old one stays as it was.
    first->Chain = last->Chain = "X->Y->W";
    top->UpdateHeaderTail();
    EXPECT_EQ(top->GetHeaderTailManager()->Records().size(), 2);
    EXPECT_EQ(top->GetHeaderTailManager()->Find(top->GetChain())->itemTail,
              "G1 X5 Y5 Z0 C0 A12 F20000");
}

TEST_F(TopItems, TheAuxiliaryAxisComesOnlyWithAChainThatHasOne)
{
    EXPECT_EQ(top->GetAuxiliaryAxis(), nullptr);
    EXPECT_FALSE(top->InfoText().contains("Chain:X->Y->Z->C->A->W"));
    // A chain without one is no failure, and the log does not call it one.
    EXPECT_TRUE(log.Contains("No auxiliary axis (id 6) on the chain " + top->GetChain()))
        << qPrintable(log.Messages().join('\n'));
    // Guards the wording: a machine without this axis is a normal case and must not read as an
    // error in the log.
    EXPECT_FALSE(log.Contains("Failed"));

    // The machine is fixed when the tree is built, so a second machine needs a new tree. The
    // fixture's top went with the old one, and the rest of the test uses withAxis.
    tree.reset();
    DropHubProcessObjects();
    BuildTree(FiveAxisMachine("24", true));
    UserTopItem* withAxis = Top();
    ASSERT_NE(withAxis->GetAuxiliaryAxis(), nullptr);
    EXPECT_EQ(withAxis->GetAuxiliaryAxis()->Name, "W");
    // Both sides must hand out the same object, not two axes with equal names.
    EXPECT_EQ(withAxis->GetHeaderTailManager()->GetAuxiliaryAxis(), withAxis->GetAuxiliaryAxis());
    EXPECT_TRUE(withAxis->InfoText().contains("Chain:X->Y->Z->C->A->W"));
}

TEST_F(TopItems, TheDumpIsWrittenBesideTheProgramUnderThePlainNameOnly)
{
    QTemporaryDir working;
    const QString previous = QDir::currentPath();
    // The dump goes to the current directory, so the test moves into a temporary one and moves
    // back at the end, before that directory is removed.
    QDir::setCurrent(working.path());
    Named("IsoItem_0");
    QWidget* window = top->WriteInfo();
    EXPECT_EQ(window->windowTitle(), "G54");
    // The caller owns the window that WriteInfo returns.
    delete window;
    QFile dump(working.filePath("G54.txt"));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dump.readAll());
    EXPECT_TRUE(text.startsWith("WCS->name:G54\nWCS->nickName:G54\n"));
    EXPECT_TRUE(text.contains("\tId:0 -> value:0.00 0.00 0.00\n"));
    // The dump ends with the items, and the single ISO row gives type 1001 as its last line.
    EXPECT_TRUE(text.endsWith("-----------------------------\nType: 1001\n"));

    // A name from the machine description that would place the file elsewhere: no file.
    auto* system = const_cast<workCoordinateSystemStruct*>(top->GetCoordinateSystem());
    // The file name is built from this name, so G54 gives G54.txt, while this one would lead to
    // the parent of the working directory.
    system->name = "../escaped";
    // Deleting the result directly works whether a window or a null pointer comes back.
    delete top->WriteInfo();
    EXPECT_FALSE(QFile::exists(working.filePath("../escaped.txt")));
    EXPECT_TRUE(log.Contains("no plain file name"));
    QDir::setCurrent(previous);
}

} // namespace
