// The machine-state planner on items whose code is given and a machine with four spindles (a tool
// changer, a coaxial pair, a plain spindle): where spindles start, are checked and stop, the
// pre-launch of the next spindle, tool changes with their moves, curve items between items, and
// the faults it guards against. The time optimisation is replaced by a marker of the text it was
// given, so every program is compared line by line.
#include "AuxiliaryAxis.h"
#include "LogCapture.h"
#include "PlannerTestSupport.h"
#include "QtPrinters.h"
#include "readConfig.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <deque>
#include <vector>

using VESK::machineStatePreprocessing;

namespace {

const QString kHome = QStringLiteral("G1 X0 Y0 Z500 C0 A0 F7000");
// An item's code that ends at depth, and the top of its lead-out.
const QString depth = QStringLiteral("G1 X5 Y5 Z-10 C0 A0 F7000");
const QString up = QStringLiteral("G1 X5 Y5 Z50 C0 A0 F7000");

class Planner : public ::testing::Test
{
protected:
    PlainItem* Item(const QString& tag, const ToolData* tool, double rpm, int lines = 2)
    {
        owned.push_back(std::make_unique<PlainItem>(tag, tool, rpm, lines));
        return owned.back().get();
    }

    QString Plan(machineStatePreprocessing& planner, const QVector<VESK::PostProcessorItem*>& items,
                 const machineStatePreprocessing::KeptTools& kept = {},
                 const QString& chain = QString::fromLatin1(PlannerMachine::kChain))
    {
        return planner.Preprocess(header, "tail", chain, preAction, postAction, entry, exit, items,
                                  kept, nullptr);
    }

    // A motion line of the chain X->Y->Z->C->A at the rapid feed.
    static QString Line(double x, double y, double z, double c = 0, double a = 0)
    {
        return QString("G1 X%1 Y%2 Z%3 C%4 A%5 F7000").arg(x).arg(y).arg(z).arg(c).arg(a);
    }

    // A run of items on T4 at 8000 rpm from the first item "a" on: its start, the approach, the
    // body given, the stop, and the way from the exit given to the tail (with pre-launch the
    // pre-action and post-action around it).
    static QStringList RunOnT4(bool preLaunch, const QStringList& body, const QString& exit)
    {
        const QString to = preLaunch ? "TOs" : "TO";
        QStringList run = preLaunch ? QStringList{"pre"} : QStringList{};
        run += Ten("M33 S8000") + QStringList{"G4 P2", to + "[head|in a]"} + body + Ten("M35");
        if (preLaunch)
            run += "post";
        return run + QStringList{to + "[" + exit + "|tail]"};
    }

    static QStringList LinesOf(const QString& program)
    {
        return program.split('\n', Qt::SkipEmptyParts);
    }

