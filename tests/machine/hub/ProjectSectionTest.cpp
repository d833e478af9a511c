// The machine section of the project file (axes, fixtures, user coordinate systems) and the two
// machine resets.
#include "Axes.h"
#include "AxisBase.h"
#include "HubTestSupport.h"
#include "UserFixture.h"
#include "UserModelNode.h"
#include "WorkCoordinateSystem.h"
#include "userCoordinateSystem.h"

#include <Inventor/nodes/SoTranslation.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// X->Y->Z with a spindle on Z, an extra axis U (id 6) at the root, the part Table carrying G54
// and G55 at the root.
class ProjectSection : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        folder.Write("automaticFixtures/vice.xml",
                     "<config><clampNode><blockConfig/><clampConfig name=\"Vice\" "
                     "type=\"VICE\"/></clampNode></config>");
        const QString box = Box("unit", {0, 0, 0}, {1, 1, 1});
        const QString table = Box("table", {-100, -100, -300}, {100, 100, -200});
        // The reset test depends on these numbers: Z has home 5, U has home 40 but lower limit
        // -25, and Table has lower limit -3, so the position after a reset tells which value was
        // taken.
        TestMachineXml machine;
        machine.Set("machineParameters", Chains({"X->Y->Z", "U"}))
            .Set("numericalAxis",
                 "<numericalAxis>" + NumericalAxis("X", 1, "LINEAR", "1 0 0", "0 0 0", box) +
                     NumericalAxis("Y", 2, "LINEAR", "0 1 0", "0 0 0", box) +
                     NumericalAxis("Z", 3, "LINEAR", "0 0 1", "0 0 0", box, "5") +
                     NumericalAxis("U", 6, "LINEAR", "1 0 0", "0 0 0", box, "40", "-25") +
                     "</numericalAxis>")
            .Set("nonNumericalAxis",
                 "<nonNumericalAxis>" + Part("Table", "", table, "-3") + "</nonNumericalAxis>")
            .Set("spindle", "<spindle>" + Spindle("T1", "X->Y->Z") + "</spindle>")
            .Set("userCoordinateSystem", "<userCoordinateSystem>" + Wcs("G54", "Table", "0 0 0") +
                                             Wcs("G55", "", "500 0 0") +
                                             "</userCoordinateSystem>")
            .Set("collisionObjectList", CollisionList({{"Table", true}}))
            .Set("userFixtureList", "<userFixtureList/>");
        hub = Build(machine);
    }

    double Value(const char* axis) { return hub->FindAxis(axis)->GetCurrentValue(); }

    QStringList SystemNames(const char* wcs)
    {
        QStringList names;
        for (userCoordinateSystem* ucs : hub->FindWorkCoordinateSystem(wcs)->ucsList)
            names << ucs->name;
        return names;
    }

    MotionNodeManager* hub = nullptr;
};

// An axis or part is keyed by its path from the root, as X->Y->Z, so it is found again by its
// place in the chain. QJsonObject keeps its keys sorted, which gives the order expected here, not
// the order of saving.
TEST_F(ProjectSection, SavesOneKeyPerAxisPathAndPerCoordinateSystem)
{
    ASSERT_TRUE(hub->FindAxis("Y")->addFixture("automaticFixtures/vice.xml", 0));
    const QJsonObject section = hub->SaveToJson();
    EXPECT_EQ(section.keys(),
              QStringList({"G54", "G55", "Table", "U", "X", "X->Y", "X->Y->Z"}));
    const QString fixture = getUniquelyIdentifies::getInstance()->userFixtureNamePrefix + "0";
    EXPECT_TRUE(section.value("X->Y").toObject().contains(fixture));
    EXPECT_EQ(section.value("X->Y").toObject().value(fixture).toObject().value("type"), "VICE");
    // A fixture is saved with the axis that carries it and not with the axis above.
    EXPECT_FALSE(section.value("X").toObject().contains(fixture));
    EXPECT_EQ(section.value("G54").toObject().keys(), QStringList({Ucs(0)}));
}

