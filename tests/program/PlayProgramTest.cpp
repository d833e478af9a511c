// The code-line player's program of whole top items: chain groups, spindle commands, tool
// changes between items and the segments of several top items.
#include "JobTreeTestSupport.h"

#include "PlayProgram.h"
#include "PostProcessorConfigulation.h"
#include "myTimer.h"

namespace {

// Builds small jobs of fake items and checks the text that the player's program is made of. Make
// comes first in a test, because it creates both the tree and the post-processor settings that
// Build is given. Items are then added with their tools, the top item's header and tail are
// updated where groups matter, and the program is searched for whole lines and their order. The
// last test instead starts the player from the top item and compares the lines it loaded.
class PlayPrograms : public JobTreeTest
{
protected:
    void Make(const QString& range, int multiChain = 0)
    {
        BuildTree(FiveAxisMachine(range));
        configulation = VESK::PostProcessorConfigulation::FromXml(
            QStringLiteral("<PostProcessor><Configulation Name=\"T\"/><Regulation "
                           "MultiChain=\"%1\" EntrySequence=\"4->5;1->2;3\" "
                           "ExitSequence=\"3;4->5;1->2\"/></PostProcessor>")
                .arg(multiChain)
                .toUtf8());
    }

    // The tool and chain are set before doIt, so they are in place when the item makes its code.
    // An empty chain leaves the item the one it already has.
    FakeItem* AddWithTool(UserTopItem* top, ToolData* tool, const QString& chain = QString())
    {
        FakeItem* item = AddFake(top);
        item->SetTool(tool, false);
        if (!chain.isEmpty())
            item->Chain = chain;
        item->doIt();
        return item;
    }

    static int Count(const QString& text, const QString& line)
    {
        // Counts whole lines equal to the text, so "M5" is not found inside a longer line such as
        // "M50".
        return text.split('\n').count(line);
    }

    std::unique_ptr<VESK::PostProcessorConfigulation> configulation;
};

TEST_F(PlayPrograms, OneSegmentPerTopItemEachEndedByALineFeed)
{
    Make("1");
    EXPECT_EQ(PlayProgram::Build({Top(), Top("G55")}, *configulation), "\n\n");
}

TEST_F(PlayPrograms, AGroupStartsItsSpindlePlaysEachItemsCodeAndStopsIt)
{
    Make("1");
    ToolData* tool = Install(1, 3);
    FakeItem* first = AddWithTool(Top(), tool);
    FakeItem* second = AddWithTool(Top(), tool);
    FakeItem* unchecked = AddWithTool(Top(), tool);
    // Set after doIt has run, so this marker stays as the item's code; its absence from the
    // program shows that an unchecked item is left out.
    unchecked->IsoCode = "G1 X777\n";
    unchecked->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    Top()->UpdateHeaderTail();
    const QString program = PlayProgram::Build({Top()}, *configulation);

    // One group gives 10 of these lines. Both checked items share a tool and chain, so they form
    // one group and the count is 10, not 20.
    EXPECT_EQ(Count(program, "M3 S10000"), 10);
    EXPECT_EQ(Count(program, "M5"), 10);
    // indexOf gives -1 for missing text, which would pass this test too; the count above rules
    // that out.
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
    const QString program = PlayProgram::Build({Top()}, *configulation);
    EXPECT_EQ(Count(program, "M6 T3"), 10);
    EXPECT_EQ(Count(program, "M6 T4"), 10); // not again for the third item, same tool
    EXPECT_LT(program.indexOf("M6 T3"), program.indexOf("M6 T4"));
}

TEST_F(PlayPrograms, ChainsFormGroupsInTreeOrderOrOneGroupPerChain)
{
    for (int multiChain : {0, 1}) {
        SCOPED_TRACE(multiChain);
        Make("1", multiChain);
        ToolData* tool = Install(1, 3);
        AddWithTool(Top(), tool);
        AddWithTool(Top(), tool, "X->Y->W");
        AddWithTool(Top(), tool);
        Top()->UpdateHeaderTail();
        const QString program = PlayProgram::Build({Top()}, *configulation);
        // A group starts its spindle: A, B, A gives three groups; one per chain gives two.
        EXPECT_EQ(Count(program, "M3 S10000"), multiChain == 0 ? 30 : 20);
        // Each pass builds its own job, so the old tree and its items go before Make builds the
        // next and the counts start afresh.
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
    // The player holds no blank lines, so empty parts are dropped from the expected text as well.
    EXPECT_EQ(player->Player().codeLines,
              JobPostProcessor::Instance().GenerateIsoCode({Top()}, true).split('\n',
                                                                              Qt::SkipEmptyParts));
    // Equal lists could both lack the item's code; this line shows that its move is really there.
    EXPECT_TRUE(player->Player().codeLines.contains("G1 X1 Y0 Z0 C0 A0 F3000"));
}

} // namespace
