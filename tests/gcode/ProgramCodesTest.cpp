// How the converter reads the G and M codes of real programs: every code of the table the user
// reads (docs/nc-codes.md) does what the table says, and programs written as other controllers
// and CAM systems write them are read right or refused naming the line.
#include "ConverterTestSupport.h"
#include "QtPrinters.h"

#include "TempProgramFolder.h"

#include <QFile>
#include <QRegularExpression>

using ConverterRows::row5;
using HandleIsoCode::GCodeConverter;

namespace {

// One row of a table of docs/nc-codes.md.
struct CodeRow
{
    QString code;    // "G43.4", "M6", "M (any other)"
    QString example; // a line that carries it
    QString action;  // "read", "ignored", "refused", "warns", "ends the program",
                     // "read at the ends only"
};

std::vector<CodeRow> documentedCodes()
{
    QFile file(TempProgramFolder::RepoRoot() + "/docs/nc-codes.md");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<CodeRow> rows;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (!line.startsWith("| G") && !line.startsWith("| M"))
            continue;
        const QStringList cells = line.split('|');
        if (cells.size() < 5 || cells[1].trimmed() == "Code")
            continue;
        QString example = cells[2].trimmed();
        example.remove('`');
        rows.push_back({cells[1].trimmed(), example, cells[3].trimmed()});
    }
    return rows;
}

// A program that moves before and after the line under test, which stands on line 3.
const QString kBefore = "G0 X1 Y2 Z30\nG1 Z5 F100\n";
const QString kAfter = "G1 X5 Y6 F100\nG0 Z30\n";

// What the table test expects of each code that is read: a program with it and its rows.
struct ReadCase
{
    const char* code;
    const char* program;
    QStringList rows;
    bool lastOnly = false; // an arc: only its last row is given
};

const QString kDrillStart = "G0 X0 Y0 Z10\n";

