#pragma once
#include <QString>
#include <QStringList>

// The one place that answers where the program's files live.
//
// The program folder holds what we ship (language/, data/, machineSample/, the default data.ini,
// ...): the program only reads it. In production that is the folder of the executable, which a
// rebuild or a clean of the build folder replaces.
//
// The user folder holds the files the user changes while the program runs (data.ini,
// history.ini, toollib.json, log.txt, camera.txt): the platform's per-user data location
// ($XDG_DATA_HOME/Corvanta, by default ~/.local/share/Corvanta), seeded from the program folder's
// defaults at the first start.
//
// The installed machine set-up (machine descriptions in machineSample/, post-processors in
// UserPostProcessor/, fixture files in automaticFixtures/ and the files they name) ships in the
// program folder; a package imported by the user lands in the user folder under the same names,
// since the program folder may be read-only. InstalledPath finds a file of the set-up in either.
//
// The documents folder is where projects and NC output go unless the user chose another folder.
//
// Tests point all three at temporary folders.
namespace ProgramFolder {

// Absolute path of the program folder, without a trailing slash.
QString Path();

// The program folder followed by "/" and the given relative path.
QString FilePath(const QString& relativePath);

// Replaces the folder for the rest of the process (tests); an empty path restores the default.
void SetPathForTesting(const QString& folder);

// Absolute path of the user folder, without a trailing slash. It may not exist yet: see
// SeedUserFolder.
QString UserPath();

// The user folder followed by "/" and the given relative path.
QString UserFilePath(const QString& relativePath);

// Replaces the user folder (tests, or the program folder when no user folder can be made); an
// empty path restores the default.
void SetUserPath(const QString& folder);

// A file or folder of the installed machine set-up, given relative to the program folder
// ("machineSample/GantryAC5.xml"): the user folder's when it exists there (an imported package),
// else the program folder's. An absolute path is returned unchanged.
QString InstalledPath(const QString& relativePath);

// Where an edit of a file of the installed set-up is written: a file of the program folder (which
// the program only reads, and a rebuild replaces) goes into the user folder under the same
// relative path, where InstalledPath finds it first from then on, so that the edit stands for the
// shipped file. Any other path, relative ones taken against the working directory, is its own.
QString UserCopyPath(const QString& path);

// The names of a folder of the installed set-up ("machineSample") that match the filters, from
// the program folder and the user folder together, each once, in case-insensitive name order.
QStringList InstalledEntries(const QString& relativeFolder, const QStringList& nameFilters);

// Makes the user folder and copies into it each of the named files that the program folder has
// and the user folder has not (the first start, or an older program that kept them in its own
// folder). False, with the reason in error, when the user folder cannot be made.
bool SeedUserFolder(const QStringList& names, QString* error = nullptr);

// The user's documents folder (XDG_DOCUMENTS_DIR, by default ~/Documents); the home folder when
// the platform names none that exists.
QString DocumentsPath();

// Replaces the documents folder (tests); an empty path restores the default.
void SetDocumentsPath(const QString& folder);

} // namespace ProgramFolder
