#pragma once
#include <QString>

// The one place that answers where the program's own files live (data.ini, language/, log.txt,
// toollib.json, machineSample/, ...). In production that is the folder of the executable; tests
// point it at a temporary copy.
namespace ProgramFolder {

// Absolute path of the program folder, without a trailing slash.
QString Path();

// The program folder followed by "/" and the given relative path.
QString FilePath(const QString& relativePath);

// Replaces the folder for the rest of the process (tests); an empty path restores the default.
void SetPathForTesting(const QString& folder);

} // namespace ProgramFolder