    PlannerMachine machine;
    Tools tools;
    std::deque<std::unique_ptr<PlainItem>> owned;
    QString preAction = "pre\n";
    QString postAction = "post\n";
    QString header = "head";
    VESK::AxisStages entry;
    VESK::AxisStages exit;
};

TEST_F(Planner, NoCheckedItemGivesNothing)
{
    PlainItem* unchecked = Item("a", tools.Get(4, 1), 8000);
    unchecked->checked = false;
    for (bool preLaunch : {true, false}) {
        EXPECT_EQ(Plan(*MarkedPlanner(preLaunch), {}), "");
        EXPECT_EQ(Plan(*MarkedPlanner(preLaunch), {unchecked}), "");
    }
}

TEST_F(Planner, OneItemWithPreLaunchStartsWaitsCutsStopsAndLeaves)
{
    PlainItem* a = Item("a", tools.Get(4, 1), 8000);
    EXPECT_EQ(Plan(*MarkedPlanner(true), {a}),
              Program(QStringList{"pre"} + Ten("M33 S8000") +
                      QStringList{"G4 P2", "TOs[head|in a]", "cut a 1", "cut a 2"} + Ten("M35") +
                      QStringList{"post", "TOs[out a|tail]"}));
}

TEST_F(Planner, OneItemWithoutPreLaunchHasNoActionsAroundIt)
{
    PlainItem* a = Item("a", tools.Get(4, 1), 8000);
    EXPECT_EQ(Plan(*MarkedPlanner(false), {a}),
              Program(Ten("M33 S8000") +
                      QStringList{"G4 P2", "TO[head|in a]", "cut a 1", "cut a 2"} + Ten("M35") +
                      QStringList{"TO[out a|tail]"}));
}

TEST_F(Planner, TheSameSpindleToolAndSpeedRunOnWithoutStopOrStart)
{
    const ToolData* tool = tools.Get(4, 1);
    PlainItem* a = Item("a", tool, 8000);
    PlainItem* b = Item("b", tool, 8000);
    EXPECT_EQ(Plan(*MarkedPlanner(false), {a, b}),
              Program(Ten("M33 S8000") +
                      QStringList{"G4 P2", "TO[head|in a]", "cut a 1", "cut a 2", "TO[out a|in b]",
                                  "cut b 1", "cut b 2"} +
                      Ten("M35") + QStringList{"TO[out b|tail]"}));
}

TEST_F(Planner, ASpeedChangeAboveTheJumpWaitsTenDwellsAfterTheStart)
{
    struct Case
    {
        double second;
        bool dwells;
    };
    for (const Case& c :
         {Case{12000, true}, Case{11002, true}, Case{11001, false}, Case{1000.05, false}}) {
        SCOPED_TRACE(c.second);
        const ToolData* tool = tools.Get(4, 1);
        PlainItem* a = Item("a", tool, 1000);
        PlainItem* b = Item("b", tool, c.second);
        const QStringList lines = LinesOf(Plan(*MarkedPlanner(false), {a, b}));
        const int cutEnd = lines.indexOf("cut a 2");
        const int next = lines.indexOf("TO[out a|in b]");
        QStringList between = lines.mid(cutEnd + 1, next - cutEnd - 1);
        if (c.second == 1000.05) { // within 0.1: no new start at all
            EXPECT_TRUE(between.isEmpty()) << between.join(" / ").toStdString();
            continue;
        }
        QStringList expected = Ten("M33 S" + QString::number(c.second, 'g', 6));
        if (c.dwells)
            expected += Ten("G4 P2");
        expected += "G4 P2"; // the dwell after every start of a later item
        EXPECT_EQ(between, expected);
    }
}

TEST_F(Planner, CommandsHoldTheSpeedAndTheToolNumberInPlaceOfTheirHash)
{
    PlainItem* a = Item("a", tools.Get(1, 7), 2500);
    const QStringList lines = LinesOf(Plan(*MarkedPlanner(true), {a}));
    EXPECT_EQ(lines.count("M6 T7"), 10);
    EXPECT_EQ(lines.count("M3 S2500"), 10);
    // The check command after the start and again before the cut, with the speed.
    EXPECT_EQ(lines.count("M19 S2500"), 20);
    EXPECT_FALSE(lines.join('\n').contains('#'));
}

// A controller takes the direction from the start command and the speed as a positive S; the
// code-line player reads the signed speed of the start command itself.
TEST_F(Planner, ACounterClockwiseSpeedIsWrittenToAFileAsTheCounterClockwiseStart)
{
    PlainItem* a = Item("a", tools.Get(1, 7), -3000);
    for (bool preLaunch : {true, false}) {
        SCOPED_TRACE(preLaunch);
        auto file = MarkedPlanner(preLaunch);
        file->SetWritingFile(true);
        const QStringList lines = LinesOf(Plan(*file, {a}));
        EXPECT_EQ(lines.count("M4 S3000"), 10);
        EXPECT_GE(lines.count("M19 S3000"), 10);
        EXPECT_TRUE(lines.filter("S-").isEmpty()) << lines.filter("S-").join(" / ").toStdString();
        EXPECT_TRUE(file->UnwritableSpeeds().empty());
        const QStringList played = LinesOf(Plan(*MarkedPlanner(preLaunch), {a}));
        EXPECT_EQ(played.count("M3 S-3000"), 10);
    }
}

TEST_F(Planner, TheCounterClockwiseStartTurnsTheSpindleWordOnly)
{
    struct Case
    {
        QString start;
        QString turned;
    };
    for (const Case& c : {Case{"M3 S#", "M4 S#"}, Case{"M03 S#", "M04 S#"}, Case{"M4 S#", "M3 S#"},
                          Case{"S# M3", "S# M4"}, Case{"M8 M3 S#", "M8 M4 S#"}, Case{"M13 S#", ""},
                          Case{"M30 S#", ""}, Case{"S#", ""}}) {
        EXPECT_EQ(machineStatePreprocessing::CounterClockwiseStart(c.start), c.turned)
            << c.start.toStdString();
    }
}

// No negative S reaches a file: a spindle without a counter-clockwise start (a start whose M word
// has no known reverse, or a spindle that may not turn in reverse) is reported instead.
TEST_F(Planner, ACounterClockwiseSpeedWithoutACounterClockwiseStartIsReported)
{
    struct Case
    {
        int spindle;
        bool reversible;
    };
    for (const Case& c : {Case{2, true}, Case{1, false}}) {
        SCOPED_TRACE(c.spindle);
        QString xml = QString::fromUtf8(PlannerMachine::Xml().Bytes());
        if (!c.reversible)
            xml.replace("<reverseString>true</reverseString>",
                        "<reverseString>false</reverseString>");
        ConfigReader config;
        config.SetConfigContent(xml.toUtf8(), "reverse.xml");
        machineStatePreprocessing planner(config);
        machineStatePreprocessing::Settings settings;
        planner.SetSettings(&settings);
        planner.SetTimeOptimizer([](const QString& code, const QString&,
                                    const std::shared_ptr<AuxiliaryAxis>&,
                                    bool smoothing) { return MarkedTimeOptimal(code, smoothing); });
        planner.SetWritingFile(true);
        PlainItem* a = Item("a", tools.Get(c.spindle, 1), -4000);
        LogCapture log;
        Plan(planner, {a});
        ASSERT_FALSE(planner.UnwritableSpeeds().empty());
        EXPECT_EQ(planner.UnwritableSpeeds().front().spindle, QString("T%1").arg(c.spindle));
        EXPECT_EQ(planner.UnwritableSpeeds().front().speed, -4000);
        EXPECT_TRUE(log.ContainsWarning("cannot be started counter-clockwise"));
    }
}

TEST_F(Planner, TheNextSpindleStartsThePreLaunchTimeBeforeTheItemsEnd)
{
    // 10 s at 2 ms a line: 5000 lines before the end of the item's code.
    struct Case
    {
        int lines;
        int before; // the index of the line the start goes before
    };
    for (const Case& c :
         {Case{6000, 1000}, Case{5001, 1}, Case{5000, 0}, Case{4999, 4999}, Case{10, 10}}) {
        SCOPED_TRACE(c.lines);
        PlainItem* a = Item("a", tools.Get(4, 1), 8000, c.lines);
        PlainItem* b = Item("b", tools.Get(2, 1), 9000);
        const QStringList lines = LinesOf(Plan(*MarkedPlanner(true, 10), {a, b}));
        const int first = lines.indexOf("TOs[head|in a]") + 1;
        ASSERT_GE(first, 0);
        const QStringList block = Ten("M13 S9000") + Ten("M16");
        const int start = lines.indexOf("M13 S9000");
        EXPECT_EQ(start, first + c.before);
        EXPECT_EQ(lines.mid(start, block.size()), block);
        if (c.before < c.lines) {
            EXPECT_EQ(lines.at(start + block.size()), QString("cut a %1").arg(c.before + 1));
        }
        // b's spindle runs already: no second start, only its check before its cut.
        EXPECT_EQ(lines.count("M13 S9000"), 10);
        EXPECT_EQ(lines.count("M16"), 20);
        owned.clear();
    }
}

TEST_F(Planner, InsertPreLaunchPlacesTheBlockByTimeFloorsAndClamps)
{
    struct Case
    {
        double seconds;
        QString code;
        QString expected;
    };
    const QString ten = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\n";
    const QString block = "B1\nB2\n";
    for (const Case& c :
         {Case{0.003, ten, "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nB1\nB2\nl9\nl10\n"}, // 8.5 -> 8
          Case{-5, ten, ten + block},                                            // clamped to 0 s
          Case{0, ten, ten + block},
          Case{0.02, ten, block + ten},  // exactly the code's time: before the first line
          Case{0.021, ten, ten + block}, // longer than the code: after the last line
          Case{0.002, "l1\n\nl2\n", "l1\nB1\nB2\nl2\n"}, Case{0.002, "", block}}) {
        SCOPED_TRACE(c.seconds);
        auto planner = MarkedPlanner(true, c.seconds);
        Plan(*planner, {}); // takes the settings
        EXPECT_EQ(planner->InsertPreLaunch(c.code, block), c.expected);
    }
}

TEST_F(Planner, WithoutAnInterpolationPeriodTheNextSpindleStartsAfterTheItem)
{
    ConfigReader zeroPeriod;
    zeroPeriod.SetConfigContent(PlannerMachine::Xml("0").Bytes(), "zero.xml");
    machineStatePreprocessing zero(zeroPeriod);
    machineStatePreprocessing::Settings settings;
    settings.preLaunch = true;
    settings.preLaunchTime = 1;
    zero.SetSettings(&settings);
    zero.SetTimeOptimizer([](const QString&, const QString&, const std::shared_ptr<AuxiliaryAxis>&,
                             bool) { return QString(); });
    zero.Preprocess("", "", PlannerMachine::kChain, "", "", {}, {}, {}, {}, nullptr);
    LogCapture log;
    EXPECT_EQ(zero.InsertPreLaunch("l1\nl2\n", "B\n"), "l1\nl2\nB\n");
    EXPECT_TRUE(log.ContainsWarning("interpolation period is 0"));
}

TEST_F(Planner, AtMostTwoSpindlesRunACoaxialPairCountedOnce)
{
    const ToolData* plain = tools.Get(4, 1);
    const ToolData* coaxial = tools.Get(2, 1);
    // a keeps T4 turning through the short b for c; T4 and the pair T2/T3 are two: c's new speed
    // is not started early and waits until b is done.
    {
        PlainItem* a = Item("a", plain, 8000, 150001);
        PlainItem* b = Item("b", coaxial, 9000);
        PlainItem* c = Item("c", plain, 10000);
        const QStringList lines = LinesOf(Plan(*MarkedPlanner(true), {a, b, c}));
        EXPECT_EQ(lines.count("M13 S9000"), 10); // b started early during a
        EXPECT_LT(lines.indexOf("M13 S9000"), lines.indexOf("M35"));
        EXPECT_EQ(lines.count("M33 S10000"), 10);
        EXPECT_GT(lines.indexOf("M33 S10000"), lines.indexOf("M15"));
        EXPECT_EQ(lines.indexOf("M35"), lines.lastIndexOf("M35") - 9); // stopped once, at the end
    }
    // With T4 stopped after the long a, only the pair runs during b: c's spindle starts early.
    {
        PlainItem* a = Item("a", plain, 8000, 150001);
        PlainItem* b = Item("b", coaxial, 9000, 150001);
        PlainItem* c = Item("c", plain, 10000);
        const QStringList lines = LinesOf(Plan(*MarkedPlanner(true), {a, b, c}));
        EXPECT_EQ(lines.count("M33 S10000"), 10);
        EXPECT_EQ(lines.indexOf("M33 S10000"), lines.indexOf("cut b 150001") + 1);
        EXPECT_LT(lines.indexOf("M33 S10000"), lines.indexOf("M15"));
    }
}

TEST_F(Planner, ASpindleWaitsThroughAShortItemOnAnotherSpindle)
{
    // b at 150000 lines is 300000 ms: short; one line more and a's spindle stops after a.
    for (int bLines : {150000, 150001}) {
        SCOPED_TRACE(bLines);
        const ToolData* tool = tools.Get(4, 1);
        PlainItem* a = Item("a", tool, 8000);
        PlainItem* b = Item("b", tools.Get(2, 1), 9000, bLines);
        PlainItem* c = Item("c", tool, 8000);
        const QStringList lines = LinesOf(Plan(*MarkedPlanner(false), {a, b, c}));
        const bool stopped = lines.indexOf("M35") < lines.indexOf("TO[out a|in b]");
        EXPECT_EQ(stopped, bLines > 150000);
        EXPECT_EQ(lines.count("M33 S8000"), stopped ? 20 : 10);
    }
}

TEST_F(Planner, AToolChangeStopsEverySpindle)
{
    const ToolData* side = tools.Get(2, 1);
    PlainItem* a = Item("a", side, 1000);
    PlainItem* b = Item("b", tools.Get(1, 3), 2000);
    PlainItem* c = Item("c", side, 1000);
    PlainItem* d = Item("d", tools.Get(1, 5), 2000);
    PlainItem* e = Item("e", side, 1000);
    const QStringList t2Start = Ten("M13 S1000") + Ten("M16");
    const QStringList t1Start = Ten("M3 S2000") + Ten("M19 S2000");
    EXPECT_EQ(
        Plan(*MarkedPlanner(false), {a, b, c, d, e}),
        Program(Ten("M6 T3") + t2Start +
                QStringList{"G4 P2", "TO[head|in a]", "cut a 1", "cut a 2"} + t1Start +
                QStringList{"G4 P2", "TO[out a|in b]", "cut b 1", "cut b 2"} + Ten("M5") +
                QStringList{"TO[out b|in c]", "cut c 1", "cut c 2", "TO[out c|" + kHome + "]"} +
                Ten("M6 T5") + t1Start +
                QStringList{"G4 P2", "TO[" + kHome + "|in d]", "cut d 1", "cut d 2"} + Ten("M5") +
                // T2 turned on through c and d, but the tool change stopped it: started again.
                t2Start + QStringList{"G4 P2", "TO[out d|in e]", "cut e 1", "cut e 2"} +
                Ten("M15") + QStringList{"TO[out e|tail]"}));
}

// A spindle kept turning through a short item for the item after it is stopped all the same when
// that short item changes the tool on it: no tool is changed in a turning spindle.
TEST_F(Planner, ASpindleIsStoppedBeforeAToolChangeOnItEvenWhenAnItemAfterNeedsItAgain)
{
    for (bool preLaunch : {true, false}) {
        SCOPED_TRACE(preLaunch);
        const ToolData* rougher = tools.Get(1, 3);
        PlainItem* a = Item("a", rougher, 1000);
        PlainItem* b = Item("b", tools.Get(1, 5), 1000); // short: two lines
        PlainItem* c = Item("c", rougher, 1000);
        const QStringList lines = LinesOf(Plan(*MarkedPlanner(preLaunch), {a, b, c}));
        const int change = lines.indexOf("M6 T5");
        ASSERT_GT(change, 0);
        const int stop = lines.lastIndexOf("M5", change);
        EXPECT_GT(stop, lines.indexOf("cut a 2"));
        EXPECT_EQ(lines.mid(stop - 9, 10), Ten("M5"));
        owned.clear();
    }
}

// The next item's spindle is started early only when it is another spindle: an item on the same
// spindle with another tool number (a spindle without tool changer) at another speed is started
// after the cut, not in the middle of it.
TEST_F(Planner, APreStartNeverChangesTheSpeedOfTheSpindleStillCutting)
{
    PlainItem* a = Item("a", tools.Get(4, 1), 8000, 6000);
    PlainItem* b = Item("b", tools.Get(4, 2), 9000);
    const QStringList lines = LinesOf(Plan(*MarkedPlanner(true, 10), {a, b}));
    const int start = lines.indexOf("M33 S9000");
    ASSERT_GT(start, 0);
    EXPECT_GT(start, lines.indexOf("cut a 6000"));
    EXPECT_GT(start, lines.indexOf("M35"));
    EXPECT_EQ(lines.count("M33 S9000"), 10);
}

// A tool change between two items never moves the head diagonally through the work area: the
// way out raises it first (the exit stages) and the way in lowers it last (the entry stages),
// without stages in the post-processor file too. Without pre-launch the tool is changed at the
// home line, with pre-launch straight above the exit at the home height.
TEST_F(Planner, AToolChangeLeavesUpFirstAndArrivesDownLast)
{
    const QString out = Line(5, 5, -20);
    const QString in = Line(9, 8, -10, 1, 2);
    struct Case
    {
        bool preLaunch;
        bool stages; // the shipped file's 3;4->5;1->2 and 4->5;1->2;3, or none
        QString exit;
        QString approach;
    };
    const std::vector<Case> cases = {
        {false, true, "TO[" + out + "|" + Line(5, 5, 500) + "|" + kHome + "]",
         "TO[" + kHome + "|" + Line(0, 0, 500, 1, 2) + "|" + Line(9, 8, 500, 1, 2) + "|" + in +
             "|in b]"},
        {false, false, "TO[" + out + "|" + Line(5, 5, 500) + "|" + kHome + "]",
         "TO[" + kHome + "|" + Line(9, 8, 500, 1, 2) + "|" + in + "|in b]"},
        {true, true, "TO[" + out + "|" + Line(5, 5, 500) + "]",
         "TO[" + Line(5, 5, 500) + "|" + Line(5, 5, 500, 1, 2) + "|" + Line(9, 8, 500, 1, 2) + "|" +
             in + "|in b]"},
        {true, false, "TO[" + out + "|" + Line(5, 5, 500) + "]",
         "TO[" + Line(5, 5, 500) + "|" + Line(9, 8, 500, 1, 2) + "|" + in + "|in b]"},
    };
    preAction.clear();
    postAction.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preLaunch ? "pre-launch" : "without") +
                     (c.stages ? ", stages" : ", no stages"));
        entry = c.stages ? VESK::AxisStages{{4, 5}, {1, 2}, {3}} : VESK::AxisStages{};
        exit = c.stages ? VESK::AxisStages{{3}, {4, 5}, {1, 2}} : VESK::AxisStages{};
        PlainItem* a = Item("a", tools.Get(1, 3), 1000);
        a->leadOut = "out a\n" + out;
        PlainItem* b = Item("b", tools.Get(1, 5), 1500);
        b->leadIn = in + "\nin b";
        const QStringList lines = LinesOf(Plan(*MarkedPlanner(c.preLaunch), {a, b}));
        const int stop = lines.indexOf("M5");
        ASSERT_GT(stop, 0);
        EXPECT_EQ(lines.at(stop - 1), "TO[out a|" + out + "]"); // out of the material first
        EXPECT_EQ(lines.at(stop + 10), c.exit);
        EXPECT_EQ(lines.mid(stop + 11, 10), Ten("M6 T5"));
        const int approach = lines.indexOf("G4 P2", stop) + 1;
        ASSERT_GT(approach, stop);
        EXPECT_EQ(lines.at(approach), c.approach);
        owned.clear();
    }
}
// The first item after a tool change at the start is reached from the group's header by the
// entry stages, whatever its lead-in does: its lines are not raised one by one, which dropped the
// tool diagonally from the last raised line to the first.
TEST_F(Planner, AfterAToolChangeAtTheStartTheFirstItemIsReachedByTheEntryStages)
{
    PlainItem* a = Item("a", tools.Get(1, 3), 1000);
    a->leadIn = Line(1, 1, 300) + "\n" + Line(1, 1, 250) + "\n" + Line(1, 60, 250);
    header = kHome;
    for (bool preLaunch : {false, true}) {
        SCOPED_TRACE(preLaunch);
        const QStringList lines = LinesOf(Plan(*MarkedPlanner(preLaunch), {a}));
        EXPECT_TRUE(lines.contains("TO[" + kHome + "|" + Line(1, 1, 500) + "|" + Line(1, 1, 300) +
                                   "|" + Line(1, 1, 250) + "|" + Line(1, 60, 250) + "]"))
            << lines.join("\n").toStdString();
    }
}
// The ways of a marked plan, each as the lines handed to one time optimisation.
QList<QStringList> Ways(const QString& program)
{
    static const QRegularExpression marker(QStringLiteral("^TOs?\\[(.*)\\]$"));
    QList<QStringList> ways;
    for (const QString& line : program.split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = marker.match(line);
        if (match.hasMatch())
            ways.append(match.captured(1).split('|'));
    }
    return ways;
}

