// The travel-limit window: one row per axis of the chain, the range found coloured by its limits.
#include "LanguageReader.h"
#include "SceneTestSupport.h"
#include "TestMachineXml.h"
#include "overStrock.h"
#include "readConfig.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Home position and direction are the same for each axis, since only the name, the limits and the
// id matter to these tests.
QString limitedAxis(const QString& name, const QString& lower, const QString& upper, int id)
{
    return TestMachineXml::Axis({{"name", name},
                                 {"homePosition", "0"},
                                 {"lower", lower},
                                 {"upper", upper},
                                 {"direction", "1 0 0"},
                                 {"id", QString::number(id)}});
}

// X and Y around 0, Z entirely above 0, and a depth axis W (id 6, a chain's auxiliary axis)
// below 0.
QByteArray machineXml()
{
    // Replaces the whole axis list of the default machine. The limits are picked for the cases
    // below: 0 lies outside Z's range of 100 to 600, and Y reaches 1e7 so that values long enough
    // for rounding and exponent notation can be shown.
    return TestMachineXml()
        .Set("numericalAxis", "<numericalAxis>" + limitedAxis("X", "-100", "100", 1) +
                                  limitedAxis("Y", "-1e7", "1e7", 2) +
                                  limitedAxis("Z", "100", "600", 3) +
                                  limitedAxis("W", "-300", "0", 6) + "</numericalAxis>")
        .Bytes();
}

const QColor kRed(Qt::red);
const QColor kGreen(Qt::green);

class TravelLimitWindow : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_TRUE(machine.IsValid());
    }

    ProcessMachine machine{machineXml()};
};

struct Shown
{
    QString text;
    QColor colour;
};

// Reads the Window role of the palette, the one Qt fills a widget's background with.
Shown shown(const QLabel* label)
{
    return {label->text(), label->palette().color(QPalette::Window)};
}

// The text is printed along with a wrong colour, so a failure tells which value was shown in it.
void expectShown(const QLabel* label, const QString& text, const QColor& colour)
{
    const Shown actual = shown(label);
    EXPECT_EQ(actual.text, text);
    EXPECT_EQ(actual.colour, colour) << actual.text.toStdString();
    // Qt paints the background of a child widget from its palette only when this is on; without it
    // the colour would be set but not seen.
    EXPECT_TRUE(label->autoFillBackground());
}

} // namespace

TEST_F(TravelLimitWindow, IsAStayOnTopWindowNotShownByItsConstructor)
{
    QWidget owner;
    // The owner deletes the window when it goes out of scope, so the test keeps only a QPointer,
    // which does not own it.
    QPointer<overStrock> window = new overStrock("X->Y->Z", "G1 X5", &owner);
    // A title of its own, in the interface's language.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Travel-limit check"));
    // Without this flag a widget that has a parent would be laid inside it instead of being a
    // window of its own.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Window));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), &owner);
}

TEST_F(TravelLimitWindow, ShowsTheHeaderThenOneRowPerAxis)
{
    // X runs from -150 to 50 with limits of -100 and 100. Only the lower end is outside, so one
    // label is red, the other green, and the verdict for the whole window is over the limit.
    overStrock window("X->Y->Z", "G1 X50\nG1 X-150");
    ASSERT_NE(window.titleRow, nullptr);
    EXPECT_EQ(window.rowLayout->itemAt(0)->widget(), window.titleRow);
    QStringList header;
    for (const QLabel* label : window.titleRow->findChildren<QLabel*>())
        header << label->text();
    EXPECT_EQ(header, (QStringList{"Axis", "Lowest value", "Highest value"}));

    const QVector<AxisWidget*> rows = window.Rows();
    // The rows follow the order of the chain, so row 0 is X. The count is asserted because the
    // code below indexes into the list.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(window.overLimited);
    EXPECT_EQ(rows[0]->letterLabel->text(), QStringLiteral("X"));
    EXPECT_EQ(rows[0]->letterLabel->size(), QSize(100, 25));
    expectShown(rows[0]->minimumLabel, "-150", kRed);
    expectShown(rows[0]->maximumLabel, "50", kGreen);
    EXPECT_EQ(rows[1]->letterLabel->text(), QStringLiteral("Y"));
    EXPECT_EQ(rows[2]->letterLabel->text(), QStringLiteral("Z"));
}

