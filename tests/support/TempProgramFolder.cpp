/*
 * Gives a test a temporary directory and points the program, user and documents paths of
 * ProgramFolder at it while the object lives. Repo entries are copied in under the same relative
 * path, so a test can change them without touching the source tree. Failed copies and writes
 * aren't reported; a test notices them only by looking at the files.
 */
#include "TempProgramFolder.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

// Copies a file or a whole tree; a source that doesn't exist is skipped silently.
void copyRecursively(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    if (info.isDir()) {
        QDir().mkpath(to);
        // Lists one level only, as the recursion does the descending. Hidden entries are left out.
        QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            copyRecursively(it.filePath(), to + QLatin1Char('/') + it.fileName());
        }
    } else if (info.isFile()) {
        QDir().mkpath(QFileInfo(to).absolutePath());
        // A plain copy: QFile::copy syncs every file to the disk, which made the copy of the
        // program folder the larger part of many a test's time. A test's folder needs no
        // durability.
        std::error_code ignored;
        std::filesystem::copy_file(QFile::encodeName(from).toStdString(),
                                   QFile::encodeName(to).toStdString(),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        // copy_file carries the source's permissions over, so a read-only original would give a
        // copy the test can't write to.
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::ReadOther);
    }
}

} // namespace

TempProgramFolder::TempProgramFolder(const QStringList& copyFromRepo)
    : m_userFolder(m_dir.path()), m_documentsFolder(m_dir.path()),
      m_previousUser(ProgramFolder::UserPath()), m_previousDocuments(ProgramFolder::DocumentsPath())
{
    // The previous user and documents paths were read in the initializer list, before these calls
    // replace them.
    ProgramFolder::SetPathForTesting(m_dir.path());
    ProgramFolder::SetUserPath(m_userFolder);
    ProgramFolder::SetDocumentsPath(m_documentsFolder);
    for (const QString& entry : copyFromRepo)
        CopyFromRepo(entry);
}

TempProgramFolder::~TempProgramFolder()
{
    ProgramFolder::SetPathForTesting(QString());
    ProgramFolder::SetUserPath(m_previousUser);
    ProgramFolder::SetDocumentsPath(m_previousDocuments);
}

// Until this is called, user and documents files share the program folder's directory. Files
// already there aren't moved, and the destructor still restores the paths saved at construction.
QString TempProgramFolder::SeparateUserFolder()
{
    m_userFolder = m_dir.filePath(QStringLiteral("user"));
    m_documentsFolder = m_dir.filePath(QStringLiteral("documents"));
    QDir().mkpath(m_userFolder);
    QDir().mkpath(m_documentsFolder);
    ProgramFolder::SetUserPath(m_userFolder);
    ProgramFolder::SetDocumentsPath(m_documentsFolder);
    return m_userFolder;
}

QString TempProgramFolder::UserFilePath(const QString& relative) const
{
    return m_userFolder + QLatin1Char('/') + relative;
}

QString TempProgramFolder::DocumentsPath() const
{
    return m_documentsFolder;
}

// The path comes back even when the file couldn't be opened. The file closes on return, so the
// caller finds the content flushed.
QString TempProgramFolder::Write(const QString& relative, const QByteArray& content) const
{
    const QString path = FilePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

// A missing file and an empty one both read as empty; Exists tells them apart.
QByteArray TempProgramFolder::Read(const QString& relative) const
{
    QFile file(FilePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TempProgramFolder::Exists(const QString& relative) const
{
    return QFileInfo::exists(FilePath(relative));
}

// Existing files of the same name are overwritten.
void TempProgramFolder::CopyFromRepo(const QString& relative) const
{
    copyRecursively(RepoProgramFolder() + QLatin1Char('/') + relative, FilePath(relative));
}

QString TempProgramFolder::RepoRoot()
{
    // Fixed at compile time: QStringLiteral needs the macro to be a string literal.
    return QStringLiteral(CORVANTA_TEST_SOURCE_DIR);
}

QString TempProgramFolder::RepoProgramFolder()
{
    return RepoRoot() + QStringLiteral("/programfolder");
}
