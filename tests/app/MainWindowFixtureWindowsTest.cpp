// The fixture list and the controller panel in the main window: their menu entries open them,
// they follow the main window with its floating windows, a machine node's fixture button opens the
// list that places the chosen fixture on the node, and rotation.nc goes where the NC output goes.
#include "AxisBase.h"
#include "CNC_RTCP_Editor.h"
#include "CNC_System_Panel.h"
#include "FixtureEditor.h"
#include "FloatingWindows.h"
#include "MainWindowTestSupport.h"
#include "PostProcessorConfigulation.h"
#include "ProgramFolder.h"
#include "UserFixtureManager.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

// Matches the visible text exactly and looks only at the menu's direct entries, without descending
// into submenus. The first match wins; no match gives nullptr, so callers assert on the result
// before triggering it.
QAction* entryNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Scans the application's top-level widgets, hidden ones included, so a list left alive by an
// earlier test would be counted too.
QList<UserFixtureManager*> fixtureLists()
{
    QList<UserFixtureManager*> lists;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* list = qobject_cast<UserFixtureManager*>(widget))
            lists << list;
    return lists;
}

TEST_F(MainWindowTest, SettingFixturesOpensAnotherFixtureListEachTime)
{
    Corvanta& w = Build();
    w.show();
    QAction* entry = entryNamed(w.SettingMenu(), Text("OperationMenu", "UserFixture"));
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    entry->trigger();
    QList<UserFixtureManager*> lists = fixtureLists();
    ASSERT_EQ(lists.size(), 2);
    for (UserFixtureManager* list : lists) {
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(list->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_GE(list->count(), 2); // the shipped vice and plate
        EXPECT_TRUE(FloatingWindows::All().contains(list));
    }
    // They follow the main window; an editor opened from one does too.
    lists.first()->setCurrentRow(0);
    FixtureEditor* editor = lists.first()->EditCurrent();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(FloatingWindows::All().contains(editor));
    // The checks follow without processing events in between, so the floating windows have to
    // change state within the setWindowState call itself.
    w.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(lists.first()->isMinimized());
    EXPECT_TRUE(editor->isMinimized());
    w.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(editor->isMinimized());
    // Deleting the lists keeps them out of later fixtureLists() counts. The editor is deleted
    // separately afterwards, which relies on a list not destroying the editor it opened.
    for (UserFixtureManager* list : lists)
        delete list;
    delete editor;
}

TEST_F(MainWindowTest, CommunicationShowsTheOneControllerPanelThatFollowsTheMainWindow)
{
    Corvanta& w = Build();
    w.show();
    QAction* entry = entryNamed(w.OperationMenu(), Text("OperationMenu", "Communication"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    VESK::CNC_System_Panel* panel = VESK::CNC_System_Panel::existingInstance();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // A second trigger has to reuse the panel: the pointer is compared with the one from the first
    // trigger, unlike the fixture entry, where two triggers give two lists.
    entry->trigger();
    EXPECT_EQ(VESK::CNC_System_Panel::existingInstance(), panel);
    EXPECT_TRUE(FloatingWindows::All().contains(panel));
    // The panel sees the machine's work coordinate systems.
    EXPECT_EQ(panel->GetReferenceName(), "G54");
    w.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(panel->isMinimized());
    w.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(panel->isMinimized());
    // Closing hides the panel but must not destroy it, since the pointer is still read on the next
    // line.
    w.close();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(MainWindowTest, ANodesFixtureButtonOpensTheListThatPlacesTheChosenFixture)
{
    Corvanta& w = Build();
    AxisBase* table = w.Hub()->FindAxis("Table");
    ASSERT_NE(table, nullptr);
    // The table may already carry fixtures, so the test compares counts: starting from 1, placing
    // one copy must give 2.
    const int before = table->CollectFixtures().size();
    table->ShowFixtureManager();
    auto* list = qobject_cast<UserFixtureManager*>(table->fixtureManager);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parentWidget(), table);
    EXPECT_TRUE(list->isVisible());
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == "ClampPlate")
            list->setCurrentRow(i);
    ASSERT_EQ(list->currentItem()->text(), "ClampPlate");
    // Both answers are queued before UseCurrent(), which asks for them while it runs, in this
    // order: copies first, then distance.
    prompts->AnswerValue(1);     // copies
    prompts->AnswerValue(150.0); // distance
    list->UseCurrent();
    EXPECT_EQ(table->CollectFixtures().size(), before + 1);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(MainWindowTest, RotationNcGoesWhereTheNcOutputGoes)
{
    Build();
    EXPECT_EQ(VESK::CNC_RTCP_Editor::OutputFolder(),
              JobPostProcessor::Instance().Configulation().outputDir.absolutePath());
    // Comparing with the documents folder as well pins the actual place; the first check alone
    // would pass if both paths were wrong in the same way.
    EXPECT_EQ(VESK::CNC_RTCP_Editor::OutputFolder(), ProgramFolder::DocumentsPath());
}

} // namespace