// The lines of a way that move X, Y, C or A while W, before or after the line, is below its
// home 0 (a line without a W word keeps the one before; the first stands at 0).
QStringList SidewaysWithWDown(const QStringList& way)
{
    static const QRegularExpression word(QStringLiteral("([XYCAW])(-?\\d+(\\.\\d+)?)"));
    QMap<QChar, double> before;
    QStringList found;
    for (const QString& line : way) {
        QMap<QChar, double> after = before;
        for (auto it = word.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            after.insert(match.captured(1).at(0), match.captured(2).toDouble());
        }
        bool sideways = false;
        for (const QChar letter : {'X', 'Y', 'C', 'A'})
            sideways = sideways || (before.contains(letter) &&
                                    std::fabs(after.value(letter) - before.value(letter)) > 1e-9);
        if (sideways && (before.value('W') < -1e-9 || after.value('W') < -1e-9))
            found << line;
        before = after;
    }
    return found;
}

// The twin-spindle machine's drilling unit: its depth axis W is the top item's auxiliary axis,
// home 0 at the top, -300 at the bottom. The head's items hold it where the record starts it (the
// bottom) and the drilling group's header names none, so the unit travelled to its holes at the
// bottom of its travel, far below their clearance, through the clamps beside the part, and the
// head's approach lowered it before anything else moved. On every way to and from a tool change
// and a group's end W goes home first and comes to its item's place last, in both planners.
TEST_F(Planner, TheAuxiliaryAxisIsHomeOnEveryWayAndComesDownLast)
{
    auto auxiliary = std::make_shared<AuxiliaryAxis>();
    ASSERT_TRUE(
        auxiliary->SetupFromChain(*ConfigReader::getInstance(), PlannerMachine::kSecondChain));
    entry = VESK::AxisStages{{4, 5}, {1, 2}, {3}};
    exit = VESK::AxisStages{{3}, {4, 5}, {1, 2}};
    const auto head = [](double x, double z) {
        return QString("G1 X%1 Y5 Z%2 C0 A0 W-300.000 F7000").arg(x).arg(z);
    };
    const auto unit = [](double x, double w) {
        return QString("G1 X%1 Y200 W%2.000 F7000").arg(x).arg(w);
    };
    const QString drilling = QString::fromLatin1(PlannerMachine::kSecondChain);
    for (bool preLaunch : {false, true}) {
        SCOPED_TRACE(preLaunch ? "pre-launch" : "without");
        auto planner = MarkedPlanner(preLaunch);
        // The head's group: two tools, a tool change at its start and one between its items; its
        // tail staged from the last item's exit as the post-processor writes it.
        PlainItem* a = Item("a", tools.Get(1, 3), 1000);
        a->leadIn = head(5, 50) + "\n" + head(5, 10);
        a->leadOut = head(5, -10) + "\n" + head(5, 50);
        PlainItem* b = Item("b", tools.Get(1, 5), 1000);
        b->leadIn = head(40, 50) + "\n" + head(40, 10);
        b->leadOut = head(40, -10) + "\n" + head(40, 50);
        const QString headTail =
            head(40, 50) + "\n" + head(40, 500) + "\n" + "G1 X0 Y0 Z500 C0 A0 W-300.000 F7000";
        QString program = planner->Preprocess(kHome, headTail, PlannerMachine::kChain, "", "",
                                              entry, exit, {a, b}, {}, auxiliary);
        // Then the drilling unit's group: one hole, its header staged to the hole from home.
        owned.push_back(std::make_unique<PlainItem>("d", tools.Get(2, 1), 6000, 2, drilling));
        PlainItem* d = owned.back().get();
        d->leadIn = unit(60, -20);
        d->leadOut = unit(60, -52) + "\n" + unit(60, -20);
        program += planner->Preprocess("G1 X0 Y0 F7000\nG1 X60 Y200 F7000",
                                       unit(60, -20) + "\nG1 X0 Y0 F7000", drilling, "", "", entry,
                                       exit, {d}, {}, auxiliary);
        const QString joined = program.split('\n', Qt::SkipEmptyParts).join('|');
        const QList<QStringList> ways = Ways(program);
        ASSERT_GE(ways.size(), 5);
        for (const QStringList& way : ways)
            EXPECT_EQ(SidewaysWithWDown(way), QStringList()) << way.join('\n').toStdString();
        // Up first: from the cut the head rises with the unit home, then the others move.
        EXPECT_TRUE(joined.contains(head(5, 50) + "|" + "G1 X5 Y5 Z50 C0 A0 W0.000 F7000|" +
                                    "G1 X5 Y5 Z500 C0 A0 W0.000 F7000"))
            << joined.toStdString();
        EXPECT_TRUE(joined.contains(unit(60, -20) + "|" + unit(60, 0) + "|G1 X0 Y0 F7000 W0.000"))
            << joined.toStdString();
        // Down last: every item is reached with the unit home, and W comes to its place then.
        for (const QString& arrival : {head(5, 50), head(40, 50), unit(60, -20)}) {
            QString above = arrival;
            above.replace(QRegularExpression("W-\\d+\\.000"), "W0.000");
            EXPECT_TRUE(joined.contains(above + "|" + arrival)) << arrival.toStdString();
        }
        owned.clear();
    }
}

