// An item in the machine scene: its tool path under its user coordinate system, shown while the
// row is checked, moved with the item's coordinate system, gone with the item; and the travel
// limits of its code.
#include "JobTreeTestSupport.h"

#include "ItemSceneLinks.h"
#include "LogCapture.h"

#include "WorkCoordinateSystem.h"
#include "trajNode.h"
#include "userCoordinateSystem.h"

#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoSwitch.h>

#include <QBrush>

#include <new>

namespace {

class ItemScene : public JobTreeTest
{
protected:
    VESK::IsoItem* AddIso(const QString& program, int ucs = 0)
    {
        IsoCodeStringStruct piece;
        piece.FileName = QStringLiteral("part");
        piece.IsoCode = program;
        piece.UcsId = ucs;
        piece.ToolText = tool->GetDescription();
        Top()->InsertIsoItems({piece});
        return static_cast<VESK::IsoItem*>(Top()->child(Top()->childCount() - 1));
    }

    userCoordinateSystem* Ucs(int id) const
    {
        return hub->FindWorkCoordinateSystem("G54")->findUserCoordinateSystem(id);
    }

    ToolData* tool = nullptr;
};

// On the sample machine G54 lies 800 below the spindle's home: user Z from -50 to 800 is within
// the Z travel.
const char* const kInside = "G0 X100 Y100 Z300 C0 A0\nG1 Z150 F1000\nG1 X400 Y300 F3000\n"
                            "G1 X300 Y500 C20 A10\nG0 Z300\n";

TEST_F(ItemScene, AnItemsPathHangsUnderItsUserCoordinateSystemWhileItLives)
{
    BuildSampleTree();
    tool = Install(1, 3);
    VESK::IsoItem* item = AddIso(QString::fromLatin1(kInside));
    trajNode* path = item->GetPathNode();
    ASSERT_NE(path, nullptr);
    userCoordinateSystem* ucs = Ucs(0);
    EXPECT_EQ(path->coordinateSystemNode(), ucs);
    EXPECT_TRUE(ucs->paths.contains(path));
    EXPECT_GE(ucs->switcher->findChild(path), 0);
    EXPECT_EQ(QString(path->getName().getString()), item->Name);
    EXPECT_GT(path->pathLines()->coordIndex.getNum(), 3);
    EXPECT_EQ(ucs->findNode(item->Name), path);

    // Unchecked, the path hides; checked again, it shows.
    item->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    EXPECT_EQ(item->GetPathNode()->pathSwitch()->whichChild.getValue(), SO_SWITCH_NONE);
    item->setCheckState(VESK::CheckColumn, Qt::Checked);
    EXPECT_EQ(item->GetPathNode()->pathSwitch()->whichChild.getValue(), SO_SWITCH_ALL);

    // The item goes: so does its path.
    delete item;
    EXPECT_TRUE(ucs->paths.isEmpty());
    EXPECT_EQ(ucs->findNode("IsoItem_0"), nullptr);
}

TEST_F(ItemScene, AnotherCoordinateSystemTakesThePathOverAtTheNextRedraw)
{
    BuildSampleTree();
    tool = Install(1, 3);
    prompts->AnswerButton(QMessageBox::Ok);
    hub->FindWorkCoordinateSystem("G54")->AddUserCoordinateSystem();
    ASSERT_NE(Ucs(1), nullptr);
    VESK::IsoItem* item = AddIso(QString::fromLatin1(kInside));
    ASSERT_TRUE(Ucs(0)->paths.size() == 1);

    item->SetUserCoordinateSystemId(1);
    EXPECT_EQ(item->GetPathNode(), nullptr);
    EXPECT_TRUE(Ucs(0)->paths.isEmpty());
    RegenerationBatch::Regenerate(item);
    ASSERT_NE(item->GetPathNode(), nullptr);
    EXPECT_EQ(item->GetPathNode()->coordinateSystemNode(), Ucs(1));
}

TEST_F(ItemScene, APathIsDrawnAgainOnlyWhenWhatItShowsChanged)
{
    BuildSampleTree();
    tool = Install(1, 3);
    VESK::IsoItem* item = AddIso(QString::fromLatin1(kInside));
    const auto drawing = [item] {
        return item->GetPathNode()->pathLines()->vertexProperty.getValue();
    };
    SoNode* first = drawing();
    ASSERT_NE(first, nullptr);
    first->ref(); // held, so that a new drawing cannot take its address
    // The coordinate system moves: the machine code changes, the path (drawn in the system) not.
    hub->FindWorkCoordinateSystem("G54")->ucsList.first()->setTranslation(SbVec3f(5, 5, 5));
    EXPECT_EQ(drawing(), first);
    // Another program: drawn again.
    item->sourceCodeString = "G0 X100 Y100 Z300\nG1 X300 F2000\nG0 Z300\n";
    RegenerationBatch::Regenerate(item);
    EXPECT_NE(drawing(), first);
    first->unref();
}

TEST_F(ItemScene, TheTreesCurrentItemHasItsPathHighlighted)
{
    BuildSampleTree();
    tool = Install(1, 3);
    VESK::IsoItem* first = AddIso(QString::fromLatin1(kInside));
    VESK::IsoItem* second = AddIso(QString::fromLatin1(kInside));
    tree->setCurrentItem(first);
    EXPECT_TRUE(first->GetPathNode()->IsHighlighted());
    tree->setCurrentItem(second);
    EXPECT_FALSE(first->GetPathNode()->IsHighlighted());
    EXPECT_TRUE(second->GetPathNode()->IsHighlighted());
}

TEST_F(ItemScene, ItemsShowWhetherTheirCodeStaysWithinTheTravelLimits)
{
    // The sample machine's X runs from 0 to 3000 and Z from -850 to 0: ranges that do not hold
    // 0 inside them, which a check that starts its ranges at 0 would report for any program.
    BuildSampleTree();
    tool = Install(1, 3);
    VESK::IsoItem* inside = AddIso(QString::fromLatin1(kInside));
    EXPECT_FALSE(inside->IsOverLimited());
    EXPECT_EQ(inside->text(VESK::LimitColumn), VESK::Tr("CodeManagerItem", "InLimited"));
    EXPECT_EQ(inside->background(VESK::LimitColumn).color(), QColor(0, 255, 0));

    VESK::IsoItem* beyond = AddIso("G0 X100 Y100 Z300\nG1 X3500 F3000\nG0 Z300\n");
    EXPECT_TRUE(beyond->IsOverLimited());
    EXPECT_EQ(beyond->text(VESK::LimitColumn), VESK::Tr("CodeManagerItem", "OverLimited"));
    EXPECT_EQ(beyond->background(VESK::LimitColumn).color(), QColor(255, 0, 0));
    EXPECT_EQ(tree->GetOverLimitedItems(Top()), QVector<int>{1});

    // An unchecked row counts as within the limits, whatever its code.
    beyond->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    EXPECT_FALSE(beyond->IsOverLimited());
    EXPECT_TRUE(tree->GetOverLimitedItems(Top()).isEmpty());
}

// The check of an item's code throws (out of memory, say), on a pooled thread or the caller's:
// the verdict is asked for on the window's thread, where the item counts as over its limits and
// the log says why, instead of the program ending.
TEST_F(ItemScene, AnItemWhoseLimitCheckThrowsCountsAsOverItsLimitsWithAMessage)
{
    BuildSampleTree();
    tool = Install(1, 3);
    ItemSceneLinks::SetTravelLimitReaderForTesting(
        [](QVector<AxisLimit>&, QStringView) -> bool { throw std::bad_alloc(); });
    LogCapture log;
    VESK::IsoItem* item = AddIso(QString::fromLatin1(kInside));
    const bool over = item->IsOverLimited();
    ItemSceneLinks::SetTravelLimitReaderForTesting({});
    EXPECT_TRUE(over);
    EXPECT_EQ(item->text(VESK::LimitColumn), VESK::Tr("CodeManagerItem", "OverLimited"));
    EXPECT_EQ(tree->GetOverLimitedItems(Top()), QVector<int>{0});
    const QString message =
        VESK::Tr("CodeManagerItem", "LimitCheckErrorMsg")
            .arg(item->DisplayName, QString::fromLatin1(std::bad_alloc().what()));
    EXPECT_TRUE(log.ContainsWarning(message)) << log.Messages().join('\n').toStdString();
}

// A coordinate-system move regenerates every item; the verdicts are worked out beside the rows
// still converting and shown when the move's regeneration ends: each follows its new code.
TEST_F(ItemScene, TheLimitVerdictsFollowTheCodeWhenTheCoordinateSystemMoves)
{
    BuildSampleTree();
    tool = Install(1, 3);
    QVector<VESK::IsoItem*> items;
    for (int i = 0; i < 3; ++i)
        items << AddIso(QString::fromLatin1(kInside));
    const auto shown = [&items] {
        QStringList texts;
        for (VESK::IsoItem* item : items)
            texts << item->text(VESK::LimitColumn);
        return texts;
    };
    const QString in = VESK::Tr("CodeManagerItem", "InLimited");
    const QString over = VESK::Tr("CodeManagerItem", "OverLimited");
    ASSERT_EQ(shown(), QStringList({in, in, in}));

    // X runs to 3000: moved by 3000, every item passes it.
    Ucs(0)->setTranslation(SbVec3f(3000, 0, 0));
    EXPECT_EQ(shown(), QStringList({over, over, over}));
    for (VESK::IsoItem* item : items)
        EXPECT_TRUE(item->IsOverLimited());
    EXPECT_EQ(tree->GetOverLimitedItems(Top()), (QVector<int>{0, 1, 2}));

    Ucs(0)->setTranslation(SbVec3f(0, 0, 0));
    EXPECT_EQ(shown(), QStringList({in, in, in}));
    EXPECT_TRUE(tree->GetOverLimitedItems(Top()).isEmpty());
}

TEST_F(ItemScene, AnItemGoneBeforeItsActionEndsIsNotShownThen)
{
    BuildSampleTree();
    tool = Install(1, 3);
    VESK::IsoItem* going = AddIso(QString::fromLatin1(kInside));
    VESK::IsoItem* staying = AddIso("G0 X100 Y100 Z300\nG1 X3500 F3000\nG0 Z300\n");
    {
        const RegenerationBatch action(Top());
        going->doIt();
        staying->doIt();
        delete going;
    }
    EXPECT_EQ(Top()->childCount(), 1);
    EXPECT_EQ(staying->text(VESK::LimitColumn), VESK::Tr("CodeManagerItem", "OverLimited"));
}

TEST_F(ItemScene, WithoutAMachineSceneAnItemHasNoPathAndSaysSo)
{
    BuildSampleTree();
    tool = Install(1, 3);
    VESK::IsoItem* item = AddIso(QString::fromLatin1(kInside));
    delete item;
    MotionNodeManager::ResetForTesting();
    auto* loose = new VESK::IsoItem(Top());
    loose->sourceCodeString = QString::fromLatin1(kInside);
    loose->Chain = Top()->GetChain();
    loose->doIt();
    EXPECT_EQ(loose->GetPathNode(), nullptr);
    EXPECT_TRUE(log.Contains(VESK::Tr("CodeManagerItem", "MachineNodeIsNullptrErrorMsg")));
}

} // namespace
