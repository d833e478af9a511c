// The transformation operator on texts and rows: offsets turned by the rotary axes, the tool's
// compensations and spindle angle, modal rotary values, and chains without rotary axes.
#include "ConverterTestSupport.h"
#include "QtPrinters.h"

#include "ToolData.h"
#include "Transform.h"
#include "WaypointLayout.h"

#include <QRandomGenerator>

#include <cmath>

namespace {

// The defaults leave only the tool to act: no coordinate system, a zero user vector and no shift.
// Mode 0 is forward and 1 is inverse. Create takes shift and user in the opposite order to this
// helper.
std::shared_ptr<TransformationOperator> make(const ConfigReader& config, const ToolData& tool,
                                             int mode, const QString& chain = Chains::Five,
                                             const QString& system = QString(),
                                             const SbVec3f& user = SbVec3f(0, 0, 0),
                                             double shift = 0)
{
    return TransformationOperator::Create(config, &tool, shift, user, chain, system, mode);
}

// The value of the word of letter in line (NaN when absent).
double word(const QString& line, QChar letter)
{
    // The first occurrence of the letter counts, so this suits lines that hold each letter once.
    // In "G1 X-4.5 Y2" the letter X gives -4.5.
    const int at = line.indexOf(letter);
    if (at < 0)
        return std::nan("");
    int end = at + 1;
    while (end < line.size() && (line[end].isDigit() || line[end] == '.' || line[end] == '-'))
        ++end;
    return line.mid(at + 1, end - at - 1).toDouble();
}

} // namespace

// The length of 100 gives every test a tool vector of (0, 0, 100) unless it changes the tool, so
// an offset of 100 in an expected text comes from the tool.
class TransformTest : public ConverterFixture
{
protected:
    TransformTest() { tool.Length = 100; }
    ToolData tool;
};

// With both rotary axes at 0 the tool stays along Z: 5 + 100 = 105 forward, and 105 - 100 = 5 on
// the way back. Rewritten words get three decimals.
TEST_F(TransformTest, ToolLengthIsAddedForwardAndTakenAwayInverse)
{
    const QString line = QStringLiteral("G1 X10 Y0 Z5 C0 A0");
    const QString machine = make(config, tool, 0)->TransformIsoCode(line);
    EXPECT_EQ(machine, "G1 X10.000 Y0.000 Z105.000 C0.000 A0.000");
    EXPECT_EQ(make(config, tool, 1)->TransformIsoCode(machine),
              "G1 X10.000 Y0.000 Z5.000 C0.000 A0.000");
}

TEST_F(TransformTest, TheFifthAxisTurnsTheToolVector)
{
    // The tool (0, 0, 100) turned 90 degrees about X points along -Y.
    EXPECT_EQ(make(config, tool, 0)->TransformIsoCode("G1 X10 Y0 Z5 C0 A90"),
              "G1 X10.000 Y-100.000 Z5.000 C0.000 A90.000");
    // The fourth axis, about Z, turns it only once the fifth has tilted it.
    EXPECT_EQ(make(config, tool, 0)->TransformIsoCode("G1 X10 Y0 Z5 C90 A90"),
              "G1 X110.000 Y0.000 Z5.000 C90.000 A90.000");
}

