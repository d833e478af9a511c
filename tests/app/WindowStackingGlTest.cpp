// Prompts and windows never come up under a window that stays on top of the others, on a real
// display (Xvfb): every kind of prompt shown while such a window is up stays on top itself, and
// so does a window opened from one (the fixture preview from the fixture list, the tool preview
// from the tool library). In the window: "Delete Items?" with the ISO item editor open. A window
// manager stacks windows by these flags; the tests read the flags, so they hold without one.
#include "MainWindowTestSupport.h"

#include "AxisBase.h"
#include "CodeManagerItem.h"
#include "FloatingWindows.h"
#include "JobServices.h"
#include "LongWork.h"
#include "MultiImportIsoCode.h"
#include "OperationWizard.h"
#include "ProgressWindow.h"
#include "SampleJobItems.h"
#include "ToolData.h"
#include "ToolPreviewer.h"
#include "TreeWidgetManager.h"
#include "UserFixtureManager.h"
#include "UserFixtureViewer.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "WindowManager.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// What a modal prompt looked like while it was up; it is then rejected.
struct SeenPrompt
{
    bool seen = false;
    bool onTop = false;
    // The window the prompt belongs to (its transient parent), which a window manager stacks it
    // with, stays on top too: a dialog of a window behind a stay-on-top window stays behind it.
    bool ownerOnTop = false;
    QString className;
    QString text; // a message box's text
};

bool OwnerStaysOnTop(const QWidget* dialog)
{
    const QWindow* owner =
        dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (owner && window->windowHandle() == owner)
            return WindowPlacement::StaysOnTop(window);
    return false;
}

// Runs ask (which shows a modal prompt and waits for it) and looks at the prompt while it is up.
SeenPrompt Watch(const std::function<void()>& ask)
{
    SeenPrompt seen;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&seen, &look] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        seen.seen = true;
        seen.onTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.ownerOnTop = OwnerStaysOnTop(dialog);
        seen.className = QLatin1String(dialog->metaObject()->className());
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            seen.text = box->text();
        look.stop();
        dialog->done(QDialog::Rejected);
    });
    look.start();
    ask();
    look.stop();
    return seen;
}

// True once the window has the focus: of several windows that stay on top, a window manager
// stacks the one with the focus highest.
bool TakesTheFocus(QWidget* window)
{
    for (int round = 0; round < 100 && QApplication::activeWindow() != window; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return QApplication::activeWindow() == window;
}

// The window open made come up (of that class, when one is given), or null.
QWidget* OpenedWindow(const std::function<void()>& open, const char* className = nullptr)
{
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    open();
    QWidget* opened = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!before.contains(window) && window->isVisible() &&
            (!className ||
             QLatin1String(window->metaObject()->className()) == QLatin1String(className)))
            opened = window;
    return opened;
}

class WindowStacking : public MainWindowTest
{
protected:
    // The main window built and shown maximised; its job's top item G54.
    UserTopItem* ShowMaximizedWithG54()
    {
        Corvanta& w = Build();
        w.showMaximized();
        return w.ProgramTree()->GetRoot()->FindUserTopItem(QStringLiteral("G54"));
    }
};

} // namespace

TEST_F(WindowStacking, EveryPromptStaysAboveAWindowThatStaysOnTop)
{
    RealPrompts real;
    QWidget plain; // a window of the program that does not stay on top (the main window)
    plain.show();
    QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint); // an item editor
    onTop.show();
    QDialog own;

    struct Case
    {
        const char* name;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"message", [&plain] { Prompts::Question(&plain, "Warning", "Delete Items?"); }},
        {"item",
         [&plain] {
             Prompts::ItemRequest request;
             request.parent = &plain;
             request.items = QStringList{"a", "b"};
             Prompts::Handler().GetItem(request);
         }},
        {"text",
         [&plain] {
             Prompts::TextRequest request;
             request.parent = &plain;
             Prompts::Handler().GetText(request);
         }},
        {"number",
         [&plain] {
             Prompts::NumberRequest request;
             request.parent = &plain;
             Prompts::Handler().GetDouble(request);
         }},
        {"whole number",
         [&plain] {
             Prompts::NumberRequest request;
             request.parent = &plain;
             Prompts::Handler().GetInt(request);
         }},
        {"open file",
         [&plain] {
             Prompts::FileRequest request;
             request.parent = &plain;
             Prompts::Handler().GetOpenFileName(request);
         }},
        {"open files",
         [&plain] {
             Prompts::FileRequest request;
             request.parent = &plain;
             Prompts::Handler().GetOpenFileNames(request);
         }},
        {"save file",
         [&plain] {
             Prompts::FileRequest request;
             request.parent = &plain;
             Prompts::Handler().GetSaveFileName(request);
         }},
        {"folder",
         [&plain] {
             Prompts::FileRequest request;
             request.parent = &plain;
             Prompts::Handler().GetExistingDirectory(request);
         }},
        {"colour",
         [&plain] {
             Prompts::ColorRequest request;
             request.parent = &plain;
             Prompts::Handler().GetColor(request);
         }},
        {"own dialog", [&own] { Prompts::RunDialog(own); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeenPrompt seen = Watch(c.ask);
        ASSERT_TRUE(seen.seen);
        EXPECT_TRUE(seen.onTop) << seen.className.toStdString();
        EXPECT_TRUE(seen.ownerOnTop) << seen.className.toStdString();
    }

    // With no such window up, a prompt stays an ordinary dialog of its window.
    onTop.hide();
    const SeenPrompt ordinary =
        Watch([&plain] { Prompts::Question(&plain, "Warning", "Delete Items?"); });
    ASSERT_TRUE(ordinary.seen);
    EXPECT_FALSE(ordinary.onTop);
}

