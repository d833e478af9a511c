/*
 * Checks the menus and toolbars of the main window entry by entry and then triggers the entries to
 * see what they open, store or close. Dialogs are answered in advance through the recording
 * prompts, which also keep each request for inspection. The later tests deal with the group kept
 * by FloatingWindows, whose members are minimised, restored and closed along with the main window.
 * Those windows are mostly singletons that outlive a single window, so what a test opens or joins
 * is shared state. Several tests reach menu entries by index, counting separators, and so depend
 * on the order set down in the menu tables.
 */
#include "LogCapture.h"
#include "MainWindowTestSupport.h"

#include "CurveEditor.h"
#include "DrillEditor.h"
#include "FloatingWindows.h"
#include "HeaderTailEditor.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "RecEditor.h"
#include "RecentFiles.h"
#include "ToolData.h"
#include "ToolEditor.h"
#include "ToolPreviewer.h"
#include "TreeWidgetManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "machineConfig.h"

#include <Inventor/nodes/SoSeparator.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>

namespace {

// One row of a menu table: the entry's text, its icon file (empty: no icon), its shortcut kind,
// whether a separator follows it and whether the entry is offered in this build.
struct Entry
{
    QString text;
    QString icon;
    // UnknownKey stands for an entry that must have no shortcut at all.
    QKeySequence::StandardKey shortcut = QKeySequence::UnknownKey;
    bool separator = false;
    bool enabled = true;
};

// QIcon has no comparison of its own, so icons are compared by their pixels. Both are rendered at
// the same size and converted to one format, as images of different formats would not compare
// equal.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Walks the menu with an index of its own, because a separator is an action too: an entry with a
// separator uses up two places. The File menu with eight entries and seven separators thus has 15
// actions. A failed ASSERT leaves only this helper, not the test that called it.
void expectMenu(const QMenu* menu, const std::vector<Entry>& entries)
{
    const QList<QAction*> actions = menu->actions();
    int i = 0;
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.text.toStdString());
        // Guards the access below when the menu is shorter than the table.
        ASSERT_LT(i, actions.size());
        const QAction* action = actions[i++];
        EXPECT_FALSE(action->isSeparator());
        EXPECT_EQ(action->text(), entry.text);
        // A missing translation on both sides would compare equal, so an empty text is refused
        // separately.
        EXPECT_FALSE(entry.text.isEmpty());
        if (entry.icon.isEmpty()) {
            EXPECT_TRUE(action->icon().isNull());
        } else {
            EXPECT_EQ(iconImage(action->icon()), iconImage(QIcon(entry.icon)));
            // Two icons that could not be loaded would both give an empty image and pass the
            // comparison above.
            EXPECT_FALSE(QIcon(entry.icon).isNull()) << "resource missing";
        }
        // Standard keys have different bindings on each platform, sometimes several or none, so
        // the whole list is compared with Qt's own list for the platform.
        if (entry.shortcut == QKeySequence::UnknownKey)
            EXPECT_TRUE(action->shortcuts().isEmpty());
        else
            EXPECT_EQ(action->shortcuts(), QKeySequence::keyBindings(entry.shortcut));
        EXPECT_EQ(action->isEnabled(), entry.enabled);
        if (entry.separator) {
            ASSERT_LT(i, actions.size());
            EXPECT_TRUE(actions[i++]->isSeparator());
        }
    }
    // Catches entries or a trailing separator that the menu has beyond the table.
    EXPECT_EQ(i, actions.size());
}

// Searches the top-level widgets of the application, since the chooser has no parent through which
// the main window could find it. Hidden choosers are left out, so one that was closed but not yet
// deleted does not count.
QList<UiLanguage*> openLanguageChoosers()
{
    QList<UiLanguage*> choosers;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* chooser = qobject_cast<UiLanguage*>(widget); chooser && chooser->isVisible())
            choosers << chooser;
    }
    return choosers;
}

// A separator would appear as an empty text, so comparing the whole list also shows that the bar
// has none.
QStringList toolBarTexts(const QToolBar* bar)
{
    QStringList texts;
    for (const QAction* action : bar->actions())
        texts << action->text();
    return texts;
}

} // namespace