// Every source of offset is switched on at once, so a term that the inverse forgets, or undoes in
// the wrong order, shows up as a difference from the program.
TEST_F(TransformTest, ForwardThenInverseGivesTheProgramBackWithZeroCompensations)
{
    LoadMachine({{"T1/initialization", "3 -4 250 15"},
                 {"A/initialization", "0 0 -120"},
                 {"X/initialization", "1 2 3"}});
    tool.Transform = {1, 2, 3, 10, 20, 30};
    tool.InstallationName = "A";
    // The fixed seed makes the same 300 lines on every run, so a failure can be repeated.
    QRandomGenerator random(17);
    QStringList lines;
    for (int i = 0; i < 300; ++i) {
        const auto value = [&](int range) {
            // The product is formed in int and divided as double. The largest magnitude, 100000 *
            // 500, is 5e7 and fits. The result runs from -range to just below +range.
            return (random.bounded(200000) - 100000) * range / 1e5;
        };
        QString line = QStringLiteral("G1");
        if (random.bounded(4))
            line +=
                QStringLiteral(" X%1 Y%2").arg(value(500), 0, 'f', 3).arg(value(500), 0, 'f', 3);
        if (random.bounded(4))
            line += QStringLiteral(" Z%1").arg(value(300), 0, 'f', 3);
        // C and A are each left out of about a third of the lines, so both directions must carry
        // the last rotary values on to lines that do not name them.
        if (random.bounded(3))
            line += QStringLiteral(" C%1").arg(value(360), 0, 'f', 3);
        if (random.bounded(3))
            line += QStringLiteral(" A%1").arg(value(110), 0, 'f', 3);
        lines << line + " F1200";
    }
    // The spindle angle makes the inverse read the fifth axis as its machine value, so the
    // program names it first, as generated code does.
    lines.prepend(QStringLiteral("G1 X1 Y2 Z3 C4 A5"));
    const QString program = lines.join('\n');
    const QString machine =
        make(config, tool, 0, Chains::Five, "G54", SbVec3f(5, 6, 7), 12)->TransformIsoCode(program);
    // The inverse is a new operator with the same system, user vector and shift. It can know the
    // rotary values only from the machine text, not from the forward run.
    const QString back =
        make(config, tool, 1, Chains::Five, "G54", SbVec3f(5, 6, 7), 12)->TransformIsoCode(machine);
    const QStringList result = back.split('\n');
    ASSERT_EQ(result.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        for (const QChar letter : {'X', 'Y', 'Z', 'C', 'A', 'F'}) {
            const double expected = word(lines[i], letter);
            const double actual = word(result[i], letter);
            // A word must be present in both lines or in neither. This also keeps NaN out of the
            // comparison below, where it would never count as near.
            ASSERT_EQ(std::isnan(expected), std::isnan(actual)) << qPrintable(result[i]);
            if (!std::isnan(expected)) {
                // Each direction rounds to three decimals, which alone can add up to 0.001. The
                // rest of the tolerance covers rounded angles and the arithmetic of the rotation.
                ASSERT_NEAR(actual, expected, 0.0021)
                    << qPrintable(lines[i]) << " -> " << qPrintable(result[i]);
            }
        }
    }
}

// Spacing is normalised as well: leading and repeated blanks, the empty line and the final line
// break disappear. F300 and M8 pass through as written, and X1 does not bring in Y or Z words.
TEST_F(TransformTest, OnlyPresentWordsChangeAndOtherWordsStay)
{
    EXPECT_EQ(make(config, tool, 0)->TransformIsoCode("  G1   Z5  F300 M8\n\nX1\n"),
              "G1 Z105.000 F300 M8\nX1.000");
}

TEST_F(TransformTest, RotaryValuesAreKeptFromLineToLineAndFromCallToCall)
{
    // One operator serves all three calls, since the rotary state lives in it. The A90 of the
    // first call still holds in the second, so Z1 gets no tool length. A0 then sets the tool
    // upright, giving 1 + 100 = 101.
    const auto transform = make(config, tool, 0);
    EXPECT_EQ(transform->TransformIsoCode("A90\nG1 X0 Y0 Z1"),
              "A90.000\nG1 X0.000 Y-100.000 Z1.000");
    EXPECT_EQ(transform->TransformIsoCode("G1 Z1"), "G1 Z1.000");
    EXPECT_EQ(transform->TransformIsoCode("G1 A0 Z1"), "G1 A0.000 Z101.000");
}

// The installation letter chooses the axis that gives up the spindle angle of 15. With A the fifth
// axis is 20 + 2 - 15 = 7, and with C the fourth is 10 + 1 - 15 = -4. Without a letter the angle
// is not applied, and the inverse takes only the compensations away: 9 and 18.
TEST_F(TransformTest, CompensationsAndTheSpindleAngleCorrectTheRotaryWords)
{
    LoadMachine({{"T1/initialization", "0 0 0 15"}});
    tool.Ax4Compensation = 1;
    tool.Ax5Compensation = 2;
    tool.InstallationName = "A";
    EXPECT_EQ(make(config, tool, 0)->TransformIsoCode("G1 C10 A20"), "G1 C11.000 A7.000");
    tool.InstallationName = "C";
    EXPECT_EQ(make(config, tool, 0)->TransformIsoCode("G1 C10 A20"), "G1 C-4.000 A22.000");
    tool.InstallationName.clear();
    EXPECT_EQ(make(config, tool, 1)->TransformIsoCode("G1 C10 A20"), "G1 C9.000 A18.000");
}