std::vector<ReadCase> readCases()
{
    const QString start = row5(0, 0, 10, 0, 0, 7000);
    const QString above = row5(5, 6, 10, 0, 0, 7000);
    const QString atR = row5(5, 6, 2, 0, 0, 7000);
    const QString bottom = row5(5, 6, -3, 0, 0, 100);
    const QStringList feedOut = {start, above, atR, bottom, row5(5, 6, 2, 0, 0, 100), above};
    const QStringList rapidOut = {start, above, atR, bottom, above};
    return {
        {"G0", "G0 X10 Y20 Z5", {row5(10, 20, 5, 0, 0, 7000)}},
        {"G1", "G0 X0 Y0 Z5\nG1 X10 F300", {row5(0, 0, 5, 0, 0, 7000), row5(10, 0, 5, 0, 0, 300)}},
        {"G2", "G0 X0 Y0 Z5\nG2 X10 Y0 R5 F100", {row5(10, 0, 5, 0, 0, 100)}, true},
        {"G3", "G0 X0 Y0 Z5\nG3 X10 Y0 R5 F100", {row5(10, 0, 5, 0, 0, 100)}, true},
        {"G16",
         "G0 X0 Y0 Z0\n(UPR,XYZ,0,0,90,100,0,0)\nG16 U0 V0\nG1 U5 V0 F100",
         {row5(0, 0, 0, 0, 0, 7000), row5(100, 5, 0, 0, 0, 100)}},
        {"G17", "G17 G0 X1 Y2 Z3", {row5(1, 2, 3, 0, 0, 7000)}},
        {"G18",
         "G18 G0 X1 Y2 Z3\nG1 Z0 F100",
         {row5(1, 2, 3, 0, 0, 7000), row5(1, 2, 0, 0, 0, 100)}},
        {"G19",
         "G19 G0 X1 Y2 Z3\nG1 Y0 F100",
         {row5(1, 2, 3, 0, 0, 7000), row5(1, 0, 3, 0, 0, 100)}},
        // Inches: lengths and the feed times 25.4, degrees as they are.
        {"G20",
         "G20 G0 X1 Y2 Z0.5 C10\nG1 X2 F10",
         {row5(25.4, 50.8, 12.7, 10, 0, 7000), row5(50.8, 50.8, 12.7, 10, 0, 254)}},
        {"G21",
         "G20\nG21 G0 X1 Y2 Z3\nG1 X2 F100",
         {row5(1, 2, 3, 0, 0, 7000), row5(2, 2, 3, 0, 0, 100)}},
        {"G54", "G54 G0 X1 Y2 Z3", {row5(1, 2, 3, 0, 0, 7000)}},
        {"G54.1", "G54.1 P3 G0 X1 Y2 Z3", {row5(1, 2, 3, 0, 0, 7000)}},
        {"G55", "G55 G0 X1 Y2 Z3", {row5(1, 2, 3, 0, 0, 7000)}},
        {"G56", "G56 G0 X1 Y2 Z3", {row5(1, 2, 3, 0, 0, 7000)}},
        {"G57", "G57 G0 X1 Y2 Z3", {row5(1, 2, 3, 0, 0, 7000)}},
        {"G58", "G58 G0 X1 Y2 Z3", {row5(1, 2, 3, 0, 0, 7000)}},
        {"G59", "G59 G0 X1 Y2 Z3", {row5(1, 2, 3, 0, 0, 7000)}},
        {"G59.1", "G59.1 G0 X1 Y2 Z3", {row5(1, 2, 3, 0, 0, 7000)}},
        {"G154", "G154 P7 G0 X1 Y2 Z3", {row5(1, 2, 3, 0, 0, 7000)}},
        {"G73",
         "G0 X0 Y0 Z10\nG73 X5 Y6 Z-3 R2 Q2 F100",
         {start, above, atR, row5(5, 6, 0, 0, 0, 100), row5(5, 6, 0.5, 0, 0, 7000),
          row5(5, 6, -2, 0, 0, 100), row5(5, 6, -1.5, 0, 0, 7000), bottom, above}},
        {"G74", "G0 X0 Y0 Z10\nG74 X5 Y6 Z-3 R2 F100", feedOut},
        {"G80", "G0 X0 Y0 Z10\nG81 X5 Y6 Z-3 R2 F100\nG80\nX7",
         rapidOut + QStringList{row5(7, 6, 10, 0, 0, 7000)}},
        {"G81", "G0 X0 Y0 Z10\nG81 X5 Y6 Z-3 R2 F100", rapidOut},
        {"G82", "G0 X0 Y0 Z10\nG82 X5 Y6 Z-3 R2 P500 F100", rapidOut},
        {"G83",
         "G0 X0 Y0 Z10\nG83 X5 Y6 Z-3 R2 Q2 F100",
         {start, above, atR, row5(5, 6, 0, 0, 0, 100), atR, row5(5, 6, 0.5, 0, 0, 7000),
          row5(5, 6, -2, 0, 0, 100), atR, row5(5, 6, -1.5, 0, 0, 7000), bottom, above}},
        {"G84", "G0 X0 Y0 Z10\nG84 X5 Y6 Z-3 R2 F100", feedOut},
        {"G85", "G0 X0 Y0 Z10\nG85 X5 Y6 Z-3 R2 F100", feedOut},
        {"G86", "G0 X0 Y0 Z10\nG86 X5 Y6 Z-3 R2 F100", rapidOut},
        {"G89", "G0 X0 Y0 Z10\nG89 X5 Y6 Z-3 R2 P500 F100", feedOut},
        {"G90",
         "G0 X1 Y2 Z3\nG91 X1\nG90 X5",
         {row5(1, 2, 3, 0, 0, 7000), row5(2, 2, 3, 0, 0, 7000), row5(5, 2, 3, 0, 0, 7000)}},
        {"G91", "G0 X1 Y2 Z3\nG91 X1", {row5(1, 2, 3, 0, 0, 7000), row5(2, 2, 3, 0, 0, 7000)}},
        // Inverse time: each move as fast as lasting 1/F minutes makes it; 600 and 300 mm/min
        // are too far apart to share a feed.
        {"G93",
         "G0 X0 Y0 Z10\nG93 G1 Z0 F600\nX10 F60\nX20 F30\nX30 F60\nG94 G0 Z50",
         {start, row5(0, 0, 0, 0, 0, 6000), row5(10, 0, 0, 0, 0, 600), row5(20, 0, 0, 0, 0, 300),
          row5(30, 0, 0, 0, 0, 600), row5(30, 0, 50, 0, 0, 7000)}},
        {"G94",
         "G94 G0 X1 Y2 Z3\nG1 X2 F100",
         {row5(1, 2, 3, 0, 0, 7000), row5(2, 2, 3, 0, 0, 100)}},
        {"G98", "G0 X0 Y0 Z10\nG98 G81 X5 Y6 Z-3 R2 F100\nX7",
         rapidOut + QStringList{row5(7, 6, 10, 0, 0, 7000), row5(7, 6, 2, 0, 0, 7000),
                                row5(7, 6, -3, 0, 0, 100), row5(7, 6, 10, 0, 0, 7000)}},
        // The second hole starts from the R level the first one ended at.
        {"G99",
         "G0 X0 Y0 Z10\nG99 G81 X5 Y6 Z-3 R2 F100\nX7",
         {start, above, atR, bottom, atR, row5(7, 6, 2, 0, 0, 7000), row5(7, 6, -3, 0, 0, 100),
          row5(7, 6, 2, 0, 0, 7000)}},
        {"M6",
         "T1 M6\nG0 X1 Y2 Z3\nT1 M6\nX2",
         {row5(1, 2, 3, 0, 0, 7000), row5(2, 2, 3, 0, 0, 7000)}},
    };
}

} // namespace

