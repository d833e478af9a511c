#include "AtomicFile.h"

#include <QCryptographicHash>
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

// A process ended between writing the temporary file and putting it in place leaves the
// temporary beside the target (a save killed twice in forty rounds did). It is hidden and named
// so that no listing shows it and no reader takes it for the file, and the next write of the
// same target removes it; a leftover of another target stays for that target's next write.
TEST(AtomicFile, ALeftoverOfASaveThatDidNotFinishIsNeverTakenForTheFileAndGoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("toollib.json");
    ASSERT_TRUE(AtomicFile::Write(path, "the library"));
    QFile leftover(dir.filePath(".toollib.json.Ab12Cd.saving"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a libr");
    leftover.close();
    QFile other(dir.filePath(".project.vesk.Zz9yX8.saving"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    EXPECT_EQ(QDir(dir.path()).entryList({"*.json"}), QStringList{"toollib.json"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"toollib.json"});
    EXPECT_EQ(readAll(path), QByteArray("the library"));

    ASSERT_TRUE(AtomicFile::Write(path, "the library, later"));
    EXPECT_FALSE(leftover.exists());
    EXPECT_TRUE(other.exists());
    EXPECT_EQ(readAll(path), QByteArray("the library, later"));
}

// The temporary file adds 15 bytes to the target's name: a name of 241 to 255 bytes, which the
// file system takes, failed with "File name too long". Every such name is saved, in one byte
// characters and in characters of two, three and four bytes, and leaves nothing beside it.
TEST(AtomicFile, EveryNameTheFileSystemTakesIsSaved)
{
    const QString fourBytes = QString::fromUtf8("\xf0\x9f\x94\xa7"); // a wrench, two UTF-16 units
    const struct
    {
        const char* what;
        QString name;
    } cases[] = {
        {"240 bytes, the longest saved before", QString(236, 'a') + ".nc"},
        {"241 bytes", QString(237, 'a') + ".nc"},
        {"255 bytes", QString(250, 'b') + ".vesk"},
        {"255 bytes of two-byte characters", QString(127, QChar(0xe9)) + "x"},
        {"255 bytes of three-byte characters", QString(85, QChar(0x94e3))},
        {"252 bytes of four-byte characters and 3 more", fourBytes.repeated(63) + "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(c.name);
        ASSERT_LE(QFile::encodeName(c.name).size(), 255);
        QString error;
        ASSERT_TRUE(AtomicFile::Write(path, "first", &error)) << error.toStdString();
        ASSERT_TRUE(AtomicFile::WriteUtf8(path, QStringLiteral("second"), &error))
            << error.toStdString();
        EXPECT_EQ(readAll(path), QByteArray("second"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{c.name});
    }
    // A name longer than the file system takes is refused with its reason.
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(AtomicFile::Write(dir.filePath(QString(256, 'c')), "data", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

// The temporary of a long name is named by the name cut short, "~" and 16 hexadecimal digits of
// the SHA-1 of the whole name: it is a leftover like any other, the next save of its own target
// removes it, and that of another long name with the same beginning leaves it.
TEST(AtomicFile, TheLeftoverOfALongNameGoesWithItsOwnTargetsNextSave)
{
    QTemporaryDir dir;
    const QString name = QString(250, 'p') + ".vesk";
    const QString other = QString(250, 'p') + ".VESK";
    const auto stem = [](const QString& target) {
        const QByteArray hash =
            QCryptographicHash::hash(QFile::encodeName(target), QCryptographicHash::Sha1);
        return target.left(255 - 15 - 17) + '~' + QString::fromLatin1(hash.toHex().left(16));
    };
    const QString leftover = dir.filePath('.' + stem(name) + ".Ab12Cd.saving");
    const QString otherLeftover = dir.filePath('.' + stem(other) + ".Zz9yX8.saving");
    for (const QString& path : {leftover, otherLeftover}) {
        EXPECT_TRUE(AtomicFile::IsLeftover(QFileInfo(path).fileName()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("half a job");
    }
    ASSERT_TRUE(AtomicFile::Write(dir.filePath(name), "the job"));
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(otherLeftover));
    EXPECT_EQ(readAll(dir.filePath(name)), QByteArray("the job"));
}

TEST(AtomicFile, OnlyTheNamesOfItsOwnTemporaryFilesAreLeftovers)
{
    const struct
    {
        const char* name;
        bool leftover;
    } cases[] = {{".toollib.json.Ab12Cd.saving", true},
                 {".x.000000.saving", true},
                 {"toollib.json.Ab12Cd.saving", false},
                 {".toollib.json.Ab12C.saving", false},
                 {".toollib.json.Ab1-Cd.saving", false},
                 {".notes.saving", false},
                 {"toollib.json", false},
                 {".toollib.json.Ab12Cd.bak", false}};
    for (const auto& c : cases)
        EXPECT_EQ(AtomicFile::IsLeftover(c.name), c.leftover) << c.name;
}

// The start sweeps a whole folder: leftovers below it go, the user's own files stay, and a link
// to a folder elsewhere is not followed.
TEST(AtomicFile, LeftoversAreRemovedFromAWholeFolderButNotThroughLinks)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("user/machineSample/Gantry");
    QDir(dir.path()).mkpath("elsewhere");
    const QStringList leftovers = {"user/.data.ini.q1w2e3.saving",
                                   "user/machineSample/.Gantry.xml.a1b2c3.saving",
                                   "user/machineSample/Gantry/.X.stl.ZZZZZZ.saving"};
    const QStringList kept = {"user/data.ini", "user/.notes.saving",
                              "elsewhere/.secret.txt.a1b2c3.saving"};
    for (const QString& name : leftovers + kept) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("user/link")));
    EXPECT_EQ(AtomicFile::RemoveLeftovers(dir.filePath("user")), leftovers.size());
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
}
