#pragma once
#include <QJsonObject>
#include <QString>

// Tolerant reading of JSON members, used by the project file's sections (items, top items,
// coordinate systems, fixtures, models) and by the interface texts: a member that is missing or
// of another type reads as empty.
namespace VESK {

// A text member of a JSON object; a missing member or one that is not a text is empty.
QString JsonText(const QJsonObject& object, const QString& key);

// A member of a JSON object taken as an object; anything else is an empty object.
QJsonObject JsonObject(const QJsonObject& object, const QString& key);

} // namespace VESK
