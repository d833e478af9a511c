// A job with changes nobody saved is never ended without a question: the window's title shows
// that the job is modified, and closing the window, File > Exit and the operations that restart
// the program (package import, change of machine, a new description from the editor) ask Save,
// Discard or Cancel first. Only the user's work counts: an axis standing elsewhere is no change.
#include "MainWindowTestSupport.h"

#include "FileTree.h"
#include "JsonMembers.h"
#include "ProgramRestart.h"
#include "RecordingRestarter.h"
#include "SampleJobItems.h"
#include "ToolData.h"
#include "TreeWidgetManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "WorkCoordinateSystem.h"
#include "machineConfig.h"
#include "userCoordinateSystem.h"

#include <QAction>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <functional>

namespace {

using FileTree::Read;
using FileTree::Write;

// A project of one drilled hole under G54, as the program writes it.
QByteArray DrillProject()
{
    return QJsonDocument(SampleJobItems::Project({SampleJobItems::Drill("drillItem0", 0, 0, 20)}))
        .toJson();
}

class UnsavedJob : public MainWindowTest
{
protected:
    const RecordingPrompts::Asked* UnsavedQuestion()
    {
        for (const RecordingPrompts::Asked& asked : prompts->Requests())
            if (asked.title == Text("UnsavedJob", "Title"))
                return &asked;
        return nullptr;
    }

    QLineEdit* PartName() const { return window->InfoField(QStringLiteral("PartName")); }

    UserTopItem* G54() const
    {
        return window->ProgramTree()->GetRoot()->FindUserTopItem(QStringLiteral("G54"));
    }

    ScopedRestartRecorder restarts;
};

} // namespace

TEST_F(UnsavedJob, TitleShowsAModifiedJobUntilItIsSaved)
{
    Corvanta& w = Build();
    const QString title = w.windowTitle();
    EXPECT_FALSE(w.IsJobModified());
    EXPECT_FALSE(title.startsWith(QLatin1Char('*')));

    PartName()->setText(QStringLiteral("bracket"));
    EXPECT_TRUE(w.IsJobModified());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("*") + title);

    prompts->AnswerText(folder.FilePath(QStringLiteral("bracket.vesk")));
    w.SaveFile();
    EXPECT_FALSE(w.IsJobModified());
    EXPECT_EQ(w.windowTitle(), TitleOf(QStringLiteral("bracket.vesk")));
    // A tool added to the library is no change of the job.
    VESK::ToolsManager* tools = VESK::ToolsManager::getInstance();
    tools->InsertTool(tools->NewTool(), tools->GetLibraryTopItem());
    EXPECT_FALSE(w.IsJobModified());
    // Saved: closing asks nothing.
    prompts->Clear();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(UnsavedQuestion(), nullptr);
}

TEST_F(UnsavedJob, EveryKindOfChangeMarksTheJob)
{
    Corvanta& w = Build();
    const QString project = folder.Write(QStringLiteral("jobs/drill.vesk"), DrillProject());
    w.OpenFile(project);
    ASSERT_FALSE(w.IsJobModified()) << "an opened job is as its file";
    ASSERT_EQ(G54()->childCount(), 1);
    ASSERT_EQ(G54()->child(0)->checkState(1), Qt::Checked);
    const QString title = w.windowTitle();

    struct Case
    {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"program information", [this] { PartName()->setText(QStringLiteral("x")); }},
        {"other information", [&w] { w.OtherInfoField()->setPlainText(QStringLiteral("x")); }},
        {"item unchecked", [this] { G54()->child(0)->setCheckState(1, Qt::Unchecked); }},
        {"item renamed", [this] { G54()->child(0)->setText(2, QStringLiteral("hole")); }},
        {"item removed", [this] { G54()->RemoveAllItems(); }},
        {"tool installed",
         [] {
             VESK::ToolsManager* tools = VESK::ToolsManager::getInstance();
             tools->InsertTool(tools->NewTool(), tools->GetInstalledTopItem());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.OpenFile(project);
        ASSERT_FALSE(w.IsJobModified());
        c.change();
        EXPECT_TRUE(w.IsJobModified());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("*") + title);
    }
}

TEST_F(UnsavedJob, ClosingAModifiedJobAsksSaveDiscardOrCancel)
{
    struct Case
    {
        const char* name;
        QMessageBox::StandardButton answer;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {"cancel", QMessageBox::Cancel, false, false},
        {"discard", QMessageBox::Discard, true, false},
        {"save", QMessageBox::Save, true, true},
    };
    Corvanta& w = Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString project = folder.Write(QStringLiteral("jobs/drill.vesk"), DrillProject());
        w.OpenFile(project);
        PartName()->setText(QStringLiteral("bracket"));
        prompts->Clear();
        prompts->AnswerButton(c.answer);
        EXPECT_EQ(w.close(), c.closes);
        const RecordingPrompts::Asked* asked = UnsavedQuestion();
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        EXPECT_TRUE(asked->text.contains(QStringLiteral("drill"))) << asked->text.toStdString();
        EXPECT_EQ(Read(project).contains("bracket"), c.saved);
        EXPECT_EQ(w.IsJobModified(), !c.saved);
    }
}

