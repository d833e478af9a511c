#include "ToolLibraryFile.h"

#include "BoundedFile.h"
#include "LanguageReader.h"
#include "ToolData.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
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

// The older layout: every element of "toollib" is a tool in array form (objects are taken too).
void readOlderLayout(const QJsonArray& list, ReadResult& result)
{
    for (const QJsonValue& element : list) {
        if (element.isArray())
            result.tools.push_back(toolFromArray(element.toArray()));
        else if (element.isObject())
            result.tools.push_back(toolFromObject(element.toObject()));
        else
            ++result.skippedEntries;
    }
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

} // namespace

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
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!isToolKey(it.key()))
            continue;
        if (it.key() == QLatin1String("toollib") && it->isArray())
            readOlderLayout(it->toArray(), result);
        else if (it->isObject())
            result.tools.push_back(toolFromObject(it->toObject()));
        else
            ++result.skippedEntries;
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
                if (!problem.isEmpty())
                    problem = QStringLiteral("tool %1: %2").arg(i).arg(problem);
            }
        } else if (isNumberedToolKey(key)) {
            problem = it->isObject() ? toolObjectProblem(it->toObject())
                                     : QStringLiteral("no tool object");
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
