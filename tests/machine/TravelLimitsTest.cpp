// The travel-limit verdict of a program on a chain, without any window.
#include "TravelLimits.h"
#include "AxisValueRows.h"
#include "LogCapture.h"
#include "LongWork.h"
#include "TestMachineXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

QString limitedAxis(const QString& name, const QString& lower, const QString& upper,
                    const QString& id, const QString& direction = QStringLiteral("1 0 0"))
{
    QVector<QPair<QString, QString>> fields{{"name", name},
                                            {"homePosition", "0"},
                                            {"lower", lower},
                                            {"upper", upper},
                                            {"direction", direction}};
    if (!id.isEmpty())
        fields.append({"id", id});
    return TestMachineXml::Axis(fields);
}

// X and Y around 0; Z entirely above 0 (a table machine whose Z never reaches 0); C a turning
// axis; A entirely below 0; U an auxiliary axis (id 6); W, a second Z (id 3), with a lower limit
// that is not a number.
QByteArray limitedMachine(const QString& xDirection = QStringLiteral("1 0 0"))
{
    return TestMachineXml()
        .Set("numericalAxis",
             "<numericalAxis>" + limitedAxis("X", "-100", "100", "1", xDirection) +
                 limitedAxis("Y", "-200", "200", "2") + limitedAxis("Z", "100", "600", "3") +
                 limitedAxis("C", "-360", "360", "4") + limitedAxis("A", "-500", "-10", "5") +
                 limitedAxis("U", "0", "10", "6") + limitedAxis("W", "low", "50", "3") +
                 "</numericalAxis>")
        .Bytes();
}

const QString kChain = QStringLiteral("X->Y->Z->C->A");

// What a CAM system writes: header, program number, comments naming axis letters, sequence
// numbers, tool change, arcs with I/J, feed changes, end of program.
const char* kCamProgram = "%\n"
                          "O0001 (PART X-17 REV A)\n"
                          "(T1 D10 - FLAT END MILL)\n"
                          "N10 G90 G54 G17\n"
                          "N20 T1 M6\n"
                          "N30 S12000 M3\n"
                          "N40 G0 X-50. Y25. Z250. C0. A-90.\n"
                          "N50 G1 Z150. F800\n"
                          "N60 G2 X-30. Y45. I20. J0. F1200\n"
                          "N70 G1 X80.5 Y-199.999 C359.9 A-12.5\n"
                          "N80 G0 Z600.\n"
                          "M30\n"
                          "%\n";

class TravelLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Load(m_reader, limitedMachine());
        ASSERT_TRUE(m_reader.IsValid());
    }

    TravelLimitCheck Check(const QString& program, const QString& chain = kChain) const
    {
        return CheckTravelLimits(m_reader, chain, program);
    }

    const AxisLimit& Axis(const TravelLimitCheck& check, QChar letter) const
    {
        for (const AxisLimit& limit : check.limits)
            if (limit.letter == letter)
                return limit;
        ADD_FAILURE() << "no record for " << letter.toLatin1();
        static const AxisLimit none;
        return none;
    }

    ConfigTestFolder m_folder;
    ConfigReader m_reader;
};

} // namespace

