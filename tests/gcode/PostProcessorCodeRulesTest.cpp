// The five code rules, case by case, and against the plain reference implementation.
#include "PostProcessorCodeRules.h"
#include "PostProcessorConfigulation.h"
#include "QtPrinters.h"
#include "ReferenceCodeRules.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace VESK;
namespace Rules = VESK::PostProcessorCodeRules;

namespace {

// One row of a table for rules 1, 3 and 5. The parameterised tests run the rule on a copy of the
// input, compare the result with the expected text and then compare the reference implementation
// with that result, so a row pins down both implementations at once.
struct RuleCase
{
    const char* name;
    QString input;
    // Compared character by character, so blanks a rule leaves at the end of a line belong in this
    // text.
    QString expected;
};

// GoogleTest uses this to print the parameter of a failing case. The tables are instantiated
// without a name generator, so the test names carry just an index and the case name reaches the
// output through this operator.
std::ostream& operator<<(std::ostream& out, const RuleCase& c)
{
    return out << c.name;
}

// Joins the lines with single line feeds and puts none after the last. An empty string in the list
// becomes an empty line: "G1 X1", "", "G1 X2" gives "G1 X1\n\nG1 X2", which is how the cases feed
// empty lines to the rules.
QString lines(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* line : list)
        out.append(QString::fromUtf8(line));
    return out.join(QLatin1Char('\n'));
}

} // namespace

// The axis letters of the rules' cases: one chain moving X and Y.
const QStringList XY{"XY"};

// Rule 1: mode lines, R = 7000, rapid "G0", linear "G1", axes X and Y.
class RapidLinearLines : public ::testing::TestWithParam<RuleCase>
{
};

// Runs one row through rule 1 and then through the reference. The rules edit the text in place, so
// each implementation gets its own copy of the input.
TEST_P(RapidLinearLines, WritesModeLinesBeforeRuns)
{
    QString code = GetParam().input;
    Rules::InsertRapidLinearLines(code, "G0", "G1", 7000.0, XY);
    EXPECT_EQ(code.toStdString(), GetParam().expected.toStdString());
    QString reference = GetParam().input;
    ReferenceCodeRules::InsertRapidLinearLines(reference, "G0", "G1", 7000.0, XY);
    EXPECT_EQ(code, reference);
}

// The text opens with the rapid word whatever comes first, so a program that starts at F500 gets
// "G0" and then "G1". After that a mode line is written where a readable feed changes the mode.
// With R = 7000 the feeds 6999.95 and 7000.05 are rapid and 7000.2 is not. "F500 ;cut" does not
// read as a number, so the mode stays. A "G0" already standing before a rapid move merges with the
// inserted one, since repeated lines without an X or Y word collapse.
INSTANTIATE_TEST_SUITE_P(
    Table, RapidLinearLines,
    ::testing::Values(
        RuleCase{"RapidRunThenFeedRun",
                 lines({"G1 X0 F7000", "G1 X5 F7000", "G1 X6 F500", "G1 X7 F500"}),
                 lines({"G0", "G1 X0 F7000", "G1 X5 F7000", "G1", "G1 X6 F500", "G1 X7 F500"})},
        RuleCase{"FeedFirstStillStartsWithRapidText", lines({"G1 X1 F500", "G1 X2 F500"}),
                 lines({"G0", "G1", "G1 X1 F500", "G1 X2 F500"})},
        RuleCase{"FeedJustAboveRapidCountsAsRapid",
                 lines({"G1 X1 F500", "G1 X2 F7000.05", "G1 X3 F6999.95"}),
                 lines({"G0", "G1", "G1 X1 F500", "G0", "G1 X2 F7000.05", "G1 X3 F6999.95"})},
        RuleCase{"FeedFarAboveRapidIsAFeedMove", lines({"G1 X1 F7000", "G1 X2 F7000.2"}),
                 lines({"G0", "G1 X1 F7000", "G1", "G1 X2 F7000.2"})},
        RuleCase{"LineWithoutFeedKeepsTheMode", lines({"G1 X1 F500", "M3 S100", "G1 X2 F500"}),
                 lines({"G0", "G1", "G1 X1 F500", "M3 S100", "G1 X2 F500"})},
        // A repeated motion line is a period in which the axes stand: it stays. Other repeated
        // lines collapse.
        RuleCase{"EmptyLinesDroppedRepeatedMotionLinesKept",
                 lines({"G1 X1 F500", "", "G1 X1 F500", "G0", "G1 X2 F7000"}),
                 lines({"G0", "G1", "G1 X1 F500", "G1 X1 F500", "G0", "G1 X2 F7000"})},
        RuleCase{"RepeatedCommandsCollapse",
                 lines({"G1 X1 F500", "M8", "M8", "G1 X1 F500", "G1 Z5 F500", "G1 Z5 F500"}),
                 lines({"G0", "G1", "G1 X1 F500", "M8", "G1 X1 F500", "G1 Z5 F500"})},
        RuleCase{"FeedEndsAtTheNextLetter", lines({"G1 F500 X1", "G1 F 7000 X2"}),
                 lines({"G0", "G1", "G1 F500 X1", "G0", "G1 F 7000 X2"})},
        RuleCase{"FeedThatIsNoNumberChangesNothing", lines({"G1 X1 F500 ;cut", "G1 X2 Fabc"}),
                 lines({"G0", "G1 X1 F500 ;cut", "G1 X2 Fabc"})},
        RuleCase{"ExponentFeedReadsAsNumber", lines({"G1 X1 F7e3", "G1 X2 F5e2"}),
                 lines({"G0", "G1 X1 F7e3", "G1", "G1 X2 F5e2"})}));

// With either text missing the rule is off altogether: the empty line stays too, although a
// running rule would drop it.
TEST(RapidLinearLinesRule, NeedsCodeAndBothTexts)
{
    const QString input = lines({"G1 X1 F500", "", "G1 X1 F500"});
    for (const auto& texts : {std::pair<QString, QString>{"", "G1"}, {"G0", ""}}) {
        QString code = input;
        Rules::InsertRapidLinearLines(code, texts.first, texts.second, 7000.0, XY);
        EXPECT_EQ(code, input);
    }
    // A program without text stays empty: the opening "G0" is not written for it.
    QString empty;
    Rules::InsertRapidLinearLines(empty, "G0", "G1", 7000.0, XY);
    EXPECT_TRUE(empty.isEmpty());
}