class ProgramCodes : public ConverterFixture
{
protected:
    GCodeConverter& Convert(const QString& program, const QString& chain = Chains::Five)
    {
        prompts->Clear();
        converter = MakeConverter(chain);
        if (!coordinateSystem.isEmpty())
            converter->SetWorkCoordinateSystemName(coordinateSystem);
        converter->doIt(program);
        return *converter;
    }
    QStringList Work() const { return Lines(converter->GetWorkCode()); }

    // The program is refused with one message that names the line and holds each of the texts.
    void ExpectRefused(const QString& program, int line, const QString& lineText,
                       const QStringList& texts)
    {
        Convert(program);
        EXPECT_TRUE(converter->GetWorkCode().isEmpty()) << qPrintable(program);
        EXPECT_TRUE(converter->GetIsoCode().isEmpty()) << qPrintable(program);
        const QStringList shown = Shown();
        ASSERT_EQ(shown.size(), 1) << qPrintable(program);
        EXPECT_TRUE(shown[0].startsWith("Error: ")) << qPrintable(shown[0]);
        EXPECT_TRUE(shown[0].contains(QStringLiteral("\nLine %1: %2").arg(line).arg(lineText)))
            << qPrintable(shown[0]);
        for (const QString& text : texts)
            EXPECT_TRUE(shown[0].contains(text))
                << qPrintable(shown[0]) << " lacks " << qPrintable(text);
    }

    std::unique_ptr<GCodeConverter> converter;
    QString coordinateSystem;
};

// Every code of the user's table does what the table says.
TEST_F(ProgramCodes, EveryCodeOfTheTableDoesWhatTheTableSays)
{
    const std::vector<CodeRow> codes = documentedCodes();
    ASSERT_GT(codes.size(), 100u);
    const std::vector<ReadCase> reads = readCases();
    Convert(kBefore + kAfter);
    const QStringList plain = Work();
    ASSERT_EQ(plain.size(), 4);
    for (const CodeRow& code : codes) {
        SCOPED_TRACE(qPrintable(code.code + ": " + code.example + " (" + code.action + ")"));
        const QString middle = kBefore + code.example + '\n' + kAfter;
        const QString shownCode =
            code.code.startsWith("M (") ? code.example.section(' ', 0, 0) : code.code;
        if (code.action == "ignored") {
            Convert(middle);
            EXPECT_EQ(Work(), plain);
            EXPECT_TRUE(Shown().isEmpty()) << qPrintable(Shown().join('\n'));
        } else if (code.action == "refused") {
            ExpectRefused(middle, 3, code.example, {shownCode});
        } else if (code.action == "warns") {
            Convert(middle);
            EXPECT_EQ(Work(), plain);
            ASSERT_EQ(Shown().size(), 1);
            EXPECT_TRUE(Shown()[0].startsWith("Warning: ")) << qPrintable(Shown()[0]);
            EXPECT_TRUE(Shown()[0].contains(code.code));
        } else if (code.action == "ends the program") {
            Convert(kBefore + code.example + "\nG1 X50 Y60 F100\n");
            EXPECT_EQ(Work(), plain.mid(0, 2));
            EXPECT_TRUE(Shown().isEmpty());
        } else if (code.action == "read at the ends only") {
            // Such a retract comes with G91 mostly, which the program then ends.
            const QString retract = code.example + "\nG90\n";
            Convert(retract + kBefore + kAfter + retract);
            EXPECT_EQ(Work(), plain);
            EXPECT_TRUE(Shown().isEmpty());
            ExpectRefused(kBefore + retract + kAfter, 3, code.example,
                          {shownCode, "between the program's moves"});
        } else {
            ASSERT_EQ(code.action, "read");
            const auto it = std::find_if(reads.begin(), reads.end(), [&](const ReadCase& c) {
                return code.code == QLatin1String(c.code);
            });
            ASSERT_NE(it, reads.end()) << "no case for a code that is read";
            Convert(it->program);
            EXPECT_TRUE(Shown().isEmpty()) << qPrintable(Shown().join('\n'));
            if (it->lastOnly) {
                ASSERT_GT(Work().size(), 2);
                EXPECT_EQ(Work().last(), it->rows.last());
            } else {
                EXPECT_EQ(Work(), it->rows) << it->program;
            }
        }
    }
}

