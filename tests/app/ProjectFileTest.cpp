#include "ProjectFile.h"

#include "AtomicFile.h"
#include "KilledWriter.h"

#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ProjectFile;

namespace {
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

TEST(ProjectSections, VersionDecidesTheLayout)
{
    struct
    {
        const char* version; // nullptr: no "version" member
        bool older;
    } cases[] = {{"2.2.0.8", false}, {"3.3.0.5", false}, {"2.2.0.7", true}, {nullptr, true},
                 {"", true}, {"garbage", true}};
    for (const auto& c : cases) {
        QJsonObject project;
        if (c.version)
            project.insert("version", c.version);
        EXPECT_EQ(SplitSections(project).older, c.older) << (c.version ? c.version : "none");
    }
}

TEST(ProjectSections, CurrentLayoutFallsBackToTreeWidgetOnlyWhenProgramSectionIsEmpty)
{
    struct
    {
        const char* json;
        const char* expectedMember; // member expected in the program section, or "" for empty
    } cases[] = {
        {R"({"version":"2.2.0.8","treeWidget":{"old":1}})", "old"},
        {R"({"version":"2.2.0.8","ProgramsTreeWidget":{},"treeWidget":{"old":1}})", "old"},
        {R"({"version":"2.2.0.8","ProgramsTreeWidget":{"new":1},"treeWidget":{"old":1}})", "new"},
        {R"({"version":"2.2.0.7","treeWidget":{"old":1}})", ""},
        {R"({"treeWidget":{"old":1}})", ""},
    };
    for (const auto& c : cases) {
        const Sections sections = SplitSections(object(c.json));
        if (*c.expectedMember)
            EXPECT_TRUE(sections.program.contains(c.expectedMember)) << c.json;
        else
            EXPECT_TRUE(sections.program.isEmpty()) << c.json;
    }
}

TEST(ProjectSections, JoinThenSplitGivesTheSectionsBack)
{
    const QJsonObject main = object(R"({"productsName":"P","toolList":{}})");
    const QJsonObject machine = object(R"({"axes":[1,2]})");
    const QJsonObject program = object(R"({"root":{}})");
    const Sections sections = SplitSections(JoinSections("3.3.0.5", main, machine, program));
    EXPECT_FALSE(sections.older);
    EXPECT_EQ(sections.versionNumber, 3305);
    EXPECT_EQ(sections.main, main);
    EXPECT_EQ(sections.machine, machine);
    EXPECT_EQ(sections.program, program);
}

TEST(ProjectInformation, MissingKeysGiveEmptyFieldsAndRoundTrip)
{
    ProgramInformation info;
    info.productsName = "Bracket";
    info.marked = "line one\nline two";
    info.lTime = "12.5";
    QJsonObject section;
    WriteProgramInformation(info, section);
    for (const char* key :
         {"productsName", "productsNo", "partName", "partNo", "marked", "dateTime", "LTime"})
        EXPECT_TRUE(section.contains(key)) << key;
    const ProgramInformation back = ReadProgramInformation(section);
    EXPECT_EQ(back.productsName, info.productsName);
    EXPECT_EQ(back.marked, info.marked);
    EXPECT_EQ(back.lTime, info.lTime);
    EXPECT_TRUE(ReadProgramInformation(QJsonObject()).partNo.isEmpty());
}

TEST(ProjectParse, OnlyAJsonObjectIsAProject)
{
    EXPECT_TRUE(ParseProject(R"({"version":"3.3.0.5"})").has_value());
    EXPECT_FALSE(ParseProject("[1,2]").has_value());
    EXPECT_FALSE(ParseProject("{\"version\":").has_value());
    EXPECT_FALSE(ParseProject(QByteArray("\x00\x01\x02", 3)).has_value());
    EXPECT_FALSE(ParseProject("").has_value());
}

TEST(ProjectFrame, OnlyObjectsWithTheProjectsOwnSectionsAreProjects)
{
    const std::pair<const char*, bool> cases[] = {
        {R"({"version":"3.3.0.5","StandardTurnavel_4S":{},"machineNode":{},
             "ProgramsTreeWidget":{}})", true},
        {R"({"StandardTurnavel_4S":{"partName":"Door"}})", true}, // older layout: no version
        {R"({"version":"2.2.0.8","treeWidget":{}})", true},
        {R"({"hello":1})", false},
        {R"({})", false},
        {R"({"version":"3.3.0.5"})", false},
        {R"({"version":3305,"machineNode":{}})", false},
        {R"({"machineNode":"X"})", false},
        {R"({"StandardTurnavel_4S":{},"ProgramsTreeWidget":[]})", false},
    };
    for (const auto& [text, isProject] : cases) {
        const std::optional<QJsonObject> parsed = ParseProject(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(HasProjectFrame(*parsed), isProject) << text;
    }
}

TEST(ProjectSuffix, NameTypedWithoutItGetsIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/jobs/door", "/jobs/door.vesk"},        {"/jobs/door.v2", "/jobs/door.v2.vesk"},
        {"/jobs/door.vesk", "/jobs/door.vesk"},   {"/jobs/door.VESK", "/jobs/door.VESK.vesk"},
        {"/jobs/", "/jobs/"},                     {"", ""},
    };
    for (const auto& [typed, saved] : cases)
        EXPECT_EQ(WithProjectSuffix(QLatin1String(typed)), QLatin1String(saved)) << typed;
}

