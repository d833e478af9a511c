#include "ToolLibraryFile.h"
#include "BoundedFile.h"
#include "LanguageReader.h"
#include <QFileInfo>

#include "ToolTestSupport.h"

#include <QJsonDocument>

#include <limits>

namespace {

using LibraryFileTest = ToolFolderTest;
using ToolLibraryFile::ReadStatus;

QJsonObject toolObject(int index, float diameter = 10)
{
    ToolData tool;
    tool.Index = index;
    tool.Diameter = diameter;
    return tool.ToJsonObject();
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

std::vector<int> indices(const std::vector<std::unique_ptr<ToolData>>& tools)
{
    std::vector<int> result;
    for (const auto& tool : tools)
        result.push_back(tool->Index);
    return result;
}

// A tool of the older array form in the pocket of its Index (one tool per pocket of a spindle).
QJsonArray olderTool(int index)
{
    return QJsonArray{index, 1, index, 50, 20, 6, 8000, "old", "", 6, QJsonArray{}};
}

} // namespace

TEST_F(LibraryFileTest, ClassifiesWhatItReads)
{
    const QByteArray good = json({{"version", "3.3.0.5"}, {"tool0", toolObject(1)}});
    const struct
    {
        const char* name;
        QByteArray content;
        ReadStatus status;
        int skipped;
        bool failed;
        std::vector<int> tools;
    } cases[] = {
        {"current layout", good, ReadStatus::Read, 0, false, {1}},
        {"empty object", "{}", ReadStatus::Read, 0, false, {}},
        {"empty file", "", ReadStatus::ParseFailed, 0, true, {}},
        {"truncated", good.left(good.size() / 2), ReadStatus::ParseFailed, 0, true, {}},
        {"corrupt", "{\"tool0\": {\"Index\": 1,,}}", ReadStatus::ParseFailed, 0, true, {}},
        {"array at the top", "[1, 2, 3]", ReadStatus::WrongType, 0, true, {}},
        {"entry not an object",
         json({{"tool0", 5}, {"tool1", toolObject(2)}, {"toolbox", "x"}}),
         ReadStatus::Read,
         2,
         true,
         {2}},
        {"older layout",
         json({{"toollib", QJsonArray{olderTool(4), olderTool(3), toolObject(9)}}}),
         ReadStatus::Read,
         0,
         false,
         {4, 3, 9}},
        {"older layout with a stray element",
         json({{"toollib", QJsonArray{olderTool(4), 17}}}),
         ReadStatus::Read,
         1,
         true,
         {4}},
        {"keys not beginning with tool are not tools",
         json({{"version", "1.0.0.0"}, {"Tool0", toolObject(3)}, {"other", toolObject(4)}}),
         ReadStatus::Read,
         0,
         false,
         {}},
    };
    for (const auto& c : cases) {
        const ToolLibraryFile::ReadResult result = ToolLibraryFile::Parse(c.content);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.skippedEntries, c.skipped) << c.name;
        EXPECT_EQ(result.Failed(), c.failed) << c.name;
        EXPECT_EQ(indices(result.tools), c.tools) << c.name;
        if (c.status == ReadStatus::ParseFailed) {
            EXPECT_FALSE(result.error.isEmpty()) << c.name;
        }
    }
}

TEST_F(LibraryFileTest, MissingFileIsNotAFailure)
{
    const ToolLibraryFile::ReadResult result = ToolLibraryFile::Read(folder.FilePath("none.json"));
    EXPECT_EQ(result.status, ReadStatus::Missing);
    EXPECT_FALSE(result.Failed());
}

TEST_F(LibraryFileTest, UnopenableFileIsAFailure)
{
    QDir(folder.Path()).mkdir("toollib.json"); // a folder where the file should be
    const ToolLibraryFile::ReadResult result =
        ToolLibraryFile::Read(folder.FilePath("toollib.json"));
    EXPECT_EQ(result.status, ReadStatus::OpenFailed);
    EXPECT_TRUE(result.Failed());
}

// A library far larger than any real one is not read: a failure with the reason, so that the file
// is kept as one that did not read is, never replaced by an empty library.
TEST_F(LibraryFileTest, ALibraryBeyondItsBoundIsAFailureWithTheReason)
{
    const QString path = folder.Write("toollib.json", "{\"tool0\": {}}");
    const auto kind = BoundedFile::Kind::ToolLibrary;
    BoundedFile::SetLimitForTesting(kind, QFileInfo(path).size() - 1);
    const ToolLibraryFile::ReadResult result = ToolLibraryFile::Read(path);
    const QString reason = VESK::FileTooLargeText(path, kind);
    BoundedFile::SetLimitForTesting(kind, 0);
    EXPECT_EQ(result.status, ReadStatus::OpenFailed);
    EXPECT_TRUE(result.Failed());
    EXPECT_EQ(result.error, reason);
    EXPECT_TRUE(result.tools.empty());
    EXPECT_NE(ToolLibraryFile::Read(path).status, ReadStatus::OpenFailed);
}

