#include "IsoLineScanner.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace HandleIsoCode {
namespace Scan {

namespace {

// Runs up to this length convert with std::from_chars, which rounds exactly like Qt. Longer runs
// (only hostile input has them) may overflow or underflow, where the two differ in how they
// report it, so they are left to Qt itself.
constexpr qsizetype kFastRunLength = 300;

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].isSpace())
        ++begin;
    while (end > begin && text[end - 1].isSpace())
        --end;
    return text.mid(begin, end - begin);
}

// Converts a run the slow way: std::from_chars, which rounds exactly like Qt, or Qt itself for
// runs so long that they may overflow or underflow (only hostile input has them), where the two
// report differently.
bool slowNumber(QStringView run, double& value)
{
    if (run.size() > kFastRunLength) {
        bool ok = false;
        const double converted = run.toString().toDouble(&ok);
        if (ok)
            value = converted;
        return ok;
    }
    char text[kFastRunLength];
    for (qsizetype i = 0; i < run.size(); ++i)
        text[i] = char(run[i].unicode());
    double converted = 0;
    const auto result = std::from_chars(text, text + run.size(), converted);
    if (result.ec != std::errc() || result.ptr != text + run.size())
        return false;
    value = converted;
    return true;
}

} // namespace

QStringView CleanLine(QStringView line, std::u16string& buffer)
{
    qsizetype n = line.indexOf(QLatin1Char('N'));
    while (n > 0 && line[n - 1].unicode() >= u'A' && line[n - 1].unicode() <= u'Z')
        n = line.indexOf(QLatin1Char('N'), n + 1);
    if (n < 0)
        return trimmed(line);
    qsizetype after = SkipBlanks(line, n + 1);
    if (after == line.size() || !IsAsciiDigit(line[after].unicode()))
        after = n + 1; // an "N" without a number: the letter alone goes, as before
    while (after < line.size() && IsAsciiDigit(line[after].unicode()))
        ++after;
    const auto* data = reinterpret_cast<const char16_t*>(line.utf16());
    buffer.assign(data, size_t(n));
    buffer.append(data + after, size_t(line.size() - after));
    return trimmed(QStringView(buffer.data(), qsizetype(buffer.size())));
}

QStringView CodeText(QStringView line, std::u16string& buffer, QStringView& comment)
{
    comment = QStringView();
    const auto* data = reinterpret_cast<const char16_t*>(line.utf16());
    const qsizetype size = line.size();
    // Most lines have neither comments nor lower case: they are read where they stand. The test
    // has no early exit so that the compiler can run it over many characters at once.
    unsigned special = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned c = data[i];
        special |= unsigned(c - u'a' < 26u) | unsigned(c - u'(' < 2u) | unsigned(c == u';');
    }
    if (special == 0)
        return line;
    buffer.clear();
    int depth = 0;
    bool firstSeen = false;
    qsizetype opened = -1; // where the first comment's text begins, while it is open
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c == u'(') {
            if (depth++ == 0) {
                buffer.push_back(u' ');
                if (!firstSeen)
                    opened = i + 1;
                firstSeen = true;
            }
        } else if (c == u')') {
            if (depth == 0) {
                buffer.push_back(u' ');
            } else if (--depth == 0 && opened >= 0) {
                comment = line.mid(opened, i - opened);
                opened = -1;
            }
        } else if (depth > 0) {
            continue;
        } else if (c == u';') {
            break;
        } else {
            buffer.push_back(c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c);
        }
    }
    if (opened >= 0)
        comment = line.mid(opened); // left open: the comment runs to the end of the line
    return QStringView(buffer.data(), qsizetype(buffer.size()));
}

