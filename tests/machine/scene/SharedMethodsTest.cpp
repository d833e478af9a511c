/*
 * Checks how STL meshes are read, how a mesh becomes a Coin face set, and how matrices pass
 * between Coin and fcl. The reading tests write bytes into the temporary program folder, read them
 * back and look at the two lists that result. ReadSTLFile tells of trouble through the log, while
 * ImportTriangleMesh returns false and fills an error text. Both give a triangle as three vertex
 * numbers and a closing -1, the form that the face set and the collision objects take as well. The
 * matrix tests at the end need no program folder and run without the fixture.
 */
#include "SceneTestSupport.h"
#include "SharedMethods.h"

#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <QDir>

#include <limits>

using TestMeshes::Box;

namespace {

class ReadStl : public SceneTest
{
};

// The two triangles have no corner in common, so two solids give six vertices even if a reader
// joins equal corners.
const TestMeshes::Triangle kTriangleA{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
const TestMeshes::Triangle kTriangleB{{{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}};

} // namespace

TEST_F(ReadStl, TwoAsciiSolidsShareOneVertexList)
{
    const QString path = WriteMesh("two.stl", TestMeshes::AsciiStl({{kTriangleA}, {kTriangleB}}));
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    SharedMethods::ReadSTLFile(path, vertices, indices);
    ASSERT_EQ(vertices.size(), 6);
    // The second solid's corners are numbered on from the first one's: its 0, 1, 2 become 3, 4, 5.
    // Without that shift both triangles would show the first solid.
    EXPECT_EQ(indices, (QVector<int>{0, 1, 2, -1, 3, 4, 5, -1}));
    EXPECT_EQ(vertices[3], SbVec3f(5, 5, 5));
}

TEST_F(ReadStl, EveryTriangleGivesFourIndices)
{
    for (int boxes : {1, 3, 10}) {
        std::vector<TestMeshes::Triangle> triangles;
        for (int i = 0; i < boxes; ++i) {
            // The boxes are half a unit wide and start one unit apart, so they do not touch: box 1
            // spans x = 1 to 1.5, box 2 starts at 2.
            const auto box = Box({float(i), 0, 0}, {float(i) + 0.5f, 1, 1});
            triangles.insert(triangles.end(), box.begin(), box.end());
        }
        const QString path = WriteMesh("boxes.stl", TestMeshes::BinaryStl(triangles));
        QVector<SbVec3f> vertices;
        QVector<int> indices;
        SharedMethods::ReadSTLFile(path, vertices, indices);
        // A box has 12 triangles of four entries each: 48 for one box, 144 for three, 480 for ten.
        EXPECT_EQ(indices.size(), 4 * 12 * boxes);
        for (int i = 3; i < indices.size(); i += 4)
            ASSERT_EQ(indices[i], -1);
    }
}

TEST_F(ReadStl, MissingFileLeavesTheListsAsTheyWere)
{
    // Both lists start filled, so that a list left alone can be told from one that was cleared.
    QVector<SbVec3f> vertices{SbVec3f(1, 2, 3)};
    QVector<int> indices{7};
    SharedMethods::ReadSTLFile(folder.FilePath("absent.stl"), vertices, indices);
    EXPECT_EQ(vertices.size(), 1);
    EXPECT_EQ(indices, QVector<int>{7});
    EXPECT_TRUE(log.Contains("Failed to open STL file: "));
}

TEST_F(ReadStl, UnreadableFileEmptiesTheLists)
{
    // Plain text, an empty file, and 84 bytes with all bits set. A binary STL has an 80-byte
    // header and a 4-byte triangle count, so the last one claims 4294967295 triangles and holds
    // none.
    const QByteArray inputs[] = {QByteArray("this is not a mesh at all"), QByteArray(),
                                 QByteArray(84, '\xff')};
    for (const QByteArray& bytes : inputs) {
        const QString path = WriteMesh("bad.stl", bytes);
        QVector<SbVec3f> vertices{SbVec3f(1, 2, 3)};
        QVector<int> indices{7};
        // Cleared in each round, so that the message found below belongs to this file and not to
        // the one before.
        log.Clear();
        SharedMethods::ReadSTLFile(path, vertices, indices);
        // Unlike a file that cannot be opened, one that opens but does not load clears the lists:
        // the old mesh must not pass for the content of this file.
        EXPECT_TRUE(vertices.isEmpty());
        EXPECT_TRUE(indices.isEmpty());
        EXPECT_TRUE(log.Contains("Failed to load STL file: ")) << bytes.toHex().left(20).data();
    }
}

// Only STL models are read, whatever the file is called: the importer is never handed a file of
// another format, since some of its other readers end the process on a hostile file (an OFF file
// that declares more faces than it gives stops it inside the triangulation).
TEST_F(ReadStl, FilesOfOtherFormatsAreRefusedWhateverTheirName)
{
    // Declares one face and then gives none.
    const QByteArray off("OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 2\n");
    const QByteArray obj("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The face names vertex 7, although the file has just 0 to 2. The OBJ text above has no such
    // flaw and is refused for its format alone.
    const QByteArray ply("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                         "property float y\nproperty float z\nelement face 1\n"
                         "property list uchar int vertex_indices\nend_header\n"
                         "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n");
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"model.off", off}, {"model.stl", off}, {"model", off},     {"model.obj", obj},
        {"model.STL", obj}, {"model.ply", ply}, {"model.stl", ply}, {"model.x", off},
    };
    for (const auto& c : cases) {
        const QString path = WriteMesh(c.name, c.bytes);
        QVector<SbVec3f> vertices;
        QVector<int> indices;
        QString error;
        EXPECT_FALSE(SharedMethods::ImportTriangleMesh(path, vertices, indices, &error)) << c.name;
        EXPECT_TRUE(vertices.isEmpty() && indices.isEmpty()) << c.name;
        // The reason is checked as well, since false alone could also come from a parser that had
        // tried the file and failed.
        EXPECT_TRUE(error.contains("no STL file")) << c.name << ": " << error.toStdString();
    }
}

// An STL model is read by what it holds, not by its name.
TEST_F(ReadStl, AnStlModelIsReadWhateverItsName)
{
    // One triangle as text and two in binary form, so the index count, 4 or 8, also tells which
    // content was read.
    const QByteArray ascii = TestMeshes::AsciiStl({{kTriangleA}});
    const QByteArray binary = TestMeshes::BinaryStl({kTriangleA, kTriangleB});
    const struct
    {
        const char* name;
        QByteArray bytes;
        int triangles;
    } cases[] = {{"part.STL", ascii, 1},
                 {"part.obj", ascii, 1},
                 {"part", binary, 2},
                 {"part.off", binary, 2},
                 {"part.stl", binary, 2}};
    for (const auto& c : cases) {
        QVector<SbVec3f> vertices;
        QVector<int> indices;
        QString error;
        EXPECT_TRUE(SharedMethods::ImportTriangleMesh(WriteMesh(c.name, c.bytes), vertices, indices,
                                                      &error))
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(indices.size(), 4 * c.triangles) << c.name;
    }
}

// A model path that names a pipe must not hang the start: the pipe is not opened at all.
TEST_F(ReadStl, APipeIsNotOpened)
{
    const QString path = folder.FilePath("pipe.stl");
    PipeInPlaceOfAFile pipe(path);
    ASSERT_TRUE(pipe.Made());
    QVector<SbVec3f> vertices{SbVec3f(1, 2, 3)};
    QVector<int> indices{7};
    SharedMethods::ReadSTLFile(path, vertices, indices);
    // The same outcome as for a missing file: nothing was read, so the old content stays.
    EXPECT_EQ(vertices.size(), 1);
    EXPECT_TRUE(log.ContainsWarning("Failed to open STL file: " + path));
    QString error;
    EXPECT_FALSE(SharedMethods::ImportTriangleMesh(path, vertices, indices, &error));
    EXPECT_TRUE(error.contains("no regular file")) << error.toStdString();
    // Asked last, so that it covers both ways of reading. A reader that opened the pipe and gave
    // up at once could pass the checks above, but not this one.
    EXPECT_EQ(pipe.Opened(), 0);
}

// A file larger than any mesh the program handles is refused before a byte of it is read (the
// file here is sparse: it takes no room on the disk).
TEST_F(ReadStl, AFileBeyondTheSizeBoundIsNotRead)
{
    const QString path = folder.FilePath("huge.stl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte past the bound tests the edge itself; resize sets the length without any data being
    // written.
    ASSERT_TRUE(file.resize(SharedMethods::kMaxMeshFileBytes + 1));
    file.close();
    QVector<SbVec3f> vertices{SbVec3f(1, 2, 3)};
    QVector<int> indices{7};
    SharedMethods::ReadSTLFile(path, vertices, indices);
    // The file can be opened, so it is treated like one with unreadable content: the lists are
    // emptied and the log speaks of loading, not opening.
    EXPECT_TRUE(vertices.isEmpty());
    EXPECT_TRUE(indices.isEmpty());
    EXPECT_TRUE(log.ContainsWarning("Failed to load STL file: " + path));
    EXPECT_TRUE(log.ContainsWarning("more than the")) << log.Messages().join('\n').toStdString();
}

// A corner that is not a finite number spoils the bounds of its body: it shows nothing, and it
// touches every other body. Such triangles are dropped; the rest of the body stays.
TEST_F(ReadStl, TrianglesWithCornersThatAreNoFiniteNumbersAreDropped)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first two have one bad corner. The third has a bad number in each of its corners and
    // still counts as one triangle in the warning.
    const TestMeshes::Triangle spoilt[] = {{{{0, 0, 0}, {1, 0, 0}, {inf, 1, 0}}},
                                           {{{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}}},
                                           {{{-inf, 0, 0}, {1, -inf, 0}, {0, 1, nan}}}};
    for (const TestMeshes::Triangle& bad : spoilt) {
        std::vector<TestMeshes::Triangle> triangles = Box({0, 0, 0}, {10, 10, 10});
        // Placed after the fifth triangle, so that seven good ones follow it. A reader that stops
        // at the bad one, or numbers the later corners wrongly, is noticed.
        triangles.insert(triangles.begin() + 5, bad);
        log.Clear();
        QVector<SbVec3f> vertices;
        QVector<int> indices;
        SharedMethods::ReadSTLFile(WriteMesh("spoilt.stl", TestMeshes::BinaryStl(triangles)),
                                   vertices, indices);
        // The box's 12 triangles are all there, and the bad one is gone with its end mark: 48
        // entries, not 52.
        EXPECT_EQ(indices.size(), 4 * 12);
        for (const SbVec3f& v : vertices)
            ASSERT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]));
        // -1 ends a triangle; any other entry must point into the list. Dropping corners without
        // renumbering the rest could leave entries past its end.
        for (int index : indices)
            ASSERT_TRUE(index >= -1 && index < vertices.size());
        EXPECT_TRUE(log.ContainsWarning("1 triangles with a corner that is not a finite number"));

        // 90 mm apart: no contact.
        QVector<SbVec3f> otherVertices;
        QVector<int> otherIndices;
        BoxMesh({100, 0, 0}, {110, 10, 10}, otherVertices, otherIndices);
        const CollisionObjectPtr a = CollisionObjectBuilder::createCollisionObject(
            vertices, indices, SbName("a"), fcl::Transform3f::Identity());
        const CollisionObjectPtr b = CollisionObjectBuilder::createCollisionObject(
            otherVertices, otherIndices, SbName("b"), fcl::Transform3f::Identity());
        ASSERT_TRUE(a && b);
        // One contact is enough to answer yes or no, and no contact details are asked for.
        fcl::CollisionRequestf request(1, false);
        fcl::CollisionResultf result;
        EXPECT_FALSE(CollisionObjectBuilder::Collide(a.get(), b.get(), request, result));
    }
}