// The feed goes from 500 to 7000 here, which would switch the mode twice with different texts.
// With equal texts a switch changes nothing for the controller, so one "G1" at the top is enough.
TEST(RapidLinearLinesRule, EqualRapidAndLinearTextsWriteOnlyTheFirstModeLine)
{
    QString code = lines({"G1 X1 F500", "G1 X2 F7000"});
    Rules::InsertRapidLinearLines(code, "G1", "G1", 7000.0, XY);
    EXPECT_EQ(code, lines({"G1", "G1 X1 F500", "G1 X2 F7000"}));
}

// Rule 2.
TEST(PrependRule, PrefixesEveryLineStartingWithG1AndDropsEmptyLines)
{
    // The test is on the first two characters of the line, not on the G word: "G17" begins with
    // "G1" and gets the prefix, while " G1 X3" begins with a blank and does not.
    QString code = lines({"G1 X1", "G0 X2", "", "G17", " G1 X3", "M3"});
    Rules::PrependLinearMoves(code, "/");
    EXPECT_EQ(code, lines({"/G1 X1", "G0 X2", "/G17", " G1 X3", "M3"}));

    // An empty prefix turns the rule off, so the empty line in the middle survives as well.
    const QString untouched = lines({"G1 X1", "", "G1 X2"});
    QString same = untouched;
    Rules::PrependLinearMoves(same, QString());
    EXPECT_EQ(same, untouched);
}

// Rule 3: R = 7000, word "G0".
class RapidMovement : public ::testing::TestWithParam<RuleCase>
{
};

// Runs one row through rule 3 and the reference. The expected texts keep the blank that stood
// before a removed feed, because the rule takes out the feed word and not the space around it.
TEST_P(RapidMovement, ReplacesLinearWordAndRemovesFeedOnRapidLines)
{
    QString code = GetParam().input;
    Rules::ApplyRapidMovement(code, "G0", 7000.0);
    EXPECT_EQ(code.toStdString(), GetParam().expected.toStdString());
    QString reference = GetParam().input;
    ReferenceCodeRules::ApplyRapidMovement(reference, "G0", 7000.0);
    EXPECT_EQ(code, reference);
}

// A G1 or G01 word governs the text up to the next such word, and the feed in that stretch decides
// its kind. In "N10 G17 G01 X1 F500 G1 U2 F7000" the first stretch has feed 500 and stays, the
// second has 7000 and becomes "G0 U2 ". A stretch without a feed is left alone. G10, G17 and G100
// are different words although they begin with G1. Two matching feeds in one stretch both go,
// which leaves two blanks: "G0 X1  ".
INSTANTIATE_TEST_SUITE_P(
    Table, RapidMovement,
    ::testing::Values(
        RuleCase{"RapidLineLeavesTheBlankBeforeTheFeed", "G1 X1 Y2 F7000", "G0 X1 Y2 "},
        RuleCase{"G01AndFeedJustAbove", "G01 X1 F7000.05", "G0 X1 "},
        RuleCase{"FeedJustBelow", "G1 X1 F6999.95", "G0 X1 "},
        RuleCase{"FeedMoveUnchanged", "G1 X1 F500", "G1 X1 F500"},
        RuleCase{"FeedTooFarAboveUnchanged", "G1 X1 F7000.2", "G1 X1 F7000.2"},
        RuleCase{"NegativeFeedNeverMatches", "G1 X1 F-7000", "G1 X1 F-7000"},
        RuleCase{"LineWithoutLinearWordUnchanged", "G0 X1 F7000", "G0 X1 F7000"},
        RuleCase{"G10IsNotALinearMove", "G10 L2 P1 X0 F7000", "G10 L2 P1 X0 F7000"},
        RuleCase{"G100IsNotALinearMove", "G100 X0 F7000", "G100 X0 F7000"},
        RuleCase{"OnlyTheG1WordOfAG17Line", "G17 G1 X1 F7000", "G17 G0 X1 "},
        RuleCase{"EveryFeedWordRemoved", "G1 X1 F7000 F7000", "G0 X1  "},
        RuleCase{"EmptyLinesDropped", lines({"G1 X1 F500", "", "G1 X2 F7000"}),
                 lines({"G1 X1 F500", "G0 X2 "})},
        // Lines of two chains merged side by side: each move keeps its own kind.
        RuleCase{"OtherChainsFeedMoveStays", "G1 X1 F7000 G1 U2 F500", "G0 X1  G1 U2 F500"},
        RuleCase{"OtherChainsRapidOnly", "G1 X1 F500 G1 U2 F7000", "G1 X1 F500 G0 U2 "},
        RuleCase{"BothChainsRapid", "G1 X1 F7000 G1 U2 F7000", "G0 X1  G0 U2 "},
        RuleCase{"MoveWithoutFeedKeepsItsMode", "G1 X1 G1 U2 F7000", "G1 X1 G0 U2 "},
        RuleCase{"PrefixGoesWithTheFirstMove", "N10 G17 G01 X1 F500 G1 U2 F7000",
                 "N10 G17 G01 X1 F500 G0 U2 "}));

// A word that means G1 again, or one too short to be a G word, switches rule 3 off, so the text
// stays as it was, empty line included. RapidMovementApplies must give the same answer as the rule
// itself, hence both are checked for each word.
TEST(RapidMovementRule, FormsOfG1AndOneLetterWordsChangeNothing)
{
    const QString input = lines({"G1 X1 F7000", "", "G1 X2 F7000"});
    for (const char* word : {"G1", "G01", "G001", "G", "", "G+1"}) {
        QString code = input;
        Rules::ApplyRapidMovement(code, word, 7000.0);
        EXPECT_EQ(code, input) << word;
        EXPECT_FALSE(Rules::RapidMovementApplies(word)) << word;
    }
    // The word need not be numeric: "GX" is accepted just as "G0" is.
    for (const char* word : {"G0", "G00", "GX", "G2"})
        EXPECT_TRUE(Rules::RapidMovementApplies(word)) << word;
}

