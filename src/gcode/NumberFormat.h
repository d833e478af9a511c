#pragma once
#include <QString>

#include <cmath>
#include <cstdint>

// Fixed-decimal number texts for the G-code we write: millions of axis words per program, each
// exactly as QString::number(value, 'f', decimals) writes it (the exact decimal value rounded half
// away from zero, a minus sign for every negative value, "-0.000" included). The common case is
// done with integer arithmetic; numbers near a rounding tie, beyond 1e9 after scaling, or not
// finite are left to Qt, so the result is always Qt's.
namespace NumberFormat {

// Decimals the fast path handles; more are passed to Qt.
constexpr int kMaxFastDecimals = 9;

// The longest text AppendFixed can write: a sign, the 309 integer digits of the largest double,
// the point and the decimals.
constexpr int MaxFixedLength(int decimals)
{
    return 1 + 309 + 1 + (decimals > 0 ? decimals : 0);
}

namespace Detail {

// Qt's text for the numbers the fast path leaves alone, written to out; returns the end.
char* QtFixed(char* out, double value, int decimals);

inline constexpr double kPowersOfTen[kMaxFastDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                              1e5, 1e6, 1e7, 1e8, 1e9};

// The scaled magnitude stays below 1e9, so the product's rounding error (at most 2^-53 of it)
// is under 1.2e-7: a fractional part further than 1e-6 from one half rounds the same way the
// exact decimal value does.
constexpr double kFastLimit = 1e9;

inline constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324"
                                      "25262728293031323334353637383940414243444546474849"
                                      "50515253545556575859606162636465666768697071727374"
                                      "75767778798081828384858687888990919293949596979899";
constexpr double kTieMargin = 1e-6;

} // namespace Detail

// Decimals beyond this are not written.
constexpr int kMaxDecimals = 64;

// Writes value with the given decimals (0 to kMaxDecimals) to out, which must have room for
// MaxFixedLength(decimals) characters; returns the end of the text. Char is char, char16_t or
// QChar.
template <typename Char> Char* AppendFixed(Char* out, double value, int decimals)
{
    decimals = decimals < 0 ? 0 : decimals > kMaxDecimals ? kMaxDecimals : decimals;
    const double magnitude = std::fabs(value);
    if (decimals <= kMaxFastDecimals) {
        const double scaled = magnitude * Detail::kPowersOfTen[decimals];
        if (scaled < Detail::kFastLimit) {
            const double whole = std::floor(scaled);
            const double fraction = scaled - whole;
            if (std::fabs(fraction - 0.5) > Detail::kTieMargin) {
                std::uint64_t digits = std::uint64_t(whole) + (fraction > 0.5 ? 1 : 0);
                char reversed[24];
                int count = 0;
                // Two digits per division: the writer spends most of its time here.
                while (digits >= 100) {
                    const char* pair = Detail::kDigitPairs + 2 * (digits % 100);
                    digits /= 100;
                    reversed[count++] = pair[1];
                    reversed[count++] = pair[0];
                }
                reversed[count++] = char('0' + digits % 10);
                if (digits >= 10)
                    reversed[count++] = char('0' + digits / 10);
                while (count <= decimals)
                    reversed[count++] = '0';
                if (value < 0)
                    *out++ = Char(u'-');
                for (int k = count - 1; k >= decimals; --k)
                    *out++ = Char(char16_t(reversed[k]));
                if (decimals > 0) {
                    *out++ = Char(u'.');
                    for (int k = decimals - 1; k >= 0; --k)
                        *out++ = Char(char16_t(reversed[k]));
                }
                return out;
            }
        }
    }
    char text[MaxFixedLength(kMaxDecimals)];
    const char* end = Detail::QtFixed(text, value, decimals);
    for (const char* c = text; c != end; ++c)
        *out++ = Char(char16_t(*c));
    return out;
}

// Appends value with the given decimals to text.
void AppendFixed(QString& text, double value, int decimals);

// The text of value with the given decimals.
QString Fixed(double value, int decimals);

} // namespace NumberFormat