TEST_F(StartedWindow, FileMenuEntries)
{
    Corvanta& w = Window();
    const auto t = [](const char* key) { return Text("FileMenu", key); };
    EXPECT_EQ(w.FileMenu()->title(), t("Title"));
    expectMenu(w.FileMenu(),
               {{t("New"), ":/Icon/new.png", QKeySequence::New, true},
                {t("Open"), ":/Icon/open.png", QKeySequence::Open, true},
                {t("IsoCodeGenerator"), ":/Icon/iso.png", QKeySequence::UnknownKey, true},
                {t("Save"), ":/Icon/save.png", QKeySequence::Save, true},
                {t("SaveAs"), ":/Icon/saveas.png", QKeySequence::SaveAs, true},
                {t("ImportOldVersion"), ":/Icon/import.png", QKeySequence::UnknownKey, true},
                {t("RecentFile"), "", QKeySequence::UnknownKey, true},
                {t("Exit"), "", QKeySequence::Quit, false}});
    EXPECT_EQ(w.FileToolBar()->objectName(), QStringLiteral("File"));
    EXPECT_EQ(w.FileToolBar()->windowTitle(), t("Title"));
    EXPECT_EQ(w.FileToolBar()->whatsThis(), t("Title"));
    EXPECT_EQ(w.FileToolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // The order on the bar is not that of the menu: the ISO code generator comes last here but
    // third there.
    EXPECT_EQ(toolBarTexts(w.FileToolBar()),
              QStringList({t("New"), t("Open"), t("Save"), t("SaveAs"), t("IsoCodeGenerator")}));
    // The recent files: a sub-menu of five entries, hidden while the history is empty.
    QMenu* recent = w.FileMenu()->actions()[12]->menu();
    // Six entries with a separator each stand before the recent files, which puts them at index
    // 12. An entry without a sub-menu gives null here and stops the test.
    ASSERT_NE(recent, nullptr);
    // All entries exist from the start and are only hidden, so an empty history does not mean an
    // empty sub-menu.
    ASSERT_EQ(recent->actions().size(), RecentFiles::kMaxEntries);
    for (const QAction* action : recent->actions())
        EXPECT_FALSE(action->isVisible());
}

TEST_F(StartedWindow, SettingMenuEntries)
{
    Corvanta& w = Window();
    // Several entries of this menu take their text from the OperationMenu group of the language
    // file, not from SettingMenu.
    const auto op = [](const char* key) { return Text("OperationMenu", key); };
    EXPECT_EQ(w.SettingMenu()->title(), Text("SettingMenu", "Title"));
    // With a separator after each entry but the last, the entries have even indexes: the user
    // folder is 0, the language 8 and the background colour 10. Other tests here trigger them by
    // these numbers, so moving an entry means changing those too.
    expectMenu(w.SettingMenu(),
               {{Text("SettingMenu", "UserDir"), ":/Icon/open.png", QKeySequence::UnknownKey, true},
                {op("ResetChain"), ":/Icon/update.png", QKeySequence::UnknownKey, true},
                // Shown in the administrator view only: hidden here, and so disabled.
                {Text("SettingMenu", "EditConfig"), ":/Icon/config.png", QKeySequence::UnknownKey,
                 true, false},
                {op("UserFixture"), ":/Icon/clamp.png", QKeySequence::UnknownKey, true},
                {op("Language"), ":/Icon/translate.png", QKeySequence::UnknownKey, true},
                {op("SetBackGroudColor"), ":/Icon/color.png", QKeySequence::UnknownKey, true},
                {Text("SettingMenu", "ShowOperationDock"), "", QKeySequence::UnknownKey, true},
                {Text("SettingMenu", "Admin"), "", QKeySequence::UnknownKey, false}});
    // Being checkable is what makes trigger() switch the administrator view on and off by turns.
    EXPECT_TRUE(w.AdminAction()->isCheckable());
}

TEST_F(StartedWindow, OperationMenuEntries)
{
    Corvanta& w = Window();
    const auto op = [](const char* key) { return Text("OperationMenu", key); };
    // The text is that of the animation action in the program tree's context menu, so both places
    // must read the same.
    const QString animation =
        VESK::Tr(QStringLiteral("TreeWidgetManager"), QStringLiteral("ContextMenu"),
                 QStringLiteral("AnimationAction"));
    EXPECT_EQ(w.OperationMenu()->title(), op("Title"));
    const QString checker =
        VESK::Tr(QStringLiteral("MotionNodeManager"), QStringLiteral("CheckerMenu"));
    // The animation of the program tree, the controller panel, the hub's fixture check and the
    // operation panel are all offered.
    expectMenu(w.OperationMenu(),
               {{animation, ":/Icon/play.png", QKeySequence::UnknownKey, true, true},
                {op("Communication"), ":/Icon/communication.png", QKeySequence::UnknownKey, true},
                {checker, "", QKeySequence::UnknownKey, true, true},
                {op("OperationPanel"), ":/Icon/plane.png", QKeySequence::UnknownKey, true}});
    // Qt labels a tool button with the icon text of its action, so this action can read
    // differently on the toolbar and in the menu. toolBarTexts() reads text() and does not see the
    // difference.
    EXPECT_EQ(w.OperationMenu()->actions()[2]->iconText(), op("SystemPanel"));
    // The third entry is the hub's own checker menu, not a copy.
    EXPECT_EQ(w.OperationMenu()->actions()[4]->menu(), w.Hub()->checkerMenu);
    EXPECT_EQ(w.OperationToolBar()->windowTitle(), op("Title"));
    EXPECT_EQ(toolBarTexts(w.OperationToolBar()), QStringList({animation, op("Communication")}));
}

TEST_F(StartedWindow, AboutMenuEntries)
{
    Corvanta& w = Window();
    const auto t = [](const char* key) { return Text("AboutMenu", key); };
    EXPECT_EQ(w.AboutMenu()->title(), t("Title"));
    expectMenu(w.AboutMenu(),
               {{t("UserManual"), ":/Icon/userManual.png", QKeySequence::UnknownKey, true},
                {t("OneKeyPackaged"), ":/Icon/wizard.png", QKeySequence::UnknownKey, true},
                {t("ImportFeedback"), ":/Icon/import.png", QKeySequence::UnknownKey, true},
                {t("AboutCorvanta"), ":/Icon/about.png", QKeySequence::HelpContents, true},
                {t("UpdataInstruction"), ":/Icon/update.png", QKeySequence::UnknownKey, false}});
}

// The debug menu exists and is complete even while the administrator view is off and the menu bar
// does not list it.
TEST_F(StartedWindow, DebugMenuEntriesAndToolbar)
{
    Corvanta& w = Window();
    const auto t = [](const char* key) { return Text("DebugMenu", key); };
    EXPECT_EQ(w.DebugMenu()->title(), t("Title"));
    expectMenu(w.DebugMenu(),
               {{t("AddPoint"), ":/Icon/Point.png", QKeySequence::UnknownKey, false},
                {t("PersonalView"), ":/Icon/camera.png", QKeySequence::UnknownKey, false},
                {t("OutCamera"), ":/Icon/inVector.png", QKeySequence::UnknownKey, false},
                {t("InputCamera"), ":/Icon/outVector.png", QKeySequence::UnknownKey, false}});
    for (const QAction* action : w.DebugMenu()->actions())
        EXPECT_EQ(action->whatsThis(), action->text());
    // The title of the toolbar is looked up under the key "Titile", while the menu uses "Title";
    // the key has to be spelled alike here and in the language file.
    EXPECT_EQ(w.DebugToolBar()->windowTitle(), t("Titile"));
    EXPECT_EQ(w.DebugToolBar()->whatsThis(), t("Titile"));
    EXPECT_EQ(toolBarTexts(w.DebugToolBar()),
              QStringList({t("AddPoint"), t("PersonalView"), t("OutCamera"), t("InputCamera")}));
}

// One window per language: every menu and tab has a text, and the project folder and
// administrator entries are written in the language's own script.
TEST_F(MainWindowTest, EveryMenuTextIsTranslatedInEveryLanguage)
{
    // The English pattern is anchored and must fit the whole text; the other two are satisfied by
    // a single character of their script, so Latin words may stand beside it.
    const std::pair<const char*, const char*> cases[] = {
        {"English", "^[A-Za-z ]+$"}, {"Chinese", "\\p{Han}"}, {"Russia", "\\p{Cyrillic}"}};
    for (const auto& [language, script] : cases) {
        SCOPED_TRACE(language);
        Set(QStringLiteral("MainInterface/Language"), QLatin1String(language));
        // The language reader is shared by all windows, so it is reset after the new setting is
        // written and before the window fetches its texts.
        VESK::LanguageReader::ResetForTesting();
        Corvanta& w = Build();
        for (QMenu* menu :
             {w.FileMenu(), w.SettingMenu(), w.OperationMenu(), w.AboutMenu(), w.DebugMenu()}) {
            EXPECT_FALSE(menu->title().isEmpty());
            for (const QAction* action : menu->actions())
                EXPECT_TRUE(action->isSeparator() || !action->text().isEmpty());
        }
        for (int i = 0; i < w.TabWidget()->count(); ++i)
            EXPECT_FALSE(w.TabWidget()->tabText(i).isEmpty()) << i;
        const QRegularExpression pattern{QLatin1String(script)};
        EXPECT_TRUE(w.SettingMenu()->actions()[0]->text().contains(pattern))
            << w.SettingMenu()->actions()[0]->text().toStdString();
        EXPECT_TRUE(w.AdminAction()->text().contains(pattern))
            << w.AdminAction()->text().toStdString();
        // Takes the window down before the language changes for the next turn.
        window.reset();
    }
}

TEST_F(MainWindowTest, UserDirChoiceIsStoredAndCancelChangesNothing)
{
    Corvanta& w = Build();
    QAction* userDir = w.SettingMenu()->actions()[0];
    // An empty path is the answer of a cancelled folder dialog.
    prompts->AnswerText(QString());
    userDir->trigger();
    EXPECT_TRUE(ParaReader().Text(QStringLiteral("MainInterface/DefaultPath")).isEmpty());
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("dir"));
    EXPECT_EQ(prompts->Requests()[0].title, Text("SettingMenu", "SelectUserDir"));
    // With no folder stored yet, the dialog starts in the program folder.
    EXPECT_EQ(prompts->Requests()[0].text, ProgramFolder::Path());

    prompts->AnswerText(QStringLiteral("/projects/jobs"));
    userDir->trigger();
    EXPECT_EQ(ParaReader().Text(QStringLiteral("MainInterface/DefaultPath")),
              QStringLiteral("/projects/jobs"));
}

