/*
 * Checks the path from mesh data to a collision answer: revolving a profile into triangles,
 * turning face sets or lists into collision objects, placing them and asking whether they touch.
 * The revolving and index tests need no scene; the others run on the scene fixture and read its
 * log when building fails. Poses are mostly written as Coin matrices and converted before they are
 * placed, so the two matrix conventions are tested together. The last test compares the builder's
 * own box hierarchy with the one FCL makes, over many poses.
 */
#include "CollisionObjectBuilder.h"
#include "SceneTestSupport.h"
#include "SharedMethods.h"

#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoVertexProperty.h>


namespace {

// Asks for one contact at most and no contact details, which is enough for a yes or no. The result
// is new on each call because FCL adds contacts to whatever a result already holds.
bool collide(fcl::CollisionObjectf* a, fcl::CollisionObjectf* b)
{
    fcl::CollisionRequestf request(1, false);
    fcl::CollisionResultf result;
    return CollisionObjectBuilder::Collide(a, b, request, result);
}

// Coin multiplies row vectors from the left, so in a product of these matrices the left one acts
// first.
SbMatrix coinTranslation(float x, float y, float z)
{
    SbMatrix m;
    m.setTranslate(SbVec3f(x, y, z));
    return m;
}

// SbRotation takes radians and turns by the right-hand rule: +90 about Z carries +X to +Y.
SbMatrix coinRotation(const SbVec3f& axis, float degrees)
{
    SbMatrix m;
    m.setRotate(SbRotation(axis, degrees * float(M_PI) / 180.0f));
    return m;
}

class Builder : public SceneTest
{
};

} // namespace

TEST(CreateRevolvedMesh, CountsPerProfileLength)
{
    // A ring has 19 vertices, at 0 to 360 degrees in steps of 20, and two neighbouring rings are
    // joined by 18 quads of two triangles. Three points give 57 vertices, 72 triangles and 288
    // indices; a single point gives a ring without triangles, and none gives nothing.
    for (int points : {0, 1, 2, 3, 7}) {
        QVector<SbVec3f> profile;
        for (int i = 0; i < points; ++i)
            profile << SbVec3f(1.0f + i, 0, float(i));
        // Both lists start with old contents, which must be replaced and not appended to.
        QVector<SbVec3f> vertices{SbVec3f(9, 9, 9)};
        QVector<int> indices{1, 2, 3};
        CreateRevolvedMesh(profile, vertices, indices);
        EXPECT_EQ(vertices.size(), 19 * points) << points;
        const int triangles = points > 1 ? 2 * 18 * (points - 1) : 0;
        EXPECT_EQ(indices.size(), 4 * triangles) << points;
        // Every fourth index is the end marker -1; the others must name an existing vertex.
        for (int i = 0; i < indices.size(); ++i)
            ASSERT_TRUE(i % 4 == 3 ? indices[i] == -1 : indices[i] >= 0 && indices[i] < 19 * points);
    }
}

TEST(CreateRevolvedMesh, RingsCloseAndTheSolidShrinksOnePercentAboutItsCentroid)
{
    // Each ring holds 0 degrees twice (0 and 360), so the centroid lies at x = 10 / 19.
    const QVector<SbVec3f> profile{SbVec3f(10, 0, 0), SbVec3f(10, 0, 10)};
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    CreateRevolvedMesh(profile, vertices, indices);
    // Vertices 0 and 18 of a ring are the same point reached at 0 and 360 degrees, equal only up
    // to rounding.
    for (int ring = 0; ring < 2; ++ring)
        EXPECT_TRUE(vertices[ring * 19].equals(vertices[ring * 19 + 18], 1e-4f));
    // The vertices from 0 to 340 degrees cancel out in x, which leaves the repeated one: 10 shared
    // among 19.
    const double cx = 10.0 / 19.0;
    // About 0.526 + 0.99 * 9.474 = 9.905. In z the centroid is at 5, so the rings move from 0 to
    // 0.05 and from 10 to 9.95.
    EXPECT_NEAR(vertices[0][0], cx + 0.99 * (10 - cx), 1e-4);
    EXPECT_NEAR(vertices[0][2], 0.05, 1e-4);
    EXPECT_NEAR(vertices[19][2], 9.95, 1e-4);
    // 90 degrees lies between the steps at 80 and 100; step 9 is 180 degrees.
    EXPECT_NEAR(vertices[9][0], cx + 0.99 * (-10 - cx), 1e-4);
    EXPECT_NEAR(vertices[9][1], 0, 1e-4);
}

