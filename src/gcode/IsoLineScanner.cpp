#include "IsoLineScanner.h"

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
    qsizetype after = n + 1;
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

LineIndex::LineIndex(QStringView line) : m_line(line)
{
    m_first.fill(-1);
    const QChar* data = line.data();
    for (qsizetype i = line.size() - 1; i >= 0; --i) {
        const unsigned block = unsigned(data[i].unicode()) - kBlockStart;
        if (block < kBlockSize)
            m_first[block] = int(i);
    }
}

qsizetype LineIndex::First(QChar c) const
{
    const unsigned block = unsigned(c.unicode()) - kBlockStart;
    if (block < kBlockSize)
        return m_first[block];
    return m_line.indexOf(c);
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

} // namespace

LineIndex::Word LineIndex::ReadWord(QChar letter, double& value, bool exponentIsWord) const
{
    const qsizetype at = First(letter);
    if (at < 0)
        return Word::Absent;
    qsizetype from = at + 1;
    const bool plus = from < m_line.size() && m_line[from] == QLatin1Char('+');
    if (plus)
        ++from;
    double read = 0;
    qsizetype end = from;
    if (!ReadNumberRun(m_line, from, read, &end)) {
        // Nothing of a number after the letter: a word of another kind ("X Y5" keeps the old
        // reading), unless a sign or a spelled value says a number was meant; a run that is no
        // number ("1.5.5", "--5") never is one.
        if (numberRunEnd(m_line, from) > from)
            return Word::NotANumber;
        return plus || spellsNoNumber(m_line, from) ? Word::NotANumber : Word::Absent;
    }
    if ((plus && m_line[from] == QLatin1Char('-')) || !std::isfinite(read))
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
    qsizetype end = at + 1;
    while (end < m_line.size() && end - at < 24 && !m_line[end].isSpace())
        ++end;
    return m_line.mid(at, end - at);
}

} // namespace Scan
} // namespace HandleIsoCode
