#include "PackageTransfer.h"

#include "BoundedFile.h"
#include "Clock.h"
#include "IniInput.h"
#include "ProgramFolder.h"
#include "Prompts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <dirent.h>
#include <sys/stat.h>

namespace PackageTransfer {

namespace {

FileOperations& operations()
{
    static auto* installed = new FileOperations;
    return *installed;
}

// A copy belongs to the user who made it: readable and writable, never executable, whatever
// the source's permissions were (a read-only disc, a file system that marks everything
// executable).
const QFileDevice::Permissions kCopyPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther;

bool copyFile(const QString& from, const QString& to)
{
    const auto& copy = operations().copy;
    if (!(copy ? copy(from, to) : QFile::copy(from, to)))
        return false;
    QFile::setPermissions(to, kCopyPermissions);
    return true;
}

bool renameEntry(const QString& from, const QString& to)
{
    const auto& rename = operations().rename;
    return rename ? rename(from, to) : QDir().rename(from, to);
}

// The absolute path with every link resolved; the part that does not exist yet is appended to
// its nearest existing folder.
QString resolved(const QString& path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    for (;;) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty()) {
            QString result = canonical;
            for (const QString& part : missing)
                result = QDir::cleanPath(result + QLatin1Char('/') + part);
            return result;
        }
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QDir::cleanPath(path);
        missing.prepend(existing.mid(slash + 1));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
}

bool holds(const QString& outer, const QString& inner)
{
    if (outer == inner)
        return true;
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

bool sameFolder(const QString& a, const QString& b)
{
    return resolved(a) == resolved(b);
}

// One recursive copy. CopyDirectory reports every failure in a box and goes on; the staging of
// an import stops at the first one, which it reports itself.
struct Walk
{
    bool boxes = true;
    bool ok = true;
    QString failure;
    QStringList* skipped = nullptr;
};

// Records a failure; true when the walk goes on.
bool fail(Walk& walk, const QString& text)
{
    walk.ok = false;
    if (walk.boxes) {
        Prompts::Critical(nullptr, QStringLiteral("Error"), text);
        return true;
    }
    if (walk.failure.isEmpty())
        walk.failure = text;
    return false;
}

void skip(Walk& walk, const QFileInfo& entry, const char* why)
{
    qWarning().noquote() << "Not copied (" + QLatin1String(why) + "):" << entry.filePath();
    if (walk.skipped)
        *walk.skipped << entry.filePath();
}

bool isPresent(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QFileInfoList entriesOf(const QString& folder)
{
    // System lists links whose target is gone, sockets and pipes, so that they are reported.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                      QDir::Name | QDir::IgnoreCase);
}

bool copyEntry(const QFileInfo& entry, const QString& to, Walk& walk);

// Returns false when the walk stops.
bool copyTree(const QString& source, const QString& target, Walk& walk)
{
    if (!QDir().mkpath(target))
        return fail(walk, QStringLiteral("Failed to create target directory: ") + target);
    for (const QFileInfo& entry : entriesOf(source)) {
        if (!copyEntry(entry, target + QLatin1Char('/') + entry.fileName(), walk))
            return false;
    }
    return true;
}

bool copyEntry(const QFileInfo& entry, const QString& to, Walk& walk)
{
    if (entry.isSymLink()) {
        skip(walk, entry, "a symbolic link");
        return true;
    }
    if (!IsSafeEntryName(entry.fileName())) {
        skip(walk, entry, "a name that could point elsewhere");
        return true;
    }
    if (entry.isDir())
        return copyTree(entry.filePath(), to, walk);
    if (!entry.isFile()) {
        skip(walk, entry, "not a regular file");
        return true;
    }
    if (isPresent(to)) {
        const QFileInfo existing(to);
        const bool folder = existing.isDir() && !existing.isSymLink();
        if (folder || !QFile::remove(to))
            return fail(walk, QStringLiteral("Failed to remove existing file: ") + to);
    }
    if (!copyFile(entry.filePath(), to)) {
        const bool writable = entry.permission(QFileDevice::WriteOwner);
        return fail(walk, (writable ? QStringLiteral("Failed to copy file: ")
                                    : QStringLiteral("Failed to copy read-only file: ")) +
                              entry.filePath());
    }
    return true;
}

// The names of the tree's entries that may not be written into a folder. The names are read
// from the system as they are stored: Qt's listing leaves some out (those holding a backslash),
// and a name that does not decode to text and back could name another file once decoded.
void collectHostile(const QString& folder, QStringList& hostile)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR* directory = ::opendir(path.constData());
    if (!directory)
        return;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QFile::decodeName(raw);
        if (!IsSafeEntryName(name) || QFile::encodeName(name) != raw) {
            hostile << folder + QLatin1Char('/') + name;
            continue;
        }
        struct stat status;
        const QByteArray child = path + '/' + raw;
        if (::lstat(child.constData(), &status) == 0 && S_ISDIR(status.st_mode))
            collectHostile(folder + QLatin1Char('/') + name, hostile);
    }
    ::closedir(directory);
}

// A new folder for the replaced members: "backups/import-<date and time>", numbered when taken.
// Empty, with the reason in failure, when it cannot be made in the user folder: a link in the
// place of "backups" would move the user's set-up to wherever it points.
QString makeBackupFolder(const QString& userFolder, QString& failure)
{
    const QString backups = userFolder + QStringLiteral("/backups");
    if (QFileInfo(backups).isSymLink()) {
        failure = QStringLiteral("The folder %1 is a link: the replaced files are not moved "
                                 "through it. Remove the link and import again.")
                      .arg(backups);
        return QString();
    }
    const QString base = backups + QStringLiteral("/import-") +
                         Clock::Now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString folder = base;
    for (int n = 2; QFileInfo(folder).exists() || QFileInfo(folder).isSymLink(); ++n)
        folder = base + QLatin1Char('-') + QString::number(n);
    if (QDir().mkpath(folder))
        return folder;
    failure = QStringLiteral("The backup folder could not be made in ") + userFolder;
    return QString();
}

bool removeEntry(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// The members of a staged import put in place, each in two moves: the installed member into the
// backup folder, the staged one into its place. Undone in reverse order when a move fails.
class Swap
{
public:
    Swap(const QString& staging, const QString& user) : m_staging(staging), m_user(user) {}

    bool Install(const QString& name, QString& failure)
    {
        const QString installed = m_user + QLatin1Char('/') + name;
        const bool replaces = isPresent(installed);
        if (replaces) {
            if (m_backup.isEmpty())
                m_backup = makeBackupFolder(m_user, failure);
            if (m_backup.isEmpty())
                return false;
            if (!renameEntry(installed, m_backup + QLatin1Char('/') + name)) {
                failure = QStringLiteral("Could not move aside: ") + installed;
                return false;
            }
        }
        if (!renameEntry(m_staging + QLatin1Char('/') + name, installed)) {
            failure = QStringLiteral("Could not move into place: ") + installed;
            if (replaces && !renameEntry(m_backup + QLatin1Char('/') + name, installed))
                qCritical().noquote() << "Could not restore" << installed << "from" << m_backup;
            return false;
        }
        m_done.append({name, replaces});
        return true;
    }

    void Undo()
    {
        for (auto it = m_done.rbegin(); it != m_done.rend(); ++it) {
            const QString installed = m_user + QLatin1Char('/') + it->first;
            if (!removeEntry(installed) ||
                (it->second && !renameEntry(m_backup + QLatin1Char('/') + it->first, installed)))
                qCritical().noquote() << "Could not restore" << installed << "from" << m_backup;
        }
        m_done.clear();
        // Only empty folders go: anything that could not be put back stays in the backup.
        if (!m_backup.isEmpty()) {
            QDir().rmdir(m_backup);
            QDir().rmdir(m_user + QStringLiteral("/backups"));
        }
    }

    // The backup folder, or empty when nothing was replaced (an unused one is removed).
    QString Backup()
    {
        bool used = false;
        for (const auto& done : m_done)
            used = used || done.second;
        if (!used && !m_backup.isEmpty()) {
            QDir().rmdir(m_backup);
            m_backup.clear();
        }
        return m_backup;
    }

private:
    QString m_staging;
    QString m_user;
    QString m_backup;
    QVector<QPair<QString, bool>> m_done; // member name, whether an installed one was replaced
};

// The members the package holds; anything else at its top and every link are listed in skipped.
QVector<Member> presentMembers(const QString& package, QStringList& skipped)
{
    QVector<Member> present;
    QStringList names;
    for (const Member& member : Members()) {
        names << member.name;
        const QFileInfo info(package + QLatin1Char('/') + member.name);
        if (info.isSymLink()) {
            skipped << info.filePath();
            qWarning().noquote() << "Not imported (a symbolic link):" << info.filePath();
        } else if (member.folder ? info.isDir() : info.isFile()) {
            present << member;
        } else if (info.exists()) {
            skipped << info.filePath();
            qWarning().noquote() << "Not imported (not the kind of entry expected):"
                                 << info.filePath();
        }
    }
    for (const QFileInfo& entry : entriesOf(package)) {
        if (!names.contains(entry.fileName())) {
            skipped << entry.filePath();
            qInfo().noquote() << "Not imported (no member of a package):" << entry.filePath();
        }
    }
    return present;
}

// Why a file member of the package does not read as the program reads it; empty when it does.
// A member that does not read would take the place of one that does: an empty toollib.json
// installed over the user's library empties it at the next start.
QString unreadable(const QString& package, const Member& member,
                   const ContentCheck& toolLibraryProblem)
{
    if (member.folder)
        return QString();
    const bool library = member.name == QLatin1String("toollib.json");
    const BoundedFile::Kind kind =
        library ? BoundedFile::Kind::ToolLibrary : BoundedFile::Kind::Settings;
    const QString path = package + QLatin1Char('/') + member.name;
    QByteArray content;
    switch (BoundedFile::Read(path, kind, &content)) {
    case BoundedFile::Status::CannotOpen:
        return QStringLiteral("%1 cannot be opened").arg(member.name);
    case BoundedFile::Status::TooLarge:
        return BoundedFile::TooLargeLogText(member.name, kind);
    case BoundedFile::Status::Read:
        break;
    }
    if (library) {
        // Any JSON object was taken: {"a":1} replaced the user's library with an empty one.
        const QString problem = toolLibraryProblem ? toolLibraryProblem(content)
                                                   : QStringLiteral("no reader of tool libraries");
        if (!problem.isEmpty())
            return QStringLiteral("%1 is no tool library (%2)").arg(member.name, problem);
    } else if (IniInput::FindSerializedValue(content)) {
        return QStringLiteral("%1 holds a value this program never writes").arg(member.name);
    } else if (content.trimmed().isEmpty()) {
        // The start would not read it and would run on the shipped settings instead.
        return QStringLiteral("%1 is empty").arg(member.name);
    }
    return QString();
}

// The settings that name a file or folder the program opens, reads or writes at.
const char* const kPathSettings[] = {"UserData/TemplatePath", "Config/UsedConfig",
                                     "StatusPreProcessing/PostProcessor",
                                     "MainInterface/DefaultPath"};

// Whether a path setting's value stays inside the folders the program owns, wherever the program
// takes it from: an absolute path as it is, a relative one from the program folder or the user
// folder. Links are followed, and ".." is taken as the system takes it.
bool staysInside(const QString& value, const Folders& folders)
{
    const QStringList owned = {resolved(folders.program), resolved(folders.user)};
    const QStringList places = QDir::isAbsolutePath(value)
                                   ? QStringList{value}
                                   : QStringList{folders.program + QLatin1Char('/') + value,
                                                 folders.user + QLatin1Char('/') + value};
    for (const QString& place : places) {
        const QString where = resolved(place);
        if (!holds(owned[0], where) && !holds(owned[1], where))
            return false;
    }
    return true;
}

// Takes out of a package's data.ini (staged, at path) every path setting that points outside the
// folders the program owns: a package must not send the program to the user's other files (the
// template is opened at every start, the post-processor and the machine description are read,
// projects are saved where the default folder points). Each one taken out is listed in dropped
// as "<key>=<value>". False, with the reason in failure, when the file could not be written.
bool dropOutsidePathSettings(const QString& path, const Folders& folders, QStringList& dropped,
                             QString& failure)
{
    // The content was checked before: it holds no value Qt's settings class would take for an
    // object, so that class reads it as the program will.
    QSettings settings(path, QSettings::IniFormat);
    // Every group read first: a key written under another group ("UserData\TemplatePath" in
    // "[General]") is found by Qt's class only once it has read them all, as a later reader may.
    settings.allKeys();
    QStringList found;
    for (const char* key : kPathSettings) {
        const QString value = settings.value(QLatin1String(key)).toString();
        if (value.isEmpty() || staysInside(value, folders))
            continue;
        found << QLatin1String(key) + QLatin1Char('=') + value;
        settings.remove(QLatin1String(key));
    }
    if (found.isEmpty())
        return true;
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        failure = QStringLiteral("data.ini could not be written without the settings that point "
                                 "outside the program's folders");
        return false;
    }
    qWarning().noquote() << "Settings of the package that point outside the program's folders "
                            "were left out:"
                         << found.join(QStringLiteral(", "));
    dropped << found;
    return true;
}

Report failed(const QString& detail)
{
    qWarning().noquote() << "The package was not imported:" << detail;
    Report report;
    report.outcome = Outcome::Failed;
    report.detail = detail;
    return report;
}

} // namespace

