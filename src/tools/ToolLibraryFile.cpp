#include "ToolLibraryFile.h"

#include "BoundedFile.h"
#include "LanguageReader.h"
#include "ToolData.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace ToolLibraryFile {

namespace {

bool isToolKey(const QString& key)
{
    return key.startsWith(QLatin1String("tool"));
}

std::unique_ptr<ToolData> toolFromObject(const QJsonObject& object)
{
    auto tool = std::make_unique<ToolData>();
    tool->FromJsonObject(object);
    return tool;
}

std::unique_ptr<ToolData> toolFromArray(const QJsonArray& array)
{
    auto tool = std::make_unique<ToolData>();
    tool->FromJsonArray(array);
    return tool;
}

// The kinds the members of a tool's object form are read as.
QString toolObjectProblem(const QJsonObject& tool)
{
    static const char* const kRequired[] = {"Index", "SpindleNo", "ToolNo", "Length", "Diameter"};
    for (const char* key : kRequired) {
        if (!tool.value(QLatin1String(key)).isDouble())
            return QStringLiteral("no number \"%1\"").arg(QLatin1String(key));
    }
    static const char* const kNumbers[] = {"Type", "Direction", "BladeLength", "HandleDiameter",
                                           "Rpm"};
    static const char* const kTexts[] = {"Annonation",   "InstallationName", "SpName", "ChainSaw",
                                         "ChainSawPath", "ToolTip",          "Image"};
    static const char* const kArrays[] = {"ContourPoints", "Transform"};
    for (const char* key : kNumbers) {
        if (tool.contains(QLatin1String(key)) && !tool.value(QLatin1String(key)).isDouble())
            return QStringLiteral("\"%1\" is no number").arg(QLatin1String(key));
    }
    for (const char* key : kTexts) {
        if (tool.contains(QLatin1String(key)) && !tool.value(QLatin1String(key)).isString())
            return QStringLiteral("\"%1\" is no text").arg(QLatin1String(key));
    }
    for (const char* key : kArrays) {
        if (tool.contains(QLatin1String(key)) && !tool.value(QLatin1String(key)).isArray())
            return QStringLiteral("\"%1\" is no list").arg(QLatin1String(key));
    }
    return QString();
}

// The numbers of a tool and the values a tool can have there. The sizes and the speed are kept
// as floats: a number beyond a float's range becomes infinite and breaks every shape, transform
// and time made of it.
struct NumberRule
{
    const char* key;
    bool whole;       // a whole number (kept as an int)
    double lowest;    // taken from here ...
    double highest;   // ... to here
    bool aboveLowest; // the lowest itself is not taken: a size every tool has
};

constexpr double kFloatMax = std::numeric_limits<float>::max();
constexpr double kIntMax = std::numeric_limits<int>::max();
constexpr double kIntMin = std::numeric_limits<int>::min();

const NumberRule kNumberRules[] = {
    // -1 is the Index of a tool that was given none.
    {"Index", true, kIntMin, kIntMax, false},
    {"SpindleNo", true, 0, kIntMax, false},
    // 0: no pocket chosen yet, as a new tool has.
    {"ToolNo", true, 0, kMostPockets, false},
    {"Type", true, 0, 3, false},
    {"Direction", true, kIntMin, kIntMax, false},
    {"Length", false, 0, kFloatMax, true},
    {"Diameter", false, 0, kFloatMax, true},
    {"BladeLength", false, 0, kFloatMax, false},
    {"HandleDiameter", false, 0, kFloatMax, false},
    // Negative for counter-clockwise turning.
    {"Rpm", false, -kFloatMax, kFloatMax, false},
};

bool takes(const NumberRule& rule, double value)
{
    if (!std::isfinite(value) || value < rule.lowest || value > rule.highest)
        return false;
    if (rule.aboveLowest && value == rule.lowest)
        return false;
    return !rule.whole || value == std::floor(value);
}

QString describe(const NumberRule& rule)
{
    if (rule.whole)
        return QStringLiteral("a whole number from %1 to %2")
            .arg(qint64(rule.lowest))
            .arg(qint64(rule.highest));
    const QString text = rule.aboveLowest ? QStringLiteral("a number above %1 and at most %2")
                                          : QStringLiteral("a number from %1 to %2");
    return text.arg(rule.lowest).arg(rule.highest);
}

// The number as the file writes it, in the fewest digits that read back to it.
QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A coordinate kept as a float.
QString coordinateProblem(const QString& where, double value)
{
    if (std::isfinite(value) && std::fabs(value) <= kFloatMax)
        return QString();
    return QStringLiteral("%1 is %2, beyond what a float holds").arg(where, numberText(value));
}

// The numbers of a list (the transform) or of a list of points (the contour) that no float holds.
QString coordinatesProblem(const QString& key, const QJsonValue& list)
{
    const QJsonArray entries = list.toArray();
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonValue entry = entries.at(i);
        const QJsonArray point = entry.toArray();
        for (int j = 0; j < point.size(); ++j) {
            if (!point.at(j).isDouble())
                continue;
            const QString problem = coordinateProblem(
                QStringLiteral("\"%1\" point %2 coordinate %3").arg(key).arg(i).arg(j),
                point.at(j).toDouble());
            if (!problem.isEmpty())
                return problem;
        }
        if (entry.isDouble()) {
            const QString problem = coordinateProblem(
                QStringLiteral("\"%1\" element %2").arg(key).arg(i), entry.toDouble());
            if (!problem.isEmpty())
                return problem;
        }
    }
    return QString();
}

