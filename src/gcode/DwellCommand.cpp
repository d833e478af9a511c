/*
 * Splits a dwell command once, at construction, into the text before its last number, the number
 * itself and the text after it. Writing dwell lines and recognising them both work from these
 * parts, so they agree on where the time stands. Without a usable number the parts stay empty and
 * the command can only be repeated as it is.
 */
#include "DwellCommand.h"

#include "AxisValueRows.h"

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A number after one of these letters is a code or a line or program number, not a time.
bool namesACode(QChar c)
{
    const QChar upper = c.toUpper();
    return upper == QLatin1Char('G') || upper == QLatin1Char('M') || upper == QLatin1Char('N') ||
           upper == QLatin1Char('O');
}

} // namespace

DwellCommand::DwellCommand(const QString& command) : m_command(command.trimmed())
{
    // For "(DLY,2)" the scan from the end skips ")", then takes the 2: prefix "(DLY,", suffix ")".
    int end = m_command.size();
    while (end > 0 && !isDigit(m_command.at(end - 1)))
        --end;
    int start = end;
    while (start > 0 &&
           (isDigit(m_command.at(start - 1)) || m_command.at(start - 1) == QLatin1Char('.')))
        --start;
    // A number without a character before it, the 4 of a bare "G4", or a run that begins with a
    // point leaves the command without a time.
    if (end == 0 || start == 0 || namesACode(m_command.at(start - 1)) ||
        m_command.at(start) == QLatin1Char('.'))
        return;
    const std::optional<double> time =
        LeadingNumberRun(QStringView(m_command).mid(start, end - start));
    if (!time)
        return;
    m_prefix = m_command.left(start);
    m_suffix = m_command.mid(end);
    const int point = m_command.indexOf(QLatin1Char('.'), start);
    // The sum keeps the command's own decimals: three dwells of "X1.5" become "X4.5".
    m_decimals = point >= 0 && point < end ? end - point - 1 : 0;
    m_seconds = *time;
    m_hasTime = true;
}

QString DwellCommand::Lines(int count, bool summed) const
{
    QString lines;
    if (count <= 0 || m_command.isEmpty())
        return lines;
    if (summed && m_hasTime) {
        if (count == 1)
            return m_command + QLatin1Char('\n');
        return m_prefix + QString::number(m_seconds * count, 'f', m_decimals) + m_suffix +
               QLatin1Char('\n');
    }
    lines.reserve((m_command.size() + 1) * count);
    for (int i = 0; i < count; ++i) {
        lines += m_command;
        lines += QLatin1Char('\n');
    }
    return lines;
}

std::optional<double> DwellCommand::SecondsAtStart(QStringView line, qsizetype* end) const
{
    if (!m_hasTime || !line.startsWith(m_prefix))
        return std::nullopt;
    qsizetype stop = m_prefix.size();
    while (stop < line.size() && (isDigit(line[stop]) || line[stop] == QLatin1Char('.')))
        ++stop;
    const std::optional<double> time =
        LeadingNumberRun(line.mid(m_prefix.size(), stop - m_prefix.size()));
    // The suffix must follow the number directly; an empty one matches whatever comes next. The
    // caller's end is written only on success.
    if (!time || !line.mid(stop).startsWith(m_suffix))
        return std::nullopt;
    if (end)
        *end = stop + m_suffix.size();
    return time;
}
