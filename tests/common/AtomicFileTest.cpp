#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(AtomicFile, ReplacesTheWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("project.vesk");
    ASSERT_TRUE(AtomicFile::Write(path, "first version, longer"));
    ASSERT_TRUE(AtomicFile::Write(path, "second"));
    EXPECT_EQ(readAll(path), QByteArray("second"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left behind
}

TEST(AtomicFile, FailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("toollib.json");
    ASSERT_TRUE(AtomicFile::Write(path, "precious"));
    QString error;
    EXPECT_FALSE(AtomicFile::Write(dir.filePath("missing/folder/x.json"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    // A read-only folder refuses the temporary file; the old content stays.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool written = AtomicFile::Write(path, "lost");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!written) { // root ignores folder permissions
        EXPECT_EQ(readAll(path), QByteArray("precious"));
    }
}

TEST(AtomicFile, BackupsNeverOverwriteEarlierBackups)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("toollib.json");
    ASSERT_TRUE(AtomicFile::Write(path, "one"));
    const QString first = AtomicFile::KeepBackup(path);
    ASSERT_TRUE(AtomicFile::Write(path, "two"));
    const QString second = AtomicFile::KeepBackup(path);
    EXPECT_NE(first, second);
    EXPECT_EQ(readAll(first), QByteArray("one"));
    EXPECT_EQ(readAll(second), QByteArray("two"));
    EXPECT_TRUE(AtomicFile::KeepBackup(dir.filePath("absent")).isEmpty());
}

// Tests run as root, for whom no write ever fails: the failures are injected where a full disk or
// a lost share would strike, while the bytes go out and when the file is put in place. A plain
// truncating write would have destroyed the previous content at the first byte.
TEST(AtomicFile, PreviousFileSurvivesAWriteThatFailsPartWay)
{
    using Step = AtomicFile::FailureForTesting::Step;
    for (Step step : {Step::Write, Step::Commit}) {
        SCOPED_TRACE(step == Step::Write ? "while writing" : "at commit");
        QTemporaryDir dir;
        const QString path = dir.filePath("job.vesk");
        ASSERT_TRUE(AtomicFile::Write(path, "the user's work"));
        QString error;
        {
            AtomicFile::FailureForTesting failure(step);
            EXPECT_FALSE(AtomicFile::Write(path, "a longer replacement that never lands", &error));
            EXPECT_EQ(failure.Failures(), 1);
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(path), QByteArray("the user's work"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"job.vesk"})
            << "no temporary file left behind";
        // A file that did not exist yet is not created half-written either.
        {
            AtomicFile::FailureForTesting failure(step);
            EXPECT_FALSE(AtomicFile::Write(dir.filePath("new.vesk"), "half"));
        }
        EXPECT_FALSE(QFile::exists(dir.filePath("new.vesk")));
        EXPECT_TRUE(AtomicFile::Write(path, "later")) << "writes succeed again afterwards";
    }
}

// A link in the target's place is replaced by the file, never written through: a link to a file
// elsewhere (or to nowhere) must not carry the write out of the folder the caller chose.
TEST(AtomicFile, ALinkAtTheTargetIsReplacedNotFollowed)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("elsewhere");
    const QString users = dir.filePath("elsewhere/users_file.txt");
    ASSERT_TRUE(AtomicFile::Write(users, "the user's own text"));
    const struct
    {
        const char* name;
        QString target;
    } links[] = {{"to_a_file.stl", users},
                 {"to_nowhere.stl", dir.filePath("elsewhere/absent.txt")},
                 {"relative.stl", "elsewhere/users_file.txt"}};
    for (const auto& link : links) {
        const QString path = dir.filePath(link.name);
        ASSERT_TRUE(QFile::link(link.target, path)) << link.name;
        ASSERT_TRUE(AtomicFile::Write(path, "solid MySTL\nendsolid MySTL\n")) << link.name;
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << link.name;
        EXPECT_EQ(readAll(path), QByteArray("solid MySTL\nendsolid MySTL\n")) << link.name;
        EXPECT_EQ(readAll(users), QByteArray("the user's own text")) << link.name;
        EXPECT_FALSE(QFile::exists(dir.filePath("elsewhere/absent.txt"))) << link.name;
    }
}

TEST(AtomicFile, AFolderAtTheTargetIsRefused)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("project.vesk");
    QString error;
    EXPECT_FALSE(AtomicFile::Write(dir.filePath("project.vesk"), "x", &error));
    EXPECT_TRUE(error.contains("folder")) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