TEST_F(SceneTest, IndexedFaceSetHoldsTheMeshAndIsNotReferenced)
{
    const QVector<SbVec3f> vertices{SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0)};
    const QVector<int> indices{0, 1, 2, -1};
    SoIndexedFaceSet* faceSet =
        SharedMethods::CreateIndexedFaceSet(vertices, indices, SbName("Body"));
    // The node comes back with a count of zero, so the caller has to take the first reference
    // before using it.
    EXPECT_EQ(faceSet->getRefCount(), 0);
    faceSet->ref();
    EXPECT_STREQ(faceSet->getName().getString(), "Body");
    // The corners travel inside the face set, in its vertexProperty field, so no separate
    // coordinate node has to stand before it in the scene.
    auto* property = dynamic_cast<SoVertexProperty*>(faceSet->vertexProperty.getValue());
    ASSERT_NE(property, nullptr);
    ASSERT_EQ(property->vertex.getNum(), 3);
    EXPECT_EQ(property->vertex[1], SbVec3f(1, 0, 0));
    ASSERT_EQ(faceSet->coordIndex.getNum(), 4);
    EXPECT_EQ(faceSet->coordIndex[3], -1);
    // The count returns to zero, which deletes the face set; neither it nor the property may be
    // used after this.
    faceSet->unref();
}

