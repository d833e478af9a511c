// The program of whole top items through the user post-processor: chain groups, spindle
// commands, tool changes between items, the segments of several top items, and playing them.
#include "JobTreeTestSupport.h"

#include "PostProcessorConfigulation.h"
#include "UserPostProcessor.h"
#include "myTimer.h"

namespace {

// Runs fake items with fixed code through the installed post-processor and compares the program
// text line by line. Make comes first in a test: it creates the tree that Top() searches and the
// post-processor that Build asks. Items are then added, given a tool and generated, and only after
// that is the program built, since it is put together from the code the items already hold.
class PlayPrograms : public JobTreeTest
{
protected:
    // The range is the number of tool places of spindle T1: the tests with "1" expect no M6, the
    // one with "24" expects tool changes. multiChain goes into the regulation as it stands.
    void Make(const QString& range, int multiChain = 0)
    {
        BuildTree(FiveAxisMachine(range));
        VESK::UserPostProcessor::SetInstance(
            std::make_unique<VESK::UserPostProcessor>(VESK::PostProcessorConfigulation::FromXml(
                QStringLiteral("<PostProcessor><Configulation Name=\"T\"/><Regulation "
                               "MultiChain=\"%1\" EntrySequence=\"4->5;1->2;3\" "
                               "ExitSequence=\"3;4->5;1->2\"/></PostProcessor>")
                    .arg(multiChain)
                    .toUtf8())));
    }

    static QString Build(const QVector<UserTopItem*>& tops)
    {
        return JobPostProcessor::Instance().GenerateIsoCode(tops, true);
    }

    // SetTool with false does not regenerate the item, so doIt is called here, after the chain is
    // set.
    FakeItem* AddWithTool(UserTopItem* top, ToolData* tool, const QString& chain = QString())
    {
        FakeItem* item = AddFake(top);
        item->SetTool(tool, false);
        if (!chain.isEmpty())
            item->Chain = chain;
        item->doIt();
        return item;
    }

    // Compares whole lines, so "M5" is not counted inside a longer line such as "M50".
    static int Count(const QString& text, const QString& line)
    {
        return text.split('\n').count(line);
    }
};

TEST_F(PlayPrograms, OneSegmentPerTopItemEachEndedByALineFeed)
{
    Make("1");
    EXPECT_EQ(Build({Top(), Top("G55")}), "\n\n");
}

TEST_F(PlayPrograms, AGroupStartsItsSpindlePlaysEachItemsCodeAndStopsIt)
{
    Make("1");
    ToolData* tool = Install(1, 3);
    FakeItem* first = AddWithTool(Top(), tool);
    FakeItem* second = AddWithTool(Top(), tool);
    FakeItem* unchecked = AddWithTool(Top(), tool);
    // Set after AddWithTool has generated the item, or doIt would overwrite it. X777 occurs in no
    // fake code, so finding it would mean the unchecked item was played.
    unchecked->IsoCode = "G1 X777\n";
    unchecked->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    Top()->UpdateHeaderTail();
    const QString program = Build({Top()});

    // One group gives ten of these lines; a second spindle start between the two items would show
    // as twenty.
    EXPECT_EQ(Count(program, "M3 S10000"), 10);
    EXPECT_EQ(Count(program, "M5"), 10);
    EXPECT_LT(program.indexOf("M3 S10000"), program.indexOf("G1 X1 Y0 Z0"));
    EXPECT_GT(program.lastIndexOf("M5"), program.lastIndexOf("G1 X2 Y0 Z0"));
    EXPECT_EQ(Count(program, "G1 X2 Y0 Z0 C0 A0 F3000"), 2); // each item's code once
    EXPECT_FALSE(program.contains("X777"));
    EXPECT_FALSE(program.contains("M6"));
    (void)first;
    (void)second;
}

TEST_F(PlayPrograms, ADifferentToolOnAChangerIsChangedBetweenItems)
{
    Make("24");
    ToolData* second = Install(2, 4);
    AddWithTool(Top(), Install(1, 3));
    AddWithTool(Top(), second);
    AddWithTool(Top(), second);
    Top()->UpdateHeaderTail();
    const QString program = Build({Top()});
    // T3 and T4 are the tool numbers given to Install, not the indexes 1 and 2.
    EXPECT_EQ(Count(program, "M6 T3"), 10);
    EXPECT_EQ(Count(program, "M6 T4"), 10); // not again for the third item, same tool
    EXPECT_LT(program.indexOf("M6 T3"), program.indexOf("M6 T4"));
}

TEST_F(PlayPrograms, ChainsFormGroupsInTreeOrderOrRunSideBySide)
{
    for (int multiChain : {0, 1}) {
        SCOPED_TRACE(multiChain);
        Make("1", multiChain);
        ToolData* tool = Install(1, 3);
        AddWithTool(Top(), tool);
        // The second chain of the test machine, put between two items that keep the top item's
        // chain.
        AddWithTool(Top(), tool, "X->Y->W");
        AddWithTool(Top(), tool);
        Top()->UpdateHeaderTail();
        const QString program = Build({Top()});
        if (multiChain == 0) {
            // A group starts its spindle: A, B, A gives three groups.
            EXPECT_EQ(Count(program, "M3 S10000"), 30);
        } else {
            // One group per chain, run side by side: both chains move X and Y, each to its own
            // places, which no machine can do at once. Nothing is played.
            EXPECT_TRUE(program.isEmpty());
            const QString refusal = JobPostProcessor::Instance().Refusal();
            EXPECT_TRUE(refusal.contains("X->Y->Z->C->A") && refusal.contains("X->Y->W"))
                << refusal.toStdString();
        }
        // Each round builds its own machine, so the tree goes first and then the hub's objects,
        // before Make runs again.
        tree.reset();
        DropHubProcessObjects();
    }
}

TEST_F(PlayPrograms, PlayingATopItemLoadsItsProgramIntoThePlayer)
{
    Make("1");
    ToolData* tool = Install(1, 3);
    AddWithTool(Top(), tool);
    Top()->PlayAnimation();
    VESK::myTimer* player = VESK::myTimer::existingInstance();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isVisible());
    // The player holds no empty lines, so its line positions can differ from those in the program
    // text.
    EXPECT_EQ(player->Player().codeLines, JobPostProcessor::Instance()
                                              .GenerateIsoCode({Top()}, true)
                                              .split('\n', Qt::SkipEmptyParts));
    EXPECT_TRUE(player->Player().codeLines.contains("G1 X1 Y0 Z0 C0 A0 F3000"));
}

} // namespace
