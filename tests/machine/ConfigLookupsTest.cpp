// The lookups every other part of the program asks of the machine configuration.
#include "TestMachineXml.h"

#include <gtest/gtest.h>

namespace {

// Writes one axis entry. The extra markup goes in as given ahead of the closing tag, which is how
// single axes get a maximum velocity or an explicit id; without an id element the axis takes its
// id from its name.
QString axis(const QString& name, const QString& home, const QString& acceleration,
             const QString& jerk, const QString& extra = QString())
{
    return QStringLiteral("<axis><name>%1</name><homePosition>%2</homePosition>"
                          "<acceleration>%3</acceleration><jerk>%4</jerk>%5</axis>")
        .arg(name, home, acceleration, jerk, extra);
}

// X Y Z A C with default ids, a U axis (id 6), a B axis (id 4), an axis with a longer name
// that begins with X, and a V axis whose acceleration is not a number.
QString axesSection()
{
    // Order matters here. XX stands before X, so a lookup that compared only the first letter
    // would return home position 9, and the second X with home 99 stands last, so a lookup that
    // kept the last match would show up as well.
    return "<numericalAxis>" + axis("XX", "9", "9", "9") +
           axis("X", "0", "1000", "10000", "<maxVelocity>40000</maxVelocity>") +
           axis("Y", "0", "1100", "11000", "<maxVelocity>30000.5</maxVelocity>") +
           axis("Z", "500.0", "1200", "12000") +
           axis("A", "0", "310", "3100", "<maxVelocity>9000</maxVelocity>") +
           axis("C", "0", "300", "3000", "<maxVelocity>fast</maxVelocity>") +
           axis("U", "7", "50", "500") + axis("B", "-90.000", "320", "3200") +
           axis("V", "1", "fast", "", "<id>2</id>") + axis("X", "99", "1", "1") +
           "</numericalAxis>";
}

// The names cover how a spindle number is read: T2 and T02 both give 2, TT7 gives 7, and Spindle
// gives 0. The initialization texts cover extra blanks, three numbers, five numbers and words.
QString spindlesSection()
{
    auto spindle = [](const QString& name, const QString& initialization) {
        return QStringLiteral("<spindle><name>%1</name><initialization>%2</initialization>"
                              "</spindle>")
            .arg(name, initialization);
    };
    return "<spindle>" + spindle("T1", "0 0 250 0") + spindle("TT7", "1 2 3 4") +
           spindle("Spindle", "  5   6 7 8 ") + spindle("T2", "10 20 30 45") +
           spindle("T3", "1 2 3") + spindle("T02", "11 21 31 46") + spindle("T4", "a b c d") +
           spindle("T5", "1 2 3 4 5") + "</spindle>";
}

class ConfigLookupsTest : public ::testing::Test
{
protected:
    // Runs before each test, so every test starts from the same ten axes and eight spindles. A
    // fatal failure here keeps the test body from running on a description that did not load.
    void SetUp() override
    {
        m_folder.Load(m_reader, TestMachineXml()
                                    .Set("numericalAxis", axesSection())
                                    .Set("spindle", spindlesSection())
                                    .Bytes());
        ASSERT_TRUE(m_reader.IsValid());
    }

    // Loads a fresh default description with just the chains replaced, so the axes and spindles
    // from SetUp are gone afterwards. The chain text goes in unescaped: the > of an arrow is legal
    // in XML text, but < or & would break the parse.
    void LoadChains(const QStringList& chains)
    {
        QString section = "<machineParameters><kinematicChain>";
        for (const QString& chain : chains)
            section += "<kinematic>" + chain + "</kinematic>";
        section += "</kinematicChain></machineParameters>";
        m_folder.Load(m_reader, TestMachineXml().Set("machineParameters", section).Bytes());
    }

    ConfigTestFolder m_folder;
    ConfigReader m_reader;
};

using AxisMap = QMap<int, QChar>;

} // namespace

TEST_F(ConfigLookupsTest, NumericalAxisIsFoundByItsOneLetterNameOnly)
{
    // The pointer is checked with ASSERT because the next line dereferences it; a null there would
    // end the whole test program instead of failing this one test.
    ASSERT_NE(m_reader.GetNumericalAxis('X'), nullptr);
    EXPECT_EQ(m_reader.GetNumericalAxis('X')->homePosition, "0"); // first X, not "XX"
    EXPECT_EQ(m_reader.GetNumericalAxis('x'), nullptr);
    EXPECT_EQ(m_reader.GetNumericalAxis('W'), nullptr);
    EXPECT_TRUE(MatchesAxisLetter("X", 'X'));
    EXPECT_FALSE(MatchesAxisLetter("XX", 'X'));
    EXPECT_FALSE(MatchesAxisLetter("", 'X'));
    EXPECT_FALSE(MatchesAxisLetter("x", 'X'));
}

struct AxisMapCase
{
    const char* text;
    // Lets in axes whose id lies outside the five of X Y Z C A, such as U with id 6.
    bool withOtherAxes;
    AxisMap expected;
};

