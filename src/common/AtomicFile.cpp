#include "AtomicFile.h"

#include "LongWork.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>

#include <unistd.h>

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
bool writeBytes(QFile& file, const QByteArray& data)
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
bool writeUtf8(QFile& file, QStringView text)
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

constexpr char kSuffixText[] = ".saving";
const QLatin1String kSuffix(kSuffixText);
constexpr int kTagLength = 6;

// The temporary files this process is writing now: never taken for leftovers.
QMutex s_writingMutex;
QSet<QString> s_writing;

// What a temporary file's name adds to the part that stands for its target: ".", ".", the tag
// and the suffix.
constexpr int kAddedBytes = 1 + 1 + kTagLength + int(sizeof(kSuffixText)) - 1;
// Where the file system cannot tell, the longest file name of the common ones, in bytes.
constexpr long kUsualNameMax = 255;

// The longest file name the file system of folder takes, in bytes.
long nameMax(const QString& folder)
{
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? longest : kUsualNameMax;
}

// The part of a temporary file's name that stands for its target. The target's own name, unless
// the temporary's name would then be longer than the file system takes: a name of 241 to 255
// bytes could be given to a file but not to its temporary, and so could never be saved. Such a
// name is cut (never inside a character) and followed by "~" and 16 hexadecimal digits of the
// SHA-1 of the whole name, so that the temporary stays in the target's folder (the rename that
// puts it in place stays atomic) and names its target alone.
QString stemOf(const QString& target, long longest)
{
    const QByteArray encoded = QFile::encodeName(target);
    if (encoded.size() + kAddedBytes <= longest)
        return target;
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(encoded, QCryptographicHash::Sha1).toHex().left(16));
    const long room = longest - kAddedBytes - 1 - hash.size();
    int length = target.size();
    while (length > 0 && (QFile::encodeName(target.left(length)).size() > room ||
                          target.at(length - 1).isHighSurrogate()))
        --length;
    return target.left(length) + QLatin1Char('~') + hash;
}

// The temporary file beside the target: hidden, so that no listing of the folder shows it, and
// named so that it can never be taken for a file of the program's own.
QString temporaryName(const QString& stem)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tag;
    for (int i = 0; i < kTagLength; ++i)
        tag += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
    return QLatin1Char('.') + stem + QLatin1Char('.') + tag + kSuffix;
}

// The stem of the target a leftover's name belongs to; empty for any other name.
QString stemOfLeftover(const QString& fileName)
{
    if (!IsLeftover(fileName))
        return QString();
    return fileName.mid(1, fileName.size() - 1 - kSuffix.size() - kTagLength - 1);
}

bool removeUnlessWriting(const QString& path)
{
    const QMutexLocker lock(&s_writingMutex);
    return !s_writing.contains(path) && QFile::remove(path);
}

// The leftovers of one target (known by its stem) in its folder.
void removeLeftoversOf(const QString& folder, const QString& stem)
{
    const QStringList names = QDir(folder).entryList(
        {QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names)
        if (stemOfLeftover(name) == stem)
            removeUnlessWriting(folder + QLatin1Char('/') + name);
}

// Opens a new temporary file in folder, never one that exists already (nor a link), and notes
// it as being written.
bool openTemporary(const QString& folder, const QString& stem, QFile& file, QString* error)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        file.setFileName(folder + QLatin1Char('/') + temporaryName(stem));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QMutexLocker lock(&s_writingMutex);
            s_writing.insert(file.fileName());
            return true;
        }
    }
    if (error)
        *error = file.errorString();
    return false;
}

void doneWith(QFile& temporary)
{
    const QMutexLocker lock(&s_writingMutex);
    s_writing.remove(temporary.fileName());
}

bool fail(QFile& temporary, QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    temporary.close();
    temporary.remove();
    doneWith(temporary);
    return false;
}

// Opens the temporary file, lets fill write it and puts it in place of the target.
bool writeFile(const QString& path, QString* error, const std::function<bool(QFile&)>& fill)
{
    const QFileInfo target(path);
    if (target.isDir() && !target.isSymLink()) {
        if (error)
            *error = QStringLiteral("%1 is a folder").arg(path);
        return false;
    }
    const QString stem = stemOf(target.fileName(), nameMax(target.absolutePath()));
    removeLeftoversOf(target.absolutePath(), stem);
    QFile temporary;
    if (!openTemporary(target.absolutePath(), stem, temporary, error))
        return false;
    // The target keeps its permissions; a link's are those of whatever it points to.
    if (target.exists() && !target.isSymLink())
        temporary.setPermissions(target.permissions());
    if (!fill(temporary) || !temporary.flush())
        return fail(temporary, error, temporary.errorString());
    if (::fsync(temporary.handle()) != 0)
        return fail(temporary, error, qt_error_string(errno));
    temporary.close();
    if (failsAt(FailureForTesting::Step::Commit))
        return fail(temporary, error, QStringLiteral("the file could not be put in place"));
    // rename() replaces a link at the target by the file itself, and the file is whole at every
    // moment: the old one until the rename, the new one after it.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(temporary, error, qt_error_string(errno));
    doneWith(temporary);
    return true;
}

} // namespace

bool Write(const QString& path, const QByteArray& data, QString* error)
{
    return writeFile(path, error, [&data](QFile& file) { return writeBytes(file, data); });
}

bool WriteUtf8(const QString& path, QStringView text, QString* error)
{
    return writeFile(path, error, [text](QFile& file) { return writeUtf8(file, text); });
}

bool IsLeftover(const QString& fileName)
{
    const int minimum = 1 + 1 + 1 + kTagLength + kSuffix.size(); // ".x.XXXXXX.saving"
    if (fileName.size() < minimum || !fileName.startsWith(QLatin1Char('.')) ||
        !fileName.endsWith(kSuffix))
        return false;
    const int tag = fileName.size() - kSuffix.size() - kTagLength;
    if (fileName.at(tag - 1) != QLatin1Char('.'))
        return false;
    for (int i = tag; i < tag + kTagLength; ++i)
        if (!fileName.at(i).isLetterOrNumber() || fileName.at(i).unicode() > 127)
            return false;
    return true;
}

int RemoveLeftovers(const QString& folder)
{
    int removed = 0;
    QDirIterator it(folder, {QLatin1Char('*') + kSuffix},
                    QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (IsLeftover(it.fileName()) && removeUnlessWriting(path))
            ++removed;
    }
    return removed;
}

QString KeepBackup(const QString& path)
{
    // Only a regular file is copied: a pipe would keep the copy waiting, a device never ends.
    if (!QFileInfo(path).isFile())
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
