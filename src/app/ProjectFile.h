#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The frame of a project file (*.vesk): a JSON object with "version", the main-window section,
// the machine section and the program section. These functions are the file's logic apart from
// the main window that owns the job.
namespace ProjectFile {

// Keys of the frame (the sections are keyed by their owners' object names).
inline QString VersionKey() { return QStringLiteral("version"); }
inline QString MainSectionKey() { return QStringLiteral("StandardTurnavel_4S"); }
inline QString MachineSectionKey() { return QStringLiteral("machineNode"); }
inline QString ProgramSectionKey() { return QStringLiteral("ProgramsTreeWidget"); }
inline QString OldProgramSectionKey() { return QStringLiteral("treeWidget"); }

// Projects whose version number is at least this are in the current layout.
constexpr int kCurrentLayoutVersion = 2208;

// The sections of a project object as its readers take them.
struct Sections
{
    int versionNumber = 0;
    bool older = true; // older layout: versionNumber below 2208
    QJsonObject main;
    QJsonObject machine;
    QJsonObject program;
};

// Splits a project object into its sections. In the current layout an empty or missing
// "ProgramsTreeWidget" falls back to "treeWidget"; the older layout never uses "treeWidget".
Sections SplitSections(const QJsonObject& project);

// Joins the sections into a project object ("version" first).
QJsonObject JoinSections(const QString& version, const QJsonObject& main,
                         const QJsonObject& machine, const QJsonObject& program);

// The seven program-information fields of the main-window section, in their key order.
struct ProgramInformation
{
    QString productsName;
    QString productsNo;
    QString partName;
    QString partNo;
    QString marked;
    QString dateTime;
    QString lTime;
};
ProgramInformation ReadProgramInformation(const QJsonObject& mainSection);
void WriteProgramInformation(const ProgramInformation& information, QJsonObject& mainSection);

// A project text as a JSON object; nullopt when the text is not a JSON object document.
std::optional<QJsonObject> ParseProject(const QByteArray& text);

// True when the object has a project's frame: at least one of the main-window, machine and
// program sections as an object, every section that is there an object, and "version", when
// there, a text. Any other JSON object ("{"hello": 1}") is no project.
bool HasProjectFrame(const QJsonObject& project);

enum class ReadStatus { Read, Unreadable, NotJson, NotAProject, TooLarge };

struct ReadResult
{
    ReadStatus status = ReadStatus::Unreadable;
    QJsonObject project; // when Read
};

// Reads, parses and checks a project file whole, before anything of the current job changes.
ReadResult ReadProject(const QString& path);

// An older binary project: one CBOR item that must be a map with a project's frame, converted to
// a JSON object by the standard rules. Anything else is refused (nullopt), so a wrong file never
// empties the job. So is an item that declares more than the bytes hold (see
// OldProjectLengthsFit): it is refused before it is decoded.
//
// Each object is built in its sorted key order, so that every member is put in at its end: the
// standard conversion puts each member where it sorts among those before it, and an older project
// keeps its keys in the order it wrote them ("tool0", "tool1", ... "tool10", row after row), so
// each moved half the object along: 100,000 tools took seconds, 400,000 a minute and a half. Of
// members with the same key the last counts, as there. Read as a piece of long work it reports its
// share and gives nullopt once the user cancels.
struct OldProjectWork
{
    qint64 members = 0;      // the members put into objects
    qint64 membersMoved = 0; // the members already in an object that a member put in went before
};
std::optional<QJsonObject> DecodeOldProject(const QByteArray& bytes,
                                            OldProjectWork* work = nullptr);

// Reads an older binary project file (bounded as a project) and decodes it: Unreadable for a file
// that is missing, unreadable or no regular file (a folder, a pipe), NotAProject for one that is
// no older project.
ReadResult ReadOldProject(const QString& path);

// Whether every length the CBOR bytes declare fits in what follows it: a string's bytes, an
// array's entries, a map's pairs (each at least one byte), nested no deeper than
// kMaxOldProjectDepth. Qt's decoder takes a declared length at its word and reserves it before
// it reads: a 76-byte file declaring a text of a gigabyte made it ask for 1.6 GB.
bool OldProjectLengthsFit(const QByteArray& bytes);
// Real projects nest their sections some ten levels deep.
constexpr int kMaxOldProjectDepth = 256;

enum class SaveResult { Saved, NameError, StorageError, WriteError };

// Writes the project text atomically: the previous file stays whole unless the new one is
// completely written. Refuses a path without file name, and a folder whose free space is smaller
// than the text (or cannot be determined). A WriteError comes with the reason in error, when
// given ("File name too long").
SaveResult SaveProjectText(const QString& path, const QByteArray& text, QString* error = nullptr);

// A save name with the project suffix: a name typed without ".vesk" gets it, so that open,
// drop and the command line take the file.
QString WithProjectSuffix(const QString& path);

// True when a dropped file's name (without its folder) holds a character above code 255.
bool HasNonLatin1Name(const QString& path);

// The job's name wherever the program names it (the window's title, the question about unsaved
// changes): its project file's name with the suffix, the same after an open as after a save
// ("bracket.vesk"); untitled for a job no file holds yet.
QString JobName(const QString& projectPath, const QString& untitled);

// The main window's title for a job: its name, then the program's title and version
// ("bracket.vesk - Corvanta 3.3.0.5"). A program title holding "%1" takes the version there.
QString JobWindowTitle(const QString& jobName, const QString& programTitle, const QString& version);

// What the user would lose by not saving, as a digest of the project object: everything but the
// axes' present positions (the "transform" texts of the machine section's axes), which the
// player and the panels change as the machine is shown and which are no work of the user's.
// Two projects with the same work have the same fingerprint.
QByteArray JobFingerprint(const QJsonObject& project);

} // namespace ProjectFile
