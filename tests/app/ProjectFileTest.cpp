#include "ProjectFile.h"

#include "AtomicFile.h"
#include "KilledWriter.h"
#include "OlderProject.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <sys/resource.h>

using namespace ProjectFile;

namespace {
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// Bounds the address space of this process to what it uses now and extra bytes more: a request
// beyond that fails at once.
void boundAddressSpace(qint64 extra)
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 used = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmSize:"))
                used = line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
        }
    }
    const rlimit limit{rlim_t(used + extra), rlim_t(used + extra)};
    setrlimit(RLIMIT_AS, &limit);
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

// One name for a job wherever it is shown: its file's name with the suffix (as saved, as opened,
// whatever its case or its points), the untitled name without a file; the title adds the program
// and its version.
TEST(JobNaming, AJobIsNamedByItsFileWithTheSuffixOrAsUntitled)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/jobs/bracket.vesk", "bracket.vesk"},
        {"/jobs/door.panel.vesk", "door.panel.vesk"},
        {"/jobs/door.VESK", "door.VESK"},
        {"bracket.vesk", "bracket.vesk"},
        {"", "Untitled"},
        {"/jobs/", "Untitled"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(JobName(QLatin1String(path), QStringLiteral("Untitled")), QLatin1String(name))
            << path;
    EXPECT_EQ(JobWindowTitle("bracket.vesk", "Corvanta", "3.3.0.5"),
              QStringLiteral("bracket.vesk - Corvanta 3.3.0.5"));
    EXPECT_EQ(JobWindowTitle("Untitled", "Corvanta %1 CNC", "3.3.0.5"),
              QStringLiteral("Untitled - Corvanta 3.3.0.5 CNC"));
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

// The installed tools of an older project are keyed row by row, an order JSON objects do not keep
// ("tool10" before "tool2"): converted by the standard rules each key went where it sorts among
// those before it and moved half of them along, so the import grew with the square of the tools
// (100,000 took 4 s, 400,000 97 s). Built in their sorted order, every key goes at the end and
// nothing moves; the result is the standard conversion's.
TEST(OldProject, ManyToolsAreConvertedWithoutMovingAnyKeyAlong)
{
    const auto tool = [](int row) {
        return QJsonObject{{"Index", row}, {"Diameter", 4 + row % 20}, {"Type", row % 3}};
    };
    for (const int tools : {10, 1000, 20000}) {
        SCOPED_TRACE(tools);
        const QByteArray bytes = OlderProject::WithTools(tools, tool);
        OldProjectWork work;
        const auto converted = DecodeOldProject(bytes, &work);
        ASSERT_TRUE(converted.has_value());
        EXPECT_EQ(work.membersMoved, 0);
        // The tools with their three members, the two sections, the two fields and "version".
        EXPECT_EQ(work.members, qint64(tools) * 4 + 5);
        EXPECT_EQ(*converted, QCborValue::fromCbor(bytes).toMap().toJsonObject());
        EXPECT_EQ(converted->value("StandardTurnavel_4S")
                      .toObject()
                      .value("toolList")
                      .toObject()
                      .value("tool12")
                      .toObject()
                      .value("Diameter")
                      .toInt(),
                  tools > 12 ? 16 : 0);
    }
}

// Whatever the map holds, the conversion is the standard one: keys that are no text, a key given
// twice (the last counts), tags on objects and arrays, byte arrays, undefined and simple values,
// keys beyond Latin-1.
TEST(OldProject, TheConversionIsTheStandardOne)
{
    const QCborMap inner{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}};
    const struct
    {
        const char* name;
        int members;
        std::function<void(QCborStreamWriter&)> section;
    } cases[] = {
        {"a key twice", 3,
         [](QCborStreamWriter& w) {
             w.append(QStringLiteral("partNo"));
             w.append(1);
             w.append(QStringLiteral("partName"));
             w.append(QStringLiteral("first"));
             w.append(QStringLiteral("partNo"));
             w.append(2);
         }},
        {"keys that are no text", 5,
         [](QCborStreamWriter& w) {
             w.append(7);
             w.append(1);
             w.append(-2.5);
             w.append(2);
             w.append(QByteArray("ab"));
             w.append(3);
             w.append(QCborSimpleType::Undefined);
             w.append(4);
             w.append(false);
             w.append(5);
         }},
        {"tags on objects and arrays", 3,
         [&inner](QCborStreamWriter& w) {
             w.append(QStringLiteral("url"));
             QCborValue(QCborKnownTags::Url, QCborValue(inner)).toCbor(w);
             w.append(QStringLiteral("twice"));
             QCborValue(QCborTag(1234), QCborValue(QCborKnownTags::DateTimeString, inner))
                 .toCbor(w);
             w.append(QStringLiteral("list"));
             QCborValue(QCborKnownTags::ExpectedBase64, QCborArray{1, inner}).toCbor(w);
         }},
        {"values of every kind", 8,
         [](QCborStreamWriter& w) {
             w.append(QStringLiteral("bytes"));
             w.append(QByteArray("\x01\xfe\xff", 3));
             w.append(QStringLiteral("base64"));
             QCborValue(QCborKnownTags::ExpectedBase64, QByteArray("\xfb\xff")).toCbor(w);
             w.append(QStringLiteral("undefined"));
             w.append(QCborSimpleType::Undefined);
             w.append(QStringLiteral("simple"));
             w.append(QCborSimpleType(40));
             w.append(QStringLiteral("nan"));
             w.append(qQNaN());
             w.append(QStringLiteral("big"));
             w.append(quint64(18446744073709551615ULL));
             w.append(QStringLiteral("date"));
             QCborValue(QDateTime(QDate(2020, 2, 29), QTime(12, 0), Qt::UTC)).toCbor(w);
             w.append(QStringLiteral("null"));
             w.append(nullptr);
         }},
        {"keys beyond Latin-1, in the order written", 4,
         [](QCborStreamWriter& w) {
             for (const char* key : {"\xd0\xb6", "z", "\xf0\x9f\x98\x80", "\xee\x80\x80"}) {
                 w.append(QString::fromUtf8(key));
                 w.append(QString::fromUtf8(key));
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = OlderProject::WithMainSection(quint64(c.members), c.section);
        const auto converted = DecodeOldProject(bytes);
        ASSERT_TRUE(converted.has_value());
        EXPECT_EQ(QJsonDocument(*converted).toJson(),
                  QJsonDocument(QCborValue::fromCbor(bytes).toMap().toJsonObject()).toJson());
    }
}

// Qt's decoder takes a declared length at its word and reserves it before it reads. The shipped
// fuzz seed, 76 bytes whose "partName" declares a text of a gigabyte, made it ask for 1.6 GB
// (0.4 s and 260 MB under the address sanitizer, only to refuse the file). The reader refuses
// every item that declares more than its bytes hold before Qt sees it: decoded in a child whose
// address space is bounded to 512 MB more than it has, the seed is refused and the child ends
// normally.
TEST(OldProject, ADeclaredLengthBeyondTheBytesIsRefusedBeforeItIsDecoded)
{
    QFile seed(QStringLiteral(CORVANTA_TEST_SOURCE_DIR
                              "/tests/fuzz/corpus/oldproject/declared-gigabyte-text.cbor"));
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    const QByteArray bytes = seed.readAll();
    ASSERT_EQ(bytes.size(), 76);
    EXPECT_FALSE(ProjectFile::OldProjectLengthsFit(bytes));
    EXPECT_EXIT(
        {
            boundAddressSpace(qint64(512) << 20);
            std::exit(DecodeOldProject(bytes).has_value() ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(OldProject, LengthsAreCheckedInEveryKindOfItem)
{
    const auto hex = [](const char* text) { return QByteArray::fromHex(text); };
    // {"version": "2.2.0.6", "treeWidget": {"a": ...}} with the item under test in place of "...".
    const auto framed = [&hex](const QByteArray& item) {
        return hex("a26776657273696f6e67322e322e302e366a74726565576964676574a16161") + item;
    };
    const struct
    {
        const char* name;
        QByteArray item;
        bool fits;
    } cases[] = {
        {"a text as long as it says", hex("6548656c6c6f"), true},
        {"a text one byte longer than its bytes", hex("6648656c6c6f"), false},
        {"a byte string of a gigabyte", hex("5a40000000") + "abc", false},
        {"a text in chunks", hex("7f6248656348656cff"), true},
        {"a chunk longer than its bytes", hex("7f62486579ffffffff") + "abc", false},
        {"an array of as many entries as it says", hex("83010203"), true},
        {"an array of 2^24 entries in four bytes", hex("9a00ffffff01020304"), false},
        {"a map of 2^24 pairs", hex("ba00ffffff01020304"), false},
        {"an open array", hex("9f010203ff"), true},
        {"a tagged text", hex("c074323032352d30312d30315430303a30303a30305a"), true},
        {"a tagged text too long", hex("c0783f323032352d30312d3031"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = framed(c.item);
        EXPECT_EQ(ProjectFile::OldProjectLengthsFit(bytes), c.fits);
        EXPECT_EQ(DecodeOldProject(bytes).has_value(), c.fits);
    }
    // Nested beyond any project: refused unread; nested as deep as allowed: read. The item under
    // test stands two levels down.
    const int allowed = ProjectFile::kMaxOldProjectDepth;
    const QByteArray deep = QByteArray(allowed - 2, '\x81') + '\x01';
    EXPECT_TRUE(ProjectFile::OldProjectLengthsFit(framed(deep)));
    EXPECT_FALSE(ProjectFile::OldProjectLengthsFit(framed('\x81' + deep)));
    // The seeds the fuzz target starts from, written as older versions wrote projects, fit.
    const QDir seeds(QStringLiteral(CORVANTA_TEST_SOURCE_DIR "/tests/fuzz/corpus/oldproject"));
    for (const QString& name :
         {QStringLiteral("current-layout.cbor"), QStringLiteral("older-layout.cbor")}) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(ProjectFile::OldProjectLengthsFit(bytes)) << name.toStdString();
        EXPECT_TRUE(DecodeOldProject(bytes).has_value()) << name.toStdString();
    }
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
