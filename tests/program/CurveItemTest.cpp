// The curve item between two drill items on the five-axis test machine: its first through
// points, its code, re-anchoring when a neighbour changes, its sample count and its failures.
#include "MadeItemsTestSupport.h"

#include "ParaReader.h"
#include "ProgramTreeKeys.h"

#include <QBrush>

namespace {

using Points = QVector<QVector<double>>;

// Tests that put a curve between two holes, change a neighbour or the curve itself, and read back
// its through points and code. The set-up makes the holes at X0 and X100 first, because the curve
// takes its ends from their paths. A changed hole reaches the curve through Apply, while
// SetThroughPoint and SetThroughPoints remake it directly. InsertCurve(second) makes it the middle
// child.
class CurveItems : public MadeItemsTest
{
protected:
    void SetUp() override
    {
        MadeItemsTest::SetUp();
        first = AddDrill();
        second = AddDrill();
        second->Translation.setValue(100, 0, 0);
        Apply(second);
    }

    static void ExpectPoint(const QVector<double>& point, const QVector<double>& expected)
    {
        // A fatal assertion in a void helper leaves only the helper: it guards the indexing below,
        // and the calling test goes on.
        ASSERT_GE(point.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(point[i], expected[i], 1e-3) << "value " << i;
    }

    VESK::DrillItem* first = nullptr;
    VESK::DrillItem* second = nullptr;
};

TEST_F(CurveItems, ANewCurveRisesAHundredAlongTheToolAxisBetweenItsNeighbours)
{
    // Inner points stand a fifth and four fifths of the way along, raised by 100: between X0 and
    // X100 at Z50, that is X20 and X80 at Z150.
    VESK::CurveItem* curve = InsertCurve(second);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->throughPoints.size(), 4);
    ExpectPoint(curve->throughPoints[0], {0, 0, 50, 0, 0}); // the first hole's last point
    ExpectPoint(curve->throughPoints[1], {20, 0, 150, 0, 0});
    ExpectPoint(curve->throughPoints[2], {80, 0, 150, 0, 0});
    ExpectPoint(curve->throughPoints[3], {100, 0, 50, 0, 0}); // the second hole's first point
    // Twenty samples over three segments: six each and the last point.
    const QStringList work = Lines(curve->WorkCode);
    ASSERT_EQ(work.size(), 19);
    EXPECT_EQ(work.first(), QString("G1 X0.000Y0.000Z50.000C0.000A0.000 F%1").arg(Rapid()));
    EXPECT_TRUE(curve->codeReady);
    EXPECT_TRUE(curve->IsChecked());
    EXPECT_EQ(curve->LeadIn, Lines(curve->IsoCode).first());
    EXPECT_EQ(curve->LeadOut, Lines(curve->IsoCode).last());
    EXPECT_EQ(curve->Tool, second->Tool);
    EXPECT_GT(curve->Time, 0);
}

TEST_F(CurveItems, ANeighbourMadeAgainDrawsTheCurveAlongInTheSameAction)
{
    VESK::CurveItem* curve = InsertCurve(second);
    second->Translation.setValue(150, 0, 0);
    Apply(second);
    ExpectPoint(curve->throughPoints.last(), {150, 0, 50, 0, 0});
    EXPECT_DOUBLE_EQ(Word(Lines(curve->WorkCode).last(), 'X'), 150);
    // The hole and then the curve, once each.
    EXPECT_EQ(top->LastActionRegenerations(), 2);
    first->Translation.setValue(-30, 0, 0);
    Apply(first);
    ExpectPoint(curve->throughPoints.first(), {-30, 0, 50, 0, 0});
}

TEST_F(CurveItems, InnerRotaryValuesKeepTheirShareOfTheWayBetweenTheEnds)
{
    VESK::CurveItem* curve = InsertCurve(second);
    Points points = curve->throughPoints;
    // A values of 0, 10, 30 and 40 put the inner points at 1/4 and 3/4 of the span; with the far
    // end at 80 these shares give 20 and 60.
    points[1][4] = 10;
    points[2][4] = 30;
    points[3][4] = 40;
    curve->SetThroughPoints(points);
    second->FifthAngle = 80;
    Apply(second);
    EXPECT_NEAR(curve->throughPoints[1][4], 20, 1e-3); // 3/4 of the old span from the end
    EXPECT_NEAR(curve->throughPoints[2][4], 60, 1e-3);
    EXPECT_NEAR(curve->throughPoints[3][4], 80, 1e-3);
    // x, y and z of inner points stay.
    EXPECT_NEAR(curve->throughPoints[1][2], points[1][2], 1e-6);
}

TEST_F(CurveItems, WithoutRotarySpansTheInnerPointsTakeTheNewEndsValues)
{
    VESK::CurveItem* curve = InsertCurve(second);
    // Both ends stood at C0, so the old span is zero and gives no share to divide by; the inner
    // points take the moved end's 30.
    second->FourthAngle = 30;
    Apply(second);
    for (int i = 1; i < 3; ++i)
        EXPECT_NEAR(curve->throughPoints[i][3], 30, 1e-3) << i;
}

TEST_F(CurveItems, TheSampleCountComesFromTheSettingsWithinItsBounds)
{
    VESK::CurveItem* curve = InsertCurve(second);
    const struct
    {
        const char* text;
        int lines;
        bool warned;
    } cases[] = {{"", 19, false},   {"5", 10, true},   {"-5", 10, true},
                 {"abc", 10, true}, {"31", 31, false}, {"10", 10, false}};
    // Lines are 3 * (count / 3) + 1 in whole numbers: 31 gives 31 and 10 gives 10. An empty
    // setting counts as 20 without a warning; 5, -5 and abc give 10 lines and a warning.
    for (const auto& c : cases) {
        ParaReader().Write("StatusPreProcessing/CurveSampleCount", c.text);
        LogCapture log;
        Apply(curve);
        EXPECT_EQ(Lines(curve->WorkCode).size(), c.lines) << c.text;
        EXPECT_EQ(log.ContainsWarning("CurveSampleCount"), c.warned) << c.text;
    }
    ParaReader().Write("StatusPreProcessing/CurveSampleCount", "2000000");
    LogCapture log;
    // Asking for the count alone avoids making a curve of 100000 samples to test the upper bound.
    EXPECT_EQ(VESK::CurveItem::SampleCount(), 100000);
    EXPECT_TRUE(log.ContainsWarning("CurveSampleCount"));
}

TEST_F(CurveItems, ADraggedPointMovesOnlyWhileTheCurveHasCode)
{
    VESK::CurveItem* curve = InsertCurve(second);
    curve->SetThroughPoint(1, SbVec3f(30, 40, 200));
    ExpectPoint(curve->throughPoints[1], {30, 40, 200, 0, 0});
    // Six lines per segment put through point 1 at index 6, where the second segment starts.
    EXPECT_DOUBLE_EQ(Word(Lines(curve->WorkCode)[6], 'Y'), 40); // the sample on the point
    const Points before = curve->throughPoints;
    curve->SetThroughPoint(4, SbVec3f(1, 1, 1));
    curve->SetThroughPoint(-1, SbVec3f(1, 1, 1));
    EXPECT_EQ(curve->throughPoints, before);
    // A curve whose last making failed takes no drag.
    curve->SetThroughPoints({before.first()});
    EXPECT_FALSE(curve->codeReady);
    // Index 0 exists, so it is the missing code and not the range that turns this drag away.
    curve->SetThroughPoint(0, SbVec3f(5, 5, 5));
    EXPECT_EQ(curve->throughPoints, Points{before.first()});
}

TEST_F(CurveItems, TooFewPointsFailWithTheMessageInsteadOfDividingByZero)
{
    VESK::CurveItem* curve = InsertCurve(second);
    prompts->Clear();
    // No points means no segments to share the samples among, so the making must stop before that
    // division.
    curve->SetThroughPoints({});
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().title, "Computer");
    EXPECT_TRUE(curve->IsoCode.isEmpty());
    EXPECT_FALSE(curve->IsChecked());
    EXPECT_EQ(curve->background(VESK::NameColumn).color(), QColor(255, 0, 0));
}