// A code nobody put in the table is refused, not passed over.
TEST_F(ProgramCodes, ACodeOutsideTheTableIsRefusedNamingLineAndCode)
{
    const struct
    {
        const char* line;
        const char* code;
    } cases[] = {
        {"G12 I5 D1", "G12"},  {"G31 X10", "G31"},     {"G60 X10", "G60"},
        {"G43.1 H1", "G43.1"}, {"G1.5 X10", "G1.5"},   {"G92.3", "G92.3"},
        {"G 114", "G114"},     {"G1.25 X10", "G1.25"}, {"G99999999999 X1", "G99999999999"},
    };
    for (const auto& c : cases)
        ExpectRefused(kBefore + c.line + '\n' + kAfter, 3, c.line,
                      {QStringLiteral("The code %1 is not read by the converter").arg(c.code)});
}

// "X 16.339", "Z -1.", "F 300", "G 01": blanks between a word's letter and its number are no
// part of the word. Such a five-axis program was read as one point.
TEST_F(ProgramCodes, WordsWrittenWithBlanksAreReadAsWords)
{
    Convert("N 10 G 90 G 54\nN 20 G 00 X 16.339 Y -2. Z 50. C 90. A - 15.\n"
            "N 30 G 01 Z -1. F 300\nN 40 X + 20 A-20\nN 50 G 02 X 30 Y 8. R 10\nN 60 g 0 z 50\n");
    const QStringList work = Work();
    ASSERT_GT(work.size(), 5);
    EXPECT_EQ(work[0], row5(16.339, -2, 50, 90, -15, 7000));
    EXPECT_EQ(work[1], row5(16.339, -2, -1, 90, -15, 300));
    EXPECT_EQ(work[2], row5(20, -2, -1, 90, -20, 300));
    EXPECT_EQ(work[work.size() - 2], row5(30, 8, -1, 90, -20, 300));
    EXPECT_EQ(work.last(), row5(30, 8, 50, 90, -20, 7000));
    EXPECT_TRUE(Shown().isEmpty());
}

// An inch part was drawn 25.4 times too small, its feeds taken as millimetres a minute.
TEST_F(ProgramCodes, AnInchProgramIsReadInMillimetres)
{
    Convert(CamProgram("inch_pocket.nc"));
    const QStringList work = Work();
    ASSERT_GT(work.size(), 4);
    EXPECT_EQ(work[0], row5(12.7, 12.7, 25.4, 0, 0, 7000));
    EXPECT_EQ(work[1], row5(12.7, 12.7, -2.54, 0, 0, 508));
    EXPECT_EQ(work[2], row5(63.5, 12.7, -2.54, 0, 0, 1016));
    // The arc of R0.5 in: 12.7 mm, ending at its target.
    EXPECT_TRUE(work.contains(row5(76.2, 25.4, -2.54, 0, 0, 1016)));
    EXPECT_EQ(work.last(), row5(76.2, 25.4, 25.4, 0, 0, 7000));
    // Its holes: the cycle's R, Z and Q in inches too.
    EXPECT_TRUE(work.contains(row5(25.4, 50.8, 2.54, 0, 0, 7000)));
    EXPECT_TRUE(work.contains(row5(25.4, 50.8, -12.7, 0, 0, 254)));
    EXPECT_TRUE(Shown().isEmpty()) << qPrintable(Shown().join('\n'));
}