TEST_F(Planner, ACurveJoinsTheItemBeforeItToTheItemAfterIt)
{
    const ToolData* tool = tools.Get(4, 1);
    PlainItem* a = Item("a", tool, 8000);
    PlainItem* c = Item("c", tool, 8000);
    c->curve = true;
    PlainItem* n = Item("n", tool, 8000);
    EXPECT_EQ(Plan(*MarkedPlanner(true), {a, c, n}),
              Program(QStringList{"pre"} + Ten("M33 S8000") +
                      QStringList{"G4 P2", "TOs[head|in a]", "cut a 1", "cut a 2",
                                  "TOs[out a|cut c 1|cut c 2|in n]", "cut n 1", "cut n 2"} +
                      Ten("M35") + QStringList{"post", "TOs[out n|tail]"}));
}

TEST_F(Planner, ACurveAsTheLastItemIsCutWithItsSpindleTurningAndStopsIt)
{
    const ToolData* tool = tools.Get(4, 1);
    PlainItem* a = Item("a", tool, 8000);
    PlainItem* c = Item("c", tool, 8000);
    c->curve = true;
    for (bool preLaunch : {true, false}) {
        SCOPED_TRACE(preLaunch);
        EXPECT_EQ(Plan(*MarkedPlanner(preLaunch), {a, c}),
                  Program(RunOnT4(preLaunch, {"cut a 1", "cut a 2", "TOs[out a|cut c 1|cut c 2]"},
                                  "out c")));
    }
}

