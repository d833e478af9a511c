// Axis values read line by line: the one-pass reading of one-letter names and the short-number
// reading must give exactly what a plain search per name and a full number conversion give.
#include "AxisValueRows.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

bool isRunChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QLatin1Char('-');
}

// The reading as written down: the run of digits, points and minus signs converted whole.
std::optional<double> referenceNumber(QStringView text)
{
    std::string run;
    for (const QChar c : text) {
        if (!isRunChar(c))
            break;
        run += char(c.unicode());
    }
    double value = 0;
    const auto result = std::from_chars(run.data(), run.data() + run.size(), value);
    if (result.ec != std::errc() || result.ptr != run.data() + run.size())
        return std::nullopt;
    return value;
}

// One search per name from the start of each non-empty line.
std::vector<std::vector<double>> referenceRows(const QStringList& names, const QString& code)
{
    std::vector<std::vector<double>> rows;
    std::vector<double> row(std::size_t(names.size()), 0.0);
    for (const QString& line : code.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        for (int i = 0; i < names.size(); ++i) {
            const int at = line.indexOf(names[i]);
            if (at >= 0)
                row[std::size_t(i)] =
                    referenceNumber(QStringView(line).mid(at + names[i].size())).value_or(0.0);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::vector<double>> readRows(const QStringList& names, const QString& code)
{
    std::vector<std::vector<double>> rows;
    AxisValueRows reader(names, code);
    while (reader.Next())
        rows.push_back(reader.Row());
    return rows;
}

// Equal to the last bit, the sign of zero included.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Words as CAM systems and our resampling write them, and the runs that are no number.
QString randomWord(std::mt19937& random)
{
    static const char* letters = "XYZCAUGFNIJxyz(";
    static const char* junk[] = {"-",  ".",  "--1", "1-2", "1.2.3", "-.5", "5.",
                                 ".5", "-0", "007", "",    " 5",    "+5",  "1e3"};
    std::uniform_int_distribution<int> pick(0, 99);
    QString word(QChar(letters[pick(random) % int(std::strlen(letters))]));
    const int kind = pick(random);
    if (kind < 15) {
        word += QString::fromLatin1(junk[pick(random) % int(std::size(junk))]);
    } else if (kind < 25) {
        // Long digit runs: more digits than a double holds exactly.
        const int digits = 10 + pick(random) % 20;
        if (pick(random) % 2)
            word += QLatin1Char('-');
        for (int i = 0; i < digits; ++i) {
            word += QChar('0' + pick(random) % 10);
            if (i == digits / 3)
                word += QLatin1Char('.');
        }
    } else {
        const double value = (pick(random) - 50) * 37.123456789 / (1 + pick(random));
        word += QString::number(value, 'f', pick(random) % 7);
    }
    return word;
}

} // namespace

TEST(AxisValueRows, ReadsAsOneSearchPerNameWould)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> count(0, 8);
    const QList<QStringList> nameSets = {
        {"X", "Y", "Z", "C", "A"}, {"Z", "X"}, {"X", "Y", "Z", "UA"}, {"X", "X"}, {"NX", "X"}, {}};
    for (int program = 0; program < 40; ++program) {
        QString code;
        for (int line = 0; line < 60; ++line) {
            const int words = count(random);
            for (int w = 0; w < words; ++w)
                code += randomWord(random) + (count(random) < 6 ? " " : "");
            code += count(random) == 0 ? "\r\n" : "\n";
        }
        for (const QStringList& names : nameSets) {
            const auto expected = referenceRows(names, code);
            const auto actual = readRows(names, code);
            ASSERT_EQ(actual.size(), expected.size());
            for (std::size_t r = 0; r < expected.size(); ++r)
                for (std::size_t c = 0; c < expected[r].size(); ++c)
                    ASSERT_TRUE(sameBits(actual[r][c], expected[r][c]))
                        << "names " << names.join(',').toStdString() << " row " << r << ": "
                        << actual[r][c] << " instead of " << expected[r][c] << "\n"
                        << code.split('\n').value(int(r)).toStdString();
        }
    }
}

TEST(AxisValueRows, ShortNumbersReadExactly)
{
    struct Case
    {
        const char* run;
        std::optional<double> value;
    } cases[] = {
        {"0.1", 0.1},
        {"-0", -0.0},
        {"123456789012345", 123456789012345.0},
        {"1234567890123456", 1234567890123456.0}, // one digit more than the short reading takes
        {"0.000000000000001", 1e-15},
        {"-999.999", -999.999},
        {"5.", 5.0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"1.2.3", std::nullopt},
        {"1-2", std::nullopt},
        {"--1", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> value = LeadingNumberRun(QString::fromLatin1(c.run));
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.run;
        if (value) {
            EXPECT_TRUE(sameBits(*value, *c.value)) << c.run << ": " << *value;
        }
    }
}

TEST(NonEmptyLines, SkipsEmptyLinesAndBoundsWhatIsLeft)
{
    NonEmptyLines lines(u"\nG1 X1\n\n\nG1 Y2\n");
    EXPECT_EQ(lines.RemainingBound(), 6u);
    QStringView line;
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(line, u"G1 X1");
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(line, u"G1 Y2");
    EXPECT_FALSE(lines.Next(line));
    EXPECT_EQ(lines.RemainingBound(), 0u);
}

// Runs of digits, points and minus signs in every arrangement, short and long, against the whole
// conversion: the short reading takes exactly the runs it can read exactly, and the rest fall
// through to the conversion.
TEST(LeadingNumberRun, EveryRunReadsAsTheWholeConversion)
{
    std::mt19937 random(7);
    const char units[] = "0123456789012345678901234567890123456789..-";
    for (int round = 0; round < 200000; ++round) {
        QString run;
        const int length = 1 + int(random() % 22);
        for (int i = 0; i < length; ++i)
            run += QLatin1Char(units[random() % (sizeof units - 1)]);
        const QString text = run + QStringLiteral(" Y1");
        const std::optional<double> value = LeadingNumberRun(text);
        const std::optional<double> expected = referenceNumber(text);
        ASSERT_EQ(value.has_value(), expected.has_value()) << run.toStdString();
        if (value) {
            ASSERT_TRUE(sameBits(*value, *expected)) << run.toStdString() << ": " << *value;
        }
    }
}

// Line feeds are counted in blocks of 16-bit sums: texts around the block length, and texts of
// nothing but line feeds, where a sum kept too long would wrap.
TEST(CountLineFeeds, CountsAcrossBlocks)
{
    for (const qsizetype size : {0, 1, 65534, 65535, 65536, 131071, 3 * 65535 + 7}) {
        const QString feeds(int(size), QLatin1Char('\n'));
        EXPECT_EQ(CountLineFeeds(feeds), size) << size;
        QString mixed;
        for (qsizetype i = 0; i < size; ++i)
            mixed += QLatin1Char(i % 3 == 0 ? '\n' : 'X');
        EXPECT_EQ(CountLineFeeds(mixed), qsizetype(mixed.count(QLatin1Char('\n')))) << size;
    }
}
