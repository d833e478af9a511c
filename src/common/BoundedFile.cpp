#include "BoundedFile.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace BoundedFile {

namespace {

constexpr qint64 kMiB = qint64(1) << 20;
constexpr std::size_t kKinds = std::size_t(Kind::Texts) + 1;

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

std::array<qint64, kKinds>& testLimits()
{
    static std::array<qint64, kKinds> limits{};
    return limits;
}

std::size_t indexOf(Kind kind)
{
    return std::size_t(kind);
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

Status Read(const QString& path, Kind kind, QByteArray* content)
{
    content->clear();
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return Status::CannotOpen;
    const qint64 limit = Limit(kind);
    if (file.size() > limit)
        return Status::TooLarge;
    // Read to its end in blocks: a file that grew since its size was asked still stops at the
    // bound.
    QByteArray read;
    read.reserve(int(file.size()));
    std::array<char, 1 << 16> block;
    for (;;) {
        const qint64 got = file.read(block.data(), qint64(block.size()));
        if (got < 0)
            return Status::CannotOpen;
        if (got == 0)
            break;
        if (read.size() + got > limit)
            return Status::TooLarge;
        read.append(block.data(), int(got));
    }
    *content = std::move(read);
    return Status::Read;
}

QString TooLargeLogText(const QString& path, Kind kind)
{
    return QStringLiteral("%1 holds more than %2 bytes, more than a file of its kind can need; "
                          "it is not read")
        .arg(path)
        .arg(Limit(kind));
}

} // namespace BoundedFile