// After the save, positions, fixtures and systems are changed before the load; otherwise a load
// that does nothing would pass as well.
TEST_F(ProjectSection, ReadingTheSectionBackRestoresTransformsFixturesAndSystems)
{
    hub->FindAxis("Y")->addFixture("automaticFixtures/vice.xml", 0);
    hub->reciveAdjustmentString("G1 X12 Y-7 Z3.5");
    WorkCoordinateSystem* g54 = hub->FindWorkCoordinateSystem("G54");
    g54->AddUserCoordinateSystem();
    g54->AddUserCoordinateSystem();
    g54->ucsList[1]->moveTranslation->translation = SbVec3f(1, 2, 3);
    const QJsonObject section = hub->SaveToJson();

    hub->reciveAdjustmentString("G1 X50 Y50 Z50");
    hub->FindAxis("Y")->RemoveAllFixtures();
    hub->ResetMachine(true, false);
    EXPECT_EQ(SystemNames("G54"), QStringList({Ucs(0)}));

    // Through text, as the project file stores it.
    hub->LoadFromJson(QJsonDocument::fromJson(QJsonDocument(section).toJson()).object(), false);
    EXPECT_NEAR(Value("X"), 12, 1e-4);
    EXPECT_NEAR(Value("Y"), -7, 1e-4);
    EXPECT_NEAR(Value("Z"), 3.5, 1e-4);
    EXPECT_EQ(hub->FindAxis("Y")->CollectFixtures().size(), 1);
    EXPECT_EQ(SystemNames("G54"), QStringList({Ucs(0), Ucs(1), Ucs(2)}));
    EXPECT_EQ(hub->GetUserCoordinateOffsets("G54").value(1), SbVec3f(1, 2, 3));
    EXPECT_EQ(SystemNames("G55"), QStringList({Ucs(0)}));
}

// The fixture maker of the fixture layer, except that it cannot build the fixture of
// vice.xml: a fixture file found by its type that still gives no fixture.
SoNode* MakerRefusingTheVice(AxisBase* owner, const QString& path, const QJsonObject& entry)
{
    if (QFileInfo(path).fileName() == QLatin1String("vice.xml"))
        return nullptr;
    return UserFixture::MakeFromFile(owner, path, entry);
}

// Y carries a vice and a plate, Table a plate. The maker refuses the vice during the load, and the
// loss has to stay with that one entry: one warning, while the other fixtures, the positions and
// the systems are read.
TEST_F(ProjectSection, AFixtureThatCannotBeRebuiltIsSkippedAndTheRestIsRead)
{
    folder.Write("automaticFixtures/plate.xml",
                 "<config><clampNode><blockConfig/><clampConfig name=\"Plate\" "
                 "type=\"PLATE\"/></clampNode></config>");
    ASSERT_TRUE(hub->FindAxis("Y")->addFixture("automaticFixtures/vice.xml", 0));
    ASSERT_TRUE(hub->FindAxis("Y")->addFixture("automaticFixtures/plate.xml", 0));
    ASSERT_TRUE(hub->FindAxis("Table")->addFixture("automaticFixtures/plate.xml", 0));
    hub->reciveAdjustmentString("G1 X12 Y-7 Z3.5");
    hub->FindWorkCoordinateSystem("G54")->AddUserCoordinateSystem();
    const QJsonObject section = hub->SaveToJson();
    ASSERT_EQ(section.value("X->Y").toObject().size(), 3); // the transform and two fixtures

    hub->reciveAdjustmentString("G1 X50 Y50 Z50");
    hub->ResetMachine(true, false);
    // Cleared after the setup and the reset, so the messages counted below come from the load
    // alone.
    log.Clear();
    prompts->Clear();
    // The maker is a static setting of AxisBase, not one of this hub. The usual one is put back
    // before the first check, as a failing ASSERT leaves the test at once and would carry the
    // refusing maker into the tests that follow.
    AxisBase::SetFixtureMaker(&MakerRefusingTheVice);
    hub->LoadFromJson(QJsonDocument::fromJson(QJsonDocument(section).toJson()).object(), false);
    UserFixture::InstallFixtureMaker();

    EXPECT_TRUE(log.ContainsWarning("could not rebuild the fixture of"));
    EXPECT_EQ(log.Count("could not rebuild the fixture of"), 1);
    EXPECT_TRUE(log.ContainsWarning(folder.FilePath("automaticFixtures/vice.xml")));
    // The file was found: the user is not told that its type is unknown.
    EXPECT_TRUE(prompts->Requests().empty());
    // Y keeps its other fixture, under the first free name; the table its own.
    const QVector<SoNode*> onY = hub->FindAxis("Y")->CollectFixtures();
    ASSERT_EQ(onY.size(), 1);
    EXPECT_EQ(dynamic_cast<UserFixture*>(onY.first())->clamp->type, "PLATE");
    EXPECT_STREQ(
        onY.first()->getName().getString(),
        (getUniquelyIdentifies::getInstance()->userFixtureNamePrefix + "0").toUtf8().constData());
    EXPECT_EQ(hub->FindAxis("Table")->CollectFixtures().size(), 1);
    EXPECT_NEAR(Value("X"), 12, 1e-4);
    EXPECT_NEAR(Value("Y"), -7, 1e-4);
    EXPECT_NEAR(Value("Z"), 3.5, 1e-4);
    EXPECT_EQ(SystemNames("G54"), QStringList({Ucs(0), Ucs(1)}));
    EXPECT_EQ(SystemNames("G55"), QStringList({Ucs(0)}));
}

