// The machine's dwell command: its time, the dwells of a file summed into one line, and dwell
// lines recognised again in a written program.
#include "DwellCommand.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(DwellCommand, ItsTimeIsTheNumberAfterAnAddressAtItsEnd)
{
    struct Case
    {
        QString command;
        bool hasTime;
        double seconds;
        // Eleven dwells become one line when the command has a time, 11 x 1.5 = 16.5 for X1.5;
        // otherwise the command is repeated eleven times. P.5 has no digit before its point and
        // does not count as a time.
        QString elevenInAFile;
    };
    for (const Case& c :
         {Case{"G4 P2", true, 2, "G4 P22\n"}, Case{" G04 X1.5 ", true, 1.5, "G04 X16.5\n"},
          Case{"(DLY,2)", true, 2, "(DLY,22)\n"}, Case{"G4 P0.25", true, 0.25, "G4 P2.75\n"},
          Case{"G4", false, 0, QString("G4\n").repeated(11)},
          Case{"M00", false, 0, QString("M00\n").repeated(11)},
          Case{"G4 P.5", false, 0, QString("G4 P.5\n").repeated(11)}}) {
        SCOPED_TRACE(c.command.toStdString());
        const DwellCommand dwell(c.command);
        EXPECT_EQ(dwell.HasTime(), c.hasTime);
        EXPECT_EQ(dwell.Seconds(), c.seconds);
        EXPECT_EQ(dwell.Lines(11, true), c.elevenInAFile);
        EXPECT_EQ(dwell.Lines(1, true), c.command.trimmed() + "\n");
        // With false the dwells stay separate lines, even where their time could be summed.
        EXPECT_EQ(dwell.Lines(3, false), (c.command.trimmed() + "\n").repeated(3));
        EXPECT_EQ(dwell.Lines(0, true), "");
    }
    EXPECT_EQ(DwellCommand("").Lines(10, true), "");
}

TEST(DwellCommand, ADwellLineGivesItsOwnTime)
{
    const DwellCommand dwell("G4 P2");
    struct Case
    {
        QString line;
        std::optional<double> seconds;
        // Index just past the dwell: "G4 P1.5" is 7 characters long, so the G1 after it can still
        // be read from there.
        qsizetype end;
    };
    for (const Case& c : {Case{"G4 P2", 2.0, 5}, Case{"G4 P22", 22.0, 6},
                          Case{"G4 P1.5 G1 U3 V4", 1.5, 7}, Case{"G4 P", std::nullopt, 0},
                          Case{"G1 X1 Y2", std::nullopt, 0}, Case{"G4 X2", std::nullopt, 0}}) {
        SCOPED_TRACE(c.line.toStdString());
        qsizetype end = 0;
        EXPECT_EQ(dwell.SecondsAtStart(c.line, &end), c.seconds);
        // The end is compared only for a recognised dwell; the zeros in the other cases are not
        // checked.
        if (c.seconds) {
            EXPECT_EQ(end, c.end);
        }
    }
    EXPECT_EQ(DwellCommand("(DLY,2)").SecondsAtStart(QString("(DLY,7)")), 7.0);
    // The text after the number belongs to the command too, so a line without the closing bracket
    // is no dwell.
    EXPECT_EQ(DwellCommand("(DLY,2)").SecondsAtStart(QString("(DLY,7")), std::nullopt);
}

} // namespace