TEST_F(CurveItems, ACurveWithoutCheckedNeighboursKeepsItsOwnToolRecord)
{
    // Unchecked before the insertion, because the curve picks its tool and coordinate system from
    // checked neighbours when it is made.
    first->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    second->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    VESK::CurveItem* curve = InsertCurve(second);
    ASSERT_NE(curve->Tool, nullptr);
    EXPECT_EQ(curve->Tool, curve->OwnTool());
    EXPECT_EQ(curve->UserCoordiSystemId, -1);
    EXPECT_TRUE(curve->ToJsonObject().value("tool").isObject());
    curve->GetAnimationText(); // reaches the tool: must not fail
}

TEST_F(CurveItems, WithoutATopItemACurveNeitherReanchorsNorEndsTheProgram)
{
    LogCapture log;
    VESK::CurveItem loose;
    loose.Chain = top->GetChain();
    loose.throughPoints = {{0, 0, 0, 0, 0}, {1, 1, 1, 0, 0}};
    // Without a parent there are no neighbours to anchor to, so the two points must stay as they
    // are.
    loose.NeighbourEndsChanged();
    loose.doIt();
    EXPECT_FALSE(loose.codeReady);
    EXPECT_TRUE(loose.WorkCode.isEmpty());
    EXPECT_FALSE(loose.BuildCurve());
    EXPECT_EQ(loose.throughPoints.size(), 2);
}