// In a regular expression replacement "\\1" would stand for a captured group. The word comes from
// the configuration and has to appear in the program exactly as written there.
TEST(RapidMovementRule, WordIsWrittenLiterally)
{
    QString code = "G1 X1 F7000";
    Rules::ApplyRapidMovement(code, "G\\1$0", 7000.0);
    EXPECT_EQ(code, "G\\1$0 X1 ");

    // Backslashes, back-references and line feeds alike, in the reference rules too.
    for (const QString word : {"G\\1$0", "G0\\\\\\", "G0\n\\0\\"}) {
        // The second line is a feed move and must stay whole, which shows that a word with a line
        // feed in it affects nothing beyond the place where it is written.
        QString fast = "G1 X1 F7000\nG1 X2 F500", slow = fast;
        Rules::ApplyRapidMovement(fast, word, 7000.0);
        ReferenceCodeRules::ApplyRapidMovement(slow, word, 7000.0);
        EXPECT_EQ(fast, word + " X1 \nG1 X2 F500");
        EXPECT_EQ(slow, fast);
    }
}

// Rule 4: chain letters X and Y unless the case says otherwise.
struct ModalCase
{
    const char* name;
    // One string of axis letters for each chain. An empty list means no chains and switches the
    // rule off, whereas a list holding an empty string is a chain without axes, for which the rule
    // still runs.
    QStringList letters;
    QString input;
    QString expected;
};

// Same purpose as the printer of RuleCase: it puts the case name into the report of a failing row.
std::ostream& operator<<(std::ostream& out, const ModalCase& c)
{
    return out << c.name;
}

class ModalWords : public ::testing::TestWithParam<ModalCase>
{
};

// Runs one row through rule 4 with the letters of that row, then checks the reference against the
// result.
TEST_P(ModalWords, WritesOnlyChangedWordsOfPureMotionLines)
{
    QString code = GetParam().input;
    Rules::SuppressModalWords(code, GetParam().letters);
    EXPECT_EQ(code.toStdString(), GetParam().expected.toStdString());
    QString reference = GetParam().input;
    ReferenceCodeRules::SuppressModalWords(reference, GetParam().letters);
    EXPECT_EQ(code, reference);
}

