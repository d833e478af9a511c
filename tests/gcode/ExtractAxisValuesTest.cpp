// Axis values read back out of G-code text: the rows, the carried values and the number rule.
#include "ExtractAxisValues.h"
#include "AuxiliaryAxis.h"
#include "QtPrinters.h"
#include "ResamplingTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct ExtractCase
{
    const char* name;
    QString code;
    WaypointList expected;
};

// GoogleTest prints a failing parameter through this operator, which names the case instead of
// dumping its bytes. It is found by argument-dependent lookup, so it must stay in the namespace of
// ExtractCase.
std::ostream& operator<<(std::ostream& out, const ExtractCase& c)
{
    return out << c.name;
}

struct FeedCase
{
    const char* name;
    QString code;
    double feed;
};

std::ostream& operator<<(std::ostream& out, const FeedCase& c)
{
    return out << c.name;
}

const QStringList kXyz = {"X", "Y", "Z"};

} // namespace

class ExtractAxisValuesRule : public ::testing::TestWithParam<ExtractCase>
{
};

TEST_P(ExtractAxisValuesRule, ReadsRowsForColumnsXyz)
{
    EXPECT_EQ(ExtractAxisValues(kXyz, GetParam().code), GetParam().expected);
}

// A name missing from a line keeps its last value, while a name whose number is malformed sets its
// column to 0. "X10 Y20", an empty line and "Z5" give {10, 20, 0} and {10, 20, 5}. A line holding
// just blanks or a carriage return is not empty and repeats the row. The first occurrence decides:
// in "(MAX 9) X4" the X of MAX is followed by a blank, so X reads 0 and X4 is not tried.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtractAxisValuesRule,
    ::testing::Values(
        ExtractCase{"EmptyText", "", {}}, ExtractCase{"LineFeedsOnly", "\n\n\n", {}},
        ExtractCase{
            "EmptyLinesAreSkippedValuesCarried", "X10 Y20\n\nZ5", {{10, 20, 0}, {10, 20, 5}}},
        ExtractCase{"NegativeValue", "X-1.5", {{-1.5, 0, 0}}},
        ExtractCase{"BlankAfterNameReadsZero", "X 5", {{0, 0, 0}}},
        ExtractCase{"PlusSignReadsZero", "X+5", {{0, 0, 0}}},
        ExtractCase{"ExponentIsNotPartOfTheNumber", "X1e3", {{1, 0, 0}}},
        ExtractCase{"TwoPointsReadZero", "X1.2.3", {{0, 0, 0}}},
        ExtractCase{"MinusAfterDigitsReadsZero", "X5-3", {{0, 0, 0}}},
        ExtractCase{"LoneMinusReadsZero", "X-", {{0, 0, 0}}},
        ExtractCase{"TrailingAndLeadingPoint", "X1. Y.5 Z-.25", {{1, 0.5, -0.25}}},
        ExtractCase{"FirstOccurrenceWins", "X1 X2", {{1, 0, 0}}},
        ExtractCase{"LowerCaseIsNoName", "X3\nx10", {{3, 0, 0}, {3, 0, 0}}},
        ExtractCase{"NameInsideACommentWord", "(MAX 9) X4", {{0, 0, 0}}},
        ExtractCase{"NameAfterAnotherLetter", "G1 AX7", {{7, 0, 0}}},
        ExtractCase{"BlankLineGivesARow", "X1\n  \nY2", {{1, 0, 0}, {1, 0, 0}, {1, 2, 0}}},
        ExtractCase{
            "CarriageReturnsChangeNoValue", "X10 Y20\r\nZ5\r\n", {{10, 20, 0}, {10, 20, 5}}},
        ExtractCase{
            "CarriageReturnAloneIsALine", "X1\r\n\r\nY2", {{1, 0, 0}, {1, 0, 0}, {1, 2, 0}}},
        ExtractCase{
            "ZeroCarriedUntilNamed", "G1 X1\nG1 Y2\nG1 Z3 X4", {{1, 0, 0}, {1, 2, 0}, {4, 2, 3}}}));

TEST(ExtractAxisValues, LongNamesAreFoundWhole)
{
    // U3 must not be taken for the column UA. On the second line X carries its 1 while UA becomes
    // -2.
    EXPECT_EQ(ExtractAxisValues({"X", "UA"}, "X1 U3 UA30\nUA-2"), (WaypointList{{1, 30}, {1, -2}}));
}

TEST(ExtractAxisValues, VeryLongNumberRunStillReads)
{
    const QString digits = QString(60, QLatin1Char('0')) + QStringLiteral("12.5");
    EXPECT_EQ(ExtractAxisValues({"X"}, "X" + digits), (WaypointList{{12.5}}));
    EXPECT_EQ(ExtractAxisValues({"X"}, "X1" + QString(400, QLatin1Char('0'))),
              (WaypointList{{0}})); // out of range
}

