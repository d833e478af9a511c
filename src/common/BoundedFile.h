#pragma once
#include <QByteArray>
#include <QString>

// Outside files read whole are bounded by what a real file of their kind can need: a file far
// larger (a gigabyte read whole, then parsed) would end the program out of memory, so it is
// refused before it is read, and its reader says so. Tests make a bound small through
// SetLimitForTesting instead of writing a file of that size.
namespace BoundedFile {

enum class Kind {
    Project,            // a job: its items' programs inline, two of the largest ISO files
    MachineDescription, // real ones are tens of kilobytes; the models are files of their own
    PostProcessor,      // templates; 131,072 of them take some tens of megabytes
    Fixture,            // at most 1,000 blocks are read, well below a megabyte
    ToolLibrary,        // 10^5 tools take some 60 MB
    Program,            // an NC program, as large as an ISO file the job imports
    Settings,           // data.ini, history.ini, camera.txt: some kilobytes of keys
    Drawing,            // a DXF tool contour: tens of lines and arcs, far below a megabyte
    Texts,              // interface-language files, the naming configuration, the version file
};

// The largest file of the kind read, in bytes.
qint64 Limit(Kind kind);
// Replaces the bound of the kind; 0 gives it back its own.
void SetLimitForTesting(Kind kind, qint64 bytes);

enum class Status {
    Read,
    CannotOpen, // missing, unreadable, or no regular file (a pipe could keep the reader waiting)
    TooLarge,
};

// The regular file at path, whole, into content (left empty unless Read) when it holds no more
// than the kind's bound; a file that grows beyond it while being read is refused all the same.
// When it cannot be opened and why is given, why says so for a message: "it does not exist",
// "it is a folder", "it is no regular file (a pipe, a device or a socket)" or the system's reason
// ("Permission denied").
Status Read(const QString& path, Kind kind, QByteArray* content, QString* why = nullptr);

// Why what stands at path is no regular file to read, in the words Read gives; empty for a
// regular file. Nothing is opened.
QString NotAFileReason(const QString& path);

// Tests: while an object of this class lives, every Read of the file at path fails as one the
// process may not read does, with the reason given (tests run as root, for whom permissions
// never fail). Not nested.
class OpenFailureForTesting
{
public:
    OpenFailureForTesting(const QString& path, const QString& reason);
    ~OpenFailureForTesting();
    OpenFailureForTesting(const OpenFailureForTesting&) = delete;
    OpenFailureForTesting& operator=(const OpenFailureForTesting&) = delete;
};

// For the log: "<path> holds more than <n> bytes, more than a file of its kind can need; it is
// not read".
QString TooLargeLogText(const QString& path, Kind kind);

} // namespace BoundedFile