// The question names the job as the title does, by one rule: its project file's name with the
// suffix, the same after an open as after a save, and "Untitled" for a job no file holds (never
// the program's name).
TEST_F(UnsavedJob, TheQuestionNamesTheJobAsTheTitleDoes)
{
    Corvanta& w = Build();
    const QString project = folder.Write(QStringLiteral("jobs/drill.vesk"), DrillProject());
    struct Case
    {
        const char* name;
        std::function<void()> make;
        QString job;
    };
    const Case cases[] = {
        {"never saved", [&w] { w.NewFile(); }, QStringLiteral("Untitled")},
        {"opened", [&w, &project] { w.OpenFile(project); }, QStringLiteral("drill.vesk")},
        {"saved under a name typed without its suffix",
         [this, &w] {
             prompts->AnswerText(folder.FilePath(QStringLiteral("bracket")));
             w.SaveAsAction()->trigger();
         },
         QStringLiteral("bracket.vesk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        EXPECT_EQ(w.windowTitle(), TitleOf(c.job));
        PartName()->setText(QStringLiteral("changed ") + QLatin1String(c.name));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("*") + TitleOf(c.job));
        prompts->Clear();
        prompts->AnswerButton(QMessageBox::Cancel);
        EXPECT_FALSE(w.close());
        const RecordingPrompts::Asked* asked = UnsavedQuestion();
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->text, Text("UnsavedJob", "Text").arg(c.job));
    }
}

TEST_F(UnsavedJob, SavingANewJobAsksForItsNameAndACancelledNameKeepsTheProgram)
{
    Corvanta& w = Build();
    PartName()->setText(QStringLiteral("bracket"));
    prompts->AnswerButton(QMessageBox::Save);
    prompts->AnswerCancel(); // the save dialog
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.IsJobModified());

    prompts->Clear();
    prompts->AnswerButton(QMessageBox::Save);
    prompts->AnswerText(folder.FilePath(QStringLiteral("new.vesk")));
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(Read(folder.FilePath(QStringLiteral("new.vesk"))).contains("bracket"));
}

