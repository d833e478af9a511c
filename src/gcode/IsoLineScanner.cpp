#include "IsoLineScanner.h"

#include <charconv>
#include <climits>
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

// The common case of a program's numbers, "-12.345": at most 15 digits, so that the digits as an
// integer and the power of ten to divide by are both exact doubles, and their quotient is the
// correctly rounded value (as from_chars and Qt give it). False for anything else, which the
// caller converts the slow way.
bool fastNumber(const QChar* begin, const QChar* end, double& value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = begin != end && begin->unicode() == u'-';
    const QChar* c = negative ? begin + 1 : begin;
    std::uint64_t digits = 0;
    int count = 0;
    int decimals = -1;
    for (; c != end; ++c) {
        const char16_t u = c->unicode();
        if (IsAsciiDigit(u)) {
            digits = digits * 10 + (u - u'0');
            ++count;
            if (decimals >= 0)
                ++decimals;
        } else if (u == u'.' && decimals < 0) {
            decimals = 0;
        } else {
            return false; // a second point or a minus after the start
        }
    }
    if (count == 0 || count > 15)
        return false;
    const double magnitude = double(digits) / kPowers[decimals > 0 ? decimals : 0];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

QStringView CleanLine(QStringView line, std::u16string& buffer)
{
    const qsizetype n = line.indexOf(QLatin1Char('N'));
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

bool ReadNumberRun(QStringView line, qsizetype from, double& value)
{
    qsizetype end = from;
    while (end < line.size() && IsNumberChar(line[end].unicode()))
        ++end;
    const qsizetype length = end - from;
    if (length == 0)
        return false;
    if (fastNumber(line.data() + from, line.data() + end, value))
        return true;
    if (length > kFastRunLength) {
        bool ok = false;
        const double converted = line.mid(from, length).toString().toDouble(&ok);
        if (ok)
            value = converted;
        return ok;
    }
    char text[kFastRunLength];
    for (qsizetype i = 0; i < length; ++i)
        text[i] = char(line[from + i].unicode());
    double converted = 0;
    const auto result = std::from_chars(text, text + length, converted);
    if (result.ec != std::errc() || result.ptr != text + length)
        return false;
    value = converted;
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

} // namespace Scan
} // namespace HandleIsoCode
