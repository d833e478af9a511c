/*
 * Checks how paths are resolved against two folders, the program's own and the user's. The tests
 * point these at temporary folders, fill them with empty files and compare the resolved paths and
 * listings with expected ones. The redirections are process-wide, so both tests end by passing an
 * empty string, which brings back the executable's folder for later tests.
 */
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramFolder, DefaultsToTheExecutableFolderAndCanBeRedirected)
{
    EXPECT_EQ(ProgramFolder::Path(), QCoreApplication::applicationDirPath());
    QTemporaryDir dir;
    // The slash added here must not survive: Path() gives the folder without it, so FilePath()
    // joins with exactly one.
    ProgramFolder::SetPathForTesting(dir.path() + "/");
    EXPECT_EQ(ProgramFolder::Path(), dir.path());
    EXPECT_EQ(ProgramFolder::FilePath("data.ini"), dir.path() + "/data.ini");
    ProgramFolder::SetPathForTesting(QString());
    EXPECT_EQ(ProgramFolder::Path(), QCoreApplication::applicationDirPath());
}

TEST(ProgramFolder, TheInstalledSetUpIsTakenFromTheUserFolderFirst)
{
    QTemporaryDir program;
    QTemporaryDir user;
    ProgramFolder::SetPathForTesting(program.path());
    ProgramFolder::SetUserPath(user.path());
    const auto touch = [](const QString& path) {
        // Opening a file for writing creates the file but not its parent folders, so these are
        // made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    for (const char* name : {"machineSample/Shipped.xml", "machineSample/Both.xml",
                             "machineSample/Shipped/base.stl", "UserPostProcessor/Post.xml"})
        ASSERT_TRUE(touch(program.filePath(name)));
    // Both.xml exists in both folders to show which one wins; Shipped.txt is there for the name
    // filter of the listing to leave out.
    for (const char* name :
         {"machineSample/Both.xml", "machineSample/mine.xml", "machineSample/Shipped.txt"})
        ASSERT_TRUE(touch(user.filePath(name)));
    const struct
    {
        const char* relative;
        QString expected;
    } cases[] = {
        {"machineSample/Both.xml", user.filePath("machineSample/Both.xml")},
        {"machineSample/mine.xml", user.filePath("machineSample/mine.xml")},
        {"machineSample/Shipped.xml", program.filePath("machineSample/Shipped.xml")},
        {"machineSample/Shipped/base.stl", program.filePath("machineSample/Shipped/base.stl")},
        // The user folder has a machineSample folder, the program folder a UserPostProcessor.
        {"machineSample", user.filePath("machineSample")},
        {"UserPostProcessor", program.filePath("UserPostProcessor")},
        {"machineSample/Gone.xml", program.filePath("machineSample/Gone.xml")},
        {"/abs/path.xml", "/abs/path.xml"},
        {"", program.path() + "/"},
    };
    // A name found in neither folder, such as Gone.xml, still resolves to the program folder, and
    // an absolute path comes back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(ProgramFolder::InstalledPath(QString::fromUtf8(c.relative)), c.expected)
            << c.relative;
    // The two folders are merged: Both.xml is listed once, and mine.xml sorts before Shipped.xml,
    // so the order ignores case.
    EXPECT_EQ(ProgramFolder::InstalledEntries("machineSample", {"*.xml"}),
              QStringList({"Both.xml", "mine.xml", "Shipped.xml"}));
    ProgramFolder::SetUserPath(QString());
    ProgramFolder::SetPathForTesting(QString());
}
