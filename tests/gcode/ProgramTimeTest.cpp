// The time of an NC program, line by line: a resampled line one period, a move the axes cannot
// make in one period its length at the slowest axis's limit, a dwell its time, and nothing for a
// line that moves nothing.
#include "ProgramTime.h"

#include <gtest/gtest.h>

namespace {

// A period of 2 ms; X and Y at most 600 mm/min (10 mm/s), Z 300 mm/min (5 mm/s); dwell G4 P2.
ProgramTime Machine()
{
    ProgramTime time(0.002, "G4 P2");
    time.Limit('X', 600);
    time.Limit('Y', 600);
    time.Limit('Z', 300);
    return time;
}

TEST(ProgramTime, EachLineCountsItsOwnTime)
{
    struct Case
    {
        const char* name;
        QString program;
        double seconds;
    };
    const Case cases[] = {
        {"the first motion line, from where nobody knows: one period", "G1 X5 Y5 F100", 0.002},
        {"resampled lines: one period each", "G1 X0 Y0\nG1 X0.01 Y0\nG0 X0.02 Y0.01\nG1 X0.02",
         0.008},
        {"a jump of 100 mm in X: its length at X's limit", "G1 X0 Y0 Z0\nG0 X100 Y10 Z1",
         0.002 + 10.0},
        {"the slowest axis decides: Z moves 20 at 5 mm/s", "G1 X0 Y0 Z0\nG1 X30 Y0 Z20",
         0.002 + 4.0},
        {"words left out by the modal rule keep their axis where it was",
         "G1 X0 Y0 Z0\nG1 Z-0.005\nG1 Y10", 0.002 + 0.002 + 1.0},
        {"a dwell its time, summed or not", "G4 P2\nG4 P22\nG4 P2.5", 26.5},
        {"commands, mode lines and a feed change alone take nothing",
         "%\nO1000\nG90 G17 G40 G49 G80\nM6 T2\nM3 S12000\nG1\nG0\nM30\n%", 0.0},
        {"a dwell beside the other chain's move: both", "G1 X0\nG4 P2 G1 X0.01", 0.002 + 2.002},
        {"a letter no axis has, or one inside a longer name, moves nothing",
         "G1 X0\nG1 U500\n(BOX10)\nG1 X0", 0.004},
        {"empty lines and carriage-return free text", "\n\nG1 X0\n\nG1 X0\n", 0.004},
    };
    const ProgramTime time = Machine();
    for (const Case& c : cases)
        EXPECT_NEAR(time.Seconds(c.program), c.seconds, 1e-9) << c.name;
}

TEST(ProgramTime, WithoutADwellTimeOrAnAxisLimitOnlyPeriodsCount)
{
    ProgramTime time(0.004, "G4");
    time.Limit('X', 0);
    EXPECT_NEAR(time.Seconds(QString("G1 X0\nG1 X500\nG4\nG4 P9")), 0.008, 1e-12);
}

} // namespace
