/*
 * Runs program-text helpers and the spindle reverse check against a small machine loaded from XML.
 * The fixture loads the machine into the process-wide ConfigReader before a test and clears it
 * again afterwards, so the axis ids, nicknames and spindle rights come from that XML. The tests
 * pass text or a speed by reference or take a returned string, then compare the result with the
 * expected value. Refusals are seen through the recorded log and the recorded prompts.
 */
#include "RecordingPrompts.h"
#include "SceneTestSupport.h"
#include "SharedMethods.h"
#include "TestMachineXml.h"
#include "readConfig.h"

namespace {

QString axis(const QString& name, const QString& nickName, int id)
{
    return TestMachineXml::Axis({{"name", name},
                                 {"nickName", nickName},
                                 {"homePosition", "0"},
                                 {"direction", "1 0 0"},
                                 {"initialization", "0 0 0"},
                                 {"type", "LINEAR"},
                                 {"id", QString::number(id)}});
}

QString spindle(const QString& name, const QString& reverse)
{
    return QStringLiteral("<spindle><name>%1</name><initialization>0 0 0 0</initialization>"
                          "<startString>M3 S#</startString><reverseString>%2</reverseString>"
                          "<stopString>M5</stopString><range>1</range><parent>Z</parent>"
                          "<color>1 1 1</color><direction>0 0 -1</direction></spindle>")
        .arg(name, reverse);
}

// X (nickname U), Y, Z (nickname W+, a nickname with a pattern character), C, A; spindle T1 may
// turn in reverse, T2 may not.
QByteArray machineXml()
{
    // The ids given here must agree with kX to kA below, since the tests name axes by id while the
    // texts name them by letter.
    return TestMachineXml()
        .Set("numericalAxis", "<numericalAxis>" + axis("X", "U", 1) + axis("Y", "Y", 2) +
                                  axis("Z", "W+", 3) + axis("C", "C", 4) + axis("A", "A", 5) +
                                  "</numericalAxis>")
        .Set("spindle", "<spindle>" + spindle("T1", "true") + spindle("T2", "false") +
                            "</spindle>")
        .Bytes();
}

const QString kChain = QStringLiteral("X->Y->Z->C->A");
constexpr int kX = 1, kY = 2, kZ = 3, kC = 4, kA = 5;

class GCodeText : public SceneTest
{
protected:
    void SetUp() override
    {
        // The reader is one shared instance, so it is reset before loading as well as in TearDown;
        // a configuration left by an earlier test cannot leak in. The assertion keeps the test
        // body from running on an invalid machine.
        SceneTest::SetUp();
        ConfigReader::ResetForTesting();
        ConfigReader::getInstance()->SetConfigContent(machineXml(), "test.xml");
        ASSERT_TRUE(ConfigReader::getInstance()->IsValid());
    }
    void TearDown() override
    {
        ConfigReader::ResetForTesting();
        SceneTest::TearDown();
    }
    ScopedPrompts prompts;
};

} // namespace

TEST_F(GCodeText, ReplaceSpecifyAxisReplacesWholeWordsOnly)
{
    struct Case
    {
        const char* source;
        const char* target;
        QList<int> ids;
        const char* expected;
    } cases[] = {
        {"G1 X5 Y7", "G0 X1 Y2 X1", {kX}, "G0 X5 Y2 X5"},
        {"G1 X5 Y7", "G0 X1 X10 X1.5 Y2", {kX}, "G0 X5 X10 X1.5 Y2"},
        {"G1 X5 Y7", "G0X1Y2", {kX, kY}, "G0X5Y7"},
        {"G1 X-5.25 C90", "G0 X1 C-0.5 (BOX1)", {kX, kC}, "G0 X-5.25 C90 (BOX1)"},
        {"G1 X5", "G0 Y2", {kX}, "G0 Y2"},         // the target has no X word
        {"G1 X5", "G0 X2", {9}, "G0 X2"},           // an id the chain lacks
        {"G1 A30 X5", "G0 A10 X2", {kA}, "G0 A30 X2"},
    };
    for (const Case& c : cases) {
        QString target = c.target;
        SharedMethods::ReplaceSpecifyAxis(c.source, target, kChain, c.ids);
        EXPECT_EQ(target, QString(c.expected)) << c.source << " | " << c.target;
    }
    // Checked once after the loop, so one failed replacement in the table is enough to satisfy it.
    EXPECT_TRUE(log.Contains("Replace failed. Axis ID:"));
}