TEST_F(Planner, ACurveWithAnotherToolIsReachedFromItsToolChangeByTheStages)
{
    PlainItem* a = Item("a", tools.Get(1, 3), 1000);
    a->leadOut = Line(5, 5, 50);
    PlainItem* c = Item("c", tools.Get(1, 5), 1000);
    c->curve = true;
    c->isoCode = Line(7, 7, 10) + "\n" + Line(8, 8, 10) + "\n";
    PlainItem* n = Item("n", tools.Get(1, 5), 1000);
    const QStringList start = Ten("M3 S1000") + Ten("M19 S1000");
    EXPECT_EQ(Plan(*MarkedPlanner(true), {a, c, n}),
              Program(QStringList{"pre"} + Ten("M6 T3") + start +
                      QStringList{"G4 P2", "TO[head|in a]"} + Ten("M19 S1000") +
                      QStringList{"cut a 1", "cut a 2"} + Ten("M5") +
                      QStringList{"TO[" + Line(5, 5, 50) + "|" + Line(5, 5, 500) + "]"} +
                      Ten("M6 T5") + start +
                      QStringList{"TO[" + Line(5, 5, 500) + "|" + Line(7, 7, 500) + "|" +
                                      Line(7, 7, 10) + "]",
                                  "TOs[" + Line(7, 7, 10) + "|" + Line(8, 8, 10) + "|in n]"} +
                      Ten("M19 S1000") + QStringList{"cut n 1", "cut n 2"} + Ten("M5") +
                      QStringList{"post", "TOs[out n|tail]"}));
}
TEST_F(Planner, ALastCurveWithAnotherToolIsStartedCutAndStopped)
{
    PlainItem* a = Item("a", tools.Get(1, 3), 1000);
    PlainItem* c = Item("c", tools.Get(1, 5), 1000);
    c->curve = true;
    const QStringList start = Ten("M3 S1000") + Ten("M19 S1000");
    EXPECT_EQ(Plan(*MarkedPlanner(true), {a, c}),
              Program(QStringList{"pre"} + Ten("M6 T3") + start +
                      QStringList{"G4 P2", "TO[head|in a]"} + Ten("M19 S1000") +
                      QStringList{"cut a 1", "cut a 2"} + Ten("M5") + QStringList{"TO[out a]"} +
                      Ten("M6 T5") + start +
                      QStringList{"TO[out a|cut c 1]", "TOs[cut c 1|cut c 2]"} + Ten("M5") +
                      QStringList{"post", "TOs[out c|tail]"}));
}
TEST_F(Planner, AnItemAfterACurveOnAnotherSpindleIsStartedAndTheCurvesSpindleStopped)
{
    const ToolData* tool = tools.Get(4, 1);
    PlainItem* a = Item("a", tool, 8000);
    PlainItem* c = Item("c", tool, 8000);
    c->curve = true;
    PlainItem* n = Item("n", tools.Get(2, 1), 9000);
    EXPECT_EQ(Plan(*MarkedPlanner(true), {a, c, n}),
              Program(QStringList{"pre"} + Ten("M33 S8000") +
                      QStringList{"G4 P2", "TOs[head|in a]", "cut a 1", "cut a 2",
                                  "TOs[out a|cut c 1|cut c 2]"} +
                      Ten("M35") + Ten("M13 S9000") + Ten("M16") + QStringList{"TOs[out c|in n]"} +
                      Ten("M16") + QStringList{"cut n 1", "cut n 2"} + Ten("M15") +
                      QStringList{"post", "TOs[out n|tail]"}));
}