const QVector<Member>& Members()
{
    static const QVector<Member> members = {{QStringLiteral("machineSample"), true},
                                            {QStringLiteral("UserPostProcessor"), true},
                                            {QStringLiteral("automaticFixtures"), true},
                                            {QStringLiteral("data.ini"), false},
                                            {QStringLiteral("toollib.json"), false}};
    return members;
}

bool Overlap(const QString& a, const QString& b)
{
    const QString first = resolved(a);
    const QString second = resolved(b);
    return holds(first, second) || holds(second, first);
}

bool IsSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    }
    return true;
}

Folders InstalledFolders()
{
    return {ProgramFolder::Path(), ProgramFolder::UserPath()};
}

Report Export(const QString& target, const Folders& folders)
{
    QStringList roots = {folders.program};
    if (!sameFolder(folders.user, folders.program))
        roots << folders.user;
    Report report;
    for (const QString& root : roots) {
        if (sameFolder(target, root))
            report.outcome = Outcome::Overlapping;
    }
    for (const Member& member : Members()) {
        for (const QString& root : roots) {
            const QString source = root + QLatin1Char('/') + member.name;
            if (member.folder && QFileInfo(source).isDir() &&
                Overlap(source, target + QLatin1Char('/') + member.name))
                report.outcome = Outcome::Overlapping;
        }
    }
    if (report.outcome == Outcome::Overlapping) {
        report.detail = target;
        return report;
    }
    for (const Member& member : Members()) {
        if (member.folder) {
            // The user's files come last and take the place of shipped ones of the same name.
            for (const QString& root : roots) {
                const QString source = root + QLatin1Char('/') + member.name;
                if (QFileInfo(source).isDir())
                    CopyDirectory(source, target + QLatin1Char('/') + member.name);
            }
        } else {
            CopyFileToDirectory(folders.user + QLatin1Char('/') + member.name, target);
        }
    }
    return report;
}