TEST_F(UnsavedJob, ExitAsksToo)
{
    Corvanta& w = Build();
    w.show();
    PartName()->setText(QStringLiteral("bracket"));
    prompts->AnswerButton(QMessageBox::Cancel);
    QAction* exit = w.FileMenu()->actions().last();
    exit->trigger();
    EXPECT_NE(UnsavedQuestion(), nullptr);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(UnsavedJob, OnlyTheUsersWorkCounts)
{
    Corvanta& w = Build();
    const QString project = folder.Write(QStringLiteral("jobs/drill.vesk"), DrillProject());
    w.OpenFile(project);
    // An axis moved (by the player or a panel) is no work of the user's.
    w.Hub()->reciveAdjustmentString(QStringLiteral("X500 Y300"));
    EXPECT_TRUE(w.close());
    EXPECT_EQ(UnsavedQuestion(), nullptr);

    // Changed and changed back: nothing to lose, and the title says so again.
    w.OpenFile(project);
    const QString title = w.windowTitle();
    PartName()->setText(QStringLiteral("x"));
    PartName()->setText(QString());
    prompts->Clear();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(UnsavedQuestion(), nullptr);
    EXPECT_EQ(w.windowTitle(), title);

    // A work piece's coordinate system moved on the machine: the window is not told, the
    // question is asked all the same.
    w.OpenFile(project);
    userCoordinateSystem* ucs =
        w.Hub()->FindWorkCoordinateSystem(QStringLiteral("G54"))->findUserCoordinateSystem(0);
    ASSERT_NE(ucs, nullptr);
    ucs->setTranslation(SbVec3f(10, 20, 30));
    prompts->Clear();
    prompts->AnswerButton(QMessageBox::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_NE(UnsavedQuestion(), nullptr);
}

TEST_F(UnsavedJob, RestartsAskFirstAndCancelChangesNothing)
{
    Corvanta& w = Build();
    QTemporaryDir package;
    Write(package.filePath("data.ini"), "[Config]\nUsedConfig=machineSample/TwinSpindle.xml\n");
    QTemporaryDir newDescription;
    const QString described = newDescription.filePath(QStringLiteral("new.xml"));
    machineConfig editor(QStringLiteral("English"), &w);

    struct Case
    {
        const char* name;
        std::function<void()> scriptBefore; // the answers the operation asks for first
        std::function<void()> run;
    };
    const Case cases[] = {
        {"import package",
         [this, &package] {
             prompts->AnswerButton(QMessageBox::No); // no backup of the set-up
             prompts->AnswerText(package.path());
         },
         [&w] { w.ImportPackageSlot(); }},
        {"change machine",
         [this] { prompts->AnswerText(QStringLiteral("machineSample/TwinSpindle.xml")); },
         [&w] { w.ResetChain(); }},
        {"new description",
         [this, &described] {
             prompts->AnswerButton(QMessageBox::Ok);
             prompts->AnswerText(described);
         },
         [&editor] { editor.NewConfig(); }},
    };
    const QByteArray settings = Read(folder.FilePath(QStringLiteral("data.ini")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartName()->setText(QStringLiteral("bracket ") + QLatin1String(c.name));
        ASSERT_TRUE(w.IsJobModified());
        prompts->Clear();
        c.scriptBefore();
        prompts->AnswerButton(QMessageBox::Cancel);
        c.run();
        EXPECT_NE(UnsavedQuestion(), nullptr);
        EXPECT_EQ(restarts.Count(), 0);
        EXPECT_EQ(Read(folder.FilePath(QStringLiteral("data.ini"))), settings);
        EXPECT_FALSE(QFile::exists(described));
    }

    // Discarded: the operation goes on and restarts.
    prompts->Clear();
    prompts->AnswerText(QStringLiteral("machineSample/TwinSpindle.xml"));
    prompts->AnswerButton(QMessageBox::Discard);
    w.ResetChain();
    EXPECT_EQ(restarts.Count(), 1);
    EXPECT_NE(Read(folder.FilePath(QStringLiteral("data.ini"))), settings);
}

TEST_F(UnsavedJob, AWindowThatGoesLeavesTheNextOneAsking)
{
    Build();
    // A second window made while the first still stands, which then goes.
    Corvanta& w = Build();
    PartName()->setText(QStringLiteral("bracket"));
    prompts->AnswerText(QStringLiteral("machineSample/TwinSpindle.xml"));
    prompts->AnswerButton(QMessageBox::Cancel);
    w.ResetChain();
    EXPECT_NE(UnsavedQuestion(), nullptr);
    EXPECT_EQ(restarts.Count(), 0);
}

// A machine editor shown with changes no save has written is a way out of the program too: the
// program's end and its restarts first close the editor, which asks about its own changes. Its
// Cancel keeps the program running (the job is not asked about); its Discard lets it end.
TEST_F(UnsavedJob, AChangedMachineEditorAsksBeforeTheProgramEndsOrRestarts)
{
    Corvanta& w = Build();
    w.show();
    auto* editor = new machineConfig(QStringLiteral("English"), &w);
    editor->LoadConfig(MachinePath());
    editor->show();
    editor->Form().machineNameLineEdit->setText(QStringLiteral("renamed"));
    const QString editorQuestion =
        VESK::JsonText(*GetConfigEditorLanguage(QStringLiteral("English")),
                       QStringLiteral("UnsavedMsg"))
            .arg(QFileInfo(MachinePath()).fileName());
    ASSERT_FALSE(editorQuestion.startsWith(QStringLiteral("%1")));
    const auto asked = [this](const QString& text) {
        for (const RecordingPrompts::Asked& question : prompts->Requests())
            if (question.text == text)
                return true;
        return false;
    };
    const QString jobQuestion = Text("UnsavedJob", "Text").arg(Text("UntitledJob"));

    struct Case
    {
        const char* name;
        std::function<void()> scriptBefore; // the answers the operation asks for first
        std::function<bool()> leave;        // true: the program went on to end or restart
    };
    const Case cases[] = {
        {"closing", [] {}, [&w] { return w.close(); }},
        {"a change of machine",
         [this] { prompts->AnswerText(QStringLiteral("machineSample/TwinSpindle.xml")); },
         [this, &w] {
             w.ResetChain();
             return restarts.Count() > 0;
         }},
    };
    PartName()->setText(QStringLiteral("bracket"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->Clear();
        c.scriptBefore();
        prompts->AnswerButton(QMessageBox::Cancel);
        EXPECT_FALSE(c.leave());
        EXPECT_TRUE(asked(editorQuestion));
        EXPECT_FALSE(asked(jobQuestion)) << "the job is asked about after the editor";
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(w.isVisible());
    }
    prompts->Clear();
    prompts->AnswerButton(QMessageBox::Discard);
    prompts->AnswerButton(QMessageBox::Discard);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(asked(editorQuestion));
    EXPECT_TRUE(asked(jobQuestion));
    EXPECT_FALSE(editor->isVisible());
}
