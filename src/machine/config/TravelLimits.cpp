#include "TravelLimits.h"

#include "AxisValueRows.h"
#include "readConfig.h"

#include <QDebug>

#include <algorithm>

namespace {

bool hasThreeParts(const QString& direction)
{
    return direction.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() == 3;
}

// A limit text read as the configuration's single-precision number, then widened; a text that is
// not a number gives 0.
double limitValue(const QString& text)
{
    return double(text.toFloat());
}

// Widens the record by the line's value of its letter; true when a limit is now passed.
bool takeLine(AxisLimit& limit, QStringView line)
{
    const qsizetype at = line.indexOf(limit.letter);
    if (at >= 0) {
        if (const std::optional<double> value = LeadingNumberRun(line.mid(at + 1)))
            limit.Take(*value);
    }
    return limit.OverLimit();
}

} // namespace

void AxisLimit::Take(double value)
{
    if (!found) {
        minimum = maximum = value;
        found = true;
        return;
    }
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
}

QVector<AxisLimit> AxisLimitsOf(const ConfigReader& config, const QMap<int, QChar>& axisMap)
{
    QVector<AxisLimit> limits;
    for (const QChar letter : axisMap) {
        const numericalAxisStruct* axis = config.GetNumericalAxis(letter);
        if (!axis)
            continue;
        if (!hasThreeParts(axis->direction))
            qCritical() << "axis direction format error." << axis->name << axis->direction;
        AxisLimit limit;
        limit.letter = axis->name.at(0);
        limit.lower = limitValue(axis->lower);
        limit.upper = limitValue(axis->upper);
        limits.append(limit);
    }
    return limits;
}

bool ScanTravelLimits(QVector<AxisLimit>& limits, QStringView programText)
{
    for (AxisLimit& limit : limits)
        limit = AxisLimit{limit.letter, limit.lower, limit.upper};
    NonEmptyLines lines(programText);
    QStringView line;
    while (lines.Next(line)) {
        for (AxisLimit& limit : limits) {
            if (takeLine(limit, line))
                return true;
        }
    }
    return false;
}

TravelLimitCheck CheckTravelLimits(const ConfigReader& config, const QString& kinematicChain,
                                   QStringView programText)
{
    TravelLimitCheck check;
    check.limits = AxisLimitsOf(config, config.GetAxisMap(kinematicChain, false));
    check.overLimited = ScanTravelLimits(check.limits, programText);
    return check;
}