bool ReadNumberRun(QStringView line, qsizetype from, double& value, qsizetype* runEnd)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const QChar* const begin = line.data() + from;
    const QChar* const end = line.data() + line.size();
    const QChar* c = begin;
    const bool negative = c != end && c->unicode() == u'-';
    if (negative)
        ++c;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = -1;
    for (; c != end; ++c) {
        const char16_t u = c->unicode();
        if (IsAsciiDigit(u)) {
            digits = count < 19 ? digits * 10 + (u - u'0') : digits;
            ++count;
            decimals += decimals >= 0;
        } else if (u == u'.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    // A minus after the start or a second point inside the run makes it no number.
    if (c != end && IsNumberChar(c->unicode()))
        return false;
    if (count == 0)
        return false;
    if (runEnd)
        *runEnd = from + (c - begin);
    if (count > 15 || decimals > 15) {
        return slowNumber(QStringView(begin, c - begin), value);
    }
    // At most 15 digits: the digits as an integer and the power of ten are exact doubles, so
    // their quotient is the correctly rounded value, as from_chars and Qt give it.
    const double magnitude = double(digits) / kPowers[decimals > 0 ? decimals : 0];
    value = negative ? -magnitude : magnitude;
    return true;
}

bool ReadDigitRun(QStringView line, qsizetype from, int& value, qsizetype& end)
{
    end = from;
    long long number = 0;
    bool overflow = false;
    while (end < line.size() && IsAsciiDigit(line[end].unicode())) {
        if (!overflow) {
            number = number * 10 + (line[end].unicode() - u'0');
            overflow = number > INT_MAX;
        }
        ++end;
    }
    if (end == from || overflow)
        return false;
    value = int(number);
    return true;
}

CodeNumber ReadCodeNumber(QStringView line, qsizetype letter, int& tenths, qsizetype& end)
{
    const qsizetype from = SkipBlanks(line, letter + 1);
    // Codes have a digit or two: read here, the rare long ones by the digit run.
    int whole = 0;
    end = from;
    while (end < line.size() && end - from < 4 && IsAsciiDigit(line[end].unicode()))
        whole = whole * 10 + (line[end++].unicode() - u'0');
    if (end == from)
        return CodeNumber::None;
    if (end < line.size() && IsAsciiDigit(line[end].unicode()) &&
        !ReadDigitRun(line, from, whole, end))
        return CodeNumber::Unreadable;
    int decimal = 0;
    bool readable = whole <= INT_MAX / 10 - 9;
    if (end < line.size() && line[end] == QLatin1Char('.')) {
        ++end;
        // One decimal: "G43.4", "G54.10"; "G1.25" is no code.
        for (qsizetype first = end; end < line.size() && IsAsciiDigit(line[end].unicode()); ++end) {
            const int digit = line[end].unicode() - u'0';
            if (end == first)
                decimal = digit;
            else
                readable = readable && digit == 0;
        }
    }
    if (!readable)
        return CodeNumber::Unreadable;
    tenths = whole * 10 + decimal;
    return CodeNumber::Number;
}

int WordStarts(QStringView line, QChar letter)
{
    int count = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const bool afterCapital =
            i > 0 && line[i - 1] >= QLatin1Char('A') && line[i - 1] <= QLatin1Char('Z');
        count += line[i] == letter && !afterCapital;
    }
    return count;
}

LineIndex::LineIndex(QStringView line) : m_line(line)
{
    m_first.fill(-1);
    const QChar* data = line.data();
    // Kept in registers: a look at the table just written would hold up every character.
    std::uint32_t seen = 0;
    std::uint32_t repeated = 0;
    // The signs below the block (",", "/" among them), bit by bit from 0x20.
    std::uint32_t signs = 0;
    // Bit 0: the character after this one is a capital letter.
    unsigned nextIsCapital = 0;
    qsizetype firstRun = -1;
    for (qsizetype i = line.size() - 1; i >= 0; --i) {
        const unsigned c = data[i].unicode();
        const unsigned block = c - kBlockStart;
        const std::uint32_t bit = block < kBlockSize ? std::uint32_t(1) << block : 0;
        repeated |= seen & bit;
        seen |= bit;
        if (block < kBlockSize)
            m_first[block] = int(i);
        const unsigned sign = c - 0x20u;
        signs |= sign < 32u ? std::uint32_t(1) << sign : 0;
        const unsigned capital = block - 1u < 26u;
        if (capital & nextIsCapital)
            firstRun = i;
        nextIsCapital = capital;
    }
    // Letters only: "[", "]" and the like are no words.
    constexpr std::uint32_t letters = LetterBit('Z') * 2 - LetterBit('A');
    m_repeated = repeated & letters;
    m_letters = seen & letters;
    m_firstRun = firstRun;
    m_commaOrSlash = (signs & ((1u << (',' - 0x20)) | (1u << ('/' - 0x20)))) != 0;
}