// The first full motion line becomes the reference, and later lines drop the axis and feed words
// equal to it, while G words stay. After "X1 Y1 F100", the line "X2 Y1 F100" becomes "G1 X2". The
// next, "X2 Y1 F200", moves no axis, so it keeps X2 and gets its new feed: "G1 X2 F200". Then "X3
// Y1 F200" needs just "G1 X3". A line with foreign words or fewer words than the reference is
// written as it stands, and the line after it is written in full, because the reference has to be
// built afresh.
INSTANTIATE_TEST_SUITE_P(
    Table, ModalWords,
    ::testing::Values(
        // A motion line whose axes stand is a period of the program: it keeps its first axis
        // word, so that the controller runs it as a move, and with it its new feed.
        ModalCase{"AFeedChangeWhereTheAxesStandKeepsAMoveAndItsFeed", XY,
                  lines({"G1 X1 Y1 F100", "G1 X2 Y1 F100", "G1 X2 Y1 F200", "G1 X3 Y1 F200"}),
                  lines({"G1 X1 Y1 F100", "G1 X2", "G1 X2 F200", "G1 X3"})},
        ModalCase{"RepeatedMotionLinesKeepTheirFirstAxisWord", XY,
                  lines({"G1 X1 Y1 F100", "G1 X1 Y1 F100", "G1 X1 Y1 F100", "G1 X1 Y2 F100"}),
                  lines({"G1 X1 Y1 F100", "G1 X1", "G1 X1", "G1 Y2"})},
        ModalCase{"AStandingLineKeepsItsPrefix", XY,
                  lines({"N10 G1 X1 Y1 F100", "N20 G1 X1 Y1 F100", "/G1 X1 Y1 F100"}),
                  lines({"N10 G1 X1 Y1 F100", "N20 G1 X1", "/G1 X1"})},
        ModalCase{"AStandingLineKeepsTheFirstAxisWordInPatternOrder",
                  {"XYZCA", "XYW"},
                  lines({"G1 W5 X1 Y1 F100", "G1 W5 X1 Y1 F100"}),
                  lines({"G1 W5 X1 Y1 F100", "G1 X1"})},
        ModalCase{"MLineTrimmedAndNextLineWrittenInFull", XY,
                  lines({"G1 X1 Y1 F100", "G1 X2 Y1 F100", "  M3 S1000 ", "G1 X3 Y1 F100",
                         "G1 X4 Y1 F100"}),
                  lines({"G1 X1 Y1 F100", "G1 X2", "M3 S1000", "G1 X3 Y1 F100", "G1 X4"})},
        ModalCase{"FewerWordsThanTheReferenceStaysAndSoDoesTheNextLine", XY,
                  lines({"G1 X1 Y1 F100", "G1 X2 F100", "G1 X3 Y1 F100", "G1 X4 Y1 F100"}),
                  lines({"G1 X1 Y1 F100", "G1 X2 F100", "G1 X3 Y1 F100", "G1 X4"})},
        ModalCase{"LastLineAfterASkippedLineStays", XY,
                  lines({"G1 X1 Y1 F100", "G1 X2 F100", "G1 X3 Y1 F100"}),
                  lines({"G1 X1 Y1 F100", "G1 X2 F100", "G1 X3 Y1 F100"})},
        ModalCase{"GWordsAreNeverDropped", XY, lines({"G1 X1 Y1", "G1 X1 Y2"}),
                  lines({"G1 X1 Y1", "G1 Y2"})},
        ModalCase{"RepeatedMotionLineKeepsAnAxisWordAndEmptyLinesGo", XY,
                  lines({"G1 X1 Y1 F100", "G1 X1 Y1 F100", "", "G1 X2 Y1 F100"}),
                  lines({"G1 X1 Y1 F100", "G1 X1", "G1 X2 Y1 F100"})},
        ModalCase{"RepeatedCommandsCollapse", XY,
                  lines({"G1 X1 Y1 F100", "M8", "M8", "G1 X2 Y1 F100", "G1 X2 Y1 F100"}),
                  lines({"G1 X1 Y1 F100", "M8", "G1 X2 Y1 F100", "G1 X2"})},
        ModalCase{"WordsWrittenInPatternOrder", XY, lines({"G1 F100 X1 Y1", "G1 F100 Y2 X1"}),
                  lines({"G1 F100 X1 Y1", "G1 Y2"})},
        ModalCase{"SecondChainLettersFollowTheFirst",
                  {"XYZCA", "XYW"},
                  lines({"G1 W5 X1 Y1 F100", "G1 W6 X1 Y1 F100"}),
                  lines({"G1 W5 X1 Y1 F100", "G1 W6"})},
        // The text before the first word (a line number, the prepend text) is kept.
        ModalCase{"LineNumberKept", XY, lines({"N10 G1 X1 Y1 F100", "N20 G1 X2 Y1 F100"}),
                  lines({"N10 G1 X1 Y1 F100", "N20 G1 X2"})},
        ModalCase{"PrependTextKept", XY, lines({"/G1 X1 Y1 F100", "/G1 X2 Y1 F100"}),
                  lines({"/G1 X1 Y1 F100", "/G1 X2"})},
        // Lines with other words are written as they stand, with a fresh reference after them.
        ModalCase{"SpindleSpeedOnAMotionLineKept", XY,
                  lines({"G1 X1 Y1 F100", "G1 X2 Y1 S2000 F100", "G1 X3 Y1 F100", "G1 X4 Y1 F100"}),
                  lines({"G1 X1 Y1 F100", "G1 X2 Y1 S2000 F100", "G1 X3 Y1 F100", "G1 X4"})},
        ModalCase{"CommentKept", XY, lines({"G1 X1 Y1 F100", "G1 X2 Y1 F100 (finish)"}),
                  lines({"G1 X1 Y1 F100", "G1 X2 Y1 F100 (finish)"})},
        ModalCase{"SecondWordOfALetterKept", XY, lines({"G1 X1 Y1 F100", "G1 X2 Y1 X3 F100"}),
                  lines({"G1 X1 Y1 F100", "G1 X2 Y1 X3 F100"})},
        ModalCase{"LinesWithoutWordsAreNeverDeleted", XY,
                  lines({"G1 X1 Y1 F100", "M3", "S1000", "T2", "G1 X2 Y1 F100"}),
                  lines({"G1 X1 Y1 F100", "M3", "S1000", "T2", "G1 X2 Y1 F100"})},
        ModalCase{"CodeWithoutAnyWordIsKept", XY, lines({"%", "O1000", " M3 "}),
                  lines({"%", "O1000", " M3 "})},
        ModalCase{"WithoutAxisLettersAxisWordsAreNotLost",
                  {""},
                  lines({"G1 X1 F100", "G1 X2 F100"}),
                  lines({"G1 X1 F100", "G1 X2 F100"})},
        ModalCase{"WithoutAxisLettersGAndFWordsAreCompared",
                  {""},
                  lines({"G1 F100", "G1 F100 ", "G2 F100"}),
                  lines({"G1 F100", "G1", "G2"})},
        // Where the axes stand the new feed goes on the line itself, whatever the next brings.
        ModalCase{"NextLineKeepsItsOwnFeed", XY,
                  lines({"G1 X1 Y1 F100", "G1 X1 Y1 F200", "G1 X2 Y1 F300"}),
                  lines({"G1 X1 Y1 F100", "G1 X1 F200", "G1 X2 F300"})},
        ModalCase{"NextLineWithTheSameFeedNeedsNone", XY,
                  lines({"G1 X1 Y1 F100", "G1 X1 Y1 F200", "G1 X2 Y1 F200"}),
                  lines({"G1 X1 Y1 F100", "G1 X1 F200", "G1 X2"})},
        ModalCase{"NextLineWithTheOldFeedWritesIt", XY,
                  lines({"G1 X1 Y1 F100", "G1 X1 Y1 F200", "G1 X2 Y1 F100"}),
                  lines({"G1 X1 Y1 F100", "G1 X1 F200", "G1 X2 F100"})},
        ModalCase{"AStandingLineWithoutFeedGetsNone",
                  {"XYZ"},
                  lines({"G1 X1 Y1 F100", "G1 X1 Y1 F200", "G1 X2 Y1 Z5"}),
                  lines({"G1 X1 Y1 F100", "G1 X1 F200", "G1 X2 Z5"})},
        ModalCase{"AFeedAfterAWholeLineIsComparedWithIt", XY,
                  lines({"G1 X1 Y1 F100", "G1 X1 Y1 F200", "M8", "G1 X5 Y5 F300", "G1 X6 Y5 F400"}),
                  lines({"G1 X1 Y1 F100", "G1 X1 F200", "M8", "G1 X5 Y5 F300", "G1 X6 F400"})},
        // A line of no axis word that only changes the feed hands it to the next compared line.
        ModalCase{"HeldFeedOfALineOfNoAxisWordGoesWithTheNextLine", XY,
                  lines({"G1 F100", "G1 F200", "G1 X5"}), lines({"G1 F100", "G1", "G1 X5 F200"})}));

// Without chains the rule does not even tidy up: the repeated words and the empty line remain.
// This differs from a chain with no letters, covered by the rows that pass one empty string.
TEST(ModalWordsRule, NeedsCodeAndChains)
{
    const QString input = lines({"G1 X1 Y1 F100", "G1 X1 Y1 F100", "", "G1 X2 Y1 F100"});
    QString code = input;
    Rules::SuppressModalWords(code, {});
    EXPECT_EQ(code, input);
}

