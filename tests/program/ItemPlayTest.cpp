// An item's chain, its program for the code-line player (tool changes, entry and exit moves),
// the fifth axis's reference angle and unwrapping, its rotation and playing it.
#include "JobTreeTestSupport.h"

#include "HeaderTail.h"
#include "SpindleNode.h"
#include "myTimer.h"

#include <Inventor/SbRotation.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMenu>

namespace {

class ItemCode : public JobTreeTest
{
protected:
    void Make(const QString& range)
    {
        BuildTree(FiveAxisMachine(range));
        top = Top();
    }

    // A fake item with the tool, its code generated.
    FakeItem* AddWithTool(ToolData* tool, double leadOutAngle = 0)
    {
        FakeItem* item = AddFake(top);
        item->angle = leadOutAngle;
        item->SetTool(tool, false);
        item->doIt();
        return item;
    }

    static int Count(const QString& text, const QString& line)
    {
        return text.split('\n').count(line);
    }

    UserTopItem* top = nullptr;
};

TEST_F(ItemCode, TheToolsInstallationNameChoosesTheChain)
{
    Make("24");
    const struct
    {
        const char* installation;
        const char* chain;
    } cases[] = {{"A", "X->Y->Z->C->A"},  // one letter: the top item's chain
                 {"Y->W", "X->Y->W"},      // the first machine chain that holds it
                 {"Z->C", "X->Y->Z->C->A"},
                 {"X->Y->W", "X->Y->W"},   // or is it
                 {"Q7", ""}};              // no chain holds it
    int index = 10;
    for (const auto& c : cases) {
        ToolData* tool = Install(index++, 1, QLatin1String(c.installation));
        FakeItem* item = AddFake(top);
        item->Chain = "before";
        item->SetTool(tool, false);
        EXPECT_EQ(item->Chain, QLatin1String(c.chain)) << c.installation;
        EXPECT_EQ(item->ItemRpm, tool->Rpm);
    }
}

TEST_F(ItemCode, AToolWithoutTopItemKeepsTheChainAndTheProgramRuns)
{
    Make("24");
    ToolData* tool = Install(1, 1);
    FakeItem loose;
    loose.Chain = "kept";
    loose.SetTool(tool, false);
    EXPECT_EQ(loose.Chain, "kept");
    EXPECT_EQ(loose.Tool, tool);
    EXPECT_TRUE(log.Contains("parent is not UserTopItem"));
    // Its program cannot be built without a top item: nothing, and the program goes on.
    EXPECT_TRUE(loose.GetAnimationText().isEmpty());
    EXPECT_TRUE(log.Contains("parent is nullptr."));
}

TEST_F(ItemCode, TheFirstItemOnAToolChangerStartsWithAToolChangeWithoutRetract)
{
    Make("24");
    FakeItem* item = AddWithTool(Install(1, 3));
    item->ItemRpm = 12000;
    const QString change = item->GetToolChangeActionString();
    const QStringList lines = change.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 31);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(lines.at(i), "M6 T3");
        EXPECT_EQ(lines.at(10 + i), "M3 S12000");
        EXPECT_EQ(lines.at(20 + i), "G4 P2");
    }
    // Then the approach: from above the start at the home height down to the lead-in.
    EXPECT_TRUE(lines.at(30).startsWith("G1 "));
    const QString text = item->GetAnimationText();
    EXPECT_TRUE(text.startsWith(change));
    EXPECT_TRUE(text.contains(item->IsoCode));
}

TEST_F(ItemCode, AnotherToolOnTheSameSpindleRetractsChangesAndApproaches)
{
    Make("24");
    FakeItem* first = AddWithTool(Install(1, 3));
    FakeItem* second = AddWithTool(Install(2, 4));
    const QString change = second->GetToolChangeActionString();
    const QStringList lines = change.split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 40);
    // The earlier tool's change line, ten times, then the retract, then the blocks of its own.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lines.at(i), "M6 T3");
    EXPECT_FALSE(lines.at(10).startsWith("M6"));
    EXPECT_EQ(Count(change, "M6 T4"), 10);
    EXPECT_EQ(Count(change, "G4 P2"), 10);
    EXPECT_LT(change.indexOf("G1 "), change.indexOf("M6 T4"));
    (void)first;
}

