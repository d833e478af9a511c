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

TEST(IsoImportSections, SplitsAtTheSeparatorWithoutEmptySectionsOrLines)
{
    const SplitCase cases[] = {
        {"no separator: one section, trimmed, empty lines dropped",
         "\n  G0 X1 Y1\n\n\nG1 X2 F100\n\n",
         "%",
         {"G0 X1 Y1\nG1 X2 F100"}},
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
              QStringList{QString::fromUtf8("(TD=10)\nG0 X1 (Fräsen)\nG0 X2\nM30")});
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
