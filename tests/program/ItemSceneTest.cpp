// An item in the machine scene: its tool path under its user coordinate system, shown while the
// row is checked, moved with the item's coordinate system, gone with the item; and the travel
// limits of its code.
#include "JobTreeTestSupport.h"

#include "ItemSceneLinks.h"
#include "LogCapture.h"
#include "LongWork.h"
#include "TempProgramFolder.h"

#include "WorkCoordinateSystem.h"
#include "trajNode.h"
#include "userCoordinateSystem.h"

#include <Inventor/SoPath.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <QBrush>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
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

// The user cancels the action while an item's new path is being drawn: the drawing stops and the
// node still shows the path before. Asked again, the path is drawn, not taken as drawn already.
TEST_F(ItemScene, APathWhoseDrawingACancelStoppedIsDrawnWhenNextAsked)
{
    BuildSampleTree();
    tool = Install(1, 3);
    VESK::IsoItem* item = AddIso(QString::fromLatin1(kInside));
    const auto points = [item] { return item->GetPathNode()->pathArrays().points; };
    const int before = points();
    ASSERT_GT(before, 0);
    const QString longer = item->WorkCode + QStringLiteral("G1 X150 Y150 F2000\n");
    {
        const LongWork::Action action(QStringLiteral("Move"));
        LongWork::Cancel();
        item->SetCode(item->LeadIn, item->LeadOut, item->IsoCode, longer);
        ItemSceneLinks::UpdatePathNode(item);
        EXPECT_EQ(points(), before) << "drawn in spite of the cancel";
    }
    ItemSceneLinks::UpdatePathNode(item);
    EXPECT_EQ(points(), before + 1);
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

namespace {

// The points of a code text as its lines name them (X, Y, Z carried over from the line before).
QVector<SbVec3f> PointsOfCode(const QString& code)
{
    static const QRegularExpression word(QStringLiteral("([XYZ])(-?[0-9.]+)"));
    QVector<SbVec3f> points;
    SbVec3f at(0, 0, 0);
    for (const QString& line : code.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        for (auto match = word.globalMatch(line); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            at[found.captured(1).at(0).unicode() - 'X'] = found.captured(2).toFloat();
        }
        points << at;
    }
    return points;
}

// The drawn path's points in the frame of the node the path hangs under.
QVector<SbVec3f> DrawnPoints(trajNode* path)
{
    QVector<SbVec3f> points;
    const auto* property =
        static_cast<const SoVertexProperty*>(path->pathLines()->vertexProperty.getValue());
    for (int i = 0; property && i < property->vertex.getNum(); ++i)
        points << property->vertex[i];
    return points;
}

// The matrix from a node's frame to the scene's.
SbMatrix WorldMatrixOf(SoNode* root, SoNode* node)
{
    SoSearchAction search;
    search.setNode(node);
    search.apply(root);
    SbMatrix matrix = SbMatrix::identity();
    if (SoPath* path = search.getPath()) {
        path->ref();
        SoGetMatrixAction action{SbViewportRegion()};
        action.apply(path);
        matrix = action.getMatrix();
        path->unref();
    }
    return matrix;
}

bool Near(const SbVec3f& a, const SbVec3f& b, float tolerance = 0.01f)
{
    return (a - b).length() <= tolerance;
}

// CAM programs as the tester imported them (O number, comments, T M6, S M3, G43 H with a
// clearance, a first G0 naming X and Y only, a cut below the stock's top at Z0), each with
// points it programs that the drawn path must pass through.
struct CamPath
{
    const char* file;
    QVector<SbVec3f> programmed;
};

} // namespace

// A CAM program's path is drawn where its converted code puts the tool, in its coordinate
// system's frame: every drawn point is a point of the converted code, the programmed corners and
// the cutting depth are among them, and in the scene the path stands where the coordinate system
// stands. (On the sample gantry G54's zero is the table's corner under the vice: such a path is
// drawn there, inside the vice's base and the table, until G54 is moved onto the stock.)
TEST_F(ItemScene, ACamProgramsPathIsDrawnOnItsConvertedPointsInItsCoordinateSystem)
{
    BuildSampleTree();
    tool = Install(1, 3);
    const CamPath programs[] = {
        {"pocket_z2.nc",
         {{30, 25, 25},
          {30, 25, -2},
          {60, 25, -2},
          {70, 35, -2},
          {70, 45, -2},
          {30, 45, -2},
          {30, 25, -2}}},
        {"approach_after_g43.nc", {{20, 20, 50}, {20, 20, -1}, {60, 20, -1}, {60, 40, -1}}},
        {"home_then_approach.nc", {{10, 20, 50}, {10, 20, -12}}},
        {"facing_percent_comment.nc", {{-30, 0, -1}, {130, 0, -1}, {130, 35, -1}, {-30, 35, -1}}},
    };
    userCoordinateSystem* ucs = Ucs(0);
    for (const CamPath& program : programs) {
        SCOPED_TRACE(program.file);
        QFile file(TempProgramFolder::RepoRoot() + QStringLiteral("/tests/data/camprograms/") +
                   QLatin1String(program.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        VESK::IsoItem* item = AddIso(QString::fromUtf8(file.readAll()));
        trajNode* path = item->GetPathNode();
        ASSERT_NE(path, nullptr);
        ASSERT_EQ(path->coordinateSystemNode(), ucs);

        const QVector<SbVec3f> drawn = DrawnPoints(path);
        const QVector<SbVec3f> converted = PointsOfCode(item->GetWorkCode());
        ASSERT_GT(drawn.size(), 1);
        ASSERT_EQ(drawn.size(), converted.size());
        for (int i = 0; i < drawn.size(); ++i)
            ASSERT_TRUE(Near(drawn[i], converted[i], 0.001f)) << "point " << i;
        for (const SbVec3f& corner : program.programmed)
            EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                                    [&corner](const SbVec3f& p) { return Near(p, corner); }))
                << corner[0] << " " << corner[1] << " " << corner[2] << " is not drawn";

        // In the scene: the coordinate system's frame, wherever the system stands.
        for (const SbVec3f& origin : {SbVec3f(0, 0, 0), SbVec3f(20, 40, 120)}) {
            ucs->setTranslation(origin);
            ASSERT_TRUE(Near(ucs->Origin(), origin));
            const SbMatrix frame = WorldMatrixOf(hub->GetRoot(), path);
            for (const SbVec3f& point : drawn) {
                SbVec3f world;
                frame.multVecMatrix(point, world);
                ASSERT_TRUE(Near(world, point + origin))
                    << world[0] << " " << world[1] << " " << world[2];
            }
        }
        ucs->setTranslation(SbVec3f(0, 0, 0));
        delete item;
    }
}