TEST_F(WindowStacking, DeleteItemsIsAskedAboveTheIsoItemEditor)
{
    Corvanta& w = Build();
    w.show();
    w.ProjectFromJson(SampleJobItems::Project({SampleJobItems::Pocket("userCodeItem0")}));
    UserTopItem* top = w.ProgramTree()->GetRoot()->FindUserTopItem(QStringLiteral("G54"));
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->childCount(), 1);
    auto* item = dynamic_cast<VESK::CodeManagerItem*>(top->child(0));
    ASSERT_NE(item, nullptr);
    // The ISO item editor stays on top of the window while it is open.
    item->OpenEditor();
    ASSERT_NE(VESK::IsoEditor::existingInstance(), nullptr);
    ASSERT_TRUE(VESK::IsoEditor::existingInstance()->isVisible());
    ASSERT_TRUE(WindowPlacement::OnTopWindowShown(&w));

    RealPrompts real;
    w.ProgramTree()->setCurrentItem(item);
    const SeenPrompt seen = Watch([&w] { QTest::keyClick(w.ProgramTree(), Qt::Key_Delete); });
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, QStringLiteral("Delete Items?"));
    EXPECT_TRUE(seen.onTop);
    EXPECT_TRUE(seen.ownerOnTop) << "a dialog of the window behind the editor";
    EXPECT_EQ(top->childCount(), 1) << "rejected: the item stays";
    FloatingWindows::CloseFloatingWindows();
}