TEST(ModalWordsRule, ExtractLineWordsTakesTheFirstMatchOfEachPatternInPatternOrder)
{
    // The letters of the second chain are added after those of the first, without repeating X and
    // Y, and F closes the list. This order is also the order in which words are extracted.
    const WordPatterns patterns({"XYZCA", "XYW"});
    EXPECT_EQ(patterns.Letters(), "XYZCAWF");
    // The words come out as G, axis letters, F, whatever their order in the line. A G word takes
    // at most three digits, so G1234 gives G123. A number ends at its second point, so X1.25.3
    // gives X1.25, and the later X7 is ignored. "Y-.5" has no digit before the point and yields no
    // word, so Y is absent from the result.
    EXPECT_EQ(ExtractLineWords(patterns, "N5 F-1.5 A3 X1.25.3 G1234 X7 Y-.5 W-2"),
              QStringList({"G123", "X1.25", "A3", "W-2", "F-1.5"}));
    // M, S and T words have no pattern, so a command line yields an empty list.
    EXPECT_EQ(ExtractLineWords(patterns, "M3 S1000 T2"), QStringList());
}

// Rule 5: chain letters X and Y, period 4 ms.
class TimeWords : public ::testing::TestWithParam<RuleCase>
{
};

// Runs one row through rule 5 and the reference. Both get the same period, and the expected texts
// contain it as t0.004.
TEST_P(TimeWords, ReplaceTheFeedOfEveryMotionLineAfterTheFirstOfARun)
{
    QString code = GetParam().input;
    Rules::ApplyAccelerationScheme(code, XY, 4);
    EXPECT_EQ(code.toStdString(), GetParam().expected.toStdString());
    QString reference = GetParam().input;
    ReferenceCodeRules::ApplyAccelerationScheme(reference, XY, 4);
    EXPECT_EQ(code, reference);
}

// A run begins at a line with an X or Y word, and that line keeps its feed. Later lines of the run
// have their feed replaced, as "G1 X3 F300" to "G1 X3 t0.004", or get the time word appended
// directly when they have none, as "G1 X2" to "G1 X2t0.004". The replacement works on the feed's
// text, so "F50" inside a comment changes too. M3, "G1 F200" and "G1 Z2" have no X or Y word and
// end the run. An empty line is dropped without ending it.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeWords,
    ::testing::Values(
        RuleCase{"FirstKeepsFeedOthersGetTimeWord", lines({"G1 X1 F100", "G1 X2", "G1 X3 F300"}),
                 lines({"G1 X1 F100", "G1 X2t0.004", "G1 X3 t0.004"})},
        RuleCase{"LineWithoutAxisWordStartsANewRun",
                 lines({"G1 X1 F100", "M3", "G1 X2 F100", "G1 X3 F100"}),
                 lines({"G1 X1 F100", "M3", "G1 X2 F100", "G1 X3 t0.004"})},
        RuleCase{"FeedOnlyLineBreaksTheRun", lines({"G1 X1 F100", "G1 F200", "G1 X2 F200"}),
                 lines({"G1 X1 F100", "G1 F200", "G1 X2 F200"})},
        RuleCase{"EveryOccurrenceOfTheFeedText", lines({"G1 X1 F100", "G1 Y2 F50 (F50)"}),
                 lines({"G1 X1 F100", "G1 Y2 t0.004 (t0.004)"})},
        // A repeated motion line is a period of its own and takes its time.
        RuleCase{"RepeatedMotionLinesStayAndEmptyLinesGo",
                 lines({"G1 X1 F100", "", "G1 X1 F100", "G1 X2 F-5"}),
                 lines({"G1 X1 F100", "G1 X1 t0.004", "G1 X2 t0.004"})},
        RuleCase{"RepeatedCommandsCollapse", lines({"G1 X1 F100", "M8", "M8", "G1 X2 F100"}),
                 lines({"G1 X1 F100", "M8", "G1 X2 F100"})},
        RuleCase{"OtherLettersAreNoAxisWords", lines({"G1 X1 F100", "G1 Z2 F100"}),
                 lines({"G1 X1 F100", "G1 Z2 F100"})}));

// The argument is in milliseconds: 4 gives 0.004 and 1500 gives 1.500. The decimals are fixed, so
// even a period of zero is written out as t0.000.
TEST(TimeWordsRule, TimeWordIsThePeriodInSecondsWithThreeDecimals)
{
    EXPECT_EQ(Rules::TimeWord(4), "t0.004");
    EXPECT_EQ(Rules::TimeWord(2), "t0.002");
    EXPECT_EQ(Rules::TimeWord(0), "t0.000");
    EXPECT_EQ(Rules::TimeWord(1500), "t1.500");
}

TEST(TimeWordsRule, NeedsCodeAndChainsAndWithoutLettersFindsNoAxisWord)
{
    const QString input = lines({"G1 X1 F100", "", "G1 X2 F100"});
    QString code = input;
    // An empty chain list switches the rule off and leaves the text as it was, so the call after
    // it starts from the same input.
    Rules::ApplyAccelerationScheme(code, {}, 4);
    EXPECT_EQ(code, input);
    // One chain without letters lets the rule run: the empty line goes, but as no axis word can be
    // found, both lines keep their feed.
    Rules::ApplyAccelerationScheme(code, {""}, 4);
    EXPECT_EQ(code, lines({"G1 X1 F100", "G1 X2 F100"}));
}

