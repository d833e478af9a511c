// The tool picker: the installed tools by description, the preselection, and the one signal of
// an accepted choice.
#include "GetToolWidget.h"

#include "ToolTestSupport.h"

#include <QComboBox>
#include <QCursor>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Fixture for the picker tests: a test first puts tools into the shared tool library and then
// builds the widget, which is given only the description to preselect and finds the tools itself.
class ToolPicker : public ToolFolderTest
{
protected:
    // Installs tools of the given diameters (their descriptions differ by diameter).
    void Install(const QList<float>& diameters)
    {
        VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
        for (float diameter : diameters) {
            // Only the diameter is set, so the rest of the description keeps its defaults: 8 gives
            // "T1 No:0 Len:100 Dia:8".
            std::unique_ptr<ToolData> tool = library->NewTool();
            tool->Diameter = diameter;
            // Ownership passes to the library; the local pointer is null afterwards and must not
            // be used.
            library->InsertTool(std::move(tool), library->GetInstalledTopItem());
        }
    }

    static QStringList Items(const QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
};

} // namespace

TEST_F(ToolPicker, ListsTheInstalledToolsAndStartsOnTheGivenOne)
{
    Install({6, 8, 10});
    struct Case
    {
        const char* current;
        // Row expected to be current; a text that matches no description falls back to row 0.
        int expected;
    } cases[] = {{"T1 No:0 Len:100 Dia:8", 1},
                 {"T1 No:0 Len:100 Dia:10", 2},
                 {"t1 no:0 len:100 dia:10", 0}, // descriptions match case-sensitively
                 {"T1 No:0 Len:100 Dia:8 ", 0},
                 {"", 0}};
    for (const Case& c : cases) {
        VESK::GetToolWidget picker(QString::fromLatin1(c.current));
        EXPECT_EQ(Items(picker.ToolCombo()),
                  QStringList({"T1 No:0 Len:100 Dia:6", "T1 No:0 Len:100 Dia:8",
                               "T1 No:0 Len:100 Dia:10"}));
        EXPECT_EQ(picker.ToolCombo()->currentIndex(), c.expected) << c.current;
    }
    // The braces are needed: with QString() this line would declare a function instead of a
    // widget.
    VESK::GetToolWidget picker(QString{});
    EXPECT_EQ(picker.windowTitle(), VESK::Tr("GetToolWidget", "Title"));
    EXPECT_EQ(picker.AcceptButton()->text(), VESK::Tr("GetToolWidget", "AcceptButton"));
    EXPECT_FALSE(picker.windowTitle().isEmpty());
}

TEST_F(ToolPicker, AcceptingReportsTheChosenDescriptionOnce)
{
    Install({6, 8});
    VESK::GetToolWidget picker(QStringLiteral("T1 No:0 Len:100 Dia:6"));
    // The spy records only what is emitted after it is connected, so it has to exist before the
    // click.
    QSignalSpy chosen(&picker, &VESK::GetToolWidget::SelectTool);
    picker.show();
    picker.ToolCombo()->setCurrentIndex(1);
    picker.AcceptButton()->click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("T1 No:0 Len:100 Dia:8"));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
}

TEST_F(ToolPicker, ReturnAcceptsOnceAndEscapeClosesWithoutChoice)
{
    Install({6});
    {
        VESK::GetToolWidget picker(QString{});
        QSignalSpy chosen(&picker, &VESK::GetToolWidget::SelectTool);
        picker.show();
        // The key goes to the combo box, which leaves Escape unhandled while its list is closed,
        // so it reaches the dialog and rejects it.
        QTest::keyClick(picker.ToolCombo(), Qt::Key_Escape);
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(chosen.count(), 0);
    }
    // Return and the keypad's Enter are separate key codes, and accepting closes the dialog, so
    // each key gets its own picker.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        VESK::GetToolWidget picker(QString{});
        QSignalSpy chosen(&picker, &VESK::GetToolWidget::SelectTool);
        picker.show();
        QTest::keyClick(&picker, key);
        EXPECT_EQ(chosen.count(), 1) << key;
        EXPECT_FALSE(picker.isVisible());
    }
}

TEST_F(ToolPicker, WithoutInstalledToolsTheChoiceIsEmpty)
{
    VESK::GetToolWidget picker(QStringLiteral("T1 No:0 Len:100 Dia:20"));
    EXPECT_EQ(picker.ToolCombo()->count(), 0);
    QSignalSpy chosen(&picker, &VESK::GetToolWidget::SelectTool);
    // Accepting with an empty list still emits the signal once, with an empty text that receivers
    // have to expect.
    picker.AcceptButton()->click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), QString());
}

TEST_F(ToolPicker, OpensAtTheMouseCursor)
{
    QCursor::setPos(QPoint(321, 234));
    VESK::GetToolWidget picker(QString{});
    picker.show();
    // Compared with the cursor's actual position, since a platform may keep it from reaching the
    // requested point.
    EXPECT_EQ(picker.pos(), QCursor::pos());
}