TEST_F(WindowStacking, WindowsOpenedFromAWindowOnTopComeUpAboveIt)
{
    // The tool library, a window of its own, stays on top.
    Set(QStringLiteral("MainInterface/IsNewToolDialog"), QStringLiteral("true"));
    Corvanta& w = Build();
    w.show();

    // The fixture list of the Settings menu stays on top; its preview comes up above it.
    UserFixtureManager* list = UserFixtureManager::MakeStandalone();
    list->show();
    ASSERT_GT(list->count(), 0);
    list->setCurrentRow(0);
    FixturePreviewWindow* preview = list->PreviewCurrent();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(WindowPlacement::StaysOnTop(preview));
    EXPECT_TRUE(TakesTheFocus(preview));
    delete preview;
    list->close();

    // A tool's preview comes up above the tool library.
    VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
    library->show();
    ASSERT_TRUE(WindowPlacement::StaysOnTop(library));
    ToolData* tool = library->InsertTool(library->NewTool(), library->GetLibraryTopItem());
    emit library->ToolPreviewRequested(tool);
    VESK::ToolPreviewer* toolPreview = VESK::ToolPreviewer::existingInstance();
    ASSERT_NE(toolPreview, nullptr);
    EXPECT_TRUE(toolPreview->isVisible());
    EXPECT_TRUE(WindowPlacement::StaysOnTop(toolPreview));
    EXPECT_TRUE(TakesTheFocus(toolPreview));
    toolPreview->close();

    // The tool picker and the ISO import, asked for while the tool library stays on top (the
    // picker blocks every other window until it is answered).
    UserTopItem* top = w.ProgramTree()->GetRoot()->FindUserTopItem(QStringLiteral("G54"));
    ASSERT_NE(top, nullptr);
    struct Case
    {
        const char* name;
        std::function<void()> open;
        const char* className;
    };
    const Case cases[] = {
        {"tool picker",
         [&w] { JobServices::PickTool(&w, QString(), QStringList(), [](const QString&) {}); },
         "VESK::GetToolWidget"},
        {"ISO import", [top] { JobServices::ImportIsoFiles(top); }, "MultiImportIsoCode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* opened = OpenedWindow(c.open, c.className);
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(WindowPlacement::StaysOnTop(opened));
        opened->close();
    }
}

// The panel is shown as the window is made, before the window itself: a window manager then
// stacks the window shown later over it, and the user starts without the job tree in sight. It
// comes up above the window, where it was placed.
TEST_F(WindowStacking, AFloatingOperationsPanelComesUpAboveTheWindowAtStart)
{
    const WindowManager manager;
    if (!manager.Running())
        GTEST_SKIP() << "no openbox on this display";
    Set(QStringLiteral("MainInterface/DockWidgetArea"), QStringLiteral("1")); // floating
    Corvanta& window = Build();
    QDockWidget* dock = window.OperationDock();
    const QPoint placed = dock->geometry().topLeft();
    window.ShowAtStart();
    ASSERT_TRUE(dock->isFloating());
    int panel = -1, main = -1;
    for (int round = 0; round < 250 && (panel < 0 || main < 0); ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QVector<quint32> stacked = WindowManager::Stacked();
        panel = stacked.indexOf(quint32(dock->winId()));
        main = stacked.indexOf(quint32(window.winId()));
    }
    // What the window manager does with the last requests.
    for (int round = 0; round < 25; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QVector<quint32> stacked = WindowManager::Stacked();
    panel = stacked.indexOf(quint32(dock->winId()));
    main = stacked.indexOf(quint32(window.winId()));
    ASSERT_GE(panel, 0);
    ASSERT_GE(main, 0);
    EXPECT_GT(panel, main) << "the Operations panel is hidden behind the main window";
    // Where it was placed, below the toolbars, not over them.
    EXPECT_EQ(WindowManager::Position(quint32(dock->winId())), placed);
}

namespace {

// The X window the window manager manages for the window. (A window whose flags changed after its
// native window was made, as one kept on top, gets a new one, which its winId does not tell.)
quint32 XWindowOf(QWidget* window)
{
    return quint32(window->windowHandle() ? window->windowHandle()->winId() : window->winId());
}

// Where the window manager stacks the two windows once it has taken in what was asked of it:
// their places in its stacking list from the bottom up (-1 for a window it does not manage).
QPair<int, int> StackedPlaces(QWidget* first, QWidget* second)
{
    const auto places = [first, second] {
        const QVector<quint32> stacked = WindowManager::Stacked();
        return qMakePair(stacked.indexOf(XWindowOf(first)), stacked.indexOf(XWindowOf(second)));
    };
    for (int round = 0; round < 250 && (places().first < 0 || places().second < 0); ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int round = 0; round < 25; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return places();
}

template <class Window> Window* ShownWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<Window*>(window); shown && shown->isVisible())
            return shown;
    return nullptr;
}

} // namespace

// The first job's step: a double click below the job opens the wizard, whose Accept of the ISO
// import closes it and opens the import window. That window is the user's next step: it comes up
// above the main window and stays when the wizard is gone.
TEST_F(WindowStacking, TheImportChosenInTheWizardComesUpAboveTheWindowAndOutlivesTheWizard)
{
    const WindowManager manager;
    if (!manager.Running())
        GTEST_SKIP() << "no openbox on this display";
    Corvanta& w = Build();
    w.ShowAtStart();
    VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
    library->InsertTool(library->NewTool(), library->GetInstalledTopItem());
    TreeWidgetManager* tree = w.ProgramTree();
    const QPoint below(10, tree->viewport()->height() - 10);
    ASSERT_EQ(tree->itemAt(below), nullptr);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, below);
    OperationWizard* wizard = ShownWindow<OperationWizard>();
    ASSERT_NE(wizard, nullptr);
    wizard->AcceptButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ShownWindow<OperationWizard>(), nullptr);

    MultiImportIsoCode* import = ShownWindow<MultiImportIsoCode>();
    ASSERT_NE(import, nullptr) << "the import window went with the wizard";
    const QPair<int, int> places = StackedPlaces(import, &w);
    ASSERT_GE(places.first, 0);
    ASSERT_GE(places.second, 0);
    EXPECT_GT(places.first, places.second) << "the import window is behind the main window";
    import->close();
}