TEST(ExtractAxisValues, NoColumnsGiveEmptyRows)
{
    // Rows follow the lines, not the values found: two lines give two rows without columns.
    EXPECT_EQ(ExtractAxisValues({}, "X1\nY2"), (WaypointList{{}, {}}));
}

TEST(LeadingNumberRun, TellsNumbersFromRunsThatAreNot)
{
    // The run ends at the first character that cannot belong to a number, and must then read as a
    // number as a whole: "12.5 Y" gives 12.5, but "1-2" is a single run and gives nothing.
    EXPECT_EQ(LeadingNumberRun(u"12.5 Y"), 12.5);
    EXPECT_EQ(LeadingNumberRun(u"-0"), 0.0);
    EXPECT_FALSE(LeadingNumberRun(u"").has_value());
    EXPECT_FALSE(LeadingNumberRun(u"-").has_value());
    EXPECT_FALSE(LeadingNumberRun(u".").has_value());
    EXPECT_FALSE(LeadingNumberRun(u"ABC").has_value());
    EXPECT_FALSE(LeadingNumberRun(u"1-2").has_value());
}

class ExtractAxisValuesOfChain : public ::testing::Test
{
protected:
    // The calls under test take no machine argument and no test reads this member; it is held so
    // that the machine exists while each test runs.
    ResamplingMachine m_machine;
};

TEST_F(ExtractAxisValuesOfChain, ColumnsFollowAxisIdsAuxiliaryAxisLast)
{
    auto u = std::make_shared<AuxiliaryAxis>();
    ASSERT_TRUE(u->SetupFromChain(ResamplingMachine::kChainWithU));
    // The chain text lists A before C; the columns are in id order (C is 4, A is 5).
    const WaypointList rows =
        ExtractAxisValuesFromIsoCode("U->A->C->Z->Y->X", "G1 X1 Y2 Z3 C4 A5 U30\nA6", u);
    EXPECT_EQ(rows, (WaypointList{{1, 2, 3, 4, 5, 30}, {1, 2, 3, 4, 6, 30}}));
}

TEST_F(ExtractAxisValuesOfChain, AxisOfIdSixIsAColumnOnlyAsAuxiliaryAxis)
{
    // Without an auxiliary axis the U of the chain adds no column, so U30 is passed over and five
    // columns remain.
    EXPECT_EQ(ExtractAxisValuesFromIsoCode(ResamplingMachine::kChainWithU, "X1 U30", nullptr),
              (WaypointList{{1, 0, 0, 0, 0}}));
}

TEST_F(ExtractAxisValuesOfChain, LetterWithoutAnAxisGivesNoColumn)
{
    // The column of Q is left out, not filled with 0, so Z moves up to second place.
    EXPECT_EQ(ExtractAxisValuesFromIsoCode("X->Q->Z", "X1 Q2 Z3", nullptr), (WaypointList{{1, 3}}));
}

class LastFeed : public ::testing::TestWithParam<FeedCase>
{
};

TEST_P(LastFeed, IsTheLastFWordThatReadsAsANumber)
{
    EXPECT_EQ(LastFeedOfIsoCode(GetParam().code), GetParam().feed);
}

// An F that does not read as a number is passed over in favour of an earlier one, unlike an axis
// word, which then reads as 0. Comments are searched too: in "(OFF5)" the second F gives 5. A
// result of 0 can mean either no feed or a written F0.
INSTANTIATE_TEST_SUITE_P(
    Table, LastFeed,
    ::testing::Values(FeedCase{"NoFeed", "G1 X1\nG1 X2", 0.0},
                      FeedCase{"LastOfSeveral", "G1 X1 F100\nG1 X2 F2500.5", 2500.5},
                      FeedCase{"FollowedByLettersFallsBack", "G1 X1 F300\nG1 X2 FAST", 300.0},
                      FeedCase{"LoneMinusFallsBack", "G1 X1 F300\nG1 X2 F-", 300.0},
                      FeedCase{"TwoPointsFallBack", "G1 X1 F300\nG1 X2 F1.2.3", 300.0},
                      FeedCase{"ZeroIsANumber", "G1 X1 F300\nG1 X2 F0", 0.0},
                      FeedCase{"NegativeIsANumber", "F300 F-20", -20.0},
                      FeedCase{"InsideAWord", "G1 X1 F300\n(OFF5)", 5.0},
                      FeedCase{"LowerCaseIsNoFeed", "F300\nf50", 300.0},
                      FeedCase{"FAtTheVeryEnd", "F300 F", 300.0},
                      FeedCase{"FAtTheVeryStart", "F12 X1", 12.0}));
