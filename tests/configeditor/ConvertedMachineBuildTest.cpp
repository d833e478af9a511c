// An older description converted and saved by the editor is a machine the program builds: every
// axis and part with the mesh converted for it, along the converted chains, the spindles on their
// axis and the two coordinate systems.
#include "AxisBase.h"
#include "CoinInit.h"
#include "EditorTestSupport.h"
#include "HubProcessObjects.h"
#include "SpindleNode.h"

#include <fcl/narrowphase/collision_object.h>

namespace {

class ConvertedMachineTest : public EditorTest
{
protected:
    ConvertedMachineTest()
    {
        folder.CopyFromRepo(QStringLiteral("data"));
        SharedMethods::InitCoinDatabase();
        DropHubProcessObjects();
    }
    ~ConvertedMachineTest() override { DropHubProcessObjects(); }
};

// The extent along x, y and z of the collision objects of a body and of what it carries.
fcl::Vector3f extent(AxisBase* axis)
{
    fcl::AABBf box;
    bool first = true;
    for (fcl::CollisionObjectf* object : axis->GetCollisionObjects()) {
        object->computeAABB();
        box = first ? object->getAABB() : box + object->getAABB();
        first = false;
    }
    return box.max_ - box.min_;
}

} // namespace

TEST_F(ConvertedMachineTest, TheConvertedOlderMachineBuildsWithEveryMesh)
{
    const QString path = TestData("olderLayout/m1.rev.xml");
    Build().LoadConfig(path);
    ASSERT_TRUE(editor->SaveConfig());
    editor.reset();
    prompts->Clear();

    ConfigReader::getInstance()->SetConfig(path);
    ASSERT_TRUE(ConfigReader::getInstance()->IsValid());
    MotionNodeManager* hub = MotionNodeManager::getInstance();
    for (const char* name : {"X", "Y", "V", "Z", "C", "A", "clampL", "clampR", "base"}) {
        AxisBase* axis = hub->FindAxis(QLatin1String(name));
        ASSERT_NE(axis, nullptr) << name;
        EXPECT_FALSE(axis->GetCollisionObjects().isEmpty()) << name;
    }
    // The bodies that carry nothing show the box that was embedded for them.
    const std::pair<const char*, fcl::Vector3f> leaves[] = {
        {"A", {60, 60, 50}},
        {"clampL", {100, 100, 80}},
        {"clampR", {100, 100, 80}},
        {"base", {1200, 800, 200}},
    };
    for (const auto& leaf : leaves) {
        const fcl::Vector3f size = extent(hub->FindAxis(QLatin1String(leaf.first)));
        EXPECT_TRUE(size.isApprox(leaf.second, 1e-3f)) << leaf.first << ": " << size.transpose();
    }
    // Along the converted chains, the parts under Y and V.
    EXPECT_EQ(hub->FindAxis("A")->GetNodeNamePath(), QStringList({"X", "Y", "Z", "C", "A"}));
    EXPECT_EQ(hub->FindAxis("clampR")->GetNodeNamePath(), QStringList({"X", "V", "clampR"}));
    ASSERT_EQ(hub->GetSpindles().size(), 2);
    EXPECT_EQ(hub->GetSpindles()[0]->Name(), QStringLiteral("T1"));
    // The fixture rows the conversion made name no fixture file: nothing asks for one.
    for (const RecordingPrompts::Asked& asked : prompts->Requests())
        EXPECT_NE(asked.kind, QStringLiteral("open")) << asked.title.toStdString();
}