TEST_F(Builder, FaceSetWithTwoTrianglesGivesTwoTriangles)
{
    // The triangles share the edge between corners 1 and 2, and the model keeps four vertices
    // instead of copying three per triangle.
    const QVector<SbVec3f> vertices{SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0),
                                    SbVec3f(1, 1, 0)};
    SoIndexedFaceSet* faceSet = SharedMethods::CreateIndexedFaceSet(
        vertices, {0, 1, 2, -1, 1, 3, 2, -1}, SbName("plate"));
    faceSet->ref();
    CollisionObjectPtr object = CollisionObjectBuilder::createCollisionObject(
        faceSet, SbName("plate"), fcl::Transform3f::Identity());
    ASSERT_TRUE(object);
    // The cast is unchecked; it relies on the builder storing a CollisionModel as the object's
    // geometry.
    auto model = std::static_pointer_cast<const CollisionModel>(object->collisionGeometry());
    EXPECT_EQ(model->num_tris, 2);
    EXPECT_EQ(model->num_vertices, 4);
    EXPECT_EQ(CollisionObjectBuilder::NamePath(object.get()), QStringList{"plate"});
    faceSet->unref();
}

TEST_F(Builder, FaceSetWithoutVertexPropertyGivesNullAndOneLogLine)
{
    auto* faceSet = new SoIndexedFaceSet;
    faceSet->ref();
    // The field copies the values, so the temporary array only has to live until the end of this
    // statement.
    faceSet->coordIndex.setValues(0, 4, std::array<int32_t, 4>{0, 1, 2, -1}.data());
    EXPECT_FALSE(CollisionObjectBuilder::createCollisionObject(faceSet, SbName("bare"),
                                                               fcl::Transform3f::Identity()));
    // One failure gives one line; a caller further up must not report it again.
    EXPECT_EQ(log.Messages().size(), 1);
    EXPECT_TRUE(log.Contains(VESK::Tr("CollisionObjectBuilder", "VerticeIsEmptyErrorMsg")));
    // An empty translation would prove nothing about the log, so the text has to exist.
    EXPECT_FALSE(VESK::Tr("CollisionObjectBuilder", "VerticeIsEmptyErrorMsg").isEmpty());
    faceSet->unref();
}

TEST_F(Builder, EmptyListsGiveNull)
{
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    // Objects and models are built by separate functions, and each reports empty input with its
    // own text.
    EXPECT_FALSE(CollisionObjectBuilder::createCollisionObject(vertices, indices, SbName("e"),
                                                               fcl::Transform3f::Identity()));
    EXPECT_TRUE(log.Contains("Vertices or Traiangles is empty."));
    EXPECT_FALSE(CollisionObjectBuilder::createCollisionModel({}, {}, SbName("e")));
    EXPECT_TRUE(log.Contains(VESK::Tr("CollisionObjectBuilder", "BuildErrorMsg")));
}

TEST(TrianglesOf, SkipsFacesThatAreNotTrianglesOrPointOutside)
{
    struct Case
    {
        std::vector<int32_t> index;
        int vertexCount;
        std::size_t triangles;
    } cases[] = {
        {{0, 1, 2, -1}, 3, 1},
        {{0, 1, 2}, 3, 1},                      // last face without its end marker
        {{0, 1, 2, 3, -1, 0, 1, 2, -1}, 4, 1},   // a quad is skipped
        {{0, 1, -1, 1, 2, 3, -1}, 4, 1},         // so is a two-corner face
        {{0, 1, 9, -1, 1, 2, 3, -1}, 4, 1},      // and one with a corner beyond the vertices
        {{-1, -1, 0, 1, 2, -1, -1}, 3, 1},       // empty faces are not faces
        {{}, 3, 0},
    };
    // data() may be null for the empty list, so with a length of zero nothing may be read.
    for (const Case& c : cases)
        EXPECT_EQ(CollisionObjectBuilder::TrianglesOf(c.index.data(), int(c.index.size()),
                                                      c.vertexCount)
                      .size(),
                  c.triangles);
}

