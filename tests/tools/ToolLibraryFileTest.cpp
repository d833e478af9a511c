#include "ToolLibraryFile.h"
#include "BoundedFile.h"
#include "LanguageReader.h"
#include <QFileInfo>

#include "ToolTestSupport.h"

#include <QJsonDocument>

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

QJsonArray olderTool(int index)
{
    return QJsonArray{index, 1, 2, 50, 20, 6, 8000, "old", "", 6, QJsonArray{}};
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
