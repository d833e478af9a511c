#pragma once
#include <QString>

// The program's version is read from the version file shipped beside the executable, whose
// "FILEVERSION" line carries four single-digit numbers.

// File name of the version file in the program folder.
inline QString VersionFileName() { return QStringLiteral("Corvanta3.3.0.5.rc"); }

// "a.b.c.d", or an empty text (after a warning box) when the version file cannot be read.
QString GetSoftwareVersion();

// 1 when the program's version is higher than other, -1 when lower, 0 when equal, -2 when the
// program's own version text is empty. Missing parts count as 0.
int CompareSoftwareVersion(const QString& other);

// a*1000 + b*100 + c*10 + d; 0 for an empty text; missing parts count as 0.
int VersionToNumber(const QString& version);

// The version text of a version file's content (no file access, no box).
QString ParseFileVersion(const QString& fileContent);
