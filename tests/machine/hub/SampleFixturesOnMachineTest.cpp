// The sample machine as a process engineer finds it: the vice on the table, a work piece placed
// in it by the automatic placement (the job regenerated once), and an NC line that drives the
// head into the vice is reported as a contact of both bodies, coloured red.
#include "AxisBase.h"
#include "HubTestSupport.h"
#include "JobTopItem.h"
#include "SpindleNode.h"
#include "UserFixture.h"
#include "UserFixtureBlock.h"
#include "UserModelNode.h"
#include "WorkCoordinateSystem.h"
#include "userCoordinateSystem.h"

#include <Inventor/nodes/SoMaterial.h>

namespace {

class CountingTopItem : public JobTopItem
{
public:
    QString GetWorkCoordinateSystemName() const override { return QStringLiteral("G54"); }
    void RegenerateAllItems() override { ++regenerations; }
    int regenerations = 0;
};

class SampleFixtures : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        folder.CopyFromRepo("automaticFixtures");
        hub = BuildSample("GantryAC5.xml");
        hub->AddTopItem(&job);
        table = hub->FindAxis("Table");
    }
    void TearDown() override
    {
        if (hub)
            hub->RemoveTopItem(&job);
        HubTest::TearDown();
    }

    UserFixture* Vice() const
    {
        const QVector<SoNode*> fixtures = table->CollectFixtures();
        return fixtures.size() == 1 ? dynamic_cast<UserFixture*>(fixtures.first()) : nullptr;
    }

    // A 150 x 80 x 70 work piece of G54, put down between the jaws right of the stop.
    UserModelNode* PlacePiece()
    {
        userCoordinateSystem* ucs = hub->FindWorkCoordinateSystem("G54")->ucsList.first();
        UserModelNode* piece =
            ucs->AddWorkPiece(folder.FilePath(Box("block", {0, 0, 0}, {150, 80, 70})));
        ucs->setTranslation(SbVec3f(132, 40.5f, 60));
        job.regenerations = 0;
        table->AutoTransformFixtures();
        return piece;
    }

    static bool Red(const SbColor& colour) { return colour == SbColor(1, 0, 0); }

    MotionNodeManager* hub = nullptr;
    AxisBase* table = nullptr;
    CountingTopItem job;
};

} // namespace

TEST_F(SampleFixtures, TheViceStandsOnTheTableAndTakesPartInTheCheck)
{
    UserFixture* vice = Vice();
    ASSERT_NE(vice, nullptr);
    EXPECT_EQ(vice->clamp->type, "MachineVice");
    EXPECT_EQ(
        vice->getNodeNamePath(),
        (QStringList{"Table", getUniquelyIdentifies::getInstance()->userFixtureNamePrefix + "0"}));
    const QVector<fcl::CollisionObjectf*> entry = hub->GetCollisionMap().value("Table");
    for (fcl::CollisionObjectf* object : vice->GetAttachmentCollisionObjects())
        EXPECT_TRUE(entry.contains(object));
    EXPECT_EQ(vice->GetAttachmentCollisionObjects().size(), 4);
}

TEST_F(SampleFixtures, AutomaticPlacementClampsTheWorkPieceAndRegeneratesOnce)
{
    UserModelNode* piece = PlacePiece();
    ASSERT_NE(piece, nullptr);
    userCoordinateSystem* ucs = hub->FindWorkCoordinateSystem("G54")->ucsList.first();
    EXPECT_GT(ucs->Origin()[0], 20.0f);
    EXPECT_LE(ucs->Origin()[0], 20.45f);
    const double jaw = Vice()->findBlock("SlidingJaw")->position;
    EXPECT_GE(160 - jaw, 120.5);
    EXPECT_LE(160 - jaw, 121.0);
    EXPECT_EQ(job.regenerations, 1);
    // The placed piece is in the table's entry at its new place.
    EXPECT_TRUE(hub->GetCollisionMap().value("Table").contains(piece->collisionObject.get()));
    EXPECT_NEAR(piece->collisionObject->getTranslation().x(), ucs->Origin()[0], 1e-3);
}

TEST_F(SampleFixtures, ALineIntoTheViceMarksHeadAndViceRed)
{
    PlacePiece();
    // The head right of the work piece, over the fixed jaw's far end, then down to the jaw.
    hub->reciveAdjustmentString("G1 X530 Y370 Z-850 C0 A0");
    const QVector<SoNode*> marked = hub->GetCollidedNodes();
    ASSERT_EQ(marked.size(), 2);
    UserFixtureBlock* block = nullptr;
    AxisBase* head = nullptr;
    for (SoNode* node : marked) {
        if (auto* b = dynamic_cast<UserFixtureBlock*>(node))
            block = b;
        else if (auto* a = dynamic_cast<AxisBase*>(node))
            head = a;
        else if (auto* s = dynamic_cast<SpindleNode*>(node))
            head = s->parentAxis;
    }
    ASSERT_NE(block, nullptr);
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(Red(block->material->diffuseColor[0]));
    EXPECT_TRUE(Red(head->material->diffuseColor[0]));

    // Back up: nothing is marked any more.
    hub->reciveAdjustmentString("G1 X530 Y370 Z0 C0 A0");
    EXPECT_TRUE(hub->GetCollidedNodes().isEmpty());
    EXPECT_FALSE(Red(block->material->diffuseColor[0]));
}
