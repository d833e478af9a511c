#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A machine set-up moves between workstations as a package: a folder holding the machine
// descriptions ("machineSample/"), the post-processors ("UserPostProcessor/"), the fixture files
// ("automaticFixtures/"), the settings "data.ini" and the tool library "toollib.json".
//
// Export reads the set-up where the program reads it: the three folders from the program folder
// (what was shipped) and then from the user folder (what the user imported, taking the place of
// a shipped file of the same name), the two files from the user folder.
//
// Import writes into the user folder only (the program folder may be read-only, and a package
// must never replace the program or anything shipped with it). It takes nothing but the five
// members, never follows a symbolic link, refuses a package with an entry name that could land
// outside its folder, and builds the new set in a staging folder first (a folder member is the
// installed one with the package's files copied over it). Only when every file was copied are the
// members swapped in; what they replace is kept in a backup folder. A failure at any step leaves
// the installed set as it was.

// Copies the folder source into target, recursively, replacing files that exist there. Hidden
// entries are not copied; symbolic links and names that could point outside the target are
// skipped with a log line. Each failure is reported in a critical message box titled "Error"
// and the walk goes on. Refuses, with such a box, to copy when source and target are the same
// folder or one lies inside the other (the copy would delete its own source or never end).
// True when everything was copied.
bool CopyDirectory(const QString& source, const QString& target);

// Copies a file into folder (made when missing) under its own name. Returns the new file's
// absolute path, or an empty text when nothing was copied: an empty file path, no regular file
// (a pipe or a device), a file of that name already in the folder (never replaced) or a failed
// copy.
QString CopyFileToDirectory(const QString& file, const QString& folder);

namespace PackageTransfer {

struct Member
{
    QString name;
    bool folder = false;
};

// The members in the order export writes them: the three folders, then the two files.
const QVector<Member>& Members();

// True when the two paths are the same folder or one lies inside the other, compared as
// canonical paths (links resolved; a path that does not exist yet through its nearest existing
// folder).
bool Overlap(const QString& a, const QString& b);

// True for an entry name that may be written inside a folder: not empty, not "." or "..", no
// path separator of any platform, no drive colon and no control character.
bool IsSafeEntryName(const QString& name);

// Where the installed set-up is read from and written to.
struct Folders
{
    QString program; // the shipped set-up (read only)
    QString user;    // the user's set-up: imports land here
};

// The program folder and the user folder of this run.
Folders InstalledFolders();

enum class Outcome {
    Done,
    Overlapping, // the chosen folder is, holds or lies inside a folder of the installed set-up
    Hostile,     // the package holds an entry name that could land outside its folder
    Empty,       // the package holds none of the members
    Failed       // a member did not read (a toollib.json that is no tool library, a data.ini
                 // with a value this program never writes or none at all), or a copy or a
                 // move failed:
                 // nothing installed was changed (the user's files, the backups folder)
};

struct Report
{
    Outcome outcome = Outcome::Done;
    QString detail;        // what failed, or the offending entries
    QString backupFolder;  // import: where the replaced members were moved (empty: none replaced)
    QStringList skipped;   // entries not taken: symbolic links, files that are no members
    QStringList installed; // import: the members put in place, by name
    // import: the settings of the package's data.ini that named a place outside the program
    // folder and the user folder, left out, each as "<key>=<value>"
    QStringList droppedSettings;
};

// Writes the installed set-up into the folder target (which exists). Copy failures are reported
// by CopyDirectory's message boxes; the outcome is Overlapping (and nothing is copied) when a
// member's folder and its place in target overlap, or target is one of the installed folders.
Report Export(const QString& target, const Folders& folders = InstalledFolders());

// Why the content of a package's file member is not what the program reads there; empty when it
// is. The tool library is judged by the tool library's own reader, which lives above this
// library: the caller hands it in.
using ContentCheck = std::function<QString(const QByteArray& content)>;

// Installs the package folder into folders.user as described above. A toollib.json is taken only
// when toolLibraryProblem finds nothing wrong with it (without a check it is refused): any other
// JSON would empty the user's library. A data.ini is taken when it holds settings (an empty one
// is refused), without the settings that name a file or folder ("UserData/TemplatePath",
// "Config/UsedConfig", "StatusPreProcessing/PostProcessor", "MainInterface/DefaultPath") outside
// folders.program and folders.user: those are left out and listed in the report. The backup goes
// to "backups/import-<date and time>" in the user folder.
Report Import(const QString& package, const ContentCheck& toolLibraryProblem,
              const Folders& folders = InstalledFolders());

// Tests: the file operations the copies and the swap use, to make one fail the way a full disk
// or a vanished network share does. A member left empty is the real operation (QFile::copy,
// QDir::rename).
struct FileOperations
{
    std::function<bool(const QString& from, const QString& to)> copy;
    std::function<bool(const QString& from, const QString& to)> rename;
};

// Installs the operations and returns the previous ones.
FileOperations InstallFileOperations(FileOperations operations);

} // namespace PackageTransfer
