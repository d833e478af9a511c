// The rectangular spiral item: tenons and slots on the five-axis test machine, the slot's refusals,
// its project object and its copies.
#include "MadeItemsTestSupport.h"

#include "LanguageReader.h"

#include <QBrush>
#include <QRegularExpression>

namespace {

// Drives rectangular spiral items through a top item and reads the result back as machine lines,
// flags and JSON. AddRec yields an item that already holds code; a test then changes the item's
// public fields, and Apply generates again, after which WorkCode, LeadIn, LeadOut and IsoCode are
// inspected. Tests that pass through Made take both steps at once. The later tests build items
// with new and fill them by Set from a JSON object, or clone one, to check what an item takes from
// the object, from its top item and from its defaults.
class RecItems : public MadeItemsTest
{
protected:
    // The spiral item made by the top item, then given the values and made again.
    VESK::RecItem* Made(const std::function<void(VESK::RecItem*)>& setup)
    {
        VESK::RecItem* item = AddRec();
        setup(item);
        Apply(item);
        return item;
    }
};

TEST_F(RecItems, ADefaultTenonIsOneLoopWithLeadArcsBetweenSafePoints)
{
    VESK::RecItem* tenon = AddRec();
    ASSERT_NE(tenon, nullptr);
    const QStringList work = Lines(tenon->WorkCode);
    // 1 safe point + 9 arc points + 361 loop points + 9 arc points + 1 safe point = 381. The loop
    // has 361 points because its end repeats its start.
    ASSERT_EQ(work.size(), 381);
    // The safe point stands straight above the first arc point, so the first move down changes Z
    // alone.
    EXPECT_DOUBLE_EQ(Word(work[0], 'X'), Word(work[1], 'X'));
    EXPECT_DOUBLE_EQ(Word(work[0], 'Y'), Word(work[1], 'Y'));
    EXPECT_DOUBLE_EQ(Word(work[0], 'Z'), 50);
    EXPECT_TRUE(work[0].endsWith("  F3000")) << work[0].toStdString();
    // The first and last machine lines take the rapid feed; the others keep the cutting feed.
    EXPECT_DOUBLE_EQ(Word(tenon->LeadIn, 'F'), Rapid());
    EXPECT_DOUBLE_EQ(Word(Lines(tenon->LeadOut).last(), 'F'), Rapid());
    EXPECT_DOUBLE_EQ(Word(Lines(tenon->LeadOut).first(), 'F'), 3000);
    EXPECT_TRUE(tenon->IsChecked());
    EXPECT_FALSE(tenon->IsoCode.isEmpty());
}

TEST_F(RecItems, TheLinesFollowTheTurnsTheArcsAndTheKind)
{
    // A ramp of n turns has n * 360 + 1 points and is followed by a closing loop of 361. Five
    // tenon turns give 1 + 9 + 1801 + 361 + 9 + 1 = 2182 lines. An entry radius of 0.5 drops both
    // arcs, leaving 1 + 361 + 1 = 363, and the slots have no arc lines even with an entry radius
    // of 5.
    const struct
    {
        int type;
        int number;
        float entryRadius;
        float width;
        int lines;
    } cases[] = {{VESK::RecItem::Tenon, 5, 5, 10, 2182},
                 {VESK::RecItem::Tenon, 0, 0.5f, 10, 363},
                 {VESK::RecItem::Slot, 0, 5, 30, 363},
                 {VESK::RecItem::Slot, 2, 5, 30, 721 + 361 + 2},
                 {VESK::RecItem::Slot, 3, 5, 10, 1 + 6 + 1 + 2}, // as wide as the tool: zigzag
                 {VESK::RecItem::Slot, 3, 5, 10.05f, 1 + 6 + 1 + 2}};
    for (const auto& c : cases) {
        VESK::RecItem* item = Made([&c](VESK::RecItem* r) {
            // The fields are plain data, so the order in which they are set does not matter; the
            // code changes when Made calls Apply afterwards.
            r->Type = c.type;
            r->Number = c.number;
            r->EntryRadius = c.entryRadius;
            r->Width = c.width;
            r->Length = 40;
        });
        // A width of 10.05 still counts as the tool's width of 10 and gives the same ten lines. A
        // spiral of three turns would have 1081 + 361 + 2 = 1444, so the count alone tells the two
        // paths apart.
        EXPECT_EQ(Lines(item->WorkCode).size(), c.lines)
            << c.type << " " << c.number << " " << c.width;
        EXPECT_TRUE(item->IsChecked());
    }
}

TEST_F(RecItems, ARampDescendsExactlyTheDepthAndTheLoopStaysThere)
{
    VESK::RecItem* tenon = Made([](VESK::RecItem* r) { r->Number = 5; });
    const QStringList work = Lines(tenon->WorkCode);
    // Safe point, nine arc points, then the ramp's 1801 points and the loop's 361.
    EXPECT_DOUBLE_EQ(Word(work[10], 'Z'), 0);
    // The ramp fills indexes 10 to 1810, both ends included, and reaches the default depth of 25
    // at its last point.
    EXPECT_DOUBLE_EQ(Word(work[10 + 1800], 'Z'), -25);
    // The closing loop runs from index 1811 to 2171. It stays at full depth, so the floor left
    // sloping by the last turn of the ramp is cut level.
    for (int i = 10 + 1801; i < 10 + 1801 + 361; ++i)
        ASSERT_DOUBLE_EQ(Word(work[i], 'Z'), -25) << i;
}

// One slot the item must reject; message is a key in the "RecItem" translations, not the text
// shown to the user.
struct Refusal
{
    float length, width, corner;
    const char* message;
};

class SlotRefusals : public RecItems, public testing::WithParamInterface<Refusal>
{
};

TEST_P(SlotRefusals, WarnLeaveNoCodeAndShowTheItemFailed)
{
    const Refusal r = GetParam();
    VESK::RecItem* slot = AddRec();
    // The item must hold code before the refusal, otherwise the empty texts checked below would
    // prove nothing.
    ASSERT_FALSE(slot->IsoCode.isEmpty());
    // Clearing the prompts here makes the single request counted below the one raised by Apply.
    prompts->Clear();
    slot->Type = VESK::RecItem::Slot;
    slot->Length = r.length;
    slot->Width = r.width;
    slot->Conner = r.corner;
    Apply(slot);
    // Exactly one message comes even when two rules are broken: width 8 with corner 4 is both
    // narrower than the tool and below its radius of 5, and the width is what gets reported.
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().text, VESK::Tr("RecItem", r.message));
    EXPECT_EQ(prompts->Requests().front().title, VESK::Tr("RecItem", "Title"));
    // The old code is gone with it: checking the row again brings none back.
    for (const QString* text : {&slot->WorkCode, &slot->LeadIn, &slot->LeadOut, &slot->IsoCode})
        EXPECT_TRUE(text->isEmpty());
    EXPECT_FALSE(slot->IsChecked());
    EXPECT_EQ(slot->background(VESK::NameColumn).color(), QColor(255, 0, 0));
    // Checking the row by hand must not bring back code from before the refusal.
    slot->setCheckState(VESK::CheckColumn, Qt::Checked);
    EXPECT_TRUE(slot->LeadIn.isEmpty());
    EXPECT_TRUE(slot->IsoCode.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Slots, SlotRefusals,
    testing::Values(Refusal{40, 20, 4, "RadiusErrorMsg"}, // corner below the tool's radius
                    Refusal{10, 10, 5, "LengthErrorMsg"}, // as wide and as long as the tool
                    Refusal{40, 8, 4, "WidthErrorMsg"},   // narrower than the tool
                    Refusal{40, 9.85f, 4, "WidthErrorMsg"}));

TEST_F(RecItems, TheTenonTurnsAboutItsOwnAxisBeforeTheTilt)
{
    VESK::RecItem* item = AddRec();
    item->Rotation = 90;
    SbVec3f turned;
    // Turning by 90 about the item's own axis takes +X to +Y.
    item->GetRotationMatrix().multVecMatrix(SbVec3f(1, 0, 0), turned);
    EXPECT_NEAR((turned - SbVec3f(0, 1, 0)).length(), 0, 1e-6);
    item->FifthAngle = 90; // then A about X: +Y goes to +Z
    // The rotation is applied first and the tilt second, so +X goes to +Y and then to +Z. In the
    // reverse order the tilt about X would leave +X alone and the result would be +Y.
    item->GetRotationMatrix().multVecMatrix(SbVec3f(1, 0, 0), turned);
    EXPECT_NEAR((turned - SbVec3f(0, 0, 1)).length(), 0, 1e-6);
}

TEST_F(RecItems, TheProjectObjectReadsBackAsWritten)
{
    VESK::RecItem* item = AddRec();
    // Length, Depth, Number and Type differ from their defaults of 30, 25, 0 and tenon, so one
    // that is written but not read back shows up as a difference in the second object.
    item->Length = 44.5;
    item->Width = 22;
    item->Depth = 7.25;
    item->Conner = 6;
    item->StartAngle = 180;
    item->EntryRadius = 4;
    item->Rotation = 30;
    item->Number = 3;
    item->Type = VESK::RecItem::Slot;
    item->PathDirection = 1;
    item->Translation.setValue(10, 20, -5);
    item->Offset.setValue(1, 2, 3);
    item->FourthAngle = 45;
    item->FifthAngle = -15;
    item->FeedRate = 1800;
    item->SafeZ = 30;
    item->ItemRpm = 15000;
    item->Annotation = "boss";
    const QJsonObject written = item->ToJsonObject();
    EXPECT_EQ(written.value("type").toInt(), 1004);
    auto* read = new VESK::RecItem;
    top->addChild(read);
    read->Set(written);
    EXPECT_EQ(read->ToJsonObject().value("TenonSlotInput"), written.value("TenonSlotInput"));
    QJsonObject expected = written;
    // The check state is taken from the item read, so the comparison covers the remaining entries
    // whatever state that item ended up in.
    expected.insert("checkState", read->IsChecked());
    EXPECT_EQ(read->ToJsonObject(), expected);
}

TEST_F(RecItems, OlderObjectsHoldTheirVectorsAsTextsAndMayLeaveBlocksOut)
{
    auto* read = new VESK::RecItem;
    top->addChild(read);
    // Set before reading, to show that a missing block leaves the present value instead of
    // resetting it.
    read->Rotation = 12;
    read->Set(QJsonObject{{"itemName", "rectangularSpiralItem2"},
                          {"Translation", QJsonObject{{"X", "1.5"}, {"Y", "-2"}, {"Z", "3"}}},
                          {"Offset", QJsonObject{{"U", 4}, {"V", 5}, {"W", 6}}},
                          {"WorkPlane", QJsonObject{{"FourthAxis", "10"}, {"FifthAxis", "20"}}}});
    EXPECT_EQ(read->Translation, SbVec3f(1.5, -2, 3));
    EXPECT_EQ(read->Offset, SbVec3f(4, 5, 6));
    EXPECT_EQ(read->FourthAngle, 10);
    EXPECT_EQ(read->FifthAngle, 20);
    EXPECT_EQ(read->Rotation, 12); // no "Rotation" block: kept
    EXPECT_EQ(read->Length, 30);   // no "TenonSlotInput" block: the defaults
    EXPECT_EQ(read->Chain, top->GetChain()); // and no tool to bring a chain: the top item's
}

TEST_F(RecItems, ACountOfTurnsFromOutsideIsKeptWithinTheEditorsBounds)
{
    // The bounds are 0 and 100, and a warning comes just when the value had to be changed. 5e9
    // does not fit a 32-bit int, so it has to be limited while still a double to end at 100.
    const struct
    {
        double given;
        int read;
        bool warned;
    } cases[] = {
        {0, 0, false}, {100, 100, false}, {101, 100, true}, {-1, 0, true}, {5e9, 100, true}};
    for (const auto& c : cases) {
        LogCapture log;
        auto* read = new VESK::RecItem;
        top->addChild(read);
        read->Set(QJsonObject{{"TenonSlotInput", QJsonObject{{"Number", c.given}}}});
        EXPECT_EQ(read->Number, c.read) << c.given;
        EXPECT_EQ(log.ContainsWarning("number of turns"), c.warned) << c.given;
        // Deleting a tree item also takes it out of its parent, so the next case starts without
        // it.
        delete read;
    }
}

TEST_F(RecItems, ACopyWithoutParentSharesTheToolWithoutComplaining)
{
    VESK::RecItem* item = AddRec();
    item->Length = 55;
    item->PathDirection = 1;
    LogCapture log;
    // The clone has no parent yet, so the unique_ptr owns it.
    std::unique_ptr<VESK::RecItem> copy(static_cast<VESK::RecItem*>(item->clone()));
    EXPECT_TRUE(log.Warnings().isEmpty()) << log.Warnings().join('|').toStdString();
    EXPECT_EQ(copy->Tool, item->Tool);
    EXPECT_EQ(copy->Length, 55);
    EXPECT_EQ(copy->PathDirection, 1);
    EXPECT_EQ(copy->ItemRpm, item->ItemRpm);
    // Name and code are not copied, while the tool, the sizes and the speed are.
    EXPECT_TRUE(copy->Name.isEmpty());
    EXPECT_TRUE(copy->WorkCode.isEmpty());
    // Made in a top item later, it generates there.
    UserTopItem* g55 = Top("G55");
    g55->addChild(copy.get());
    copy->OnParentChanged();
    EXPECT_FALSE(copy->IsoCode.isEmpty());
    // Detaches the copy from the row again, leaving the unique_ptr as its one owner.
    g55->takeChild(0);
}

TEST_F(RecItems, WithoutATopItemTheSpiralFailsInsteadOfEndingTheProgram)
{
    LogCapture log;
    VESK::RecItem loose;
    loose.Chain = top->GetChain();
    loose.doIt();
    // An item on its own must log the missing parent and return with no code.
    EXPECT_TRUE(log.Contains("parent is nullptr."));
    EXPECT_TRUE(loose.IsoCode.isEmpty());
}

TEST_F(RecItems, AChainWithoutRotaryAxesGetsNoWordsForThem)
{
    VESK::RecItem* item = AddRec();
    item->Chain = "X->Y->W";
    Apply(item);
    EXPECT_FALSE(item->WorkCode.isEmpty());
    // A null character in the text would mean that an axis letter which was never set had been
    // written out.
    EXPECT_FALSE(item->WorkCode.contains(QChar()));
    // Anchored at both ends, so a Z, C, A or W word anywhere in a line fails the match.
    const QRegularExpression xyOnly("^X-?\\d+\\.\\d{3} Y-?\\d+\\.\\d{3}  F3000$");
    for (const QString& line : Lines(item->WorkCode))
        ASSERT_TRUE(xyOnly.match(line).hasMatch()) << line.toStdString();
}

} // namespace
