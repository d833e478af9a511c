// The fixed-decimal texts of the code we write must be Qt's, character for character.
#include "NumberFormat.h"
#include "QtPrinters.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Both buffer helpers take the text's length from the returned end pointer, so no terminating zero
// is needed. The buffer is sized for kMaxDecimals, so decimals must not exceed that.
QString viaChars(double value, int decimals)
{
    char buffer[NumberFormat::MaxFixedLength(NumberFormat::kMaxDecimals)];
    const char* end = NumberFormat::AppendFixed(buffer, value, decimals);
    return QString::fromLatin1(buffer, int(end - buffer));
}

QString viaUtf16(double value, int decimals)
{
    char16_t buffer[NumberFormat::MaxFixedLength(NumberFormat::kMaxDecimals)];
    const char16_t* end = NumberFormat::AppendFixed(buffer, value, decimals);
    return QString::fromUtf16(buffer, int(end - buffer));
}

// Qt's own text is the reference for the string, char and char16_t outputs. A failed ASSERT leaves
// only this helper, so the calling loops go on to their next value.
void expectQtText(double value, int decimals)
{
    const QString expected = QString::number(value, 'f', decimals);
    ASSERT_EQ(NumberFormat::Fixed(value, decimals), expected)
        << "value " << std::to_string(value) << " decimals " << decimals;
    ASSERT_EQ(viaChars(value, decimals), expected);
    ASSERT_EQ(viaUtf16(value, decimals), expected);
}

} // namespace

TEST(NumberFormat, ChosenValuesReadAsQtWritesThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,      -0.0,      1.0,      -3.0,   2.5,          45.0,
                             0.0625,   -0.0625,   0.0005,   1.0005, -0.0001,      -0.0004999,
                             0.1875,   123.4565,  999.9995, 9.9995, -999999.9995, 1e-300,
                             999999.9, 1e6 + 0.5, 1e9,      -1e12,  1e20,         1e300,
                             nan,      infinity,  -infinity};
    // The low counts force rounding and carries, while 9 and 12 show digits that come from the
    // binary value rather than the literal.
    for (int decimals : {0, 1, 3, 6, 9, 12})
        for (double value : values)
            expectQtText(value, decimals);
}

TEST(NumberFormat, SmallNegativesKeepTheirSign)
{
    // A negative value that rounds to nothing keeps its minus, but negative zero itself is written
    // without one.
    EXPECT_EQ(NumberFormat::Fixed(-0.0001, 3), "-0.000");
    EXPECT_EQ(NumberFormat::Fixed(-0.0, 3), "0.000");
    EXPECT_EQ(NumberFormat::Fixed(-3.0, 3), "-3.000");
}

TEST(NumberFormat, TiesRoundAwayFromZero)
{
    // 0.0625 and 2.5 are exact binary values: a true tie each.
    EXPECT_EQ(NumberFormat::Fixed(0.0625, 3), "0.063");
    // 0.0625 is 62.5 thousandths, so the tie goes to 63 on either side of zero; rounding half to
    // even would give 62.
    EXPECT_EQ(NumberFormat::Fixed(-0.0625, 3), "-0.063");
    EXPECT_EQ(NumberFormat::Fixed(2.5, 0), "3");
    // 1.0005 is stored a little below the tie.
    EXPECT_EQ(NumberFormat::Fixed(1.0005, 3), "1.000");
}

// Random machine positions, values sitting on the thousandths and halfway between them (where a
// product rounded once too often would tip the last digit), and wide magnitudes.
TEST(NumberFormat, RandomValuesReadAsQtWritesThem)
{
    // The fixed seed repeats the same sequence, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    for (int i = 0; i < 200000; ++i) {
        // The factor lies in [-0.5, 0.5) and the exponent runs from -20 to 39, so magnitudes reach
        // up to 2^38.
        const double base = std::ldexp(random.generateDouble() - 0.5, random.bounded(-20, 40));
        const double thousandths = std::round(base * 1000.0) / 1000.0;
        // For a base of 1.2346 this tries 1.2346, 1.235, 1.2355, 1.2345 and the double just below
        // 1.2355.
        const double values[] = {base, thousandths, thousandths + 0.0005, thousandths - 0.0005,
                                 std::nextafter(thousandths + 0.0005, 0.0)};
        for (double value : values)
            expectQtText(value, 3);
        // The upper bound is exclusive: 0 to 9 decimals.
        expectQtText(base, int(random.bounded(0, 10)));
    }
}

TEST(NumberFormat, AppendsToText)
{
    // The QString overload must keep what the line already holds.
    QString line = QStringLiteral("X");
    NumberFormat::AppendFixed(line, -12.34567, 3);
    EXPECT_EQ(line, "X-12.346");
}