TEST_F(ItemCode, TheSameToolNeedsNoChangeAndEntersFromTheLeadOutBefore)
{
    Make("24");
    ToolData* tool = Install(1, 3);
    AddWithTool(tool);
    FakeItem* second = AddWithTool(tool);
    QString command;
    EXPECT_FALSE(second->IsToolChangeNeeded(command));
    EXPECT_TRUE(command.isEmpty());
    EXPECT_TRUE(second->GetToolChangeActionString().isEmpty());
    const QString text = second->GetAnimationText();
    EXPECT_FALSE(text.contains("M6"));
    EXPECT_TRUE(text.contains(second->IsoCode));
}

TEST_F(ItemCode, ASpindleWithOnePlaceNeverChangesTools)
{
    Make("1");
    FakeItem* first = AddWithTool(Install(1, 3));
    FakeItem* second = AddWithTool(Install(2, 4));
    QString command;
    EXPECT_FALSE(first->IsToolChangeNeeded(command));
    EXPECT_FALSE(second->IsToolChangeNeeded(command));
    EXPECT_FALSE(second->GetAnimationText().contains("M6"));
}

TEST_F(ItemCode, AToolChangeAroundItemsWithoutLeadInOrLeadOutLeavesThoseMovesOut)
{
    Make("24");
    FakeItem* first = AddWithTool(Install(1, 3));
    FakeItem* second = AddWithTool(Install(2, 4));
    first->LeadOut.clear();
    second->LeadIn.clear();
    const QString change = second->GetToolChangeActionString();
    // The earlier tool's line, then straight to this tool's blocks: no retract, no approach.
    const QStringList lines = change.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines.at(10), "M6 T4");
    EXPECT_EQ(lines.last(), "G4 P2");
}

TEST_F(ItemCode, OnlyTheLastRowEndsAtTheTail)
{
    Make("1");
    ToolData* tool = Install(1, 3);
    FakeItem* first = AddWithTool(tool);
    FakeItem* last = AddWithTool(tool);
    top->UpdateHeaderTail();
    HeaderTail* record = top->GetHeaderTailManager()->Find(top->GetChain());
    ASSERT_NE(record, nullptr);
    record->tail = "G1 X900 Y900 Z900 C0 A0 F20000";
    // The tail's position is reached only by the last row's program.
    EXPECT_FALSE(first->GetAnimationText().contains("X900"));
    EXPECT_TRUE(last->GetAnimationText().contains("X900"));
    // Also when the rows after it are unchecked.
    last->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    EXPECT_FALSE(first->GetAnimationText().contains("X900"));
}

TEST_F(ItemCode, TheReferenceAngleIsTheLastFifthAxisWordOfTheLeadOutBefore)
{
    Make("1");
    ToolData* tool = Install(1, 3);
    FakeItem* first = AddWithTool(tool, -37.5);
    FakeItem* second = AddWithTool(tool);
    EXPECT_FLOAT_EQ(first->GetReferenceAngle(), 0); // the first row has none
    EXPECT_FLOAT_EQ(second->GetReferenceAngle(), -37.5);
    first->LeadOut = "G1 A10\nG1 X1 A20.25\nG1 X2\n";
    EXPECT_FLOAT_EQ(second->GetReferenceAngle(), 20.25);
    first->LeadOut = "G1 X1 Y1\n";
    EXPECT_FLOAT_EQ(second->GetReferenceAngle(), 0);
    // Rows of another chain or unchecked rows are not the one before.
    first->LeadOut = "G1 A33\n";
    first->Chain = "X->Y->W";
    EXPECT_FLOAT_EQ(second->GetReferenceAngle(), 0);
}