// Two unit cubes placed with Coin matrices converted by SbMatrixToTransform: a wrong convention
// would drop the translation or turn the rotation the other way, and the answers would differ.
TEST_F(Builder, CubesCollideExactlyWhereCoinPlacesThem)
{
    // The last case depends on the order of the product. Turned first and then moved, the cube
    // stays at x above 2, clear of the bar; moved first and then turned, it would land near (0,
    // 4.24) and hit it.
    struct Case
    {
        const char* what;
        SbMatrix placeB;
        bool collides;
    } cases[] = {
        {"overlapping by half", coinTranslation(0.5f, 0, 0), true},
        {"apart along x", coinTranslation(2, 0, 0), false},
        {"apart along z", coinTranslation(0, 0, -1.5f), false},
        // Cube B spans x 4..5; turned +90 degrees about Z it spans y 4..5 and x -1..0.
        {"turned onto the bar", coinTranslation(4, 0, 0) * coinRotation(SbVec3f(0, 0, 1), 90),
         true},
        {"turned the wrong way misses", coinTranslation(4, 0, 0) * coinRotation(SbVec3f(0, 0, 1), -90),
         false},
        {"rotated then moved clear",
         coinRotation(SbVec3f(0, 0, 1), 45) * coinTranslation(3, 3, 0), false},
    };
    // A: a bar along +Y (x -1..0, y 0..10); B: the unit cube at the origin.
    CollisionObjectPtr bar = BoxObject({-1, 0, 0}, {0, 10, 1});
    CollisionObjectPtr cube = BoxObject({0, 0, 0}, {1, 1, 1});
    CollisionObjectPtr box = BoxObject({0, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(bar && cube && box);
    for (const Case& c : cases) {
        // The same cube serves all cases, so each pose must replace the one before. If the -1.5 in
        // z of the third case remained, the fourth could not hit the bar.
        CollisionObjectBuilder::Place(cube.get(), SbMatrixToTransform(c.placeB));
        // The first three cases test cube against cube, the rest cube against the bar.
        fcl::CollisionObjectf* other = (&c - cases) < 3 ? box.get() : bar.get();
        EXPECT_EQ(collide(cube.get(), other), c.collides) << c.what;
    }
}

TEST_F(Builder, PlaceBringsTheWorldBoxAlong)
{
    CollisionObjectPtr cube = BoxObject({0, 0, 0}, {1, 1, 1});
    // FCL does not update an object's world box when its transform is set, so Place has to
    // recompute it. A stale box would still lie around the origin and mislead any test that
    // compares boxes first.
    CollisionObjectBuilder::Place(cube.get(), SbMatrixToTransform(coinTranslation(10, 20, 30)));
    EXPECT_NEAR(cube->getAABB().min_.x(), 10, 1e-4);
    EXPECT_NEAR(cube->getAABB().max_.z(), 31, 1e-4);
}

TEST_F(Builder, NamePathIsReplacedNotLeaked)
{
    CollisionObjectPtr cube = BoxObject({0, 0, 0}, {1, 1, 1});
    // The second path is shorter, so a name left over from the first would show. A null object
    // gives an empty path.
    CollisionObjectBuilder::SetNamePath(cube.get(), {"X", "Y", "Z"});
    CollisionObjectBuilder::SetNamePath(cube.get(), {"X", "Z"});
    EXPECT_EQ(CollisionObjectBuilder::NamePath(cube.get()), (QStringList{"X", "Z"}));
    EXPECT_TRUE(CollisionObjectBuilder::NamePath(nullptr).isEmpty());
}

// The builder fits its own boxes; every answer must equal the one FCL's own fitter gives.
TEST_F(Builder, AnswersLikeFclsOwnHierarchy)
{
    std::vector<Eigen::Vector3f> vertices;
    std::vector<fcl::Triangle> triangles;
    for (const TestMeshes::Triangle& t : TestMeshes::WavyPlate(3000, 100)) {
        // The indices are taken before the corners are added, so size() is the index of the first
        // new corner: 0, 1, 2, then 3, 4, 5. Corners are not shared between triangles here.
        triangles.emplace_back(vertices.size(), vertices.size() + 1, vertices.size() + 2);
        for (const TestMeshes::Point& p : t)
            vertices.emplace_back(p[0], p[1], p[2]);
    }
    auto ours = CollisionObjectBuilder::createCollisionModel(vertices, triangles, SbName("ours"));
    ASSERT_TRUE(ours);
    // FCL needs this order: begin, add, end. The hierarchy is built in endModel.
    auto reference = std::make_shared<CollisionModel>();
    reference->beginModel();
    reference->addSubModel(vertices, triangles);
    reference->endModel();

    CollisionObjectPtr probe = BoxObject({0, 0, 0}, {8, 3, 2});
    // Both objects stay at the origin over the same triangles and only the probe moves, so a
    // different answer can only come from the hierarchies.
    fcl::CollisionObjectf oursObject(ours), referenceObject(reference);
    // A fixed seed repeats the same sequence on each run with the same library, so a failing pose
    // number can be found again.
    std::srand(7);
    auto random = [](float lo, float hi) { return lo + (hi - lo) * float(std::rand()) / RAND_MAX; };
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const fcl::Transform3f place = MakeTransform(
            {random(-1, 1), random(-1, 1), random(-1, 1)}, random(0, 360),
            {random(-10, 110), random(-10, 110), random(-5, 20)});
        CollisionObjectBuilder::Place(probe.get(), place);
        const bool expected = collide(probe.get(), &referenceObject);
        // Stops at the first difference, since one wrong answer is enough and the pose number
        // identifies it.
        ASSERT_EQ(collide(probe.get(), &oursObject), expected) << "pose " << i;
        hits += expected ? 1 : 0;
    }
    // Both outcomes must occur for the comparison to mean anything.
    EXPECT_GT(hits, 100);
    EXPECT_LT(hits, 1900);
}
