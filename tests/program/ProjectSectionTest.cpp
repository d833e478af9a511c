// The program tree's project section (current and older layouts) and the clipboard text.
#include "JobTreeTestSupport.h"

#include "DrillItem.h"
#include "HeaderTail.h"
#include "LiveLongWork.h"
#include "LongWork.h"
#include "ProgramTreeKeys.h"
#include "RecItem.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStyledItemDelegate>

#include <iterator>

namespace {

const char* const kProgram = "G0 X10 Y10 Z50 C0 A0\n"
                             "G1 Z2 F1200\n"
                             "G1 X40 F3000\n"
                             "G1 Y40 A5\n"
                             "G0 Z50\n";

class ProjectSection : public JobTreeTest
{
protected:
    void SetUp() override
    {
        JobTreeTest::SetUp();
        BuildTree(FiveAxisMachine());
        tool = Install(1, 3);
    }

    VESK::IsoItem* AddIso(UserTopItem* top, const QString& file)
    {
        IsoCodeStringStruct piece;
        piece.FileName = file;
        piece.IsoCode = QString::fromLatin1(kProgram);
        piece.UcsId = 0;
        piece.ToolText = tool->GetDescription();
        top->InsertIsoItems({piece});
        return static_cast<VESK::IsoItem*>(top->child(top->childCount() - 1));
    }

    // A job of two ISO items under G54 (the second unchecked) and one under G55.
    void MakeJob()
    {
        AddIso(Top("G54"), "first");
        AddIso(Top("G54"), "second")->setCheckState(VESK::CheckColumn, Qt::Unchecked);
        AddIso(Top("G55"), "third");
        Top("G54")->GetHeaderTailManager()->Find(Top()->GetChain())->header =
            "G1 X1 Y2 Z300 C0 A0 F20000";
    }

    // A fresh tree on the same machine reads the section.
    QJsonObject Reread(const QJsonObject& section, bool older)
    {
        tree = std::make_unique<TreeWidgetManager>();
        tree->Load(section, older);
        return tree->Save();
    }

    static QJsonObject Element(const QString& name, int type, bool checked = true)
    {
        return QJsonObject{{"itemName", name},
                           {"type", type},
                           {"checkState", checked},
                           {"sourceCodeString", QString::fromLatin1(kProgram)},
                           {"sourceCodeName", name}};
    }

