// The order in which the machine check tests its pairs decides which contact it reports.
#include "CollisionPairList.h"
#include "CollisionObjectBuilder.h"
#include "CoinInit.h"
#include "TestMeshes.h"

#include <gtest/gtest.h>

#include <QVector>

#include <map>
#include <memory>
#include <vector>

namespace {

// Each test labels its bodies through Object and reads the built list back as text such as "x1-b",
// so an expected order is a plain list of names.
class PairOrder : public ::testing::Test
{
protected:
    void SetUp() override { SharedMethods::InitCoinDatabase(); }

    // A unit box at x (so that boxes apart never touch).
    fcl::CollisionObjectf* Object(const char* name, float x = 0)
    {
        QVector<SbVec3f> vertices;
        QVector<int> indices;
        for (const TestMeshes::Triangle& t : TestMeshes::Box({x, 0, 0}, {x + 1, 1, 1})) {
            for (const TestMeshes::Point& p : t) {
                // The index is taken before the vertex is appended, so it equals that vertex's
                // position. Corners are not shared: the first triangle gives 0 1 2 -1, the next 3
                // 4 5 -1.
                indices << vertices.size();
                vertices << SbVec3f(p[0], p[1], p[2]);
            }
            indices << -1;
        }
        // The fixture holds the owning pointer. Entries and pairs carry only the raw one, which
        // stays valid until the test ends.
        objects.push_back(CollisionObjectBuilder::createCollisionObject(
            vertices, indices, SbName(name), fcl::Transform3f::Identity()));
        names[objects.back().get()] = name;
        return objects.back().get();
    }

    QStringList Order(const CollisionPairList& list)
    {
        QStringList order;
        for (const CollisionPairList::Pair& pair : list.Pairs())
            order << names[pair.a] + "-" + names[pair.b];
        return order;
    }

    std::vector<CollisionObjectPtr> objects;
    std::map<fcl::CollisionObjectf*, QString> names;
};

TEST_F(PairOrder, ToolSideAgainstTheRestThenToolSidesAmongThemselves)
{
    CollisionEntries entries;
    // The null between the two bodies must yield no pair.
    entries["X"] = {Object("x1"), nullptr, Object("x2")};
    entries["Base"] = {Object("b")};
    entries["Table"] = {Object("t")};
    entries["U"] = {Object("u")};
    CollisionPairList list;
    list.Build(entries, {"X", "U"});
    // Chains go in key order, not in the order of the roots given: U comes before X. Within a
    // chain the other side is the outer loop, so x1 and x2 both meet b before either meets t.
    EXPECT_EQ(Order(list), QStringList({"u-b", "u-t", "x1-b", "x2-b", "x1-t", "x2-t", "u-x1",
                                        "u-x2"}));
}

TEST_F(PairOrder, EveryTwoOfThreeToolSideChainsAreTested)
{
    CollisionEntries entries;
    entries["A"] = {Object("a")};
    entries["B"] = {Object("b")};
    entries["C"] = {Object("c")};
    CollisionPairList list;
    list.Build(entries, {"A", "B", "C"});
    // The middle chain meets both others too.
    EXPECT_EQ(Order(list), QStringList({"a-b", "a-c", "b-c"}));
}

TEST_F(PairOrder, TheOtherSideIsNeverTestedAgainstItself)
{
    CollisionEntries entries;
    entries["Base"] = {Object("b")};
    entries["Table"] = {Object("t")};
    CollisionPairList list;
    // The root X has no entry here, so the tool side is empty, and b and t are not paired with
    // each other.
    list.Build(entries, {"X"});
    EXPECT_TRUE(list.Pairs().empty());
}

TEST_F(PairOrder, FirstContactSkipsPairsWhoseBoxesAreApartAndStopsAtTheFirstHit)
{
    CollisionEntries entries;
    entries["X"] = {Object("x", 0)};
    entries["Far"] = {Object("far", 10)};
    entries["Near1"] = {Object("near1", 0.5f)};
    entries["Near2"] = {Object("near2", 0.5f)};
    CollisionPairList list;
    list.Build(entries, {"X"});
    QStringList asked;
    const CollisionPairList::Pair* hit =
        list.FirstContact([&](fcl::CollisionObjectf* a, fcl::CollisionObjectf* b) {
            // Far sorts before Near1 but spans 10 to 11 against 0 to 1, so its absence here shows
            // that it was skipped, not just unreached. Near2 overlaps as well, but the true
            // returned for near1 ends the search.
            asked << names[a] + "-" + names[b];
            return true;
        });
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(names[hit->b], "near1");
    EXPECT_EQ(asked, QStringList({"x-near1"}));
}

} // namespace
