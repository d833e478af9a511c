// Every window comes up whole within the screen's available area, on a real display of
// 1600 x 1000 (Xvfb), with the program's placement installed as main installs it: windows made
// bigger than the screen (the controller panel), placed under the pointer at the screen's edge
// (the code-line player, the operation wizard, the tool picker) or sized for a larger screen.
// Room is left for a window manager's frame, which Xvfb alone does not draw.
#include "MainWindowTestSupport.h"

#include "CNC_System_Panel.h"
#include "FixtureEditor.h"
#include "GetToolWidget.h"
#include "JobServices.h"
#include "OperationWizard.h"
#include "ProgramFolder.h"
#include "UserFixtureManager.h"
#include "UserFixtureViewer.h"
#include "WindowPlacement.h"
#include "machineConfig.h"
#include "myTimer.h"
#include "overStrock.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>

#include <functional>

namespace {

// What a window manager adds around a window: a title bar and borders.
const QMargins kFrame(8, 32, 8, 8);

class WindowPlacementTest : public MainWindowTest
{
protected:
    WindowPlacementTest() { WindowPlacement::KeepWindowsOnScreen(); }

    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Shows the window (as its opener does) and checks that it is whole on the screen with room
    // for its frame.
    static void ExpectOnScreen(QWidget* window)
    {
        ASSERT_NE(window, nullptr);
        if (!window->isVisible())
            window->show();
        QCoreApplication::processEvents();
        const QRect area = window->frameGeometry();
        EXPECT_TRUE(Available().contains(area))
            << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        EXPECT_LE(window->width(), Available().width() - kFrame.left() - kFrame.right());
        EXPECT_LE(window->height(), Available().height() - kFrame.top() - kFrame.bottom());
    }
};

} // namespace

