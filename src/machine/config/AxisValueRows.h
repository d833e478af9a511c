#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace NumberRuns {

// Powers of ten up to 10^15 are exact doubles.
inline constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
inline constexpr int kExactDigits = 15;

inline bool IsNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

// The common run, "-?digits[.digits]" with at most 15 digits, read without a copy: its digits form
// an integer below 2^53 and its scale is an exact power of ten, so one division gives the
// correctly rounded value, the same as std::from_chars. Reads the run at [begin, end) and returns
// where it ends; null for every other run. Inline: the readers of whole programs call it for
// every word.
inline const char16_t* ReadShortDecimal(const char16_t* begin, const char16_t* end, double& value)
{
    const auto digitAt = [end](const char16_t* at) {
        return at != end && unsigned(*at) - unsigned(u'0') < 10u;
    };
    const char16_t* at = begin;
    const bool negative = at != end && *at == u'-';
    if (negative)
        ++at;
    std::uint64_t mantissa = 0; // wraps only past 15 digits, which are refused
    const char16_t* const integer = at;
    for (; digitAt(at); ++at)
        mantissa = mantissa * 10 + (unsigned(*at) - unsigned(u'0'));
    const std::ptrdiff_t integerDigits = at - integer;
    std::ptrdiff_t fractionDigits = 0;
    if (at != end && *at == u'.') {
        const char16_t* const fraction = ++at;
        for (; digitAt(at); ++at)
            mantissa = mantissa * 10 + (unsigned(*at) - unsigned(u'0'));
        fractionDigits = at - fraction;
    }
    const std::ptrdiff_t digits = integerDigits + fractionDigits;
    if (digits == 0 || digits > kExactDigits || (at != end && IsNumberChar(*at)))
        return nullptr;
    value = double(mantissa);
    if (fractionDigits > 0)
        value /= kPowersOfTen[fractionDigits];
    if (negative)
        value = -value;
    return at;
}

inline bool ReadShortDecimal(QStringView text, double& value)
{
    return ReadShortDecimal(text.utf16(), text.utf16() + text.size(), value) != nullptr;
}

// Every other run, through std::from_chars.
std::optional<double> ReadLongRun(QStringView text);

} // namespace NumberRuns

// The run of digits, points and minus signs at the start of text read as one number; none when
// the run is empty or not one number (a lone minus, two points, a minus after digits).
inline std::optional<double> LeadingNumberRun(QStringView text)
{
    double value = 0.0;
    if (NumberRuns::ReadShortDecimal(text, value))
        return value;
    return NumberRuns::ReadLongRun(text);
}

// The number of line feeds in a text. A plain sum over the UTF-16 units, which the compiler counts
// many at a time (std::count is not vectorised here and takes several times longer on a text of
// millions of lines); it is summed in blocks of 16-bit counts, so no unit is widened.
qsizetype CountLineFeeds(QStringView text);

// The non-empty lines of a text split at line feeds, in order, viewed without copies. The text
// must outlive the reader.
class NonEmptyLines
{
public:
    explicit NonEmptyLines(QStringView text) : m_text(text) {}

    // Moves to the next non-empty line; false when there is none left.
    bool Next(QStringView& line);

    // An upper bound of the lines still to come (the line feeds left plus one).
    std::size_t RemainingBound() const;

private:
    QStringView m_text;
    qsizetype m_start = 0;
};

// Axis positions read line by line out of G-code text, without building a list of rows: one row
// per non-empty line (split at line feeds), one column per name. For each line and name the
// first occurrence of the name (case-sensitive, wherever it stands) followed by the longest run of
// digits, points and minus signs replaces that column's value; a run that is not a number reads as
// 0; a name the line does not hold keeps the previous row's value (0 in the first row).
//
// The one reading of axis values shared by the G-code conversion (whole waypoint lists) and the
// scene's tool paths (vertex arrays filled straight from the rows). The code text is viewed, not
// copied: it must outlive the reader.
class AxisValueRows
{
public:
    AxisValueRows(const QStringList& names, QStringView code);

    // Moves to the next non-empty line and reads it; false when there is none left.
    bool Next();

    // The values of the line read last, one per name.
    const std::vector<double>& Row() const { return m_row; }

    // An upper bound of the rows still to come (the line feeds left plus one).
    std::size_t RemainingLinesBound() const;

private:
    static constexpr int kLetterTable = 128;

    void readLetters(QStringView line);
    void readName(QStringView line, int column);

    QStringList m_names;
    NonEmptyLines m_lines;
    std::vector<double> m_row;
    // Names of one ASCII character are found in one pass over the line: the column of each such
    // character (-1 for none). The other names, and a repeated one, are searched one by one.
    std::array<int, kLetterTable> m_letterColumn;
    int m_letterCount = 0;
    std::vector<int> m_searchedColumns;
};