bool LineIndex::WordValue(QChar letter, double& value) const
{
    const qsizetype at = First(letter);
    return at >= 0 && ReadNumberRun(m_line, at + 1, value);
}

namespace {

// Whether the text at from spells a value that is no number: "NAN" or "INF" ("INFINITY").
bool spellsNoNumber(QStringView line, qsizetype from)
{
    const QStringView rest = line.mid(from, 3);
    return rest == QLatin1String("NAN") || rest == QLatin1String("INF");
}

qsizetype numberRunEnd(QStringView line, qsizetype from)
{
    while (from < line.size() && IsNumberChar(line[from].unicode()))
        ++from;
    return from;
}

// Where the number of a word whose letter is at letter begins: past blanks, a sign and blanks
// after it. sign is set to the sign's character, or 0.
qsizetype numberStart(QStringView line, qsizetype letter, char16_t& sign)
{
    sign = 0;
    qsizetype from = SkipBlanks(line, letter + 1);
    if (from < line.size() && (line[from] == QLatin1Char('+') || line[from] == QLatin1Char('-'))) {
        sign = line[from].unicode();
        from = SkipBlanks(line, from + 1);
    }
    return from;
}

// A parameter or an expression stands where the number should ("X#1", "X[#1+2]").
bool isParameter(QStringView line, qsizetype from)
{
    return from < line.size() && (line[from] == QLatin1Char('#') || line[from] == QLatin1Char('['));
}

} // namespace

LineIndex::Word LineIndex::ReadWord(QChar letter, double& value, bool exponentIsWord) const
{
    const qsizetype at = First(letter);
    if (at < 0)
        return Word::Absent;
    double read = 0;
    qsizetype end = at + 1;
    // Most words have their number, with its minus, right after the letter; the others are
    // read past blanks and a sign.
    if (!ReadNumberRun(m_line, at + 1, read, &end)) {
        char16_t sign = 0;
        const qsizetype from = numberStart(m_line, at, sign);
        const bool secondSign =
            sign != 0 && from < m_line.size() &&
            (m_line[from] == QLatin1Char('-') || m_line[from] == QLatin1Char('+'));
        if (secondSign || !ReadNumberRun(m_line, from, read, &end)) {
            // Nothing of a number after the letter: a word of another kind ("X Y5" keeps the
            // old reading), unless a sign, a spelled value or a parameter says a number was
            // meant; a run that is no number ("1.5.5", "--5") never is one.
            if (sign != 0 || numberRunEnd(m_line, from) > from || isParameter(m_line, from))
                return Word::NotANumber;
            return spellsNoNumber(m_line, from) ? Word::NotANumber : Word::Absent;
        }
        if (sign == u'-')
            read = -read;
    }
    if (!std::isfinite(read))
        return Word::NotANumber;
    if (!exponentIsWord && end + 1 < m_line.size() && m_line[end] == QLatin1Char('E')) {
        const char16_t next = m_line[end + 1].unicode();
        if (IsNumberChar(next) || next == u'+')
            return Word::NotANumber;
    }
    value = read;
    return Word::Number;
}

QStringView LineIndex::WordText(QChar letter) const
{
    const qsizetype at = First(letter);
    if (at < 0)
        return QStringView();
    // Blanks and a sign before the number belong to the word; blanks before anything else
    // do not.
    char16_t sign = 0;
    const qsizetype number = numberStart(m_line, at, sign);
    const bool meant = number < m_line.size() &&
                       (IsNumberChar(m_line[number].unicode()) || isParameter(m_line, number));
    qsizetype end = meant ? number : at + 1 + (sign != 0 && m_line[at + 1].unicode() == sign);
    while (end < m_line.size() && end - at < 24 && !m_line[end].isSpace())
        ++end;
    return m_line.mid(at, end - at);
}