// Inverse-time feeds were taken as millimetres a minute: a five-axis job took six to twelve
// times its time.
TEST_F(ProgramCodes, InverseTimeMovesShareAFeedThatKeepsTheirTime)
{
    // 600, 400 and 600 mm/min lie within a factor of 1.5: one feed for the 30 mm in the
    // program's 7/120 minutes.
    Convert("G0 X0 Y0 Z0\nG93 G1 X10 F60\nX20 F40\nX30 F60\nG0 Z50\n");
    EXPECT_EQ(Work(), QStringList({row5(0, 0, 0, 0, 0, 7000), row5(10, 0, 0, 0, 0, 514),
                                   row5(20, 0, 0, 0, 0, 514), row5(30, 0, 0, 0, 0, 514),
                                   row5(30, 0, 50, 0, 0, 7000)}));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].speed * 60, 30 * 120.0 / 7, 1e-9);
    // A turn is measured in degrees, as the resampling measures it, and an arc along its
    // length; an arc is one move.
    Convert("G0 X0 Y0 Z0 C0\nG93 G1 C30 F120\nG2 X20 Y0 R10 F30\nG94 G0 Z50\n");
    const QStringList work = Work();
    const int turned = work.indexOf(row5(0, 0, 0, 30, 0, 3600));
    ASSERT_GT(turned, 0);
    const auto value = [&work](int row, int word) {
        return work[row].split(' ')[word].mid(1).toDouble();
    };
    double travel = 0;
    for (int i = turned + 1; i < work.size() - 1; ++i)
        travel += std::hypot(value(i, 1) - value(i - 1, 1), value(i, 2) - value(i - 1, 2));
    EXPECT_NEAR(travel, 10 * M_PI, 0.05);
    for (int i = turned + 1; i < work.size() - 1; ++i)
        EXPECT_NEAR(value(i, 6), travel * 30, 1) << qPrintable(work[i]);
    EXPECT_EQ(work[work.size() - 2].section(' ', 0, 5), "G1 X20.000 Y0.000 Z0.000 C30.000 A0.000");
    // A move without a feed of its own cannot last any time.
    ExpectRefused("G0 X0 Y0 Z0\nG93\nG1 X10\n", 3, "G1 X10", {"G93 F0"});
    ExpectRefused("G0 X0 Y0 Z10\nG93 G81 X5 Y6 Z-3 R2 F100\n", 2, "G93 G81 X5 Y6 Z-3 R2 F100",
                  {"G81"});
}

// Three G83 holes were a slot at full depth, cut at rapid.
TEST_F(ProgramCodes, DrillingCyclesAreTheMovesOfTheirHoles)
{
    Convert(CamProgram("peck_three_holes.nc"));
    const QStringList work = Work();
    // No move between holes runs below the R level, and every hole reaches its depth.
    int bottoms = 0;
    for (int i = 1; i < work.size(); ++i) {
        const QStringList words = work[i].split(' ');
        const double z = words[3].mid(1).toDouble();
        EXPECT_GE(z, -12.0) << qPrintable(work[i]);
        if (z == -12.0) {
            ++bottoms;
            EXPECT_TRUE(work[i].endsWith("F120")) << "the bottom is reached at the feed";
        }
        const QStringList before = work[i - 1].split(' ');
        if (words[1] != before[1] || words[2] != before[2]) {
            EXPECT_GE(z, 2.0) << "moves between holes stay above R: " << qPrintable(work[i]);
        }
    }
    EXPECT_EQ(bottoms, 3);
    EXPECT_TRUE(Shown().isEmpty()) << qPrintable(Shown().join('\n'));

    // Under G91 with L, the hole repeats L times, X and Y added each time; R from the initial
    // level, Z from R.
    Convert("G0 X0 Y0 Z10\nG91 G99 G81 X10 Y0 R-8 Z-5 L3 F100\n");
    EXPECT_EQ(Work(), QStringList({row5(0, 0, 10, 0, 0, 7000), row5(10, 0, 10, 0, 0, 7000),
                                   row5(10, 0, 2, 0, 0, 7000), row5(10, 0, -3, 0, 0, 100),
                                   row5(10, 0, 2, 0, 0, 7000), row5(20, 0, 2, 0, 0, 7000),
                                   row5(20, 0, -3, 0, 0, 100), row5(20, 0, 2, 0, 0, 7000),
                                   row5(30, 0, 2, 0, 0, 7000), row5(30, 0, -3, 0, 0, 100),
                                   row5(30, 0, 2, 0, 0, 7000)}));
    // A G1 ends the cycle: its X is a straight move, not another hole.
    Convert("G0 X0 Y0 Z10\nG81 X5 Y6 Z-3 R2 F100\nG1 X9 F200\n");
    EXPECT_EQ(Work().last(), row5(9, 6, 10, 0, 0, 200));
}

TEST_F(ProgramCodes, CyclesThatCannotBeCarriedOutAreRefusedNamingTheirLine)
{
    const struct
    {
        const char* lines; // after "G0 X0 Y0 Z10"
        int line;
        const char* shown;
        const char* code;
    } cases[] = {
        {"G76 X5 Y6 Z-3 R2 Q0.1 F100", 2, "G76 X5 Y6 Z-3 R2 Q0.1 F100", "G76"},
        {"G87 X5 Y6 Z-3 R-30 Q1 F100", 2, "G87 X5 Y6 Z-3 R-30 Q1 F100", "G87"},
        {"G83 X5 Y6 Z-3 R2 F100", 2, "G83 X5 Y6 Z-3 R2 F100", "G83"},      // no peck depth
        {"G81 X5 Y6 R2 F100", 2, "G81 X5 Y6 R2 F100", "G81"},              // no depth
        {"G81 X5 Y6 Z-3 R2 F100\nZ-6", 3, "Z-6", "G81"},                   // depth without a hole
        {"G81 X5 Y6 Z-3 R2 F100\nX7 A30", 3, "X7 A30", "G81"},             // a rotary word
        {"G18\nG81 X5 Y6 Z-3 R2 F100", 3, "G81 X5 Y6 Z-3 R2 F100", "G81"}, // another plane
        {"G81 X5 Y6 Z3 R2 F100", 2, "G81 X5 Y6 Z3 R2 F100", "G81"},        // bottom above R
        {"G0 G81 X5 Y6 Z-3 R2 F100", 2, "G0 G81 X5 Y6 Z-3 R2 F100", "G0 and G81"},
    };
    for (const auto& c : cases)
        ExpectRefused(kDrillStart + c.lines + "\nG80\nG0 Z50\n", c.line, c.shown, {c.code});
}