TEST_F(ProjectSection, AWorkPieceComesBackAndJoinsItsChainsCollisionEntry)
{
    userCoordinateSystem* ucs = hub->FindWorkCoordinateSystem("G54")->ucsList.first();
    // Coin counts references: addChild takes the one that keeps the piece alive, so nothing here
    // deletes it.
    auto* piece = new UserModelNode;
    piece->setName("userModel0");
    piece->ReplaceModel(folder.FilePath(Box("piece", {0, 0, -200}, {10, 10, -190})));
    ucs->addChild(piece);
    // A Coin node does not know its parent, so the link upwards is set by hand besides addChild.
    piece->setParentNode(ucs);
    // The piece was put in by hand, so the collision entries are brought up to date here. G54
    // hangs on Table, which brings the piece into Table's entry: table and piece make 2.
    hub->UpdateCollisionObject({});
    const int withPiece = hub->GetCollisionMap().value("Table").size();
    ASSERT_EQ(withPiece, 2);
    const QJsonObject section = hub->SaveToJson();

    hub->ResetMachine(true, false);
    EXPECT_EQ(hub->GetCollisionMap().value("Table").size(), 1);
    hub->LoadFromJson(section, false);
    // The test makes no UpdateCollisionObject call after the load, so the load itself has to bring
    // the entries up to date.
    EXPECT_EQ(hub->GetCollisionMap().value("Table").size(), withPiece);
    userCoordinateSystem* restored = hub->FindWorkCoordinateSystem("G54")->ucsList.first();
    ASSERT_EQ(restored->models.size(), 1);
    EXPECT_EQ(static_cast<UserModelNode*>(restored->models.first())->NodeName(), "userModel0");
}

TEST_F(ProjectSection, KeysThatFindNoAxisAreSkipped)
{
    QJsonObject moved;
    // The translation stands in the last row of the matrix, so Y would go to 77 if one of the keys
    // were taken for it. They are a path with an empty step, one that starts at an unknown axis,
    // and an empty one; the first two even end in Y.
    moved.insert("transform", "1 0 0 0 0 1 0 0 0 0 1 0 0 77 0 1");
    const QJsonObject section{{"X->->Y", moved}, {"Q->Y", moved}, {"", moved}};
    hub->LoadFromJson(section, false);
    EXPECT_DOUBLE_EQ(Value("Y"), 0);
}

