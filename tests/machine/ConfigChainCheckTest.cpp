// What reading a description says about its chains and axes before anything is built: a chain
// that loops makes it invalid; unknown chain names, rotary axes without a direction and shared
// axis ids are warned about.
#include "TestMachineXml.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

namespace {

// The default test machine has the numerical axes X Y Z C A and the machine part Base.
QString chains(const QStringList& texts)
{
    return TestMachineXml::MachineParameters(texts, "T");
}

QString part(const QString& name, const QString& parent)
{
    return TestMachineXml::Axis({{"name", name},
                                 {"parent", parent},
                                 {"color", "0.5 0.5 0.5"},
                                 {"initialization", "0 0 0"},
                                 {"type", "FIXED"},
                                 {"modelPath", "m/part.stl"},
                                 {"direction", "0 0 1"}});
}

QString numerical(const QString& name, const QString& type, const QString& direction,
                  const QString& id)
{
    return TestMachineXml::Axis({{"name", name},
                                 {"initialization", "0 0 0"},
                                 {"direction", direction},
                                 {"type", type},
                                 {"modelPath", "m/" + name + ".stl"},
                                 {"id", id}});
}

class ConfigChainCheckTest : public ::testing::Test
{
protected:
    void Load(const TestMachineXml& machine) { m_folder.Load(m_reader, machine.Bytes()); }

    ConfigTestFolder m_folder;
    ConfigReader m_reader;
    LogCapture m_log;
};

struct LoopCase
{
    QStringList chains;
    QString parts; // the nonNumericalAxis entries; empty keeps the default part Base
    QString loop;  // the loop the warning names; empty when the description is valid
};

class ChainLoopTest : public ConfigChainCheckTest, public ::testing::WithParamInterface<LoopCase>
{
};

} // namespace

TEST_P(ChainLoopTest, ALoopMakesTheDescriptionInvalidAndIsNamed)
{
    const LoopCase& c = GetParam();
    TestMachineXml machine;
    machine.Set("machineParameters", chains(c.chains));
    if (!c.parts.isEmpty())
        machine.Set("nonNumericalAxis", "<nonNumericalAxis>" + c.parts + "</nonNumericalAxis>");
    Load(machine);

    const QString message = ConfigText("ChainLoopErrorMsg");
    ASSERT_FALSE(message.isEmpty());
    if (c.loop.isEmpty()) {
        EXPECT_TRUE(m_reader.IsValid()) << m_log.Messages().join('\n').toStdString();
        EXPECT_FALSE(m_log.Contains(message));
        return;
    }
    EXPECT_FALSE(m_reader.IsValid());
    EXPECT_TRUE(m_log.ContainsWarning(message + "\tLoop:" + c.loop))
        << m_log.Messages().join('\n').toStdString();
    // The warning names the chain text that closes the loop.
    EXPECT_TRUE(m_log.ContainsWarning(c.chains.last()))
        << m_log.Messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Chains, ChainLoopTest,
    ::testing::Values(LoopCase{{"X->Y->Z->C->A"}, {}, {}},
                      LoopCase{{"X->Y->Z->C->A;Z->Y"}, {}, "Y->Z->Y"},
                      LoopCase{{"X->Y->Z->C->A", "A->A"}, {}, "A->A"},
                      LoopCase{{"X->Y", "Y->X"}, {}, "X->Y->X"},
                      // Y already hangs under X, so Z->Y only shows Y in Z's group; Y->Z then
                      // closes a loop that no parent link shows.
                      LoopCase{{"X->Y;Z->Y;Y->Z"}, {}, "Y->Z->Y"},
                      // A machine part hanging on Z that itself carries X.
                      LoopCase{{"X->Y->Z;Guard->X"}, part("Guard", "Z"), "X->Y->Z->Guard->X"},
                      // Two parts of one name are two nodes: the second is no parent of anything.
                      LoopCase{{"X->Y->Z"}, part("Cover", "Z") + part("Cover", "X"), {}},
                      // Names that name no axis link nothing, so they loop nothing.
                      LoopCase{{"Q->Q", "X->->X"}, {}, {}},
                      // The same link twice is no loop; nor is one axis heading two chains.
                      LoopCase{{"X->Y->Z", "X->Y", "X->B"}, {}, {}}));