// G10's "X0 Y0 Z0" was read as a rapid to the origin.
TEST_F(ProgramCodes, DataSettingIsRefusedAndNeverAMove)
{
    ExpectRefused("G0 X10 Y10 Z50\nG10 L2 P1 X0 Y0 Z0\nG1 Z0 F100\n", 2, "G10 L2 P1 X0 Y0 Z0",
                  {"The code G10 sets an offset"});
    ExpectRefused("G10 L20 P1 X0 Y0\nG0 X10 Y10 Z50\n", 1, "G10 L20 P1 X0 Y0", {"G10"});
}

TEST_F(ProgramCodes, AReturnToReferenceIsTheProgramsRetractAtItsEndsOnly)
{
    const QString program = CamProgram("home_then_approach.nc");
    ASSERT_TRUE(program.contains("N100 G91 G28 Z0."));
    // At the end (and at the start) the retract is passed over.
    Convert(program);
    EXPECT_EQ(Work().last(), row5(10, 20, 50, 0, 0, 7000));
    EXPECT_TRUE(Shown().isEmpty());
    // Rapid moves after it park the machine, which the job's output does its own way: passed
    // over with it, so that the lead-out does not run the tool across at an unknown height.
    QString parked = program;
    parked.replace("N110 M5 M9", "N105 G90 G0 X30. Y200.\nN106 G0 A0\nN110 M5 M9");
    Convert(parked);
    EXPECT_TRUE(Shown().isEmpty());
    ASSERT_FALSE(Work().isEmpty());
    EXPECT_EQ(Work().last(), row5(10, 20, 50, 0, 0, 7000));
    // A cut after it is refused at the retract's own line, though found when the cut comes.
    QString middle = program;
    middle.replace("N110 M5 M9", "N105 G90 G0 X30.\nN106 G1 Z-2. F300\nN110 M5 M9");
    ExpectRefused(middle, 13, "N100 G91 G28 Z0.", {"G28", "between the program's moves"});
    // A cut at the rapid feed is a cut all the same.
    ExpectRefused("G0 X1 Y2 Z3\nG1 X2 F100\nG28 G91 Z0\nG90 G1 X50 F7000\n", 3, "G28 G91 Z0",
                  {"G28"});
    ExpectRefused("G0 X1 Y2 Z3\nG53 G0 Z0\nM5\nG0 X5\nG2 X10 R20 F100\n", 2, "G53 G0 Z0", {"G53"});
    ExpectRefused("G0 X1 Y2 Z3\nG28 G91 Z0\nG90 G0 X50 Y50\nG81 Z-5 R2 F100\n", 2, "G28 G91 Z0",
                  {"G28"});
}

// A second tool's moves were converted with the first tool's length.
TEST_F(ProgramCodes, ASecondToolStopsTheConversionAtItsChange)
{
    const QString program = CamProgram("two_tools.nc");
    ExpectRefused(program, 12, "N80 T18 M6", {"second tool (T18)", "one item per tool"});
    // The T word may stand on an earlier line; a change after moves without an earlier one is
    // a change too.
    ExpectRefused("T1 M6\nG0 X1 Y2 Z3\nT2\nG0 Z50\nM6\nG0 X5\n", 5, "M6", {"T2"});
    ExpectRefused("G0 X1 Y2 Z3\nT2 M6\nG0 X5\n", 2, "T2 M6", {"T2"});
}

