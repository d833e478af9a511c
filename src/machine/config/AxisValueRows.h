#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

// The run of digits, points and minus signs at the start of text read as one number; none when
// the run is empty or not one number (a lone minus, two points, a minus after digits).
std::optional<double> LeadingNumberRun(QStringView text);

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
