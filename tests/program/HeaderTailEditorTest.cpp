// The header and tail editor: the line it builds from its fields, raising a line on the third
// axis within its limits, and the editor on a top item's records (Optimal, Reset, Apply, Ok,
// Escape, the chain choice, the top item going away).
#include "JobTreeTestSupport.h"

#include "HeaderTail.h"
#include "HeaderTailEditor.h"
#include "TestMachineXml.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using VESK::HeaderTailEditor;

namespace {

// The machine of the job tree tests with the third axis Z limited to 0 .. upper.
QByteArray MachineWithZUpTo(const QString& upper)
{
    return TestMachineXml()
        .Set("numericalAxis", "<numericalAxis>" +
                                  TestMachineXml::Axis({{"name", "X"}, {"id", "1"}}) +
                                  TestMachineXml::Axis({{"name", "Y"}, {"id", "2"}}) +
                                  TestMachineXml::Axis({{"name", "Z"},
                                                        {"id", "3"},
                                                        {"homePosition", "500"},
                                                        {"lower", "0"},
                                                        {"upper", upper}}) +
                                  "</numericalAxis>")
        .Bytes();
}

TEST(HeaderTailLines, RaisingTheThirdAxisStaysWithinItsLimits)
{
    struct Case
    {
        QString upper;
        QString chain;
        QString line;
        QString raised;
    };
    for (const Case& c :
         {Case{"500", "X->Y->Z", "G1 X0 Y0 Z400 F5000", "G1 X0 Y0 Z500 F5000"},
          Case{"480", "X->Y->Z", "G1 X0 Y0 Z400 F5000", "G1 X0 Y0 Z400 F5000"},
          Case{"500", "X->Y->Z", "G1 X0 Y0 Z-50.5 F5000", "G1 X0 Y0 Z49.5 F5000"},
          Case{"500", "X->Y->Z", "G1 X0 Y0 Z-150 F5000", "G1 X0 Y0 Z-150 F5000"}, // below 0
          Case{"500", "X->Y->Z", "G1 X0 Y0 F5000", "G1 X0 Y0 F5000"},
          Case{"500", "X->Y->Z", "G1 X0 Y0 Z-- F5000", "G1 X0 Y0 Z-- F5000"},
          Case{"500", "X->Y", "G1 X0 Y0 Z400 F5000", "G1 X0 Y0 Z400 F5000"}}) {
        SCOPED_TRACE((c.upper + " " + c.line).toStdString());
        ProcessMachine machine(MachineWithZUpTo(c.upper));
        QString line = c.line;
        HeaderTailEditor::ShiftAxisInLine(line, c.chain, 100);
        EXPECT_EQ(line, c.raised);
    }
}

TEST(HeaderTailLines, TheLineFromThePanelHasThreeDecimalsAndTheRapidFeed)
{
    ProcessMachine machine(MachineWithZUpTo("500"));
    QWidget panel;
    auto* layout = new QFormLayout(&panel);
    for (const auto& [id, text] :
         {std::pair<int, const char*>{3, "30.5"}, {1, "10"}, {2, "20"}, {7, "99"}}) {
        auto* edit = new QLineEdit(QString::fromLatin1(text), &panel);
        edit->setProperty("id", id);
        layout->addRow(QString::number(id), edit);
    }
    EXPECT_EQ(HeaderTailEditor::BuildLine("X->Y->Z", &panel), "G1 X10.000Y20.000Z30.500F7000");
    panel.findChildren<QLineEdit*>().at(1)->setText("ten");
    EXPECT_EQ(HeaderTailEditor::BuildLine("X->Y->Z", &panel), "G1 X0.000Y20.000Z30.500F7000");
}

class HeaderTailEditing : public JobTreeTest
{
protected:
    void SetUp() override
    {
        JobTreeTest::SetUp();
        BuildTree(FiveAxisMachine());
        item = AddFake(Top());
        item->SetTool(Install(1, 3), false);
        item->doIt();
        editor = HeaderTailEditor::getInstance();
    }

    void TearDown() override
    {
        editor->close();
        JobTreeTest::TearDown();
    }

    HeaderTail* Record(const QString& chain = "X->Y->Z->C->A") const
    {
        return Top()->GetHeaderTailManager()->Find(chain);
    }

    static QStringList Values(QWidget* panel)
    {
        QStringList values;
        for (const QLineEdit* edit : panel->findChildren<QLineEdit*>())
            values << edit->text();
        return values;
    }

