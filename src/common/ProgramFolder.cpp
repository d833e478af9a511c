#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex& folderMutex()
{
    static QMutex* mutex = new QMutex;
    return *mutex;
}

QString& overriddenFolder()
{
    static QString* folder = new QString;
    return *folder;
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (the log handler may already run), read the link the
    // kernel keeps for the running executable.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.exists() ? QFileInfo(self.symLinkTarget()).absolutePath() : QDir::currentPath();
}

} // namespace

namespace ProgramFolder {

QString Path()
{
    {
        QMutexLocker lock(&folderMutex());
        if (!overriddenFolder().isEmpty())
            return overriddenFolder();
    }
    return executableFolder();
}

QString FilePath(const QString& relativePath)
{
    return Path() + QLatin1Char('/') + relativePath;
}

void SetPathForTesting(const QString& folder)
{
    QMutexLocker lock(&folderMutex());
    overriddenFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace ProgramFolder
