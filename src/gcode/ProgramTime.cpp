/*
 * Estimates how long an NC program runs by adding up dwells and line times. A line that names a
 * known axis takes one period or the travel time of its slowest axis, whichever is longer. Axes
 * are known by a single letter A to Z, registered through Limit before Seconds is called; other
 * letters are ignored.
 */
#include "ProgramTime.h"

#include "AxisValueRows.h"
#include "readConfig.h"

#include <algorithm>
#include <bitset>
#include <cmath>

ProgramTime::ProgramTime(const ConfigReader& config)
{
    if (const interpolationParametersStruct* interpolation = config.GetInterpolationParameters())
        m_period = interpolation->interpolationTime / 1000.0;
    for (const numericalAxisStruct* axis : config.GetNumericalAxes())
        if (axis->name.size() == 1)
            Limit(axis->name.at(0), axis->maxVelocity.toDouble());
    m_dwell = DwellCommand(config.GetUserCommand() ? config.GetUserCommand()->delay : QString());
}

ProgramTime::ProgramTime(double periodSeconds, const QString& dwellCommand)
    : m_period(periodSeconds), m_dwell(dwellCommand)
{
}

// A limit that is zero, negative or not finite is stored as 0: the axis still counts as named, so
// its line costs a period, but it never lengthens it. 6000 per minute becomes 100 per second.
void ProgramTime::Limit(QChar letter, double perMinute)
{
    const char16_t c = letter.unicode();
    if (c < u'A' || c > u'Z')
        return;
    m_axes[std::size_t(c - u'A')] = true;
    m_perSecond[std::size_t(c - u'A')] =
        perMinute > 0 && std::isfinite(perMinute) ? perMinute / 60.0 : 0.0;
}

// Values are taken as absolute positions. With X at 100 per second and a period of 0.004 s, "X0"
// costs 0.004 s, as the start is unknown, and "X50" then costs 0.5 s.
double ProgramTime::Seconds(QStringView program) const
{
    std::array<double, 26> position{};
    std::bitset<26> known;
    double seconds = 0;
    NonEmptyLines lines(program);
    for (QStringView line; lines.Next(line);) {
        qsizetype from = 0;
        if (const std::optional<double> dwell = m_dwell.SecondsAtStart(line, &from))
            seconds += *dwell;
        std::array<double, 26> moved = position;
        std::bitset<26> named;
        const char16_t* const begin = line.utf16();
        const char16_t* const end = begin + line.size();
        for (const char16_t* at = begin + from; at < end; ++at) {
            const char16_t c = *at;
            if (c < u'A' || c > u'Z' || !m_axes[std::size_t(c - u'A')])
                continue;
            const std::size_t axis = std::size_t(c - u'A');
            // A letter that ends a longer name is no word; only the first word of an axis counts.
            if ((at > begin && QChar(at[-1]).isLetter()) || named[axis])
                continue;
            double value = 0;
            const char16_t* stop = NumberRuns::ReadShortDecimal(at + 1, end, value);
            if (!stop) {
                stop = at + 1;
                while (stop < end && NumberRuns::IsNumberChar(*stop))
                    ++stop;
                const std::optional<double> longer =
                    LeadingNumberRun(QStringView(at + 1, stop - (at + 1)));
                // A letter without a number does not mark the axis as named, so a later word on
                // the line can still set it.
                if (!longer)
                    continue;
                value = *longer;
            }
            moved[axis] = value;
            named[axis] = true;
            // The loop's own increment then lands on the first character after the number.
            at = stop - 1;
        }
        if (named.none())
            continue;
        double lineSeconds = m_period;
        // The axes move together, so the longest time counts, not the sum.
        for (std::size_t axis = 0; axis < 26; ++axis)
            if (named[axis] && known[axis] && m_perSecond[axis] > 0)
                lineSeconds = std::max(lineSeconds,
                                       std::fabs(moved[axis] - position[axis]) / m_perSecond[axis]);
        seconds += lineSeconds;
        position = moved;
        known |= named;
    }
    return seconds;
}