    ToolData* tool = nullptr;
};

TEST_F(ProjectSection, TheSectionNestsTopItemsUnderOneFixedKey)
{
    MakeJob();
    const QJsonObject section = tree->Save();
    EXPECT_EQ(section.keys(), QStringList{"class UserTopItemManager * __ptr64"});
    const QJsonObject tops = section.value("class UserTopItemManager * __ptr64").toObject();
    EXPECT_EQ(tops.keys(), QStringList({"G54", "G55"}));
    const QJsonObject g54 = tops.value("G54").toObject();
    EXPECT_EQ(g54.keys(), QStringList({"G54", "class VESK::HeaderTailManager"}));
    EXPECT_EQ(g54.value("G54").toArray().size(), 2);
    const QJsonObject records = g54.value("class VESK::HeaderTailManager").toObject();
    EXPECT_EQ(records.keys(), QStringList{"X->Y->Z->C->A"});
    EXPECT_EQ(records.value("X->Y->Z->C->A").toObject().keys(),
              QStringList({"chain", "header", "itemHeader", "itemTail", "tail"}));
}

TEST_F(ProjectSection, ASavedJobReadsBackToTheSameJob)
{
    MakeJob();
    const QJsonObject saved = tree->Save();
    const QJsonObject again = Reread(saved, false);
    EXPECT_EQ(again, saved);
    UserTopItem* g54 = Top("G54");
    ASSERT_EQ(g54->childCount(), 2);
    auto* first = static_cast<VESK::IsoItem*>(g54->child(0));
    auto* second = static_cast<VESK::IsoItem*>(g54->child(1));
    EXPECT_TRUE(first->IsChecked());
    EXPECT_FALSE(second->IsChecked());
    EXPECT_FALSE(first->IsoCode.isEmpty()); // generated as it was read
    EXPECT_EQ(first->Chain, "X->Y->Z->C->A");
    EXPECT_EQ(first->WCSName, "G54");
    EXPECT_EQ(g54->GetHeaderTailManager()->Find(g54->GetChain())->header,
              "G1 X1 Y2 Z300 C0 A0 F20000");
    EXPECT_EQ(Top("G55")->childCount(), 1);
}

// An import of 20,005 files made 20,005 items, saved them all, and the project read back only the
// first 20,000. A top item takes no more items than a project reads back of it (the bound is
// made small here): an import, a paste and a new item beyond it are cut or refused with a
// warning, and the saved job reads back whole.
TEST_F(ProjectSection, ItemsBeyondTheBoundAreNotAddedSoTheJobReadsBackWhole)
{
    struct Restore
    {
        ~Restore() { ProgramTreeKeys::SetMaxItemsForTesting(0, 0); }
    } restore;
    ProgramTreeKeys::SetMaxItemsForTesting(3, 0);
    UserTopItem* g54 = Top("G54");
    VESK::IsoItem* first = AddIso(g54, "first");
    IsoCodeStringStruct piece;
    piece.IsoCode = QString::fromLatin1(kProgram);
    piece.ToolText = tool->GetDescription();
    QList<IsoCodeStringStruct> pieces;
    for (const char* name : {"a", "b", "c"}) {
        piece.FileName = name;
        pieces << piece;
    }
    g54->InsertIsoItems(pieces);
    ASSERT_EQ(g54->childCount(), 3);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_TRUE(prompts->Requests().back().text.contains("at most 3 items"))
        << prompts->Requests().back().text.toStdString();
    EXPECT_TRUE(prompts->Requests().back().text.contains("1 of the 3 items"));

    QApplication::clipboard()->setText(UserTopItem::ItemsToClipboardText({first}));
    g54->PasteItems(-1);
    g54->AddDrillItem();
    EXPECT_EQ(g54->childCount(), 3);
    EXPECT_EQ(prompts->Requests().size(), 3u);

    const QJsonObject saved = tree->Save();
    EXPECT_EQ(Reread(saved, false), saved);
    EXPECT_EQ(Top("G54")->childCount(), 3);
    EXPECT_FALSE(log.Contains("only the first"));
}

// A stored item that no longer converts (here an arc given by its centre) tells the user and
// leaves the job as any failed item does: unchecked, so the NC output never quietly lacks it.
TEST_F(ProjectSection, AStoredCheckedItemThatFailsToConvertIsReadUnchecked)
{
    QJsonObject failing = Element("IsoItem_1", VESK::IsoItemType);
    failing.insert("sourceCodeString", "G0 X10 Y10 Z5\nG1 Z-1 F200\nG2 X10 Y10 I5 J0 F600\n");
    const QJsonArray items{Element("IsoItem_0", VESK::IsoItemType), failing};
    tree->Load(QJsonObject{{"k", QJsonObject{{"G54", QJsonObject{{"G54", items}}}}}}, false);

    ASSERT_EQ(Top()->childCount(), 2);
    auto* good = static_cast<VESK::CodeManagerItem*>(Top()->child(0));
    auto* bad = static_cast<VESK::CodeManagerItem*>(Top()->child(1));
    EXPECT_FALSE(good->IsoCode.isEmpty());
    EXPECT_TRUE(good->IsChecked());
    EXPECT_TRUE(bad->IsoCode.isEmpty());
    EXPECT_FALSE(bad->IsChecked());
    EXPECT_EQ(bad->checkState(VESK::CheckColumn), Qt::Unchecked);
}

// Counts how often the tree measures a cell of its rows.
class CountingDelegate : public QStyledItemDelegate
{
public:
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int measured = 0;
};

// An item whose conversion goes beside the window's events, as a long program's does: the
// window handles them once for each item.
class ConvertingItem : public FakeItem
{
public:
    void doIt() override
    {
        FakeItem::doIt();
        LongWork::Breathe();
    }
};

// A long job read into the shown tree while the window handles its events item by item: each row
// is measured a bounded number of times. Made in view, every change of a new row had the tree
// measure every row above it again, and the open took a time quadratic in the items.
TEST_F(ProjectSection, AShownTreeMeasuresTheRowsOfAJobItReadsAFewTimesEach)
{
    constexpr int kItems = 300;
    ItemKinds::Register(VESK::IsoItemType, [] { return new ConvertingItem; });
    QJsonArray items;
    for (int i = 0; i < kItems; ++i)
        items.append(Element(QStringLiteral("IsoItem_%1").arg(i), VESK::IsoItemType));
    CountingDelegate cells;
    tree->setItemDelegate(&cells);
    tree->show();
    LongWork::InstallView(std::make_unique<QuietLongWorkView>());
    {
        const LongWork::Action open(QStringLiteral("Open"));
        tree->Load(QJsonObject{{"k", QJsonObject{{"G54", QJsonObject{{"G54", items}}}}}}, false);
    }
    LongWork::InstallView(nullptr);

    ASSERT_EQ(Top()->childCount(), kItems);
    EXPECT_TRUE(Top()->isExpanded());
    EXPECT_FALSE(tree->visualItemRect(Top()->child(0)).isEmpty());
    // A few times each of the columns of every row (fitting the columns, painting); the tree
    // laid out at each item measured about kItems * kItems / 2 rows.
    EXPECT_LT(cells.measured, 4 * tree->columnCount() * kItems);
    tree->setItemDelegate(nullptr);
}

// An item that records the item it follows when it makes its code.
class FollowingItem : public FakeItem
{
public:
    void doIt() override
    {
        followed = GetPreviousItem();
        FakeItem::doIt();
    }
    VESK::CodeManagerItem* followed = nullptr;
};

// Items read from a project are made once each, in row order, each following the last checked
// item above it; one that fails to make its code leaves the job at once. (A failed item stood
// checked until all were read, then left and had every item after it made again, each looking
// back over all the failed rows above it: a project of 20,000 failing items took minutes.)
TEST_F(ProjectSection, ReadItemsAreMadeOnceFollowingTheLastCheckedItemAbove)
{
    ItemKinds::Register(VESK::IsoItemType, [] { return new FollowingItem; });
    const struct
    {
        bool fails;
        bool checked;
        int follows; // row, -1 for none
    } rows[] = {{false, true, -1}, {true, true, 0},  {false, false, 0}, {false, true, 0},
                {true, true, 3},   {true, false, 3}, {false, true, 3}};
    QJsonArray items;
    for (const auto& row : rows) {
        QJsonObject element =
            Element(QStringLiteral("IsoItem_%1").arg(items.size()), VESK::IsoItemType, row.checked);
        element.insert("fails", row.fails);
        items.append(element);
    }
    tree->Load(QJsonObject{{"k", QJsonObject{{"G54", QJsonObject{{"G54", items}}}}}}, false);

    ASSERT_EQ(Top()->childCount(), int(std::size(rows)));
    EXPECT_EQ(FakeItem::Log().size(), int(std::size(rows)));
    for (int row = 0; row < Top()->childCount(); ++row) {
        const auto* item = static_cast<const FollowingItem*>(Top()->child(row));
        EXPECT_EQ(item->IsChecked(), rows[row].checked && !rows[row].fails) << row;
        EXPECT_EQ(item->followed, rows[row].follows < 0 ? nullptr : Top()->child(rows[row].follows))
            << row;
    }
}

TEST_F(ProjectSection, AnOlderSectionIsTheObjectOfTopItemsItself)
{
    MakeJob();
    const QJsonObject saved = tree->Save();
    const QJsonObject older = saved.value(ProgramTreeKeys::Root()).toObject();
    EXPECT_EQ(Reread(older, true), saved);
}

TEST_F(ProjectSection, TheFirstMemberIsReadWhateverItsKey)
{
    MakeJob();
    const QJsonObject tops = tree->Save().value(ProgramTreeKeys::Root()).toObject();
    const QJsonObject misspelt{{"class UserTopItemManager *", tops}};
    EXPECT_EQ(Reread(misspelt, false).value(ProgramTreeKeys::Root()), QJsonValue(tops));
}

TEST_F(ProjectSection, AnEmptySectionOrUnknownSystemsLeaveTheTopItemsAsTheyWere)
{
    MakeJob();
    const QJsonObject saved = tree->Save();
    tree->Load(QJsonObject(), false);
    EXPECT_EQ(tree->Save(), saved);
    tree->Load(QJsonObject{{"x", QJsonObject{{"G99", QJsonObject()}}}}, false);
    EXPECT_EQ(tree->Save(), saved);
}

TEST_F(ProjectSection, TheItemKindComesFromItsTypeThenFromItsNamePrefix)
{
    QJsonArray elements;
    elements << Element("userCodeItem4", 1001)
             << Element("userCodeItem5", 1003)  // the type wins over the name
             << Element("megerItem12", 0)        // no usable type: the name tells
             << Element("drillItem2", 77)
             << Element("rectangularSpiralItem9", 0)
             << Element("fooItem", 0)            // neither: left out with a warning
             << Element("userCodeItem6", 0);
    tree->Load(QJsonObject{{"k", QJsonObject{{"G54", QJsonObject{{"G54", elements}}}}}}, false);

    UserTopItem* g54 = Top();
    ASSERT_EQ(g54->childCount(), 6);
    const int types[] = {1001, 1003, 1002, 1003, 1004, 1001};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(g54->child(row)->type(), types[row]) << row;
    // One warning for the element left out; the curve read without through points cannot be
    // made and says so each time it is generated; the drill and spiral items read without their
    // values have a feed of 0, and say so in the one box of the open.
    int nameWarnings = 0;
    int gathered = 0;
    const QString opened = VESK::Tr("TreeWidgetManager", "LoadMessagesMsg").arg(QString());
    for (const RecordingPrompts::Asked& asked : prompts->Requests()) {
        if (asked.text == VESK::Tr("UserTopItem", "ItemNameErrorMsg")) {
            ++nameWarnings;
        } else if (asked.text.startsWith(opened)) {
            ++gathered;
            EXPECT_TRUE(asked.text.contains(VESK::Tr("CodeManagerItem", "FeedTooLowMsg").arg(0)))
                << qPrintable(asked.text);
        } else {
            EXPECT_EQ(asked.title, "Computer") << qPrintable(asked.text);
        }
    }
    EXPECT_EQ(nameWarnings, 1);
    EXPECT_EQ(gathered, 1);
}

TEST_F(ProjectSection, DrillAndSpiralItemsOfAnOlderProjectLoadAsTheirKindsAndSaveBackEqual)
{
    // Objects as the program has always written them: every key of the kind, float fields as
    // the doubles of their float values.
    ToolData record;
    record.Index = 1;
    record.ToolNo = 3;
    record.Diameter = 6;
    record.InstallationName = "A";
    const QJsonObject toolObject = record.ToJsonObject();
    const QJsonObject drill{
        {"itemName", "drillItem2"},
        {"itemRpm", 9000},
        {"lastUserCoordinateSystemId", 0},
        {"userCoordinateSystemId", 0},
        {"drillType", 1},
        {"checkState", true},
        {"tool", toolObject},
        {"type", 1003},
        {"offset", QJsonObject{{"U", 1.5}, {"V", 0}, {"W", 0}}},
        {"translation", QJsonObject{{"X", 12.5}, {"Y", 5}, {"Z", 0}}},
        {"parameters", QJsonObject{{"diameter", 8.5},
                                   {"depth", 12},
                                   {"feedRate", 2500},
                                   {"safeZ", 40},
                                   {"sinkingHeadDiameter", 20},
                                   {"sinkingHeadDepth", 5},
                                   {"comment", "M8 core"},
                                   {"number", 2}}},
        {"rotateMatrix", QJsonObject{{"Fourth", 0}, {"Fifth", 0}}}};
    const QJsonObject spiral{
        {"itemName", "rectangularSpiralItem3"},
        {"type", 1004},
        {"checkState", false},
        {"chain", Top()->GetChain()},
        {"Offset", QJsonObject{{"U", 0}, {"V", 0}, {"W", 0}}},
        {"Translation", QJsonObject{{"X", 100}, {"Y", 50}, {"Z", 0}}},
        {"TenonSlotInput", QJsonObject{{"Length", 40},
                                       {"Width", 20},
                                       {"Depth", 8},
                                       {"Conner", 5},
                                       {"EntryRadius", 5},
                                       {"Feedrate", 3000},
                                       {"ItemSpindleRPM", 12000},
                                       {"Safty", 50},
                                       {"StartAngle", 90},
                                       {"Comment", "pocket"},
                                       {"Type", 0},
                                       {"UserCoordinateSystemId", 0},
                                       {"Number", 2},
                                       {"Tool", toolObject}}},
        {"WorkPlane", QJsonObject{{"FourthAxis", 0}, {"FifthAxis", 0}}},
        {"Rotation", QJsonObject{{"Rotation", 30}}},
        {"PathDirection", QJsonObject{{"PathDirection", 1}}}};
    const QJsonArray items{Element("userCodeItem0", 1001), drill, spiral};
    const QJsonObject section{
        {ProgramTreeKeys::Root(), QJsonObject{{"G54", QJsonObject{{"G54", items}}}}}};
    tree->Load(section, false);

    UserTopItem* g54 = Top();
    ASSERT_EQ(g54->childCount(), 3);
    auto* drillItem = dynamic_cast<VESK::DrillItem*>(g54->child(1));
    auto* spiralItem = dynamic_cast<VESK::RecItem*>(g54->child(2));
    ASSERT_NE(drillItem, nullptr);
    ASSERT_NE(spiralItem, nullptr);
    EXPECT_TRUE(drillItem->IsChecked());
    EXPECT_FALSE(drillItem->WorkCode.isEmpty()); // made at once
    EXPECT_FALSE(spiralItem->IsChecked());
    const QJsonArray saved = tree->Save()
                                 .value(ProgramTreeKeys::Root())
                                 .toObject()
                                 .value("G54")
                                 .toObject()
                                 .value("G54")
                                 .toArray();
    EXPECT_EQ(saved.at(1).toObject(), drill);
    EXPECT_EQ(saved.at(2).toObject(), spiral);
}

TEST_F(ProjectSection, HeaderTailRecordsAreReadInKeyOrderAndAnEmptyKeyStays)
{
    const QJsonObject records{
        {"X->Y->W", QJsonObject{{"header", "G1 X7"}, {"tail", "G1 X8"}}},
        {"", QJsonObject{{"header", "G1 X1"}, {"chain", "ignored"}}},
        {"A", QJsonObject{{"header", "h"}, {"tail", "t"}, {"itemHeader", "ih"}, {"itemTail", "it"}}}};
    tree->Load(QJsonObject{{"k", QJsonObject{{"G54", QJsonObject{
                                                         {"class VESK::HeaderTailManager", records}}}}}},
               false);
    const auto& read = Top()->GetHeaderTailManager()->Records();
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read.at(0)->chain, "");
    EXPECT_EQ(read.at(0)->header, "G1 X1");
    EXPECT_EQ(read.at(1)->chain, "A");
    EXPECT_EQ(read.at(1)->itemTail, "it");
    EXPECT_EQ(read.at(2)->chain, "X->Y->W");
    EXPECT_EQ(read.at(2)->itemHeader, ""); // missing texts are empty
    // Written back as read, the empty key included.
    EXPECT_EQ(Top()->ToJsonObject().value("class VESK::HeaderTailManager").toObject().keys(),
              QStringList({"", "A", "X->Y->W"}));
}