TEST_F(LibraryFileTest, ComposedFileReadsBackInKeyOrder)
{
    std::vector<std::unique_ptr<ToolData>> tools;
    QList<const ToolData*> list;
    for (int i = 0; i < 12; ++i) {
        tools.push_back(std::make_unique<ToolData>());
        tools.back()->Index = 100 + i;
        list << tools.back().get();
    }
    const QByteArray content = ToolLibraryFile::Compose("3.3.0.5", list);
    const QJsonObject object = QJsonDocument::fromJson(content).object();
    EXPECT_EQ(object.value("version").toString(), QStringLiteral("3.3.0.5"));
    EXPECT_EQ(object.value("tool10").toObject().value("Index").toInt(), 110);
    EXPECT_TRUE(content.contains("\n    \"tool0\"")) << "written indented";

    const ToolLibraryFile::ReadResult result = ToolLibraryFile::Parse(content);
    EXPECT_EQ(result.status, ReadStatus::Read);
    EXPECT_EQ(indices(result.tools),
              (std::vector<int>{100, 101, 110, 111, 102, 103, 104, 105, 106, 107, 108, 109}));
}

TEST_F(LibraryFileTest, ProjectToolListInItsThreeShapes)
{
    QJsonObject twelve;
    for (int i = 0; i < 12; ++i)
        twelve.insert(QStringLiteral("tool%1").arg(i), toolObject(i));
    twelve.insert("version", "x");
    EXPECT_EQ(indices(ToolLibraryFile::ReadToolList(twelve)),
              (std::vector<int>{0, 1, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9}));

    const QJsonArray mixed = {olderTool(5), toolObject(6), QJsonArray{}};
    const auto fromArray = ToolLibraryFile::ReadToolList(mixed);
    EXPECT_EQ(indices(fromArray), (std::vector<int>{5, 6, 0}));
    EXPECT_EQ(fromArray[0]->Annonation, QStringLiteral("old"));
    EXPECT_FLOAT_EQ(fromArray[1]->Diameter, 10);

    EXPECT_TRUE(ToolLibraryFile::ReadToolList(QJsonValue("tools")).empty());
    EXPECT_TRUE(ToolLibraryFile::ReadToolList(QJsonValue()).empty());
}

// A tool library read from outside (a package, or the user's file at start) held values no tool
// can have and they were taken: a length of 1e308 (infinite as a float), negative sizes, an Index
// of 1e300, three tools in one pocket. Such a tool is refused, named with the value; the other
// tools are read, and the library is refused as a package's.
TEST_F(LibraryFileTest, ValuesNoToolCanHaveAreRefusedNamingTheToolAndTheValue)
{
    const auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject tool = toolObject(7);
        tool.insert(QLatin1String(key), value);
        return tool;
    };
    const struct
    {
        const char* name;
        QJsonObject tool;
        const char* named; // in the refusal; null: the tool is taken
    } cases[] = {
        {"length beyond a float", with("Length", 1e308), "\"Length\" is 1e+308"},
        {"negative length", with("Length", -5), "\"Length\" is -5"},
        {"no length", with("Length", 0), "\"Length\" is 0"},
        {"negative diameter", with("Diameter", -1), "\"Diameter\" is -1"},
        {"negative blade", with("BladeLength", -30), "\"BladeLength\" is -30"},
        {"negative shank", with("HandleDiameter", -0.5), "\"HandleDiameter\" is -0.5"},
        {"speed beyond a float", with("Rpm", -1e39), "\"Rpm\" is -1e+39"},
        {"index far beyond an int", with("Index", 1e300), "\"Index\" is 1e+300"},
        {"index not whole", with("Index", 2.5), "\"Index\" is 2.5"},
        {"index beyond an int", with("Index", 2147483648.0), "\"Index\" is 2147483648"},
        {"pocket beyond any magazine", with("ToolNo", 1001), "\"ToolNo\" is 1001"},
        {"negative pocket", with("ToolNo", -3), "\"ToolNo\" is -3"},
        {"spindle not whole", with("SpindleNo", 1.5), "\"SpindleNo\" is 1.5"},
        {"no such type", with("Type", 7), "\"Type\" is 7"},
        {"transform beyond a float", with("Transform", QJsonArray{0, 0, 1e39, 0, 0, 0}),
         "\"Transform\" element 2 is 1e+39"},
        {"contour beyond a float",
         with("ContourPoints", QJsonArray{QJsonArray{0, 0, 0}, QJsonArray{5, 0, -1e40}}),
         "\"ContourPoints\" point 1 coordinate 2 is"},
        {"tip beyond a float", with("ToolTip", "0 0 1e39"), "\"ToolTip\" holds 1e+39"},
        // Values a tool does have.
        {"counter-clockwise", with("Rpm", -8000), nullptr},
        {"no blade, no shank", with("BladeLength", 0), nullptr},
        {"largest pocket", with("ToolNo", 1000), nullptr},
        {"no pocket chosen", with("ToolNo", 0), nullptr},
        {"no Index given", with("Index", -1), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good tool beside it, in another pocket.
        QJsonObject good = toolObject(3);
        good.insert("ToolNo", 4);
        const QByteArray content =
            json({{"version", "3.3.0.5"}, {"tool0", good}, {"tool1", c.tool}});
        const ToolLibraryFile::ReadResult result = ToolLibraryFile::Parse(content);
        EXPECT_EQ(result.status, ReadStatus::Read);
        const QString problem = ToolLibraryFile::LibraryProblem(content);
        if (!c.named) {
            EXPECT_TRUE(result.refused.isEmpty()) << result.refused.join('\n').toStdString();
            EXPECT_FALSE(result.Failed());
            EXPECT_EQ(result.tools.size(), 2u);
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            continue;
        }
        ASSERT_EQ(result.refused.size(), 1);
        EXPECT_TRUE(result.refused[0].startsWith("\"tool1\"")) << result.refused[0].toStdString();
        EXPECT_TRUE(result.refused[0].contains(QLatin1String(c.named)))
            << result.refused[0].toStdString();
        EXPECT_TRUE(result.Failed());
        EXPECT_EQ(indices(result.tools), std::vector<int>{3});
        EXPECT_TRUE(problem.startsWith("\"tool1\"")) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QLatin1String(c.named))) << problem.toStdString();
    }
}

