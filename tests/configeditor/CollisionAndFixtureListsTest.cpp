// The collision-object and user-fixture lists: built from the axes, loaded as written, their
// cells edited through the count, distance and file dialogs, and saved so that the machine model
// reads what the rows say.
#include "EditorTestSupport.h"

namespace {

// Every test starts from its own copy of the sample machine, already loaded. Prompts recorded
// while loading are cleared, so request counts in the tests cover just what the test itself
// triggers.
class ListsTest : public EditorTest
{
protected:
    ListsTest()
    {
        path = folder.Write("lists.xml", folder.Read("machineSample/GantryAC5.xml"));
        Loaded(path);
        prompts->Clear();
    }

    // Reads the check box in column 1 of the rows directly under the top item, in row order.
    // Anything other than fully checked counts as "off".
    QStringList States() const
    {
        QStringList states;
        const QTreeWidgetItem* top = editor->CollisionTopItem();
        for (int i = 0; i < top->childCount(); ++i)
            states << (top->child(i)->checkState(1) == Qt::Checked ? "on" : "off");
        return states;
    }

    // Rows follow the axis order with the numerical axes first: 0 to 4 are X, Y, Z, C and A, 5 is
    // MachineBase and 6 is Table.
    QTreeWidgetItem* FixtureRow(int index) const { return editor->FixtureTopItem()->child(index); }

    QString path;
};

} // namespace

// The comparison of the type is case-sensitive: Table with "fixed" stays on, while MachineBase,
// left as the sample has it, is off.
TEST_F(ListsTest, OnlyAPartOfTypeFixedExactlyIsLeftOutOfCollisionChecks)
{
    QComboBox* parts = editor->Form().non_numericalAxisComboBox;
    // RecordAt's result is held here as a local copy; the editor sees the changed type once
    // setItemData has stored it back in the combo box.
    nonNumericalAxisStruct table = RecordAt<nonNumericalAxisStruct>(parts, 1);
    table.type = "fixed";
    parts->setItemData(1, QVariant::fromValue(table));
    QComboBox* axes = editor->Form().numericalAxisComboBox;
    numericalAxisStruct x = RecordAt<numericalAxisStruct>(axes, 0);
    x.type = "FIXED"; // a numerical axis always takes part
    axes->setItemData(0, QVariant::fromValue(x));
    // Collapsed beforehand so that the later check proves the update itself expands the list.
    editor->CollisionTopItem()->setExpanded(false);

    EXPECT_EQ(editor->UpdateCollisionObjectList(), 1);
    EXPECT_EQ(Rows(editor->CollisionTopItem()),
              QStringList({"X", "Y", "Z", "C", "A", "MachineBase", "Table"}));
    EXPECT_EQ(States(), QStringList({"on", "on", "on", "on", "on", "off", "on"}));
    EXPECT_TRUE(editor->CollisionTopItem()->isExpanded());

    // No axes: no rows.
    axes->clear();
    parts->clear();
    editor->UpdateCollisionObjectList();
    editor->UpdateUserFixtureList();
    EXPECT_EQ(editor->CollisionTopItem()->childCount(), 0);
    EXPECT_EQ(editor->FixtureTopItem()->childCount(), 0);
}

TEST_F(ListsTest, OnlyTheValueTrueLoadsCheckedAndEverythingElseSavesAsFalse)
{
    QByteArray content = folder.Read("lists.xml");
    // The replaced range runs from the opening tag up to, but not including, the closing tag, so
    // the new text brings its own opening tag and no closing one.
    const int from = content.indexOf("<collisionObjectList>");
    const int to = content.indexOf("</collisionObjectList>");
    content.replace(from, to - from,
                    "<collisionObjectList><pair key=\"X\" value=\"true\"/>"
                    "<pair key=\"Y\" value=\"True\"/><pair key=\"Z\" value=\"1\"/>"
                    "<pair key=\"C\" value=\"\"/><pair key=\"A\"/><!-- old -->"
                    "<pair key=\"Gone\" value=\"true\"/>");
    editor->LoadConfig(folder.Write("lists.xml", content));
    // Rows come from the pairs in the file, not from the axes: "Gone" gets a row of its own, and
    // the XML comment between the pairs gets none.
    EXPECT_EQ(Rows(editor->CollisionTopItem()), QStringList({"X", "Y", "Z", "C", "A", "Gone"}));
    EXPECT_EQ(States(), QStringList({"on", "off", "off", "off", "off", "on"}));
    // Saving normalises the values: "True" and a missing attribute, both loaded as unchecked, are
    // written as an explicit "false".
    ASSERT_TRUE(editor->SaveConfig());
    const QByteArray saved = folder.Read("lists.xml");
    EXPECT_TRUE(saved.contains("<pair key=\"Y\" value=\"false\"/>"));
    EXPECT_TRUE(saved.contains("<pair key=\"A\" value=\"false\"/>"));
    ConfigReader reader;
    reader.SetConfig(path);
    EXPECT_EQ(reader.GetCollisionObjectList().value("X"), true);
    // With true as the default for a missing key, false can come only from a saved entry for Y.
    EXPECT_EQ(reader.GetCollisionObjectList().value("Y", true), false);
}

