/*
 * Checks the geometry step that turns a tool profile into a solid: Revolve sweeps the points about
 * the Z axis into rings of 19 vertices and joins neighbouring rings with triangles, and FaceSet
 * wraps such vertices and indices in an Inventor node. The expected vertices are computed here a
 * second time without the shrink, which the test then applies itself. Revolve is tested without
 * Inventor's database, while FaceSet creates nodes and needs it started first.
 */
#include "ToolShape.h"

#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <gtest/gtest.h>

namespace {

// The revolved vertices before the 1 % shrink, for comparison.
QVector<SbVec3f> unshrunkRings(const QVector<SbVec3f>& profile)
{
    // Steps 0 to 18 of 20 degrees give 19 vertices per point; the last one, at 360 degrees,
    // repeats the first and closes the ring.
    QVector<SbVec3f> rings;
    for (const SbVec3f& p : profile) {
        for (int step = 0; step <= 18; ++step) {
            const double a = step * 20.0 * M_PI / 180.0;
            rings.append(SbVec3f(float(std::cos(a) * p[0] - std::sin(a) * p[1]),
                                 float(std::cos(a) * p[1] + std::sin(a) * p[0]), p[2]));
        }
    }
    return rings;
}

} // namespace

TEST(ToolShapeRevolve, CountsOfVerticesAndTriangles)
{
    // With 5 points there are 5 * 19 = 95 vertices and 2 * 18 * 4 * 4 = 576 indices, each triangle
    // taking three indices and a -1. Fewer than two points leave no rings to join, so there are no
    // indices.
    for (int points : {0, 1, 2, 5}) {
        QVector<SbVec3f> profile;
        for (int i = 0; i < points; ++i)
            profile.append(SbVec3f(float(i + 1), 0, float(-10 * i)));
        // Both outputs start with old content, so the counts also prove that Revolve replaces it
        // instead of appending.
        QVector<SbVec3f> vertices{SbVec3f(1, 1, 1)};
        QVector<int> indices{7};
        ToolShape::Revolve(profile, vertices, indices);
        EXPECT_EQ(vertices.size(), 19 * points) << points;
        EXPECT_EQ(indices.size(), points > 1 ? 2 * 18 * (points - 1) * 4 : 0) << points;
        for (int i = 3; i < indices.size(); i += 4)
            EXPECT_EQ(indices[i], -1);
    }
}

TEST(ToolShapeRevolve, RingsCloseAndTheSolidShrinksAboutItsCentroid)
{
    // The first point lies on the axis, so its ring collapses to 19 equal vertices.
    const QVector<SbVec3f> profile = {SbVec3f(0, 0, 0), SbVec3f(10, 0, 0), SbVec3f(10, 0, -40)};
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    ToolShape::Revolve(profile, vertices, indices);
    const QVector<SbVec3f> rings = unshrunkRings(profile);
    SbVec3f centroid(0, 0, 0);
    for (const SbVec3f& v : rings)
        centroid += v;
    // The repeated closing vertices count too: x is (10 + 10) / 57, about 0.35, and z is -40 * 19
    // / 57, about -13.33. The point at the origin therefore ends at about (0.0035, 0, -0.133).
    centroid /= float(rings.size());
    for (int i = 0; i < vertices.size(); ++i) {
        const SbVec3f expected = centroid + 0.99f * (rings[i] - centroid);
        EXPECT_TRUE(vertices[i].equals(expected, 1e-4f)) << i;
    }
    for (int ring = 0; ring < profile.size(); ++ring)
        EXPECT_TRUE(vertices[ring * 19].equals(vertices[ring * 19 + 18], 1e-4f)) << ring;
    // the first triangle joins ring 0 and ring 1 as the step order gives
    EXPECT_EQ(indices.mid(0, 8), (QVector<int>{0, 19, 1, -1, 1, 19, 20, -1}));
}

TEST(ToolShapeFaceSet, HoldsTheVerticesAndIndicesUnreferenced)
{
    // Inventor nodes may be created only after the database has been initialised.
    SoDB::init();
    const QVector<SbVec3f> vertices = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0)};
    const QVector<int> indices = {0, 1, 2, -1};
    SoIndexedFaceSet* faceSet = ToolShape::FaceSet(vertices, indices, "Tool3");
    ASSERT_NE(faceSet, nullptr);
    // The node comes back without a reference, so the caller must take one; the unref() at the end
    // then brings the count to zero and deletes it.
    EXPECT_EQ(faceSet->getRefCount(), 0);
    faceSet->ref();
    EXPECT_STREQ(faceSet->getName().getString(), "Tool3");
    auto* property = static_cast<SoVertexProperty*>(faceSet->vertexProperty.getValue());
    ASSERT_NE(property, nullptr);
    ASSERT_EQ(property->vertex.getNum(), 3);
    EXPECT_EQ(property->vertex[1], SbVec3f(1, 0, 0));
    ASSERT_EQ(faceSet->coordIndex.getNum(), 4);
    EXPECT_EQ(faceSet->coordIndex[3], -1);
    faceSet->unref();
}
