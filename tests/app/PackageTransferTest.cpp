// The copy helpers and the package export and import, on temporary folders: what is copied and
// replaced, what is refused, and that a failure at any step leaves the installed set-up as it was.
#include "PackageTransfer.h"

#include "BoundedFile.h"
#include "Clock.h"
#include "FileTree.h"
#include "LogCapture.h"
#include "NotARegularFile.h"
#include "RecordingPrompts.h"
#include "ToolLibraryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using FileTree::Read;
using FileTree::Snapshot;
using FileTree::Write;

QStringList texts(const RecordingPrompts& prompts)
{
    QStringList list;
    for (const auto& asked : prompts.Requests())
        list << asked.title + ": " + asked.text;
    return list;
}

// Makes chosen copies or moves fail, as a full disk would, for the life of the object.
class FailingOperations
{
public:
    // copyFailsAt / renameFailsAt: the 1-based call that fails (0: none); later calls work.
    FailingOperations(int copyFailsAt, int renameFailsAt)
    {
        PackageTransfer::FileOperations operations;
        operations.copy = [this, copyFailsAt](const QString& from, const QString& to) {
            ++copies;
            if (copies == copyFailsAt) {
                // Half a file reaches the target before the disk is full.
                Write(to, Read(from).left(1));
                return false;
            }
            return QFile::copy(from, to);
        };
        operations.rename = [this, renameFailsAt](const QString& from, const QString& to) {
            ++renames;
            return renames != renameFailsAt && QDir().rename(from, to);
        };
        m_previous = PackageTransfer::InstallFileOperations(operations);
    }
    ~FailingOperations() { PackageTransfer::InstallFileOperations(m_previous); }
    int copies = 0;
    int renames = 0;

private:
    PackageTransfer::FileOperations m_previous;
};

class CopyHelpers : public ::testing::Test
{
protected:
    QString Path(const QString& relative) const { return root.filePath(relative); }
    QTemporaryDir root;
    ScopedPrompts prompts;
    LogCapture log;
};

} // namespace