TEST_F(ConfigChainCheckTest, EveryUnknownChainNameIsWarnedAbout)
{
    TestMachineXml machine;
    machine.Set("machineParameters", chains({"X->Y ->Zz;; A->C", "Gantry->X"}));
    Load(machine);
    EXPECT_TRUE(m_reader.IsValid());
    const QString message = ConfigText("ChainUnknownNameMsg");
    ASSERT_FALSE(message.isEmpty());
    for (const char* name : {"Y ", "Zz", " A", "Gantry"})
        EXPECT_TRUE(m_log.ContainsWarning(message + QStringLiteral("\tName:\"%1\"").arg(name)))
            << name << "\n"
            << m_log.Messages().join('\n').toStdString();
    EXPECT_EQ(m_log.Count(message), 4);
}

TEST_F(ConfigChainCheckTest, ARotaryAxisWithoutDirectionIsWarnedAbout)
{
    TestMachineXml machine;
    machine.Set("numericalAxis", "<numericalAxis>" + numerical("X", "LINEAR", "0 0 0", "1") +
                                     numerical("C", "ROTATION", "0 0 0", "4") +
                                     numerical("A", "ROTATION", " 0  0 0.0 ", "5") +
                                     numerical("B", "ROTATION", "0 1 0", "6") + "</numericalAxis>");
    machine.Set("machineParameters", chains({"X->C->A->B"}));
    Load(machine);
    EXPECT_TRUE(m_reader.IsValid());
    const QString message = ConfigText("RotaryZeroDirectionMsg");
    ASSERT_FALSE(message.isEmpty());
    EXPECT_TRUE(m_log.ContainsWarning(message + "\tName:\"C\""));
    EXPECT_TRUE(m_log.ContainsWarning(message + "\tName:\"A\""));
    // A linear axis that does not move is no fault of this kind; a turning B has its direction.
    EXPECT_EQ(m_log.Count(message), 2) << m_log.Messages().join('\n').toStdString();
}

TEST_F(ConfigChainCheckTest, TwoAxesWithOneIdAreWarnedAbout)
{
    TestMachineXml machine;
    machine.Set("numericalAxis", "<numericalAxis>" + numerical("X", "LINEAR", "1 0 0", "1") +
                                     numerical("X2", "LINEAR", "1 0 0", "1") +
                                     numerical("B", "ROTATION", "0 1 0", "") +
                                     numerical("C", "ROTATION", "0 0 1", "") +
                                     numerical("U", "LINEAR", "1 0 0", "6") +
                                     numerical("V", "LINEAR", "0 1 0", "6") + "</numericalAxis>");
    machine.Set("machineParameters", chains({"X->B->C"}));
    Load(machine);
    EXPECT_TRUE(m_reader.IsValid());
    const QString message = ConfigText("DuplicateAxisIdMsg");
    ASSERT_FALSE(message.isEmpty());
    EXPECT_TRUE(m_log.ContainsWarning(message + "\tId:1\tAxes:\"X\" \"X2\""));
    // B and C both take id 4 from their names.
    EXPECT_TRUE(m_log.ContainsWarning(message + "\tId:4\tAxes:\"B\" \"C\""));
    // Any number of other axes share id 6.
    EXPECT_EQ(m_log.Count(message), 2) << m_log.Messages().join('\n').toStdString();
}

TEST_F(ConfigChainCheckTest, TheSampleMachinesPassEveryCheckWithoutAWarning)
{
    for (const char* sample : {"GantryAC5.xml", "TwinSpindle.xml"}) {
        m_log.Clear();
        m_reader.SetConfig(qEnvironmentVariable("CORVANTA_PROGRAMFOLDER_SOURCE") +
                           "/machineSample/" + sample);
        EXPECT_TRUE(m_reader.IsValid()) << sample;
        EXPECT_TRUE(m_log.Warnings().isEmpty())
            << sample << ": " << m_log.Warnings().join('\n').toStdString();
    }
}
