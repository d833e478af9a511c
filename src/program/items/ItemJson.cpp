/*
 * Converts between project JSON values and the program's tool records, vectors and integers, with
 * missing or mistyped values falling back to defaults instead of raising an error.
 */
#include "ItemJson.h"

#include "ToolData.h"

#include <QJsonArray>

#include <cmath>

namespace ItemJson {

ToolData ToolRecord(const QJsonValue& value)
{
    ToolData record;
    if (value.isArray() && !value.toArray().isEmpty())
        record.FromJsonArray(value.toArray());
    else
        record.FromJsonObject(value.toObject());
    return record;
}

SbVec3f Vector(const QJsonObject& object, const char* x, const char* y, const char* z)
{
    // The first key decides for all three. With x as "1.5" and y as the number 2, y is read as
    // text too and gives 0.
    const bool asText = object.value(QLatin1String(x)).isString();
    SbVec3f vector;
    const char* keys[] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        const QJsonValue value = object.value(QLatin1String(keys[i]));
        vector[i] = float(asText ? value.toString().toDouble() : value.toDouble());
    }
    return vector;
}

QJsonObject VectorObject(const SbVec3f& vector, const char* x, const char* y, const char* z)
{
    return QJsonObject{{QLatin1String(x), double(vector[0])},
                       {QLatin1String(y), double(vector[1])},
                       {QLatin1String(z), double(vector[2])}};
}

qint64 Integer(const QJsonValue& value)
{
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return 0;
    // The bound lies below the qint64 limit of about 9.2e18, so the cast stays defined; 1e30 gives
    // 4.6e18 and -2.7 gives -2.
    constexpr double bound = 4.6e18;
    return qint64(std::trunc(qBound(-bound, number, bound)));
}

} // namespace ItemJson