// Without a program (an item whose program could not be converted) there is no range to show:
// the window says so instead of a header and rows of 0 to 0, and a check after it shows rows again.
TEST_F(TravelLimitWindow, SaysWhenThereIsNoProgramToCheck)
{
    overStrock window("X->Y->Z", "");
    window.ShowNoProgram();
    EXPECT_TRUE(window.Rows().isEmpty());
    // isHidden is asked because this window is never shown: isVisible would be false for each
    // widget in it, whereas isHidden tells that this one was hidden on purpose.
    EXPECT_TRUE(window.titleRow->isHidden());
    ASSERT_NE(window.NoProgramLabel(), nullptr);
    EXPECT_EQ(window.NoProgramLabel()->text(), VESK::Tr("AxisTitle", "NoProgramMsg"));
    // Guards the comparison above, which two empty texts would pass as well.
    EXPECT_FALSE(window.NoProgramLabel()->text().isEmpty());
    EXPECT_FALSE(window.overLimited);

    // The step back: the header returns, the rows are made and the label is gone, with its pointer
    // reset to null.
    window.CheckProgram("G1 X50");
    EXPECT_EQ(window.Rows().size(), 3);
    EXPECT_FALSE(window.titleRow->isHidden());
    EXPECT_EQ(window.NoProgramLabel(), nullptr);
}

TEST_F(TravelLimitWindow, RowColours)
{
    struct Case
    {
        const char* what;
        const char* program;
        // Index of the checked row in the chain X->Y->Z, so 2 means Z.
        int row;
        const char* minimum;
        QColor minimumColour;
        const char* maximum;
        // Each end is held against its own limit: the lowest value against the lower, the highest
        // against the upper. Y-12345678 alone is both ends; it lies below -1e7, so it shows red as
        // the lowest and green as the highest.
        QColor maximumColour;
    } cases[] = {
        {"an empty program shows 0 and 0 within", "", 2, "0", kGreen, "0", kGreen},
        {"an axis not named is within whatever its limits", "G1 X5", 2, "0", kGreen, "0", kGreen},
        {"Z within a range above 0", "G1 Z150\nG1 Z600", 2, "150", kGreen, "600", kGreen},
        {"Z below its lower limit", "G1 Z150\nG1 Z50", 2, "50", kRed, "150", kGreen},
        {"X above its upper limit", "G1 X-20\nG1 X100.5", 0, "-20", kGreen, "100.5", kRed},
        {"six significant digits", "G1 Y123456.7\nG1 Y-0.0001234567", 1, "-0.000123457", kGreen,
         "123457", kGreen},
        {"large values in exponent notation", "G1 Y-12345678", 1, "-1.23457e+07", kRed,
         "-1.23457e+07", kGreen},
    };
    // An axis the program does not name shows 0 in green even where 0 is outside its limits, as
    // for Z with a lower limit of 100. Six significant digits turn 123456.7 into 123457.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overStrock window("X->Y->Z", c.program);
        const QVector<AxisWidget*> rows = window.Rows();
        ASSERT_EQ(rows.size(), 3);
        expectShown(rows[c.row]->minimumLabel, c.minimum, c.minimumColour);
        expectShown(rows[c.row]->maximumLabel, c.maximum, c.maximumColour);
    }
}

// The rows show the whole range the program asks of each axis, read past the first value over a
// limit: how far X goes over its upper limit, that it passes its lower one later, and Y's range.
TEST_F(TravelLimitWindow, RowsShowTheWholeRangeAfterTheFirstValueOverALimit)
{
    // X takes 101, 350 and -150, so both of its ends are red. Z is named once and shows 300 twice:
    // the range starts at the first value named, not at 0.
    overStrock window("X->Y->Z", "G1 X101\nG1 X350 Y-20\nG1 Y5000\nG1 X-150\nG1 Z300");
    EXPECT_TRUE(window.overLimited);
    const QVector<AxisWidget*> rows = window.Rows();
    ASSERT_EQ(rows.size(), 3);
    expectShown(rows[0]->minimumLabel, "-150", kRed);
    expectShown(rows[0]->maximumLabel, "350", kRed);
    expectShown(rows[1]->minimumLabel, "-20", kGreen);
    expectShown(rows[1]->maximumLabel, "5000", kGreen);
    expectShown(rows[2]->minimumLabel, "300", kGreen);
    expectShown(rows[2]->maximumLabel, "300", kGreen);
}