TEST_F(TravelLimitsTest, Verdicts)
{
    struct Case
    {
        const char* what;
        const char* program;
        bool over;
    } cases[] = {
        {"empty program", "", false},
        {"only line feeds", "\n\n\n", false},
        {"every axis within, limits included", "G1 X-100 Y200 Z100 C-360 A-500\nG1 X100 Z600 A-10",
         false},
        {"X below its lower limit", "G1 X50\nG1 X-150", true},
        {"X above its upper limit", "G1 X100.001", true},
        {"Z never named although its range excludes 0", "G1 X10 Y10\nG1 X20", false},
        {"Z inside a range that excludes 0", "G1 Z150\nG1 Z300", false},
        {"Z below a lower limit above 0", "G1 Z150\nG1 Z99.5", true},
        {"Z at 0 is below its lower limit", "G1 Z0", true},
        {"A inside a range below 0", "G1 A-20\nG1 A-400", false},
        {"A at 0 passes an upper limit below 0", "G1 A0", true},
        {"lower-case letters are no axis words", "g1 x-500 z0", false},
        {"a run that is no number is skipped", "G1 X-1.2.3", false},
        {"only the first word of a letter counts", "G1 X10 X-500", false},
        {"a letter found anywhere in the line counts", "(MOVE)X-500", true},
        {"a letter followed by no number counts nothing", "(AXIS X) G1 Z200", false},
        {"a CAM program within every limit", kCamProgram, false},
        {"CR LF line ends: Z50 is read and below its limit", "G1 X10\r\nG1 Z50\r\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.program).overLimited, c.over) << c.what;
}

TEST_F(TravelLimitsTest, RangesHoldOnlyTheValuesFound)
{
    const TravelLimitCheck check = Check("G1 Z150 A-20\nG1 Z300 A-400\nG1 X5");
    EXPECT_FALSE(check.overLimited);
    const AxisLimit& z = Axis(check, 'Z');
    EXPECT_TRUE(z.found);
    EXPECT_EQ(z.minimum, 150.0);
    EXPECT_EQ(z.maximum, 300.0);
    const AxisLimit& a = Axis(check, 'A');
    EXPECT_EQ(a.minimum, -400.0);
    EXPECT_EQ(a.maximum, -20.0);
    const AxisLimit& y = Axis(check, 'Y');
    EXPECT_FALSE(y.found);
    EXPECT_EQ(y.minimum, 0.0);
    EXPECT_EQ(y.maximum, 0.0);
    EXPECT_FALSE(y.OverLimit());
}

// The verdict's scan ends at the first value over a limit: a verdict needs no more.
TEST_F(TravelLimitsTest, FirstViolationEndsTheVerdictsScan)
{
    QVector<AxisLimit> limits = Check("").limits;
    ASSERT_TRUE(ScanTravelLimits(limits, u"G1 X50\nG1 X-150 Y10\nG1 X-500 Y300\nG1 Z0"));
    const AxisLimit& x = limits[0];
    ASSERT_EQ(x.letter, QChar('X'));
    EXPECT_EQ(x.minimum, -150.0);
    EXPECT_EQ(x.maximum, 50.0);
    EXPECT_TRUE(x.BelowLower());
    EXPECT_FALSE(x.AboveUpper());
    // X is checked before Y on that line: the scan stops before Y takes its value.
    for (const AxisLimit& limit : limits)
        EXPECT_EQ(limit.found, limit.letter == QChar('X')) << limit.letter.toLatin1();
}

// The check reads the whole program: every axis over its travel, and how far it goes, not only
// the first value over a limit.
TEST_F(TravelLimitsTest, TheCheckGivesTheWholeRangeOfEveryAxis)
{
    const TravelLimitCheck check = Check("G1 X50\nG1 X-150 Y10\nG1 X-500 Y300\nG1 Z0");
    ASSERT_TRUE(check.overLimited);
    const AxisLimit& x = Axis(check, 'X');
    EXPECT_EQ(x.minimum, -500.0);
    EXPECT_EQ(x.maximum, 50.0);
    const AxisLimit& y = Axis(check, 'Y');
    EXPECT_EQ(y.minimum, 10.0);
    EXPECT_EQ(y.maximum, 300.0);
    EXPECT_TRUE(Axis(check, 'Z').found);
    QString over;
    for (const AxisLimit& limit : OverLimits(check.limits))
        over += limit.letter;
    EXPECT_EQ(over, "XYZ"); // X below, Y above, Z at 0 below its limits
}

TEST_F(TravelLimitsTest, RecordsFollowTheChainInAxisIdOrder)
{
    struct Case
    {
        const char* chain;
        const char* letters;
    } cases[] = {
        {"X->Y->Z->C->A", "XYZCA"},
        {"A->C->Z->Y->X", "XYZCA"},
        {"X->Q->Y", "XY"},     // Q names no axis
        {"X->Y->Z->U", "XYZU"}, // the id-6 axis too: a chain's auxiliary axis moves
        {"x->y->z", ""},       // lower case names nothing
        {"Spindle->Z", "Z"},   // node names between the letters are ignored
    };
    for (const Case& c : cases) {
        QString letters;
        for (const AxisLimit& limit : Check(QString(), c.chain).limits)
            letters += limit.letter;
        EXPECT_EQ(letters, QString::fromLatin1(c.letters)) << c.chain;
    }
}

TEST_F(TravelLimitsTest, LimitsAreReadFromTheConfiguration)
{
    const TravelLimitCheck check = Check(QString(), "X->W");
    ASSERT_EQ(check.limits.size(), 2);
    EXPECT_EQ(check.limits[0].lower, -100.0);
    EXPECT_EQ(check.limits[0].upper, 100.0);
    // W: a limit text that is no number reads as 0.
    EXPECT_EQ(check.limits[1].letter, QChar('W'));
    EXPECT_EQ(check.limits[1].lower, 0.0);
    EXPECT_EQ(check.limits[1].upper, 50.0);
}

TEST_F(TravelLimitsTest, ValueWrittenAsItsLimitIsWithin)
{
    const QByteArray machine =
        TestMachineXml()
            .Set("numericalAxis",
                 "<numericalAxis>" + limitedAxis("X", "-100.1", "0.1", "1") + "</numericalAxis>")
            .Bytes();
    m_folder.Load(m_reader, machine);
    ASSERT_TRUE(m_reader.IsValid());
    EXPECT_FALSE(Check("G1 X-100.1\nG1 X0.1", "X").overLimited);
    EXPECT_TRUE(Check("G1 X0.1001", "X").overLimited);
    EXPECT_TRUE(Check("G1 X-100.1001", "X").overLimited);
}

TEST_F(TravelLimitsTest, MalformedDirectionIsLoggedAndTheAxisStillChecked)
{
    m_folder.Load(m_reader, limitedMachine(QStringLiteral("1 0")));
    ASSERT_TRUE(m_reader.IsValid());
    LogCapture log;
    const TravelLimitCheck check = Check("G1 X-500");
    EXPECT_TRUE(log.Contains("axis direction format error."));
    EXPECT_TRUE(check.overLimited);
    EXPECT_EQ(Axis(check, 'X').minimum, -500.0);
}

namespace {

// The verdict read the plain way, as a reference: every line split off, every record's letter
// searched for, its number read and compared with the limits in single precision.
bool referenceVerdict(const QVector<AxisLimit>& limits, const QStringList& texts)
{
    for (const QString& text : texts) {
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            for (const AxisLimit& limit : limits) {
                const int at = line.indexOf(limit.letter);
                if (at < 0)
                    continue;
                const std::optional<double> value = LeadingNumberRun(QStringView(line).mid(at + 1));
                if (value && (limit.lower > double(float(*value)) ||
                              double(float(*value)) > limit.upper))
                    return true;
            }
        }
    }
    return false;
}

AxisLimit record(QChar letter, double lower, double upper)
{
    AxisLimit limit;
    limit.letter = letter;
    limit.lower = lower;
    limit.upper = upper;
    return limit;
}

// Lines as CAM systems and the resampling write them, all within +-100 on every letter, with
// words of letters that are no axis, comments that name axis letters, empty and CR LF lines,
// numbers of more digits than the short reading takes, and runs that are no number.
QString withinLine(std::mt19937& random)
{
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    const auto number = [&] { return QString::number(value(random), 'f', kind(random) % 4); };
    switch (kind(random)) {
    case 0: return QString();
    case 1: return QStringLiteral("(MOVE X TO %1, Ä%2)").arg(number(), number());
    case 2: return QStringLiteral("N%1 G1 X%2 Y%3 F1200\r").arg(kind(random)).arg(number(), number());
    case 3: return QStringLiteral("G2 X%1 Y%2 I%3 J0 R5").arg(number(), number(), number());
    case 4: return QStringLiteral("X-0000000000000000012.5 Z1.2.3 Ä-");
    default:
        return QStringLiteral("G1 X%1 Y%2 Z%3 C%4 A%5 Ä%6 F8000")
            .arg(number(), number(), number(), number(), number(), number());
    }
}

// Letters of axes as configured: a letter twice, and one that is not ASCII.
QVector<AxisLimit> mixedRecords()
{
    return {record('X', -100, 100), record('Y', -100, 100),          record('Z', -100, 100),
            record('C', -100, 100), record('A', -100, 100),          record(QChar(0xC4), -100, 100),
            record('Z', -200, 100)};
}

// count lines of withinLine.
QStringList withinLines(std::mt19937& random, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << withinLine(random);
    return lines;
}

} // namespace

// A range only grows, so a program passes a limit exactly when one of its values does: read in
// pieces on several threads, each piece from empty ranges, the verdict is the reading's. Programs
// long enough for many pieces, with at most one value beyond a limit, anywhere (the first line,
// the last, around the places where pieces are cut), checked against the plain reading.
TEST(TravelLimitJob, PiecesReadOnManyThreadsGiveTheVerdictOfThePlainReading)
{
    const QVector<AxisLimit> limits = mixedRecords();
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; ++round) {
        const int count = 1000 + int(random() % 9000);
        QStringList lines = withinLines(random, count);
        if (round % 4 != 0) {
            // One value beyond a limit, on one line, after the last word of the letter before it
            // on that line would have been read.
            const int at = round % 4 == 1 ? 0 : round % 4 == 2 ? count - 1 : int(random() % count);
            const char* beyond[] = {"G1 X100.001", "G1 Y-100.5", "G1 Z-150", "G1 A250",
                                    "(NOTE) \u00c4101", "G1 X10 C-100.0001"};
            lines[at] = QString::fromUtf8(beyond[random() % 6]);
        }
        const QString program = lines.join(QLatin1Char('\n'));
        const QStringList texts = {QStringLiteral("G0 X0 Y0"), program, QString()};
        const bool expected = referenceVerdict(limits, texts);
        EXPECT_EQ(expected, round % 4 != 0) << "round " << round;
        for (const int threads : {1, 3, 8})
            EXPECT_EQ(TravelLimitsPassed(limits, texts, threads), expected)
                << "round " << round << ", " << threads << " threads";
    }
}

