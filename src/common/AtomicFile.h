#pragma once
#include <QByteArray>
#include <QString>

// Files the user owns (projects, the tool library, machine descriptions, fixture files) are
// replaced atomically: the bytes go to a temporary file beside the target, which is renamed over
// it only when everything was written. A failed write leaves the previous file untouched.
namespace AtomicFile {

// Writes data to path atomically. On failure returns false and, when error is given, a
// human-readable reason.
bool Write(const QString& path, const QByteArray& data, QString* error = nullptr);

// Copies an existing file to "<path>.bak" (or "<path>.bak<N>" when that exists already) and
// returns the backup's path, or an empty text when the copy failed.
QString KeepBackup(const QString& path);

} // namespace AtomicFile