// The chain of rules with the configuration's regulation.
TEST(CodeRuleChain, AppliesTheRulesInOrderAndTimeWordsOnlyForSchemeZero)
{
    // The regulation has no Prepend, so rule 2 adds nothing here and the other four rules can be
    // followed in the result.
    auto configulation = PostProcessorConfigulation::FromXml(
        R"(<PostProcessor><Regulation Rapid="G0" Linear="G1" RapidMovement="G0"
            AccelerationScheme="0"/><PrePostActions/></PostProcessor>)");
    CodeRuleMachine machine;
    machine.rapidThreshold = 7000;
    machine.interpolationTime = 4;
    // The rules ask for axis letters by chain name. A name this machine does not know gets an
    // empty string, so the expected text depends on the chain being passed through unchanged.
    machine.axisLetters = [](const QString& chain) {
        return chain == "X->Y->Z" ? QString("XYZ") : QString();
    };
    const QString input = lines({"G1 X0 Y0 Z50 F7000", "G1 X10 Y0 Z50 F7000", "G1 X10 Y0 Z5 F500",
                                 "G1 X11 Y0 Z5 F500", "G1 X12 Y0 Z5 F500"});
    QString code = input;
    Rules::ApplyCodeRules(code, *configulation, {"X->Y->Z"}, machine);
    // The order of the rules shows in the text. For the last line, rule 4 drops Y0, Z5 and F500
    // first, so rule 5 finds no feed to replace and appends its word: "G1 X12t0.004". On the
    // second rapid line rule 3 has removed F7000 and left a blank, so the time word follows that
    // blank. The inserted "G1" has no axis word and starts a new run, which is why the line after
    // it keeps F500.
    EXPECT_EQ(code, lines({"G0", "G0 X0 Y0 Z50 ", "G0 X10 Y0 Z50 t0.004", "G1", "G1 X10 Y0 Z5 F500",
                           "G1 X11t0.004", "G1 X12t0.004"}));

    // Changes the same configuration object, so the scheme is the sole difference from the run
    // before. The expected text is the same apart from the missing time words.
    configulation->accelerationScheme = 1;
    code = input;
    Rules::ApplyCodeRules(code, *configulation, {"X->Y->Z"}, machine);
    EXPECT_EQ(code, lines({"G0", "G0 X0 Y0 Z50 ", "G0 X10 Y0 Z50 ", "G1", "G1 X10 Y0 Z5 F500",
                           "G1 X11", "G1 X12"}));
}

// Differential checks: the fast rules against the reference on random programs.
namespace {

// Vocabulary of the random programs. G1 and F7000 are repeated to make rapid moves likely. The
// rest mixes ordinary words with awkward ones: feeds at the edge of the rapid window, numbers with
// two points, letters without a number, a carriage return and a no-break space. That last one is
// given as UTF-8 bytes, so the tokens must be read with fromUtf8.
const char* const Tokens[] = {
    "G1",       "G1",       "G1",     "G0",     "G01",    "G10",  "G17",  "G100",
    "X1",       "X2",       "X-1.5",  "Y1",     "Y2",     "Y0.5", "Z0",   "Z5",
    "C90",      "A-30",     "W3",     "F7000",  "F7000",  "F500", "F200", "F7000.05",
    "F6999.95", "F-1",      "M3",     "M30",    "S1000",  "T2",   "N10",  "(c)",
    ";x",       "/",        "X1.2.3", "t0.004", "F",      "X-",   "\r",   "F 7000",
    "F7e3",     "\xc2\xa0", "G1234",  "G1.5",   "F1.5.2", "G-1"};

// About one line in ten is empty; the others have one to six tokens.
QString randomLine(QRandomGenerator& random)
{
    if (random.bounded(10) == 0)
        return QString();
    QString line;
    const int words = 1 + random.bounded(6);
    for (int i = 0; i < words; ++i) {
        // One time in eight no blank is put between two tokens, which gives glued text such as
        // "X1F500" and checks that the rules find words without relying on separators.
        if (i > 0 && random.bounded(8) != 0)
            line.append(random.bounded(10) == 0 ? QStringLiteral("  ") : QStringLiteral(" "));
        line.append(QString::fromUtf8(Tokens[random.bounded(int(std::size(Tokens)))]));
    }
    return line;
}

// Builds up to 24 lines, or an empty program when the count is zero. No line feed follows the last
// line.
QString randomProgram(QRandomGenerator& random)
{
    QStringList program;
    const int count = random.bounded(25);
    for (int i = 0; i < count; ++i) {
        // Repeats the previous line about one time in four, since independent lines would seldom
        // be equal and the collapsing of repeated lines would go untested. The emptiness check
        // comes first because last() needs an element.
        if (!program.isEmpty() && random.bounded(4) == 0)
            program.append(program.last());
        else
            program.append(randomLine(random));
    }
    return program.join(QLatin1Char('\n'));
}

// Gives zero to two chains, possibly the same one twice. An empty list and a chain without letters
// are different inputs to the rules, and both occur.
QStringList randomLetters(QRandomGenerator& random)
{
    // "FXG" makes F and G axis letters as well, so they clash with the feed word and the G word.
    // Both implementations have to settle that clash alike.
    static const char* const choices[] = {"XYZCA", "XYW", "XY", "", "FXG", "AZ"};
    QStringList letters;
    const int chains = random.bounded(3);
    for (int i = 0; i < chains; ++i)
        letters.append(choices[random.bounded(int(std::size(choices)))]);
    return letters;
}

// A machine whose chain "i" moves the axes letters[i], with the names of its chains.
struct LetteredMachine
{
    CodeRuleMachine machine;
    // Indexes into the letters, written as text: "0", "1".
    QStringList chains;
};

// Wraps plain letter lists as the machine and chain names that the rule chain takes. The threshold
// of 7000 and the 4 ms period must equal the numbers written in referenceRulesInOrder, or the two
// sides would differ for reasons that have nothing to do with the rules.
LetteredMachine letteredMachine(const QStringList& letters)
{
    LetteredMachine m;
    m.machine.rapidThreshold = 7000.0;
    m.machine.interpolationTime = 4;
    // Captures the letters by value, because the function is called after this argument is gone.
    // value() gives an empty string for an index outside the list.
    m.machine.axisLetters = [letters](const QString& chain) { return letters.value(chain.toInt()); };
    for (int i = 0; i < letters.size(); ++i)
        m.chains.append(QString::number(i));
    return m;
}

// The five reference rules one after the other, with the file's words, R = 7000 and a 4 ms period.
QString referenceRulesInOrder(QString code, const PostProcessorConfigulation& configulation,
                              const QStringList& letters)
{
    // Rules 1 to 3 are called whatever the configuration holds, even when it gives no word for
    // them. Rule 5 alone is chosen here, by scheme 0.
    ReferenceCodeRules::InsertRapidLinearLines(code, configulation.rapid, configulation.linear,
                                               7000.0, letters);
    ReferenceCodeRules::PrependLinearMoves(code, configulation.prepend);
    ReferenceCodeRules::ApplyRapidMovement(code, configulation.rapidMovement, 7000.0);
    ReferenceCodeRules::SuppressModalWords(code, letters);
    // Time words come last because they depend on which feed words rule 4 has left in the lines.
    if (configulation.accelerationScheme == 0)
        ReferenceCodeRules::ApplyAccelerationScheme(code, letters, 4);
    return code;
}

} // namespace