TEST_F(ItemCode, UnwrapTurnsTheFifthAxisByAWholeTurnTowardsTheReference)
{
    Make("1");
    ToolData* tool = Install(1, 3);
    FakeItem* first = AddWithTool(tool);
    FakeItem* second = AddWithTool(tool);
    const struct
    {
        double reference;
        const char* code;
        const char* unwrapped;
    } cases[] = {
        // Closer after a turn: every line shifts by the sign of its own value.
        {-300, "G1 X1 A10\nG1 X2 A-20\n\nG1 X3", "G1 X1 A-350\nG1 X2 A340\nG1 X3"},
        {300, "G1 A-10.5 X1\nG1 A100", "G1 A349.5 X1\nG1 A-260"},
        // Nearer as it stands: unchanged.
        {0, "G1 X1 A10\nG1 A20", "G1 X1 A10\nG1 A20"},
        // Exactly between the two: unchanged.
        {-170, "G1 A10", "G1 A10"},
        // The same word only, not a longer number that starts like it.
        {-300, "G1 A10 B3\nG1 A10 A100", "G1 A-350 B3\nG1 A-350 A100"},
        // No fifth-axis word: unchanged.
        {300, "G1 X1 Y2", "G1 X1 Y2"},
    };
    for (const auto& c : cases) {
        first->LeadOut = QStringLiteral("G1 A%1\n").arg(c.reference);
        QString code = QLatin1String(c.code);
        second->UnwrapRotaryAxis(code);
        EXPECT_EQ(code, QLatin1String(c.unwrapped)) << c.reference << " " << c.code;
    }
}

TEST_F(ItemCode, TheRotationTurnsAboutTheFourthThenTheFifthAxis)
{
    Make("1");
    FakeItem* item = AddFake(top);
    item->FourthAngle = 90;
    item->FifthAngle = 30;
    const SbRotation expected = SbRotation(SbVec3f(1, 0, 0), 30 / 180.0f * 3.1415927f) *
                                SbRotation(SbVec3f(0, 0, 1), 90 / 180.0f * 3.1415927f);
    SbMatrix matrix;
    expected.getValue(matrix);
    EXPECT_TRUE(item->GetRotationMatrix().equals(matrix, 1e-6f));
    // A chain without both rotary axes: no rotation.
    item->Chain = "X->Y->W";
    EXPECT_TRUE(item->GetRotationMatrix().equals(SbMatrix::identity(), 0));
}

TEST_F(ItemCode, TheBoundingBoxHoldsThePathsPoints)
{
    Make("1");
    FakeItem* item = AddFake(top);
    EXPECT_TRUE(item->GetBoundingBox().isEmpty());
    item->WorkCode = "G1 X10 Y-5 Z3 C0 A0\nG1 X-2 A7\nG1 Y20 Z-1\n";
    const SbBox3f box = item->GetBoundingBox();
    EXPECT_EQ(box.getMin(), SbVec3f(-2, -5, -1));
    EXPECT_EQ(box.getMax(), SbVec3f(10, 20, 3));
}

TEST_F(ItemCode, TheExportFileHoldsTheItemsFieldsAndACancelWritesNothing)
{
    Make("1");
    ToolData* tool = Install(1, 3);
    FakeItem* item = AddWithTool(tool);
    item->Translation = SbVec3f(1, 2, 3.25f);
    item->Annotation = "note";
    prompts->AnswerCancel();
    item->WriteTo();
    const QString path = folder.FilePath("export/item.txt");
    QDir().mkpath(folder.FilePath("export"));
    prompts->AnswerText(path);
    item->WriteTo();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(written, item->ExportObject());
    EXPECT_EQ(written.value("Translation").toString(), "1.000 2.000 3.250");
    EXPECT_EQ(written.value("Type").toInt(), 1001);
    EXPECT_EQ(written.value("Tool").toObject(), tool->ToJsonObject());
    EXPECT_EQ(written.keys().size(), 19);
    EXPECT_EQ(prompts->Requests().front().title, VESK::Tr("CodeManagerItem", "Title"));
}