TEST_F(ProjectSection, AnItemListLongerThanTheBoundIsReadUpToItWithAWarning)
{
    const QJsonArray many = [] {
        QJsonArray array;
        for (int i = 0; i < 5; ++i)
            array << QJsonObject{{"type", 1004}, {"itemName", QStringLiteral("r%1").arg(i)}};
        return array;
    }();
    EXPECT_EQ(ProgramTreeKeys::Clamped(many, 3, "rows").size(), 3);
    EXPECT_TRUE(log.Contains("rows: 5 entries, only the first 3 are read."));
    EXPECT_EQ(ProgramTreeKeys::Clamped(many, 5, "rows").size(), 5);

    // The bound made small: the reading is the same at 3 as at 20,000.
    struct Restore
    {
        ~Restore() { ProgramTreeKeys::SetMaxItemsForTesting(0, 0); }
    } restore;
    ProgramTreeKeys::SetMaxItemsForTesting(3, 0);
    QJsonArray overLong;
    for (int i = 0; i < ProgramTreeKeys::MaxItemsPerTopItem() + 2; ++i)
        overLong << QJsonObject{{"type", 1001}};
    tree->Load(QJsonObject{{"k", QJsonObject{{"G54", QJsonObject{{"G54", overLong}}}}}}, false);
    EXPECT_EQ(Top()->childCount(), ProgramTreeKeys::MaxItemsPerTopItem());
    EXPECT_TRUE(log.Contains("items of a top item: 5 entries, only the first 3 are read."));
}