// The tip point's text, "x y z".
QString tipProblem(const QJsonValue& tip)
{
    const QStringList parts = tip.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return QString(); // not read: the tool keeps its tip point
    for (const QString& part : parts) {
        bool number = false;
        const double value = part.toDouble(&number);
        if (number && !coordinateProblem(QString(), value).isEmpty())
            return QStringLiteral("\"ToolTip\" holds %1, beyond what a float holds")
                .arg(numberText(value));
    }
    return QString();
}

// A tool of the older layout's list: the array form (index, spindle and number first) or an
// object.
QString olderToolProblem(const QJsonValue& tool)
{
    if (tool.isObject())
        return toolObjectProblem(tool.toObject());
    const QJsonArray array = tool.toArray();
    if (!tool.isArray() || array.size() < 11)
        return QStringLiteral("no tool in array form");
    for (int i = 0; i < 7; ++i) {
        if (!array.at(i).isDouble())
            return QStringLiteral("element %1 is no number").arg(i);
    }
    return QString();
}

// "tool" followed by a number, as the library names its tools.
bool isNumberedToolKey(const QString& key)
{
    if (!key.startsWith(QLatin1String("tool")) || key.size() == 4)
        return false;
    for (int i = 4; i < key.size(); ++i) {
        if (key.at(i) < QLatin1Char('0') || key.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The older array form's numbers under the names of the object form.
QJsonObject namedValues(const QJsonArray& tool)
{
    static const std::pair<int, const char*> kPositions[] = {
        {0, "Index"},          {1, "SpindleNo"}, {2, "ToolNo"},    {3, "Length"},
        {4, "BladeLength"},    {5, "Diameter"},  {6, "Rpm"},       {9, "HandleDiameter"},
        {10, "ContourPoints"}, {13, "Type"},     {14, "Direction"}};
    QJsonObject named;
    for (const auto& [position, key] : kPositions) {
        if (position < tool.size())
            named.insert(QLatin1String(key), tool.at(position));
    }
    return named;
}

// How a message names a tool of the file: its key, and its Index when it has one.
QString toolName(const QString& key, const QJsonObject& tool)
{
    const QJsonValue index = tool.value(QStringLiteral("Index"));
    if (!index.isDouble() || !takes(kNumberRules[0], index.toDouble()))
        return QStringLiteral("\"%1\"").arg(key);
    return QStringLiteral("\"%1\" (Index %2)").arg(key).arg(qint64(index.toDouble()));
}

// One tool per pocket of a spindle: the first tool read keeps a pocket, a later one in the same
// pocket is refused. Pocket 0 is no pocket.
class Pockets
{
public:
    // Why the tool cannot have its pocket; empty when it takes it.
    QString Take(const QJsonObject& tool, const QString& name)
    {
        const QJsonValue spindle = tool.value(QStringLiteral("SpindleNo"));
        const QJsonValue pocket = tool.value(QStringLiteral("ToolNo"));
        if (!spindle.isDouble() || !pocket.isDouble() || pocket.toDouble() == 0)
            return QString();
        const QPair<qint64, qint64> place(qint64(spindle.toDouble()), qint64(pocket.toDouble()));
        const auto taken = m_taken.constFind(place);
        if (taken != m_taken.constEnd())
            return QStringLiteral("pocket %1 of spindle T%2 holds %3 already")
                .arg(place.second)
                .arg(place.first)
                .arg(*taken);
        m_taken.insert(place, name);
        return QString();
    }

private:
    QHash<QPair<qint64, qint64>, QString> m_taken;
};

// Why a tool of the file cannot be taken into a library (values no tool can have, or a pocket
// taken by a tool read before it); empty when it can.
QString refusal(const QString& key, const QJsonObject& tool, Pockets& pockets)
{
    QString problem = ToolValueProblem(tool);
    if (problem.isEmpty())
        problem = pockets.Take(tool, toolName(key, tool));
    return problem.isEmpty() ? QString() : toolName(key, tool) + QStringLiteral(": ") + problem;
}

// Takes a tool of the user's own library into result, or lists it as refused. A tool in a pocket
// an earlier tool of the file holds is taken all the same and only noted: a library this program
// wrote before it kept to one tool per pocket may hold such tools, and they are the user's work.
void take(const QString& key, const QJsonObject& values, ReadResult& result, Pockets& pockets,
          const std::function<std::unique_ptr<ToolData>()>& make)
{
    const QString name = toolName(key, values);
    QString problem = ToolValueProblem(values);
    if (!problem.isEmpty()) {
        result.refused << name + QStringLiteral(": ") + problem;
        return;
    }
    problem = pockets.Take(values, name);
    if (!problem.isEmpty())
        result.sharedPockets << name + QStringLiteral(": ") + problem;
    result.tools.push_back(make());
}

// The key by which a message names an element of the older layout's list.
QString olderKey(int i)
{
    return QStringLiteral("toollib[%1]").arg(i);
}

// The older layout: every element of "toollib" is a tool in array form (objects are taken too).
void readOlderLayout(const QJsonArray& list, ReadResult& result, Pockets& pockets)
{
    for (int i = 0; i < list.size(); ++i) {
        const QJsonValue element = list.at(i);
        if (!element.isArray() && !element.isObject()) {
            ++result.skippedEntries;
            continue;
        }
        const QJsonObject values =
            element.isArray() ? namedValues(element.toArray()) : element.toObject();
        take(olderKey(i), values, result, pockets, [&element] {
            return element.isArray() ? toolFromArray(element.toArray())
                                     : toolFromObject(element.toObject());
        });
    }
}

} // namespace

QString ToolValueProblem(const QJsonObject& tool)
{
    for (const NumberRule& rule : kNumberRules) {
        const QJsonValue value = tool.value(QLatin1String(rule.key));
        if (value.isDouble() && !takes(rule, value.toDouble()))
            return QStringLiteral("\"%1\" is %2; a tool has there %3")
                .arg(QLatin1String(rule.key), numberText(value.toDouble()), describe(rule));
    }
    for (const char* key : {"Transform", "ContourPoints"}) {
        const QString problem =
            coordinatesProblem(QLatin1String(key), tool.value(QLatin1String(key)));
        if (!problem.isEmpty())
            return problem;
    }
    return tipProblem(tool.value(QStringLiteral("ToolTip")));
}

QString ToolProblem(const ToolData& tool)
{
    // Every value the library file holds of the tool, checked as the file's reading checks it.
    return ToolValueProblem(tool.ValuesToJsonObject());
}

QString PocketProblem(const QList<const ToolData*>& tools, int spindle, int pocket,
                      const ToolData* except)
{
    if (pocket == 0)
        return QString();
    for (const ToolData* tool : tools) {
        if (tool != except && tool->SpindleNo == spindle && tool->ToolNo == pocket)
            return QStringLiteral("pocket %1 of spindle T%2 holds the tool of Index %3 already")
                .arg(pocket)
                .arg(spindle)
                .arg(tool->Index);
    }
    return QString();
}

ReadResult Read(const QString& path)
{
    ReadResult result;
    if (!QFileInfo::exists(path)) {
        result.status = ReadStatus::Missing;
        return result;
    }
    QByteArray content;
    switch (BoundedFile::Read(path, BoundedFile::Kind::ToolLibrary, &content)) {
    case BoundedFile::Status::CannotOpen: {
        // Asked why only of a regular file: opening a pipe would wait for a writer.
        QFile file(path);
        result.status = ReadStatus::OpenFailed;
        result.error = !QFileInfo(path).isFile()        ? QStringLiteral("not a regular file")
                       : file.open(QIODevice::ReadOnly) ? QStringLiteral("not readable")
                                                        : file.errorString();
        return result;
    }
    case BoundedFile::Status::TooLarge:
        // Not read, so kept as a failed library is: never replaced by an empty one.
        result.status = ReadStatus::OpenFailed;
        result.error = VESK::FileTooLargeText(path, BoundedFile::Kind::ToolLibrary);
        return result;
    case BoundedFile::Status::Read:
        break;
    }
    return Parse(content);
}

ReadResult Parse(const QByteArray& content)
{
    ReadResult result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (document.isNull() || error.error != QJsonParseError::NoError) {
        result.status = ReadStatus::ParseFailed;
        result.error = error.errorString();
        return result;
    }
    if (!document.isObject()) {
        result.status = ReadStatus::WrongType;
        result.error = QStringLiteral("not a JSON object");
        return result;
    }
    result.status = ReadStatus::Read;
    const QJsonObject object = document.object();
    Pockets pockets;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!isToolKey(it.key()))
            continue;
        if (it.key() == QLatin1String("toollib") && it->isArray()) {
            readOlderLayout(it->toArray(), result, pockets);
        } else if (it->isObject()) {
            const QJsonObject values = it->toObject();
            take(it.key(), values, result, pockets, [&values] { return toolFromObject(values); });
        } else {
            ++result.skippedEntries;
        }
    }
    return result;
}