TEST_F(ItemCode, MenusHoldTheirActionsAndTheDiagnosticOnesOnlyWithTheSetting)
{
    Make("1");
    const auto counts = [](const QMenu* menu) {
        int actions = 0, separators = 0;
        for (const QAction* action : menu->actions())
            ++(action->isSeparator() ? separators : actions);
        return std::make_pair(actions, separators);
    };
    FakeItem* plain = AddFake(top);
    FakeItem* unopened = AddFake(top);
    EXPECT_EQ(counts(plain->GetContextMenu()), std::make_pair(10, 8));
    EXPECT_EQ(counts(top->GetContextMenu()), std::make_pair(9, 8));

    folder.Write("data.ini", folder.Read("data.ini").replace("IsShowAxisInfo=false",
                                                              "IsShowAxisInfo=true"));
    FakeItem* diagnostic = AddFake(top);
    EXPECT_EQ(counts(diagnostic->GetContextMenu()), std::make_pair(12, 10));
    EXPECT_EQ(diagnostic->GetContextActions().at(10)->text(), QStringLiteral("写出Item"));
    // A menu made before the change keeps its entries; an item's menu is made with the setting
    // as it is when first opened (making an item reads no setting: a long job makes thousands).
    EXPECT_EQ(counts(plain->GetContextMenu()), std::make_pair(10, 8));
    EXPECT_EQ(counts(unopened->GetContextMenu()), std::make_pair(12, 10));
    tree = std::make_unique<TreeWidgetManager>();
    EXPECT_EQ(counts(Top()->GetContextMenu()), std::make_pair(10, 9));
}

TEST_F(ItemCode, EditingAndNewItemsAreOfferedOnlyWhereTheProgramHasTheirEditorAndKind)
{
    Make("1");
    const auto offered = [](VESK::CodeManagerItem* item) {
        QStringList keys;
        const QList<QAction*>& actions = item->GetContextActions();
        for (int i : {1, 2, 3, 4, 5}) // edit, then the four insertions
            keys << (actions.at(i)->isEnabled() ? "on" : "off");
        return keys;
    };
    EXPECT_EQ(offered(AddFake(top)), QStringList({"off", "off", "off", "off", "off"}));
    RecordingEditor editor;
    JobServices::RegisterEditor(VESK::IsoItemType, &editor);
    JobServices::RegisterEditor(VESK::DrillItemType, &editor);
    RegisterFakeKinds({VESK::DrillItemType});
    EXPECT_EQ(offered(AddFake(top)), QStringList({"on", "on", "on", "off", "off"}));
    tree.reset(); // the items tell the editor they go while it lives
}

TEST_F(ItemCode, PlayingACheckedItemGivesItsToolToTheSpindleAndItsProgramToThePlayer)
{
    Make("1");
    ToolData* tool = Install(1, 3, "A", 123);
    FakeItem* item = AddWithTool(tool);
    item->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    item->PlayAnimation();
    EXPECT_EQ(VESK::myTimer::existingInstance(), nullptr); // an unchecked item does not play

    item->setCheckState(VESK::CheckColumn, Qt::Checked);
    item->PlayAnimation();
    VESK::myTimer* player = VESK::myTimer::existingInstance();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isVisible());
    EXPECT_EQ(player->Player().codeLines,
              item->GetAnimationText().split('\n', Qt::SkipEmptyParts));
    EXPECT_FLOAT_EQ(hub->FindSpindle(1)->Tool().Length, 123);
}

// An item whose program could not be converted has no code: asked to play, it says so in a box
// over the window it was asked from instead of doing nothing; an unchecked item plays nothing and
// says nothing.
TEST_F(ItemCode, PlayingAnItemWithoutCodeSaysWhyNothingPlays)
{
    Make("1");
    ToolData* tool = Install(1, 3, "A", 123);
    const struct
    {
        const char* name;
        bool fails;
        bool told;
    } cases[] = {{"failed", true, true}, {"unchecked", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeItem* item = AddWithTool(tool);
        item->fails = c.fails;
        item->doIt();
        item->setCheckState(VESK::CheckColumn, Qt::Unchecked);
        ASSERT_EQ(item->IsFailed(), c.fails);
        QWidget asker;
        prompts->Clear();
        item->PlayAnimation(&asker);
        EXPECT_EQ(VESK::myTimer::existingInstance(), nullptr);
        ASSERT_EQ(prompts->Requests().size(), c.told ? 1u : 0u);
        if (!c.told)
            continue;
        const RecordingPrompts::Asked& box = prompts->Requests().front();
        EXPECT_EQ(box.messageKind, Prompts::MessageKind::Information);
        EXPECT_EQ(box.parent, &asker);
        EXPECT_EQ(box.title, VESK::Tr("MyTimer", "Title"));
        EXPECT_EQ(box.text, VESK::Tr("CodeManagerItem", "NoCodeToPlayMsg"));
        EXPECT_FALSE(box.text.isEmpty());
    }
}

} // namespace
