#pragma once
#include "DwellCommand.h"

#include <QString>
#include <QStringView>

#include <array>
#include <bitset>

class ConfigReader;

// The time an NC program takes on its machine, counted line by line as the machine runs it: a
// motion line takes one interpolation period (a resampled line moves no axis farther than its
// speed allows in one period) or, when an axis moves farther, that axis's move at its speed limit
// (a move the planner did not resample, or the first line, whose start is not known, one period);
// a dwell line the time of its dwell; a line that moves no axis (M and T words, mode lines, a
// feed change on its own) nothing. The machine description gives no time for a tool change or a
// spindle start: they count nothing beyond their dwells.
class ProgramTime
{
public:
    // The interpolation period, every single-letter axis's speed limit and the dwell command of
    // the machine description.
    explicit ProgramTime(const ConfigReader& config);
    // By hand (tests): no axis limited until Limit is called.
    ProgramTime(double periodSeconds, const QString& dwellCommand);

    // The letter names an axis that moves at most perMinute units a minute (not above 0: no limit
    // is known, each of its lines takes one period).
    void Limit(QChar letter, double perMinute);

    // The program's time in seconds.
    double Seconds(QStringView program) const;

private:
    double m_period = 0;
    std::bitset<26> m_axes;               // by letter A..Z
    std::array<double, 26> m_perSecond{}; // by letter; 0: no limit known
    DwellCommand m_dwell;
};
