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

// A text goes out as UTF-8 a piece at a time; characters of two UTF-16 units are never cut where
// one piece ends, and the bytes are those of the whole text converted at once.
TEST(AtomicFile, ATextIsWrittenAsUtf8InPieces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Opart.nc");
    const QString clef = QString::fromUcs4(U"\U0001D11E"); // two UTF-16 units
    for (int before : {65535, 65534, 65536, 0}) {
        SCOPED_TRACE(before);
        const QString text = QString(before, QLatin1Char('a')) + clef +
                             QStringLiteral("G1 X1 \u00e4\n") + QString(70000, QChar(0x4e2d));
        ASSERT_TRUE(AtomicFile::WriteUtf8(path, text));
        EXPECT_EQ(readAll(path), text.toUtf8());
    }
    ASSERT_TRUE(AtomicFile::WriteUtf8(path, QString()));
    EXPECT_EQ(readAll(path), QByteArray());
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
        {
            AtomicFile::FailureForTesting failure(step);
            EXPECT_FALSE(AtomicFile::WriteUtf8(path, QString(200000, QLatin1Char('x'))));
            EXPECT_EQ(failure.Failures(), 1);
        }
        EXPECT_EQ(readAll(path), QByteArray("the user's work"));
        EXPECT_TRUE(AtomicFile::Write(path, "later")) << "writes succeed again afterwards";
    }
}