// The whole ranges, read in pieces on several threads and joined, are those of the plain reading
// of every line, however many values pass a limit and wherever.
TEST(TravelLimitJob, WholeRangesReadOnManyThreadsAreThoseOfThePlainReading)
{
    const QVector<AxisLimit> limits = mixedRecords();
    std::mt19937 random(20240612);
    for (int round = 0; round < 20; ++round) {
        const int count = 1000 + int(random() % 9000);
        QStringList lines = withinLines(random, count);
        for (int over = 0; over < round % 5; ++over)
            lines[int(random() % count)] =
                QStringLiteral("G1 X%1 Z%2")
                    .arg((random() % 2 ? 1 : -1) * (150 + int(random() % 300)))
                    .arg(int(random() % 900) - 450);
        const QStringList texts = {QStringLiteral("G0 X0 Y0"), lines.join(QLatin1Char('\n'))};
        // The plain reading: every line, every record's letter searched for.
        QVector<AxisLimit> expected = limits;
        for (const QString& text : texts)
            for (const QString& line : text.split(QLatin1Char('\n')))
                for (AxisLimit& limit : expected) {
                    const int at = line.indexOf(limit.letter);
                    if (at < 0)
                        continue;
                    if (const std::optional<double> value =
                            LeadingNumberRun(QStringView(line).mid(at + 1)))
                        limit.Take(*value);
                }
        for (const int threads : {1, 3, 8}) {
            const QVector<AxisLimit> ranges = TravelRanges(limits, texts, threads);
            ASSERT_EQ(ranges.size(), expected.size());
            for (int i = 0; i < ranges.size(); ++i) {
                EXPECT_EQ(ranges[i].found, expected[i].found) << round << " " << i;
                EXPECT_EQ(ranges[i].minimum, expected[i].minimum) << round << " " << i;
                EXPECT_EQ(ranges[i].maximum, expected[i].maximum) << round << " " << i;
            }
            EXPECT_EQ(OverLimits(ranges).isEmpty(), round % 5 == 0) << round;
        }
    }
}