Report Import(const QString& package, const ContentCheck& toolLibraryProblem,
              const Folders& folders)
{
    Report report;
    if (Overlap(package, folders.user) || Overlap(package, folders.program)) {
        report.outcome = Outcome::Overlapping;
        report.detail = package;
        return report;
    }
    const QVector<Member> present = presentMembers(package, report.skipped);
    if (present.isEmpty()) {
        report.outcome = Outcome::Empty;
        report.detail = package;
        return report;
    }
    QStringList hostile;
    for (const Member& member : present) {
        if (member.folder)
            collectHostile(package + QLatin1Char('/') + member.name, hostile);
    }
    if (!hostile.isEmpty()) {
        qWarning().noquote() << "A package with entry names that could point elsewhere is refused:"
                             << hostile.join(QStringLiteral(", "));
        report.outcome = Outcome::Hostile;
        report.detail = hostile.join(QLatin1Char('\n'));
        return report;
    }
    for (const Member& member : present) {
        const QString reason = unreadable(package, member, toolLibraryProblem);
        if (!reason.isEmpty())
            return failed(reason);
    }

    if (!QDir().mkpath(folders.user))
        return failed(QStringLiteral("The folder cannot be made: ") + folders.user);
    QTemporaryDir staging(folders.user + QStringLiteral("/.import-XXXXXX"));
    if (!staging.isValid())
        return failed(QStringLiteral("No staging folder can be made in ") + folders.user);
    Walk walk;
    walk.boxes = false;
    walk.skipped = &report.skipped;
    for (const Member& member : present) {
        const QString from = package + QLatin1Char('/') + member.name;
        const QString to = staging.filePath(member.name);
        if (member.folder) {
            // The package's files are copied over the installed ones: files it does not hold
            // stay in use.
            const QString installed = folders.user + QLatin1Char('/') + member.name;
            const QFileInfo info(installed);
            if (info.isDir() && !info.isSymLink() && !copyTree(installed, to, walk))
                break;
            if (!copyTree(from, to, walk))
                break;
        } else if (!copyFile(from, to)) {
            fail(walk, QStringLiteral("Failed to copy file: ") + from);
            break;
        } else if (member.name == QLatin1String("data.ini") &&
                   !dropOutsidePathSettings(to, folders, report.droppedSettings, walk.failure)) {
            walk.ok = false;
            break;
        }
    }
    if (!walk.ok)
        return failed(walk.failure);

    Swap swap(staging.path(), folders.user);
    for (const Member& member : present) {
        QString failure;
        if (!swap.Install(member.name, failure)) {
            swap.Undo();
            return failed(failure);
        }
    }
    for (const Member& member : present)
        report.installed << member.name;
    report.backupFolder = swap.Backup();
    qInfo().noquote() << "A package was imported from" << package << "into" << folders.user
                      << "- replaced members kept in"
                      << (report.backupFolder.isEmpty() ? QStringLiteral("(none replaced)")
                                                        : report.backupFolder);
    return report;
}

FileOperations InstallFileOperations(FileOperations replacement)
{
    FileOperations previous = std::move(operations());
    operations() = std::move(replacement);
    return previous;
}

} // namespace PackageTransfer

bool CopyDirectory(const QString& source, const QString& target)
{
    if (PackageTransfer::Overlap(source, target)) {
        Prompts::Critical(nullptr, QStringLiteral("Error"),
                          QStringLiteral("Source and target folders are the same or one holds "
                                         "the other; nothing was copied: ") +
                              source + QStringLiteral(" -> ") + target);
        return false;
    }
    PackageTransfer::Walk walk;
    PackageTransfer::copyTree(source, target, walk);
    return walk.ok;
}

QString CopyFileToDirectory(const QString& file, const QString& folder)
{
    // Only a regular file: copying a pipe would wait for a writer, a device would never end.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};
    if (!QDir().mkpath(folder))
        return {};
    const QString target = QDir(folder).absoluteFilePath(QFileInfo(file).fileName());
    if (PackageTransfer::isPresent(target) || !PackageTransfer::copyFile(file, target))
        return {};
    return target;
}