    void Click(int id) { editor->Buttons()->button(id)->click(); }

    FakeItem* item = nullptr;
    HeaderTailEditor* editor = nullptr;
};

TEST_F(HeaderTailEditing, TheTopItemsMenuOpensTheEditorOnItsRecords)
{
    QAction* entry = nullptr;
    for (QAction* action : Top()->GetContextActions())
        if (action->objectName() == "HeaderTailAction")
            entry = action;
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->Manager(), Top()->GetHeaderTailManager());
    EXPECT_EQ(editor->ChainBox()->count(), 1);
    EXPECT_EQ(editor->ChainBox()->currentText(), "X->Y->Z->C->A");
    // The header is the home line: one field per axis.
    EXPECT_EQ(Values(editor->HeaderPanel()), (QStringList{"0", "0", "500", "0", "0"}));
    // The item lines came from the item when the editor opened.
    EXPECT_EQ(Record()->itemHeader, "G1 X0 Y0 Z0 C0 A0 F20000");
}

TEST_F(HeaderTailEditing, OptimalResetApplyAndOk)
{
    editor->Open(Top());
    Click(0); // Optimal: the item lines raised by 100 on Z
    EXPECT_EQ(Record()->header, "G1 X0 Y0 Z100 C0 A0 F20000");
    EXPECT_EQ(Record()->tail, "G1 X5 Y5 Z100 C0 A0 F20000");
    EXPECT_EQ(Values(editor->HeaderPanel()), (QStringList{"0", "0", "100", "0", "0"}));
    EXPECT_EQ(Values(editor->TailPanel()), (QStringList{"5", "5", "100", "0", "0"}));

    Click(1); // Reset: the home line
    const QString home = "G1 X0 Y0 Z500 C0 A0 F7000";
    EXPECT_EQ(Record()->header, home);
    EXPECT_EQ(Record()->tail, home);

    Click(2); // Apply right after: the same places in the panel's own form
    EXPECT_EQ(Record()->header, "G1 X0.000Y0.000Z500.000C0.000A0.000F7000");
    EXPECT_TRUE(editor->isVisible());

    editor->TailPanel()->findChildren<QLineEdit*>().at(2)->setText("250.25");
    Click(3); // Ok: applies and closes
    EXPECT_EQ(Record()->tail, "G1 X0.000Y0.000Z250.250C0.000A0.000F7000");
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(HeaderTailEditing, EscapeClosesAndTheRecordsKeepWhatWasApplied)
{
    editor->Open(Top());
    editor->HeaderPanel()->findChildren<QLineEdit*>().at(0)->setText("12");
    Click(2);
    editor->HeaderPanel()->findChildren<QLineEdit*>().at(0)->setText("99");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(Record()->header, "G1 X12.000Y0.000Z500.000C0.000A0.000F7000");
}

TEST_F(HeaderTailEditing, EveryChainOfTheTopItemHasItsRecordAndPanels)
{
    FakeItem* other = AddFake(Top());
    other->SetTool(Install(2, 4), false);
    other->Chain = "X->Y->W";
    other->doIt();
    editor->Open(Top());
    ASSERT_EQ(editor->ChainBox()->count(), 2);
    editor->ChainBox()->setCurrentIndex(1);
    EXPECT_EQ(editor->HeaderPanel()->findChildren<QLineEdit*>().size(), 2); // X and Y
    Click(1);
    EXPECT_EQ(Record("X->Y->W")->header, "G1 X0 Y0 F7000");
    // The first chain's record is left alone.
    EXPECT_EQ(Record()->header, "G1 X0 Y0 Z500 C0 A0 F7000");
}

TEST_F(HeaderTailEditing, WithoutCheckedItemsOptimalStartsFromTheLastStoredItemLines)
{
    Top()->RemoveAllItems();
    editor->Open(Top());
    Click(0);
    // The records are new: their item lines are the home line, raised by 100.
    EXPECT_EQ(Record()->header, "G1 X0 Y0 Z600 C0 A0 F7000");
}

TEST_F(HeaderTailEditing, TheEditorLetsGoOfTheRecordsOfATopItemThatGoes)
{
    editor->Open(Top());
    tree.reset();
    EXPECT_EQ(editor->Manager(), nullptr);
    EXPECT_FALSE(editor->isVisible());
    Click(0); // nothing to act on
    EXPECT_EQ(editor->ChainBox()->count(), 0);
}

} // namespace
