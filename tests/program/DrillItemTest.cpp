// The drill item: its code on the five-axis test machine, its project object, its copies and
// the ways it fails.
#include "MadeItemsTestSupport.h"

#include <QBrush>
#include <QJsonArray>

namespace {

// Tests that set a drill item's fields, apply it and read positions and feeds out of the code.
// Setting a field changes no code by itself: Apply makes WorkCode, IsoCode, LeadIn and LeadOut, or
// empties them and leaves the row red and unchecked when the hole has no path. Other tests carry
// the hole through its project object, a clone or a paste into another top item.
class DrillItems : public MadeItemsTest
{
};

TEST_F(DrillItems, ANewHoleIsPeckedOnceBetweenTheSafeHeights)
{
    VESK::DrillItem* drill = AddDrill();
    ASSERT_NE(drill, nullptr);
    const QStringList work = Lines(drill->WorkCode);
    ASSERT_EQ(work.size(), 4);
    // One peck is two lines, the cut to Z-10 and the lift to Z-8, between rapid lines at Z50: 2 *
    // 1 + 2 = 4.
    const double z[] = {50, -10, -8, 50};
    const double feed[] = {Rapid(), 3000, 3000, Rapid()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(Word(work[i], 'Z'), z[i]) << i;
        EXPECT_DOUBLE_EQ(Word(work[i], 'F'), feed[i]) << i;
    }
    EXPECT_EQ(work[0], QString("X0.000 Y0.000 Z50.000 C0.000 A0.000 F%1").arg(Rapid()));
    // The machine code: the first line leads in, the last two lead out.
    EXPECT_EQ(Lines(drill->LeadIn).size(), 1);
    EXPECT_EQ(Lines(drill->LeadOut).size(), 2);
    EXPECT_DOUBLE_EQ(Word(Lines(drill->LeadOut).last(), 'F'), Rapid());
    EXPECT_FALSE(drill->IsoCode.isEmpty());
    EXPECT_TRUE(drill->IsChecked());
    EXPECT_GT(drill->Time, 0);
}

TEST_F(DrillItems, TheKindOfHoleDecidesThePath)
{
    VESK::DrillItem* drill = AddDrill();
    drill->diameter = 20; // the tool is 10: a helix of radius 5
    struct
    {
        int type;
        int number;
        int lines;
    } cases[] = {{VESK::DrillItem::Hole, 3, 8},
                 {VESK::DrillItem::Mill, 1, 105},
                 {VESK::DrillItem::Mill, 2, 155},
                 {VESK::DrillItem::SinkingHole, 2, 105 + 155}};
    // Three pecks give 2 * 3 + 2 = 8 lines. Milling adds 50 lines a turn, 105 for one and 155 for
    // two; the counterbore is a head of 105 plus its hole of 155.
    for (const auto& c : cases) {
        drill->drillType = c.type;
        drill->number = c.number;
        Apply(drill);
        EXPECT_EQ(Lines(drill->WorkCode).size(), c.lines) << c.type << " " << c.number;
        EXPECT_TRUE(drill->IsChecked());
    }
    // A counterbore whose hole is within 0.1 of the tool pecks the hole.
    drill->diameter = 10.05;
    // number is still 2, so the pecked hole takes 2 * 2 + 2 = 6 lines beside the head's 105.
    Apply(drill);
    EXPECT_EQ(Lines(drill->WorkCode).size(), 105 + 6);
}

TEST_F(DrillItems, TranslationOffsetAndTiltPlaceTheHole)
{
    VESK::DrillItem* drill = AddDrill();
    drill->Translation.setValue(12, 5, 0);
    drill->Offset.setValue(0, 3, 0);
    drill->FifthAngle = 90; // A turns about X
    Apply(drill);
    // The quarter turn sends (0, 0, 50) to (0, -50, 0) and the offset (0, 3, 0) to (0, 0, 3); the
    // translation is added unturned, giving X12, Y-45 and Z3.
    const QStringList work = Lines(drill->WorkCode);
    // The safe point: the hole axis turned a quarter about X, the offset turned with it.
    EXPECT_DOUBLE_EQ(Word(work[0], 'X'), 12);
    EXPECT_DOUBLE_EQ(Word(work[0], 'Y'), 5 - 50);
    EXPECT_DOUBLE_EQ(Word(work[0], 'Z'), 3);
    EXPECT_DOUBLE_EQ(Word(work[0], 'A'), 90);
}

TEST_F(DrillItems, TheProjectObjectReadsBackAsWritten)
{
    VESK::DrillItem* drill = AddDrill();
    drill->drillType = VESK::DrillItem::SinkingHole;
    drill->diameter = 8.5;
    drill->depth = 12.25;
    drill->sinkingHeadDiameter = 18;
    drill->sinkingHeadDepth = 4.5;
    drill->number = 3;
    drill->FeedRate = 2500;
    drill->SafeZ = 40;
    // Halves and quarters are exact in the vector's floats, so the two objects can be compared for
    // equality.
    drill->Translation.setValue(1.5, -2.25, 3);
    drill->Offset.setValue(0.5, 0, -1);
    drill->FourthAngle = 15;
    drill->FifthAngle = -30;
    drill->Annotation = "M10 counterbore";
    drill->ItemRpm = 8000;
    const QJsonObject written = drill->ToJsonObject();
    EXPECT_EQ(written.value("type").toInt(), 1003);
    EXPECT_TRUE(written.contains("itemRpm")); // lower-case "pm" for this kind

    auto* read = new VESK::DrillItem;
    top->addChild(read);
    read->Set(written);
    EXPECT_EQ(read->ToJsonObject(), written);
    EXPECT_EQ(read->data(VESK::CheckColumn, Qt::UserRole).toString(), drill->Name);
}

TEST_F(DrillItems, AnObjectWithoutKindIsAPeckedHole)
{
    auto* read = new VESK::DrillItem;
    top->addChild(read);
    // Starts as Mill, so the Hole expected below can only come from Set.
    read->drillType = VESK::DrillItem::Mill;
    read->Set(QJsonObject{{"itemName", "drillItem4"}, {"parameters", QJsonObject{{"number", 2}}}});
    EXPECT_EQ(read->drillType, VESK::DrillItem::Hole);
}

TEST_F(DrillItems, ACountOfPecksFromOutsideIsKeptWithinItsBounds)
{
    const struct
    {
        double given;
        int read;
        bool warned;
    } cases[] = {{1, 1, false}, {10000, 10000, false}, {0, 1, true},
                 {-4, 1, true}, {10001, 10000, true},  {1e12, 10000, true}};
    // Both bounds pass without a warning. 1e12 does not fit an int, so the value has to be bounded
    // while it is still a double.
    for (const auto& c : cases) {
        LogCapture log;
        auto* read = new VESK::DrillItem;
        top->addChild(read);
        read->Set(QJsonObject{{"itemName", "drillItem1"},
                              {"parameters", QJsonObject{{"number", c.given}}}});
        EXPECT_EQ(read->number, c.read) << c.given;
        EXPECT_EQ(log.ContainsWarning("number of pecks or turns"), c.warned) << c.given;
        // Deleting a tree item takes it out of its parent, so the next case starts with the same
        // children.
        delete read;
    }
}

TEST_F(DrillItems, AHoleWithoutAPathFailsWithoutCodeInsteadOfWritingNothingOrStaleCode)
{
    VESK::DrillItem* drill = AddDrill();
    ASSERT_FALSE(drill->IsoCode.isEmpty());
    // Neither value is a kind with a path. The item already has code here, so the empty texts show
    // that failing clears it.
    for (int type : {7, -1}) {
        LogCapture log;
        drill->drillType = type; // from a project file
        Apply(drill);
        EXPECT_TRUE(drill->WorkCode.isEmpty()) << type;
        EXPECT_TRUE(drill->IsoCode.isEmpty());
        EXPECT_TRUE(drill->LeadIn.isEmpty());
        EXPECT_TRUE(drill->LeadOut.isEmpty());
        EXPECT_FALSE(drill->IsChecked());
        EXPECT_EQ(drill->background(VESK::NameColumn).color(), QColor(255, 0, 0));
        EXPECT_TRUE(log.ContainsWarning("has no path"));
    }
    drill->drillType = VESK::DrillItem::Hole;
    drill->number = 0; // typed into the editor
    // Set would raise 0 to 1; a field assigned directly passes no such bound, so making the code
    // must refuse it.
    Apply(drill);
    EXPECT_TRUE(drill->IsoCode.isEmpty());
}

TEST_F(DrillItems, WithoutATopItemTheHoleFailsInsteadOfEndingTheProgram)
{
    LogCapture log;
    VESK::DrillItem loose;
    loose.Chain = top->GetChain();
    // The chain is set but there is no parent, so doIt logs that and makes no code.
    loose.doIt();
    EXPECT_TRUE(log.Contains("parent is nullptr."));
    EXPECT_TRUE(loose.IsoCode.isEmpty());
    EXPECT_TRUE(loose.WorkCode.isEmpty());
}

TEST_F(DrillItems, AChainWithoutRotaryAxesGetsNoWordsForThem)
{
    VESK::DrillItem* drill = AddDrill();
    drill->Chain = "X->Y->W";
    // No axis of the chain can carry this angle, so it must leave no word.
    drill->FourthAngle = 10;
    Apply(drill);
    EXPECT_FALSE(drill->WorkCode.contains(QChar()));
    EXPECT_FALSE(drill->IsoCode.contains(QChar()));
    EXPECT_EQ(Lines(drill->WorkCode).first(), QString("X0.000 Y0.000 F%1").arg(Rapid()));
}

TEST_F(DrillItems, ACopyTakesTheHoleButNotTheNameOrTheTool)
{
    VESK::DrillItem* drill = AddDrill();
    drill->diameter = 6;
    drill->number = 4;
    drill->drillType = VESK::DrillItem::Mill;
    drill->Annotation = "dowel";
    // The clone stands in no tree, so the test owns it and must free it.
    std::unique_ptr<VESK::DrillItem> copy(static_cast<VESK::DrillItem*>(drill->clone()));
    EXPECT_EQ(copy->diameter, 6);
    EXPECT_EQ(copy->number, 4);
    EXPECT_EQ(copy->drillType, VESK::DrillItem::Mill);
    EXPECT_EQ(copy->Annotation, "dowel");
    EXPECT_TRUE(copy->Name.isEmpty());
    EXPECT_NE(copy->Tool, drill->Tool);
}

TEST_F(DrillItems, PastedIntoAnotherTopItemTheHoleIsRenamedAndMadeThere)
{
    VESK::DrillItem* drill = AddDrill();
    // No Apply follows: the copy takes the field as it stands.
    drill->diameter = 14;
    top->CopyItems(-1);
    UserTopItem* g55 = Top("G55");
    g55->PasteItems(-1);
    ASSERT_EQ(g55->childCount(), 1);
    auto* pasted = dynamic_cast<VESK::DrillItem*>(g55->child(0));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->diameter, 14);
    // Name, coordinate system and chain are those of the top item it lands in, and its code is
    // there without an Apply here.
    EXPECT_EQ(pasted->Name, "DrillItem_0");
    EXPECT_EQ(pasted->WCSName, "G55");
    EXPECT_EQ(pasted->Chain, g55->GetChain());
    EXPECT_FALSE(pasted->IsoCode.isEmpty());
}

} // namespace
