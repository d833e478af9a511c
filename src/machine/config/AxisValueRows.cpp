/*
 * Reads axis values out of G-code text one line at a time into a single row, which carries values
 * over from line to line. The constructor splits the names into single ASCII letters, looked up in
 * a table, and names searched for one by one. AxisValueRows::Next takes a line from NonEmptyLines
 * and lets readLetters and readName overwrite just the columns whose names occur in it. Both get
 * their number from LeadingNumberRun, which comes to ReadLongRun here when the short inline reader
 * refuses a run.
 */
#include "AxisValueRows.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace {

std::optional<double> parseRun(const char* begin, const char* end)
{
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value);
    // The whole run must be used up: "1.2.3" stops at the second point and is refused, as are an
    // empty run and a value out of range.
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
std::optional<double> NumberRuns::ReadLongRun(QStringView text)
{
    char run[48];
    int length = 0;
    for (const QChar c : text) {
        if (!NumberRuns::IsNumberChar(c.unicode()))
            break;
        // A run of up to 48 characters stays on the stack. The next one moves it to a string, and
        // as each character so far was copied, length is also the position in text to go on from.
        if (length == int(sizeof run)) {
            std::string longRun(run, run + length);
            for (const QChar rest : text.mid(length)) {
                if (!NumberRuns::IsNumberChar(rest.unicode()))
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
    // A start equal to the size is still a line, the empty one after a final line feed; one past
    // the size marks the end. "X1\n\nY2" gives starts 0, 3 and 4, then 7, which is beyond its size
    // of 6. A carriage return is not removed, so a line holding just that counts as non-empty.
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
    // Empty lines are counted too: "X1\n\nY2" gives 3 for two lines. Each call scans the rest of
    // the text.
    return std::size_t(CountLineFeeds(m_text.mid(m_start))) + 1;
}

qsizetype CountLineFeeds(QStringView text)
{
    // The most a 16-bit count can hold, so a block made up of line feeds alone does not wrap.
    constexpr qsizetype kBlock = 0xffff;
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    qsizetype count = 0;
    for (qsizetype start = 0; start < size; start += kBlock) {
        const qsizetype end = std::min(size, start + kBlock);
        std::uint16_t block = 0;
        for (qsizetype i = start; i < end; ++i)
            block += std::uint16_t(units[i] == u'\n');
        count += block;
    }
    return count;
}

AxisValueRows::AxisValueRows(const QStringList& names, QStringView code)
    : m_names(names), m_lines(code), m_row(std::size_t(names.size()), 0.0)
{
    m_letterColumn.fill(-1);
    for (int column = 0; column < names.size(); ++column) {
        const QString& name = names[column];
        const char16_t first = name.isEmpty() ? 0 : name.at(0).unicode();
        // For X, Y, X the table gets columns 0 and 1, and the second X is searched for separately,
        // so both X columns are filled.
        if (name.size() == 1 && first < kLetterTable && m_letterColumn[first] < 0) {
            m_letterColumn[first] = column;
            ++m_letterCount;
        } else {
            m_searchedColumns.push_back(column);
        }
    }
}

bool AxisValueRows::Next()
{
    QStringView line;
    if (!m_lines.Next(line))
        return false;
    if (m_letterCount > 0)
        readLetters(line);
    for (const int column : m_searchedColumns)
        readName(line, column);
    return true;
}

// Walks the line once, taking each letter's first occurrence, and stops as soon as every letter
// was found: the same result as one search per letter from the start of the line.
void AxisValueRows::readLetters(QStringView line)
{
    std::array<bool, kLetterTable> seen{};
    int left = m_letterCount;
    const qsizetype size = line.size();
    for (qsizetype at = 0; at < size && left > 0; ++at) {
        const char16_t c = line[at].unicode();
        // The range check comes first because c indexes both tables.
        if (c >= kLetterTable || seen[c])
            continue;
        const int column = m_letterColumn[c];
        if (column < 0)
            continue;
        // Marked whether or not a number follows: in "X Y2 X7" X reads as 0 and the later X7 is
        // ignored.
        seen[c] = true;
        --left;
        m_row[std::size_t(column)] = LeadingNumberRun(line.mid(at + 1)).value_or(0.0);
    }
}

void AxisValueRows::readName(QStringView line, int column)
{
    const QString& name = m_names[column];
    const qsizetype at = findName(line, name);
    // The number starts after the whole name. A name not found leaves the column as the previous
    // line set it.
    if (at >= 0)
        m_row[std::size_t(column)] = LeadingNumberRun(line.mid(at + name.size())).value_or(0.0);
}

std::size_t AxisValueRows::RemainingLinesBound() const
{
    return m_lines.RemainingBound();
}
