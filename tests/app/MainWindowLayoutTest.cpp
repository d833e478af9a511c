/*
 * Builds the program's main window from settings and checks its structure: title, tabs, dock,
 * toolbars, menu bar, background colour and the two modes. Tests on StartedWindow look at the
 * window given by Window(); tests on MainWindowTest write settings with Set() and then call
 * Build(), an order they need because the window takes its layout from the settings while it is
 * built. The dock area and the background colour are also checked through the functions of
 * MainWindowLayout alone, so a failure there can be told from one in the window. The tool library
 * is a singleton that passes from one window to the next, so tests that show it hide it again.
 */
#include "MainWindowTestSupport.h"

#include "MotionNodeManager.h"

#include "MainWindowLayout.h"
#include "MotionNodeTreeWidget.h"
#include "ParaReader.h"
#include "SoftwareVersion.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItem>

namespace {

// Reads the actions of the bar in order, whether visible or not. A menu that was merely hidden
// would still be listed, so comparing this list shows that the debug menu is really added and
// removed.
QStringList menuBarTitles(const Corvanta& window)
{
    QStringList titles;
    for (const QAction* action : window.menuBar()->actions())
        titles << action->text();
    return titles;
}

// Counts hidden tabs too: the spindle tab, invisible outside the administrator view, still has its
// place and its title in the list.
QStringList tabTitles(const QTabWidget* tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

} // namespace

TEST_F(StartedWindow, WindowHasItsObjectNameTitleAndStartsInTheOptimalMode)
{
    Corvanta& w = Window();
    EXPECT_EQ(w.objectName(), QStringLiteral("StandardTurnavel_4S"));
    // A job no file holds yet, named as everywhere the program names a job.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Untitled - Corvanta ") + GetSoftwareVersion());
    EXPECT_EQ(GetSoftwareVersion(), QStringLiteral("3.3.0.5"));
    EXPECT_TRUE(w.acceptDrops());
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(w.Mode(), 0);
    EXPECT_TRUE(w.ProjectPath().isEmpty());
    // isHidden() is about an explicit hide, so it gives a meaningful answer even for a window that
    // has not been shown; isVisible() would be false for everything in it.
    EXPECT_TRUE(w.SharedToolBar()->isHidden());
    EXPECT_EQ(w.SharedToolBar()->objectName(), QStringLiteral("SharedToolBar"));
    EXPECT_EQ(w.CentralStack()->count(), 1);
    EXPECT_EQ(w.CentralStack()->widget(0), w.ViewerContainer());
    EXPECT_EQ(w.OperationDock()->widget(), w.TabWidget());
    // Without features the user can neither close, drag nor float the dock, so its place comes
    // from the DockWidgetArea setting.
    EXPECT_EQ(w.OperationDock()->features(), QDockWidget::NoDockWidgetFeatures);
    EXPECT_EQ(w.OperationDock()->windowTitle(), Text("OperationDockWidget"));
    EXPECT_FALSE(w.IsAdministratorView());
    // The machine node tab is the node tree, its root named after the machine's type.
    ASSERT_NE(w.NodeTree(), nullptr);
    // Index 2 holds while the tool library is a tab: program tree 0, tool library 1, node tree 2.
    // With the library as a dialog the node tree would move to 1.
    EXPECT_EQ(w.TabWidget()->widget(2), w.NodeTree());
    EXPECT_EQ(w.NodeTree()->RootItem()->text(0),
              ConfigReader::getInstance()->GetMachineParameters()->machineType);
    EXPECT_FALSE(w.NodeTree()->RootItem()->text(0).isEmpty());
}

TEST_F(MainWindowTest, InvalidMachineDescriptionEndsTheProgramWithOne)
{
    // The root is never closed and the inner tag is cut off, so the text is not well-formed XML.
    const QString broken = folder.Write(QStringLiteral("machineSample/Broken.xml"), "<root><oops");
    // The constructor itself ends the process. The death test runs it in a child process, which
    // keeps the test program alive, and the empty pattern accepts any error output.
    EXPECT_EXIT(Corvanta window(broken), ::testing::ExitedWithCode(1), "");
}

// The tool library is either a tab or a window opened by a button on the operation toolbar, never
// both. Each turn builds a window for one setting text and then destroys it, so the shared library
// also has to survive the change from one form to the other.
TEST_F(MainWindowTest, TabsFollowTheToolDialogSetting)
{
    struct Case
    {
        const char* setting;
        QStringList keys;
        bool button;
    };
    const Case cases[] = {
        {"false",
         {"IsoCodeTreeWidget", "ToolManager", "NodeTreeWidget", "SpindleStateTab",
          "ProgramInfoTab"},
         false},
        {"true",
         {"IsoCodeTreeWidget", "NodeTreeWidget", "SpindleStateTab", "ProgramInfoTab"},
         true},
        {"True", // only the exact text counts as true
         {"IsoCodeTreeWidget", "ToolManager", "NodeTreeWidget", "SpindleStateTab",
          "ProgramInfoTab"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Set(QStringLiteral("MainInterface/IsNewToolDialog"), QLatin1String(c.setting));
        Corvanta& w = Build();
        QStringList expected;
        // The keys are translated here, not in the table, so the comparison holds for whichever
        // language is in use.
        for (const QString& key : c.keys)
            expected << Text("TabTitle", key.toLatin1().constData());
        EXPECT_EQ(tabTitles(w.TabWidget()), expected);
        EXPECT_EQ(w.TabWidget()->currentIndex(), 0);
        VESK::ToolsManager* tools = VESK::ToolsManager::getInstance();
        // indexOf() gives -1 for a widget that is no tab, so this must be true exactly when there
        // is no button.
        EXPECT_EQ(w.TabWidget()->indexOf(tools) >= 0, !c.button);
        // An assertion that stops the test, as the button is dereferenced below.
        ASSERT_EQ(w.ToolManagerButton() != nullptr, c.button);
        if (c.button) {
            const QList<QToolButton*> buttons = w.OperationToolBar()->findChildren<QToolButton*>();
            EXPECT_TRUE(buttons.contains(w.ToolManagerButton()));
            EXPECT_EQ(w.ToolManagerButton()->text(), Text("ToolManagerButton"));
            w.ToolManagerButton()->click();
            EXPECT_TRUE(tools->isVisible());
            EXPECT_TRUE(tools->isWindow());
            // The library is shared by all turns; left open it would still be on screen when the
            // next window takes it in.
            tools->hide();
        }
        window.reset();
        // The tool library outlives every main window: it was handed back, not deleted.
        EXPECT_EQ(VESK::ToolsManager::existingInstance(), tools);
        // Qt deletes children with their parent, so a library still parented to a window would be
        // destroyed along with it. Having no parent here is what lets the next window take it
        // over.
        EXPECT_EQ(tools->parentWidget(), nullptr);
    }
}

// The tab position and the dock area are settings of their own: each window built here reads one
// case of each.
TEST_F(MainWindowTest, TabPositionAndDockAreaFollowTheirSettingsExactly)
{
    struct Case
    {
        const char* tabSetting;
        QTabWidget::TabPosition position;
        const char* dockSetting;
        Qt::DockWidgetArea area; // NoDockWidgetArea: out of every area, a window of its own
    };
    // Tab names must match exactly: "north" falls back to West just as "Top" does. Dock texts are
    // read as numbers, so "right" counts as 0 and lands on the left, and "3" is a number without
    // an area of its own and does the same.
    const Case cases[] = {
        {"West", QTabWidget::West, "<absent>", Qt::LeftDockWidgetArea},
        {"East", QTabWidget::East, "0", Qt::LeftDockWidgetArea},
        {"South", QTabWidget::South, "2", Qt::TopDockWidgetArea},
        {"North", QTabWidget::North, "4", Qt::BottomDockWidgetArea},
        {"north", QTabWidget::West, "8", Qt::RightDockWidgetArea},
        {"", QTabWidget::West, "3", Qt::LeftDockWidgetArea},
        {"Top", QTabWidget::West, "right", Qt::LeftDockWidgetArea},
        {"<absent>", QTabWidget::West, "1", Qt::NoDockWidgetArea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("tabs ") + c.tabSetting + ", dock " + c.dockSetting);
        Set(QStringLiteral("MainInterface/TabPosition"), QLatin1String(c.tabSetting));
        Set(QStringLiteral("MainInterface/DockWidgetArea"), QLatin1String(c.dockSetting));
        Corvanta& w = Build();
        EXPECT_EQ(w.TabWidget()->tabPosition(), c.position);
        EXPECT_FALSE(w.OperationDock()->isHidden());
        // A floating dock belongs to no area, so the floating state is checked in place of the
        // area, together with the dock still holding the tabs.
        if (c.area == Qt::NoDockWidgetArea) {
            EXPECT_TRUE(w.OperationDock()->isFloating());
            EXPECT_EQ(w.OperationDock()->widget(), w.TabWidget());
        } else {
            EXPECT_FALSE(w.OperationDock()->isFloating());
            EXPECT_EQ(w.dockWidgetArea(w.OperationDock()), c.area);
        }
    }
}

// Checks the two steps behind the dock setting separately: DockAreaSetting turns text into a
// number, with 0 for what is no number, and DockAreaOf turns the number into an area. The numbers
// are not Qt's own enum values: 2 means top here, while Qt's value 2 is the right area, so a plain
// cast would put the dock in the wrong place.
TEST_F(MainWindowTest, DockAreaMapping)
{
    using MainWindowLayout::DockAreaOf;
    using MainWindowLayout::DockAreaSetting;
    EXPECT_EQ(DockAreaOf(1), Qt::NoDockWidgetArea);
    EXPECT_EQ(DockAreaOf(2), Qt::TopDockWidgetArea);
    EXPECT_EQ(DockAreaOf(4), Qt::BottomDockWidgetArea);
    EXPECT_EQ(DockAreaOf(8), Qt::RightDockWidgetArea);
    // 9 is 8 + 1, yet gives neither right nor floating: the numbers are compared whole, not as bit
    // flags.
    for (int other : {0, -1, 16, 9})
        EXPECT_EQ(DockAreaOf(other), Qt::LeftDockWidgetArea) << other;
    EXPECT_EQ(DockAreaSetting(QString()), 0);
    EXPECT_EQ(DockAreaSetting(QStringLiteral("x8")), 0);
    EXPECT_EQ(DockAreaSetting(QStringLiteral("8")), 8);
}

// The colour text must have exactly three parts. Two or four parts give white as a whole, while
// three parts of which some are no numbers keep the good ones, so "a 0.5 b" becomes 0, 0.5, 0.
TEST_F(MainWindowTest, BackgroundColourParsing)
{
    struct Case
    {
        const char* text;
        std::array<float, 3> rgb;
    };
    const Case cases[] = {
        {"", {1, 1, 1}},
        {"0.2 0.2", {1, 1, 1}},
        {"0.1 0.2 0.3", {0.1f, 0.2f, 0.3f}},
        {"0.5  0.5  0.5", {0.5f, 0.5f, 0.5f}}, // runs of blanks are one separator
        {"0.1 0.2 0.3 0.4", {1, 1, 1}},
        {"a 0.5 b", {0, 0.5f, 0}}, // a part that is no number counts as 0
        {"1.00 0.50 0.00", {1, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Set(QStringLiteral("MainInterface/BackGroundColor"), QLatin1String(c.text));
        ParaReader reader;
        const std::array<float, 3> rgb = MainWindowLayout::BackgroundColour(reader);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(rgb[i], c.rgb[i]) << i;
    }
    // Each channel is divided by 255 and written with two decimals: 128 / 255 is 0.50196 and
    // becomes "0.50". A stored colour can therefore differ slightly from the chosen one when read
    // back.
    EXPECT_EQ(MainWindowLayout::BackgroundColourText(255, 128, 0),
              QStringLiteral("1.00 0.50 0.00"));
    EXPECT_EQ(MainWindowLayout::BackgroundColourText(0, 0, 0), QStringLiteral("0.00 0.00 0.00"));
}

TEST_F(MainWindowTest, ChosenBackgroundColourIsStoredAndCancelChangesNothing)
{
    Set(QStringLiteral("MainInterface/BackGroundColor"), QStringLiteral("0.10 0.20 0.30"));
    Corvanta& w = Build();
    // An invalid colour is what a cancelled colour dialog returns; the stored text must survive
    // it.
    prompts->AnswerValue(QColor());
    w.setBackGroundColor();
    EXPECT_EQ(ParaReader().Text(QStringLiteral("MainInterface/BackGroundColor")),
              QStringLiteral("0.10 0.20 0.30"));
    // Drops the request recorded for the cancelled choice, so the count of one below belongs to
    // the second call alone.
    prompts->Clear();
    prompts->AnswerValue(QColor(255, 128, 0));
    w.setBackGroundColor();
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("color"));
    EXPECT_EQ(prompts->Requests()[0].title, Text("BackGroundColor"));
    EXPECT_EQ(ParaReader().Text(QStringLiteral("MainInterface/BackGroundColor")),
              QStringLiteral("1.00 0.50 0.00"));
}

TEST_F(StartedWindow, MenuBarOrderAndTheAdministratorView)
{
    Corvanta& w = Window();
    const QString file = Text("FileMenu", "Title");
    const QString operation = Text("OperationMenu", "Title");
    const QString setting = Text("SettingMenu", "Title");
    const QString about = Text("AboutMenu", "Title");
    const QString debug = Text("DebugMenu", "Title");
    EXPECT_EQ(menuBarTitles(w), QStringList({file, operation, setting, about}));
    EXPECT_TRUE(w.DebugToolBar()->isHidden());
    // The visibility of an action is its own flag and does not depend on the window being shown.
    EXPECT_FALSE(w.EditConfigAction()->isVisible());
    // The fixed index counts the tool library tab in front; the next assertion stops the test if
    // the order of the tabs has changed.
    const int spindleTab = 3;
    ASSERT_EQ(w.TabWidget()->tabText(spindleTab), Text("TabTitle", "SpindleStateTab"));
    EXPECT_FALSE(w.TabWidget()->isTabVisible(spindleTab));
    EXPECT_FALSE(w.AdminAction()->isChecked());

    // The action starts unchecked, so triggering it toggles it on and the view follows. The later
    // trigger takes the same path back.
    w.AdminAction()->trigger(); // checks it
    EXPECT_TRUE(w.IsAdministratorView());
    EXPECT_EQ(menuBarTitles(w), QStringList({file, operation, setting, about, debug}));
    EXPECT_FALSE(w.DebugToolBar()->isHidden());
    EXPECT_TRUE(w.EditConfigAction()->isVisible());
    EXPECT_TRUE(w.TabWidget()->isTabVisible(spindleTab));

    w.IsAdministrator(true); // a second switch-on adds nothing
    EXPECT_EQ(menuBarTitles(w).count(debug), 1);

    w.AdminAction()->trigger(); // unchecks it
    EXPECT_FALSE(w.IsAdministratorView());
    EXPECT_EQ(menuBarTitles(w), QStringList({file, operation, setting, about}));
    EXPECT_TRUE(w.DebugToolBar()->isHidden());
    EXPECT_FALSE(w.TabWidget()->isTabVisible(spindleTab));
}

// Follows the mode through 0, 0, 1 and 0. Only the step from 1 back to 0 rebuilds the window, and
// the administrator view, switched on first, serves as the marker: it survives the steps without a
// rebuild and is gone after the one with it.
TEST_F(MainWindowTest, OptimalRightAfterStartDoesNothingAndCamThenOptimalRebuilds)
{
    Corvanta& w = Build();
    w.AdminAction()->trigger();
    ASSERT_TRUE(w.IsAdministratorView());

    w.OptimalAction()->trigger(); // the mode is 0 already: no rebuild, the view stays
    EXPECT_EQ(w.Mode(), 0);
    EXPECT_TRUE(w.IsAdministratorView());
    EXPECT_TRUE(w.SharedToolBar()->isHidden());

    // Five titles, as the debug menu is present in the administrator view; the first four are what
    // must remain after the rebuild.
    const QStringList titlesBefore = menuBarTitles(w);
    w.CamAction()->trigger(); // records the mode, changes nothing on screen
    EXPECT_EQ(w.Mode(), 1);
    EXPECT_EQ(menuBarTitles(w), titlesBefore);
    EXPECT_TRUE(w.IsAdministratorView());
    EXPECT_EQ(w.CentralStack()->count(), 1);

    w.OptimalAction()->trigger(); // the rebuild switches the administrator view off
    EXPECT_EQ(w.Mode(), 0);
    EXPECT_FALSE(w.IsAdministratorView());
    EXPECT_TRUE(w.AdminAction()->isChecked());
    // Hidden since the start, the shared toolbar comes up at the right edge through the rebuild.
    EXPECT_FALSE(w.SharedToolBar()->isHidden());
    EXPECT_EQ(w.toolBarArea(w.SharedToolBar()), Qt::RightToolBarArea);
    // Still one page: the rebuild must not stack a second viewer container on the first.
    EXPECT_EQ(w.CentralStack()->count(), 1);
    EXPECT_EQ(w.CentralStack()->widget(0), w.ViewerContainer());
    EXPECT_EQ(menuBarTitles(w), titlesBefore.mid(0, 4));
    for (QToolBar* bar :
         {w.FileToolBar(), w.OperationToolBar(), w.Hub()->toolBar, w.DebugToolBar()})
        EXPECT_EQ(w.toolBarArea(bar), Qt::TopToolBarArea) << bar->objectName().toStdString();
    EXPECT_FALSE(w.Hub()->toolBar->isHidden());

    w.ModeChanged(0); // the slot itself does nothing for the current mode
    EXPECT_EQ(w.Mode(), 0);
}

TEST_F(StartedWindow, ProgramInformationFormStartsWithItsLabels)
{
    Corvanta& w = Window();
    // These fields start out holding their own label as text, so an untouched field reads as its
    // label and not as empty.
    for (const char* key : {"ProductName", "ProductNumber", "PartName", "PartNumber"})
        EXPECT_EQ(w.InfoField(QLatin1String(key))->text(), Text("UserInfoWidget", key)) << key;
    EXPECT_EQ(w.InfoField(QStringLiteral("LeftHandTime"))->text(), QStringLiteral("0.0"));
    // The creation time, by contrast, is really empty and shows its format only as a placeholder,
    // which text() does not return.
    EXPECT_TRUE(w.InfoField(QStringLiteral("CreatedTime"))->text().isEmpty());
    EXPECT_EQ(w.InfoField(QStringLiteral("CreatedTime"))->placeholderText(),
              QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    EXPECT_EQ(w.OtherInfoField()->toPlainText(), Text("UserInfoWidget", "OtherInfo"));
    // Counted from the end, so the index holds with or without the tool library tab.
    const int infoTab = w.TabWidget()->count() - 1;
    EXPECT_EQ(w.TabWidget()->tabText(infoTab), Text("TabTitle", "ProgramInfoTab"));
    EXPECT_EQ(w.TabWidget()->widget(infoTab)->windowTitle(), Text("UserInfoWidget", "Title"));
}