TEST_F(WindowPlacementTest, FittingKeepsAWindowAndItsFrameInTheAvailableArea)
{
    const QRect available(0, 0, 1600, 1000);
    const struct
    {
        const char* name;
        QRect client;
        QSize minimum;
        QRect expected;
    } cases[] = {
        {"fits already", {100, 100, 800, 600}, {}, {100, 100, 800, 600}},
        {"too tall", {100, 100, 1200, 1000}, {}, {100, 32, 1200, 960}},
        {"off the right and bottom", {1500, 900, 400, 300}, {}, {1192, 692, 400, 300}},
        {"above and left", {-50, -40, 400, 300}, {}, {8, 32, 400, 300}},
        {"wider than the screen", {0, 0, 2000, 300}, {}, {8, 32, 1584, 300}},
        {"a minimum bigger than the room keeps the corner",
         {300, 300, 1700, 1100},
         {1650, 990},
         {8, 32, 1650, 990}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::FitWithin(c.client, kFrame, available, c.minimum), c.expected)
            << c.name;
}

TEST_F(WindowPlacementTest, EveryWindowComesUpWholeOnTheScreen)
{
    Corvanta& w = Build();
    w.show();
    const QRect available = Available();
    ASSERT_GE(available.width(), 1000);
    // The pointer at the screen's bottom right corner, where windows placed under it would hang
    // off the screen.
    const QPoint corner = available.bottomRight() - QPoint(4, 4);

    struct Case
    {
        const char* name;
        std::function<QWidget*()> open;
    };
    const Case cases[] = {
        {"controller panel", [] { return VESK::CNC_System_Panel::getInstance(); }},
        {"fixture editor",
         [] {
             auto* editor = new FixtureEditor(
                 ProgramFolder::InstalledPath(QStringLiteral("automaticFixtures/MachineVice.xml")));
             editor->setAttribute(Qt::WA_DeleteOnClose);
             return editor;
         }},
        {"fixture preview",
         [] {
             return FixturePreviewWindow::Open(
                 ProgramFolder::InstalledPath(QStringLiteral("automaticFixtures/MachineVice.xml")));
         }},
        {"travel-limit window",
         [&w] {
             return new overStrock(QStringLiteral("X->Y->Z->C->A"),
                                   QStringLiteral("G1 X100 Y100 Z-100\nG1 X4000 Y100 Z-100\n"), &w);
         }},
        {"code-line player",
         [corner] {
             QCursor::setPos(corner);
             VESK::myTimer* player = VESK::myTimer::getInstance();
             player->SetCodeList(QStringLiteral("G1 X10\nG1 X20\n"));
             return player;
         }},
        {"operation wizard",
         [&w, corner] {
             QCursor::setPos(corner);
             auto* wizard = new OperationWizard(QString(), &w);
             wizard->setAttribute(Qt::WA_DeleteOnClose);
             return wizard;
         }},
        {"tool picker",
         [corner] {
             QCursor::setPos(corner);
             auto* picker = new VESK::GetToolWidget(QString());
             picker->setAttribute(Qt::WA_DeleteOnClose);
             return picker;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* window = c.open();
        ExpectOnScreen(window);
        window->close();
    }
}

// The fixture editor, opened from the fixture list as the user opens it, lies whole on the
// screen with Accept and Reject in reach, with the desktop's usual font and with a large one
// (the form then needs more than the screen's height and scrolls).
TEST_F(WindowPlacementTest, TheFixtureEditorFitsTheScreenWithItsButtonsInReach)
{
    UserFixtureManager* list = UserFixtureManager::MakeStandalone();
    list->show();
    ASSERT_GT(list->count(), 0);
    list->setCurrentRow(0);
    const QFont usual = QApplication::font();
    for (int points : {usual.pointSize(), 24}) {
        SCOPED_TRACE(points);
        QFont font = usual;
        font.setPointSize(points);
        QApplication::setFont(font);
        FixtureEditor* editor = list->EditCurrent();
        ASSERT_NE(editor, nullptr);
        ExpectOnScreen(editor);
        for (const QPushButton* button : {editor->acceptButton, editor->rejectButton}) {
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(Available().contains(onScreen))
                << onScreen.x() << "," << onScreen.y() << " " << onScreen.width() << "x"
                << onScreen.height();
            EXPECT_TRUE(editor->rect().contains(
                QRect(button->mapTo(editor, QPoint(0, 0)), button->size())));
        }
        editor->close();
    }
    QApplication::setFont(usual);
    list->close();
}

namespace {

// The width a line edit needs to show its text whole, as the edit lays it out: the text, the
// edit's margins and its frame.
int NeededWidth(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QMargins margins = edit->textMargins();
    const int text = edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * 2 + margins.left() +
                     margins.right();
    return edit->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, edit->height()), edit)
        .width();
}

} // namespace

// The machine editor, opened on the sample machine from the Settings menu, shows each value of
// its interpolation section whole, and the section's labels whole, within the screen, in each
// of the interface's languages.
TEST_F(WindowPlacementTest, TheMachineEditorShowsEachInterpolationValueWhole)
{
    for (const char* language : {"English", "Chinese", "Russia"}) {
        SCOPED_TRACE(language);
        Set(QStringLiteral("MainInterface/Language"), QLatin1String(language));
        Corvanta& w = Build();
        w.show();
        w.EditConfigAction()->trigger();
        machineConfig* editor = nullptr;
        for (QObject* child : w.children())
            if (auto* found = dynamic_cast<machineConfig*>(child))
                editor = found;
        ASSERT_NE(editor, nullptr);
        ExpectOnScreen(editor);
        const QGroupBox* section = editor->Form().interpolationParameters;
        ASSERT_NE(section, nullptr);
        const QList<QLineEdit*> fields = section->findChildren<QLineEdit*>();
        ASSERT_EQ(fields.size(), 9);
        for (const QLineEdit* field : fields) {
            SCOPED_TRACE(field->objectName().toStdString());
            EXPECT_FALSE(field->text().isEmpty());
            EXPECT_GE(field->width(), NeededWidth(field)) << field->text().toStdString();
            const QRect onScreen(field->mapToGlobal(QPoint(0, 0)), field->size());
            EXPECT_TRUE(Available().contains(onScreen));
        }
        for (const QLabel* label : section->findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        editor->close();
        window.reset();
    }
}
