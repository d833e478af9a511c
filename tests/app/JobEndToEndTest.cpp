// The user's main road on the sample machine, in the main window: a five-axis program imported
// into a top item, its tool path in the machine scene, the job played line by line with the
// collision check, the job saved and opened again.
#include "MainWindowTestSupport.h"

#include "AxisBase.h"
#include "CodeManagerItem.h"
#include "FiveAxisProgram.h"
#include "ToolData.h"
#include "TreeWidgetManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "WorkCoordinateSystem.h"
#include "myTimer.h"
#include "trajNode.h"

#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

namespace {

class JobEndToEnd : public MainWindowTest
{
protected:
    void SetUp() override
    {
        Build();
        auto tool = std::make_unique<ToolData>();
        tool->Index = 1;
        tool->ToolNo = 3;
        tool->Length = 120;
        VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
        library->InsertTool(std::move(tool), library->GetInstalledTopItem());
        tree = window->ProgramTree();
    }

    // Imports a program file into the top item through its menu's import entry.
    VESK::CodeManagerItem* Import(const QString& system, const QString& file,
                                  const QByteArray& program)
    {
        UserTopItem* top = tree->GetRoot()->FindUserTopItem(system);
        prompts->AnswerFiles({folder.Write(file, program)});
        for (QAction* action : top->GetContextActions())
            if (action->objectName() == QLatin1String("OperationWizardAction"))
                action->trigger();
        return top->childCount() ? static_cast<VESK::CodeManagerItem*>(
                                       top->child(top->childCount() - 1))
                                 : nullptr;
    }

    // The node of that name in the scene of the work coordinate system (item names repeat from
    // one top item to the next).
    SoNode* SceneNode(const QString& system, const QString& name) const
    {
        SoSearchAction search;
        search.setName(SbName(name.toUtf8().constData()));
        search.setSearchingAll(true);
        search.apply(window->Hub()->FindWorkCoordinateSystem(system));
        return search.getPath() ? search.getPath()->getTail() : nullptr;
    }

    // Plays what the player holds to its end (or until it stops); the lines sent.
    int PlayToTheEnd()
    {
        VESK::myTimer* player = VESK::myTimer::existingInstance();
        player->loopButton->setChecked(false); // once through
        player->PlayOrPause();
        int sent = 0;
        while (player->IsPlaying() && sent < 1000000) {
            player->PlayNextLine();
            ++sent;
        }
        return sent;
    }

    TreeWidgetManager* tree = nullptr;
};

TEST_F(JobEndToEnd, AnImportedProgramIsDrawnPlayedWithTheCollisionCheckSavedAndOpenedAgain)
{
    NcPrograms::FiveAxisFinish shape;
    shape.lines = 1500;
    shape.width = 300;
    shape.depth = 150;
    shape.rowsPerPatch = 6;
    VESK::CodeManagerItem* item =
        Import("G54", "cam/finish.NC", NcPrograms::FiveAxisFinishing(shape).toLatin1());
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(item->GetIsoCode().isEmpty());
    EXPECT_FALSE(item->IsOverLimited());

    // Its tool path hangs in the machine scene, one segment per step of its work code.
    trajNode* path = item->GetPathNode();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(SceneNode("G54", item->Name), path);
    EXPECT_EQ(path->pathLines()->coordIndex.getNum() / 3,
              item->GetWorkCode().count('\n') - 1);

    // The job plays line by line: the machine follows every line, and nothing collides.
    tree->setCurrentItem(tree->GetRoot());
    window->AnimationAction()->trigger();
    VESK::myTimer* player = VESK::myTimer::existingInstance();
    ASSERT_NE(player, nullptr);
    const QStringList lines = player->Player().codeLines;
    ASSERT_GT(lines.size(), 1000);
    // Half way through, the head stands where the line half way through put it.
    player->loopButton->setChecked(false);
    player->PlayOrPause();
    while (player->IsPlaying() && player->Player().index < lines.size() / 2)
        player->PlayNextLine();
    const QString middle = window->Hub()->GetLastCommand();
    const QRegularExpression x(QStringLiteral("X(-?[0-9.]+)"));
    ASSERT_TRUE(x.match(middle).hasMatch()) << middle.toStdString();
    EXPECT_NEAR(window->Hub()->FindAxis("X")->GetCurrentValue(),
                x.match(middle).captured(1).toDouble(), 1e-3);
    player->PlayOrPause(); // pause
    const int sent = PlayToTheEnd();
    EXPECT_GE(sent, lines.size() / player->Player().maxStep);
    EXPECT_LE(sent, lines.size());
    EXPECT_TRUE(window->Hub()->GetCollidedNodes().isEmpty());
    EXPECT_TRUE(window->Hub()->IsCollisionEnabled());
    EXPECT_EQ(window->Hub()->GetLastCommand(), lines.last().trimmed());

    // A program that plunges below the table: marked over the limits, and playing it stops at
    // the contact of the head with the table.
    VESK::CodeManagerItem* plunge = Import(
        "G55", "cam/plunge.NC", "G0 X100 Y100 Z300 C0 A0\nG1 Z-150 F2000\nG0 Z300\n");
    ASSERT_NE(plunge, nullptr);
    EXPECT_TRUE(plunge->IsOverLimited());
    plunge->PlayAnimation();
    const int toContact = PlayToTheEnd();
    EXPECT_LT(toContact, player->Player().LineCount());
    EXPECT_FALSE(window->Hub()->GetCollidedNodes().isEmpty());

    // Saved and opened again: the same job.
    const QJsonObject saved = tree->Save();
    const QString code = item->GetIsoCode();
    const QString project = folder.FilePath(QStringLiteral("jobs/finish.vesk"));
    QDir().mkpath(folder.FilePath(QStringLiteral("jobs")));
    prompts->AnswerText(project);
    window->SaveAsAction()->trigger();
    ASSERT_TRUE(QFile::exists(project));
    window->NewFile();
    EXPECT_EQ(tree->GetRoot()->FindUserTopItem("G54")->childCount(), 0);
    window->OpenFile(project);
    EXPECT_EQ(tree->Save(), saved);
    auto* reopened =
        static_cast<VESK::CodeManagerItem*>(tree->GetRoot()->FindUserTopItem("G54")->child(0));
    EXPECT_EQ(reopened->GetIsoCode(), code);
    ASSERT_NE(reopened->GetPathNode(), nullptr);
    EXPECT_EQ(SceneNode("G54", reopened->Name), reopened->GetPathNode());
}

} // namespace
