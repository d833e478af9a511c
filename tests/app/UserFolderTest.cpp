// Where the files live: what we ship is read from the program folder, what the user changes is
// written to the user folder (seeded from the shipped defaults), so that deleting the build
// never deletes the user's settings, history, tool library or log.
#include "LanguageReader.h"
#include "LogHandler.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "RecentFiles.h"
#include "StartUp.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the start-up preparation and the program's own readers and writers against a temporary
// program folder with a separate user folder, then checks which of the two holds each file. Tests
// put shipped defaults in through folder.Write, the user's versions through UserFilePath, and call
// StartUp::PrepareUserFolder where seeding or cleaning up matters. The user path and the language
// reader's state outlive a single test, so the fixture resets the reader on both sides. The last
// test works without the fixture and puts the user path back itself.
class UserFolder : public ::testing::Test
{
protected:
    UserFolder() { VESK::LanguageReader::ResetForTesting(); }
    // Runs before the members are destroyed, so the reader is reset while the temporary folder
    // still exists.
    ~UserFolder() override { VESK::LanguageReader::ResetForTesting(); }

    TempProgramFolder folder;
    // Must stay declared after folder: members are initialised in declaration order, and this one
    // calls into folder.
    QString user = folder.SeparateUserFolder();

    bool InUserFolder(const QString& name) const
    {
        return QFile::exists(folder.UserFilePath(name));
    }
};

} // namespace

TEST_F(UserFolder, FirstStartSeedsTheUserFilesFromTheShippedDefaults)
{
    folder.Write("data.ini", "[MainInterface]\nLanguage=English\n");
    folder.Write("toollib.json", "{\"version\":\"3.3.0.5\"}");
    folder.Write("history.ini", "[General]\nsize=0\n");
    QDir(user).removeRecursively(); // the first start: not even the folder exists

    QString error;
    ASSERT_TRUE(StartUp::PrepareUserFolder(&error)) << error.toStdString();
    for (const char* name : {"data.ini", "toollib.json", "history.ini"}) {
        // Only sizes are compared. QFile::size() gives 0 for a missing file and no shipped file
        // here is empty, so a file that was not seeded fails too.
        EXPECT_EQ(QFile(folder.UserFilePath(name)).size(), QFile(folder.FilePath(name)).size())
            << name;
        // A copy can inherit read-only permissions from an installed file, and the user's changes
        // could then not be saved.
        EXPECT_TRUE(QFile(folder.UserFilePath(name)).permissions() & QFile::WriteOwner) << name;
    }
    // Nothing shipped, nothing seeded.
    EXPECT_FALSE(InUserFolder("camera.txt"));
}

// A save cut off by the end of the process left its temporary file in the user folder: the next
// start removes it, and the file it would have replaced stays as it was.
TEST_F(UserFolder, AStartRemovesTheTemporaryFilesOfSavesThatDidNotFinish)
{
    folder.Write("toollib.json", "{\"version\":\"3.3.0.5\"}");
    // The first start creates the user's copy, so the text written next replaces a seeded file.
    ASSERT_TRUE(StartUp::PrepareUserFolder(nullptr));
    // Differs from the shipped text, so seeding a second time would show in the final comparison.
    const QByteArray library = "{\"version\":\"mine\"}";
    QFile mine(folder.UserFilePath("toollib.json"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write(library);
    mine.close();
    QDir(folder.UserFilePath("")).mkpath("automaticFixtures");
    // One leftover lies in a subfolder, so clearing only the top level of the user folder is not
    // enough.
    for (const char* name :
         {".toollib.json.k3J9aZ.saving", "automaticFixtures/.vice.xml.P0o9I8.saving"}) {
        QFile leftover(folder.UserFilePath(name));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("{\"version\":");
    }
    ASSERT_TRUE(StartUp::PrepareUserFolder(nullptr));
    EXPECT_FALSE(QFile::exists(folder.UserFilePath(".toollib.json.k3J9aZ.saving")));
    EXPECT_FALSE(QFile::exists(folder.UserFilePath("automaticFixtures/.vice.xml.P0o9I8.saving")));
    QFile read(folder.UserFilePath("toollib.json"));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), library);
}

TEST_F(UserFolder, LaterStartsKeepWhatTheUserChanged)
{
    folder.Write("data.ini", "[MainInterface]\nLanguage=English\n");
    QFile mine(folder.UserFilePath("data.ini"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("[MainInterface]\nLanguage=Russia\n");
    mine.close();
    // The user's data.ini is there before the first preparation, so seeding has to skip files that
    // exist; otherwise the language would read English.
    ASSERT_TRUE(StartUp::PrepareUserFolder(nullptr));
    EXPECT_EQ(ParaReader().Text("MainInterface/Language"), QStringLiteral("Russia"));
}

TEST_F(UserFolder, UserFolderThatCannotBeMadeFallsBackToTheProgramFolder)
{
    // A file stands where the folder would be.
    const QString blocked = folder.Write("blocker", "not a folder") + "/Corvanta";
    // A folder cannot be created below a regular file, so the preparation must fail, name this
    // path in its error and switch UserPath() to the program folder.
    ProgramFolder::SetUserPath(blocked);
    QString error;
    EXPECT_FALSE(StartUp::PrepareUserFolder(&error));
    EXPECT_TRUE(error.contains(blocked)) << error.toStdString();
    EXPECT_EQ(ProgramFolder::UserPath(), folder.Path());
}

TEST_F(UserFolder, EveryWriterOfUserFilesWritesThereAndNeverBesideTheProgram)
{
    struct Writer
    {
        const char* file;
        std::function<void()> write;
    };
    const Writer writers[] = {
        {"data.ini",
         [] {
             ParaReader reader;
             reader.SetLanguage(QStringLiteral("English"));
         }},
        {"history.ini",
         [this] {
             // Declared before recent, which holds a pointer to it, and so destroyed after it.
             QMenu menu;
             RecentFiles recent(&menu, QStringLiteral("Recent"));
             recent.AddRecentFile(folder.FilePath("job.vesk"));
         }},
        {"log.txt",
         [] {
             LogMessageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("a line"));
         }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.file);
        // The writer's local objects are gone when this returns, so anything they save on
        // destruction is already on disk for both checks.
        writer.write();
        EXPECT_TRUE(InUserFolder(writer.file));
        EXPECT_FALSE(folder.Exists(writer.file));
    }
}

TEST_F(UserFolder, ShippedTextsComeFromTheProgramFolderWithTheUsersLanguage)
{
    // The texts go into the program folder only, while the language choice below goes into the
    // user folder, so the title needs both.
    folder.CopyFromRepo("language");
    QFile settings(folder.UserFilePath("data.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[MainInterface]\nLanguage=Russia\n");
    settings.close();
    const QString title = VESK::Tr("Main", "Loading");
    EXPECT_TRUE(title.contains(QRegularExpression("\\p{Cyrillic}"))) << title.toStdString();
}

TEST(UserFolderDefault, IsTheProgramsFolderInThePlatformsUserDataLocation)
{
    QTemporaryDir home;
    const QString previousUser = ProgramFolder::UserPath();
    const QByteArray previousData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // With no path set, UserPath() has to work out the platform's default, here from the
    // XDG_DATA_HOME set just above.
    ProgramFolder::SetUserPath(QString());
    const QString chosen = ProgramFolder::UserPath();
    // Both settings are restored before the check, as they are shared by the whole test process.
    ProgramFolder::SetUserPath(previousUser);
    qputenv("XDG_DATA_HOME", previousData);
    EXPECT_EQ(chosen, home.path() + "/Corvanta");
}
