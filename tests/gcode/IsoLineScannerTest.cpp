// The hand-written word scanners against the patterns and Qt conversions they stand for, on
// generated lines full of the characters where they could differ.
#include "IsoLineScanner.h"
#include "QtPrinters.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace HandleIsoCode::Scan;

namespace {

// The reference readings: what the converter's words mean, written with regular expressions.
QString referenceClean(QString line)
{
    // An "N" right after a capital letter belongs to that word ("XNAN"); blanks may stand
    // between the letter and its number ("N 10").
    static const QRegularExpression number(QStringLiteral("(?<![A-Z])N(?:[ \\t]*\\d+)?"));
    // Just the first match is taken out. In "XNAN" the N at index 1 follows X and the N at index 3
    // follows A, so the lookbehind rejects both and the line stays whole, while "N10 G1" becomes "
    // G1" and then "G1".
    const QRegularExpressionMatch match = number.match(line);
    if (match.hasMatch())
        line.remove(match.capturedStart(), match.capturedLength());
    return line.trimmed();
}

// The first occurrence of the letter decides. For "XX5" the first X captures an empty run, the
// conversion fails and the result is false, although the second X has a number behind it.
bool referenceWord(const QString& line, QChar letter, double& value)
{
    // The letter is escaped so that a character with a meaning in patterns would still be matched
    // literally. The class takes points and signs in any order, so "1-2" is captured whole and
    // then fails to convert, instead of being cut short to 1.
    const QRegularExpression word(QRegularExpression::escape(QString(letter)) +
                                  QStringLiteral("([0-9.\\-]*)"));
    const QRegularExpressionMatch match = word.match(line);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const double converted = match.captured(1).toDouble(&ok);
    // On failure the caller's value stays as it was, which lets a test preset it and notice a
    // scanner that writes when it finds no number.
    if (ok)
        value = converted;
    return ok;
}

// Reads the digits that start exactly at from. No digit there gives an empty capture, and that
// fails to convert just as a number beyond int does. Unlike referenceWord, this overwrites value
// on failure too, so value means something only when the result is true.
bool referenceDigits(const QString& line, int from, int& value)
{
    static const QRegularExpression digits(QStringLiteral("\\G\\d*"));
    bool ok = false;
    value = digits.match(line, from).captured(0).toInt(&ok);
    return ok;
}

// The code of a line by rules written plainly: balanced comments are taken out innermost first,
// then a comment left open or a ";" ends the line, a ")" left over is a blank and ASCII lower
// case becomes upper case. Blanks are collapsed for the comparison.
QString referenceCode(QString line)
{
    static const QRegularExpression innermost(QStringLiteral("\\([^()]*\\)"));
    // Each pass removes the pairs that hold no other parenthesis, so nesting is undone from the
    // inside: "(a (b) c)" first loses "(b)", then the rest. The loop ends when a pass changes
    // nothing.
    for (QString before; before != line;) {
        before = line;
        line.replace(innermost, QStringLiteral(" "));
    }
    // This has to come after the balanced comments are gone. A ";" inside one, as in "(a;b) G1",
    // must not end the line, and a "(" still present here can only be one that was never closed.
    const int cut = line.indexOf(QRegularExpression(QStringLiteral("[(;]")));
    if (cut >= 0)
        line.truncate(cut);
    line.replace(QLatin1Char(')'), QLatin1Char(' '));
    for (QChar& c : line) {
        // The range is limited to ASCII on purpose: QString::toUpper would also change letters
        // such as U+00E9, which the test feeds in and expects to come through unchanged.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return line.simplified();
}

// Lines made of G-code characters, digits, signs, points, white space of several kinds, digits
// of other scripts, and now and then a very long digit run.
QString randomLine(QRandomGenerator& random, const QString& more = QString())
{
    // Characters written twice are drawn twice as often, which makes repeated words, double points
    // and double signs common enough to be tested.
    const QString alphabet = QStringLiteral("NNGGXXYZFRAC0123456789..--  ()=;%/\t\r") +
                             QChar(0x00a0) + QChar(0x2003) + QChar(0x0663) + QChar(0xff11) +
                             QChar(0x4e2d) + more;
    QString line;
    // Lengths run from 0 to 39, so empty lines occur as well.
    const int length = int(random.bounded(40));
    for (int i = 0; i < length; ++i) {
        // Before about one character in 200, a run of 250 to 699 equal digits is put in. Nines
        // overflow a double from 309 digits on, so the runs fall on both sides of that limit,
        // while zeros of any length still convert to 0.
        if (random.bounded(200) == 0)
            line +=
                QString(int(random.bounded(250, 700)), QLatin1Char(random.bounded(2) ? '9' : '0'));
        line += alphabet.at(int(random.bounded(alphabet.size())));
    }
    return line;
}

} // namespace

TEST(IsoLineScanner, CleanLineEqualsRemovingTheFirstSequenceWordAndTrimming)
{
    // A fixed seed gives the same lines on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    std::u16string buffer;
    for (int i = 0; i < 20000; ++i) {
        const QString line = randomLine(random);
        // The result is turned into a string of its own before the next round hands the same
        // buffer to CleanLine again.
        EXPECT_EQ(CleanLine(line, buffer).toString(), referenceClean(line)) << qPrintable(line);
    }
}

TEST(IsoLineScanner, WordValuesEqualTheWordPatternConvertedByQt)
{
    QRandomGenerator random(11);
    for (int i = 0; i < 20000; ++i) {
        const QString line = randomLine(random);
        const LineIndex index(line);
        for (const QChar letter : {QChar('X'), QChar('F'), QChar('R'), QChar(0x4e2d)}) {
            // Both sides start from the same unlikely value, so the comparison after the search
            // also shows a WordValue that writes without having found a number.
            double expected = -123.25;
            double actual = -123.25;
            const bool found = referenceWord(line, letter, expected);
            ASSERT_EQ(index.WordValue(letter, actual), found) << qPrintable(line);
            // Minus zero compares equal to zero, so for "X-0" a lost sign would pass the plain
            // comparison; signbit tells the two apart.
            if (found) {
                ASSERT_EQ(std::signbit(actual), std::signbit(expected)) << qPrintable(line);
            }
            ASSERT_EQ(actual, expected) << qPrintable(line);
        }
    }
}

TEST(IsoLineScanner, AWordMeantAsANumberThatIsNoneIsToldFromAMissingWord)
{
    using Word = LineIndex::Word;
    const struct
    {
        const char* line;
        Word word;
        double value;
    } cases[] = {
        {"G1 X12.5 Y3", Word::Number, 12.5},
        {"G1 X-.5", Word::Number, -0.5},
        {"G1 X+5.", Word::Number, 5},
        {"G1 Y3", Word::Absent, 0},
        {"G1 X Y3", Word::Absent, 0}, // a letter followed by a blank names no number
        {"MAX", Word::Absent, 0},
        {"G1 X1E400", Word::NotANumber, 0},
        {"G1 X2.5E-3", Word::NotANumber, 0},
        {"G1 X1E+2", Word::NotANumber, 0},
        {"G1 XNAN", Word::NotANumber, 0},
        {"G1 X-INF", Word::NotANumber, 0},
        {"G1 XINF", Word::NotANumber, 0},
        {"G1 X1.5.5", Word::NotANumber, 0},
        {"G1 X--5", Word::NotANumber, 0},
        {"G1 X5-3", Word::NotANumber, 0},
        {"G1 X-", Word::NotANumber, 0},
        {"G1 X+", Word::NotANumber, 0},
        {"G1 X+-5", Word::NotANumber, 0},
        {"G1 X1E", Word::Number, 1}, // an E that no digit follows is a word of its own
        // Blanks between the letter, its sign and its number are no part of the word.
        {"G1 X 16.339 Y3", Word::Number, 16.339},
        {"G1 X\t- 1.", Word::Number, -1},
        {"G1 X + 2", Word::Number, 2},
        {"G1 X -", Word::NotANumber, 0},
        {"G1 X - Y3", Word::NotANumber, 0},
        {"G1 X - -5", Word::NotANumber, 0},
        // A parameter or expression is no number that can be read here.
        {"G1 X#1", Word::NotANumber, 0},
        {"G1 X [#1+2]", Word::NotANumber, 0},
    };
    for (const auto& c : cases) {
        // The index views the line, which must outlive it.
        const QString line = QString::fromLatin1(c.line);
        const LineIndex index(line);
        // Zero is also the value listed for the rows without a number, so a partial reading such
        // as 1.5 from "X1.5.5" left behind in value would fail.
        double value = 0;
        EXPECT_EQ(index.ReadWord(QLatin1Char('X'), value), c.word) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
    // Digits beyond a double, and on a machine with an axis E the exponent is a word.
    const QString huge = "X1" + QString(400, '0');
    double value = 0;
    EXPECT_EQ(LineIndex(huge).ReadWord(QLatin1Char('X'), value), Word::NotANumber);
    // With the third argument true the E ends the number, so the word is X1 followed by a word E5.
    // Without it, an exponent makes the word NotANumber, as in the "X2.5E-3" row.
    EXPECT_EQ(LineIndex(QStringLiteral("X1E5")).ReadWord(QLatin1Char('X'), value, true),
              Word::Number);
    // WordText gives the word as written, for showing text that could not be read. Blanks before
    // the value are kept, as in "X #1", but the text ends at the blank after "X-" and does not run
    // on into F12. The temporary line lives until the end of the statement, long enough for
    // toString to copy.
    EXPECT_EQ(LineIndex(QStringLiteral("G1 X1.5.5 Y2")).WordText(QLatin1Char('X')).toString(),
              QStringLiteral("X1.5.5"));
    EXPECT_EQ(LineIndex(QStringLiteral("G1 X #1 Y2")).WordText(QLatin1Char('X')).toString(),
              QStringLiteral("X #1"));
    EXPECT_EQ(LineIndex(QStringLiteral("G1 X- F12")).WordText(QLatin1Char('X')).toString(),
              QStringLiteral("X-"));
}

TEST(IsoLineScanner, CodeNumbersAreReadWithBlanksAndOneDecimal)
{
    const struct
    {
        const char* line;
        CodeNumber read;
        // The code number times ten, so that one decimal fits in an int: G43.4 is 434, and G54.10
        // is 541 because the trailing zero adds nothing. G1.25 would need hundredths and is
        // unreadable. 999999999 fits in an int itself, but ten times that does not.
        int tenths;
    } cases[] = {
        {"G1", CodeNumber::Number, 10},
        {"G01", CodeNumber::Number, 10},
        {"G 01 X5", CodeNumber::Number, 10},
        {"G43.4", CodeNumber::Number, 434},
        {"G54.10", CodeNumber::Number, 541},
        {"G1.", CodeNumber::Number, 10},
        {"GOTO", CodeNumber::None, 0},
        {"G X1", CodeNumber::None, 0},
        {"G1.25", CodeNumber::Unreadable, 0},
        {"G99999999999", CodeNumber::Unreadable, 0},
        {"G999999999", CodeNumber::Unreadable, 0},
    };
    for (const auto& c : cases) {
        int tenths = 0;
        qsizetype end = 0;
        EXPECT_EQ(ReadCodeNumber(QString::fromLatin1(c.line), 0, tenths, end), c.read) << c.line;
        if (c.read == CodeNumber::Number) {
            EXPECT_EQ(tenths, c.tenths) << c.line;
        }
    }
}

TEST(IsoLineScanner, TheLineIndexKnowsWhichLettersOccurTwice)
{
    EXPECT_EQ(LineIndex(QStringLiteral("G1 X1 Y2")).RepeatedLetters(), 0u);
    // G stands at both ends of the line and X twice in the middle, so two bits are set; the
    // repeated digit 1 sets none.
    EXPECT_EQ(LineIndex(QStringLiteral("G1 X1 X2 G0")).RepeatedLetters(),
              LineIndex::LetterBit('G') | LineIndex::LetterBit('X'));
    // Brackets and "#" occur twice here but are not letters. "[" comes directly after "Z" in
    // ASCII, so a letter range one too wide would show up in this line.
    EXPECT_EQ(LineIndex(QStringLiteral("[#1]+[#2] Z1")).RepeatedLetters(), 0u);
}

TEST(IsoLineScanner, NumberRunsFollowQtsConversion)
{
    const struct
    {
        const char* run;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},  {"-1.5", true, -1.5},
        {"5.", true, 5},     {".5", true, 0.5},
        {"-.5", true, -0.5}, {"007", true, 7},
        {"-", false, 0},     {"", false, 0},
        {".", false, 0},     {"1.2.3", false, 0},
        {"5-3", false, 0},   {"--5", false, 0},
        {"0.1", true, 0.1},  {"123456.789", true, 123456.789},
    };
    for (const auto& c : cases) {
        // 42 must survive each failed reading, including those that begin with valid digits such
        // as "1.2.3".
        double value = 42;
        EXPECT_EQ(ReadNumberRun(QString::fromLatin1(c.run), 0, value), c.ok) << c.run;
        EXPECT_EQ(value, c.ok ? c.value : 42) << c.run;
    }
    // Runs beyond what a double holds count as no number, as in Qt.
    double value = 42;
    EXPECT_FALSE(ReadNumberRun(QString(400, '9'), 0, value));
    // This is 1e-401, smaller than the least double above zero. It has to be refused, not read as
    // 0.
    EXPECT_FALSE(ReadNumberRun("0." + QString(400, '0') + "1", 0, value));
}

TEST(IsoLineScanner, DigitRunsEqualTheDigitPatternConvertedByQt)
{
    QRandomGenerator random(5);
    for (int i = 0; i < 20000; ++i) {
        const QString line = randomLine(random);
        // Steps of three also start in the middle of digit runs and on other characters, and reach
        // the end of the line when its length is a multiple of three.
        for (int from = 0; from <= line.size(); from += 3) {
            int expected = -1;
            int actual = -1;
            qsizetype end = 0;
            const bool ok = referenceDigits(line, from, expected);
            ASSERT_EQ(ReadDigitRun(line, from, actual, end), ok) << qPrintable(line) << from;
            // The values are compared on success only, since the reference sets its value to 0
            // when it fails.
            if (ok) {
                ASSERT_EQ(actual, expected);
            }
        }
    }
    int value = 0;
    qsizetype end = 0;
    // The largest int is still read. Its ten digits take indexes 1 to 10, so end is 11, the index
    // of the X; one more, 2147483648, is refused.
    EXPECT_TRUE(ReadDigitRun(QStringLiteral("G2147483647X"), 1, value, end));
    EXPECT_EQ(value, 2147483647);
    EXPECT_EQ(end, 11);
    EXPECT_FALSE(ReadDigitRun(QStringLiteral("G2147483648"), 1, value, end));
}

TEST(IsoLineScanner, LineIndexFindsTheFirstOccurrenceOfAnyCharacter)
{
    QRandomGenerator random(3);
    for (int i = 0; i < 5000; ++i) {
        const QString line = randomLine(random);
        const LineIndex index(line);
        // The alphabet has no "q", so First must give -1 for it as indexOf does. U+4E2D checks a
        // character outside ASCII.
        for (const QChar c : {QChar('G'), QChar('='), QChar('N'), QChar(0x4e2d), QChar('q')})
            ASSERT_EQ(index.First(c), line.indexOf(c)) << qPrintable(line);
    }
}

TEST(IsoLineScanner, CodeTextTakesOutCommentsAndReadsLowerCaseAsCapitals)
{
    QRandomGenerator random(13);
    // Extra parentheses and semicolons make nested, open and stray ones frequent. The last two
    // characters are lower case letters outside ASCII, which must keep their case.
    const QString more = QStringLiteral("((()));;xyzgna") + QChar(0x00e9) + QChar(0x0430);
    std::u16string buffer;
    QStringView comment;
    for (int i = 0; i < 20000; ++i) {
        const QString line = randomLine(random, more);
        const QStringView code = CodeText(line, buffer, comment);
        ASSERT_EQ(code.toString().simplified(), referenceCode(line)) << qPrintable(line);
    }
    // A line with nothing to take out is read where it stands.
    const QString plain = QStringLiteral("G1 X5 Y-2.5 F300");
    const QStringView code = CodeText(plain, buffer, comment);
    // The same data pointer shows that nothing was copied into the buffer.
    EXPECT_EQ(code.data(), plain.data());
    EXPECT_EQ(code.size(), plain.size());
    // The comment view is shared with the loop above and may still hold a random line's comment,
    // so CodeText has to reset it when a line has none.
    EXPECT_TRUE(comment.isEmpty());
}

TEST(IsoLineScanner, CodeTextGivesTheFirstCommentsText)
{
    const struct
    {
        const char* line;
        const char* code;
        const char* comment;
    } cases[] = {
        {"(UPR,XYZ,0,0,90,100,0,0)", "", "UPR,XYZ,0,0,90,100,0,0"},
        {"N10 (UPR,1,XYZ) ; turn", "N10", "UPR,1,XYZ"},
        {"(a (b) c) (d)", "", "a (b) c"},
        {"G1 X5 (left open", "G1 X5", "left open"},
        {"G1 X5 ; (not a comment)", "G1 X5", ""},
        {"()G0", "G0", ""},
        {"g1 x5 (Keep Case)", "G1 X5", "Keep Case"},
    };
    std::u16string buffer;
    for (const auto& c : cases) {
        QStringView comment;
        const QString line = QString::fromUtf8(c.line);
        // The code is simplified first because a comment taken out may leave blanks behind; the
        // comment itself is compared exactly, with its inner parentheses and its own case.
        EXPECT_EQ(CodeText(line, buffer, comment).toString().simplified(), c.code) << c.line;
        EXPECT_EQ(comment.toString(), QString::fromUtf8(c.comment)) << c.line;
    }
}

TEST(IsoLineScanner, OnlyALineThatSetsParametersIsAParameterSetting)
{
    // One word that is no assignment to a parameter spoils the whole line, as in "#1=5 G1 X10". R
    // needs a number before the "=", so "R1=5" counts and "R=5" does not.
    const struct
    {
        const char* line;
        bool setting;
    } cases[] = {
        {"#100=5", true},       {"#1 = #2 + 0.5", true}, {"#<DEPTH>=-2.5", true},
        {"#1=5 #2=6", true},    {"#3=SIN[#1*2]", true},  {"#4=#2 MOD 3", true},
        {"#5=[#1+#2]/2", true}, {"R1=5", true},          {"R1=R2+5", true},
        {"R1=2 R2=3", true},    {"G1 X=10", false},      {"TRANS X=10", false},
        {"G0 X#1=9", false},    {"#1=5 G1 X10", false},  {"#1=5 X#1", false},
        {"X=IC(5)", false},     {"R=5", false},          {"#=5", false},
        {"#1 5", false},        {"DEF REAL A=5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsParameterSetting(QString::fromLatin1(c.line)), c.setting) << c.line;
    // SettingText picks out the assignment alone, without the word before it or the Y5 after it,
    // and keeps the blanks around the "=".
    EXPECT_EQ(SettingText(u"TRANS X=10 Y5"), QStringLiteral("X=10"));
    EXPECT_EQ(SettingText(u"G1 X = 10 Y5"), QStringLiteral("X = 10"));
}

TEST(IsoLineScanner, UnreadTextIsWhatNoWordOfAMoveIsMadeOf)
{
    // An empty second column means that nothing is left unread. "XNAN" counts as read because it
    // is still a word of X; whether its value is a number is for ReadWord to tell. A leading "/"
    // is accepted before M1 and M01 in these rows, but before G1 or T2 it is reported together
    // with that word.
    const struct
    {
        const char* line;
        const char* unread;
    } cases[] = {
        {"G1 X10 Y5 F100", ""},   {"G01X10.Y-5.F100.", ""}, {"XNAN", ""},
        {"G1 XINF", ""},          {"M3 S1000", ""},         {"GOTO10", "GOTO10"},
        {"G1 X1 GOTO 5", "GOTO"}, {"TRANS X10", "TRANS"},   {"G1 X10 ,R2", ",R2"},
        {"G1 X10,C2", ",C2"},     {"/G1 X5", "/G1"},        {"/M1", ""},
        {"/ M01 S200", ""},       {"/T2 M6", "/T2"},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        const LineIndex index(line);
        EXPECT_EQ(UnreadText(index).toString(), QString::fromLatin1(c.unread)) << c.line;
    }
}