// A position no machine can reach (-1e30, or beyond the float range, which Coin reads as 0
// itself) would put the machine out of sight and overflow the panels' slider steps: each such
// number counts as 0, with a warning; the rest of the section is read as written.
TEST_F(ProjectSection, PositionsBeyondAnyMachineCountAsZero)
{
    // The limit is met from both sides: -1000001 counts as 0 with a warning, -999999 is kept. 1e39
    // does not fit a float and arrives as 0 already, so there is nothing to warn about.
    const struct
    {
        const char* translation;
        float expectedY;
        bool warned;
    } cases[] = {{"0 -1e30 0", 0, true},
                 {"0 1e39 0", 0, false},
                 {"0 -1000001 0", 0, true},
                 {"0 -999999 0", -999999, false},
                 {"0 -7 0", -7, false}};
    for (const auto& c : cases) {
        log.Clear();
        hub->ResetMachine(true, false);
        const QString matrix = QStringLiteral("1 0 0 0 0 1 0 0 0 0 1 0 %1 1").arg(c.translation);
        QJsonObject g54;
        // The origin is the same in each pass, and its middle number alone is out of range, so the
        // result (5, 0, 6) shows that the numbers are judged singly.
        g54.insert(Ucs(0), QJsonObject{{"name", Ucs(0)}, {"moveTranslation", "5 -1e30 6"}});
        const QJsonObject section{
            {"X->Y", QJsonObject{{"transform", matrix}}},
            {"X", QJsonObject{{"transform", "1 0 0 0 0 1 0 0 0 0 1 0 12 0 0 1"}}},
            {"G54", g54}};
        hub->LoadFromJson(section, false);
        EXPECT_NEAR(Value("Y"), c.expectedY, 1e-3) << c.translation;
        EXPECT_NEAR(Value("X"), 12, 1e-4) << c.translation;
        EXPECT_EQ(log.ContainsWarning("numbers in its transform in the project"), c.warned)
            << c.translation;
        EXPECT_TRUE(log.ContainsWarning("has an origin in the project"));
        EXPECT_EQ(hub->GetUserCoordinateOffsets("G54").value(0), SbVec3f(5, 0, 6));
        // The machine stays where it can be seen, and its panel can show it.
        const fcl::Transform3f world = hub->FindAxis("Z")->GetWorldTransform();
        // Even the largest position kept in these cases, close to 1e6, stays inside this bound; a
        // stray 1e30 in the chain would not.
        EXPECT_LT(world.translation().norm(), 2e6f) << c.translation;
        AxisBase* y = hub->FindAxis("Y");
        y->UpdateOperationWidget();
        // The expected slider place is the position in steps, held within the slider's ends. clamp
        // needs its type spelled out, since steps is a long and the ends are ints.
        const long steps = std::lround(c.expectedY / y->sliderStep);
        EXPECT_EQ(y->positionSlider->value(), std::clamp<long>(steps, y->positionSlider->minimum(),
                                                               y->positionSlider->maximum()))
            << c.translation;
    }
}

// The older layout keeps the systems as arrays under the names Y and V. UCS7 gives number 7, and
// its missing third coordinate counts as 0; UCS7a gives no number, so that system takes the free
// 0.
TEST_F(ProjectSection, TheOlderLayoutFillsG54AndG55FromYAndV)
{
    const QJsonArray g54{QJsonObject{{"name", "UCS7"}, {"moveTranslation", "1 2"}},
                         QJsonObject{{"name", "UCS7a"}, {"moveTranslation", "4 5 6"}}};
    const QJsonArray g55{QJsonObject{{"name", "none"}, {"moveTranslation", ""}}};
    QJsonObject moved;
    moved.insert("transform", "1 0 0 0 0 1 0 0 0 0 1 0 9 0 0 1");
    const QJsonObject section{{"Y", QJsonObject{{"coordinate", g54}}},
                              {"V", QJsonObject{{"coordinate", g55}}},
                              {"X", moved}};
    hub->LoadFromJson(section, true);
    const QMap<int, SbVec3f> offsets = hub->GetUserCoordinateOffsets("G54");
    EXPECT_EQ(offsets.keys(), QList<int>({0, 7}));
    EXPECT_EQ(offsets.value(7), SbVec3f(1, 2, 0));
    EXPECT_EQ(offsets.value(0), SbVec3f(4, 5, 6));
    EXPECT_EQ(hub->GetUserCoordinateOffsets("G55").keys(), QList<int>({0}));
    EXPECT_DOUBLE_EQ(Value("X"), 0); // axis keys of the older layout are not read
}

// The two flags work apart: the second sends the numerical axes back, the first the parts and the
// coordinate systems. Table is therefore checked after both calls: still at 5 after the first, at
// -3 after the second.
TEST_F(ProjectSection, ResetsPutTheMachineBack)
{
    AxisBase* table = hub->FindAxis("Table");
    table->SetPosition(5);
    hub->reciveAdjustmentString("G1 X10 Z1 U3");
    hub->ResetMachine(false, true);
    EXPECT_DOUBLE_EQ(Value("X"), 0);
    EXPECT_DOUBLE_EQ(Value("Z"), 5);   // its home position
    EXPECT_DOUBLE_EQ(Value("U"), -25); // an axis of id 6 goes to its lower limit
    EXPECT_DOUBLE_EQ(table->GetCurrentValue(), 5); // parts are left where they are

    WorkCoordinateSystem* g54 = hub->FindWorkCoordinateSystem("G54");
    g54->AddUserCoordinateSystem();
    g54->AddUserCoordinateSystem();
    hub->FindAxis("Y")->addFixture("automaticFixtures/vice.xml", 0);
    hub->ResetMachine(true, false);
    EXPECT_DOUBLE_EQ(table->GetCurrentValue(), -3); // a part goes to its lower limit
    EXPECT_EQ(SystemNames("G54"), QStringList({Ucs(0)}));
    EXPECT_EQ(hub->GetUserCoordinateOffsets("G54").value(0), SbVec3f(0, 0, 0));
    EXPECT_TRUE(hub->FindAxis("X")->CollectFixtures().isEmpty());
}