TEST_F(ListsTest, TheCountAndDistanceDialogsStartAtTheirValuesAndACancelChangesNothing)
{
    editor->UpdateUserFixtureList();
    QTreeWidgetItem* row = FixtureRow(0);
    struct Case
    {
        int column;
        RecordingPrompts::Answer answer;
        const char* cell;
    };
    // The cases build on one another because they share a row: the cancel in the second expects
    // the 5 from the first, and the cancel in column 3 expects the 0.125 set just before it.
    const Case cases[] = {
        {2, 5, "5"},         {2, std::nullopt, "5"},     {3, 12.5, "12.5"}, {3, 200.0, "200"},
        {3, 0.125, "0.125"}, {3, std::nullopt, "0.125"}, {2, 100, "100"},
    };
    for (const Case& c : cases) {
        prompts->Clear();
        prompts->AnswerValue(c.answer);
        editor->EditUserFixtureCell(row, c.column);
        EXPECT_EQ(row->text(c.column), QString(c.cell));
        ASSERT_EQ(prompts->Requests().size(), 1u);
        const RecordingPrompts::Asked asked = prompts->Requests().front();
        EXPECT_EQ(asked.title, English("Title"));
        if (c.column == 2) {
            EXPECT_EQ(asked.kind, QStringLiteral("int"));
            EXPECT_EQ(asked.text, English("FixtureCountAsk"));
            // The dialog opens at 2 even when the cell already holds 5, and the distance dialog
            // likewise at 200 after 12.5. The starting value is fixed and not taken from the cell.
            EXPECT_EQ(asked.value, 2);
            EXPECT_EQ(asked.minimum, 1);
            EXPECT_EQ(asked.maximum, 100);
        } else {
            EXPECT_EQ(asked.kind, QStringLiteral("double"));
            EXPECT_EQ(asked.text, English("FixtureIntervalAsk"));
            EXPECT_EQ(asked.value, 200);
            EXPECT_EQ(asked.minimum, 0);
            EXPECT_EQ(asked.maximum, 500);
            // The two decimals are a setting of the dialog; the answer itself is not rounded
            // afterwards, which is why 0.125 reaches the cell unchanged.
            EXPECT_EQ(asked.decimals, 2);
        }
    }
}

TEST_F(ListsTest, APathIsChosenRelativeToTheWorkingDirectoryAndClearEmptiesThreeCells)
{
    const QString vice = folder.Write("automaticFixtures/vice.xml", "<config/>");
    editor->UpdateUserFixtureList();
    QTreeWidgetItem* row = FixtureRow(1);
    // The cancel comes first, while the cell is still empty, so a path written in spite of it
    // would show.
    prompts->AnswerCancel();
    editor->EditUserFixtureCell(row, 1);
    EXPECT_TRUE(row->text(1).isEmpty());
    const RecordingPrompts::Asked asked = prompts->Requests().back();
    EXPECT_EQ(asked.kind, QStringLiteral("open"));
    EXPECT_EQ(asked.title, English("Title"));
    EXPECT_EQ(asked.text, QStringLiteral("."));
    EXPECT_EQ(asked.filter, QStringLiteral("Xml(*.xml)"));
    prompts->AnswerText(vice);
    editor->EditUserFixtureCell(row, 1);
    // The dialog returned the path as folder.Write gave it; the cell keeps the part below the
    // working directory, so the description does not depend on where the folder lies.
    EXPECT_EQ(row->text(1), QStringLiteral("automaticFixtures/vice.xml"));

    // Cleared because the two file dialogs above are still recorded, and the following checks
    // expect no request at all.
    prompts->Clear();
    editor->EditUserFixtureCell(row, 0); // the name is not edited
    EXPECT_EQ(row->text(0), QStringLiteral("Y"));
    EXPECT_TRUE(prompts->Requests().empty());

    // Count and distance are filled in first, so that finding them empty after the click proves
    // something.
    row->setText(2, "3");
    row->setText(3, "150");
    // Column 4 acts as the clear button: it empties the path, count and distance without asking,
    // and leaves the row and its name in place.
    editor->EditUserFixtureCell(row, 4);
    EXPECT_EQ(row->text(0), QStringLiteral("Y"));
    EXPECT_TRUE(row->text(1).isEmpty());
    EXPECT_TRUE(row->text(2).isEmpty());
    EXPECT_TRUE(row->text(3).isEmpty());
    EXPECT_EQ(editor->FixtureTopItem()->childCount(), 7);
    EXPECT_TRUE(prompts->Requests().empty());
}

