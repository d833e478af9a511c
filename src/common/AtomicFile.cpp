#include "AtomicFile.h"

#include "LongWork.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace AtomicFile {

namespace {

std::optional<FailureForTesting::Step> s_failAt;
int s_failures = 0;

bool failsAt(FailureForTesting::Step step)
{
    if (s_failAt != step)
        return false;
    ++s_failures;
    return true;
}

// Writes the bytes to the temporary file; the injected failure stops half-way, and so does the
// user's cancel of the long work the writing is part of (the target stays as it was).
bool writeBytes(QSaveFile& file, const QByteArray& data)
{
    if (failsAt(FailureForTesting::Step::Write)) {
        file.write(data.left(data.size() / 2));
        return false;
    }
    // In pieces: one write of a whole NC program (tens of megabytes) was seen to stall in the
    // kernel for most of a second, where the same bytes in pieces go through at once.
    constexpr qint64 kPiece = 1 << 20;
    for (qint64 at = 0; at < data.size(); at += kPiece) {
        const qint64 size = qMin(kPiece, qint64(data.size()) - at);
        if (LongWork::StopRequested() || file.write(data.constData() + at, size) != size)
            return false;
        LongWork::Report(double(at + size) / double(data.size()));
    }
    return true;
}

// Writes the text as UTF-8 in pieces; the injected failure and the user's cancel stop half-way. A
// piece never ends between the two halves of a surrogate pair.
bool writeUtf8(QSaveFile& file, QStringView text)
{
    const bool failing = failsAt(FailureForTesting::Step::Write);
    const qsizetype end = failing ? text.size() / 2 : text.size();
    constexpr qsizetype kPiece = 1 << 16;
    for (qsizetype at = 0; at < end;) {
        qsizetype size = qMin(kPiece, end - at);
        if (size > 1 && at + size < text.size() && text[at + size - 1].isHighSurrogate())
            --size;
        const QByteArray bytes = text.mid(at, size).toUtf8();
        if (LongWork::StopRequested() || file.write(bytes) != bytes.size())
            return false;
        at += size;
        LongWork::Report(double(at) / double(end));
    }
    return !failing;
}

// Opens the temporary file, lets write fill it and puts it in place of the target.
bool writeFile(const QString& path, QString* error, const std::function<bool(QSaveFile&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!write(file)) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // A cancelled save file refuses to commit, as a failed rename would, and removes its
    // temporary file.
    if (failsAt(FailureForTesting::Step::Commit))
        file.cancelWriting();
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool Write(const QString& path, const QByteArray& data, QString* error)
{
    return writeFile(path, error, [&data](QSaveFile& file) { return writeBytes(file, data); });
}

bool WriteUtf8(const QString& path, QStringView text, QString* error)
{
    return writeFile(path, error, [text](QSaveFile& file) { return writeUtf8(file, text); });
}

QString KeepBackup(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QString();
    QString backup = path + QStringLiteral(".bak");
    for (int n = 1; QFileInfo::exists(backup); ++n)
        backup = path + QStringLiteral(".bak%1").arg(n);
    return QFile::copy(path, backup) ? backup : QString();
}

FailureForTesting::FailureForTesting(Step step)
{
    s_failAt = step;
    s_failures = 0;
}

FailureForTesting::~FailureForTesting()
{
    s_failAt.reset();
}

int FailureForTesting::Failures() const
{
    return s_failures;
}

} // namespace AtomicFile