TEST_F(TravelLimitWindow, TheWindowAgreesWithTheCheckWithoutWidgets)
{
    // The list holds an empty program, one within the limits, two over them, and one whose last
    // number has two decimal points. For that one no fixed result is expected, only that both ways
    // of checking agree.
    const char* programs[] = {"", "G1 Z150", "G1 Z50", "G1 X101\nG1 Y5", "G1 Y5\nG1 X-1.2.3"};
    for (const char* program : programs) {
        const TravelLimitCheck check =
            CheckTravelLimits(*ConfigReader::getInstance(), "X->Y->Z", QString(program));
        overStrock window("X->Y->Z", program);
        EXPECT_EQ(window.overLimited, check.overLimited) << program;
        // The sizes have to match before the loop indexes both lists with one counter.
        ASSERT_EQ(window.limits.size(), check.limits.size());
        for (int i = 0; i < check.limits.size(); ++i) {
            EXPECT_EQ(window.limits[i].minimum, check.limits[i].minimum) << program;
            EXPECT_EQ(window.limits[i].maximum, check.limits[i].maximum) << program;
        }
    }
}

// A drilling chain's depth axis is its auxiliary axis, moved by the program's words: its range is
// held and shown like the others'.
TEST_F(TravelLimitWindow, TheAuxiliaryAxisOfAChainIsCheckedAndShown)
{
    // W is limited to -300 to 0, so -320 is over the lower limit and -20 is within the upper one.
    // The program's last value is within again, so the verdict cannot come from the end position
    // alone.
    const QString program = "G1 X10 Y5 W-20\nG1 W-320\nG1 W-20";
    overStrock window("X->Y->W", program);
    const QVector<AxisWidget*> rows = window.Rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2]->letterLabel->text(), QStringLiteral("W"));
    expectShown(rows[2]->minimumLabel, "-320", kRed);
    expectShown(rows[2]->maximumLabel, "-20", kGreen);
    EXPECT_TRUE(window.overLimited);
    EXPECT_TRUE(CheckTravelLimits(*ConfigReader::getInstance(), "X->Y->W", program).overLimited);
    // The counterpart: -280 stays above -300, so the same chain passes.
    EXPECT_FALSE(CheckTravelLimits(*ConfigReader::getInstance(), "X->Y->W",
                                   QStringLiteral("G1 W-20\nG1 W-280"))
                     .overLimited);
}

TEST_F(TravelLimitWindow, CheckingAgainReplacesTheRowsAndKeepsTheVerdict)
{
    overStrock window("X->Y->Z", "G1 X500");
    ASSERT_TRUE(window.overLimited);
    // A QPointer turns null when its object is destroyed. It is read right after the check, with
    // no event loop in between, so the old rows must be deleted at once and not by deleteLater.
    QPointer<AxisWidget> oldRow = window.Rows().first();
    window.CheckProgram("G1 X5");
    EXPECT_TRUE(oldRow.isNull());
    const QVector<AxisWidget*> rows = window.Rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->minimumLabel->text(), QStringLiteral("5"));
    // once a program passed a limit the window says so
    EXPECT_TRUE(window.overLimited);
}

TEST_F(TravelLimitWindow, AChainWithoutAxesShowsOnlyTheHeader)
{
    // Neither name is an axis of this machine, and X is not in the chain, so X500 is not held
    // against any limit although it is far outside X's range.
    overStrock window("Spindle->Q", "G1 X500");
    EXPECT_TRUE(window.Rows().isEmpty());
    EXPECT_FALSE(window.overLimited);
    // One entry in the layout is the header row, so no row was added.
    EXPECT_EQ(window.rowLayout->count(), 1);
}