class AxisMapTest : public ConfigLookupsTest, public ::testing::WithParamInterface<AxisMapCase>
{
};

// The expected map is keyed by axis id, so the order of letters in the text has no effect except
// when two axes share an id. X->B->C writes B and then C under id 4 and leaves C; X->C->B leaves
// B.
TEST_P(AxisMapTest, ListsTheChainsAxesByIdInIdOrder)
{
    EXPECT_EQ(m_reader.GetAxisMap(GetParam().text, GetParam().withOtherAxes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AxisMapTest,
    ::testing::Values(
        AxisMapCase{"X->Y->Z->C->A", false, {{1, 'X'}, {2, 'Y'}, {3, 'Z'}, {4, 'C'}, {5, 'A'}}},
        AxisMapCase{"A->C->Z->Y->X", false, {{1, 'X'}, {2, 'Y'}, {3, 'Z'}, {4, 'C'}, {5, 'A'}}},
        AxisMapCase{"X->Y->U", false, {{1, 'X'}, {2, 'Y'}}},
        AxisMapCase{"X->Y->U", true, {{1, 'X'}, {2, 'Y'}, {6, 'U'}}},
        AxisMapCase{"X->B->C", false, {{1, 'X'}, {4, 'C'}}}, // B and C share id 4: later wins
        AxisMapCase{"X->C->B", false, {{1, 'X'}, {4, 'B'}}}, AxisMapCase{"x->y->z", false, {}},
        AxisMapCase{"G1 X10 W5", true, {{1, 'X'}}},
        AxisMapCase{"Y->V", false, {{2, 'V'}}}, // V carries the id 2 explicitly
        AxisMapCase{"", true, {}}));

TEST_F(ConfigLookupsTest, AxisLettersKeepTextOrderAndRepeats)
{
    // Unlike the axis map, this list is not keyed by id, so the second X stays. U is listed
    // without asking for other axes, while lower-case letters and W, which names no configured
    // axis, are passed over.
    EXPECT_EQ(m_reader.GetAxisLetters("G1 X10 Y-5 X3"), (QVector<QChar>{'X', 'Y', 'X'}));
    EXPECT_EQ(m_reader.GetAxisLetters("g1 x10 y5 U3 W2"), (QVector<QChar>{'U'}));
    EXPECT_TRUE(m_reader.GetAxisLetters("").isEmpty());
}

TEST_F(ConfigLookupsTest, AccelerationsAndJerksFollowTheAxisMapWithoutOtherAxes)
{
    // The values stand in id order, not in text order or by name: C (id 4) gives 300 before A (id
    // 5) gives 310. U is dropped because its id is 6.
    EXPECT_EQ(m_reader.GetAccelerations("X->Y->Z->C->A->U"),
              (std::vector<double>{1000, 1100, 1200, 300, 310}));
    EXPECT_EQ(m_reader.GetJerks("X->Y->Z->C->A->U"),
              (std::vector<double>{10000, 11000, 12000, 3000, 3100}));
    EXPECT_EQ(m_reader.GetAccelerations("Z->X"), (std::vector<double>{1000, 1200}));
    // V replaces Y (both id 2) and its texts are not numbers.
    EXPECT_EQ(m_reader.GetAccelerations("X->V"), (std::vector<double>{1000, 0}));
    // The jerk text of V is empty and its acceleration is a word. Both read as 0 but keep their
    // place, so the vector still has one value per axis in the map and its indexes stay aligned.
    EXPECT_EQ(m_reader.GetJerks("X->V"), (std::vector<double>{10000, 0}));
    EXPECT_TRUE(m_reader.GetAccelerations("U").empty());
}

TEST_F(ConfigLookupsTest, MaxVelocitiesFollowTheAxisMapAndAreZeroWhereUnreadable)
{
    // Z has none, C's is not a number.
    EXPECT_EQ(m_reader.GetMaxVelocities("X->Y->Z->C->A->U"),
              (std::vector<double>{40000, 30000.5, 0, 0, 9000}));
    // The text names A first, yet X comes first in the result because its id is lower.
    EXPECT_EQ(m_reader.GetMaxVelocities("A->X"), (std::vector<double>{40000, 9000}));
}

TEST_F(ConfigLookupsTest, HomePositionCodeIsExact)
{
    // Home positions are copied as the texts they were read as, so 500.0 keeps its decimal and
    // -90.000 its three zeros. Axes come in id order, which puts B (id 4) before A (id 5), and U
    // is left out. With no axis in the text, just the move and the feed remain.
    EXPECT_EQ(m_reader.GetHomePositionCode("X->Y->Z->C->A"), "G1 X0 Y0 Z500.0 C0 A0 F7000");
    EXPECT_EQ(m_reader.GetHomePositionCode("X->Y->U"), "G1 X0 Y0 F7000");
    EXPECT_EQ(m_reader.GetHomePositionCode("A->B->Z"), "G1 Z500.0 B-90.000 A0 F7000");
    EXPECT_EQ(m_reader.GetHomePositionCode("none"), "G1 F7000");
}

TEST_F(ConfigLookupsTest, HomePositionFeedIsTheRapidFeedWithoutDecimals)
{
    // The feed comes from rapidThreshold and is rounded, not cut: 12000.6 gives F12001. This load
    // also replaces the axes from SetUp with the default ones.
    m_folder.Load(m_reader,
                  TestMachineXml()
                      .Set("interpolationParameters",
                           "<interpolationParameters><interpolationTime>2</interpolationTime>"
                           "<rapidThreshold>12000.6</rapidThreshold></interpolationParameters>")
                      .Bytes());
    EXPECT_EQ(m_reader.GetHomePositionCode("X->Y->Z"), "G1 X0 Y0 Z500.0 F12001");
}

TEST_F(ConfigLookupsTest, SpindlesAreFoundByTheirNumber)
{
    // Lookup by number returns the first spindle whose name gives that number. Since a name
    // without a readable number gives 0, asking for spindle 0 finds Spindle rather than nothing;
    // an unused number such as 9 gives null.
    ASSERT_NE(m_reader.GetSpindle(1), nullptr);
    EXPECT_EQ(m_reader.GetSpindle(1)->name, "T1");
    EXPECT_EQ(m_reader.GetSpindle(7)->name, "TT7");
    EXPECT_EQ(m_reader.GetSpindle(0)->name, "Spindle"); // no number reads as 0
    EXPECT_EQ(m_reader.GetSpindle(2)->name, "T2");      // the first of T2 and T02
    EXPECT_EQ(m_reader.GetSpindle(9), nullptr);
    EXPECT_EQ(SpindleNumber("T12"), 12);
    EXPECT_EQ(SpindleNumber("t1"), 0);
    EXPECT_EQ(SpindleNumber("T"), 0);
}

struct SpindleInitializationCase
{
    int number;
    std::array<float, 4> expected;
};

class SpindleInitializationTest : public ConfigLookupsTest,
                                  public ::testing::WithParamInterface<SpindleInitializationCase>
{
};

// All four values fall back to zero when the text does not hold exactly four numbers or no spindle
// has the number; nothing is filled in part way. For number 2 this reads T02, although
// GetSpindle(2) returns T2, so the two lookups can disagree when numbers repeat.
TEST_P(SpindleInitializationTest, NeedsExactlyFourNumbers)
{
    EXPECT_EQ(m_reader.GetSpindleInitialization(GetParam().number), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Spindles, SpindleInitializationTest,
    ::testing::Values(SpindleInitializationCase{1, {0, 0, 250, 0}},
                      SpindleInitializationCase{7, {1, 2, 3, 4}},
                      SpindleInitializationCase{0, {5, 6, 7, 8}},     // blanks skipped
                      SpindleInitializationCase{2, {11, 21, 31, 46}}, // the last of T2, T02
                      SpindleInitializationCase{3, {0, 0, 0, 0}},     // three numbers
                      SpindleInitializationCase{4, {0, 0, 0, 0}},     // not numbers
                      SpindleInitializationCase{5, {0, 0, 0, 0}},     // five numbers
                      SpindleInitializationCase{42, {0, 0, 0, 0}}));  // no such spindle

TEST_F(ConfigLookupsTest, ChainRootIsTheFirstMatchInConfigurationOrder)
{
    // Each entry may hold several chains split at semicolons, and the root is the first part of
    // the chain that holds the name. Q occurs in the first two entries and takes P from the
    // earlier one. In the third entry the outer blanks go before the split, so V is clean while
    // the blank after the semicolon stays in front of Y.
    LoadChains({"P->Q->R", "S->Q;T->U", " V->W; Y->Z "});
    EXPECT_EQ(m_reader.GetChainRoot("Q"), "P");
    EXPECT_EQ(m_reader.GetChainRoot("U"), "T");
    EXPECT_EQ(m_reader.GetChainRoot("W"), "V");  // the chain text is trimmed first
    EXPECT_EQ(m_reader.GetChainRoot("Z"), " Y"); // parts are not trimmed
    EXPECT_EQ(m_reader.GetChainRoot("S->Q"), "S");
    EXPECT_EQ(m_reader.GetChainRoot("q"), "");
    EXPECT_EQ(m_reader.GetChainRoot("N"), "");

    // The same two chains in the other order turn the root of Q from P into S, so reordering
    // chains in a description can change the answer.
    LoadChains({"S->Q", "P->Q->R"});
    EXPECT_EQ(m_reader.GetChainRoot("Q"), "S");
    LoadChains({"X"});
    EXPECT_EQ(m_reader.GetChainRoot("X"), "X");
}

TEST_F(ConfigLookupsTest, ListCopiesShareTheRecords)
{
    const auto first = m_reader.GetNumericalAxes();
    const auto second = m_reader.GetNumericalAxes();
    // The elements are pointers, so equal lists mean the same record addresses, not merely equal
    // contents.
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(first, second);
    EXPECT_EQ(m_reader.GetSpindles().size(), 8);
    EXPECT_EQ(m_reader.GetUserCoordinateSystems().size(), 1);
}
