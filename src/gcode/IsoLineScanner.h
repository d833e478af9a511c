#pragma once
#include <QChar>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <string>

// The word-level reading of one ISO program line, done by hand on the UTF-16 text: programs of a
// million lines must be read at well over a million lines a second, which a regular expression per
// word cannot do. Each function states the pattern it is equal to; the tests check the equality
// against Qt on generated lines.
namespace HandleIsoCode {
namespace Scan {

inline bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A character of a number run: a digit, '.' or '-'.
inline bool IsNumberChar(char16_t c)
{
    return IsAsciiDigit(c) || c == u'.' || c == u'-';
}

// A blank a program may write between a word's letter and its number ("X 16.339").
inline bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The index of the first character at or after from that is no blank.
inline qsizetype SkipBlanks(QStringView line, qsizetype from)
{
    while (from < line.size() && IsBlank(line[from].unicode()))
        ++from;
    return from;
}

// The line without its sequence number and surrounding white space: the first "N" that does not
// stand right after a capital letter, with the ASCII digits after it (blanks between them
// included: "N 10"), is cut out (the pattern "N\d*" or "N[ \t]*\d+"), then the text is trimmed
// as QString::trimmed does. An "N" after a letter is
// part of a word ("XNAN", "XINF"), never a sequence number, and cutting it would turn a word that
// is no number into another word. The result views line or buffer, which must outlive it.
QStringView CleanLine(QStringView line, std::u16string& buffer);

// The code of a line with its comments taken out, as the converter reads words from it: every
// parenthesised comment (nested ones included; one left open runs to the end of the line)
// becomes a single blank, a ")" that closes nothing becomes a blank, and everything from a ";"
// outside parentheses on is dropped; ASCII lower-case letters become capitals, so that words
// are read whatever case the program is written in. comment is set to the text inside the
// outer parentheses of the line's first comment (empty when there is none). The result views
// line when nothing had to change, else buffer, which must outlive it.
QStringView CodeText(QStringView line, std::u16string& buffer, QStringView& comment);

// Reads a number run (pattern "[0-9.\-]*") starting at from and converts it as QString::toDouble
// would. False when the run is empty or is no number; value is then left alone.
// end, when given, is set to the first character after the run when it reads.
bool ReadNumberRun(QStringView line, qsizetype from, double& value, qsizetype* end = nullptr);

// Reads the ASCII digits starting at from as QString::toInt would: false when there are none or
// the number overflows an int. end is set to the first character after the digits.
bool ReadDigitRun(QStringView line, qsizetype from, int& value, qsizetype& end);

// How the number of a G or M code reads.
enum class CodeNumber {
    None,      // no digit after the letter (and its blanks): no code ("GOTO")
    Number,    // tenths holds the code in tenths: "G43.4" 434, "G 01" 10, "M06" 60
    Unreadable // digits that make no code ("G1.25", "G99999999999")
};
// Reads the number of the code whose letter stands at letter: blanks, digits, then an optional
// point with one decimal (further zeros allowed). end is set past what was read.
CodeNumber ReadCodeNumber(QStringView line, qsizetype letter, int& tenths, qsizetype& end);

// How many times the letter starts a word in the line: an occurrence right after another
// capital letter ("N" in "XNAN") starts none.
int WordStarts(QStringView line, QChar letter);

// Whether a line holding "=" only sets parameters: it begins with a parameter's name ("#100",
// "#<depth>", "R1") and an "=", and no word stands outside its brackets (a letter after which no
// other letter follows, as in "G1", "X#1"; a run of letters such as SIN or MOD is an operator).
// Such a line moves nothing, and a word that would take its value ("X#100") is refused where it
// stands. The line is the converter's: comments out, capitals, sequence number cut.
bool IsParameterSetting(QStringView line);

// The word around the line's first "=", blanks beside the sign included ("X=10" of
// "TRANS X=10", "X = 10" of "G1 X = 10"), as a message names it.
QString SettingText(QStringView line);

// Where each capital letter (and the few signs beside them, codes 0x40 to 0x5f) first occurs in
// one line, found in a single pass; other characters are looked up on demand.
class LineIndex
{
public:
    explicit LineIndex(QStringView line);

    // Index of the first c in the line, or -1.
    qsizetype First(QChar c) const
    {
        const unsigned block = unsigned(c.unicode()) - kBlockStart;
        return block < kBlockSize ? m_first[block] : m_line.indexOf(c);
    }
    bool Contains(QChar c) const { return First(c) >= 0; }
    // The capital letters that occur more than once in the line: bit 1 for A up to bit 26 for Z.
    std::uint32_t RepeatedLetters() const { return m_repeated; }
    static constexpr std::uint32_t LetterBit(char letter) { return 1u << unsigned(letter - '@'); }

    // The value of the word of that letter: the first occurrence of the letter (case-sensitive)
    // followed by a number run. False when the letter is absent or the run is no number.
    bool WordValue(QChar letter, double& value) const;

    enum class Word {
        Absent,    // the letter is not in the line, or no number follows it
        Number,    // value holds the word's number
        NotANumber // the letter is followed by something meant as a number that is none
    };
    // The word of that letter as the converter reads it: the first occurrence of the letter,
    // blanks, an optional "+" and blanks, then a number run (blanks between the letter and the
    // number are no part of the word, as controllers read "X 16.339" and "Z - 1.": the run may
    // begin with "-" and blanks). NotANumber for a run that does not convert ("1.5.5",
    // "--5", "-", a value beyond a double), a sign without digits, a number in exponent form
    // ("1E400", "2.5E-3": controls read no exponents; "E" is then taken as part of the number
    // unless exponentIsWord, for machines with an axis E) and the spelled values "NAN" and
    // "INF", and a parameter or expression ("X#1", "X[#1+2]"), whose value is not known here. A
    // letter followed by anything else (another letter, the end of the line) is Absent.
    Word ReadWord(QChar letter, double& value, bool exponentIsWord = false) const;
    // The text of the word of that letter, as a message shows it: from the letter up to the
    // next blank, at most 24 characters. Empty when the letter is absent.
    QStringView WordText(QChar letter) const;

    QStringView Line() const { return m_line; }

    // The capital letters in the line, bit by bit as RepeatedLetters.
    std::uint32_t Letters() const { return m_letters; }
    // Where the first capital letter followed by another stands ("GOTO", "WHILE", "XNAN"), or -1.
    qsizetype FirstLetterRun() const { return m_firstRun; }
    // Whether the line holds a comma or a slash, which no word of a move holds.
    bool HasCommaOrSlash() const { return m_commaOrSlash; }

private:
    static constexpr unsigned kBlockStart = 0x40;
    static constexpr unsigned kBlockSize = 32;
    QStringView m_line;
    std::array<int, kBlockSize> m_first;
    std::uint32_t m_repeated = 0;
    std::uint32_t m_letters = 0;
    qsizetype m_firstRun = -1;
    bool m_commaOrSlash = false;
};

// The first text of the line that is neither a word nor a code the converter reads, or an empty
// view: a run of letters ("GOTO10", "WHILE", "END1", "CYCLE81"; a word spelled "XNAN" or "XINF"
// is a word holding no number instead), a word after a comma (",R2", ",C1.5": a corner rounded
// or chamfered by the controller), or a block skip ("/G1 X5": whether it runs is the machine's
// switch) in front of anything but M and S words ("/M1" stops or not, the path is the same).
QStringView UnreadText(const LineIndex& index);

} // namespace Scan
} // namespace HandleIsoCode