// An empty red item told nobody why.
TEST_F(ProgramCodes, AProgramWithoutMovesIsRefusedWithAMessage)
{
    for (const QString& program :
         {QStringLiteral("%\nO1001 (CAM HEADER)\n(T1 D10 MILL)\nG90 G54 G17\nT1 M6\nS8000 M3\n"
                         "M5\nM30\n%\n"),
          QStringLiteral("(just a comment)\n"),
          QStringLiteral("G0 X1 (after M30)\n").prepend("M30\n")}) {
        Convert(program);
        EXPECT_TRUE(converter->GetWorkCode().isEmpty());
        EXPECT_EQ(Shown(), QStringList({"Error: The program holds no move."}))
            << qPrintable(program);
    }
    // Nothing at all is no program to refuse.
    Convert(" \n\n");
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ProgramCodes, TwoWordsOfOneLetterOrTwoCodesOfOneGroupAreRefused)
{
    const struct
    {
        const char* line;
        const char* text;
    } cases[] = {
        {"G1 X1 X2", "two words of the letter X"},
        {"G1 X1 F100 F200", "two words of the letter F"},
        {"G0 G1 X5", "G0 and G1, two codes of one group"},
        {"G90 G91 X5", "G90 and G91"},
        {"G20 G21", "G20 and G21"},
        {"G54 G55", "G54 and G55"},
        {"G1 X#1", "The word X#1 holds no number"},
        {"G1 X[#1+2]", "The word X[#1+2] holds no number"},
    };
    for (const auto& c : cases)
        ExpectRefused(kBefore + c.line + '\n' + kAfter, 3, c.line, {c.text});
    // Several codes of different groups, and several M codes, stand on one line.
    Convert(kBefore + "G90 G17 G40 G49 G80 M5 M9\n" + kAfter);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ProgramCodes, AUserPlaneThatCannotBeReadIsRefused)
{
    // The moves after such a comment are meant in a plane nobody can tell: cutting them in the
    // plane before it would put them anywhere.
    for (const char* comment : {"(UPR,1,XQZ,0,0,90,100,0,0)", "(UPR,XY,0,0,90)", "(UPR,1)",
                                "(UPR,XYZ,0,0,ninety)", "(UPR,XYZ,0,0,90,1e99,0,0)"}) {
        const QString program = kBefore + comment + "\nG16 U V\nG1 U2 V3 F100\nG17\n" + kAfter;
        ExpectRefused(program, 3, comment,
                      {QStringLiteral("The code %1 is not read").arg(comment)});
    }
    // The plane without its fields keeps the plane it had, and a whole one is read.
    Convert(kBefore + "(UPR)\n(UPR,XYZ,0,0,90)\nG16 U V\nG1 U2 V3 F100\nG17\n" + kAfter);
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ProgramCodes, ALineHoldingAnEqualsSignIsPassedOverOnlyWhenItSetsParameters)
{
    // A setting moves nothing; a word that would take its value is refused where it stands.
    Convert(kBefore + kAfter);
    const QStringList without = Work();
    Convert(kBefore + "#100=5\n#<depth> = -2\nR1=R2+5\n" + kAfter);
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(Work(), without);
    // Anything else on such a line would have been dropped with the move it holds.
    const struct
    {
        const char* line;
        const char* code;
    } cases[] = {
        {"G1 X=10 Y5", "X=10"},
        {"TRANS X=10", "X=10"},
        {"#1=5 G1 X10", "#1=5"},
        {"g1 x = 10", "X = 10"},
    };
    for (const auto& c : cases)
        ExpectRefused(kBefore + c.line + '\n' + kAfter, 3, c.line,
                      {QStringLiteral("The code %1 is not read").arg(c.code)});
}

// Text that is no word nor code of a move was passed over with the move it stood beside: a
// loop or jump ran its body once, a corner was left sharp, a skipped block was always cut, a
// tilt of an axis the chain lacks was dropped.
TEST_F(ProgramCodes, TextThatIsNoWordOfAMoveIsRefused)
{
    const struct
    {
        const char* line;
        const char* text;
    } cases[] = {
        {"GOTO10", "The code GOTO10 is not read"},
        {"WHILE [#1 LT 5] DO1", "The code WHILE is not read"},
        {"IF [#1 GT 5] GOTO 10", "The code IF is not read"},
        {"END1", "The code END1 is not read"},
        {"CYCLE81(10,0,2,-5)", "The code CYCLE81 is not read"},
        {"BRACKET REV B", "The code BRACKET is not read"},
        {"G1 X10 Y10 ,R2", "The code ,R2 is not read"},
        {"G1 X10 ,C2", "The code ,C2 is not read"},
        {"/G1 X50", "The code /G1 is not read"},
        {"/ X50", "The code / is not read"},
        {"G1 X10 B45", "The word B45 names an axis that the item's chain does not have (its axes: "
                       "XYZCA)"},
        {"G1 U5", "The word U5 names an axis"},
        {"g1 x10 w-2.", "The word W-2. names an axis"},
    };
    for (const auto& c : cases)
        ExpectRefused(kBefore + c.line + '\n' + kAfter, 3, c.line, {c.text});
    // A skipped stop changes no path, and a word spelled as no number keeps its own message.
    Convert(kBefore + "/M1\n/ M01\n" + kAfter);
    EXPECT_TRUE(Shown().isEmpty());
    ExpectRefused(kBefore + "G1 XNAN\n" + kAfter, 3, "G1 XNAN", {"The word XNAN holds no number"});
    // The user plane reads U, V and W alone: a rotary word there kept its axis still.
    ExpectRefused(kBefore + "(UPR,XYZ,0,0,90)\nG16 U V\nG1 U2 V3 A30\nG17\n" + kAfter, 5,
                  "G1 U2 V3 A30", {"The word A30 names an axis", "(its axes: UVW)"});
    // A chain without rotary axes takes no rotary word.
    Convert("G0 X1 Y2 Z3\nG1 X5 A30 F100\n", Chains::Three);
    EXPECT_TRUE(Work().isEmpty());
    EXPECT_TRUE(Shown().join("").contains("The word A30 names an axis"))
        << qPrintable(Shown().join(""));
}