TEST_F(MainWindowTest, SettingsThatCannotBeWrittenAreReported)
{
    // Built first, while the settings can still be read; only then is the file made unwritable.
    Corvanta& w = Build();
    // Something that is no file stands where the settings file is: every write fails.
    QFile::remove(folder.FilePath(QStringLiteral("data.ini")));
    // A folder of the same name cannot be opened for writing as a file, which makes the failure
    // independent of access rights.
    QDir().mkpath(folder.FilePath(QStringLiteral("data.ini")));
    const QString expected =
        VESK::Tr(QStringLiteral("ParaReader"), QStringLiteral("SaveFailedErrorMsg"))
            .arg(folder.FilePath(QStringLiteral("data.ini")));
    // Without this an empty translation would match an empty warning and the comparison below
    // would prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    // Pairs an entry with the answer its dialog gets, a path for one and a colour for the other;
    // both are valid choices, so only the writing can fail.
    struct Case
    {
        const char* entry;
        QAction* action;
        RecordingPrompts::Answer answer;
    };
    const Case cases[] = {
        {"UserDir", w.SettingMenu()->actions()[0], QStringLiteral("/projects/jobs")},
        {"SetBackGroudColor", w.SettingMenu()->actions()[10], QColor(255, 128, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        prompts->Clear();
        prompts->AnswerValue(c.answer);
        // Lives for one turn only, so the log text found below comes from this entry and not from
        // the one before.
        LogCapture log;
        c.action->trigger();
        // First the dialog with the choice, then the warning. The assertion also guards the access
        // to the second request.
        ASSERT_EQ(prompts->Requests().size(), 2u);
        EXPECT_EQ(prompts->Requests()[1].messageKind, Prompts::MessageKind::Warning);
        EXPECT_EQ(prompts->Requests()[1].text, expected);
        EXPECT_TRUE(log.Contains(QStringLiteral("could not be written")));
    }
}

TEST_F(MainWindowTest, LanguageEntryOpensAChooserThatStaysOnTop)
{
    Corvanta& w = Build();
    w.SettingMenu()->actions()[8]->trigger(); // "Language" (after four entries and separators)
    const QList<UiLanguage*> choosers = openLanguageChoosers();
    ASSERT_EQ(choosers.size(), 1);
    EXPECT_TRUE(choosers[0]->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Having no parent, the chooser is not deleted along with the main window; deleting itself on
    // close is what frees it.
    EXPECT_EQ(choosers[0]->parentWidget(), nullptr);
    EXPECT_TRUE(choosers[0]->testAttribute(Qt::WA_DeleteOnClose));
    // Closed here so that a later search for open choosers does not find it.
    choosers[0]->close();
}

// Qt by default ends an application when its last window closes, and the stray window prevents
// exactly that. A result of 0 from the loop therefore shows that closing the main window ended the
// application by itself.
TEST_F(MainWindowTest, ExitClosesTheWindowAndClosingEndsTheApplication)
{
    Corvanta& w = Build();
    w.show();
    // A window without parent stays open; closing the main window must still end the program.
    UiLanguage stray;
    stray.show();
    QEventLoop loop;
    // Delayed until the loop runs, since a request to quit before that would have no loop to end.
    // The inner timer is the way out if nothing quits: the loop then returns 7 and the test fails
    // instead of hanging.
    QTimer::singleShot(0, &w, [&] {
        w.FileMenu()->actions().last()->trigger(); // Exit
        QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, ClosingWritesTheToolLibraryEvenWhenItWasNeverOpened)
{
    Set(QStringLiteral("MainInterface/IsNewToolDialog"), QStringLiteral("true"));
    Corvanta& w = Build();
    // Makes sure the file found after closing was written by the closing and was not there before.
    ASSERT_FALSE(folder.Exists(QStringLiteral("toollib.json")));
    w.close();
    EXPECT_TRUE(folder.Exists(QStringLiteral("toollib.json")));
}

// The library belongs to the floating group but is a tab in this window. Starting a new project
// closes the floating windows, and the library must then write its file without vanishing from its
// tab.
TEST_F(MainWindowTest, ToolLibraryTabStaysShownAfterTheFloatingWindowsClose)
{
    Corvanta& w = Build();
    // isVisible() is true only if every parent is shown as well, so the main window has to be on
    // screen first.
    w.show();
    VESK::ToolsManager* tools = VESK::ToolsManager::getInstance();
    w.TabWidget()->setCurrentWidget(tools);
    ASSERT_TRUE(tools->isVisible());
    w.NewFile();
    EXPECT_TRUE(folder.Exists(QStringLiteral("toollib.json")));
    EXPECT_TRUE(tools->isVisible());
    EXPECT_EQ(w.TabWidget()->currentWidget(), tools);
}

TEST_F(MainWindowTest, MinimisingTheWindowMinimisesOnlyVisibleFloatingWindows)
{
    Set(QStringLiteral("MainInterface/IsNewToolDialog"), QStringLiteral("true"));
    Corvanta& w = Build();
    w.show();
    VESK::ToolsManager* tools = VESK::ToolsManager::getInstance();
    // The setting must have made the library a window of its own, as a tab could not be minimised
    // separately.
    ASSERT_TRUE(tools->isWindow());

    w.setWindowState(Qt::WindowMinimized); // hidden tool library: left alone
    EXPECT_FALSE(tools->isMinimized());
    // Back to normal first, so that the next minimising is a real change of state.
    w.setWindowState(Qt::WindowNoState);

    tools->show();
    w.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(tools->isMinimized());
    w.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(tools->isMinimized());
    // Restoring must bring the window back as shown, not merely clear its minimised flag.
    EXPECT_TRUE(tools->isVisible());
    tools->hide();
}

namespace {

// A floating window of a later part: made on first use, kept to the end of the process.
QWidget* laterFloatingWindow()
{
    // The static pointer gives the same window on each call, so it can be compared with the
    // members of the group.
    static QWidget* window = [] {
        auto* made = new QWidget(nullptr, Qt::Window);
        made->setObjectName(QStringLiteral("later"));
        return made;
    }();
    return window;
}

} // namespace

TEST_F(MainWindowTest, TheHeaderAndTailEditorIsAFloatingWindowOpenedFromATopItem)
{
    Corvanta& w = Build();
    w.show();
    VESK::HeaderTailEditor* editor = VESK::HeaderTailEditor::getInstance();
    EXPECT_TRUE(FloatingWindows::All().contains(editor));
    // The top item G54 is part of the program tree of a freshly built window, so no project has to
    // be loaded.
    UserTopItem* g54 = w.ProgramTree()->GetRoot()->FindUserTopItem(QStringLiteral("G54"));
    ASSERT_NE(g54, nullptr);
    QAction* entry = nullptr;
    // The entry is found by its object name, which does not change with the language as its text
    // does.
    for (QAction* action : g54->GetContextActions())
        if (action->objectName() == QLatin1String("HeaderTailAction"))
            entry = action;
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_TRUE(editor->isVisible());
    // The editor is shared by all top items, so being open is not enough: it has to work on the
    // manager of the item whose entry was triggered.
    EXPECT_EQ(editor->Manager(), g54->GetHeaderTailManager());
    // A new project closes it with the other floating windows.
    w.NewFile();
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(MainWindowTest, EveryFloatingWindowFollowsTheMainWindow)
{
    // The group takes the function that returns a window, not the window itself. Joining is
    // recognised as a repeat by that function.
    FloatingWindows::Join(&laterFloatingWindow);
    FloatingWindows::Join(&laterFloatingWindow); // joining twice adds it once
    const QList<QWidget*> group = FloatingWindows::All();
    // Six fixed members and the one that joined; others may stand between them, so the test asks
    // for at least seven and checks the joined one from the end.
    ASSERT_GE(group.size(), 7);
    // The code-line player first, then the item editors (curve, ISO, drill, spiral), the tool
    // library, then those that joined.
    EXPECT_EQ(group[0], VESK::myTimer::getInstance());
    EXPECT_EQ(group[1], VESK::CurveEditor::getInstance());
    EXPECT_EQ(group[2], VESK::IsoEditor::getInstance());
    EXPECT_EQ(group[3], VESK::DrillEditor::getInstance());
    EXPECT_EQ(group[4], VESK::RecEditor::getInstance());
    EXPECT_EQ(group[5], VESK::ToolsManager::getInstance());
    EXPECT_EQ(group.count(laterFloatingWindow()), 1);
    EXPECT_EQ(group.last(), laterFloatingWindow());

    Corvanta& w = Build();
    w.show();
    // The tool library is missing from this list because it is a tab of this window and not a
    // window of its own.
    const QList<QWidget*> floating = {
        VESK::myTimer::getInstance(),     VESK::IsoEditor::getInstance(),
        VESK::DrillEditor::getInstance(), VESK::CurveEditor::getInstance(),
        VESK::RecEditor::getInstance(),   laterFloatingWindow()};
    // Shown first, since hidden windows are passed over when the main window is minimised.
    for (QWidget* window : floating)
        window->show();
    w.setWindowState(Qt::WindowMinimized);
    for (QWidget* window : floating)
        EXPECT_TRUE(window->isMinimized()) << window->objectName().toStdString();
    w.setWindowState(Qt::WindowNoState);
    for (QWidget* window : floating)
        EXPECT_FALSE(window->isMinimized()) << window->objectName().toStdString();

    // A new project closes them all.
    w.NewFile();
    for (QWidget* window : floating)
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
}

TEST_F(MainWindowTest, TheToolLibraryOpensTheEditorAndThePreview)
{
    Corvanta& w = Build();
    w.show();
    VESK::ToolsManager* tools = VESK::ToolsManager::getInstance();
    // Adding a tool opens the editor on it; closing the editor keeps the new default tool.
    tools->AddTool();
    // Adding a tool has to bring the editor into being, so null is ruled out before it is used.
    ToolEditor* editor = ToolEditor::existingInstance();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    ToolData* added = editor->GetCurrentTool();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent(), tools->GetLibraryTopItem());
    editor->close();
    // The new tool is in the library as soon as it is added, and closing the editor does not take
    // it out again.
    EXPECT_EQ(tools->GetLibraryTopItem()->childCount(), 1);
    // A double click on a library tool edits it.
    editor->LoadTool(nullptr);
    tools->ItemDoubleClicked(added, 0);
    EXPECT_EQ(editor->GetCurrentTool(), added);
    // The preview action shows the current tool.
    tools->GetTreeWidget()->setCurrentItem(added);
    tools->PreviewTool();
    VESK::ToolPreviewer* preview = VESK::ToolPreviewer::existingInstance();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    ASSERT_NE(preview->Scene(), nullptr);
    // The name on the scene's root node shows that the preview was built for the tool just added.
    EXPECT_STREQ(preview->Scene()->getName().getString(), "Tool0");
}

TEST_F(MainWindowTest, EditorAndPreviewAreFloatingWindowsOfTheMainWindow)
{
    Set(QStringLiteral("MainInterface/IsNewToolDialog"), QStringLiteral("true"));
    Corvanta& w = Build();
    w.show();
    // Taken before the two instances are requested: the group must already hold the same objects
    // that getInstance() then returns.
    const QList<QWidget*> group = FloatingWindows::All();
    ToolEditor* editor = ToolEditor::getInstance();
    VESK::ToolPreviewer* preview = VESK::ToolPreviewer::getInstance();
    EXPECT_TRUE(group.contains(editor));
    EXPECT_TRUE(group.contains(preview));
    editor->show();
    preview->show();
    w.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(editor->isMinimized());
    EXPECT_TRUE(preview->isMinimized());
    w.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(editor->isMinimized());
    EXPECT_FALSE(preview->isMinimized());
    // Closing the main window takes the floating windows with it, just as a new project does.
    w.close();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(preview->isVisible());
}

namespace {

// Looks at the direct children only and keeps those of the right C++ type, whether shown or
// closed. Children are listed in the order they were added, so the oldest editor comes first.
QList<machineConfig*> configEditors(const Corvanta& window)
{
    QList<machineConfig*> editors;
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* editor = dynamic_cast<machineConfig*>(child))
            editors << editor;
    }
    return editors;
}

} // namespace

TEST_F(MainWindowTest, TheSettingMenuOpensAConfigurationEditorOnTheDescriptionInUse)
{
    Set(QStringLiteral("MainInterface/IsNewToolDialog"), QStringLiteral("true"));
    Corvanta& w = Build();
    w.show();
    // The entry is visible, and so enabled, only in the administrator view; triggering it before
    // would do nothing.
    w.IsAdministrator(true);
    QAction* entry = w.EditConfigAction();
    ASSERT_TRUE(entry->isVisible());
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    QList<machineConfig*> editors = configEditors(w);
    ASSERT_EQ(editors.size(), 1);
    machineConfig* editor = editors[0];
    // The editor is a child of the main window and yet a window of its own, so the main window
    // owns it while it moves freely.
    EXPECT_TRUE(editor->isWindow());
    EXPECT_TRUE(editor->isVisible());
    // "Config/UsedConfig" is relative: taken against the program folder.
    EXPECT_EQ(editor->ConfigPath(), folder.FilePath(QStringLiteral("machineSample/GantryAC5.xml")));
    EXPECT_EQ(editor->Form().numericalAxisComboBox->count(), 5);
    EXPECT_FALSE(editor->windowTitle().isEmpty());
    EXPECT_TRUE(FloatingWindows::All().contains(editor));

    // It is minimised and restored with the main window; a new job leaves it open.
    w.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(editor->isMinimized());
    w.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(editor->isMinimized());
    // Unlike the singleton editors, which a new project closes, the configuration editor belongs
    // to the machine and not to the job.
    w.NewFile();
    EXPECT_TRUE(editor->isVisible());

    // Every request makes another window; an absolute path is taken as it stands.
    const QString twin = folder.FilePath(QStringLiteral("machineSample/TwinSpindle.xml"));
    // The setting is read at each request, so a change made after the window was built takes
    // effect with the next editor.
    Set(QStringLiteral("Config/UsedConfig"), twin);
    EXPECT_TRUE(editor->close());
    EXPECT_FALSE(editor->isVisible());
    entry->trigger();
    editors = configEditors(w);
    // The closed editor is only hidden and remains a child, so there are now two; the first is the
    // old one and must not reappear.
    ASSERT_EQ(editors.size(), 2);
    EXPECT_EQ(editors[0], editor);
    EXPECT_FALSE(editor->isVisible()) << editor->isHidden();
    EXPECT_EQ(editors[1]->ConfigPath(), twin);
    // A new editor joins the floating group by itself, and exactly once.
    EXPECT_EQ(FloatingWindows::All().count(editors[1]), 1);
}
