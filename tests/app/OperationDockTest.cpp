// The operation dock (the program tree, the tool library and the machine tree) at the first start
// and after it was lost: the shipped settings dock it beside the viewer, and the Setting menu
// brings it back into view wherever it is.
#include "MainWindowTestSupport.h"

#include "TreeWidgetManager.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QTabWidget>

namespace {

class OperationDock : public MainWindowTest
{
};

} // namespace

TEST_F(OperationDock, TheShippedSettingsDockThePanelAtTheFirstStart)
{
    // The settings as they come with the program (the user's copy starts as this file).
    QFile::remove(folder.FilePath(QStringLiteral("data.ini")));
    folder.CopyFromRepo(QStringLiteral("data.ini"));
    Corvanta& w = Build();
    w.show();
    QDockWidget* dock = w.OperationDock();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_FALSE(dock->isFloating()) << "a floating panel falls behind the window at a click";
    EXPECT_EQ(w.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_EQ(dock->widget(), w.TabWidget());
    EXPECT_EQ(w.TabWidget()->currentWidget(), static_cast<QWidget*>(w.ProgramTree()));
}

TEST_F(OperationDock, TheSettingMenuBringsThePanelBack)
{
    const struct
    {
        const char* area;
        bool floating;
    } cases[] = {{"0", false}, {"8", false}, {"1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        Set(QStringLiteral("MainInterface/DockWidgetArea"), QLatin1String(c.area));
        Corvanta& w = Build();
        w.show();
        QDockWidget* dock = w.OperationDock();
        ASSERT_EQ(dock->isFloating(), c.floating);
        QAction* entry = w.ShowOperationDockAction();
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(w.SettingMenu()->actions().contains(entry));
        dock->hide();
        entry->trigger();
        EXPECT_TRUE(dock->isVisible());
        EXPECT_EQ(dock->isFloating(), c.floating);
    }
}
