#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ToolData;

// The tool lists as JSON: the tool library file toollib.json (the current layout with "version"
// and one "tool<N>" object per tool, or the older layout with the array "toollib" of tools in
// array form) and the project's "toolList". Plain logic, no widgets: the tool library window
// reads and writes through these functions.
namespace ToolLibraryFile {

enum class ReadStatus {
    Read,        // the file was read (see skippedEntries for entries that held no tool)
    Missing,     // there is no file: an empty library, nothing to keep
    OpenFailed,  // the file exists but cannot be read
    ParseFailed, // not valid JSON (also an empty or truncated file)
    WrongType    // valid JSON, but not an object
};

struct ReadResult
{
    ReadStatus status = ReadStatus::Missing;
    QString error;                                // why the file could not be read or parsed
    int skippedEntries = 0;                       // "tool..." entries that held no tool
    // Tools not taken, each named with why (see ToolValueProblem)
    QStringList refused;
    // Tools taken though an earlier tool of the file holds their pocket, each named with it
    QStringList sharedPockets;
    std::vector<std::unique_ptr<ToolData>> tools; // new tools, in the file's key order

    // True when the file holds something this program could not take in: it must not be
    // overwritten without keeping a copy.
    bool Failed() const
    {
        return (status != ReadStatus::Read && status != ReadStatus::Missing) ||
               skippedEntries > 0 || !refused.isEmpty();
    }
};

// Reads the tool library file at path.
ReadResult Read(const QString& path);

// The most pockets a spindle's magazine has: the tool editor offers no more.
constexpr int kMostPockets = 1000;

// Why a tool's values (its object form, or any part of it) are none a tool can have; empty when
// they are all right. Only the values present are judged: "Index" and "Direction" are whole
// numbers an int holds, "SpindleNo" one from 0, "ToolNo" a pocket from 0 (none chosen) to
// kMostPockets, "Type" 0 to 3; the sizes and "Rpm" are numbers a float holds, "Length" and
// "Diameter" above 0, "BladeLength" and "HandleDiameter" not below 0; the coordinates of
// "Transform", "ContourPoints" and "ToolTip" are numbers a float holds.
QString ToolValueProblem(const QJsonObject& tool);

// ToolValueProblem of a tool's numbers.
QString ToolProblem(const ToolData& tool);

// Why a tool cannot go into that pocket of that spindle: a tool of the list other than except
// holds it (named by its Index). Empty when none does; pocket 0 is no pocket and is held by none.
QString PocketProblem(const QList<const ToolData*>& tools, int spindle, int pocket,
                      const ToolData* except = nullptr);

// Reads the content of a tool library file. A tool whose values ToolValueProblem refuses is not
// taken: it is listed in refused with its key, its Index and why. A tool in the pocket of a
// spindle a tool read before it holds (pocket 0 is none) is taken, and listed in sharedPockets:
// the user's library may hold such tools from before, and they are not dropped; a library that
// takes the user's place (LibraryProblem) and the tool editor keep to one tool per pocket.
ReadResult Parse(const QByteArray& content);

// Why content is no tool library that could take the place of the user's (a package's
// toollib.json); empty when it is one. A tool library is a JSON object of the current layout
// ("version", a text, and one object "tool<N>" per tool) or of the older one ("toollib", an array
// of tools); it holds no other member. A tool holds the numbers every tool has ("Index",
// "SpindleNo", "ToolNo", "Length", "Diameter"), and each member a tool reads has the kind it is
// read as; its values are ones a tool can have, and no two tools share a pocket of a spindle (as
// Parse takes them). Decided on the JSON alone: no tool is made.
QString LibraryProblem(const QByteArray& content);

// One key "tool<N>" per tool, numbered from 0 in list order, each the tool's object form.
QJsonObject ToolsToJson(const QList<const ToolData*>& tools);

// The file's content: "version" and the tools (indented JSON, UTF-8).
QByteArray Compose(const QString& version, const QList<const ToolData*>& tools);

// The tools of a project's "toolList": an object gives one tool per key beginning with "tool"
// (in sorted key order); an array one tool per element (array form when it is a non-empty
// array, object form otherwise); anything else none.
std::vector<std::unique_ptr<ToolData>> ReadToolList(const QJsonValue& toolList);

} // namespace ToolLibraryFile