TEST(OldProject, CborMapConvertsAndAnythingElseIsRefused)
{
    QCborMap map;
    map.insert(QStringLiteral("version"), QStringLiteral("2.2.0.6"));
    map.insert(QStringLiteral("StandardTurnavel_4S"), QCborMap{{QStringLiteral("partNo"), 7}});
    const auto converted = DecodeOldProject(QCborValue(map).toCbor());
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(converted->value("version").toString(), QStringLiteral("2.2.0.6"));
    EXPECT_EQ(converted->value("StandardTurnavel_4S").toObject().value("partNo").toInt(), 7);

    EXPECT_FALSE(DecodeOldProject(QCborValue(42).toCbor()).has_value());
    EXPECT_FALSE(DecodeOldProject(R"({"version":"2.2.0.8"})").has_value()); // JSON text
    EXPECT_FALSE(DecodeOldProject(QByteArray()).has_value());
    EXPECT_FALSE(DecodeOldProject(QByteArray("\xff\xff\xff", 3)).has_value());
    EXPECT_FALSE(DecodeOldProject(QCborValue(QCborMap{{QStringLiteral("hello"), 1}}).toCbor())
                     .has_value());
}

TEST(ProjectSave, WritesAtomicallyAndRefusesAPathWithoutName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("job.vesk");
    EXPECT_EQ(SaveProjectText(path, "{\"a\":1}"), SaveResult::Saved);
    EXPECT_EQ(SaveProjectText(path, "{\"b\":2}"), SaveResult::Saved);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{\"b\":2}"));
    EXPECT_EQ(SaveProjectText(dir.path() + "/", "{}"), SaveResult::NameError);
    // A name as long as the file system takes (255 bytes) is saved too: its temporary file, 15
    // bytes longer, made it fail.
    const QString longest = dir.filePath(QString(250, 'j') + ".vesk");
    EXPECT_EQ(SaveProjectText(longest, "{\"c\":3}"), SaveResult::Saved);
    EXPECT_TRUE(QFileInfo::exists(longest));
}

TEST(ProjectSave, StorageThatCannotBeDeterminedRefusesAndLeavesFilesUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("job.vesk");
    ASSERT_EQ(SaveProjectText(path, "{\"keep\":1}"), SaveResult::Saved);
    // A folder that does not exist has no storage to measure.
    EXPECT_EQ(SaveProjectText(dir.filePath("missing/folder/job.vesk"), "{}"),
              SaveResult::StorageError);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{\"keep\":1}"));
}

TEST(ProjectSave, AFailedWriteReportsItAndKeepsThePreviousProject)
{
    using Step = AtomicFile::FailureForTesting::Step;
    for (Step step : {Step::Write, Step::Commit}) {
        SCOPED_TRACE(step == Step::Write ? "while writing" : "at commit");
        QTemporaryDir dir;
        const QString path = dir.filePath("job.vesk");
        ASSERT_EQ(SaveProjectText(path, "{\"keep\":1}"), SaveResult::Saved);
        {
            AtomicFile::FailureForTesting failure(step);
            EXPECT_EQ(SaveProjectText(path, "{\"lost\":2}"), SaveResult::WriteError);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("{\"keep\":1}"));
    }
}

TEST(ProjectDrop, NamesOutsideLatin1AreRefused)
{
    EXPECT_FALSE(HasNonLatin1Name("/home/user/job.vesk"));
    EXPECT_FALSE(HasNonLatin1Name("/home/user/caf\u00e9.vesk"));
    EXPECT_TRUE(HasNonLatin1Name(QString::fromUtf8("/home/user/деталь.vesk")));
    // Only the file name counts, not its folder.
    EXPECT_FALSE(HasNonLatin1Name(QString::fromUtf8("/home/пользователь/job.vesk")));
}

// A save killed at any moment leaves the project file whole: the one before or the new one.
TEST(ProjectSave, ASaveKilledAtAnyMomentLeavesTheProjectWhole)
{
    QTemporaryDir dir;
    const QString target = KilledWriter::Target(dir.filePath("jobs/part.vesk"));
    QDir().mkpath(QFileInfo(target).path());
    KilledWriter::Run(
        target,
        [&target](int version) {
            QJsonArray items;
            for (int i = 0; i < 20000 + 10000 * version; ++i)
                items << QJsonObject{{"itemName", QStringLiteral("IsoItem_%1").arg(i)},
                                     {"type", 1001},
                                     {"sourceCodeString", "G1 X1 Y2 Z3 C0 A0 F3000\n"}};
            const QJsonObject project{
                {ProjectFile::VersionKey(), "3.3.0.5"},
                {ProjectFile::MainSectionKey(), QJsonObject()},
                {ProjectFile::MachineSectionKey(), QJsonObject()},
                {ProjectFile::ProgramSectionKey(), QJsonObject{{"G54", items}}}};
            ProjectFile::SaveProjectText(target, QJsonDocument(project).toJson());
        },
        8);
    EXPECT_EQ(ProjectFile::ReadProject(target).status, ProjectFile::ReadStatus::Read);
}
