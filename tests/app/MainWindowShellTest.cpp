// The About menu and the operations that replace installed data, through the main window: the
// about dialog and its dated agent block, the update notes, the user manual, package export and
// import with the backup question, the change of machine description and the operation panel.
#include "MainWindowTestSupport.h"

#include "AboutCorvanta.h"
#include "Clock.h"
#include "DesktopOpen.h"
#include "FileTree.h"
#include "FloatingWindows.h"
#include "LogCapture.h"
#include "OperationPanel.h"
#include "ProgramFolder.h"
#include "RecordingRestarter.h"
#include "ToolData.h"
#include "ToolLibraryFile.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>

namespace {

using FileTree::Read;
using FileTree::Write;

// The time the program sees while the object lives.
class FixedClock
{
public:
    // Install hands back the source that was in force, which is kept for the destructor. The
    // lambda holds its own copy of the time, so the argument may be a temporary.
    explicit FixedClock(const QDateTime& now) : m_previous(Clock::Install([now] { return now; })) {}
    // Puts the former source back, so nested clocks must end in the reverse order of their making,
    // as stack objects do.
    ~FixedClock() { Clock::Install(m_previous); }

private:
    Clock::Source m_previous;
};

// Records what the desktop was asked to open and answers as the test chose.
class RecordingDesktop
{
public:
    // The installed opener holds this object's address. The object must therefore stay where it is
    // until its destructor has put the former opener back.
    explicit RecordingDesktop(bool opens)
        : m_previous(DesktopOpen::Install([this, opens](const QUrl& url) {
              // The URL is noted before the answer is given, so a refused opening is recorded just
              // like a successful one.
              opened << url;
              return opens;
          }))
    {
    }
    ~RecordingDesktop() { DesktopOpen::Install(m_previous); }
    QList<QUrl> opened;

private:
    DesktopOpen::Opener m_previous;
};

// A tool library file holding one tool of that Index.
QByteArray library(int index)
{
    // The tool lives only for this call. Compose turns it into bytes before the function returns,
    // so no pointer to it is left in the result.
    ToolData tool;
    tool.Index = index;
    return ToolLibraryFile::Compose(QStringLiteral("3.3.0.5"), {&tool});
}

// The Index of each tool in the file, in the order of the file. Comparing with a one-element list
// such as {77} thus also proves that no other tool is left beside it.
QList<int> libraryIndexes(const QString& path)
{
    QList<int> indexes;
    for (const auto& tool : ToolLibraryFile::Read(path).tools)
        indexes << tool->Index;
    return indexes;
}

void deletePostedWidgets()
{
    // A widget deleted with deleteLater waits for an event loop, and none runs between the lines
    // of a test. The event type has to be named, because Qt holds deferred deletions back from
    // ordinary event processing outside a loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The visible windows of type T among the descendants of the given window.
template <typename T> QList<T*> shown(const QWidget& window)
{
    QList<T*> widgets;
    for (T* widget : window.findChildren<T*>()) {
        // findChildren also returns widgets embedded in others and windows that are hidden. Only a
        // visible widget that is a window of its own counts as shown.
        if (widget->isWindow() && widget->isVisible())
            widgets << widget;
    }
    return widgets;
}

// Fixture for the tests below. The About entries they use are 0 user manual, 1 export, 2 import, 3
// about dialog and 4 update notes.
class MainWindowShell : public MainWindowTest
{
protected:
    // Entries stand at the even places of the menu's action list, so entry 3 is action 6. Adding
    // or moving an entry in the menu shifts the numbers the tests use.
    QAction* AboutEntry(int index) { return window->AboutMenu()->actions()[2 * index]; }
    const RecordingPrompts::Asked& Asked(size_t index)
    {
        // An index past the end gives this empty record instead of reading outside the list, so an
        // EXPECT on a request that was not made fails without ending the test run.
        static const RecordingPrompts::Asked none;
        return index < prompts->Requests().size() ? prompts->Requests()[index] : none;
    }
    // Takes the place of the real restart while a test runs, so the test goes on after the restart
    // was asked for and can count the requests.
    ScopedRestartRecorder restarts;
    LogCapture log;
};

} // namespace

// --- about dialog ------------------------------------------------------------------------------

TEST_F(MainWindowShell, AboutDialogSpeaksTheLanguageOfTheSettingChineseByDefault)
{
    struct Case
    {
        const char* setting; // "<absent>" removes the key
        const char* headerStart;
        const char* welcomeStart;
    };
    // Language names are matched with their case: "english" is not "English" and falls back to
    // Chinese, just as a missing key does.
    const Case cases[] = {
        {"English", "Corvanta\nMulti-axis", "Welcome to use Corvanta"},
        {"Russia", "Corvanta\nПрограммное", "Добро пожаловать"},
        {"Chinese", "Corvanta\n多轴", "欢迎使用Corvanta"},
        {"<absent>", "Corvanta\n多轴", "欢迎使用Corvanta"},
        {"english", "Corvanta\n多轴", "欢迎使用Corvanta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // The setting has to be in place before the dialog is made, since the texts depend on it.
        // A new dialog is built for each case.
        Set(QStringLiteral("MainInterface/Language"), QString::fromUtf8(c.setting));
        AboutCorvanta dialog;
        dialog.InitialWidget();
        EXPECT_TRUE(dialog.HeaderTitleLabel()->text().startsWith(QString::fromUtf8(c.headerStart)));
        EXPECT_TRUE(dialog.WelcomeLabel()->text().startsWith(QString::fromUtf8(c.welcomeStart)));
        EXPECT_TRUE(dialog.VersionLabel()->text().contains(QStringLiteral("3.3.0.5")));
        // The maker's contact is a neutral placeholder, the same in every language.
        EXPECT_TRUE(dialog.ContactLabel()->text().contains(QStringLiteral("support@example.com")));
        EXPECT_FALSE(dialog.WarningLabel()->text().isEmpty());
    }
    // TextsFor is given the language directly, past the setting. These two checks compare whole
    // strings, where the loop above compares only their beginnings.
    EXPECT_EQ(AboutCorvanta::TextsFor("English").headerTitle,
              QStringLiteral("Corvanta\nMulti-axis Optimization Simulation"));
    EXPECT_EQ(AboutCorvanta::TextsFor("Chinese").welcome,
              QString::fromUtf8("欢迎使用Corvanta多轴仿真优化软件....."));
}

TEST_F(MainWindowShell, AboutDialogShowsTheAgentUntilTheStartOfOctober2025)
{
    const QDate october(2025, 10, 1);
    struct Case
    {
        QDateTime now;
        bool shown;
    };
    // The limit itself still counts as before it: at 00:00:00 on 1 October the agent is shown, one
    // second later it is not. The two cases around midnight pin this down to the second.
    const Case cases[] = {
        {QDateTime(QDate(2024, 1, 1), QTime(12, 0)), true},
        {QDateTime(QDate(2025, 9, 30), QTime(23, 59, 59)), true},
        {QDateTime(october, QTime(0, 0)), true},
        {QDateTime(october, QTime(0, 0, 1)), false},
        {QDateTime(QDate(2026, 5, 1), QTime(8, 0)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        // Installed before the dialog is built and taken out at the end of the pass, so each case
        // sees its own time.
        FixedClock clock(c.now);
        AboutCorvanta dialog;
        dialog.InitialWidget();
        EXPECT_EQ(dialog.ShowsAgent(), c.shown);
        // The label keeps its text after the date as well. Whether the agent is shown is told by
        // ShowsAgent and not by an empty label.
        EXPECT_TRUE(dialog.AgentLabel()->text().contains(QString::fromUtf8("Казахстан")));
    }
}

TEST_F(MainWindowShell, AboutEntryRunsTheDialogOnTopThroughThePrompts)
{
    Build();
    FixedClock clock(QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    bool agentShown = false;
    Qt::WindowFlags flags;
    // Runs while the entry's trigger is still under way, when the dialog exists. What the later
    // checks need is copied into the locals, so the dialog is not touched after the trigger.
    prompts->inspectDialog = [&](QDialog& dialog) {
        flags = dialog.windowFlags();
        // The cast relies on entry 3 handing an AboutCorvanta to the prompts; the recorded text
        // checked below is that class name.
        agentShown = static_cast<AboutCorvanta&>(dialog).ShowsAgent();
        EXPECT_FALSE(dialog.windowIcon().isNull());
    };
    AboutEntry(3)->trigger();
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(Asked(0).kind, QStringLiteral("dialog"));
    EXPECT_EQ(Asked(0).text, QStringLiteral("AboutCorvanta"));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(agentShown);
    // The callback refers to locals of this test, so it is taken out before they go out of scope.
    prompts->inspectDialog = nullptr;
}

// --- update notes and user manual --------------------------------------------------------------

TEST_F(MainWindowShell, UpdateNotesOpenAWindowOfTheirOwnEachTime)
{
    // The test's program folder has no update notes of its own; without this copy the entry would
    // end in the warning that the next test expects.
    folder.CopyFromRepo(QStringLiteral("updateMessage.md"));
    Corvanta& w = Build();
    AboutEntry(4)->trigger();
    AboutEntry(4)->trigger();
    const QList<QTextBrowser*> browsers = shown<QTextBrowser>(w);
    // ASSERT rather than EXPECT, because the lines below take the first element and would read
    // outside a shorter list.
    ASSERT_EQ(browsers.size(), 2);
    EXPECT_TRUE(prompts->Requests().empty());
    QTextBrowser* notes = browsers[0];
    EXPECT_TRUE(notes->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(notes->size(), QSize(600, 800));
    EXPECT_TRUE(notes->windowTitle().isEmpty());
    // Shown as Markdown: the heading's marks are gone.
    EXPECT_TRUE(notes->toPlainText().startsWith(QStringLiteral("Corvanta 3.3.0.5")))
        << notes->toPlainText().left(80).toStdString();
    EXPECT_TRUE(FloatingWindows::All().contains(notes));
    // Closing one deletes it; the other stays.
    notes->close();
    // Closing only schedules the deletion. Until the posted event is delivered the browser would
    // still be found among the window's children.
    deletePostedWidgets();
    EXPECT_EQ(w.findChildren<QTextBrowser*>().size(), 1);
    // The browser is gone by now. Its pointer serves only as a value to look for in the list and
    // must not be followed.
    EXPECT_FALSE(FloatingWindows::All().contains(notes));
}

TEST_F(MainWindowShell, MissingUpdateNotesAreAWarning)
{
    // A folder of that name is no notes either.
    for (bool asFolder : {false, true}) {
        SCOPED_TRACE(asFolder);
        if (asFolder)
            QDir().mkpath(folder.FilePath("updateMessage.md"));
        Corvanta& w = Build();
        // Drops whatever was asked while the window was being built, so the count below covers the
        // menu entry alone.
        prompts->Clear();
        AboutEntry(4)->trigger();
        ASSERT_EQ(prompts->Requests().size(), 1u);
        EXPECT_EQ(Asked(0).messageKind, Prompts::MessageKind::Warning);
        EXPECT_EQ(Asked(0).title, Text("UpdateInstruction", "Title"));
        EXPECT_EQ(Asked(0).text, Text("UpdateInstruction", "UpdateFileError"));
        EXPECT_FALSE(Asked(0).text.isEmpty());
        EXPECT_TRUE(shown<QTextBrowser>(w).isEmpty());
        // Each pass builds its own window, so this one is dropped before the next Build. The
        // reference w is of no use after this line.
        window.reset();
    }
}

TEST_F(MainWindowShell, UserManualIsOpenedByTheDesktopOrItsAbsenceTold)
{
    struct Case
    {
        const char* name;
        bool present;
        bool opens;
        const char* message; // empty: none
    };
    // The missing manual is paired with a desktop that would open it. The empty list of opened
    // URLs then shows that the file is looked for before the desktop is asked.
    const Case cases[] = {{"opened", true, true, ""},
                          {"no program opens it", true, false, "OpenErrorMsg"},
                          {"missing", false, true, "ExistedErrorMsg"}};
    Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a manual, so what an earlier case copied in cannot make a later
        // one pass.
        QDir(folder.FilePath("userManual")).removeRecursively();
        if (c.present)
            folder.CopyFromRepo(QStringLiteral("userManual"));
        // Made anew for each case, so the list of opened URLs starts empty and the former opener
        // is back after the pass.
        RecordingDesktop desktop(c.opens);
        prompts->Clear();
        AboutEntry(0)->trigger();
        if (c.present) {
            ASSERT_EQ(desktop.opened.size(), 1);
            EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(Corvanta::UserManualPath()));
        } else {
            EXPECT_TRUE(desktop.opened.isEmpty());
        }
        // Tests the first character: an empty text is just the closing zero, which counts as false
        // and means that no message is expected.
        if (*c.message) {
            ASSERT_EQ(prompts->Requests().size(), 1u);
            EXPECT_EQ(Asked(0).messageKind, Prompts::MessageKind::Warning);
            EXPECT_EQ(Asked(0).title, Text("UserManual", "Title"));
            EXPECT_EQ(Asked(0).text, Text("UserManual", c.message));
        } else {
            EXPECT_TRUE(prompts->Requests().empty());
        }
    }
}

// Needs no window and therefore no fixture. It reads the documents in the repository itself, not
// copies in a test folder.
TEST(ShippedDocuments, UserManualAndUpdateNotesAreOurs)
{
    const QString program = TempProgramFolder::RepoProgramFolder();
    const QByteArray manual = Read(program + "/userManual/userManual.html");
    EXPECT_TRUE(manual.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(manual.contains("Operation panel"));
    EXPECT_TRUE(manual.contains("Import package"));
    EXPECT_TRUE(Read(program + "/updateMessage.md").startsWith("# Corvanta"));
}

// --- package export and import -----------------------------------------------------------------

TEST_F(MainWindowShell, ExportAsksForAFolderAndTellsWhereTheSetUpWent)
{
    Build();
    QTemporaryDir target;
    // Answers are queued before the entry is triggered, because the prompts are answered during
    // the call. This one goes to the folder dialog; the notice after it needs none.
    prompts->AnswerText(target.path());
    AboutEntry(1)->trigger();
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(Asked(0).kind, QStringLiteral("dir"));
    EXPECT_EQ(Asked(0).title, Text("ExportPackage", "Title"));
    EXPECT_EQ(Asked(1).messageKind, Prompts::MessageKind::Information);
    EXPECT_EQ(Asked(1).text, Text("ExportPackage", "Notice").arg(target.path()));
    EXPECT_EQ(Read(target.filePath("machineSample/GantryAC5.xml")),
              Read(folder.FilePath("machineSample/GantryAC5.xml")));
    EXPECT_EQ(Read(target.filePath("data.ini")), Read(folder.FilePath("data.ini")));

    // Cancelled: nothing more is asked.
    prompts->Clear();
    // With no answer queued the folder dialog counts as cancelled. It is then the only request, so
    // neither a notice nor an error follows.
    AboutEntry(1)->trigger();
    EXPECT_EQ(prompts->Requests().size(), 1u);

    // Into the program's own folder: refused, nothing copied.
    prompts->Clear();
    // A folder inside the program folder is refused too, not just the program folder itself.
    prompts->AnswerText(folder.FilePath("machineSample"));
    AboutEntry(1)->trigger();
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(Asked(1).messageKind, Prompts::MessageKind::Critical);
    EXPECT_EQ(Asked(1).text,
              Text("ExportPackage", "SameFolderErrorMsg").arg(folder.FilePath("machineSample")));
    // The export puts a machineSample folder into its target, as the first part of the test shows.
    // Had anything been copied here, it would lie nested in the source folder.
    EXPECT_FALSE(QFileInfo::exists(folder.FilePath("machineSample/machineSample")));
}

TEST_F(MainWindowShell, ImportAnsweredYesExportsABackupFirstThenInstallsAndRestarts)
{
    // Written before Build, so the window starts with tool 5 as its library and the import has
    // something to replace.
    Write(folder.FilePath("toollib.json"), library(5));
    Corvanta& w = Build();
    QTemporaryDir package;
    Write(package.filePath("machineSample/Imported.xml"), "<root/>");
    Write(package.filePath("toollib.json"), library(77));
    QTemporaryDir backup;
    // The answers are used in the order they are queued: yes to the backup, the backup folder, the
    // export's notice, the package folder. The fifth request, the import's own notice, has no
    // answer queued.
    prompts->AnswerButton(QMessageBox::Yes);
    prompts->AnswerText(backup.path());
    prompts->AnswerButton(QMessageBox::Ok); // the export's notice
    prompts->AnswerText(package.path());
    AboutEntry(2)->trigger();

    ASSERT_EQ(prompts->Requests().size(), 5u);
    EXPECT_EQ(Asked(0).messageKind, Prompts::MessageKind::Question);
    EXPECT_EQ(Asked(0).text, QStringLiteral("do backup before replace items?"));
    EXPECT_EQ(Asked(0).buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(Asked(1).title, Text("ExportPackage", "Title"));
    EXPECT_EQ(Asked(3).kind, QStringLiteral("dir"));
    EXPECT_EQ(Asked(3).title, Text("ImportPackage", "Title"));
    EXPECT_EQ(Asked(4).messageKind, Prompts::MessageKind::Information);
    // Besides the backup the user asked for, the import keeps one of its own below backups in the
    // program folder, and the notice names the place.
    EXPECT_TRUE(Asked(4).text.contains(folder.FilePath("backups/import-")))
        << Asked(4).text.toStdString();
    // The user's own backup holds the tool library as it was; the import put the new one in.
    EXPECT_EQ(Read(backup.filePath("toollib.json")), library(5));
    EXPECT_EQ(libraryIndexes(folder.FilePath("toollib.json")), QList<int>({77}));
    EXPECT_EQ(Read(folder.FilePath("machineSample/Imported.xml")), "<root/>");
    EXPECT_EQ(restarts.Count(), 1);
    // The restart closes the windows; the tool library window writes its library then, and it
    // is the imported one.
    w.close();
    EXPECT_EQ(libraryIndexes(folder.FilePath("toollib.json")), QList<int>({77}));
}

TEST_F(MainWindowShell, ImportAnsweredNoGoesStraightToThePackage)
{
    Build();
    QTemporaryDir package;
    // A package need not be complete: data.ini alone is enough to be installed.
    Write(package.filePath("data.ini"), "[Config]\nUsedConfig=machineSample/TwinSpindle.xml\n");
    prompts->AnswerButton(QMessageBox::No);
    prompts->AnswerText(package.path());
    AboutEntry(2)->trigger();
    // Question, folder dialog and final notice. The two requests of the export, its folder dialog
    // and its notice, are absent.
    ASSERT_EQ(prompts->Requests().size(), 3u);
    EXPECT_EQ(Asked(1).title, Text("ImportPackage", "Title"));
    EXPECT_EQ(Read(folder.FilePath("data.ini")),
              "[Config]\nUsedConfig=machineSample/TwinSpindle.xml\n");
    EXPECT_EQ(restarts.Count(), 1);
}

// A package's data.ini named a file of the user's outside every folder of the program as the
// template, and the next start made it read-only. The package is installed without that setting,
// and the user is told which settings were left out.
TEST_F(MainWindowShell, ImportLeavesOutSettingsThatPointOutsideTheProgramsFoldersAndSaysSo)
{
    Build();
    QTemporaryDir outside;
    const QString secret = Write(outside.filePath("notes.vesk"), "the user's own file");
    QTemporaryDir package;
    // One setting points inside the program's folders and one outside, in the same file. This
    // shows that the import drops single settings and not the whole data.ini.
    Write(package.filePath("data.ini"),
          "[Config]\nUsedConfig=machineSample/TwinSpindle.xml\n[UserData]\nTemplatePath=" +
              secret.toUtf8() + "\n");
    prompts->AnswerButton(QMessageBox::No);
    prompts->AnswerText(package.path());
    AboutEntry(2)->trigger();
    ASSERT_EQ(prompts->Requests().size(), 3u);
    EXPECT_EQ(Asked(2).messageKind, Prompts::MessageKind::Information);
    // The dropped settings come after the usual notice, set off by a blank line, each written as
    // key and value. Here that is UserData/TemplatePath= followed by the full path of notes.vesk.
    EXPECT_TRUE(Asked(2).text.endsWith("\n\n" +
                                       Text("ImportPackage", "DroppedSettingsMsg")
                                           .arg(QStringLiteral("UserData/TemplatePath=") + secret)))
        << Asked(2).text.toStdString();
    // The installed file cannot equal the package's byte for byte, as a setting was left out. It
    // is therefore read back key by key.
    QSettings installed(folder.FilePath("data.ini"), QSettings::IniFormat);
    EXPECT_EQ(installed.value("Config/UsedConfig").toString(),
              QStringLiteral("machineSample/TwinSpindle.xml"));
    EXPECT_FALSE(installed.contains("UserData/TemplatePath"));
    // Leaving out a setting does not count as a failed import, so the restart still follows.
    EXPECT_EQ(restarts.Count(), 1);
}

TEST_F(MainWindowShell, ImportThatChangesNothingDoesNotRestart)
{
    Write(folder.FilePath("toollib.json"), library(5));
    Build();
    QTemporaryDir hostile;
    // Where the backslash is an ordinary character this is one odd file name. Read as a separator
    // it climbs: a, back to machineSample, back to the folder above, so b.xml would land outside
    // machineSample.
    Write(hostile.filePath("machineSample/a\\..\\..\\b.xml"), "x");
    QTemporaryDir empty;
    // Any JSON object was taken for a tool library and replaced the user's.
    QTemporaryDir notALibrary;
    Write(notALibrary.filePath("toollib.json"), "{\"a\":1}");
    // A valid member beside the bad library. The import has to refuse the package as a whole, and
    // the check for Imported.xml at the end shows that this file was not installed either.
    Write(notALibrary.filePath("machineSample/Imported.xml"), "<root/>");
    struct Case
    {
        const char* name;
        QString folder; // empty: the folder dialog is cancelled
        Prompts::MessageKind kind;
        QString text;
    };
    // The cancelled case has no text, so the loop does not look at its kind.
    const Case cases[] = {
        {"cancelled", QString(), Prompts::MessageKind::Plain, QString()},
        {"no package", empty.path(), Prompts::MessageKind::Warning,
         Text("ImportPackage", "NoMemberErrorMsg").arg(empty.path())},
        {"program folder", folder.Path(), Prompts::MessageKind::Critical,
         Text("ImportPackage", "SameFolderErrorMsg").arg(folder.Path())},
        {"hostile names", hostile.path(), Prompts::MessageKind::Critical,
         Text("ImportPackage", "HostileErrorMsg")
             .arg(hostile.filePath("machineSample/a\\..\\..\\b.xml"))},
        {"no tool library", notALibrary.path(), Prompts::MessageKind::Critical,
         Text("ImportPackage", "FailedErrorMsg")
             .arg(QStringLiteral("toollib.json is no tool library (neither a \"version\" text "
                                 "nor an older \"toollib\" list)"))},
    };
    // Taken after Build, so anything written while the program starts is already part of the state
    // compared with at the end.
    const QByteArray settings = Read(folder.FilePath("data.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->Clear();
        prompts->AnswerButton(QMessageBox::No);
        if (c.folder.isEmpty())
            prompts->AnswerCancel();
        else
            prompts->AnswerText(c.folder);
        AboutEntry(2)->trigger();
        // Two requests are the backup question and the folder dialog. A refused package adds a
        // third, the message with its reason.
        if (c.text.isEmpty()) {
            EXPECT_EQ(prompts->Requests().size(), 2u);
        } else {
            ASSERT_EQ(prompts->Requests().size(), 3u);
            EXPECT_EQ(Asked(2).messageKind, c.kind);
            EXPECT_EQ(Asked(2).text, c.text);
        }
    }
    // Checked once after all cases. The changes would add up, so a single case that installed
    // something is enough to fail here.
    EXPECT_EQ(Read(folder.FilePath("data.ini")), settings);
    EXPECT_EQ(Read(folder.FilePath("toollib.json")), library(5));
    EXPECT_FALSE(QFileInfo::exists(folder.FilePath("machineSample/Imported.xml")));
    // A refused import does not leave a backup folder behind either.
    EXPECT_FALSE(QFileInfo::exists(folder.FilePath("backups")));
    EXPECT_EQ(restarts.Count(), 0);
}

// --- change of machine description -------------------------------------------------------------

TEST_F(MainWindowShell, ChangeMachineOffersDescriptionsWithMachineParameters)
{
    // Four files that try the filter: XML without machineParameters, text that is no XML, XML
    // whose machineParameters element is empty, and a folder with an .xml name. Only the third is
    // offered, so the element's presence is enough.
    Write(folder.FilePath("machineSample/Broken.xml"), "<root><numericalAxis/></root>");
    Write(folder.FilePath("machineSample/NotXml.xml"), "no xml at all");
    Write(folder.FilePath("machineSample/machineSample.xml"), "<root><machineParameters/></root>");
    QDir().mkpath(folder.FilePath("machineSample/Folder.xml"));
    Corvanta& w = Build();
    // Sorted without regard to case: G, m, T. A plain comparison of characters would put
    // machineSample.xml last, after TwinSpindle.xml.
    const QStringList expected = {"machineSample/GantryAC5.xml", "machineSample/machineSample.xml",
                                  "machineSample/TwinSpindle.xml"};
    struct Case
    {
        const char* stored;
        int current;
    };
    // current is the row selected at first. The stored description stands in row 2 here; one that
    // is not offered, or no stored one at all, gives row 0.
    const Case cases[] = {
        {"machineSample/TwinSpindle.xml", 2}, {"machineSample/Broken.xml", 0}, {"<absent>", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Changed while the same window lives on, so ResetChain has to look at the setting on each
        // call and cannot rely on what was read at the start.
        Set(QStringLiteral("Config/UsedConfig"), QLatin1String(c.stored));
        prompts->Clear();
        w.ResetChain();
        // No answer is queued, so the choice is cancelled after the list was offered. That is why
        // no second request and no restart follow.
        ASSERT_EQ(prompts->Requests().size(), 1u);
        EXPECT_EQ(Asked(0).kind, QStringLiteral("item"));
        EXPECT_EQ(Asked(0).title, QStringLiteral("ResetChain"));
        EXPECT_EQ(Asked(0).text, QStringLiteral("Chain:"));
        EXPECT_EQ(Asked(0).items, expected);
        EXPECT_EQ(Asked(0).current, c.current);
    }
    EXPECT_EQ(restarts.Count(), 0);
}

TEST_F(MainWindowShell, ChangeMachineWritesTheChoiceAndRestarts)
{
    Corvanta& w = Build();
    prompts->AnswerText(QStringLiteral("machineSample/TwinSpindle.xml"));
    // Goes through the Setting menu, where the other tests call ResetChain directly, so the link
    // between the action and the method is covered too.
    w.SettingMenu()->actions()[2]->trigger();
    // A separate QSettings on the file shows what was stored there for the next start, not just
    // what the window holds.
    QSettings settings(folder.FilePath("data.ini"), QSettings::IniFormat);
    EXPECT_EQ(settings.value("Config/UsedConfig").toString(),
              QStringLiteral("machineSample/TwinSpindle.xml"));
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(Asked(1).messageKind, Prompts::MessageKind::Information);
    EXPECT_EQ(Asked(1).title, QStringLiteral("ResetChain"));
    EXPECT_EQ(
        Asked(1).text,
        QStringLiteral("Sucessful.\nCurrentChain:machineSample/TwinSpindle.xml.Will restart "));
    EXPECT_EQ(restarts.Count(), 1);
}

TEST_F(MainWindowShell, ChangeMachineCancelledOrUnsavedChangesNothing)
{
    Corvanta& w = Build();
    const QByteArray settings = Read(folder.FilePath("data.ini"));
    // No value stands for a cancelled dialog, an empty string for one accepted without a choice.
    // Both have to end after the one request with nothing written.
    for (const RecordingPrompts::Answer& answer :
         {RecordingPrompts::Answer(std::nullopt), RecordingPrompts::Answer(QString())}) {
        prompts->Clear();
        prompts->AnswerValue(answer);
        w.ResetChain();
        EXPECT_EQ(prompts->Requests().size(), 1u);
    }
    EXPECT_EQ(Read(folder.FilePath("data.ini")), settings);

    // A settings file that cannot be written: told, and no restart into the old machine.
    QFile::remove(folder.FilePath("data.ini"));
    // A folder in the place of the file makes the write fail whatever rights the user running the
    // tests has, which a read-only mark would not ensure.
    QDir().mkpath(folder.FilePath("data.ini"));
    prompts->Clear();
    prompts->AnswerText(QStringLiteral("machineSample/TwinSpindle.xml"));
    w.ResetChain();
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(Asked(1).messageKind, Prompts::MessageKind::Warning);
    // The count covers the whole test: the cancelled choice, the empty one and the failed write.
    EXPECT_EQ(restarts.Count(), 0);
}

// --- operation panel ---------------------------------------------------------------------------

TEST_F(MainWindowShell, OperationPanelEntryMakesAPanelThatGoesWhenClosed)
{
    Corvanta& w = Build();
    QAction* entry = w.OperationMenu()->actions()[6];
    // Guards the fixed position 6: if the menu is rearranged, the test stops here instead of
    // triggering some other action.
    ASSERT_EQ(entry->text(), Text("OperationMenu", "OperationPanel"));
    // Triggered twice on purpose: each trigger makes a new panel and does not bring the first one
    // back to the front.
    entry->trigger();
    entry->trigger();
    const QList<OperationPanel*> panels = shown<OperationPanel>(w);
    ASSERT_EQ(panels.size(), 2);
    for (OperationPanel* panel : panels) {
        // A panel is owned by the main window and yet is a window of its own. The ownership is
        // what lets shown find it.
        EXPECT_EQ(panel->parentWidget(), &w);
        EXPECT_TRUE(panel->isWindow());
        EXPECT_TRUE(FloatingWindows::All().contains(panel));
    }
    // The sample gantry's axes X, Y, Z, A and C each have a row.
    EXPECT_EQ(panels[0]->RowNames(), QStringList({"X", "Y", "Z", "C", "A"}));
    // Accepting closes the panel, and closing schedules its deletion, which the next line carries
    // out.
    panels[0]->AcceptButton()->click();
    deletePostedWidgets();
    EXPECT_EQ(w.findChildren<OperationPanel*>().size(), 1);
    // As with the update notes, the deleted panel's pointer is only compared here and not
    // followed.
    EXPECT_FALSE(FloatingWindows::All().contains(panels[0]));
}
