/*
 * Reads whole files into memory under a size bound that depends on the kind of file. Read first
 * rejects what is no regular file, then compares the reported size with the bound, and checks the
 * bound again while reading block by block. Tests can replace a bound or make one path fail; both
 * settings are process-wide and are consulted on each Read that gets that far.
 */
#include "BoundedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <array>

namespace BoundedFile {

namespace {

constexpr qint64 kMiB = qint64(1) << 20;
// Relies on Texts being the last enumerator; a kind added after it must be named here instead.
constexpr std::size_t kKinds = std::size_t(Kind::Texts) + 1;

// Indexed by Kind, so the order must follow the enum. A kind without an entry would get 0, and
// only empty files would pass.
constexpr std::array<qint64, kKinds> kOwnLimits = {
    512 * kMiB, // Project
    64 * kMiB,  // MachineDescription
    128 * kMiB, // PostProcessor
    64 * kMiB,  // Fixture
    256 * kMiB, // ToolLibrary
    256 * kMiB, // Program
    16 * kMiB,  // Settings
    64 * kMiB,  // Drawing
    16 * kMiB,  // Texts
};

// Zero means no replacement is set, which is how all entries start.
std::array<qint64, kKinds>& testLimits()
{
    static std::array<qint64, kKinds> limits{};
    return limits;
}

std::size_t indexOf(Kind kind)
{
    return std::size_t(kind);
}

// Outside files are read on worker threads too.
QMutex s_failureMutex;
// Absolute path of the one file made to fail; empty when no failure is set.
QString s_failingPath;
QString s_failureReason;

// The reason a test made the file at path unreadable for; empty for every other file.
QString injectedFailure(const QString& path)
{
    const QMutexLocker lock(&s_failureMutex);
    if (s_failingPath.isEmpty() || QFileInfo(path).absoluteFilePath() != s_failingPath)
        return QString();
    return s_failureReason;
}

Status cannotOpen(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return Status::CannotOpen;
}

} // namespace

qint64 Limit(Kind kind)
{
    const qint64 test = testLimits()[indexOf(kind)];
    return test > 0 ? test : kOwnLimits[indexOf(kind)];
}

void SetLimitForTesting(Kind kind, qint64 bytes)
{
    testLimits()[indexOf(kind)] = bytes > 0 ? bytes : 0;
}

QString NotAFileReason(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return QString();
    // A link whose target is gone also counts as not existing.
    if (!info.exists())
        return QStringLiteral("it does not exist");
    if (info.isDir())
        return QStringLiteral("it is a folder");
    return QStringLiteral("it is no regular file (a pipe, a device or a socket)");
}

Status Read(const QString& path, Kind kind, QByteArray* content, QString* why)
{
    content->clear();
    const QFileInfo info(path);
    // Tested before opening, since opening a pipe can block until a writer appears.
    if (!info.isFile())
        return cannotOpen(why, NotAFileReason(path));
    const QString injected = injectedFailure(path);
    // An empty reason counts as no failure, so a test must give some text.
    if (!injected.isEmpty())
        return cannotOpen(why, injected);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cannotOpen(why, file.errorString());
    const qint64 limit = Limit(kind);
    if (file.size() > limit)
        return Status::TooLarge;
    // Read to its end in blocks: a file that grew since its size was asked still stops at the
    // bound.
    QByteArray read;
    // The size has just passed the bound, and the largest own bound, 512 MiB, fits an int.
    read.reserve(int(file.size()));
    std::array<char, 1 << 16> block;
    for (;;) {
        const qint64 got = file.read(block.data(), qint64(block.size()));
        if (got < 0)
            return cannotOpen(why, file.errorString());
        if (got == 0)
            break;
        // Checked before appending, so the buffer never outgrows the bound. With a bound of 100
        // bytes, a file of exactly 100 is read and one of 101 is refused. TooLarge leaves why
        // untouched.
        if (read.size() + got > limit)
            return Status::TooLarge;
        read.append(block.data(), int(got));
    }
    *content = std::move(read);
    return Status::Read;
}

OpenFailureForTesting::OpenFailureForTesting(const QString& path, const QString& reason)
{
    const QMutexLocker lock(&s_failureMutex);
    s_failingPath = QFileInfo(path).absoluteFilePath();
    s_failureReason = reason;
}

OpenFailureForTesting::~OpenFailureForTesting()
{
    const QMutexLocker lock(&s_failureMutex);
    s_failingPath.clear();
    s_failureReason.clear();
}

QString TooLargeLogText(const QString& path, Kind kind)
{
    return QStringLiteral("%1 holds more than %2 bytes, more than a file of its kind can need; "
                          "it is not read")
        .arg(path)
        .arg(Limit(kind));
}

} // namespace BoundedFile