TEST_F(ProjectSection, SystemsAreReadInKeyOrderAndNeverLeftWithout)
{
    WorkCoordinateSystem* g54 = hub->FindWorkCoordinateSystem("G54");
    // A QJsonObject sorts its keys as text, so UCS10 comes before UCS2 whatever the order written
    // here. The number still goes with its system: 10 finds the offset 0 0 10.
    const QJsonObject section{
        {"UCS2", QJsonObject{{"id", 2}, {"name", "UCS2"}, {"moveTranslation", "0 0 2"}}},
        {"UCS10", QJsonObject{{"id", 10}, {"name", "UCS10"}, {"moveTranslation", "0 0 10"}}},
        {"UCS1", QJsonObject{{"id", 1}, {"name", "UCS1"}, {"moveTranslation", "0 0 1"}}}};
    g54->fromJson(section);
    EXPECT_EQ(SystemNames("G54"), QStringList({"UCS1", "UCS10", "UCS2"}));
    EXPECT_EQ(g54->getUcsTranslations().value(10), SbVec3f(0, 0, 10));

    // An empty older array leaves the three systems as they are. An empty object replaces them,
    // and one system is made in their place; the tests above rely on that when they take
    // ucsList.first() unchecked.
    g54->fromOldJson(QJsonArray());
    EXPECT_EQ(SystemNames("G54"), QStringList({"UCS1", "UCS10", "UCS2"}));

    g54->fromJson(QJsonObject());
    EXPECT_EQ(g54->ucsList.size(), 1);
}

// A section read and saved again must read back to itself, without complaints in the log:
// a project the program wrote never loses anything more on its next load.
struct RoundTripCase
{
    const char* name;
    const char* section; // JSON text as in the project file
    // Layout of the first load; the second load reads what SaveToJson wrote and so uses the newer
    // one.
    bool older;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTripCase; without it, a failure would print the raw bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.name;
}

class SectionRoundTrip : public ProjectSection, public ::testing::WithParamInterface<RoundTripCase>
{
};

// The first load may drop or complete parts of the input, so the second result is compared with
// the saved form and not with the input.
TEST_P(SectionRoundTrip, ASavedSectionReadsBackToItself)
{
    const RoundTripCase& c = GetParam();
    const QJsonDocument input = QJsonDocument::fromJson(c.section);
    ASSERT_TRUE(input.isObject());
    hub->LoadFromJson(input.object(), c.older);
    const QJsonObject saved = hub->SaveToJson();

    // Complaints about the hand-written input are dropped here; those about the program's own
    // output count.
    log.Clear();
    hub->LoadFromJson(QJsonDocument::fromJson(QJsonDocument(saved).toJson()).object(), false);
    EXPECT_EQ(hub->SaveToJson(), saved);
    EXPECT_FALSE(log.Contains("does not fit")) << log.Messages().join('\n').toStdString();
}

// The last argument makes each case name part of the test name, so the names must be unique and
// made of letters, digits or underscores. The cases hold values that are hard to write back
// unchanged: pieces without a mesh, and an origin of 1e39, -0 and nan.
INSTANTIATE_TEST_SUITE_P(
    Sections, SectionRoundTrip,
    ::testing::Values(
        RoundTripCase{"OlderPieceWithoutMesh",
                      R"({"Y": {"coordinate": [{"name": "UCS0", "modelArray": [{}]}]}})", true},
        RoundTripCase{"OlderOriginNotFinite",
                      R"({"Y": {"coordinate": [{"name": "UCS3",
                          "moveTranslation": "1e39 -0 nan"}]}})",
                      true},
        RoundTripCase{"PieceWithoutMesh",
                      R"({"G54": {"UCS0": {"name": "UCS0",
                          "modelObject": {"userModel0": {"name": "userModel0"}}}}})",
                      false}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

} // namespace
