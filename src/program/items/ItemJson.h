#pragma once
#include <Inventor/SbVec3f.h>

#include <QJsonObject>
#include <QJsonValue>

class ToolData;

// Small readers and writers of the values inside an item's project object.
namespace ItemJson {

// The item's tool record from its "tool" value: the older array form when it is an array with
// elements, otherwise the object form.
ToolData ToolRecord(const QJsonValue& value);

// Three values under the keys given: read as texts converted to numbers when the first key holds
// text (older files), otherwise as numbers; anything missing reads 0.
SbVec3f Vector(const QJsonObject& object, const char* x, const char* y, const char* z);
QJsonObject VectorObject(const SbVec3f& vector, const char* x, const char* y, const char* z);

// An integer value as written by any writer (a number, possibly out of int range); a value that
// is no number reads 0.
qint64 Integer(const QJsonValue& value);

} // namespace ItemJson
