// Reading NC words and axis values without regular expressions must give exactly what the
// patterns "[A-Z]-?\d*\.?\d*" and "<letter>-?\d*\.?\d*" give.
#include "NcWords.h"

#include <gtest/gtest.h>

#include <QRegExp>
#include <QStringList>

#include <random>

namespace {

// Gathers the words NcWords::Next reports as start and length. Each search resumes right behind
// the previous word, so text that belongs to no word is skipped.
QStringList scannedWords(const QString& line)
{
    QStringList words;
    int start = 0;
    int length = 0;
    for (int from = 0; NcWords::Next(line, from, start, length); from = start + length)
        words << line.mid(start, length);
    return words;
}

// The reference result for scannedWords. A match holds at least its capital letter, so
// matchedLength is never 0 here and the loop always moves on.
QStringList patternWords(const QString& line)
{
    const QRegExp pattern(QStringLiteral("[A-Z]-?\\d*\\.?\\d*"));
    QStringList words;
    for (int pos = 0; (pos = pattern.indexIn(line, pos)) >= 0; pos += pattern.matchedLength())
        words << pattern.cap(0);
    return words;
}

struct WordCase
{
    const char* line;
    QStringList words;
};

TEST(NcWords, SplitsLinesLikeTheWordPattern)
{
    // A word takes one dot at most: "X1.2.3" gives "X1.2", and the leftover ".3" has no letter to
    // start a word. A letter with no digits still counts, as in "X-".
    const WordCase cases[] = {
        {"G1 X-12.5 Y.5 B-90", {"G1", "X-12.5", "Y.5", "B-90"}},
        {"X1.2.3", {"X1.2"}},
        {"x10", {}},
        {"(MOVE) X10", {"M", "O", "V", "E", "X10"}},
        {"G01X10Y-3F3000", {"G01", "X10", "Y-3", "F3000"}},
        {"X- Y-.", {"X-", "Y-."}},
        {"B90.", {"B90."}},
        {"", {}},
        {"  , ()", {}},
    };
    for (const WordCase& c : cases) {
        EXPECT_EQ(scannedWords(QString::fromUtf8(c.line)), c.words) << c.line;
        // Running the pattern over the same table proves the expected lists themselves, not just
        // the scanner.
        EXPECT_EQ(patternWords(QString::fromUtf8(c.line)), c.words) << c.line;
    }
}

TEST(NcWords, AgreesWithThePatternOnRandomLines)
{
    const QString alphabet = QStringLiteral("GXYZABCFMx .-0123456789(),;\t");
    // The fixed seed yields the same lines on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int n = 0; n < 3000; ++n) {
        QString line;
        // Lengths run from 0 to 23, which lets empty lines occur too.
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i)
            line += alphabet.at(int(random() % unsigned(alphabet.size())));
        ASSERT_EQ(scannedWords(line), patternWords(line)) << qPrintable(line);
    }
}

struct ValueCase
{
    char letter;
    const char* line;
    bool found;
    // Compared only when found is true.
    float value;
};

TEST(NcWords, ReadsTheFirstWordOfALetterThatIsANumber)
{
    // A letter without a number does not end the search: in "G1 X Y2 X-3.5" the bare X is passed
    // over and -3.5 is read.
    const ValueCase cases[] = {
        {'X', "G1 X10 Y20", true, 10},
        {'X', "G1 X Y2 X-3.5", true, -3.5f},
        {'Y', "G1 X10", false, 0},
        {'F', "G1 X1 F600", true, 600},
        {'X', "XX7", true, 7},
        {'X', "X1.2.3", true, 1.2f},
        {'Z', "Z-.5", true, -0.5f},
        {'Z', "Z-", false, 0},
    };
    for (const ValueCase& c : cases) {
        float value = 0;
        EXPECT_EQ(NcWords::ReadValue(QLatin1Char(c.letter), QString::fromUtf8(c.line), value),
                  c.found)
            << c.line;
        if (c.found) {
            EXPECT_FLOAT_EQ(value, c.value) << c.line;
        }
    }
}

} // namespace

// Programs from other systems write words with blanks; comments keep theirs.
TEST(NcWords, BlanksInsideWordsAreTakenOutOfAUsersProgram)
{
    // A blank goes only where a number follows its letter or sign, so "X " keeps its own. Nested
    // parentheses count: in "(A (B 1) C 2) D 3" the comment lasts until the outer one closes, and
    // only "D 3" is joined. A semicolon comment ends with its line.
    const struct
    {
        const char* text;
        const char* joined;
    } cases[] = {
        {"G 01 X 16.339 Y\t-2. F 300", "G01 X16.339 Y-2. F300"},
        {"Z - 1.", "Z-1."},
        {"X .5 Y +3", "X.5 Y+3"},
        {"T1 M6\nS 8000 M3", "T1 M6\nS8000 M3"},
        // Words without blanks, letters without numbers and comments stay as they are.
        {"G1 X10 Y20", "G1 X10 Y20"},
        {"G1 X Y5", "G1 X Y5"},
        {"(DRILL 10 X 5) X 5 ; Z 3", "(DRILL 10 X 5) X5 ; Z 3"},
        {"(A (B 1) C 2) D 3", "(A (B 1) C 2) D3"},
        {";Z 3\nZ 3", ";Z 3\nZ3"},
        {"X 5\n", "X5\n"},
        {"X ", "X "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NcWords::JoinWordBlanks(QString::fromUtf8(c.text)), QString::fromUtf8(c.joined))
            << c.text;
}
