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
