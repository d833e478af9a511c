// The user's main road on the sample machine, in the main window: a five-axis program imported
// into a top item, its tool path in the machine scene, the job played line by line with the
// collision check, the job saved and opened again; the files of a job of many operations imported
// at once, each with its tool.
#include "MainWindowTestSupport.h"

#include "AxisBase.h"
#include "CodeManagerItem.h"
#include "FiveAxisProgram.h"
#include "IsoEditor.h"
#include "IsoItem.h"
#include "MultiImportIsoCode.h"
#include "OperationPrograms.h"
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
#include <QApplication>
#include <QLineEdit>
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

    // Imports program files into the top item as the user does: its menu's import entry opens
    // the multi-file import, whose Import button reads the files and Accept hands them over.
    void ImportFiles(const QString& system, const QStringList& files)
    {
        UserTopItem* top = tree->GetRoot()->FindUserTopItem(system);
        for (QAction* action : top->GetContextActions())
            if (action->objectName() == QLatin1String("OperationWizardAction"))
                action->trigger();
        MultiImportIsoCode* dialog = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<MultiImportIsoCode*>(window); shown && shown->isVisible())
                dialog = shown;
        ASSERT_NE(dialog, nullptr);
        prompts->AnswerFiles(files);
        dialog->ImportButton()->click();
        dialog->AcceptButton()->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Imports one program file; the item it became.
    VESK::CodeManagerItem* Import(const QString& system, const QString& file,
                                  const QByteArray& program)
    {
        UserTopItem* top = tree->GetRoot()->FindUserTopItem(system);
        ImportFiles(system, {folder.Write(file, program)});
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

TEST_F(JobEndToEnd, TwentyOperationFilesBecomeTwentyItemsWithTheirToolsInOrder)
{
    // The job's tools, after the tool the job starts with; a second end mill of diameter 16 on
    // another number stands before the job's own.
    auto install = [](int index, double diameter, int number) {
        auto tool = std::make_unique<ToolData>();
        tool->Index = index;
        tool->ToolNo = number;
        tool->Diameter = float(diameter);
        tool->Length = float(90 + index);
        VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
        return library->InsertTool(std::move(tool), library->GetInstalledTopItem());
    };
    install(20, 16, 12);
    QVector<ToolData*> tools;
    for (const NcPrograms::SampleTool& sample : NcPrograms::SampleJobTools())
        tools.append(install(21 + tools.size(), sample.diameter, sample.toolNumber));

    const QVector<NcPrograms::Operation> job = NcPrograms::SampleJob(20);
    QStringList files;
    for (int i = 0; i < job.size(); ++i)
        files << folder.Write(QStringLiteral("cam/bracket/OP%1.NC").arg(i + 1, 2, 10, QLatin1Char('0')),
                              NcPrograms::OperationProgram(job[i]).toLatin1());
    ImportFiles(QStringLiteral("G54"), files);

    UserTopItem* top = tree->GetRoot()->FindUserTopItem(QStringLiteral("G54"));
    ASSERT_EQ(top->childCount(), 20);
    for (int i = 0; i < 20; ++i) {
        auto* item = static_cast<VESK::IsoItem*>(top->child(i));
        SCOPED_TRACE(i);
        EXPECT_EQ(item->sourceCodeName, QStringLiteral("OP%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(item->Tool, tools[i % 5]);
        EXPECT_EQ(item->ItemRpm, double(tools[i % 5]->Rpm));
        EXPECT_TRUE(item->IsChecked());
        EXPECT_FALSE(item->GetIsoCode().isEmpty());
        EXPECT_FALSE(item->IsOverLimited());
        EXPECT_EQ(item->text(VESK::ToolColumn), tools[i % 5]->GetDescription());
    }
}

TEST_F(JobEndToEnd, TheShippedSampleProgramsImportWithTheirTools)
{
    VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
    int index = 30;
    for (const NcPrograms::SampleTool& sample : NcPrograms::SampleJobTools()) {
        auto tool = std::make_unique<ToolData>();
        tool->Index = index++;
        tool->ToolNo = sample.toolNumber;
        tool->Diameter = float(sample.diameter);
        library->InsertTool(std::move(tool), library->GetInstalledTopItem());
    }
    const QDir samples(TempProgramFolder::RepoRoot() + QStringLiteral("/programfolder/SamplePrograms"));
    QStringList files;
    for (const QString& name : samples.entryList({QStringLiteral("*.NC")}, QDir::Files, QDir::Name))
        files << samples.filePath(name);
    ASSERT_EQ(files.size(), 6);
    ImportFiles(QStringLiteral("G54"), files);
    UserTopItem* top = tree->GetRoot()->FindUserTopItem(QStringLiteral("G54"));
    // The last file holds two operations.
    ASSERT_EQ(top->childCount(), 7);
    for (int i = 0; i < top->childCount(); ++i) {
        auto* item = static_cast<VESK::IsoItem*>(top->child(i));
        SCOPED_TRACE(item->sourceCodeName.toStdString());
        EXPECT_NE(item->Tool, library->GetInstalledTools().first());
        EXPECT_TRUE(item->IsChecked());
        EXPECT_FALSE(item->GetIsoCode().isEmpty());
        EXPECT_FALSE(item->IsOverLimited());
    }
}

TEST_F(JobEndToEnd, AnIsoItemsMenuEditsItAndInsertsANewOneInTheIsoEditor)
{
    VESK::CodeManagerItem* item = Import("G54", "cam/short.NC", "G0 X400 Y300 Z300 C0 A0\n"
                                                                 "G1 Z250 F1000\nG1 X450\nG0 Z300\n");
    ASSERT_NE(item, nullptr);
    const auto action = [item](const char* key) -> QAction* {
        for (QAction* entry : item->GetContextActions())
            if (entry->text() == VESK::Tr("TreeWidgetManager", "ContextMenu", key))
                return entry;
        return nullptr;
    };
    QAction* edit = action("EditItemAction");
    QAction* insert = action("InsertIsoItemAction");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(insert, nullptr);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(insert->isEnabled());

    edit->trigger();
    VESK::IsoEditor* editor = VESK::IsoEditor::existingInstance();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->GetItem(), item);
    EXPECT_EQ(editor->FileNameEdit()->text(), "short");

    // A new item before it, shown in the editor; a program opened there goes into it.
    insert->trigger();
    UserTopItem* top = tree->GetRoot()->FindUserTopItem("G54");
    ASSERT_EQ(top->childCount(), 2);
    auto* added = static_cast<VESK::IsoItem*>(top->child(0));
    EXPECT_EQ(editor->GetItem(), added);
    prompts->AnswerText(folder.Write("cam/second.NC", "G0 X500 Y300 Z300 C0 A0\nG1 Z260 F900\n"));
    editor->OpenButton()->click();
    editor->AcceptButton()->click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(added->sourceCodeName, "second.NC");
    EXPECT_FALSE(added->GetIsoCode().isEmpty());
    EXPECT_TRUE(added->IsChecked());

    // A new job closes the editor with the other floating windows.
    edit->trigger();
    EXPECT_TRUE(editor->isVisible());
    window->NewFile();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->GetItem(), nullptr);
}

} // namespace