TEST_F(TransformTest, RowsCorrectXYZAndTheFifthAxisByTheSpindleAngle)
{
    LoadMachine({{"T1/initialization", "0 0 0 15"}});
    // The columns are X, Y, Z, C, A and feed. The second row tilts the tool by 90 degrees, which
    // moves its length from Z to -Y.
    WaypointList rows = {{10, 0, 5, 0, 0, 7000}, {10, 0, 5, 0, 90, 500}};
    make(config, tool, 0)->TransformWaypoints(rows);
    EXPECT_NEAR(rows[0][1], 0, 1e-4);
    EXPECT_NEAR(rows[0][2], 105, 1e-4);
    EXPECT_EQ(rows[0][4], -15);
    EXPECT_EQ(rows[0][5], 7000); // the feed column is left alone
    EXPECT_NEAR(rows[1][1], -100, 1e-3);
    EXPECT_NEAR(rows[1][2], 5, 1e-3);
    // The tool is turned by the program's angle of 90, as Y -100 shows, and only the written value
    // is corrected: 90 - 15 = 75. The inverse must therefore restore 90 before it turns the tool,
    // or X, Y and Z would not come back.
    EXPECT_EQ(rows[1][4], 75);
    make(config, tool, 1)->TransformWaypoints(rows);
    EXPECT_NEAR(rows[1][1], 0, 1e-3);
    EXPECT_NEAR(rows[1][2], 5, 1e-3);
    EXPECT_EQ(rows[1][4], 90);
}

// The origin of G54 adds 10, 20 and 30 here, so Z is 30 + 1 + 100 = 131. G99 adds nothing and
// raises no error, which leaves just the tool length.
TEST_F(TransformTest, TheOriginOfTheCoordinateSystemAndTheUserVectorAreAdded)
{
    EXPECT_EQ(make(config, tool, 0, Chains::Five, "G54", SbVec3f(1, 1, 1))
                  ->TransformIsoCode("G1 X0 Y0 Z0"),
              "G1 X11.000 Y21.000 Z131.000");
    EXPECT_EQ(make(config, tool, 0, Chains::Five, "G99")->TransformIsoCode("G1 X0 Y0 Z0"),
              "G1 X0.000 Y0.000 Z100.000");
}

// For a chain saw the tip replaces the length: Z is 30 + 2 = 32, with no 100 in it. The same tool
// as a ball end ignores the tip and gives 100 + 2 = 102. The shift of 2 counts for both.
TEST_F(TransformTest, ChainSawsUseTheirToolTip)
{
    tool.Type = int(ToolType::ChainSaw);
    tool.ToolTip = SbVec3f(7, -8, 30);
    EXPECT_EQ(make(config, tool, 0, Chains::Five, QString(), SbVec3f(0, 0, 0), 2)
                  ->TransformIsoCode("G1 X0 Y0 Z0"),
              "G1 X7.000 Y-8.000 Z32.000");
    tool.Type = int(ToolType::BallEnd);
    EXPECT_EQ(make(config, tool, 0, Chains::Five, QString(), SbVec3f(0, 0, 0), 2)
                  ->TransformIsoCode("G1 X0 Y0 Z0"),
              "G1 X0.000 Y0.000 Z102.000");
}

TEST_F(TransformTest, ThePlacementOfTheToolTurnsItsVector)
{
    tool.Transform = {0, 0, 10, 90, 0, 0};
    // (0, 0, 100) moved 10 along Z on the spindle, then turned 90 degrees about X.
    EXPECT_EQ(make(config, tool, 0)->TransformIsoCode("G1 X0 Y0 Z1"), "G1 X0.000 Y-110.000 Z1.000");
}