TEST_F(ProjectSection, HeaderTailRecordsBeyondTheBoundAreNotRead)
{
    QJsonObject records;
    for (int i = 0; i <= ProgramTreeKeys::kMaxHeaderTailRecords; ++i)
        records.insert(QStringLiteral("chain%1").arg(i, 5, 10, QLatin1Char('0')), QJsonObject());
    VESK::HeaderTailManager manager;
    manager.Set(records);
    EXPECT_EQ(manager.Records().size(), ProgramTreeKeys::kMaxHeaderTailRecords);
    EXPECT_TRUE(log.Contains("header/tail records"));
}

// ---- clipboard -------------------------------------------------------------------------------------

TEST_F(ProjectSection, TheClipboardTextHoldsTheCopiedItemsWithoutCurves)
{
    UserTopItem* g54 = Top();
    VESK::IsoItem* iso = AddIso(g54, "first");
    FakeItem* curve = AddFake(g54, VESK::CurveItemType);
    const QString text = UserTopItem::ItemsToClipboardText({iso, curve});
    EXPECT_TRUE(text.contains("\n    \"class FormatItems\": [")); // indented
    const QJsonArray items =
        QJsonDocument::fromJson(text.toUtf8()).object().value("class FormatItems").toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).toObject(), iso->ToJsonObject());
}