TEST(CodeRulesAgainstReference, EveryRuleAgreesOnRandomPrograms)
{
    // A fixed seed makes each run produce the same programs, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 4000; ++round) {
        const QString program = randomProgram(random);
        const QStringList letters = randomLetters(random);
        // With 500 as the threshold the F500 tokens become the rapid moves and the F7000 tokens
        // the feed moves, so the comparison is tried from both sides.
        const double threshold = random.bounded(2) ? 7000.0 : 500.0;
        // Adds the program to the message of any assertion that fails in this round.
        SCOPED_TRACE(program.toStdString());

        QString fast = program, slow = program;
        Rules::InsertRapidLinearLines(fast, "G0", "G1", threshold, letters);
        ReferenceCodeRules::InsertRapidLinearLines(slow, "G0", "G1", threshold, letters);
        ASSERT_EQ(fast, slow) << "rule 1";

        // Each rule starts again from the raw program, so a difference is charged to the rule that
        // made it and not to an earlier one.
        fast = slow = program;
        Rules::PrependLinearMoves(fast, "/");
        ReferenceCodeRules::PrependLinearMoves(slow, "/");
        ASSERT_EQ(fast, slow) << "rule 2";

        fast = slow = program;
        Rules::ApplyRapidMovement(fast, "G0", threshold);
        ReferenceCodeRules::ApplyRapidMovement(slow, "G0", threshold);
        ASSERT_EQ(fast, slow) << "rule 3";

        fast = slow = program;
        Rules::SuppressModalWords(fast, letters);
        ReferenceCodeRules::SuppressModalWords(slow, letters);
        ASSERT_EQ(fast, slow) << "rule 4 " << letters.join(',').toStdString();

        fast = slow = program;
        Rules::ApplyAccelerationScheme(fast, letters, 4);
        ReferenceCodeRules::ApplyAccelerationScheme(slow, letters, 4);
        ASSERT_EQ(fast, slow) << "rule 5 " << letters.join(',').toStdString();
    }
}

TEST(CodeRulesAgainstReference, ChainAgreesWithTheReferenceRulesInOrder)
{
    // The chain hands each line from rule to rule; the result must be that of the rules run one
    // after the other, each over the whole text the one before wrote. A word of the file may hold
    // line feeds (written over several lines, or as a character reference): the rules after it
    // then read the lines the word makes.
    struct Regulation
    {
        const char* xml;
        // Programs tried with this regulation. The first, with all five rules on and no line feeds
        // in its words, gets the largest share.
        int rounds;
    };
    // "&#10;" reaches the configuration as a line feed. The second Linear text therefore brings
    // two motion lines of its own, which rule 4 must compare like lines of the program. The last
    // Prepend turns "G1 X2" into the lines "N1" and "G1 X1 G1 X2", so the rules after it meet a
    // line with two moves that was not in the input.
    const Regulation regulations[] = {
        {R"(<Regulation Rapid="G0" Linear="G1" Prepend="/" RapidMovement="G0"
            AccelerationScheme="0"/>)",
         2000},
        {R"(<Regulation Rapid="G0" Linear="G1&#10;G1 X16 Y5 F1000&#10;G1 X18 Y5 F1000"
            AccelerationScheme="1"/>)",
         500},
        {R"(<Regulation Rapid="G0&#10;&#10;G90" Linear="G1" Prepend="/&#10;"
            RapidMovement="G0&#10;M8" AccelerationScheme="0"/>)",
         500},
        {R"(<Regulation Rapid="G0" Linear="G1" Prepend="N1&#10;G1 X1 " AccelerationScheme="0"/>)",
         500},
    };
    QRandomGenerator random(99);
    for (const Regulation& regulation : regulations) {
        // The regulation is parsed once and shared by its rounds. The rules and the reference both
        // read their words from this object.
        const auto configulation = PostProcessorConfigulation::FromXml(
            QByteArray("<P>") + regulation.xml + "<PrePostActions/></P>");
        for (int round = 0; round < regulation.rounds; ++round) {
            const QString program = randomProgram(random);
            const QStringList letters = randomLetters(random);
            const LetteredMachine m = letteredMachine(letters);

            QString fast = program;
            Rules::ApplyCodeRules(fast, *configulation, m.chains, m.machine);
            // The reference takes the original program and the letters themselves, while the chain
            // reaches the letters through the chain names of the machine.
            ASSERT_EQ(fast, referenceRulesInOrder(program, *configulation, letters))
                << regulation.xml << "\n"
                << program.toStdString();
        }
    }
}

TEST(CodeRulesAgainstReference, WordScannerEqualsTheRegularExpressions)
{
    QRandomGenerator random(77);
    // Limited to letters that can start a word, some that cannot, digits, signs, points, brackets
    // and blanks. Drawing single characters from this set yields broken numbers far more often
    // than the token list does.
    const QString alphabet = QStringLiteral("GXYZCAFWMS0123456789.- ()t");
    for (int round = 0; round < 20000; ++round) {
        QString line;
        const int length = random.bounded(30);
        for (int i = 0; i < length; ++i)
            line.append(alphabet[random.bounded(alphabet.size())]);
        const QStringList letters = randomLetters(random);
        // The patterns are built anew for every line, so the merging of chain letters into
        // patterns is compared along with the scanning.
        ASSERT_EQ(ExtractLineWords(WordPatterns(letters), line),
                  ReferenceCodeRules::ExtractLineWords(letters, line))
            << line.toStdString() << " / " << letters.join(',').toStdString();
    }
}