TEST(SbMatrixToTransform, IsTheTranspose)
{
    SbMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = float(r * 4 + c + 1);
    // The values 1 to 16 all differ, so a misplaced one shows: m[0][1] = 2 has to land in row 1,
    // column 0. They form no rigid motion and serve just to follow the copying.
    const fcl::Transform3f t = SbMatrixToTransform(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.matrix()(r, c), m[c][r]);
    // The tolerance is 0 because values are moved and not computed, so the way back has to restore
    // them exactly.
    EXPECT_TRUE(TransformToSbMatrix(t).equals(m, 0));
}

TEST(SbMatrixToTransform, MapsPointsLikeCoinAndReversesProducts)
{
    SbMatrix rotate, translate;
    rotate.setRotate(SbRotation(SbVec3f(1, 2, 3), 0.7f));
    translate.setTranslate(SbVec3f(10, -20, 30));
    const SbMatrix product = rotate * translate; // Coin: rotate first, then translate
    const SbVec3f point(1.5f, -2, 4);
    SbVec3f coin;
    product.multVecMatrix(point, coin);
    // Coin multiplies a row vector by the matrix, Eigen multiplies the matrix by a column vector.
    // Transposing makes both give the same point.
    const Eigen::Vector3f fcl = SbMatrixToTransform(product) * Eigen::Vector3f(1.5f, -2, 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(fcl[i], coin[i], 1e-4);
    // Transposing a product swaps its factors, so the translation now stands on the left although
    // the rotation is still applied first.
    EXPECT_TRUE(TransformNear(SbMatrixToTransform(product),
                              SbMatrixToTransform(translate) * SbMatrixToTransform(rotate), 1e-5f));
    // Coin keeps the translation in the last row; after transposing it is in the last column,
    // where translation() reads it.
    EXPECT_FLOAT_EQ(SbMatrixToTransform(translate).translation().y(), -20);
}

TEST(MatrixToString, FourRowsWithThreeDecimals)
{
    fcl::Transform3f t = fcl::Transform3f::Identity();
    // These values are exact in binary, so the expected text does not depend on rounding. Whole
    // numbers get three decimals too, and the last row also ends with a line break.
    t.translation() = Eigen::Vector3f(1.5f, -2, 1000.25f);
    EXPECT_EQ(MatrixToString(t), QStringLiteral("1.000 0.000 0.000 1.500\n"
                                                "0.000 1.000 0.000 -2.000\n"
                                                "0.000 0.000 1.000 1000.250\n"
                                                "0.000 0.000 0.000 1.000\n"));
}
