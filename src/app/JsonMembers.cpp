/*
 * Each helper fetches the member once and tests its JSON type before converting it, so callers
 * need no checks themselves.
 */
#include "JsonMembers.h"

#include <QJsonValue>

namespace VESK {

QString JsonText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QJsonObject JsonObject(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? value.toObject() : QJsonObject();
}

} // namespace VESK
