// The auxiliary axis record filled from a chain's axis of id 6.
#include "AuxiliaryAxis.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "ResamplingTestSupport.h"

#include <gtest/gtest.h>

// Checks how an auxiliary axis record is filled from a chain and written out as text. GoogleTest
// builds the fixture anew for each test, so a ResamplingMachine exists before the body calls
// SetupFromChain. The homing command test sets its record by hand and needs no machine.
class AuxiliaryAxisTest : public ::testing::Test
{
protected:
    ResamplingMachine m_machine;
};

TEST_F(AuxiliaryAxisTest, FillsFromTheChainsAxisOfIdSix)
{
    AuxiliaryAxis u;
    ASSERT_TRUE(u.SetupFromChain(ResamplingMachine::kChainWithU));
    EXPECT_EQ(u.Chain, ResamplingMachine::kChainWithU);
    EXPECT_EQ(u.Id, 6);
    EXPECT_EQ(u.Name, "U");
    EXPECT_EQ(u.NickName, "U");
    EXPECT_EQ(u.Homing, 7.0);
    EXPECT_EQ(u.Lower, -100.0);
    EXPECT_EQ(u.Current, u.Lower); // the axis starts at its lower limit
    EXPECT_EQ(u.Upper, 200.0);
    EXPECT_EQ(u.Acc, 50.0);
    EXPECT_EQ(u.Jerk, 500.0);
}

TEST_F(AuxiliaryAxisTest, ChainWithoutSuchAxisIsReportedAndLeavesTheDefaults)
{
    // Stands before the call so that the message logged during it is captured.
    LogCapture log;
    AuxiliaryAxis axis;
    EXPECT_FALSE(axis.SetupFromChain(ResamplingMachine::kChain));
    EXPECT_TRUE(log.Contains("has no axis of id 6"));
    // The chain's name is stored even when the lookup fails; only the axis values keep their
    // defaults.
    EXPECT_EQ(axis.Chain, ResamplingMachine::kChain);
    EXPECT_EQ(axis.Id, 0);
    EXPECT_TRUE(axis.Name.isEmpty());
    EXPECT_EQ(axis.Acc, 0.0);
}

TEST_F(AuxiliaryAxisTest, TextDumpHasTenLabelledLines)
{
    AuxiliaryAxis u;
    ASSERT_TRUE(u.SetupFromChain(ResamplingMachine::kChainWithU));
    // Seven digits before the point show that the dump rounds to six significant ones: 1234567.5
    // becomes 1.23457e+06.
    u.Current = 1234567.5;
    EXPECT_EQ(u.ToText(), "Chain:X->Y->Z->C->A->U\nId:6\nName:U\nNickName:U\nHoming:7\n"
                          "Current:1.23457e+06\nLower:-100\nUpper:200\nAcc:50\nJerk:500\n");
}

TEST(AuxiliaryAxisRecord, HomingCommandAlwaysHasThreeDecimals)
{
    AuxiliaryAxis w;
    w.NickName = "W";
    // Homing is still at its default of zero here.
    EXPECT_EQ(w.GetHomingCommand(), "W0.000");
    w.Homing = -12.25;
    EXPECT_EQ(w.GetHomingCommand(), "W-12.250");
    w.Homing = 7;
    EXPECT_EQ(w.GetHomingCommand(), "W7.000");
}