// A feed of zero or less failed the resampling with "Time optimal failed", naming no line.
TEST_F(ProgramCodes, AFeedOfZeroOrLessIsRefusedAtItsLine)
{
    for (const char* line : {"G1 X5 F0", "G1 X5 F-100", "G93 G1 X5 F0.", "G0 X5 F 0"}) {
        const QString word = QString(line).mid(QString(line).indexOf('F'));
        ExpectRefused(kBefore + line + "\nG1 X6\nG94\n" + kAfter, 3, line,
                      {QStringLiteral("The feed %1 is not positive").arg(word)});
    }
}

TEST_F(ProgramCodes, AProgramStaysInOneWorkOffset)
{
    ExpectRefused("G54 G0 X1 Y2 Z3\nG1 X5 F100\nG55 G0 X1\n", 3, "G55 G0 X1",
                  {"work offset G55 after G54"});
    // The same offset again is no change.
    Convert("G54 G0 X1 Y2 Z3\nG54 G1 X5 F100\n");
    EXPECT_TRUE(Shown().isEmpty());
    // An item of the coordinate system G54 places a program written for G55 in G54, where the
    // user put it, and says so once; its path is the program's.
    coordinateSystem = "G54";
    Convert("G55 G0 X1 Y2 Z3\nG55 G1 X5 F100\n");
    EXPECT_EQ(Shown(), QStringList({"Warning: The program selects the work offset G55; it is "
                                    "placed in the coordinate system G54, which the item belongs "
                                    "to."}));
    EXPECT_EQ(Work(), QStringList({row5(1, 2, 3, 0, 0, 7000), row5(5, 2, 3, 0, 0, 100)}));
    Convert("G54.1 P2 G0 X1 Y2 Z3\n");
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].contains("G54.1 P2")) << qPrintable(Shown()[0]);
    // A second offset after it is still two setups in one item.
    ExpectRefused("G55 G0 X1 Y2 Z3\nG54 G0 X2\n", 2, "G54 G0 X2", {"work offset G54 after G55"});
    Convert("G54 G0 X1 Y2 Z3\n");
    EXPECT_TRUE(Shown().isEmpty());
    // A system named otherwise cannot be told.
    coordinateSystem = "Table";
    Convert("G56 G0 X1 Y2 Z3\n");
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(ProgramCodes, CutterCompensationIsWarnedOnceAndThePathKept)
{
    Convert(kBefore + "G41 D1\n" + kAfter + "G40\nG42 D1\nG1 X1\nG40\n");
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0], "Warning: The program uses cutter radius compensation (G42): the path "
                          "is converted as programmed, without the offset.");
    EXPECT_FALSE(converter->GetWorkCode().isEmpty());
}

// Lower case, inline comments, blanks and sequence numbers together, as people type them.
TEST_F(ProgramCodes, AProgramTypedByHandIsReadRight)
{
    Convert("n1 g21 g90 (METRIC) g54\nn2 g0 x 10 y 5 z 20 ; approach\nn3 g1 z -2 f 250 (plunge)\n"
            "n4 x 40 (cut) y5\nn5 g0 z 20\nn6 m30\nn7 g0 x 99\n");
    EXPECT_EQ(Work(), QStringList({row5(10, 5, 20, 0, 0, 7000), row5(10, 5, -2, 0, 0, 250),
                                   row5(40, 5, -2, 0, 0, 250), row5(40, 5, 20, 0, 0, 7000)}));
    EXPECT_TRUE(Shown().isEmpty());
}