// Without both rotary axes the tool is never turned: even at A90 its length stays on Z, 3 + 100 =
// 103.
TEST_F(TransformTest, ChainsWithoutBothRotaryAxesGetOnlyTheFixedOffsets)
{
    for (const QString& chain : {Chains::Three, Chains::FifthOnly}) {
        const auto transform = make(config, tool, 0, chain);
        // C is no axis of either chain; A is rewritten as the tool's installation letter.
        EXPECT_EQ(transform->TransformIsoCode("G1 X1 Y2 Z3 C90 A90"),
                  "G1 X1.000 Y2.000 Z103.000 C90 A90.000")
            << qPrintable(chain);
    }
    WaypointList three = {{1, 2, 3, 7000}};
    make(config, tool, 0, Chains::Three)->TransformWaypoints(three);
    EXPECT_EQ(three, (WaypointList{{1, 2, 103, 7000}}));
    WaypointList gap = {{1, 2, 3, 90, 7000}};
    // The spindle angle is loaded before the operator is made. It still corrects the A column of
    // the row, 90 - 15 = 75, although A does not tilt the tool.
    LoadMachine({{"T1/initialization", "0 0 0 15"}});
    make(config, tool, 0, Chains::FifthOnly)->TransformWaypoints(gap);
    EXPECT_EQ(gap, (WaypointList{{1, 2, 103, 75, 7000}}));
}

// Mode 2 is neither forward nor inverse. The values keep their own number of decimals, but the
// line is still split and joined again, so the double blank becomes one.
TEST_F(TransformTest, OtherModesLeaveTheWordsAlone)
{
    EXPECT_EQ(make(config, tool, 2)->TransformIsoCode("G1  X1 A3"), "G1 X1 A3");
}

// Rows are read by column position, so a layout built for the chain and the converter's own layout
// must agree on the order of letters, or values would land on the wrong axes.
TEST_F(TransformTest, TheSameChainGivesTheSameColumnsAsTheConverter)
{
    for (const QString& chain :
         {Chains::Five, Chains::FiveWithW, Chains::Three, Chains::FifthOnly, Chains::Drill}) {
        const WaypointLayout layout = WaypointLayout::ForChain(config, chain, QChar(), false);
        EXPECT_EQ(MakeConverter(chain)->GetLayout().ColumnLetters(), layout.ColumnLetters());
    }
}

using TransformDeathTest = TransformTest;

// Both kinds of bad vector are covered: too few numbers, and three parts of which one is no
// number. Creating the operator is enough to end the program, and no text has to be transformed.
TEST_F(TransformDeathTest, AMachineVectorThatIsNotThreeNumbersEndsTheProgram)
{
    LoadMachine({{"A/direction", "1 0"}});
    EXPECT_DEATH(make(config, tool, 0), "Ax4 Ax5 DirectionFormatError");
    LoadMachine({{"C/initialization", "0 0 x"}});
    EXPECT_DEATH(make(config, tool, 0), "Ax4 Ax5 InitializationFormatError");
    LoadMachine({{"Y/initialization", "0 0"}});
    EXPECT_DEATH(make(config, tool, 0), "InitializationFormatError");
}

TEST_F(TransformTest, ChangingTheModeOrPivotOfAUsedOperatorTakesEffect)
{
    LoadMachine({{"T1/initialization", "0 0 0 15"}});
    tool.InstallationName = "A";
    const QString line = QStringLiteral("G1 X10 Y0 Z5 C30 A40");
    const auto used = make(config, tool, TransformationOperator::Forward);
    // The result is dropped on purpose. The call makes the operator work once at these rotary
    // values, so anything it keeps for them would be stale after the mode changes.
    used->TransformIsoCode(line);
    // The same rotary values on the flipped operator give what a fresh inverse one gives.
    used->mode = TransformationOperator::Inverse;
    EXPECT_EQ(used->TransformIsoCode(line),
              make(config, tool, TransformationOperator::Inverse)->TransformIsoCode(line));
    WaypointList rows = {{10, 0, 5, 30, 40}};
    WaypointList fresh = rows;
    used->TransformWaypoints(rows);
    make(config, tool, TransformationOperator::Inverse)->TransformWaypoints(fresh);
    // Exact equality is meant: the reused operator has to do the same arithmetic as the fresh one,
    // not merely come close.
    EXPECT_EQ(rows, fresh);
    // A pivot set by hand counts from the next line on, also at the same rotary values.
    used->mode = TransformationOperator::Forward;
    used->TransformIsoCode(line);
    // With P at zero no offset is left on X, Y and Z, while A still becomes 40 - 15 = 25, because
    // the spindle angle is held apart from P.
    used->P = SbVec3f(0, 0, 0);
    EXPECT_EQ(used->TransformIsoCode(line), "G1 X10.000 Y0.000 Z5.000 C30.000 A25.000");
}
