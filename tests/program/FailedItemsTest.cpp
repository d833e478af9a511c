// Every drill and spiral item that makes no code says why, once: over its red row and in a box.
// Several left the row red without a word (no pecks, a kind read from a project that no path
// has, a feed of 0). Mended, the item takes part in the job again.
#include "MadeItemsTestSupport.h"

#include "LanguageReader.h"

#include <QBrush>

#include <functional>

namespace {

using FailedItems = MadeItemsTest;

QString itemText(const char* key)
{
    return VESK::Tr(QStringLiteral("CodeManagerItem"), QLatin1String(key));
}

TEST_F(FailedItems, AnItemThatMakesNoCodeSaysWhyOnceAndIsCheckedAgainOnceMended)
{
    struct Case
    {
        const char* name;
        bool drill; // else a spiral item
        std::function<void(VESK::CodeManagerItem*)> breakIt;
        std::function<void(VESK::CodeManagerItem*)> mend;
        QString why;
    };
    const auto drill = [](VESK::CodeManagerItem* item) {
        return static_cast<VESK::DrillItem*>(item);
    };
    const auto rec = [](VESK::CodeManagerItem* item) { return static_cast<VESK::RecItem*>(item); };
    const Case cases[] = {
        {"a hole of no pecks", true, [&](auto* item) { drill(item)->number = 0; },
         [&](auto* item) { drill(item)->number = 2; }, itemText("DrillNoPathMsg").arg(0)},
        {"a drill kind no path has", true, [&](auto* item) { drill(item)->drillType = 7; },
         [&](auto* item) { drill(item)->drillType = VESK::DrillItem::Mill; },
         itemText("DrillKindMsg").arg(7)},
        {"a hole at feed 0", true, [&](auto* item) { item->FeedRate = 0; },
         [&](auto* item) { item->FeedRate = 300; }, itemText("FeedTooLowMsg").arg(0)},
        // Read so from a project: a new item has no code yet (a kind changed later keeps the
        // code it had).
        {"a spiral kind that is neither tenon nor slot", false,
         [&](auto* item) {
             rec(item)->Type = 5;
             item->WorkCode.clear();
         },
         [&](auto* item) { rec(item)->Type = VESK::RecItem::Tenon; },
         itemText("RecKindMsg").arg(5)},
        {"a tenon at feed 0", false, [&](auto* item) { item->FeedRate = 0; },
         [&](auto* item) { item->FeedRate = 3000; }, itemText("FeedTooLowMsg").arg(0)},
        {"a slot whose corner is below the tool's radius", false,
         [&](auto* item) {
             rec(item)->Type = VESK::RecItem::Slot;
             rec(item)->Length = 40;
             rec(item)->Width = 20;
             rec(item)->Conner = 4;
         },
         [&](auto* item) { rec(item)->Conner = 6; }, VESK::Tr("RecItem", "RadiusErrorMsg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VESK::CodeManagerItem* item = c.drill ? static_cast<VESK::CodeManagerItem*>(AddDrill())
                                              : static_cast<VESK::CodeManagerItem*>(AddRec());
        ASSERT_FALSE(item->IsFailed());
        prompts->Clear();
        c.breakIt(item);
        Apply(item);
        EXPECT_TRUE(item->IsFailed());
        EXPECT_FALSE(item->IsChecked());
        EXPECT_EQ(item->background(VESK::NameColumn).color(), QColor(255, 0, 0));
        EXPECT_EQ(item->FailureMessage(), c.why);
        EXPECT_EQ(item->toolTip(VESK::NameColumn), c.why);
        ASSERT_EQ(prompts->Requests().size(), 1u);
        EXPECT_EQ(prompts->Requests().front().text, c.why);

        c.mend(item);
        Apply(item);
        EXPECT_FALSE(item->IsFailed());
        EXPECT_TRUE(item->IsChecked());
        EXPECT_EQ(item->background(VESK::NameColumn).color(), QColor(255, 255, 255));
        EXPECT_TRUE(item->toolTip(VESK::NameColumn).isEmpty());
        EXPECT_TRUE(item->FailureMessage().isEmpty());
    }
}

} // namespace