namespace {

// The text from at up to the next blank, at most 24 characters, as a message shows it.
QStringView textFrom(QStringView line, qsizetype at)
{
    qsizetype end = at + 1;
    while (end < line.size() && end - at < 24 && !IsBlank(line[end].unicode()))
        ++end;
    return line.mid(at, end - at);
}

// Whether a block skip stands in front of words that change the path: letters other than M, S
// and the blanks between them.
bool skipsMoreThanMachineCodes(const LineIndex& index)
{
    constexpr std::uint32_t machineCodes = LineIndex::LetterBit('M') | LineIndex::LetterBit('S');
    return (index.Letters() & ~machineCodes) != 0;
}

} // namespace

QStringView UnreadText(const LineIndex& index)
{
    const QStringView line = index.Line();
    const qsizetype run = index.FirstLetterRun();
    if (run >= 0 && !spellsNoNumber(line, run + 1))
        return textFrom(line, run);
    if (!index.HasCommaOrSlash())
        return QStringView();
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma >= 0)
        return textFrom(line, comma);
    const qsizetype slash = line.indexOf(QLatin1Char('/'));
    if (slash >= 0 && skipsMoreThanMachineCodes(index))
        return textFrom(line, slash);
    return QStringView();
}

namespace {

bool IsCapital(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

// Past the parameter name at from ("#12", "#<depth>", "R3"), or from itself when none is there.
qsizetype SkipParameterName(QStringView line, qsizetype from)
{
    const qsizetype size = line.size();
    qsizetype at = from;
    if (at < size && line[at] == QLatin1Char('#')) {
        ++at;
        if (at < size && line[at] == QLatin1Char('<')) {
            const qsizetype close = line.indexOf(QLatin1Char('>'), at);
            return close < 0 ? from : close + 1;
        }
    } else if (at < size && line[at] == QLatin1Char('R')) {
        ++at;
    } else {
        return from;
    }
    const qsizetype digits = at;
    while (at < size && IsAsciiDigit(line[at].unicode()))
        ++at;
    return at == digits ? from : at;
}

} // namespace

bool IsParameterSetting(QStringView line)
{
    const qsizetype name = SkipParameterName(line, 0);
    if (name == 0)
        return false;
    const qsizetype equals = SkipBlanks(line, name);
    if (equals >= line.size() || line[equals] != QLatin1Char('='))
        return false;
    int depth = 0;
    for (qsizetype i = equals + 1; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if (c == u'[' || c == u'<')
            ++depth;
        else if ((c == u']' || c == u'>') && depth > 0)
            --depth;
        if (depth > 0 || !IsCapital(c))
            continue;
        // An R parameter is read or set beside the first ("R1=R2+5", "R1=2 R2=3").
        if (c == u'R' && !IsCapital(line[i - 1].unicode())) {
            const qsizetype after = SkipParameterName(line, i);
            if (after > i) {
                i = after - 1;
                continue;
            }
        }
        const bool runBefore = i > 0 && IsCapital(line[i - 1].unicode());
        const bool runAfter = i + 1 < line.size() && IsCapital(line[i + 1].unicode());
        if (!runBefore && !runAfter)
            return false; // a word
    }
    return true;
}

QString SettingText(QStringView line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return QString();
    qsizetype from = equals;
    while (from > 0 && IsBlank(line[from - 1].unicode()))
        --from;
    while (from > 0 && !IsBlank(line[from - 1].unicode()))
        --from;
    qsizetype to = SkipBlanks(line, equals + 1);
    while (to < line.size() && !IsBlank(line[to].unicode()))
        ++to;
    return line.mid(from, to - from).toString();
}

} // namespace Scan
} // namespace HandleIsoCode