// The ISO import asked for while a window that stays on top is shown (an item editor, deleted as it
// closes): it comes up above that window with the focus, as the user's next step, and it is a
// window of its own, which stays when that window closes. Given to that window as a prompt is, it
// went with it.
TEST_F(WindowStacking, TheImportOpenedWhileAWindowStaysOnTopComesUpAboveItAndOutlivesIt)
{
    const WindowManager manager;
    if (!manager.Running())
        GTEST_SKIP() << "no openbox on this display";
    UserTopItem* top = ShowMaximizedWithG54();
    ASSERT_NE(top, nullptr);
    QPointer<QWidget> editor = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->resize(600, 400);
    editor->show();
    editor->activateWindow();
    ASSERT_TRUE(TakesTheFocus(editor));

    const QPointer<QWidget> import(
        OpenedWindow([top] { JobServices::ImportIsoFiles(top); }, "MultiImportIsoCode"));
    ASSERT_FALSE(import.isNull());
    const QPair<int, int> places = StackedPlaces(import, editor);
    ASSERT_GE(places.first, 0);
    ASSERT_GE(places.second, 0);
    EXPECT_GT(places.first, places.second) << "the import window came up under the editor";
    EXPECT_TRUE(TakesTheFocus(import));

    editor->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(editor.isNull());
    ASSERT_FALSE(import.isNull()) << "the import window went with the editor";
    EXPECT_TRUE(import->isVisible());
    import->close();
}

namespace {

// Handles the events until the window manager has given the window the focus, or the bound
// passed; whether it has.
bool FocusedByTheWindowManager(QWidget* window, int ms = 10000)
{
    const quint32 id = XWindowOf(window);
    QElapsedTimer clock;
    clock.start();
    while (WindowManager::Active() != id) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// While one lives, long work shows its progress window as soon as it starts.
struct ProgressAtOnce
{
    ProgressAtOnce() { LongWork::SetShowAfterForTesting(0); }
    ~ProgressAtOnce() { LongWork::SetShowAfterForTesting(-1); }
};

// A piece of long work that lasts until the window manager has given its progress window the
// focus, as it does while a person watches the work; whether it did.
bool WorkUntilFocused(quint32 progress)
{
    bool focused = false;
    const bool ran = LongWork::Run(QStringLiteral("read"), 1, [progress, &focused] {
        QElapsedTimer clock;
        clock.start();
        while (!(focused = WindowManager::Active() == progress) && clock.elapsed() < 30000)
            QThread::msleep(10);
    });
    return ran && focused;
}

} // namespace

// A window manager gives the focus back to the window a modal window belongs to when it goes: the
// progress window of long work belongs to the main window, so once the work was over the main
// window had the keyboard while the window the user worked in (the import, after its question was
// answered) stayed on top of it, and a person had to click that window before typing. The focus
// now goes back to the window the user worked in.
TEST_F(WindowStacking, OnceLongWorkIsOverTheWindowTheUserWorkedInHasTheFocusAgain)
{
    const WindowManager manager;
    if (!manager.Running())
        GTEST_SKIP() << "no openbox on this display";
    const ProgressAtOnce atOnce;
    UserTopItem* top = ShowMaximizedWithG54();
    ASSERT_NE(top, nullptr);
    Corvanta& w = *window;
    const QPointer<QWidget> import(
        OpenedWindow([top] { JobServices::ImportIsoFiles(top); }, "MultiImportIsoCode"));
    ASSERT_FALSE(import.isNull());
    ASSERT_TRUE(FocusedByTheWindowManager(import));
    ASSERT_TRUE(TakesTheFocus(import));
    w.Progress()->winId(); // its native window, made once, hidden
    const quint32 progress = XWindowOf(w.Progress());
    const RealPrompts real;
    // The question is answered once the window manager has given its box the focus.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && WindowManager::Active() == XWindowOf(box))
            box->done(QMessageBox::Ok);
    });
    answer.start(20);
    for (const bool asks : {false, true}) {
        SCOPED_TRACE(asks ? "a question of the import window in between" : "the work alone");
        {
            const LongWork::Action action(QStringLiteral("Reading the programs"));
            ASSERT_TRUE(WorkUntilFocused(progress)) << "the progress window took no focus";
            if (asks) {
                Prompts::Warning(import, QStringLiteral("Import ISO files"),
                                 QStringLiteral("Control characters were left out."));
                // The progress window comes back, with the focus, while the work goes on.
                ASSERT_TRUE(WorkUntilFocused(progress)) << "the progress window took no focus";
            }
        }
        EXPECT_TRUE(FocusedByTheWindowManager(import))
            << "the focus is in " << WindowManager::Title(WindowManager::Active()).toStdString();
    }
    import->close();
}

