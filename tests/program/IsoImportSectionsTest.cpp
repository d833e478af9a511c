// Cutting ISO files into sections and finding each section's tool from its first line, as CAM
// systems write the tool into their first comment.
#include "IsoImportSections.h"

#include "BoundedFile.h"
#include "NotARegularFile.h"
#include "TempProgramFolder.h"
#include "ToolData.h"

#include "LogCapture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using IsoImportSections::Missing;
using IsoImportSections::ReadKeyValue;
using IsoImportSections::SplitSections;

struct SplitCase
{
    const char* name;
    const char* content;
    const char* separator;
    QStringList sections;
};

TEST(IsoImportSections, SplitsAtTheSeparatorWithoutEmptySections)
{
    const SplitCase cases[] = {
        // The lines stay as the file has them, so that a message names the file's line.
        {"no separator: one section, blank lines kept between its lines, none at its ends",
         "\n  G0 X1 Y1\n\n\nG1 X2 F100\n\n",
         "%",
         {"  G0 X1 Y1\n\n\nG1 X2 F100"}},
        {"tape marks around one program",
         "%\n(TD=10)\nG0 X1\nM30\n%\n",
         "%",
         {"(TD=10)\nG0 X1\nM30"}},
        {"leading separator gives no empty first section",
         "%\nG0 X1\n%\nG0 X2",
         "%",
         {"G0 X1", "G0 X2"}},
        {"two separators in a row give no empty section",
         "G0 X1\n%\n%\nG0 X2",
         "%",
         {"G0 X1", "G0 X2"}},
        {"a separator with blanks around it on its line cuts",
         "G0 X1\n  %\t\nG0 X2",
         "%",
         {"G0 X1", "G0 X2"}},
        // Tape marks stand on lines of their own; inside a line or a comment the separator is
        // text of the program.
        {"a separator inside a comment is text",
         "%\n(FACING - STEPOVER 70%)\nG1 Z-1 F300\nX130 (70% OF D50)\n%",
         "%",
         {"(FACING - STEPOVER 70%)\nG1 Z-1 F300\nX130 (70% OF D50)"}},
        {"a separator at the start of a line of code is text",
         "%G0 X1\n%G0 X2",
         "%",
         {"%G0 X1\n%G0 X2"}},
        {"a doubled separator on its line is text", "G0 X1\n%%\nG0 X2", "%", {"G0 X1\n%%\nG0 X2"}},
        {"separators on lines of their own with nothing between",
         "%\nG0 X1\n%\n%\n \n%\nG0 X2\n%",
         "%",
         {"G0 X1", "G0 X2"}},
        {"a longer separator is left out of the sections",
         "G0 X1\n;NEXT\nG0 X2\n;NEXT",
         ";NEXT",
         {"G0 X1", "G0 X2"}},
        {"the separator is case-sensitive", "G0 X1\nnext\nG0 X2", "NEXT", {"G0 X1\nnext\nG0 X2"}},
        {"lines of blanks are no empty lines", "G0 X1\n  \nG0 X2", "%", {"G0 X1\n  \nG0 X2"}},
        {"an empty file", "", "%", {}},
        {"only separators and blanks", " %\n%\t\n% ", "%", {}},
        {"an empty separator cuts nothing", "G0 X1\n%\nG0 X2", "", {"G0 X1\n%\nG0 X2"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(SplitSections(QString::fromUtf8(c.content), QString::fromUtf8(c.separator)),
                  c.sections)
            << c.name;
}

struct CutCase
{
    const char* name;
    const char* content;
    struct Expected
    {
        const char* text;
        int firstLine;
        int headerLines;
    };
    std::vector<Expected> sections;
};

// A CAM system writes its header (program name, date, machine, as comments, an "O" number, a
// title) before the first tape mark; alone it made an item of no move, red and without a word.
// It belongs to the program after it; and every section keeps the file's lines, so that line k
// of an item's program is line firstLine + k - 1 of the file.
TEST(IsoImportSections, AHeaderJoinsTheProgramAfterItAndSectionsKeepTheFilesLines)
{
    const CutCase cases[] = {
        {"blank lines after the tape mark and inside the program",
         "%\n\n(T1 TD=10)\nG0 X0 Y0 Z50\n\nG1 Z0 F500\n%\n",
         {{"(T1 TD=10)\nG0 X0 Y0 Z50\n\nG1 Z0 F500", 3, 0}}},
        {"a header of comments before the first tape mark",
         "(PROGRAM: BRACKET)\n(DATE: 2024-03-01 10:12)\n(MACHINE: 5AX GANTRY)\n%\nO1234\n"
         "(TD=10 SpindleNo=1 ToolNumber=3)\nG0 X0 Y0\nM30\n%\n",
         {{"(PROGRAM: BRACKET)\n(DATE: 2024-03-01 10:12)\n(MACHINE: 5AX GANTRY)\n%\nO1234\n"
           "(TD=10 SpindleNo=1 ToolNumber=3)\nG0 X0 Y0\nM30",
           1, 4}}},
        {"a program number and a title without comment signs",
         "O1234\nBRACKET OP10 ROUGHING\n\n%\nG0 X5\n%",
         {{"O1234\nBRACKET OP10 ROUGHING\n\n%\nG0 X5", 1, 4}}},
        {"lower case",
         "(created by cam 7.2)\no0012 (bracket)\n%\ng0 x0 y0\nm30\n%",
         {{"(created by cam 7.2)\no0012 (bracket)\n%\ng0 x0 y0\nm30", 1, 3}}},
        {"a tool change and comments between two programs join the second",
         "%\nG0 X1\nM30\n%\n(OP20 - DRILL)\nT2 M6\n%\nG0 X2\nM30\n%",
         {{"G0 X1\nM30", 2, 0}, {"(OP20 - DRILL)\nT2 M6\n%\nG0 X2\nM30", 5, 3}}},
        {"what follows the last tape mark closes the last program",
         "%\nG0 X1\nM30\n%\n(END OF FILE)\n",
         {{"G0 X1\nM30\n%\n(END OF FILE)", 2, 0}}},
        {"a file in which nothing moves is one section",
         "(A)\n%\n(B)\n%\n",
         {{"(A)\n%\n(B)", 1, 0}}},
        // The converter would read such a word, and refuse it: a program of its own, not a
        // header that breaks the program after it.
        {"a word that is no number is no header",
         "X-BRACKET\n%\nG0 X1\n%",
         {{"X-BRACKET", 1, 0}, {"G0 X1", 3, 0}}},
        {"a line the converter skips moves nothing",
         "#1=10 (X=5)\n%\nG0 X1\n%",
         {{"#1=10 (X=5)\n%\nG0 X1", 1, 2}}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString content = QString::fromUtf8(c.content);
        const QList<IsoImportSections::Section> sections =
            IsoImportSections::CutSections(content, QStringLiteral("%"));
        ASSERT_EQ(sections.size(), int(c.sections.size()));
        const QStringList fileLines = content.split('\n');
        for (int i = 0; i < sections.size(); ++i) {
            EXPECT_EQ(sections[i].text, QString::fromUtf8(c.sections[i].text));
            EXPECT_EQ(sections[i].firstLine, c.sections[i].firstLine);
            EXPECT_EQ(sections[i].headerLines, c.sections[i].headerLines);
            // Line k of the section is line firstLine + k - 1 of the file.
            const QStringList lines = sections[i].text.split('\n');
            EXPECT_EQ(lines, fileLines.mid(sections[i].firstLine - 1, lines.size()));
        }
    }
}

TEST(IsoImportSections, ALineMovesWhenTheConverterReadsAnAxisWordInIt)
{
    const struct
    {
        const char* line;
        bool moves;
    } cases[] = {
        {"G0 X10", true},        {"g1 x5 f300", true}, {"N10 G0 A90", true}, {"G16 U0 V0", true},
        {"X-BRACKET", true},     {"G2 Y5 R5", true},   {"(G0 X10)", false},  {"O1234", false},
        {"T1 M6", false},        {"S12000 M3", false}, {"F3000", false},     {"G90 G17 G40", false},
        {"; X10 later", false},  {"%G0 X1", false},    {"// X10", false},    {"#1 = 5 X1", false},
        {"BRACKET OP10", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsoImportSections::MovesAnAxis(QString::fromUtf8(c.line)), c.moves) << c.line;
}

struct KeyCase
{
    const char* line;
    const char* key;
    double value; // Missing() when not found
};

TEST(IsoImportSections, ReadsTheNumberRightAfterAKeyAndAnEqualsSignOrColon)
{
    const double missing = Missing();
    const KeyCase cases[] = {
        {"(TD=10 SpindleNo=1 ToolNumber=3)", "TD", 10},
        {"(TD=10 SpindleNo=1 ToolNumber=3)", "SpindleNo", 1},
        {"(TD=10 SpindleNo=1 ToolNumber=3)", "ToolNumber", 3},
        {"(T1 TD:12.5 FINISH)", "TD", 12.5},
        {"(TD =10)", "TD", missing}, // a blank before the sign
        {"(TD= 10)", "TD", missing}, // a blank after it
        {"(TD=-5)", "TD", missing},  // no sign is read
        {"(TD=)", "TD", missing},
        {"(TD=1.2.3)", "TD", 0}, // digits and points that form no number
        {"(TD=.5)", "TD", 0.5},
        {"(STD=4)", "TD", 4},      // found inside a longer word, too
        {"(TD TD=5)", "TD", 5},    // the first place that fits
        {"(td=5)", "TD", missing}, // case-sensitive
        {"", "TD", missing},
        // The key is taken as it stands: characters with a meaning in patterns mean nothing.
        {"(T.D=5)", "T.D", 5},
        {"(TXD=5)", "T.D", missing},
        {"(D(1=7)", "D(1", 7},
        {"(A+=2 AA=3)", "A+", 2},
        {"(AA=3)", "A+", missing},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(ReadKeyValue(QString::fromUtf8(c.line), QString::fromUtf8(c.key)), c.value)
            << c.line << " / " << c.key;
}

class ToolMatching : public ::testing::Test
{
protected:
    ToolData* Add(float diameter, int spindle, int number)
    {
        auto tool = std::make_unique<ToolData>();
        tool->Diameter = diameter;
        tool->SpindleNo = spindle;
        tool->ToolNo = number;
        tool->Length = float(100 + tools.size()); // one description per tool
        tools.push_back(std::move(tool));
        return tools.back().get();
    }

    QList<ToolData*> Installed() const
    {
        QList<ToolData*> list;
        for (const auto& tool : tools)
            list.append(tool.get());
        return list;
    }

    std::vector<std::unique_ptr<ToolData>> tools;
};

TEST_F(ToolMatching, FindsTheToolByDiameterSpindleAndNumber)
{
    ToolData* face = Add(20, 1, 1);         // the first installed tool
    ToolData* otherSpindle = Add(10, 2, 3); // diameter 10, spindle 2
    ToolData* exact = Add(10.005f, 1, 3);   // diameter about 10, spindle 1, number 3
    Add(9.995f, 1, 3);                      // the same again, later in the list
    Add(10, 1, 7);
    struct Case
    {
        const char* section;
        ToolData* tool;
        bool matched;
    };
    const Case cases[] = {
        // Everything fits: the earliest of the tools that fit completely.
        {"(TD=10 SpindleNo=1 ToolNumber=3)\nG0 X0", exact, true},
        {"(T1 - TD=20 SpindleNo=1 ToolNumber=1 - FACE MILL)", face, true},
        // No such number on that spindle: the first tool of that diameter on the spindle.
        {"(TD=10 SpindleNo=1 ToolNumber=4)", exact, false},
        // No such spindle among the tools of that diameter: the first of that diameter.
        {"(TD=10 SpindleNo=3 ToolNumber=3)", otherSpindle, false},
        // Diameters 0.01 apart still count; 0.015 do not.
        {"(TD=10.01 SpindleNo=2 ToolNumber=3)", otherSpindle, true},
        {"(TD=10.02 SpindleNo=1 ToolNumber=3)", face, false},
        // No tool of the diameter, no keys, or a key written "TD =" (diameter 0): the first tool.
        {"(TD=6 SpindleNo=1 ToolNumber=3)", face, false},
        {"(ROUGHING)\nG0 X0", face, false},
        {"(TD =10 SpindleNo=1 ToolNumber=3)", face, false},
        // Only the first line names the tool.
        {"G0 X0\n(TD=10 SpindleNo=1 ToolNumber=3)", face, false},
        // A number beyond any spindle is no spindle, not an overflow.
        {"(TD=10 SpindleNo=99999999999 ToolNumber=3)", otherSpindle, false},
        // An empty section: the first tool.
        {"", face, false},
    };
    const QList<ToolData*> installed = Installed();
    for (const Case& c : cases) {
        const IsoImportSections::ToolMatch match =
            IsoImportSections::MatchTool(QString::fromUtf8(c.section), installed);
        EXPECT_EQ(match.toolText, c.tool->GetDescription()) << c.section;
        EXPECT_EQ(match.matched, c.matched) << c.section;
    }
}

TEST_F(ToolMatching, WithoutInstalledToolsNothingMatchesAndNothingBreaks)
{
    const IsoImportSections::ToolMatch match =
        IsoImportSections::MatchTool(QStringLiteral("(TD=10 SpindleNo=1 ToolNumber=3)"), {});
    EXPECT_TRUE(match.toolText.isEmpty());
    EXPECT_FALSE(match.matched);
    EXPECT_TRUE(
        IsoImportSections::MatchTool(QStringLiteral("G0 X1"), {nullptr}).toolText.isEmpty());
}

TEST_F(ToolMatching, EverySectionOfAFileBecomesARowWithItsOwnTool)
{
    ToolData* drill = Add(8.5f, 1, 4);
    ToolData* mill = Add(16, 1, 2);
    const QString content = QStringLiteral(
        "%\n(TD=8.5 SpindleNo=1 ToolNumber=4 - DRILL)\nG0 X10 Y10 Z5\nG1 Z-20 F300\nM30\n%\n"
        "%\n(TD=16 SpindleNo=1 ToolNumber=9 - END MILL)\nG0 X0 Y0 Z5\nM30\n%\n");
    const QList<IsoCodeStringStruct> rows = IsoImportSections::SectionsOf(
        QStringLiteral("/cam/bracket/OP10.drill.NC"), content, QStringLiteral("%"), 3, Installed());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].FileName, "OP10");
    EXPECT_EQ(rows[0].FilePath, "/cam/bracket/OP10.drill.NC");
    EXPECT_EQ(rows[0].UcsId, 3);
    EXPECT_EQ(rows[0].IsoCode,
              "(TD=8.5 SpindleNo=1 ToolNumber=4 - DRILL)\nG0 X10 Y10 Z5\nG1 Z-20 F300\nM30");
    EXPECT_EQ(rows[0].ToolText, drill->GetDescription());
    EXPECT_TRUE(rows[0].ToolMatched);
    EXPECT_EQ(rows[1].ToolText, mill->GetDescription());
    EXPECT_FALSE(rows[1].ToolMatched);
}

// A header joined in front of a program must not take its tool: the program's first comment
// names it, or, when that names none, the header's first line that does.
TEST_F(ToolMatching, AHeaderKeepsTheToolMatchAndEachRowKnowsItsFirstLine)
{
    ToolData* face = Add(20, 1, 1);
    ToolData* mill = Add(10, 1, 3);
    ToolData* drill = Add(8.5f, 1, 4);
    const QString content =
        QStringLiteral("(CAM HEADER - PART 7)\n(TD=20 SpindleNo=1 ToolNumber=1 - LISTED FIRST)\n%\n"
                       "(TD=10 SpindleNo=1 ToolNumber=3)\nG0 X0 Y0 Z5\nM30\n%\n"
                       "(OP20 TD=8.5 SpindleNo=1 ToolNumber=4)\n%\nO0020\nG0 X10 Y10 Z5\nM30\n%\n"
                       "(NO TOOL HERE)\n%\n\nG0 X1\n%\n");
    const QList<IsoCodeStringStruct> rows = IsoImportSections::SectionsOf(
        QStringLiteral("/cam/P7.NC"), content, QStringLiteral("%"), 0, Installed());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].ToolText, mill->GetDescription());
    EXPECT_TRUE(rows[0].ToolMatched);
    EXPECT_EQ(rows[0].FirstLine, 1);
    EXPECT_EQ(rows[1].ToolText, drill->GetDescription());
    EXPECT_TRUE(rows[1].ToolMatched);
    EXPECT_EQ(rows[1].FirstLine, 8);
    EXPECT_TRUE(rows[1].IsoCode.startsWith("(OP20 TD=8.5"));
    EXPECT_EQ(rows[2].ToolText, face->GetDescription());
    EXPECT_FALSE(rows[2].ToolMatched);
    EXPECT_EQ(rows[2].FirstLine, 14);
    EXPECT_EQ(rows[2].IsoCode, "(NO TOOL HERE)\n%\n\nG0 X1");
}

TEST(IsoImportFiles, ReadsATextWithItsLineEndsMadeLineFeeds)
{
    TempProgramFolder folder;
    const QString path =
        folder.Write(QStringLiteral("cam/dos.NC"),
                     "%\r\n(TD=10)\r\nG0 X1 (Fr\xc3\xa4sen)\r\n\r\nG0 X2\rM30\r\n%");
    QString text;
    ASSERT_EQ(IsoImportSections::ReadIsoText(path, &text), IsoImportSections::ReadStatus::Read);
    EXPECT_EQ(text, QString::fromUtf8("%\n(TD=10)\nG0 X1 (Fräsen)\n\nG0 X2\nM30\n%"));
    EXPECT_EQ(SplitSections(text, QStringLiteral("%")),
              QStringList{QString::fromUtf8("(TD=10)\nG0 X1 (Fräsen)\n\nG0 X2\nM30")});
}

QString camProgram(const char* name)
{
    return TempProgramFolder::RepoRoot() + "/tests/data/camprograms/" + name;
}

// "(FACING - STEPOVER 70%)" cut the program in two: the second item began with ")" and lost the
// plunge.
TEST(IsoImportFiles, ACamProgramWithTheSeparatorInItsCommentsIsOneSection)
{
    QString text;
    ASSERT_EQ(IsoImportSections::ReadIsoText(camProgram("facing_percent_comment.nc"), &text),
              IsoImportSections::ReadStatus::Read);
    const QStringList sections = SplitSections(text, QStringLiteral("%"));
    ASSERT_EQ(sections.size(), 1);
    EXPECT_TRUE(sections[0].startsWith("O2004 (FACING - STEPOVER 70%)\n"))
        << qPrintable(sections[0]);
    EXPECT_TRUE(sections[0].contains("N70 G1 Z-1. F300\n"));
    EXPECT_TRUE(sections[0].endsWith("N130 M30"));
}

// A NUL byte ended the text where it stood: the program lost its cut and its spindle stop.
TEST(IsoImportFiles, ControlCharactersAreLeftOutAndNamedAndTheRestIsRead)
{
    LogCapture log;
    const QString path = camProgram("slot_nul_byte.nc");
    QString text;
    QList<int> lines;
    ASSERT_EQ(IsoImportSections::ReadIsoText(path, &text, &lines),
              IsoImportSections::ReadStatus::Read);
    EXPECT_EQ(lines, QList<int>{3});
    EXPECT_TRUE(text.contains("N10 G90 G54 G0 X0. Y0.\n")) << qPrintable(text);
    EXPECT_TRUE(text.contains("N60 X80. F900\nN70 G0 Z50.\nN80 M5\nN90 M30\n%"));
    EXPECT_EQ(text.count('\n'), 12);
    EXPECT_TRUE(log.Contains(QDir::toNativeSeparators(path) + ": 3"))
        << qPrintable(log.Messages().join(QLatin1Char('\n')));

    // Other controls too, each line named once; tabs and every kind of line end stay.
    TempProgramFolder folder;
    const QString odd = folder.Write(QStringLiteral("cam/odd.NC"),
                                     QByteArray("G0\tX1\x01\x02\r\nG1 X2\x1b F100\rG1 X3\x7f\n"
                                                "M30 \xc2\x85\n"));
    ASSERT_EQ(IsoImportSections::ReadIsoText(odd, &text, &lines),
              IsoImportSections::ReadStatus::Read);
    EXPECT_EQ(text, "G0\tX1\nG1 X2 F100\nG1 X3\nM30 \n");
    EXPECT_EQ(lines, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(IsoImportSections::ControlCharacterPlace(odd, lines),
              QDir::toNativeSeparators(odd) + ": 1, 2, 3, 4");
}

TEST(IsoImportFiles, AMissingOrOversizedFileIsNotRead)
{
    TempProgramFolder folder;
    QString text = QStringLiteral("kept");
    EXPECT_EQ(IsoImportSections::ReadIsoText(folder.FilePath(QStringLiteral("none.NC")), &text),
              IsoImportSections::ReadStatus::CannotOpen);
    EXPECT_EQ(text, "kept");
    // The bound of a program, made small: a file one byte over it is refused unread and named in
    // the log, one of its size is read.
    const QByteArray program = "O1000\nG0 X1\nM30\n";
    const QString path = folder.Write(QStringLiteral("cam/bound.NC"), program);
    BoundedFile::SetLimitForTesting(BoundedFile::Kind::Program, program.size() - 1);
    LogCapture log;
    EXPECT_EQ(IsoImportSections::ReadIsoText(path, &text), IsoImportSections::ReadStatus::TooLarge);
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(log.Contains(path)) << qPrintable(log.Messages().join(QLatin1Char('\n')));
    BoundedFile::SetLimitForTesting(BoundedFile::Kind::Program, program.size());
    EXPECT_EQ(IsoImportSections::ReadIsoText(path, &text), IsoImportSections::ReadStatus::Read);
    EXPECT_EQ(text, QString::fromLatin1(program));
    BoundedFile::SetLimitForTesting(BoundedFile::Kind::Program, 0);
}

// A program that is no regular file is never opened: a pipe nobody writes to kept the import
// waiting for ever, one fed without end was read past the bound, and a link to /dev/zero was read
// until the memory ran out.
TEST(IsoImportFiles, WhatIsNoRegularFileIsNotRead)
{
    TempProgramFolder folder;
    QDir().mkpath(folder.FilePath(QStringLiteral("cam")));
    const QString pipePath = folder.FilePath(QStringLiteral("cam/pipe.NC"));
    PipeInPlaceOfAFile pipe(pipePath);
    ASSERT_TRUE(pipe.Made());
    const QString zero = folder.FilePath(QStringLiteral("cam/zero.NC"));
    ASSERT_TRUE(LinkToEndlessDevice(zero));
    for (const QString& path : {pipePath, zero, folder.FilePath(QStringLiteral("cam"))}) {
        SCOPED_TRACE(path.toStdString());
        QString text = QStringLiteral("kept");
        EXPECT_EQ(IsoImportSections::ReadIsoText(path, &text),
                  IsoImportSections::ReadStatus::CannotOpen);
        EXPECT_EQ(text, "kept");
    }
    EXPECT_EQ(pipe.Opened(), 0);
}

} // namespace
