/*
 * Turns G-code text into rows of axis values, letting AxisValueRows read it under column names
 * taken from the machine configuration. A separate backward scan finds the last feed.
 */
#include "ExtractAxisValues.h"

#include "AuxiliaryAxis.h"
#include "readConfig.h"

#include <QStringView>

WaypointList ExtractAxisValuesFromIsoCode(const QString& chain, const QString& code,
                                          const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis)
{
    const QStringList names =
        AxisValueColumns(*ConfigReader::getInstance(), chain, auxiliaryAxis.get());
    return ExtractAxisValues(names, code);
}

QStringList AxisValueColumns(const ConfigReader& config, const QString& chain,
                             const AuxiliaryAxis* auxiliaryAxis)
{
    QStringList names;
    const QMap<int, QChar> axes = config.GetAxisMap(chain, false);
    // QMap iterates in ascending key order, which puts the columns in axis-id order.
    for (const QChar letter : axes)
        names.append(QString(letter));
    if (auxiliaryAxis)
        names.append(auxiliaryAxis->Name);
    return names;
}

WaypointList ExtractAxisValues(const QStringList& names, const QString& code)
{
    WaypointList rows;
    AxisValueRows reader(names, code);
    rows.reserve(reader.RemainingLinesBound());
    while (reader.Next())
        rows.push_back(reader.Row());
    return rows;
}

double LastFeedOfIsoCode(const QString& code)
{
    const QStringView text(code);
    // An F at index 0 must end the search: lastIndexOf takes a start of -1 as the last character,
    // so the scan would begin again from the end and never finish.
    for (qsizetype at = text.lastIndexOf(QLatin1Char('F')); at >= 0;
         at = at > 0 ? text.lastIndexOf(QLatin1Char('F'), at - 1) : -1) {
        if (const std::optional<double> feed = LeadingNumberRun(text.mid(at + 1)))
            return *feed;
    }
    return 0.0;
}