// An item's code ends where it cuts last, in the material; the spindle stops only after the tool
// has left along the lead-out, and the way on starts where the lead-out ended.
TEST_F(Planner, ASpindleStopsOnlyAfterTheToolHasLeftAlongTheLeadOut)
{
    // The item that ends at depth ("deep") has its code end at Z-10 and its lead-out rise to Z50.
    struct Spec
    {
        const char* tag;
        int spindle;
        int tool;
        double rpm;
        bool curve;
        bool deep;
    };
    struct Case
    {
        const char* name;
        std::vector<Spec> items;
        QString stop;
        QString after; // a command that follows the stop, or empty
    };
    const std::vector<Case> cases = {
        {"next item on another spindle",
         {{"a", 4, 1, 8000, false, true}, {"b", 2, 1, 9000, false, false}},
         "M35",
         ""},
        {"last item", {{"a", 4, 1, 8000, false, true}}, "M35", ""},
        {"tool change",
         {{"a", 1, 3, 1000, false, true}, {"b", 1, 5, 1500, false, false}},
         "M5",
         "M6 T5"},
        {"curve on another spindle after it",
         {{"a", 4, 1, 8000, false, true}, {"c", 2, 1, 9000, true, false}},
         "M35",
         "M13 S9000"},
        {"curve before an item on another spindle",
         {{"a", 4, 1, 8000, false, false},
          {"c", 4, 1, 8000, true, true},
          {"n", 2, 1, 9000, false, false}},
         "M35",
         "M13 S9000"},
        {"curve as the last item",
         {{"a", 4, 1, 8000, false, false}, {"c", 4, 1, 8000, true, true}},
         "M35",
         ""},
    };
    for (const Case& c : cases) {
        for (bool preLaunch : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (preLaunch ? " with pre-launch" : ""));
            QVector<VESK::PostProcessorItem*> items;
            for (const Spec& spec : c.items) {
                PlainItem* item = Item(spec.tag, tools.Get(spec.spindle, spec.tool), spec.rpm);
                item->curve = spec.curve;
                if (spec.deep) {
                    item->isoCode = QString("cut %1 1\n").arg(spec.tag) + depth + "\n";
                    item->leadOut = depth + "\n" + up;
                }
                items.append(item);
            }
            const QStringList lines = LinesOf(Plan(*MarkedPlanner(preLaunch), items));
            const int stop = lines.indexOf(c.stop);
            ASSERT_GT(stop, 0);
            // Out of the material along the whole lead-out, its corners kept, then the stop.
            EXPECT_EQ(lines.at(stop - 1), "TO[" + depth + "|" + up + "]");
            EXPECT_EQ(lines.mid(stop, 10), Ten(c.stop));
            // The way on starts at the lead-out's end: no part of the lead-out runs twice.
            int wayOn = stop + 10;
            while (wayOn < lines.size() && !lines.at(wayOn).startsWith("TO"))
                ++wayOn;
            ASSERT_LT(wayOn, lines.size());
            EXPECT_TRUE(lines.at(wayOn).startsWith("TO[" + up + "|") ||
                        lines.at(wayOn).startsWith("TOs[" + up + "|"))
                << lines.at(wayOn).toStdString();
            EXPECT_EQ(lines.filter(depth).size(), 2); // the code's last line and the way out
            EXPECT_EQ(lines.filter(up).size(), 2);    // the way out's end and the way on's start
            // With pre-launch the next spindle may start during the item's code, before the stop.
            if (!c.after.isEmpty() && (!preLaunch || c.after.startsWith("M6"))) {
                EXPECT_GT(lines.indexOf(c.after), stop);
            }
            owned.clear();
        }
    }
}

