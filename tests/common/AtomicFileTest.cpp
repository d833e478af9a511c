#include "AtomicFile.h"

#include <QDir>
#include <QFile>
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