// The windows of the program that do not stay on top: each is a window of the window it belongs
// to, so a window manager keeps it above that window when the main window is activated again (as
// a click into it does), whichever window opened it; and a message of such a window comes up
// above it. Before, the ISO import, the operation panel, an axis's panels, a node's fixture list
// and the machine editor were plain windows that went under the main window, where nothing
// raised them again.
TEST_F(WindowStacking, EveryWindowOfTheProgramStaysAboveTheMainWindowWhenItIsActivated)
{
    const WindowManager manager;
    if (!manager.Running())
        GTEST_SKIP() << "no openbox on this display";
    UserTopItem* top = ShowMaximizedWithG54();
    ASSERT_NE(top, nullptr);
    Corvanta& w = *window;
    AxisBase* axis = w.Hub()->GetAxes().value(1);
    ASSERT_NE(axis, nullptr);
    QAction* operationPanel = nullptr;
    QAction* editMachine = nullptr;
    for (QAction* title : w.menuBar()->actions()) {
        for (QAction* action : title->menu() ? title->menu()->actions() : QList<QAction*>()) {
            if (action->text() == Text("OperationMenu", "OperationPanel"))
                operationPanel = action;
            if (action->text() == Text("SettingMenu", "EditConfig"))
                editMachine = action;
        }
    }
    ASSERT_NE(operationPanel, nullptr);
    ASSERT_NE(editMachine, nullptr);

    struct Case
    {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"ISO import", [top] { JobServices::ImportIsoFiles(top); }},
        {"operation panel", [operationPanel] { operationPanel->trigger(); }},
        {"axis operation panel", [axis] { axis->ShowOperationPanel(); }},
        {"fixture list of an axis", [axis] { axis->ShowFixtureManager(); }},
        {"machine editor", [editMachine] { editMachine->trigger(); }},
    };
    const auto settle = [] {
        for (int round = 0; round < 25; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* opened = OpenedWindow(c.open);
        ASSERT_NE(opened, nullptr);
        ASSERT_FALSE(WindowPlacement::StaysOnTop(opened));
        settle();
        // The user clicks into the main window.
        w.activateWindow();
        w.raise();
        const QPair<int, int> places = StackedPlaces(opened, &w);
        ASSERT_GE(places.first, 0);
        ASSERT_GE(places.second, 0);
        EXPECT_GT(places.first, places.second)
            << opened->metaObject()->className() << " went under the main window";
        opened->close();
        settle();
    }
}

// A notice is not waited for: the window it was shown for (here an editor that stays on top and
// is deleted as it closes) may go while it is up, and the notice stays, on top, until the user
// closes it.
TEST_F(WindowStacking, ANoticeStaysWhenTheWindowItWasShownForCloses)
{
    const RealPrompts real;
    auto* editor = new QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
    Prompts::MessageRequest request;
    request.kind = Prompts::MessageKind::Warning;
    request.parent = editor;
    request.title = QStringLiteral("Import");
    request.text = QStringLiteral("Line 12 holds a control character.");
    Prompts::Notice(request);
    editor->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QMessageBox* notice = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->text() == request.text)
            notice = box;
    ASSERT_NE(notice, nullptr) << "the notice went with the window it was shown for";
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(WindowPlacement::StaysOnTop(notice));
    notice->close();
}

// The list of a job's failed items may run to thousands of lines: its box still fits the screen
// with its buttons in reach, showing the first lines and the question at its end, and the whole
// text under its details.
TEST_F(WindowStacking, AMessageOfManyLinesFitsTheScreenWithTheWholeTextInItsDetails)
{
    const RealPrompts real;
    QStringList lines;
    for (int item = 1; item <= 2000; ++item)
        lines << QStringLiteral("G54 item %1 \"part%1\"").arg(item);
    lines << QString() << QStringLiteral("Write the NC output without them?");
    Prompts::MessageRequest request;
    request.kind = Prompts::MessageKind::Question;
    request.title = QStringLiteral("NC output");
    request.text = lines.join(QLatin1Char('\n'));
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    QString shown;
    QString details;
    QRect frame;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        shown = box->text();
        details = box->detailedText();
        frame = box->frameGeometry();
        box->done(QMessageBox::No);
    });
    answer.start(100);
    EXPECT_EQ(Prompts::Handler().Message(request), QMessageBox::No);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("G54 item 1 \"part1\"\nG54 item 2 ")))
        << shown.left(200).toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\n\nWrite the NC output without them?")));
    EXPECT_EQ(details, request.text);
    EXPECT_LE(frame.height(), QApplication::primaryScreen()->availableGeometry().height());
}
