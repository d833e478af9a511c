// How often and in which order items regenerate when the user checks and unchecks rows, an item
// fails, a tool changes or a coordinate system moves: every item concerned once, in row order.
#include "JobTreeTestSupport.h"

#include "WorkCoordinateSystem.h"
#include "userCoordinateSystem.h"

#include <QBrush>

#include <functional>

namespace {

class Regeneration : public JobTreeTest
{
protected:
    void SetUp() override
    {
        JobTreeTest::SetUp();
        BuildTree(FiveAxisMachine());
        top = Top();
    }

    static QStringList Names(const QVector<FakeItem*>& items, std::initializer_list<int> rows)
    {
        QStringList names;
        for (int row : rows)
            names << items.at(row)->Name;
        return names;
    }

    UserTopItem* top = nullptr;
};

TEST_F(Regeneration, UncheckingARowRegeneratesItThenEveryCheckedRowBelowOnce)
{
    const QVector<FakeItem*> items = AddFakes(top, 5);
    items[3]->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    FakeItem::Log().clear();

    items[1]->setCheckState(VESK::CheckColumn, Qt::Unchecked);

    EXPECT_EQ(FakeItem::Log(), Names(items, {1, 2, 4}));
    EXPECT_EQ(top->LastActionRegenerations(), 3);
}

// A click in the check box reaches the item through the tree's model, not through setCheckState:
// the item's own idea of being checked (and the look-back for the item it follows) must follow it.
TEST_F(Regeneration, ACheckBoxClickedInTheTreeIsWhatTheItemsGoBy)
{
    const QVector<FakeItem*> items = AddFakes(top, 3);
    QAbstractItemModel* model = tree->model();
    // The model's index of a row, found from the row's place under its parents.
    std::function<QModelIndex(QTreeWidgetItem*, int)> indexOf = [&](QTreeWidgetItem* item,
                                                                    int column) {
        QTreeWidgetItem* parent = item->parent();
        const int row = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
        return model->index(row, column, parent ? indexOf(parent, 0) : QModelIndex());
    };
    const QModelIndex box = indexOf(items[1], VESK::CheckColumn);
    ASSERT_TRUE(box.isValid());

    ASSERT_TRUE(model->setData(box, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(items[1]->IsChecked());
    EXPECT_EQ(items[2]->GetPreviousItem(), items[0]);

    ASSERT_TRUE(model->setData(box, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(items[1]->IsChecked());
    EXPECT_EQ(items[2]->GetPreviousItem(), items[1]);
}

TEST_F(Regeneration, CheckingARowRegeneratesOnlyTheCheckedRowsBelow)
{
    const QVector<FakeItem*> items = AddFakes(top, 5);
    items[0]->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    items[2]->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    FakeItem::Log().clear();

    items[0]->setCheckState(VESK::CheckColumn, Qt::Checked);

    EXPECT_EQ(FakeItem::Log(), Names(items, {1, 3, 4}));
    // The state it already has: nothing to do.
    FakeItem::Log().clear();
    items[0]->setCheckState(VESK::CheckColumn, Qt::Checked);
    EXPECT_TRUE(FakeItem::Log().isEmpty());
}

TEST_F(Regeneration, FailingItemsHandOnToTheirFollowersOnceEachNotOncePerFailure)
{
    // Every item fails: without a guard each failure regenerates every later item again, which
    // gives 2^n - 1 regenerations for n items.
    const QVector<FakeItem*> items = AddFakes(top, 12);
    for (FakeItem* item : items)
        item->fails = true;

    top->RegenerateAllItems();

    EXPECT_EQ(FakeItem::Log().size(), 12);
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(FakeItem::Log().at(row), items[row]->Name);
    for (FakeItem* item : items) {
        EXPECT_EQ(item->checkState(VESK::CheckColumn), Qt::Unchecked);
        EXPECT_EQ(item->background(VESK::NameColumn).color(), QColor(255, 0, 0));
    }
}

TEST_F(Regeneration, AFailingItemRegeneratesTheRowsAfterItCheckedOrNot)
{
    const QVector<FakeItem*> items = AddFakes(top, 5);
    items[4]->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    items[1]->fails = true;
    FakeItem::Log().clear();

    RegenerationBatch::Regenerate(items[1]);

    EXPECT_EQ(FakeItem::Log(), Names(items, {1, 2, 3, 4}));
    EXPECT_FALSE(items[1]->IsChecked());
}

TEST_F(Regeneration, UncheckingTheTopItemRegeneratesEachItemOnceAndCheckingItTheRowsAfterTheFirst)
{
    const QVector<FakeItem*> items = AddFakes(top, 50);

    top->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    EXPECT_EQ(FakeItem::Log().size(), 50);
    EXPECT_EQ(FakeItem::Log().removeDuplicates(), 0);
    for (FakeItem* item : items)
        EXPECT_FALSE(item->IsChecked());

    FakeItem::Log().clear();
    top->setCheckState(VESK::CheckColumn, Qt::Checked);
    // The first row has nothing before it; every other row follows a row that came back.
    EXPECT_EQ(FakeItem::Log().size(), 49);
    EXPECT_EQ(FakeItem::Log().first(), items[1]->Name);
    EXPECT_EQ(FakeItem::Log().last(), items[49]->Name);
    for (FakeItem* item : items)
        EXPECT_TRUE(item->IsChecked());
}

TEST_F(Regeneration, CurveNeighboursFollowTheirItemsCheckState)
{
    FakeItem* first = AddFake(top);
    FakeItem* curve = AddFake(top, VESK::CurveItemType);
    FakeItem* last = AddFake(top);
    top->RegenerateAllItems();

    first->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    EXPECT_FALSE(curve->IsChecked());
    last->setCheckState(VESK::CheckColumn, Qt::Unchecked);

    // Checking the curve brings both neighbours back; the one before it is regenerated.
    FakeItem::Log().clear();
    curve->setCheckState(VESK::CheckColumn, Qt::Checked);
    EXPECT_TRUE(first->IsChecked());
    EXPECT_TRUE(last->IsChecked());
    ASSERT_FALSE(FakeItem::Log().isEmpty());
    EXPECT_EQ(FakeItem::Log().first(), first->Name);
    EXPECT_EQ(FakeItem::Log().removeDuplicates(), 0);
}

TEST_F(Regeneration, MovingAUserCoordinateSystemRegeneratesItsItemsOnceEach)
{
    const QVector<FakeItem*> items = AddFakes(top, 8);
    items[2]->fails = true;
    const QVector<FakeItem*> other = AddFakes(Top("G55"), 3);

    WorkCoordinateSystem* system = hub->FindWorkCoordinateSystem("G54");
    ASSERT_NE(system, nullptr);
    system->ucsList.first()->setTranslation(SbVec3f(10, 20, 30));

    EXPECT_EQ(FakeItem::Log().size(), 8);
    EXPECT_EQ(FakeItem::Log().removeDuplicates(), 0);
    EXPECT_EQ(FakeItem::Log().first(), items[0]->Name);
    // The item takes the new origin of its system when it regenerates.
    EXPECT_EQ(items[0]->UserCoordi, SbVec3f(0, 0, 0)); // fake items read no origin
    EXPECT_EQ(hub->GetUserCoordinateOffsets("G54").value(0), SbVec3f(10, 20, 30));
    (void)other;
}

TEST_F(Regeneration, AToolChangeRegeneratesOnlyTheItemsWhoseToolChanged)
{
    ToolData* kept = Install(1, 1);
    ToolData* edited = Install(2, 2);
    const QVector<FakeItem*> items = AddFakes(top, 4);
    items[0]->SetTool(kept, false);
    items[1]->SetTool(edited, false);
    items[2]->SetTool(kept, false);
    items[3]->SetTool(edited, false);
    FakeItem::Log().clear();

    edited->Length = 150;
    VESK::ToolsManager::getInstance()->NotifyObserver();
    EXPECT_EQ(FakeItem::Log(), Names(items, {1, 3}));

    // A new speed only: shown, nothing regenerated.
    FakeItem::Log().clear();
    kept->Rpm = 12345;
    VESK::ToolsManager::getInstance()->NotifyObserver();
    EXPECT_TRUE(FakeItem::Log().isEmpty());
    EXPECT_EQ(items[0]->ItemRpm, 12345);
    EXPECT_EQ(items[0]->text(VESK::RpmColumn), "12345");

    // Nothing changed at all.
    VESK::ToolsManager::getInstance()->NotifyObserver();
    EXPECT_TRUE(FakeItem::Log().isEmpty());
}

TEST_F(Regeneration, AToolChangeKeepsTheSpeedTheUserSetWhenTheToolDidNotChange)
{
    ToolData* tool = Install(1, 1);
    FakeItem* item = AddFakes(top, 1).first();
    item->SetTool(tool, false);
    item->ItemRpm = 999;
    Install(2, 2); // another tool comes: the library tells everyone
    EXPECT_EQ(item->ItemRpm, 999);
}

TEST_F(Regeneration, ItemsOfAnotherKindMadeFromAMissingToolKeepTheirTool)
{
    FakeItem* item = AddFakes(top, 1).first();
    ToolData* own = item->Tool;
    Install(5, 5);
    EXPECT_EQ(item->Tool, own);
    EXPECT_TRUE(log.Contains("tool not found.will keep last tool"));
}

} // namespace