TEST_F(CurveItems, AJobWithACurveReadsBackAsItWasSaved)
{
    VESK::CurveItem* curve = InsertCurve(second);
    curve->SetThroughPoint(1, SbVec3f(30, 40, 200));
    const QJsonObject saved = tree->Save();
    // The old tree goes with its items, so top, first, second and curve must not be used after
    // this; Top() finds the new ones.
    tree = std::make_unique<TreeWidgetManager>();
    tree->Load(saved, false);
    auto* read = dynamic_cast<VESK::CurveItem*>(Top()->child(1));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsChecked());
    EXPECT_EQ(read->throughPoints.size(), 4);
    ExpectPoint(read->throughPoints[1], {30, 40, 200, 0, 0});
    EXPECT_EQ(tree->Save(), saved);
}

TEST_F(CurveItems, ACurveReadWithoutAChainRunsOnItsTopItemsChain)
{
    auto* read = new VESK::CurveItem;
    // Inserted before Set, since the object names no chain and the top item's can only be found
    // from inside the tree.
    top->insertChild(1, read);
    read->Set(QJsonObject{{"itemName", "megerItem5"},
                          {"throughPoints", "G1 X0Y0Z50C0A0F7000\nG1 X9Y0Z60C0A0F7000\n"}});
    EXPECT_EQ(read->Chain, top->GetChain());
    ASSERT_EQ(read->throughPoints.size(), 2);
    EXPECT_EQ(read->throughPoints[1][0], 9);
}

TEST_F(CurveItems, AChainWithoutRotaryAxesWritesNoWordsForThem)
{
    // The curve takes its chain from its neighbours, so both holes change and are made again
    // before it is inserted.
    for (VESK::DrillItem* drill : {first, second}) {
        drill->Chain = "X->Y->W";
        Apply(drill);
    }
    VESK::CurveItem* curve = InsertCurve(second);
    EXPECT_EQ(curve->Chain, "X->Y->W");
    EXPECT_FALSE(curve->WorkCode.isEmpty());
    // QChar() is the null character, which would show a word written for an axis without a letter.
    EXPECT_FALSE(curve->WorkCode.contains(QChar()));
    const QString stored = curve->ToJsonObject().value("throughPoints").toString();
    EXPECT_FALSE(stored.contains(QChar()));
    EXPECT_TRUE(stored.startsWith("G1 X0.000Y0.000F")) << stored.toStdString();
}

} // namespace
