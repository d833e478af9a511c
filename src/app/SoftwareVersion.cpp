/*
 * Takes the program's version from a text file and compares it with another version; it also packs
 * version texts into one integer. The file is read anew on each call of GetSoftwareVersion, and an
 * empty text stands for an unknown version, which CompareSoftwareVersion reports as -2.
 */
#include "SoftwareVersion.h"

#include "BoundedFile.h"
#include "ProgramFolder.h"
#include "Prompts.h"

#include <QCoreApplication>
#include <QStringList>

#include <limits>

namespace {

// Part i of a dot-separated version text as an integer; missing or non-numeric parts are 0.
int versionPart(const QStringList& parts, int i)
{
    return i < parts.size() ? parts[i].toInt() : 0;
}

} // namespace

QString ParseFileVersion(const QString& fileContent)
{
    const QStringList lines = fileContent.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& rawLine : lines) {
        QString line = rawLine.trimmed();
        if (!line.startsWith(QLatin1String("FILEVERSION")))
            continue;
        line = line.remove(QStringLiteral("FILEVERSION")).trimmed();
        QStringList digits;
        for (const QChar c : line) {
            if (c.isDigit())
                digits << QString::number(c.digitValue());
        }
        if (digits.size() == 4)
            return digits.join(QLatin1Char('.'));
    }
    return QString();
}

QString GetSoftwareVersion()
{
    QByteArray content;
    if (BoundedFile::Read(ProgramFolder::FilePath(VersionFileName()), BoundedFile::Kind::Texts,
                          &content) != BoundedFile::Status::Read) {
        // Only a failed read is announced here; a file without a usable line gives an empty text
        // with no prompt.
        Prompts::Warning(nullptr, QCoreApplication::translate("Version", "错误"),
                         QCoreApplication::translate("Version", "获取软件版本文件错误:Vesk.rc"));
        return QString();
    }
    return ParseFileVersion(QString::fromUtf8(content));
}

int CompareSoftwareVersion(const QString& other)
{
    const QString own = GetSoftwareVersion();
    if (own.isEmpty())
        return -2;
    const QStringList mine = own.split(QLatin1Char('.'));
    const QStringList theirs = other.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const int a = versionPart(mine, i);
        const int b = versionPart(theirs, i);
        if (a != b)
            return a > b ? 1 : -1;
    }
    return 0;
}

int VersionToNumber(const QString& version)
{
    if (version.isEmpty())
        return 0;
    const QStringList parts = version.split(QLatin1Char('.'));
    // A file's text may hold parts of any size: weighed without overflow, held within an int.
    const qint64 number = qint64(versionPart(parts, 0)) * 1000 +
                          qint64(versionPart(parts, 1)) * 100 + qint64(versionPart(parts, 2)) * 10 +
                          versionPart(parts, 3);
    // "3000000.0.0.0" weighs 3,000,000,000 and is held at 2147483647.
    return int(
        qBound<qint64>(std::numeric_limits<int>::min(), number, std::numeric_limits<int>::max()));
}
