// Every window of the program carries a title of its own, on a real display (Xvfb): none shows
// the program's file name (what a window without a title is called) or the 3D viewer's default
// "Examiner Viewer", and the about dialog welcomes the user to Corvanta.
#include "MainWindowTestSupport.h"

#include "AboutCorvanta.h"
#include "CodeManagerItem.h"
#include "CurveEditor.h"
#include "DrillEditor.h"
#include "ItemEditors.h"
#include "ProgramFolder.h"
#include "RecEditor.h"
#include "ToolData.h"
#include "ToolEditor.h"
#include "ToolPreviewer.h"
#include "UserFixtureManager.h"
#include "UserFixtureViewer.h"
#include "myTimer.h"

#include <QApplication>
#include <QLabel>
#include <QWindow>

#include <functional>

namespace {

class WindowTitles : public MainWindowTest
{
protected:
    // The title the window system shows for the window once it is up.
    static QString ShownTitle(QWidget* window)
    {
        window->show();
        QCoreApplication::processEvents();
        return window->windowHandle() ? window->windowHandle()->title() : window->windowTitle();
    }
};

} // namespace

TEST_F(WindowTitles, EveryWindowHasATitleOfItsOwn)
{
    Corvanta& w = Build();
    w.show();
    ItemEditors::Install();
    AboutCorvanta about;
    about.InitialWidget();
    struct Case
    {
        const char* name;
        std::function<QWidget*()> window;
        QString title; // empty: any title of its own
    };
    const Case cases[] = {
        {"about dialog", [&about] { return &about; }, Text("AboutMenu", "AboutCorvanta")},
        {"drill editor", [] { return VESK::DrillEditor::getInstance(); },
         VESK::Tr(QStringLiteral("DrillEditor"), QStringLiteral("Title"))},
        {"spiral editor", [] { return VESK::RecEditor::getInstance(); },
         VESK::Tr(QStringLiteral("RecEditor"), QStringLiteral("Title"))},
        {"curve editor", [] { return VESK::CurveEditor::getInstance(); }, QString()},
        {"tool editor", [] { return ToolEditor::getInstance(); }, QString()},
        {"tool preview",
         [] {
             static ToolData tool;
             tool.Length = 100;
             tool.Diameter = 10;
             return VESK::ToolPreviewer::getInstance(&tool);
         },
         VESK::Tr(QStringLiteral("ToolsManager"), QStringLiteral("ToolPreview"))},
        {"fixture preview",
         [] {
             return FixturePreviewWindow::Open(
                 ProgramFolder::InstalledPath(QStringLiteral("automaticFixtures/MachineVice.xml")));
         },
         QString()},
        {"code-line player", [] { return VESK::myTimer::getInstance(); }, QString()},
    };
    const QString programName = QCoreApplication::applicationName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* window = c.window();
        ASSERT_NE(window, nullptr);
        const QString shown = ShownTitle(window);
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_NE(shown, programName);
        EXPECT_NE(shown, QStringLiteral("Examiner Viewer"));
        if (!c.title.isEmpty()) {
            EXPECT_FALSE(c.title.isEmpty());
            EXPECT_EQ(shown, c.title);
        }
        window->close();
    }
}

TEST_F(WindowTitles, TheAboutDialogWelcomesTheUserToCorvanta)
{
    for (const char* language : {"English", "Russia", "Chinese"}) {
        SCOPED_TRACE(language);
        const QString welcome = AboutCorvanta::TextsFor(QLatin1String(language)).welcome;
        EXPECT_TRUE(welcome.contains(QStringLiteral("Corvanta"))) << welcome.toStdString();
        EXPECT_FALSE(welcome.contains(QStringLiteral("Vesk"))) << welcome.toStdString();
    }
}