TEST_F(ProjectSection, ClipboardTextMakesItemsOfTheKnownTypesOnly)
{
    const QJsonArray elements{Element("a", 1001), Element("b", 1002), Element("c", 1003),
                              Element("userCodeItem1", 0), Element("e", 1004), Element("f", 1005)};
    const QString text =
        QJsonDocument(QJsonObject{{"class FormatItems", elements}}).toJson(QJsonDocument::Compact);
    const auto items = UserTopItem::ClipboardTextToItems(text);
    // Curve items are never copied, so one on the clipboard is not pasted; no name fallback.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0).first->type(), 1001);
    EXPECT_EQ(items.at(1).first->type(), 1003);
    EXPECT_EQ(items.at(2).first->type(), 1004);
    EXPECT_EQ(items.at(1).second, elements.at(2).toObject());
    for (const auto& item : items) {
        EXPECT_EQ(item.first->parent(), nullptr);
        delete item.first;
    }
}

TEST_F(ProjectSection, AClipboardLongerThanTheBoundGivesItemsUpToIt)
{
    // The bound made small: the reading is the same at 4 as at 20,000.
    struct Restore
    {
        ~Restore() { ProgramTreeKeys::SetMaxItemsForTesting(0, 0); }
    } restore;
    ProgramTreeKeys::SetMaxItemsForTesting(0, 4);
    QJsonArray elements;
    for (int i = 0; i < ProgramTreeKeys::MaxClipboardItems() + 3; ++i)
        elements << QJsonObject{{"type", 1004}};
    const auto items = UserTopItem::ClipboardTextToItems(
        QJsonDocument(QJsonObject{{"class FormatItems", elements}}).toJson());
    EXPECT_EQ(items.size(), ProgramTreeKeys::MaxClipboardItems());
    EXPECT_TRUE(log.Contains("items on the clipboard: 7 entries, only the first 4 are read."));
    for (const auto& item : items)
        delete item.first;
}

TEST_F(ProjectSection, TextThatIsNoItemListPastesNothing)
{
    for (const char* text : {"", "plain words", "[1, 2]", "{\"other\": []}",
                             "{\"class FormatItems\": 5}", "{\"class FormatItems\": [7, \"x\"]}"})
        EXPECT_TRUE(UserTopItem::ClipboardTextToItems(QLatin1String(text)).isEmpty()) << text;
}

} // namespace