TEST_F(ListsTest, DefaultRowsNameTheFirstFixtureFileWithItsFolder)
{
    // Rows for the non-numerical axes only; the files sorted by name, other files passed over.
    folder.Write("automaticFixtures/vice.xml", "<config/>");
    folder.Write("automaticFixtures/clamp.xml", "<config/>");
    // This name sorts before clamp.xml, so it would be picked as the first file if the list were
    // not limited to XML files. Writing vice.xml before clamp.xml likewise rules out the order of
    // creation.
    folder.Write("automaticFixtures/a-notes.txt", "notes");
    editor->UpdateUserFixtureList();
    EXPECT_EQ(Rows(editor->FixtureTopItem(), 1),
              QStringList({"", "", "", "", "", "automaticFixtures/clamp.xml",
                           "automaticFixtures/clamp.xml"}));
    EXPECT_EQ(FixtureRow(5)->text(2), QStringLiteral("1"));
    EXPECT_EQ(FixtureRow(5)->text(3), QStringLiteral("200"));

    // Without the folder the row still has its count and distance, and no path.
    QDir(folder.FilePath("automaticFixtures")).removeRecursively();
    editor->UpdateUserFixtureList();
    EXPECT_TRUE(FixtureRow(6)->text(1).isEmpty());
    EXPECT_EQ(FixtureRow(6)->text(2), QStringLiteral("1"));
}

TEST_F(ListsTest, EditedRowsAreWhatTheMachineModelReads)
{
    folder.Write("automaticFixtures/vice.xml", "<config/>");
    editor->UpdateUserFixtureList();
    // Y carries three vices 150 apart; the table's default row is cleared.
    QTreeWidgetItem* y = FixtureRow(1);
    // One answer is scripted right before each edit, so a dialog that asked twice would find
    // nothing scripted and count as cancelled.
    prompts->AnswerText(folder.FilePath("automaticFixtures/vice.xml"));
    editor->EditUserFixtureCell(y, 1);
    prompts->AnswerValue(3);
    editor->EditUserFixtureCell(y, 2);
    prompts->AnswerValue(150.0);
    editor->EditUserFixtureCell(y, 3);
    // Emptied count and distance keep Table out of what the reader returns, although the row is
    // still in the editor's list.
    editor->EditUserFixtureCell(FixtureRow(6), 4);
    ASSERT_TRUE(editor->SaveConfig());

    ConfigReader reader;
    reader.SetConfig(path);
    ASSERT_TRUE(reader.IsValid());
    // Rows without a count or distance are not fixtures.
    QStringList read;
    for (const UserFixtureList& entry : reader.GetUserFixtureList())
        read << QStringLiteral("%1 %2 %3 %4")
                    .arg(entry.Name, entry.Path)
                    .arg(entry.Number)
                    .arg(double(entry.Distance));
    // MachineBase was not edited. Its entry comes from the default row, which took the one XML
    // file in the folder with count 1 and distance 200.
    EXPECT_EQ(read, QStringList({"Y automaticFixtures/vice.xml 3 150",
                                 "MachineBase automaticFixtures/vice.xml 1 200"}));
}

TEST_F(ListsTest, AnUpdateAfterARenameBuildsTheListAnewAndDropsItsStates)
{
    // X is unchecked so that the "on" at the end shows the state was dropped with the old row
    // instead of being carried over to U.
    editor->CollisionTopItem()->child(0)->setCheckState(1, Qt::Unchecked);
    QComboBox* axes = editor->Form().numericalAxisComboBox;
    axes->lineEdit()->setText("U");
    // setText does not emit editingFinished, so the test emits it by hand to make the editor take
    // the new name as if it had been typed.
    emit axes->lineEdit()->editingFinished();
    // The rename alone leaves the list as it was; the new name appears only after the explicit
    // update.
    EXPECT_EQ(Rows(editor->CollisionTopItem()).first(), QStringLiteral("X"));
    editor->UpdateCollisionObjectList();
    EXPECT_EQ(Rows(editor->CollisionTopItem()).first(), QStringLiteral("U"));
    EXPECT_EQ(States().first(), QStringLiteral("on"));
}
