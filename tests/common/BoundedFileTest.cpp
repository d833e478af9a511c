// Outside files read whole: a file of its kind's bound is read whole, one byte more is refused
// before it is read, one whose size says less than it holds is refused once its reading passes the
// bound, and what is no regular file is not opened at all.
#include "BoundedFile.h"

#include "NotARegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString write(const QTemporaryDir& dir, const char* name, const QByteArray& content)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// Each kind's bound made small, and given back when the case ends.
class SmallBound
{
public:
    SmallBound(BoundedFile::Kind kind, qint64 bytes) : m_kind(kind)
    {
        BoundedFile::SetLimitForTesting(kind, bytes);
    }
    ~SmallBound() { BoundedFile::SetLimitForTesting(m_kind, 0); }

private:
    BoundedFile::Kind m_kind;
};

} // namespace

TEST(BoundedFile, AFileOfTheBoundIsReadWholeAndOneByteMoreIsRefused)
{
    using BoundedFile::Kind;
    using BoundedFile::Status;
    QTemporaryDir dir;
    // A NUL inside: the whole file counts, not a text up to it.
    const QByteArray exact("G1 X1\0Y2\nM30\n", 13);
    const QString atBound = write(dir, "at.nc", exact);
    const QString beyond = write(dir, "beyond.nc", exact + 'X');
    const QString empty = write(dir, "empty.nc", QByteArray());
    for (const Kind kind : {Kind::Project, Kind::MachineDescription, Kind::PostProcessor,
                            Kind::Fixture, Kind::ToolLibrary, Kind::Program, Kind::Drawing}) {
        SCOPED_TRACE(int(kind));
        const qint64 own = BoundedFile::Limit(kind);
        // Real files are kilobytes to tens of megabytes: each bound leaves room for them.
        EXPECT_GE(own, qint64(64) << 20);
        EXPECT_LE(own, qint64(512) << 20);
        const SmallBound bound(kind, exact.size());
        EXPECT_EQ(BoundedFile::Limit(kind), exact.size());
        QByteArray content("left over");
        EXPECT_EQ(BoundedFile::Read(atBound, kind, &content), Status::Read);
        EXPECT_EQ(content, exact);
        EXPECT_EQ(BoundedFile::Read(beyond, kind, &content), Status::TooLarge);
        EXPECT_TRUE(content.isEmpty());
        EXPECT_EQ(BoundedFile::Read(empty, kind, &content), Status::Read);
        EXPECT_TRUE(content.isEmpty());
        EXPECT_TRUE(BoundedFile::TooLargeLogText(beyond, kind).contains(beyond));
    }
    // The bound set for one kind leaves the others alone, and 0 gives it back.
    const SmallBound bound(Kind::Fixture, 4);
    EXPECT_EQ(BoundedFile::Limit(Kind::Project), qint64(512) << 20);
    BoundedFile::SetLimitForTesting(Kind::Fixture, 0);
    EXPECT_EQ(BoundedFile::Limit(Kind::Fixture), qint64(64) << 20);
}

// The kernel's files report a size of 0 and hold what they hold when read: the size asked for
// first lets them through, and only the bound of the reading itself stops one that holds more
// than its kind's bound (as it stops a file that grows after its size was asked).
TEST(BoundedFile, AFileHoldingMoreThanItsSizeSaysIsStoppedAtTheBoundWhileRead)
{
    using BoundedFile::Kind;
    using BoundedFile::Status;
    const QString status = QStringLiteral("/proc/self/status");
    if (!QFileInfo(status).isFile())
        GTEST_SKIP() << "no /proc here";
    ASSERT_EQ(QFileInfo(status).size(), 0);
    struct Case
    {
        qint64 bound;
        Status expected;
    };
    // The status of a process is a kilobyte or two: within a bound of 64 KiB, beyond one of 64
    // bytes.
    const Case cases[] = {{64 << 10, Status::Read}, {64, Status::TooLarge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bound);
        const SmallBound bound(Kind::Settings, c.bound);
        QByteArray content("left over");
        EXPECT_EQ(BoundedFile::Read(status, Kind::Settings, &content), c.expected);
        if (c.expected == Status::Read)
            EXPECT_TRUE(content.startsWith("Name:")) << content.left(40).toStdString();
        else
            EXPECT_TRUE(content.isEmpty());
    }
}

TEST(BoundedFile, WhatIsNoRegularFileIsNotOpened)
{
    QTemporaryDir dir;
    // A pipe would keep the reader waiting until someone writes to it; a reader that opens it
    // anyway is let go by the pipe's own writer, and the test fails instead of waiting.
    const QString pipePath = dir.filePath(QStringLiteral("pipe.nc"));
    PipeInPlaceOfAFile pipe(pipePath);
    ASSERT_TRUE(pipe.Made());
    for (const QString& path :
         {pipePath, dir.path(), dir.filePath(QStringLiteral("missing.nc"))}) {
        SCOPED_TRACE(path.toStdString());
        QByteArray content("left over");
        EXPECT_EQ(BoundedFile::Read(path, BoundedFile::Kind::Program, &content),
                  BoundedFile::Status::CannotOpen);
        EXPECT_TRUE(content.isEmpty());
    }
    EXPECT_EQ(pipe.Opened(), 0) << "the pipe was opened";
}

// A message about a file that was not read names the reason, which only the reader knows: a
// folder, a pipe and a link to a device said nothing but that the file "does not exist".
TEST(BoundedFile, AFileNotOpenedComesWithItsReason)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.xml"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("zero.xml"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString locked = write(dir, "locked.xml", "<root/>");
    const BoundedFile::OpenFailureForTesting failure(locked, QStringLiteral("Permission denied"));
    const struct
    {
        QString path;
        const char* why;
    } cases[] = {
        {pipe, "it is no regular file (a pipe, a device or a socket)"},
        {device, "it is no regular file (a pipe, a device or a socket)"},
        {dir.path(), "it is a folder"},
        {dir.filePath(QStringLiteral("missing.xml")), "it does not exist"},
        {locked, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QByteArray content;
        QString why;
        EXPECT_EQ(BoundedFile::Read(c.path, BoundedFile::Kind::MachineDescription, &content, &why),
                  BoundedFile::Status::CannotOpen);
        EXPECT_EQ(why, QLatin1String(c.why));
    }
}
