#include "TempProgramFolder.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

void copyRecursively(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    if (info.isDir()) {
        QDir().mkpath(to);
        QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            copyRecursively(it.filePath(), to + QLatin1Char('/') + it.fileName());
        }
    } else if (info.isFile()) {
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::remove(to);
        QFile::copy(from, to);
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::ReadOther);
    }
}

} // namespace

TempProgramFolder::TempProgramFolder(const QStringList& copyFromRepo)
{
    ProgramFolder::SetPathForTesting(m_dir.path());
    for (const QString& entry : copyFromRepo)
        CopyFromRepo(entry);
}

TempProgramFolder::~TempProgramFolder()
{
    ProgramFolder::SetPathForTesting(QString());
}

QString TempProgramFolder::Write(const QString& relative, const QByteArray& content) const
{
    const QString path = FilePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

QByteArray TempProgramFolder::Read(const QString& relative) const
{
    QFile file(FilePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TempProgramFolder::Exists(const QString& relative) const
{
    return QFileInfo::exists(FilePath(relative));
}

void TempProgramFolder::CopyFromRepo(const QString& relative) const
{
    copyRecursively(RepoProgramFolder() + QLatin1Char('/') + relative, FilePath(relative));
}

QString TempProgramFolder::RepoRoot()
{
    return QStringLiteral(CORVANTA_TEST_SOURCE_DIR);
}

QString TempProgramFolder::RepoProgramFolder()
{
    return RepoRoot() + QStringLiteral("/programfolder");
}