// The reading of a piece throws (out of memory, say) on whichever thread reads it: the exception
// reaches the caller of Finish once every thread left the job, on one thread or several, worked
// on ahead by a pooled thread or not, instead of ending the program on a thread of its own.
TEST(TravelLimitJob, AnExceptionWhileReadingAPieceReachesTheCallerOfFinish)
{
    const QVector<AxisLimit> limits = {record('X', 0, 3000)};
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("G1 X%1 Y2 F3000").arg(i % 3000);
    const QStringList texts = {lines.join(QLatin1Char('\n'))};
    for (const bool ahead : {false, true}) {
        for (const int threads : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, ahead " << ahead);
            std::atomic<int> read{0};
            const auto job = std::make_shared<TravelLimitJob>(
                limits, texts, [&read](QVector<AxisLimit>&, QStringView) -> bool {
                    if (++read == 3)
                        throw std::runtime_error("no memory for the piece");
                    return false;
                });
            if (ahead)
                StartTravelLimitJob(job);
            try {
                job->Finish(threads);
                ADD_FAILURE() << "the job finished as if every piece was read";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "no memory for the piece");
            }
            EXPECT_GE(read.load(), 3);
        }
    }
}

// The user cancels the long work that wants the verdict: the reading ends instead of reading a
// long code to its end, on the caller's thread and on the threads Finish starts for it.
TEST(TravelLimitJob, TheUsersCancelEndsTheReading)
{
    const QVector<AxisLimit> limits = {record('X', 0, 3000)};
    QStringList lines;
    for (int i = 0; i < 200000; ++i)
        lines << QStringLiteral("G1 X%1 Y2 F3000").arg(i % 3000);
    const QStringList texts = {lines.join(QLatin1Char('\n'))};
    for (const int threads : {1, 3}) {
        std::atomic<int> read{0};
        TravelLimitJob job(limits, texts, [&read](QVector<AxisLimit>&, QStringView) {
            ++read;
            return false;
        });
        const LongWork::Action action(QStringLiteral("Open"));
        LongWork::Run(QStringLiteral("check"), 1, [&] {
            LongWork::Cancel();
            job.Finish(threads);
        });
        EXPECT_EQ(read.load(), 0) << threads << " threads";
        EXPECT_FALSE(job.Passed());
    }
}

TEST(TravelLimitJob, AJobWorkedOnAheadFinishesWithTheSameVerdict)
{
    const QVector<AxisLimit> limits = {record('X', 0, 3000), record('Z', -850, 0)};
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("G1 X%1 Z-%2 F3000").arg(i % 3000).arg(i % 800);
    const QString within = lines.join(QLatin1Char('\n'));
    lines[15000] = QStringLiteral("G1 X1500 Z0.5");
    const QString beyond = lines.join(QLatin1Char('\n'));
    for (const QString& program : {within, beyond}) {
        const auto job = std::make_shared<TravelLimitJob>(limits, QStringList{program});
        StartTravelLimitJob(job);
        job->Finish();
        EXPECT_EQ(job->Passed(), program == beyond);
    }

    // A job stopped while its thread reads it still finishes (its verdict is not wanted).
    const auto stopped = std::make_shared<TravelLimitJob>(limits, QStringList{beyond});
    StartTravelLimitJob(stopped);
    stopped->Stop();
    stopped->Finish();

    // Nothing to read: within the limits.
    TravelLimitJob empty(limits, {});
    empty.Finish();
    EXPECT_FALSE(empty.Passed());
}
