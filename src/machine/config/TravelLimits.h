#pragma once
#include <QChar>
#include <QMap>
#include <QString>
#include <QStringView>
#include <QVector>

class ConfigReader;

// The travel range one program asks of one axis, beside the axis's configured limits.
struct AxisLimit
{
    QChar letter;         // the axis letter (first character of the axis name)
    double lower = 0.0;   // configured lower limit (read in single precision, then widened)
    double upper = 0.0;   // configured upper limit, read the same way
    double minimum = 0.0; // smallest value found in the program; 0 while none was found
    double maximum = 0.0; // largest value found in the program; 0 while none was found
    bool found = false;   // whether the program gave the axis any value

    // Only values the program really asks for are compared: an axis the program never names is
    // within its limits, whatever they are (a lower limit above 0 included). Values are compared
    // in the single precision the limits are read in, so that a value written exactly as its
    // limit (0.1, -100.1) is within it.
    bool BelowLower() const { return found && lower > double(float(minimum)); }
    bool AboveUpper() const { return found && double(float(maximum)) > upper; }
    bool OverLimit() const { return BelowLower() || AboveUpper(); }

    // Widens the range found by one value.
    void Take(double value);
};

// The verdict of one program on one chain: the ranges per axis (ascending axis id) and whether
// one of them passes a limit.
struct TravelLimitCheck
{
    QVector<AxisLimit> limits;
    bool overLimited = false;
};

// One record per axis of the map, in ascending axis id, with the limits of the configured axis of
// that letter; letters the configuration has no axis for are left out. An axis whose direction
// text is not three numbers is a configuration error: it is logged ("axis direction format
// error.") and the axis is still checked, since its limits do not depend on its direction.
QVector<AxisLimit> AxisLimitsOf(const ConfigReader& config, const QMap<int, QChar>& axisMap);

// Scans the program's non-empty lines in order. For every line and axis, the first occurrence of
// the letter (case-sensitive, anywhere in the line) followed by a run of digits, points and minus
// signs that reads as a number widens that axis's range; a run that is no number is skipped.
// After each axis of each line the ranges are compared with the limits, and the first one that
// passes a limit ends the scan: later lines change nothing. Returns whether a limit was passed.
// The ranges start empty.
bool ScanTravelLimits(QVector<AxisLimit>& limits, QStringView programText);

// The whole check of a program on a kinematic chain (its numerical axes without the id-6 axis),
// with no window: what the NC output and the items ask when only the verdict is wanted.
TravelLimitCheck CheckTravelLimits(const ConfigReader& config, const QString& kinematicChain,
                                   QStringView programText);
