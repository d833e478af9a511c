#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The name of the program's folder inside the platform's per-user data location.
const char* const kUserFolderName = "Corvanta";

QMutex& folderMutex()
{
    static QMutex* mutex = new QMutex;
    return *mutex;
}

// The overrides, never destroyed: the log handler may ask for a folder while the process ends.
struct Overrides
{
    QString program;
    QString user;
    QString documents;
};

Overrides& overrides()
{
    static Overrides* folders = new Overrides;
    return *folders;
}

QString overridden(QString Overrides::*which)
{
    QMutexLocker lock(&folderMutex());
    return overrides().*which;
}

void setOverride(QString Overrides::*which, const QString& folder)
{
    QMutexLocker lock(&folderMutex());
    overrides().*which =
        folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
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

// The generic location does not depend on the application object's names, so it is the same
// before and after that object exists.
QString platformUserFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString root = base.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : base;
    return QDir::cleanPath(root + QLatin1Char('/') + QLatin1String(kUserFolderName));
}

QString platformDocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir::cleanPath(documents);
    return QDir::homePath();
}

} // namespace

namespace ProgramFolder {

QString Path()
{
    const QString folder = overridden(&Overrides::program);
    return folder.isEmpty() ? executableFolder() : folder;
}

QString FilePath(const QString& relativePath)
{
    return Path() + QLatin1Char('/') + relativePath;
}

void SetPathForTesting(const QString& folder)
{
    setOverride(&Overrides::program, folder);
}

QString UserPath()
{
    const QString folder = overridden(&Overrides::user);
    return folder.isEmpty() ? platformUserFolder() : folder;
}

QString UserFilePath(const QString& relativePath)
{
    return UserPath() + QLatin1Char('/') + relativePath;
}

void SetUserPath(const QString& folder)
{
    setOverride(&Overrides::user, folder);
}

QString InstalledPath(const QString& relativePath)
{
    if (QDir::isAbsolutePath(relativePath))
        return relativePath;
    if (relativePath.isEmpty())
        return FilePath(relativePath);
    const QString user = UserFilePath(relativePath);
    return QFileInfo::exists(user) ? user : FilePath(relativePath);
}

namespace {

// The path of absolute below root, or empty when absolute does not lie below it.
QString pathBelow(const QString& root, const QString& absolute)
{
    const QString relative = QDir(root).relativeFilePath(absolute);
    if (relative.isEmpty() || relative == QLatin1String(".") || relative == QLatin1String("..") ||
        relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative))
        return QString();
    return relative;
}

} // namespace

QString UserCopyPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A file of the user folder stays where it is, also where the user folder lies inside the
    // program folder (or is the program folder, when no user folder could be made).
    if (!pathBelow(UserPath(), absolute).isEmpty())
        return path;
    const QString relative = pathBelow(Path(), absolute);
    return relative.isEmpty() ? path : QDir::cleanPath(UserFilePath(relative));
}

QStringList InstalledEntries(const QString& relativeFolder, const QStringList& nameFilters)
{
    QStringList names;
    for (const QString& root : {Path(), UserPath()}) {
        const QDir folder(root + QLatin1Char('/') + relativeFolder);
        for (const QString& name : folder.entryList(nameFilters, QDir::NoFilter, QDir::Name)) {
            if (!names.contains(name))
                names << name;
        }
    }
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

bool SeedUserFolder(const QStringList& names, QString* error)
{
    const QString userFolder = UserPath();
    if (!QDir().mkpath(userFolder) || !QFileInfo(userFolder).isWritable()) {
        if (error)
            *error = QStringLiteral("cannot create or write the folder %1").arg(userFolder);
        return false;
    }
    const QString programFolder = Path();
    if (QDir(programFolder) == QDir(userFolder))
        return true;
    for (const QString& name : names) {
        const QString target = UserFilePath(name);
        const QString source = FilePath(name);
        if (QFileInfo::exists(target) || !QFileInfo(source).isFile())
            continue;
        if (!QFile::copy(source, target)) {
            qWarning() << "could not copy the default" << source << "into the user folder"
                       << userFolder;
            continue;
        }
        // The shipped files may be read-only; the user's copy is the user's to change.
        QFile(target).setPermissions(QFile(target).permissions() | QFile::WriteOwner |
                                     QFile::ReadOwner);
    }
    return true;
}

QString DocumentsPath()
{
    const QString folder = overridden(&Overrides::documents);
    return folder.isEmpty() ? platformDocumentsFolder() : folder;
}

void SetDocumentsPath(const QString& folder)
{
    setOverride(&Overrides::documents, folder);
}

} // namespace ProgramFolder
