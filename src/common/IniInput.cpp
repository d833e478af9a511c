#include "IniInput.h"

#include "AtomicFile.h"
#include "BoundedFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>

#include <cstring>

namespace IniInput {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The first character Qt's reader makes of a value or list element that starts at i (blanks,
// quotes, line continuations and escapes that yield nothing are passed over), and where the
// character after it starts; nothing when the element ends first.
struct FirstCharacter
{
    int value = 0;
    int next = 0;
};

std::optional<FirstCharacter> firstCharacter(const QByteArray& text, int i)
{
    const int size = text.size();
    while (i < size && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    while (i < size) {
        const char c = text[i];
        if (c == '"') {
            ++i; // a quote yields nothing (the blanks after a closing one are passed over too)
            while (i < size && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            continue;
        }
        if (c == '\n' || c == '\r' || c == ';' || c == ',')
            return std::nullopt;
        if (c != '\\')
            return FirstCharacter{uchar(c), i + 1};
        if (++i >= size)
            return std::nullopt;
        const char escaped = text[i++];
        if (escaped == 'x' && i < size && isHexDigit(text[i])) {
            int value = 0;
            for (; i < size && isHexDigit(text[i]); ++i)
                value = (value << 4 | hexValue(text[i])) & 0xffff;
            return FirstCharacter{value, i};
        }
        if (escaped >= '0' && escaped <= '7') {
            int value = escaped - '0';
            for (; i < size && text[i] >= '0' && text[i] <= '7'; ++i)
                value = (value << 3 | (text[i] - '0')) & 0xffff;
            return FirstCharacter{value, i};
        }
        static const char yielding[] = "abfnrtv\"?'\\";
        if (escaped != '\0' && std::strchr(yielding, escaped))
            return FirstCharacter{'?', i}; // none of these yields '@'
        // A line continuation or an unknown escape yields nothing.
    }
    return std::nullopt;
}

} // namespace

namespace {

std::optional<int> findFrom(const QByteArray& content, int from)
{
    // Every '=' and ',' may start a value or a list element: counting some that do not (in
    // quotes, in a key) only errs on the safe side.
    for (int i = from; i < content.size(); ++i) {
        if (content[i] != '=' && content[i] != ',')
            continue;
        const std::optional<FirstCharacter> first = firstCharacter(content, i + 1);
        if (!first || first->value != '@')
            continue;
        // "@@" is how the writer keeps a text that begins with '@'.
        const std::optional<FirstCharacter> second = firstCharacter(content, first->next);
        if (!second || second->value != '@')
            return i + 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> FindSerializedValue(const QByteArray& content)
{
    return findFrom(content, 0);
}

QByteArray WithoutSerializedValues(const QByteArray& content)
{
    QByteArray cleaned = content;
    // Each pass drops the lines it finds, going on from the line before the one dropped; a value
    // continued over several lines may need another pass.
    while (std::optional<int> found = findFrom(cleaned, 0)) {
        for (; found; found = findFrom(cleaned, *found)) {
            const int start = cleaned.lastIndexOf('\n', *found) + 1;
            const int end = cleaned.indexOf('\n', *found);
            cleaned.remove(start, end < 0 ? cleaned.size() - start : end - start + 1);
            *found = start >= 2 ? cleaned.lastIndexOf('\n', start - 2) + 1 : 0;
        }
    }
    return cleaned;
}

namespace {

// Settings are read on worker threads too (the resampling reads its tolerance). The mutex guards
// both lists of files not read.
QMutex s_tooLargeMutex;
QStringList s_tooLarge;

// Notes a file refused as too large; true the first time.
bool noteTooLarge(const QString& path)
{
    const QMutexLocker lock(&s_tooLargeMutex);
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (s_tooLarge.contains(absolute))
        return false;
    s_tooLarge.append(absolute);
    return true;
}

} // namespace

namespace {

// Settings standing for the shipped ones that could not be read or held nothing.
QVector<NotRead> s_notRead;

void noteNotRead(const QString& path, const QString& reason)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    {
        const QMutexLocker lock(&s_tooLargeMutex);
        for (const NotRead& noted : s_notRead) {
            if (noted.path == absolute)
                return;
        }
        s_notRead.append({absolute, reason});
    }
    // Logged once, outside the lock: the log may read settings itself.
    qWarning().noquote() << "The settings file" << absolute << "is not read:" << reason
                         << "- the shipped settings are used, and the file is left as it is";
}

// See PrepareForReading. With mustHoldSettings, a file that exists but cannot be read or holds
// nothing is not handed over either (and noted): the settings class would read it as a file
// without keys, which for data.ini is a program without interface texts or machine.
bool prepare(const QString& path, bool mayRewrite, bool mustHoldSettings)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true; // the settings class finds nothing to read, and a write makes the file
    QByteArray content;
    QString why;
    switch (BoundedFile::Read(path, BoundedFile::Kind::Settings, &content, &why)) {
    case BoundedFile::Status::CannotOpen:
        if (mustHoldSettings)
            noteNotRead(path, why);
        // A pipe or a device is never handed over; a file the settings class cannot open
        // either gives it nothing to read.
        return !mustHoldSettings && info.isFile();
    case BoundedFile::Status::TooLarge:
        if (noteTooLarge(path))
            qWarning().noquote() << BoundedFile::TooLargeLogText(path, BoundedFile::Kind::Settings)
                                 << "- it is left as it is";
        return false;
    case BoundedFile::Status::Read:
        break;
    }
    if (mustHoldSettings && content.trimmed().isEmpty()) {
        noteNotRead(path, QStringLiteral("it is empty"));
        return false;
    }
    if (!FindSerializedValue(content))
        return true;
    qWarning() << "settings file holds values stored as serialized objects, which this program "
                  "never writes:"
               << path;
    if (!mayRewrite)
        return false;
    const QString backup = AtomicFile::KeepBackup(path);
    QString error;
    if (backup.isEmpty() || !AtomicFile::Write(path, WithoutSerializedValues(content), &error)) {
        qWarning() << "settings file not cleaned, it is not read:" << path << error;
        return false;
    }
    qWarning() << "those lines were dropped; the file as it was is kept as" << backup;
    return true;
}

} // namespace

bool PrepareForReading(const QString& path, bool mayRewrite)
{
    return prepare(path, mayRewrite, false);
}

QString PathToRead(const QString& path, bool mayRewrite, const QString& defaults)
{
    if (prepare(path, mayRewrite, !defaults.isEmpty()))
        return path;
    static QTemporaryDir standIns;
    const QString standIn =
        standIns.filePath(QStringLiteral("%1.ini").arg(qHash(QFileInfo(path).absoluteFilePath())));
    // Made once a run: what this run wrote to it stays for the rest of the run.
    if (!defaults.isEmpty() && !QFileInfo::exists(standIn) &&
        QFileInfo(defaults).absoluteFilePath() != QFileInfo(path).absoluteFilePath() &&
        PrepareForReading(defaults, false) && QFile::copy(defaults, standIn))
        QFile::setPermissions(standIn, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return standIn;
}

QStringList FilesTooLarge()
{
    const QMutexLocker lock(&s_tooLargeMutex);
    return s_tooLarge;
}

QVector<NotRead> SettingsNotRead()
{
    const QMutexLocker lock(&s_tooLargeMutex);
    return s_notRead;
}

} // namespace IniInput