// One tool per pocket of a spindle in a library that takes the user's place (a package's): of
// three tools in pocket 5 of spindle 1 the second is refused, naming the pocket and its tool. The
// same pocket of another spindle, and pocket 0 (none chosen), are no conflict. The user's own
// library read at start keeps such tools (they may be from before) and notes them. The older
// array form is judged alike.
TEST_F(LibraryFileTest, OneToolPerPocketOfASpindle)
{
    const auto tool = [](int index, int spindle, int pocket) {
        QJsonObject object = toolObject(index);
        object.insert("SpindleNo", spindle);
        object.insert("ToolNo", pocket);
        return object;
    };
    const QByteArray crowded = json({{"version", "3.3.0.5"},
                                     {"tool0", tool(10, 1, 5)},
                                     {"tool1", tool(11, 1, 5)},
                                     {"tool2", tool(12, 1, 5)},
                                     {"tool3", tool(13, 2, 5)},
                                     {"tool4", tool(14, 1, 0)},
                                     {"tool5", tool(15, 1, 0)}});
    const QString firstRefused = QStringLiteral("\"tool1\" (Index 11): pocket 5 of spindle T1 "
                                                "holds \"tool0\" (Index 10) already");
    EXPECT_EQ(ToolLibraryFile::LibraryProblem(crowded), firstRefused);
    const ToolLibraryFile::ReadResult result = ToolLibraryFile::Parse(crowded);
    EXPECT_EQ(indices(result.tools), (std::vector<int>{10, 11, 12, 13, 14, 15}));
    EXPECT_TRUE(result.refused.isEmpty());
    EXPECT_FALSE(result.Failed());
    ASSERT_EQ(result.sharedPockets.size(), 2);
    EXPECT_EQ(result.sharedPockets[0], firstRefused);
    EXPECT_TRUE(result.sharedPockets[1].startsWith("\"tool2\" (Index 12)"));

    QJsonArray older{olderTool(4), olderTool(4)};
    older[1] = QJsonArray{5, 1, 4, 50, 20, 6, 8000, "old", "", 6, QJsonArray{}};
    const QByteArray olderLayout = json({{"toollib", older}});
    EXPECT_TRUE(ToolLibraryFile::LibraryProblem(olderLayout)
                    .startsWith("\"toollib[1]\" (Index 5): pocket 4"));
    const ToolLibraryFile::ReadResult olderResult = ToolLibraryFile::Parse(olderLayout);
    EXPECT_EQ(indices(olderResult.tools), (std::vector<int>{4, 5}));
    EXPECT_EQ(olderResult.sharedPockets.size(), 1);

    // The array form's values are judged as the object form's: a length of 1e308.
    const QByteArray infinite =
        json({{"toollib",
               QJsonArray{QJsonArray{6, 1, 6, 1e308, 20, 6, 8000, "", "", 6, QJsonArray{}}}}});
    EXPECT_TRUE(ToolLibraryFile::Parse(infinite).tools.empty());
    EXPECT_TRUE(ToolLibraryFile::LibraryProblem(infinite).contains("\"Length\" is 1e+308"));
}

// A tool copied into the library is checked as the library's reading will check it: a contour
// point beyond a float or a tool tip that is no number was taken, and the next start then
// refused the tool.
TEST(ToolProblem, ChecksEveryValueTheLibraryFileHolds)
{
    ToolData good;
    FillSample(good);
    ASSERT_EQ(ToolLibraryFile::ToolProblem(good), QString());
    ToolData contour = good;
    contour.ContourPoints = {SbVec3f(0, 0, 0),
                             SbVec3f(std::numeric_limits<float>::infinity(), 0, 0)};
    EXPECT_NE(ToolLibraryFile::ToolProblem(contour), QString());
    ToolData tip = good;
    tip.ToolTip[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(ToolLibraryFile::ToolProblem(tip), QString());
}