QString LibraryProblem(const QByteArray& content)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (document.isNull() || error.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON (%1)").arg(error.errorString());
    if (!document.isObject())
        return QStringLiteral("not a JSON object");
    const QJsonObject object = document.object();
    const bool current = object.value(QStringLiteral("version")).isString();
    const bool older = object.value(QStringLiteral("toollib")).isArray();
    if (!current && !older)
        return QStringLiteral("neither a \"version\" text nor an older \"toollib\" list");
    Pockets pockets;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString& key = it.key();
        QString problem;
        if (key == QLatin1String("version")) {
            if (!it->isString())
                problem = QStringLiteral("no text");
        } else if (key == QLatin1String("toollib")) {
            if (!it->isArray())
                problem = QStringLiteral("no list");
            const QJsonArray list = it->toArray();
            for (int i = 0; problem.isEmpty() && i < list.size(); ++i) {
                problem = olderToolProblem(list.at(i));
                if (!problem.isEmpty()) {
                    problem = QStringLiteral("tool %1: %2").arg(i).arg(problem);
                    break;
                }
                const QJsonValue tool = list.at(i);
                const QString refused = refusal(
                    olderKey(i), tool.isArray() ? namedValues(tool.toArray()) : tool.toObject(),
                    pockets);
                if (!refused.isEmpty())
                    return refused;
            }
        } else if (isNumberedToolKey(key)) {
            problem = it->isObject() ? toolObjectProblem(it->toObject())
                                     : QStringLiteral("no tool object");
            if (problem.isEmpty()) {
                const QString refused = refusal(key, it->toObject(), pockets);
                if (!refused.isEmpty())
                    return refused;
            }
        } else {
            problem = QStringLiteral("no member of a tool library");
        }
        if (!problem.isEmpty())
            return QStringLiteral("\"%1\": %2").arg(key, problem);
    }
    return QString();
}