TEST_F(Planner, ASpindleThatKeepsTurningRunsTheLeadOutAndTheWayOnAsOneMotion)
{
    for (bool preLaunch : {true, false}) {
        SCOPED_TRACE(preLaunch);
        const ToolData* tool = tools.Get(4, 1);
        PlainItem* a = Item("a", tool, 8000);
        a->isoCode = "cut a 1\n" + depth;
        a->leadOut = depth + "\n" + up;
        PlainItem* b = Item("b", tool, 8000);
        const QString to = preLaunch ? "TOs" : "TO";
        EXPECT_EQ(Plan(*MarkedPlanner(preLaunch), {a, b}),
                  Program(RunOnT4(preLaunch,
                                  {"cut a 1", depth, to + "[" + depth + "|" + up + "|in b]",
                                   "cut b 1", "cut b 2"},
                                  "out b")));
    }
}

TEST_F(Planner, AnItemAfterACurveThatNeedsAnotherToolGetsItsToolChange)
{
    PlainItem* a = Item("a", tools.Get(1, 3), 1000);
    PlainItem* c = Item("c", tools.Get(1, 3), 1000);
    c->curve = true;
    c->leadOut.clear();
    PlainItem* n = Item("n", tools.Get(1, 5), 1000);
    const QStringList lines = LinesOf(Plan(*MarkedPlanner(false), {a, c, n}));
    // The curve ends where it ends; the tool is changed before n's lead-in.
    EXPECT_TRUE(lines.contains("TOs[out a|cut c 1|cut c 2]"));
    const int change = lines.indexOf("M6 T5");
    ASSERT_GT(change, 0);
    EXPECT_EQ(lines.at(change - 1), "TO[cut c 2|" + kHome + "]");
    EXPECT_LT(change, lines.indexOf("TO[" + kHome + "|in n]"));
}

