#include "AxisValueRows.h"

#include <charconv>
#include <string>

namespace {

bool isNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

std::optional<double> parseRun(const char* begin, const char* end)
{
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

qsizetype findName(QStringView line, const QString& name)
{
    if (name.size() == 1)
        return line.indexOf(name.at(0));
    return line.indexOf(QStringView(name));
}

} // namespace

// std::from_chars is exact and ignores the process locale, which the application sets.
std::optional<double> LeadingNumberRun(QStringView text)
{
    char run[48];
    int length = 0;
    for (const QChar c : text) {
        if (!isNumberChar(c.unicode()))
            break;
        if (length == int(sizeof run)) {
            std::string longRun(run, run + length);
            for (const QChar rest : text.mid(length)) {
                if (!isNumberChar(rest.unicode()))
                    break;
                longRun += char(rest.unicode());
            }
            return parseRun(longRun.data(), longRun.data() + longRun.size());
        }
        run[length++] = char(c.unicode());
    }
    return parseRun(run, run + length);
}

bool NonEmptyLines::Next(QStringView& line)
{
    while (m_start <= m_text.size()) {
        qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_start);
        if (end < 0)
            end = m_text.size();
        line = m_text.mid(m_start, end - m_start);
        m_start = end + 1;
        if (!line.isEmpty())
            return true;
    }
    return false;
}

std::size_t NonEmptyLines::RemainingBound() const
{
    if (m_start > m_text.size())
        return 0;
    return std::size_t(m_text.mid(m_start).count(QLatin1Char('\n'))) + 1;
}

AxisValueRows::AxisValueRows(const QStringList& names, QStringView code)
    : m_names(names), m_lines(code), m_row(std::size_t(names.size()), 0.0)
{
}

bool AxisValueRows::Next()
{
    QStringView line;
    if (!m_lines.Next(line))
        return false;
    for (int i = 0; i < m_names.size(); ++i) {
        const qsizetype at = findName(line, m_names[i]);
        if (at >= 0)
            m_row[std::size_t(i)] =
                LeadingNumberRun(line.mid(at + m_names[i].size())).value_or(0.0);
    }
    return true;
}

std::size_t AxisValueRows::RemainingLinesBound() const
{
    return m_lines.RemainingBound();
}