TEST_F(GCodeText, ReplaceSpecifyAxisRefusesEmptyInput)
{
    QString target = "G0 X1";
    // Each call empties a different input: the source, the chain, then the id list. The count of 3
    // shows that each was refused by itself.
    SharedMethods::ReplaceSpecifyAxis("", target, kChain, {kX});
    SharedMethods::ReplaceSpecifyAxis("G1 X5", target, "", {kX});
    SharedMethods::ReplaceSpecifyAxis("G1 X5", target, kChain, {});
    EXPECT_EQ(target, "G0 X1");
    EXPECT_EQ(log.Count("Failed: source, target, chain, or axisIdList is empty."), 3);
}

TEST_F(GCodeText, StagedMovesBringTheGroupsInOneByOne)
{
    const QString text = "G0 Z0\n\nG1 X1 Y2 Z3 C4 A5\n";
    const QString source = "G1 X10 Y20 Z30 C40 A50";
    // The text already ends in a line break and one more is put before the source, so an empty
    // line stands between them. One group or none gives this same plain append.
    EXPECT_EQ(SharedMethods::AppendStagedAxisMoves(text, source, kChain, {{kC, kA}}),
              text + "\n" + source);
    EXPECT_EQ(SharedMethods::AppendStagedAxisMoves(text, source, kChain, {}), text + "\n" + source);
    // Each group starts from the line before it and takes only its own words from the source: C4
    // A5 become C40 A50, then X1 Y2 become X10 Y20, then Z3 becomes Z30. The empty line of the
    // text is dropped on this path.
    EXPECT_EQ(SharedMethods::AppendStagedAxisMoves(text, source, kChain, {{kC, kA}, {kX, kY}, {kZ}}),
              "G0 Z0\nG1 X1 Y2 Z3 C4 A5\n"
              "G1 X1 Y2 Z3 C40 A50\n"
              "G1 X10 Y20 Z3 C40 A50\n"
              "G1 X10 Y20 Z30 C40 A50\n");
    // Staged moves need a line to start from: an empty text gives the source as with one stage.
    EXPECT_EQ(SharedMethods::AppendStagedAxisMoves("", source, kChain, {{kC, kA}, {kX, kY}, {kZ}}),
              "\n" + source);
    // Line breaks alone hold no line to start from, so two groups still end in the plain append.
    EXPECT_EQ(SharedMethods::AppendStagedAxisMoves("\n\n", source, kChain, {{kC}, {kX}}),
              "\n\n\n" + source);
}

TEST_F(GCodeText, NickNamesBecomeAxisLetters)
{
    struct Case
    {
        const char* program;
        const char* expected;
    } cases[] = {
        {"U10.5 Y3", "X10.5Y3"},
        // Y's nickname is its own name: its words only lose the blank after them.
        {"G1 U-2 Y3 Z4\n\nG0 U7\n", "G1 X-2Y3Z4\nG0 X7"},
        // W+ is the nickname itself, not "one or more W".
        {"W+5 WW7", "Z5WW7"},
    };
    for (const Case& c : cases) {
        QString program = c.program;
        ReplaceAxisNickNames(program, kChain);
        EXPECT_EQ(program, QString(c.expected)) << c.program;
    }
}

TEST_F(GCodeText, ReverseSpeedIsRefusedOnlyWhereTheSpindleForbidsIt)
{
    struct Case
    {
        int spindle;
        float speed;
        float expected;
        bool asked;
    } cases[] = {{2, -500, 500, true}, {2, 500, 500, false}, {1, -500, -500, false},
                 {7, -500, -500, false}};
    for (const Case& c : cases) {
        // Cleared for each case, so the number of requests below belongs to this case alone.
        prompts->Clear();
        float speed = c.speed;
        // The speed is changed in place: spindle T2 forbids reverse, so -500 becomes 500 after a
        // prompt. Spindle 7 is not in the machine; its speed stays at -500 and only the log tells
        // of it.
        SharedMethods::CheckRpmReverse(c.spindle, speed, nullptr);
        EXPECT_EQ(speed, c.expected) << c.spindle << " " << c.speed;
        EXPECT_EQ(prompts->Requests().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(prompts->Requests().front().title, VESK::Tr("ToolEditor", "Title"));
            EXPECT_EQ(prompts->Requests().front().text, VESK::Tr("ToolEditor", "ReverseErrorMsg"));
        }
    }
    EXPECT_TRUE(log.Contains(" Spindle is nullptr.Id:"));
}