TEST_F(Planner, TheLastItemKeepsItsSpindleTurningForTheNextSegment)
{
    const ToolData* tool = tools.Get(4, 1);
    PlainItem* a = Item("a", tool, 8000);
    const QStringList kept = LinesOf(Plan(*MarkedPlanner(true), {a}, {{"X->Y->W", tool}}));
    EXPECT_FALSE(kept.contains("M35"));
    EXPECT_TRUE(kept.contains("post"));
    const QStringList stopped =
        LinesOf(Plan(*MarkedPlanner(true), {a}, {{"X->Y->W", tools.Get(2, 1)}}));
    EXPECT_EQ(stopped.count("M35"), 10);
}

TEST_F(Planner, AFirstItemOnASpindleTheMachineLacksWritesNoStart)
{
    PlainItem* a = Item("a", tools.Get(9, 1), 8000);
    LogCapture log;
    EXPECT_EQ(Plan(*MarkedPlanner(true), {a}), Program({"pre", "G4 P2", "TOs[head|in a]", "cut a 1",
                                                        "cut a 2", "post", "TOs[out a|tail]"}));
    EXPECT_TRUE(log.ContainsWarning("spindle is nullptr"));
}

TEST_F(Planner, AFirstItemWithoutLeadInAfterAToolChangeIsApproachedFromTheHeader)
{
    for (bool preLaunch : {true, false}) {
        SCOPED_TRACE(preLaunch);
        PlainItem* a = Item("a", tools.Get(1, 3), 1000);
        a->leadIn.clear();
        LogCapture log;
        const QStringList lines = LinesOf(Plan(*MarkedPlanner(preLaunch), {a}));
        EXPECT_TRUE(lines.contains(preLaunch ? "TOs[head]" : "TO[head]"));
        EXPECT_TRUE(log.ContainsWarning("not contain lead in"));
    }
}

TEST_F(Planner, ModifyAxisPositionSetsTheAxisWordOfEveryLine)
{
    auto planner = MarkedPlanner(false);
    Plan(*planner, {});
    EXPECT_EQ(planner->ModifyAxisPosition("G1 X1 Y2 Z-5.5 F100\n\nG1 Z7\nG1 X3", 3, 0),
              "G1 X1 Y2 Z0.000 F100\nG1 Z0.000\nG1 X3");
    Plan(*planner, {}, {}, PlannerMachine::kSecondChain);
    LogCapture log;
    EXPECT_EQ(planner->ModifyAxisPosition("G1 X1 Z5\n", 3, 0), "G1 X1 Z5\n");
    EXPECT_TRUE(log.Contains("Id error.not contains."));
}

TEST_F(Planner, SameSpindleMeansSameToolOrACoaxialPartner)
{
    auto planner = MarkedPlanner(false);
    struct Case
    {
        int spindleA, toolA, spindleB, toolB;
        bool same;
    };
    for (const Case& c :
         {Case{1, 3, 1, 3, true}, Case{1, 3, 1, 5, false}, Case{2, 1, 3, 1, true},
          Case{3, 1, 2, 4, true}, Case{2, 1, 4, 1, false}, Case{9, 1, 9, 1, false}}) {
        EXPECT_EQ(
            planner->IsSameSpindle(tools.Get(c.spindleA, c.toolA), tools.Get(c.spindleB, c.toolB)),
            c.same)
            << c.spindleA << "/" << c.toolA << " " << c.spindleB << "/" << c.toolB;
    }
    EXPECT_EQ(planner->EstimateIsoCodeTime("a\nb\nc"), 4);
}

} // namespace
