#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>

// Files the user owns (projects, the tool library, machine descriptions, fixture files) are
// replaced atomically: the bytes go to a temporary file beside the target, which is renamed over
// it only when everything was written. A failed write leaves the previous file untouched.
namespace AtomicFile {

// Writes data to path atomically. On failure returns false and, when error is given, a
// human-readable reason. A symbolic link at path is replaced by the file, never followed: a
// link must not carry a write out of the folder the caller chose. A folder at path is refused.
// The temporary file is hidden (".<name>.XXXXXX.saving"): a process ended between writing it
// and putting it in place leaves it beside the target, where no listing of the program shows it
// and no reader takes it for the file; the next write of the same target removes it. A name too
// long for that (a temporary adds 15 bytes) is cut and given a hash of the whole name in the
// temporary's name, so that every name the file system takes can be saved.
// Written as a piece of long work (LongWork), it reports its progress and a cancel by the user
// fails it, leaving the file as it was.
bool Write(const QString& path, const QByteArray& data, QString* error = nullptr);
// The same with a text written as UTF-8, converted a piece at a time as it goes out: an NC
// program of a million lines needs no second copy of itself in memory.
bool WriteUtf8(const QString& path, QStringView text, QString* error = nullptr);

// Whether a file name is that of a temporary file Write left behind.
bool IsLeftover(const QString& fileName);
// Removes the temporary files Write left behind in folder and the folders below it (never
// following a link, never touching one this process is writing); returns how many went. The
// program's start sweeps the user folder with it.
int RemoveLeftovers(const QString& folder);

// Copies an existing regular file to "<path>.bak" (or "<path>.bak<N>" when that exists already)
// and returns the backup's path, or an empty text when the copy failed or path is no regular file
// (a pipe or a device is never read for a copy).
QString KeepBackup(const QString& path);

// Tests: while an object of this class lives, every Write fails at the chosen step, as a full
// disk or a vanished network share makes it fail (tests run as root, for whom permissions never
// do). Write: half the bytes reach the temporary file, then writing stops. Commit: every byte
// reaches the temporary file, then replacing the target fails. Not nested.
class FailureForTesting
{
public:
    enum class Step { Write, Commit };
    explicit FailureForTesting(Step step);
    ~FailureForTesting();
    FailureForTesting(const FailureForTesting&) = delete;
    FailureForTesting& operator=(const FailureForTesting&) = delete;

    // How many writes were made to fail so far.
    int Failures() const;
};

} // namespace AtomicFile