QJsonObject ToolsToJson(const QList<const ToolData*>& tools)
{
    // A JSON object keeps its keys sorted, and "tool10" sorts before "tool2": inserted in number
    // order, most keys land in the middle and move every later one, which made saving a project
    // of many tools quadratic. Inserted in the object's own order, each key goes at the end.
    std::vector<std::pair<QString, int>> keys;
    keys.reserve(size_t(tools.size()));
    for (int i = 0; i < tools.size(); ++i)
        keys.emplace_back(QStringLiteral("tool%1").arg(i), i);
    std::sort(keys.begin(), keys.end());
    QJsonObject object;
    for (const auto& [key, i] : keys)
        object.insert(key, tools[i]->ToJsonObject());
    return object;
}

QByteArray Compose(const QString& version, const QList<const ToolData*>& tools)
{
    QJsonObject object = ToolsToJson(tools);
    object.insert(QStringLiteral("version"), version);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::vector<std::unique_ptr<ToolData>> ReadToolList(const QJsonValue& toolList)
{
    std::vector<std::unique_ptr<ToolData>> tools;
    if (toolList.isObject()) {
        const QJsonObject object = toolList.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (isToolKey(it.key()))
                tools.push_back(toolFromObject(it->toObject()));
        }
    } else if (toolList.isArray()) {
        for (const QJsonValue& element : toolList.toArray()) {
            if (element.isArray() && !element.toArray().isEmpty())
                tools.push_back(toolFromArray(element.toArray()));
            else
                tools.push_back(toolFromObject(element.toObject()));
        }
    }
    return tools;
}

} // namespace ToolLibraryFile