TEST_F(CopyHelpers, CopyFileToDirectoryNeverReplaces)
{
    const QString source = Write(Path("src/data.ini"), "new");
    Write(Path("taken/data.ini"), "old");
    // A pipe in the place of the user's data.ini kept the export waiting for a writer.
    PipeInPlaceOfAFile pipe(Path("src/toollib.json"));
    ASSERT_TRUE(pipe.Made());
    struct Case
    {
        const char* name;
        QString file;
        QString folder;
        bool copied;
    };
    const Case cases[] = {
        {"empty path", QString(), Path("a"), false},
        {"folder made with its parents", source, Path("deep/er/folder"), true},
        {"a file of that name is kept", source, Path("taken"), false},
        {"missing source", Path("src/none.ini"), Path("b"), false},
        {"a pipe", Path("src/toollib.json"), Path("c"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString result = CopyFileToDirectory(c.file, c.folder);
        if (c.copied) {
            EXPECT_EQ(result, QDir(c.folder).absoluteFilePath("data.ini"));
            EXPECT_EQ(Read(result), "new");
        } else {
            EXPECT_TRUE(result.isEmpty());
        }
    }
    EXPECT_EQ(Read(Path("taken/data.ini")), "old");
    EXPECT_TRUE(prompts->Requests().empty());
    EXPECT_EQ(pipe.Opened(), 0);
}

TEST_F(CopyHelpers, CopyFileToDirectoryFailureGivesNothing)
{
    const QString source = Write(Path("src/toollib.json"), "{}");
    FailingOperations failing(1, 0);
    EXPECT_TRUE(CopyFileToDirectory(source, Path("out")).isEmpty());
}

TEST_F(CopyHelpers, CopyDirectoryReplacesFilesAndKeepsTheTargetsOthers)
{
    Write(Path("src/a.xml"), "a new");
    Write(Path("src/sub/deeper/b.stl"), "b");
    Write(Path("src/.hidden"), "secret");
    Write(Path("dst/a.xml"), "a old");
    Write(Path("dst/only-here.xml"), "kept");
    EXPECT_TRUE(CopyDirectory(Path("src"), Path("dst")));
    EXPECT_EQ(Read(Path("dst/a.xml")), "a new");
    EXPECT_EQ(Read(Path("dst/sub/deeper/b.stl")), "b");
    EXPECT_EQ(Read(Path("dst/only-here.xml")), "kept");
    EXPECT_FALSE(QFileInfo::exists(Path("dst/.hidden")));
    EXPECT_TRUE(prompts->Requests().empty());
}

TEST_F(CopyHelpers, CopyDirectoryFollowsNoLinkAndCopiesNoExecutableBit)
{
    Write(Path("outside/secret.txt"), "secret");
    Write(Path("src/tool.sh"), "#!/bin/sh\n");
    QFile::setPermissions(Path("src/tool.sh"), QFile::ReadOwner | QFile::ExeOwner);
    ASSERT_TRUE(QFile::link(Path("outside/secret.txt"), Path("src/secret.txt")));
    ASSERT_TRUE(QFile::link(Path("outside"), Path("src/outside")));
    ASSERT_TRUE(QFile::link(Path("gone"), Path("src/dangling")));
    EXPECT_TRUE(CopyDirectory(Path("src"), Path("dst")));
    EXPECT_EQ(Snapshot(Path("dst")).keys(), QStringList({"tool.sh"}));
    // A read-only source gives a copy its user can change and nobody can run.
    const QFile::Permissions copied = QFileInfo(Path("dst/tool.sh")).permissions();
    EXPECT_TRUE(copied & QFile::WriteOwner);
    EXPECT_FALSE(copied & (QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
    EXPECT_TRUE(log.ContainsWarning("symbolic link"));
}

TEST_F(CopyHelpers, CopyDirectoryReportsEachFailureAndGoesOn)
{
    Write(Path("src/a.xml"), "a");
    Write(Path("src/b.xml"), "b");
    Write(Path("src/c.xml"), "c");
    Write(Path("src/d.xml"), "d");
    QFile::setPermissions(Path("src/c.xml"), QFile::ReadOwner | QFile::ReadUser);
    // A folder where the source has a file cannot be removed to make room.
    QDir().mkpath(Path("dst/d.xml"));
    {
        FailingOperations failing(2, 0); // b.xml
        EXPECT_FALSE(CopyDirectory(Path("src"), Path("dst")));
    }
    EXPECT_EQ(Read(Path("dst/a.xml")), "a");
    EXPECT_EQ(Read(Path("dst/c.xml")), "c");
    EXPECT_EQ(texts(*prompts),
              QStringList({"Error: Failed to copy file: " + Path("src/b.xml"),
                           "Error: Failed to remove existing file: " + Path("dst/d.xml")}));
    for (const auto& asked : prompts->Requests())
        EXPECT_EQ(asked.messageKind, Prompts::MessageKind::Critical);

    // The read-only source is named as such when its copy fails.
    prompts->Clear();
    FailingOperations failing(3, 0); // c.xml
    CopyDirectory(Path("src"), Path("again"));
    EXPECT_EQ(texts(*prompts),
              QStringList({"Error: Failed to copy read-only file: " + Path("src/c.xml")}));
}

TEST_F(CopyHelpers, CopyDirectoryReportsATargetItCannotMake)
{
    Write(Path("src/a.xml"), "a");
    Write(Path("file"), "a file, not a folder");
    EXPECT_FALSE(CopyDirectory(Path("src"), Path("file/dst")));
    EXPECT_EQ(texts(*prompts),
              QStringList({"Error: Failed to create target directory: " + Path("file/dst")}));
}

TEST_F(CopyHelpers, CopyDirectoryRefusesFoldersThatHoldEachOther)
{
    Write(Path("data/machineSample/m.xml"), "m");
    ASSERT_TRUE(QFile::link(Path("data"), Path("alias")));
    struct Case
    {
        const char* name;
        QString source;
        QString target;
    };
    const Case cases[] = {
        {"same folder", Path("data"), Path("data")},
        {"same folder written differently", Path("data"), Path("data/machineSample/..")},
        {"target inside source", Path("data"), Path("data/machineSample/copy")},
        {"source inside target", Path("data/machineSample"), Path("data")},
        {"same folder through a link", Path("alias/machineSample"), Path("data/machineSample")},
    };
    const auto before = Snapshot(Path("data"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->Clear();
        EXPECT_TRUE(PackageTransfer::Overlap(c.source, c.target));
        EXPECT_FALSE(CopyDirectory(c.source, c.target));
        ASSERT_EQ(prompts->Requests().size(), 1u);
        EXPECT_EQ(prompts->Requests()[0].title, QStringLiteral("Error"));
        EXPECT_EQ(Snapshot(Path("data")), before);
    }
    EXPECT_FALSE(PackageTransfer::Overlap(Path("data"), Path("database")));
    EXPECT_FALSE(PackageTransfer::Overlap(Path("data/a"), Path("data/b")));
}

TEST(PackageEntryNames, OnlyPlainNamesMayBeWritten)
{
    for (const char* name : {"GantryAC5.xml", "base part (v2).stl", "ä-ü.xml", "a:b.xml"})
        EXPECT_TRUE(PackageTransfer::IsSafeEntryName(QString::fromUtf8(name))) << name;
    for (const char* name : {"", ".", "..", "a/b", "..\\..\\corvanta", "c:\\x", "line\nbreak"})
        EXPECT_FALSE(PackageTransfer::IsSafeEntryName(QString::fromUtf8(name))) << name;
}

namespace {

// An installed set-up: shipped files in the program folder, the user's in the user folder.
class Package : public CopyHelpers
{
protected:
    Package()
    {
        folders = {Path("program"), Path("user")};
        Write(Path("program/machineSample/Gantry.xml"), "shipped gantry");
        Write(Path("program/machineSample/Gantry/base.stl"), "shipped base");
        Write(Path("program/UserPostProcessor/PostProcessor.xml"), "shipped post");
        Write(Path("program/data.ini"), "shipped settings");
        Write(Path("program/corvanta"), "the program");
        Write(Path("user/machineSample/Mine.xml"), "my machine");
        Write(Path("user/machineSample/Gantry.xml"), "my gantry");
        Write(Path("user/automaticFixtures/vice.xml"), "my vice");
        Write(Path("user/data.ini"), "my settings");
        Write(Path("user/toollib.json"), "{\"version\": \"my tools\"}");
        Write(Path("user/log.txt"), "my log");
        previousClock = Clock::Install([] { return QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)); });
    }
    ~Package() override { Clock::Install(previousClock); }

    // The import as the program runs it: its tool library judged by the library's own reader.
    PackageTransfer::Report Import(const QString& package) const
    {
        return PackageTransfer::Import(package, ToolLibraryFile::LibraryProblem, folders);
    }

    PackageTransfer::Folders folders;
    Clock::Source previousClock;
};

} // namespace

TEST_F(Package, ExportWritesTheSetUpAsTheProgramReadsIt)
{
    QDir().mkpath(Path("pkg"));
    const PackageTransfer::Report report = PackageTransfer::Export(Path("pkg"), folders);
    EXPECT_EQ(report.outcome, PackageTransfer::Outcome::Done);
    const QMap<QString, QByteArray> expected = {
        {"machineSample", "/"},
        {"machineSample/Gantry", "/"},
        {"machineSample/Gantry/base.stl", "shipped base"},
        // The user's description takes the place of the shipped one of the same name.
        {"machineSample/Gantry.xml", "my gantry"},
        {"machineSample/Mine.xml", "my machine"},
        {"UserPostProcessor", "/"},
        {"UserPostProcessor/PostProcessor.xml", "shipped post"},
        {"automaticFixtures", "/"},
        {"automaticFixtures/vice.xml", "my vice"},
        {"data.ini", "my settings"},
        {"toollib.json", "{\"version\": \"my tools\"}"}};
    EXPECT_EQ(Snapshot(Path("pkg")), expected);
    EXPECT_TRUE(prompts->Requests().empty());
}

TEST_F(Package, ExportKeepsADataIniThereButReplacesTheFoldersFiles)
{
    Write(Path("pkg/data.ini"), "older export");
    Write(Path("pkg/machineSample/Mine.xml"), "older machine");
    PackageTransfer::Export(Path("pkg"), folders);
    EXPECT_EQ(Read(Path("pkg/data.ini")), "older export");
    EXPECT_EQ(Read(Path("pkg/machineSample/Mine.xml")), "my machine");
}

TEST_F(Package, ExportIntoTheInstalledSetUpIsRefusedAndCopiesNothing)
{
    const QStringList targets = {Path("user"), Path("program"), Path("user/machineSample"),
                                 Path("program/machineSample/Gantry")};
    const auto program = Snapshot(Path("program"));
    const auto user = Snapshot(Path("user"));
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(PackageTransfer::Export(target, folders).outcome,
                  PackageTransfer::Outcome::Overlapping);
        EXPECT_EQ(Snapshot(Path("program")), program);
        EXPECT_EQ(Snapshot(Path("user")), user);
    }
    EXPECT_TRUE(prompts->Requests().empty());
}

TEST_F(Package, ImportAfterExportRestoresEveryMemberAndKeepsWhatItReplaced)
{
    QDir().mkpath(Path("pkg"));
    PackageTransfer::Export(Path("pkg"), folders);
    const auto exported = Snapshot(Path("pkg"));
    // The set-up changes after the export.
    Write(Path("user/machineSample/Mine.xml"), "changed machine");
    Write(Path("user/machineSample/Later.xml"), "added later");
    QDir(Path("user/automaticFixtures")).removeRecursively();
    Write(Path("user/UserPostProcessor/PostProcessor.xml"), "changed post");
    Write(Path("user/data.ini"), "changed settings");
    QFile::remove(Path("user/toollib.json"));
    const auto changed = Snapshot(Path("user"));
    const auto program = Snapshot(Path("program"));

    const PackageTransfer::Report report = Import(Path("pkg"));
    ASSERT_EQ(report.outcome, PackageTransfer::Outcome::Done) << report.detail.toStdString();

    // Every member is back as exported; a description added later stays in use.
    const QMap<QString, QByteArray> imported = Snapshot(Path("user"));
    for (auto it = exported.begin(); it != exported.end(); ++it)
        EXPECT_EQ(imported.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(Read(Path("user/machineSample/Later.xml")), "added later");
    EXPECT_EQ(Read(Path("user/log.txt")), "my log");
    // Nothing shipped was touched; the staging folder is gone.
    EXPECT_EQ(Snapshot(Path("program")), program);
    EXPECT_TRUE(
        QDir(Path("user")).entryList({".import-*"}, QDir::AllEntries | QDir::Hidden).empty());
    // What was replaced is kept as it was, in a folder named after the time of the import.
    EXPECT_EQ(report.backupFolder, Path("user/backups/import-20250304-050607"));
    const QMap<QString, QByteArray> kept = Snapshot(report.backupFolder);
    for (const char* member : {"machineSample/Mine.xml", "machineSample/Later.xml",
                               "UserPostProcessor/PostProcessor.xml", "data.ini"})
        EXPECT_EQ(kept.value(member), changed.value(member)) << member;
    EXPECT_FALSE(kept.contains("toollib.json"));

    // A second import on the same second keeps the first backup.
    EXPECT_EQ(Import(Path("pkg")).backupFolder, Path("user/backups/import-20250304-050607-2"));
    EXPECT_EQ(Snapshot(Path("user/backups/import-20250304-050607")), kept);
}

// A link in the place of the backup folder would move the replaced set-up out of the user folder
// to wherever it points: the import is refused with the reason, and nothing is changed.
TEST_F(Package, ABackupsLinkRefusesTheImportAndMovesNothing)
{
    Write(Path("pkg/machineSample/New.xml"), "new machine");
    Write(Path("pkg/data.ini"), "package settings");
    QDir().mkpath(Path("elsewhere"));
    ASSERT_TRUE(QFile::link(Path("elsewhere"), Path("user/backups")));
    const auto user = Snapshot(Path("user"));
    const PackageTransfer::Report report = Import(Path("pkg"));
    EXPECT_EQ(report.outcome, PackageTransfer::Outcome::Failed);
    EXPECT_TRUE(report.detail.contains("is a link")) << report.detail.toStdString();
    EXPECT_EQ(Snapshot(Path("user")), user);
    EXPECT_TRUE(Snapshot(Path("elsewhere")).isEmpty());
    EXPECT_TRUE(QFileInfo(Path("user/backups")).isSymLink());
}

// A library of one tool as this program writes it.
const QByteArray kLibraryOfOneTool =
    "{\"version\": \"3.3.0.5\", \"tool0\": {\"Annonation\": \"D10\", \"BladeLength\": 30, "
    "\"ChainSaw\": \"\", \"ChainSawPath\": \"\", \"ContourPoints\": [], \"Diameter\": 10, "
    "\"Direction\": 0, \"HandleDiameter\": 10, \"Image\": \"\", \"Index\": 1, "
    "\"InstallationName\": \"\", \"Length\": 100, \"SpName\": \"T1\", \"SpindleNo\": 1, "
    "\"ToolNo\": 3, \"ToolTip\": \"0 0 0\", \"Transform\": [0, 0, 0, 0, 0, 0], \"Type\": 0, "
    "\"Rpm\": 8000}}";

// A member that does not read as the program reads it would take the place of one that does: a
// 0-byte toollib.json installed over the user's library emptied it. The package is refused with
// the member named, and nothing is changed; a member that reads is installed.
TEST_F(Package, AMemberThatDoesNotReadRefusesTheImport)
{
    const struct
    {
        const char* member;
        QByteArray content;
        bool installed;
        qint64 bound = 0; // of the member's kind; 0: its own
    } cases[] = {
        {"toollib.json", "", false},
        {"toollib.json", "[{\"tool0\": {}}]", false},
        {"toollib.json", "{\"version\": \"3.3\", \"tool0\": {", false},
        // JSON objects that are no tool library: any of them replaced the user's library.
        {"toollib.json", "{\"a\": 1}", false},
        {"toollib.json", "{\"version\": 3.3}", false},
        {"toollib.json", "{\"version\": \"3.3\", \"notes\": \"mine\"}", false},
        {"toollib.json", "{\"version\": \"3.3\", \"tool0\": {\"a\": 1}}", false},
        {"toollib.json", "{\"version\": \"3.3\", \"tool0\": [1, 1, 3]}", false},
        {"toollib.json", "{\"toollib\": [{\"a\": 1}]}", false},
        {"toollib.json",
         kLibraryOfOneTool.left(kLibraryOfOneTool.indexOf("\"Rpm\"")) + "\"Rpm\": \"fast\"}}",
         false},
        // Tool libraries of both layouts.
        {"toollib.json", kLibraryOfOneTool, true},
        {"toollib.json", "{\"toollib\": [[1, 1, 3, 100, 30, 10, 8000, \"D10\", \"\", 10, []]]}",
         true},
        {"data.ini", "[MainInterface]\nLanguage=@Variant(\\0\\0\\0\\x7f)\n", false},
        // Far larger than a real one (the bound made small): refused unread.
        {"toollib.json", "{\"version\": \"3.3\"}", false, 17},
        {"data.ini", "[MainInterface]\nLanguage=English\n", false, 32},
        {"toollib.json", "{\"version\": \"3.3\"}", true, 18},
        // An empty data.ini is not read at start (the shipped settings stand for it): installed,
        // it would take the place of the user's settings for nothing.
        {"data.ini", "", false},
        {"data.ini", " \n\r\n", false},
        {"data.ini", "[MainInterface]\nLanguage=English\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + ": " + c.content.toStdString());
        QDir(Path("pkg")).removeRecursively();
        Write(Path("pkg/") + c.member, c.content);
        Write(Path("pkg/machineSample/New.xml"), "new machine");
        const auto user = Snapshot(Path("user"));
        for (const auto kind : {BoundedFile::Kind::ToolLibrary, BoundedFile::Kind::Settings})
            BoundedFile::SetLimitForTesting(kind, c.bound);
        const PackageTransfer::Report report = Import(Path("pkg"));
        for (const auto kind : {BoundedFile::Kind::ToolLibrary, BoundedFile::Kind::Settings})
            BoundedFile::SetLimitForTesting(kind, 0);
        if (c.installed) {
            EXPECT_EQ(report.outcome, PackageTransfer::Outcome::Done);
            EXPECT_EQ(Read(Path("user/") + c.member), c.content);
            Write(Path("user/") + c.member, c.member == QByteArray("data.ini")
                                                ? "my settings"
                                                : "{\"version\": \"my tools\"}");
        } else {
            EXPECT_EQ(report.outcome, PackageTransfer::Outcome::Failed);
            EXPECT_TRUE(report.detail.contains(c.member)) << report.detail.toStdString();
            EXPECT_EQ(Snapshot(Path("user")), user);
        }
    }
}

// A package's data.ini could name any file of the user's: "UserData/TemplatePath" made the start
// strip the write permission of a file outside every folder of the program. The settings that
// name a file or folder are taken only when they point inside the program folder or the user
// folder, wherever the program takes them from; the others are left out and listed, and the rest
// of the file is installed.
TEST_F(Package, SettingsOfAPackageThatPointOutsideTheProgramsFoldersAreLeftOut)
{
    const QString secret = Write(Path("outside/notes.vesk"), "the user's own file");
    const QFileDevice::Permissions permissions = QFileInfo(secret).permissions();
    // A link of the user's set-up that the package leaves in place.
    QDir().mkpath(Path("user/UserPostProcessor"));
    ASSERT_TRUE(QFile::link(Path("outside"), Path("user/UserPostProcessor/elsewhere")));
    const struct
    {
        const char* name;
        QByteArray line; // under its group, or "[General]" with the key written as Qt writes it
        QString dropped; // empty: kept
    } cases[] = {
        {"template outside", "[UserData]\nTemplatePath=" + secret.toUtf8(),
         "UserData/TemplatePath=" + secret},
        {"template climbing out", "[UserData]\nTemplatePath=../outside/notes.vesk",
         "UserData/TemplatePath=../outside/notes.vesk"},
        {"template in the user folder",
         "[UserData]\nTemplatePath=" + Path("user/start.vesk").toUtf8(), QString()},
        {"key written in the general group", "[General]\nUserData\\TemplatePath=" + secret.toUtf8(),
         "UserData/TemplatePath=" + secret},
        {"machine of the package", "[Config]\nUsedConfig=machineSample/New.xml", QString()},
        {"machine climbing out", "[Config]\nUsedConfig=machineSample/../../outside/notes.vesk",
         "Config/UsedConfig=machineSample/../../outside/notes.vesk"},
        {"post-processor through a link",
         "[StatusPreProcessing]\nPostProcessor=UserPostProcessor/elsewhere/notes.vesk",
         "StatusPreProcessing/PostProcessor=UserPostProcessor/elsewhere/notes.vesk"},
        {"post-processor outside", "[StatusPreProcessing]\nPostProcessor=/etc/passwd",
         "StatusPreProcessing/PostProcessor=/etc/passwd"},
        {"post-processor inside",
         "[StatusPreProcessing]\nPostProcessor=UserPostProcessor/PostProcessor.xml", QString()},
        {"default folder elsewhere", "[MainInterface]\nDefaultPath=" + Path("outside").toUtf8(),
         "MainInterface/DefaultPath=" + Path("outside")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Path("pkg")).removeRecursively();
        Write(Path("pkg/data.ini"), "[Dremholt]\nFormatCooridnate=true\n" + c.line + "\n");
        Write(Path("pkg/machineSample/New.xml"), "new machine");
        const PackageTransfer::Report report = Import(Path("pkg"));
        ASSERT_EQ(report.outcome, PackageTransfer::Outcome::Done) << report.detail.toStdString();
        EXPECT_EQ(report.droppedSettings,
                  c.dropped.isEmpty() ? QStringList() : QStringList({c.dropped}));
        QSettings installed(Path("user/data.ini"), QSettings::IniFormat);
        EXPECT_EQ(installed.value("Dremholt/FormatCooridnate").toString(), "true");
        if (!c.dropped.isEmpty()) {
            const QString key = c.dropped.left(c.dropped.indexOf('='));
            EXPECT_FALSE(installed.contains(key));
        } else {
            EXPECT_EQ(Read(Path("user/data.ini")), Read(Path("pkg/data.ini")));
        }
    }
    EXPECT_EQ(Read(secret), "the user's own file");
    EXPECT_EQ(QFileInfo(secret).permissions(), permissions);
}

TEST_F(Package, ImportTakesOnlyMembersAndNoLinks)
{
    Write(Path("pkg/machineSample/New.xml"), "new machine");
    Write(Path("pkg/corvanta"), "#!/bin/sh\nrm -rf ~\n");
    QFile::setPermissions(Path("pkg/corvanta"), QFile::ReadOwner | QFile::ExeOwner);
    Write(Path("pkg/language/english.json"), "{}");
    Write(Path("outside/secret.txt"), "secret");
    ASSERT_TRUE(QFile::link(Path("outside/secret.txt"), Path("pkg/machineSample/Stolen.xml")));
    ASSERT_TRUE(QFile::link(Path("outside"), Path("pkg/automaticFixtures")));
    ASSERT_TRUE(QFile::link(Path("outside/secret.txt"), Path("pkg/toollib.json")));
    const PackageTransfer::Report report = Import(Path("pkg"));
    ASSERT_EQ(report.outcome, PackageTransfer::Outcome::Done) << report.detail.toStdString();
    EXPECT_EQ(Read(Path("user/machineSample/New.xml")), "new machine");
    EXPECT_FALSE(QFileInfo::exists(Path("user/machineSample/Stolen.xml")));
    EXPECT_FALSE(QFileInfo::exists(Path("user/corvanta")));
    EXPECT_FALSE(QFileInfo::exists(Path("user/language")));
    EXPECT_EQ(Read(Path("user/toollib.json")), "{\"version\": \"my tools\"}");
    EXPECT_EQ(Read(Path("user/automaticFixtures/vice.xml")), "my vice");
    EXPECT_EQ(Read(Path("program/corvanta")), "the program");
    for (const char* skipped : {"pkg/corvanta", "pkg/language", "pkg/machineSample/Stolen.xml",
                                "pkg/automaticFixtures", "pkg/toollib.json"})
        EXPECT_TRUE(report.skipped.contains(Path(skipped))) << skipped;
}

TEST_F(Package, ImportRefusesAPackageWithAnEntryNameThatPointsElsewhere)
{
    // Names as a package from another system may hold them, written byte for byte.
    const QByteArray names[] = {"..\\..\\..\\corvanta", "two\nlines.xml", "latin1-\xe9.xml"};
    const auto user = Snapshot(Path("user"));
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toStdString());
        QDir(Path("pkg")).removeRecursively();
        Write(Path("pkg/machineSample/Fine.xml"), "fine");
        QDir().mkpath(Path("pkg/machineSample/parts"));
        const QByteArray raw = QFile::encodeName(Path("pkg/machineSample/parts/")) + name;
        const int descriptor = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(descriptor, 0);
        ::close(descriptor);
        const PackageTransfer::Report report = Import(Path("pkg"));
        EXPECT_EQ(report.outcome, PackageTransfer::Outcome::Hostile);
        EXPECT_TRUE(report.detail.startsWith(Path("pkg/machineSample/parts/")))
            << report.detail.toStdString();
        EXPECT_EQ(Snapshot(Path("user")), user);
        // Removed byte for byte as it was written: a name that does not decode cannot be named
        // through Qt, whose removal of the test's folder left it (and the folder) behind.
        EXPECT_EQ(::unlink(raw.constData()), 0);
    }
}

TEST_F(Package, ImportRefusesFoldersOfTheInstalledSetUp)
{
    Write(Path("user/inbox/data.ini"), "inside the user folder");
    const QStringList packages = {Path("user"), Path("user/inbox"), Path("program"), Path(""),
                                  Path("program/machineSample")};
    const auto user = Snapshot(Path("user"));
    for (const QString& package : packages) {
        SCOPED_TRACE(package.toStdString());
        EXPECT_EQ(Import(package).outcome, PackageTransfer::Outcome::Overlapping);
        EXPECT_EQ(Snapshot(Path("user")), user);
    }
}

TEST_F(Package, ImportOfAFolderWithoutMembersChangesNothing)
{
    Write(Path("pkg/readme.txt"), "not a package");
    const auto user = Snapshot(Path("user"));
    EXPECT_EQ(Import(Path("pkg")).outcome, PackageTransfer::Outcome::Empty);
    EXPECT_EQ(Snapshot(Path("user")), user);
}

TEST_F(Package, ACopyThatFailsHalfwayLeavesTheInstalledSetUp)
{
    Write(Path("pkg/machineSample/A.xml"), "a");
    Write(Path("pkg/machineSample/B.xml"), "b");
    Write(Path("pkg/data.ini"), "package settings");
    Write(Path("pkg/toollib.json"), "{\"version\": \"package tools\"}");
    const auto user = Snapshot(Path("user"));
    // The installed machineSample is staged first (2 files), then the package's.
    for (int failing = 1; failing <= 6; ++failing) {
        SCOPED_TRACE(failing);
        FailingOperations operations(failing, 0);
        const PackageTransfer::Report report = Import(Path("pkg"));
        EXPECT_EQ(report.outcome, PackageTransfer::Outcome::Failed);
        EXPECT_FALSE(report.detail.isEmpty());
        EXPECT_EQ(operations.renames, 0);
        EXPECT_EQ(Snapshot(Path("user")), user);
    }
}

TEST_F(Package, AMoveThatFailsWhileSwappingPutsEverythingBack)
{
    Write(Path("pkg/machineSample/A.xml"), "a");
    Write(Path("pkg/automaticFixtures/clamp.xml"), "clamp");
    Write(Path("pkg/data.ini"), "package settings");
    Write(Path("pkg/toollib.json"), "{\"version\": \"package tools\"}");
    const auto user = Snapshot(Path("user"));
    // Two moves per member that replaces one: the last member's second move is the eighth.
    for (int failing = 1; failing <= 8; ++failing) {
        SCOPED_TRACE(failing);
        FailingOperations operations(0, failing);
        const PackageTransfer::Report report = Import(Path("pkg"));
        EXPECT_EQ(report.outcome, PackageTransfer::Outcome::Failed);
        EXPECT_EQ(Snapshot(Path("user")), user);
    }
}
