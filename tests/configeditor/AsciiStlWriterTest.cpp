// The ASCII STL writer: the exact text for meshes as older descriptions embed them, facets that
// name vertices the mesh does not hold, and the file it writes.
#include "AsciiStlWriter.h"

#include "AtomicFile.h"
#include "LogCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include "EditorPrinters.h"

#include <gtest/gtest.h>

namespace {

// Normal and vertices are passed as finished text, so the expected output does not depend on a
// number formatter and a change in how the writer prints numbers shows up.
QByteArray facet(const char* normal, const char* a, const char* b, const char* c)
{
    return QByteArray("  facet normal ") + normal + "\n    outer loop\n      vertex " + a +
           "\n      vertex " + b + "\n      vertex " + c + "\n    endloop\n  endfacet\n";
}

// Without facets this gives the bare frame, "solid MySTL" directly followed by "endsolid MySTL",
// which is what the writer is expected to produce for a mesh with no usable triangle.
QByteArray solid(const QByteArray& facets = QByteArray())
{
    return "solid MySTL\n" + facets + "endsolid MySTL\n";
}

// Vertex i takes the numbers 3i to 3i+2 of this text, so vertex 2 is "1 1 0" and the valid vertex
// numbers are 0 to 3.
const char* kSquare = "0 0 0 1 0 0 1 1 0 0 1 0";

// The triples 0 1 2 and 0 2 3 both run counterclockwise seen from above, hence the normal 0 0 1
// for both facets.
QByteArray squareText()
{
    return solid(facet("0 0 1", "0 0 0", "1 0 0", "1 1 0") +
                 facet("0 0 1", "0 0 0", "1 1 0", "0 1 0"));
}

// The marker keeps a missing or locked file apart from an empty one, so a comparison fails with a
// readable reason.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

struct StlCase
{
    const char* what;
    const char* vertices;
    const char* triangles;
    QByteArray expected;
};

class AsciiStlTextTest : public ::testing::TestWithParam<StlCase>
{
};

TEST_P(AsciiStlTextTest, WritesTheFacetsOfTheTexts)
{
    const StlCase& c = GetParam();
    EXPECT_EQ(::AsciiStlText(QString::fromUtf8(c.vertices), QString::fromUtf8(c.triangles)),
              c.expected)
        << c.what;
}

// Texts are trimmed at their ends but split at single blanks. "0  0 0 1 0 0 1 1 0" therefore reads
// as 0, an empty word counted as 0, then 0 0 1 0 0 1 1 0, and the vertices become 0 0 0, 0 1 0 and
// 0 1 1 with the normal 1 0 0. An unreadable vertex number also becomes 0, which is a valid
// vertex, so that facet is written; a number outside the mesh drops just its own facet. Eight
// coordinates leave vertex 2 without its third one, so it counts as outside.
INSTANTIATE_TEST_SUITE_P(
    Meshes, AsciiStlTextTest,
    ::testing::Values(
        StlCase{"the square of two facets", kSquare, "0 1 2 0 2 3", squareText()},
        StlCase{"blanks and line breaks around the texts change nothing",
                "\n  0 0 0 1 0 0 1 1 0 0 1 0 \n", " 0 1 2 0 2 3\n", squareText()},
        StlCase{"a seventh number is ignored", kSquare, "0 1 2 0 2 3 1", squareText()},
        StlCase{"a reversed triple turns the normal round", kSquare, "2 1 0",
                solid(facet("0 0 -1", "1 1 0", "1 0 0", "0 0 0"))},
        StlCase{"collinear vertices give the normal 0 0 0", "0 0 0 1 1 1 2 2 2", "0 1 2",
                solid(facet("0 0 0", "0 0 0", "1 1 1", "2 2 2"))},
        StlCase{"a repeated vertex gives the normal 0 0 0", kSquare, "1 1 2",
                solid(facet("0 0 0", "1 0 0", "1 0 0", "1 1 0"))},
        StlCase{
            "numbers as %g writes them", "0.1 123.4567 1000000 0.0000001 -2.5 1e-4", "0 0 1",
            solid(facet("0 0 0", "0.1 123.457 1e+06", "0.1 123.457 1e+06", "1e-07 -2.5 0.0001"))},
        StlCase{"a double blank inserts a 0 and shifts what follows", "0  0 0 1 0 0 1 1 0", "0 1 2",
                solid(facet("1 0 0", "0 0 0", "0 1 0", "0 1 1"))},
        StlCase{"words that are no numbers count as 0", "a 0 0 1 0 0 1 1 0", "0 1 x",
                solid(facet("0 0 0", "0 0 0", "1 0 0", "0 0 0"))},
        StlCase{"no complete triple: only the frame", kSquare, "0 1", solid()},
        StlCase{"empty texts: only the frame", "", "", solid()},
        StlCase{"a negative vertex number skips the facet", kSquare, "0 -1 2 0 2 3",
                solid(facet("0 0 1", "0 0 0", "1 1 0", "0 1 0"))},
        StlCase{"a vertex past the end skips the facet", kSquare, "0 1 4 0 2 3",
                solid(facet("0 0 1", "0 0 0", "1 1 0", "0 1 0"))},
        StlCase{"a vertex whose coordinates are cut short skips the facet", "0 0 0 1 0 0 1 1",
                "0 1 2", solid()},
        StlCase{"a vertex number too large for an integer counts as 0", kSquare, "0 1 99999999999",
                solid(facet("0 0 0", "0 0 0", "1 0 0", "0 0 0"))}));

// The nine vertices all differ, so a swapped, repeated or lost one shows in the comparison by
// position.
TEST(AsciiStlWriter, EveryVertexOnceInOrderForConsecutiveTriples)
{
    QString vertices;
    QString triangles;
    for (int i = 0; i < 9; ++i) {
        vertices += QStringLiteral("%1 %2 %3 ").arg(i).arg(i * 10).arg(i % 2);
        triangles += QStringLiteral("%1 ").arg(i);
    }
    const QList<QByteArray> lines = ::AsciiStlText(vertices, triangles).split('\n');
    QList<QByteArray> written;
    // The prefix "      vertex " is 13 characters long, so mid(13) leaves the three coordinates
    // alone.
    for (const QByteArray& line : lines) {
        if (line.startsWith("      vertex "))
            written << line.mid(13);
    }
    ASSERT_EQ(written.size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(written[i], QStringLiteral("%1 %2 %3").arg(i).arg(i * 10).arg(i % 2).toUtf8());
}

TEST(AsciiStlWriter, CreatesMissingFoldersAndReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep/er/and deeper/X.stl"));
    ASSERT_TRUE(WriteAsciiStl(QString::fromLatin1(kSquare), QStringLiteral("0 1 2"), path));
    // The first write has to create three folder levels; the second has one facet more, so the
    // final comparison shows that the old text was replaced and not appended to.
    ASSERT_TRUE(WriteAsciiStl(QString::fromLatin1(kSquare), QStringLiteral("0 1 2 0 2 3"), path));
    EXPECT_EQ(readFile(path), squareText());
}

TEST(AsciiStlWriter, AFileThatCannotBeWrittenIsLoggedAndKeepsItsContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("X.stl"));
    ASSERT_TRUE(WriteAsciiStl(QString::fromLatin1(kSquare), QStringLiteral("0 1 2 0 2 3"), path));
    LogCapture log;
    // Starts as true so that the check below can pass only through the value the failing call
    // returns.
    bool written = true;
    {
        // The write failure is tied to this object's scope, which ends before the file is read
        // back.
        AtomicFile::FailureForTesting failing(AtomicFile::FailureForTesting::Step::Write);
        written = WriteAsciiStl(QStringLiteral("5 5 5"), QStringLiteral("0 0 0"), path);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(log.Contains(QStringLiteral("Could not write the STL file")));
    EXPECT_TRUE(log.Contains(path));
    EXPECT_EQ(readFile(path), squareText());
}

// A mesh whose text would be larger than the program reads back as a model (an older
// description of ten million triangles made a text of gigabytes, then ended the program) is
// refused before the text grows past the bound (made small here); the file keeps its content.
TEST(AsciiStlWriter, AMeshBeyondTheFileBoundIsRefusedAndKeepsTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("X.stl"));
    ASSERT_TRUE(WriteAsciiStl(QString::fromLatin1(kSquare), QStringLiteral("0 1 2 0 2 3"), path));
    const qint64 square = squareText().size();
    // The bound outlives a single call, so the destructor resets it on leaving the test and later
    // tests do not inherit a tiny one.
    struct Restore
    {
        ~Restore() { SetLargestStlFileForTesting(0); }
    } restore;
    // The square's text is 259 bytes. A bound of 259 still accepts it, 258 refuses it, and 64 is
    // already passed in the first facet.
    const struct
    {
        qint64 bound;
        bool written;
    } cases[] = {{square, true}, {square - 1, false}, {64, false}};
    for (const auto& c : cases) {
        SetLargestStlFileForTesting(c.bound);
        LogCapture log;
        // Swapping the two facets changes their order but not the length of the text, so the
        // bounds computed from the square fit this mesh exactly.
        EXPECT_EQ(WriteAsciiStl(QString::fromLatin1(kSquare), QStringLiteral("0 2 3 0 1 2"), path),
                  c.written)
            << c.bound;
        EXPECT_EQ(log.Contains("larger than the program reads back"), !c.written) << c.bound;
        EXPECT_EQ(readFile(path).size(), square) << c.bound;
    }
}
