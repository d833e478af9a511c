#pragma once
#include "AxisValueRows.h"
#include "WaypointList.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

class AuxiliaryAxis;
class ConfigReader;

// Axis positions read back out of G-code text: one row per non-empty line (split at line feeds),
// one column per NC axis of the chain in ascending axis-id order (the id-6 axis only as the
// auxiliary axis, last). A line that does not name an axis keeps that axis's previous value,
// starting from 0. Only "<name><number>" is recognised: the first occurrence of the name in the
// line, case-sensitive and wherever it stands, followed by the longest run of digits, points and
// minus signs; a run that is not a number reads as 0. Plus signs, exponents, blanks after the
// name, comments and block numbers are not interpreted.
//
// Used by the time-optimal resampling (every row one waypoint), the post-processor's start and
// end points, the item bounding boxes, the curve item's through points and the coordinate panels.
// Reads only the process-wide machine configuration; never fails.
WaypointList ExtractAxisValuesFromIsoCode(const QString& chain, const QString& code,
                                          const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis);

// The column names of a chain: the letters of its axes without the id-6 axis, in id order, then
// the auxiliary axis's whole name when there is one.
QStringList AxisValueColumns(const ConfigReader& config, const QString& chain,
                             const AuxiliaryAxis* auxiliaryAxis);

// The rows of code for the given column names (no names: rows without columns), as
// AxisValueRows reads them.
WaypointList ExtractAxisValues(const QStringList& names, const QString& code);

// The feed of a text: searching back from its end, the first "F" followed by a run of digits,
// points and minus signs that reads as a number; 0 when there is none.
double LastFeedOfIsoCode(const QString& code);