TEST(CodeRulesAgainstReference, FeedNumbersReadLikeQt)
{
    // Rule 1 reads feeds through its own fast path; every odd form must read as Qt reads it.
    QRandomGenerator random(5);
    const QString alphabet = QStringLiteral("0123456789.-+e ");
    for (int round = 0; round < 20000; ++round) {
        QString feed;
        const int length = 1 + random.bounded(8);
        for (int i = 0; i < length; ++i)
            feed.append(alphabet[random.bounded(alphabet.size())]);
        // The first line puts the mode on linear, the second carries the random feed, and the
        // third has a feed far from the threshold used below.
        const QString program = "G1 X1 F500\nG1 X2 F" + feed + "\nG1 X3 F7000";
        QString fast = program, slow = program;
        // The threshold of 0.5 lies within reach of short random numbers. A feed such as "5e-1" is
        // rapid and brings "G0" before the second line and "G1" before the third. A feed that is
        // no number, or reads as something far from 0.5, brings neither, so a wrong reading near
        // the threshold shows up as a mode line too many or too few.
        Rules::InsertRapidLinearLines(fast, "G0", "G1", 0.5, XY);
        ReferenceCodeRules::InsertRapidLinearLines(slow, "G0", "G1", 0.5, XY);
        ASSERT_EQ(fast, slow) << feed.toStdString();
    }
}

// The rules run side by side line by line, so every choice of rules must give what the rules give
// one after the other, the first of them reading the raw program (empty lines included). A long
// program read from pieces that cut its lines anywhere gives the same text, written after what
// the text held before.
TEST(CodeRulesAgainstReference, EveryChoiceOfRulesAgreesWholeOrInPieces)
{
    struct Choice
    {
        const char* regulation;
        // State which reference rules to run and have to be kept in step with the regulation
        // beside them by hand. Rule 4 has no flag because it runs for every choice.
        bool rapidLinear, prepend, rapidMovement, acceleration;
    };
    // The last choice gives the same text for rapid and linear, so rule 1 writes its opening line
    // and no later switches, and rule 3 then works on that output.
    const Choice choices[] = {
        {R"(<Regulation AccelerationScheme="1"/>)", false, false, false, false},
        {R"(<Regulation RapidMovement="G0" AccelerationScheme="1"/>)", false, false, true, false},
        {R"(<Regulation Prepend="/" AccelerationScheme="0"/>)", false, true, false, true},
        {R"(<Regulation Rapid="G0" Linear="G1" AccelerationScheme="1"/>)", true, false, false,
         false},
        {R"(<Regulation Rapid="G0" Linear="G0" RapidMovement="G00" AccelerationScheme="0"/>)",
         true, false, true, true},
    };
    QRandomGenerator random(4711);
    for (const Choice& choice : choices) {
        const auto configulation = PostProcessorConfigulation::FromXml(
            QByteArray("<P>") + choice.regulation + "<PrePostActions/></P>");
        const QString rapid = configulation->rapid, linear = configulation->linear;
        for (int round = 0; round < 6; ++round) {
            QString program;
            // Grows the program to at least three times SharedPiece, so that it is long enough to
            // be cut up below. A line feed is added even when the random program is empty, so the
            // loop ends. One time in three a second one makes an empty line at the seam.
            while (program.size() < 3 * ProgramPieces::SharedPiece)
                program += randomProgram(random) + (random.bounded(3) ? "\n" : "\n\n");
            // The last round has no chains for certain, which checks that rules 4 and 5 leave the
            // text alone while the others still run.
            const QStringList letters = round == 5 ? QStringList() : randomLetters(random);
            const LetteredMachine m = letteredMachine(letters);
            const CodeRuleMachine& machine = m.machine;
            const QStringList& chains = m.chains;

            QString slow = program;
            // The flags decide which rules run, so a rule that is switched off does not touch the
            // text here, not even to drop empty lines.
            if (choice.rapidLinear)
                ReferenceCodeRules::InsertRapidLinearLines(slow, rapid, linear, 7000.0, letters);
            if (choice.prepend)
                ReferenceCodeRules::PrependLinearMoves(slow, "/");
            if (choice.rapidMovement)
                ReferenceCodeRules::ApplyRapidMovement(slow, configulation->rapidMovement, 7000.0);
            ReferenceCodeRules::SuppressModalWords(slow, letters);
            if (choice.acceleration)
                ReferenceCodeRules::ApplyAccelerationScheme(slow, letters, 4);

            QString whole = program;
            Rules::ApplyCodeRules(whole, *configulation, chains, machine);
            ASSERT_EQ(whole, slow) << choice.regulation << " round " << round;

            // Three long pieces cut inside lines, with short ones between them.
            const int first = int(random.bounded(program.size() / 3));
            // The first cut lies in the first third of the program and the second between the half
            // and three quarters, so the middle piece is at least about a sixth of the whole and
            // its length below stays positive.
            const int second = program.size() / 2 + int(random.bounded(program.size() / 4));
            ProgramPieces pieces;
            pieces.Append(program.left(first));
            // Five characters are shorter than many lines, so a single line can be spread over
            // three of the appended pieces.
            pieces.Append(program.mid(first, 5));
            pieces.Append(program.mid(first + 5, second - first - 5));
            pieces.Append(program.mid(second));
            // The cuts must lose and repeat nothing; otherwise a difference further down would say
            // nothing about the rules.
            ASSERT_EQ(pieces.Joined(), program);
            // Makes sure the text really is held in more than one piece. With a single piece the
            // check below would merely repeat the run over the whole program.
            ASSERT_GE(pieces.Pieces().size(), 2u);
            // Text that is there beforehand must come through unchanged and must not count as a
            // line before the program, for instance as something its first line could repeat.
            QString text = QStringLiteral("%\n");
            Rules::AppendWithCodeRules(pieces, *configulation, chains, machine, text);
            ASSERT_EQ(text, "%\n" + slow) << choice.regulation << " round " << round;
        }
    }
}
