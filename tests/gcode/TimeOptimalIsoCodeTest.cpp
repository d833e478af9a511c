// Whole G-code texts through the resampling: which texts give nothing quietly and which are
// reported with "Time optimal failed".
#include "AuxiliaryAxis.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "RecordingPrompts.h"
#include "ResamplingTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Kind, title, text, severity and the single Ok button must all match on one recorded prompt, so a
// different message shown during the run does not count as this failure.
bool askedTimeOptimalFailed(RecordingPrompts& prompts)
{
    for (const RecordingPrompts::Asked& asked : prompts.Requests()) {
        if (asked.kind == "message" && asked.title == "Error" &&
            asked.text == "Time optimal failed" &&
            asked.messageKind == Prompts::MessageKind::Critical &&
            asked.buttons == QMessageBox::StandardButtons(QMessageBox::Ok))
            return true;
    }
    return false;
}

} // namespace

class TimeOptimalIsoCodeQuiet : public ::testing::Test
{
protected:
    ResamplingMachine m_machine;
    ScopedPrompts m_prompts;
};

// Neither one motion line nor an empty text has a path to resample. The result is empty, and the
// recorded prompts are checked to be empty too, because the return value alone looks the same as a
// failure.
TEST_F(TimeOptimalIsoCodeQuiet, OneMotionLineGivesNothingWithoutAMessage)
{
    EXPECT_EQ(
        TimeOptimalIsoCode("G1 X10 Y20 F1000", ResamplingMachine::kChain, nullptr, 1.0, false), "");
    EXPECT_EQ(TimeOptimalIsoCode("", ResamplingMachine::kChain, nullptr, 1.0, false), "");
    EXPECT_TRUE(m_prompts->Requests().empty());
}

TEST_F(TimeOptimalIsoCodeQuiet, RepeatedSingleLineStaysOneWaypointAfterSmoothing)
{
    EXPECT_EQ(TimeOptimalIsoCode("G1 X10 F1000", ResamplingMachine::kChain, nullptr, 1.0, true),
              "");
    EXPECT_TRUE(m_prompts->Requests().empty());
}

// Three routes lead below the limit of 0.1: an explicit F0, a feed scaled down by the fourth
// argument (1000 * 0.00009 = 0.09), and no F word at all.
TEST_F(TimeOptimalIsoCodeQuiet, FeedUnderOneTenthGivesNothingWithoutAMessage)
{
    const char* code = "G1 X0 Y0 F1000\nG1 X10 Y20 F0";
    EXPECT_EQ(TimeOptimalIsoCode(code, ResamplingMachine::kChain, nullptr, 1.0, false), "");
    EXPECT_EQ(TimeOptimalIsoCode("G1 X0 F1000\nG1 X10", ResamplingMachine::kChain, nullptr, 0.00009,
                                 false),
              "");
    EXPECT_EQ(TimeOptimalIsoCode("G1 X0\nG1 X10", ResamplingMachine::kChain, nullptr, 1.0, false),
              "");
    EXPECT_TRUE(m_prompts->Requests().empty());
}

// The setting must be changed before the call. The two lines are otherwise resamplable, so the
// unknown algorithm is what causes the message.
TEST_F(TimeOptimalIsoCodeQuiet, UnknownAlgorithmIsReportedAsFailed)
{
    m_machine.SetSetting("StatusPreProcessing/TrajAlgorithem", "5");
    EXPECT_EQ(
        TimeOptimalIsoCode("G1 X0 F1000\nG1 X10", ResamplingMachine::kChain, nullptr, 1.0, false),
        "");
    EXPECT_TRUE(askedTimeOptimalFailed(*m_prompts));
}

// This is a plain TEST because the period has to be given to the machine's constructor, which the
// fixture's default member does not do. The log capture must exist before the call to catch the
// warning.
TEST(TimeOptimalIsoCodeRefusal, MachineWithoutAnInterpolationPeriodIsReportedAsFailed)
{
    ResamplingMachine machine(QStringLiteral("0"));
    ScopedPrompts prompts;
    LogCapture log;
    EXPECT_EQ(
        TimeOptimalIsoCode("G1 X0 F1000\nG1 X10", ResamplingMachine::kChain, nullptr, 1.0, false),
        "");
    EXPECT_TRUE(log.Contains("is not above 0"));
    EXPECT_TRUE(askedTimeOptimalFailed(*prompts));
}
