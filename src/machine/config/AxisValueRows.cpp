#include "AxisValueRows.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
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

// Powers of ten up to 10^15 are exact doubles.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kExactDigits = 15;

// The common run, "-?digits[.digits]" with at most 15 digits, read without a copy: its digits form
// an integer below 2^53 and its scale is an exact power of ten, so one division gives the
// correctly rounded value, the same as std::from_chars. False for every other run.
bool readShortDecimal(QStringView text, double& value)
{
    const qsizetype size = text.size();
    qsizetype at = 0;
    const bool negative = size > 0 && text[0] == QLatin1Char('-');
    if (negative)
        ++at;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = -1; // -1 until the point
    for (; at < size; ++at) {
        const char16_t c = text[at].unicode();
        if (c >= u'0' && c <= u'9') {
            if (++digits > kExactDigits)
                return false;
            mantissa = mantissa * 10 + std::uint64_t(c - u'0');
            if (fractionDigits >= 0)
                ++fractionDigits;
        } else if (c == u'.' && fractionDigits < 0) {
            fractionDigits = 0;
        } else {
            break;
        }
    }
    if (digits == 0 || (at < size && isNumberChar(text[at].unicode())))
        return false;
    value = double(mantissa);
    if (fractionDigits > 0)
        value /= kPowersOfTen[fractionDigits];
    if (negative)
        value = -value;
    return true;
}

} // namespace

// std::from_chars is exact and ignores the process locale, which the application sets.
std::optional<double> LeadingNumberRun(QStringView text)
{
    double value = 0.0;
    if (readShortDecimal(text, value))
        return value;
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
    const QStringView rest = m_text.mid(m_start);
    const char16_t* begin = rest.utf16();
    // A plain sum, which the compiler counts many at a time (std::count is not vectorised here).
    std::size_t count = 0;
    for (qsizetype i = 0; i < rest.size(); ++i)
        count += begin[i] == u'\n';
    return count + 1;
}

AxisValueRows::AxisValueRows(const QStringList& names, QStringView code)
    : m_names(names), m_lines(code), m_row(std::size_t(names.size()), 0.0)
{
    m_letterColumn.fill(-1);
    for (int column = 0; column < names.size(); ++column) {
        const QString& name = names[column];
        const char16_t first = name.isEmpty() ? 0 : name.at(0).unicode();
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
        if (c >= kLetterTable || seen[c])
            continue;
        const int column = m_letterColumn[c];
        if (column < 0)
            continue;
        seen[c] = true;
        --left;
        m_row[std::size_t(column)] = LeadingNumberRun(line.mid(at + 1)).value_or(0.0);
    }
}

void AxisValueRows::readName(QStringView line, int column)
{
    const QString& name = m_names[column];
    const qsizetype at = findName(line, name);
    if (at >= 0)
        m_row[std::size_t(column)] = LeadingNumberRun(line.mid(at + name.size())).value_or(0.0);
}

std::size_t AxisValueRows::RemainingLinesBound() const
{
    return m_lines.RemainingBound();
}
