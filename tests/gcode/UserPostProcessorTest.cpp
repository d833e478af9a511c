// The user post-processor on top items whose items hold their code as given: segments and chain
// groups, merging and interleaving chains, the template around the segments with the code rules,
// play and file mode, the header and tail of a group and the spindles kept from segment to
// segment. The time optimisation is a marker of the text it was given.
#include "UserPostProcessor.h"
#include "DwellCommand.h"
#include "LogCapture.h"
#include "LongWork.h"
#include "PlannerTestSupport.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using VESK::UserPostProcessor;
using VESK::WorkCoodinateSegment;

namespace {

const char* kChain = PlannerMachine::kChain;
const char* kSecond = PlannerMachine::kSecondChain;

class PostProcessor : public ::testing::Test
{
protected:
    // A post-processor of the configuration's regulation and templates ("Name" T1, T2, ...).
    std::unique_ptr<UserPostProcessor> Make(const QString& regulation, const QString& templates,
                                            bool preLaunch = false)
    {
        auto post = std::make_unique<UserPostProcessor>(VESK::PostProcessorConfigulation::FromXml(
            ("<PostProcessor>" + templates + regulation + actions + "</PostProcessor>").toUtf8()));
        post->SetPlannerFactory([preLaunch] { return MarkedPlanner(preLaunch); });
        return post;
    }

    std::unique_ptr<UserPostProcessor> Make(const QString& regulation = "<Regulation/>")
    {
        return Make(regulation,
                    "<Configulation Name=\"T\"><Line>%</Line><Coordinate>G54</Coordinate>"
                    "<Line>M30</Line></Configulation>");
    }

    PlainTopItem* Top(const QString& name)
    {
        tops.push_back(std::make_unique<PlainTopItem>(name));
        return tops.back().get();
    }

    // A MultiChain 1 segment of G54 with one group per (chain, code) pair, in this order.
    static void SideBySide(WorkCoodinateSegment& segment,
                           const std::vector<std::pair<QString, QString>>& groups)
    {
        segment.name = "G54";
        segment.multiChain = 1;
        for (const auto& [chain, code] : groups) {
            segment.groups.push_back(std::make_unique<VESK::ChainGroup>());
            segment.groups.back()->chain = chain;
            segment.groups.back()->code = code;
        }
    }

    static QVector<VESK::PostProcessorTopItem*> Run(std::initializer_list<PlainTopItem*> list)
    {
        return QVector<VESK::PostProcessorTopItem*>(list.begin(), list.end());
    }

    PlannerMachine machine;
    Tools tools;
    std::vector<std::unique_ptr<PlainTopItem>> tops;
    QString actions;
};

TEST_F(PostProcessor, ItemsFormGroupsByChainInTreeOrderOrOnePerChain)
{
    PlainTopItem* top = Top("G54");
    const ToolData* tool = tools.Get(4, 1);
    for (const char* chain : {kChain, kChain, kSecond, kChain})
        top->Add("x", tool, 1000, 2, chain);
    struct Case
    {
        int multiChain;
        QVector<QPair<QString, int>> groups; // chain, item count
    };
    for (const Case& c : {Case{0, {{kChain, 2}, {kSecond, 1}, {kChain, 1}}},
                          Case{1, {{kChain, 3}, {kSecond, 1}}}, Case{2, {}}}) {
        SCOPED_TRACE(c.multiChain);
        WorkCoodinateSegment segment;
        segment.multiChain = c.multiChain;
        for (VESK::PostProcessorItem* item : top->GetOutputItems())
            segment.AddItem(item);
        ASSERT_EQ(int(segment.groups.size()), c.groups.size());
        for (int g = 0; g < c.groups.size(); ++g) {
            EXPECT_EQ(segment.groups[std::size_t(g)]->chain, c.groups[g].first);
            EXPECT_EQ(segment.groups[std::size_t(g)]->items.size(), c.groups[g].second);
        }
    }
}

TEST_F(PostProcessor, MergingLinesOfSeveralChains)
{
    struct Case
    {
        QStringList parts;
        QString merged;
    };
    for (const Case& c :
         {Case{{}, ""}, Case{{"G1 X1"}, "G1 X1"}, Case{{"G1 X1", "G1 Y2"}, "G1 X1 G1 Y2"},
          Case{{"M3 S1000", "G1 Y2"}, "M3 S1000\nG1 Y2\n"}, Case{{"G1 X1", "G1 X1"}, "G1 X1"},
          Case{{"G1 X1", "G1 X1", "G1 X1"}, "G1 X1"},
          // The middle chain's line must not be lost when the outer ones agree.
          Case{{"G1 X1", "G1 W2", "G1 X1"}, "G1 X1 G1 W2 G1 X1"},
          Case{{"M5", "G1 W2", "M5"}, "M5\nG1 W2\nM5\n"}}) {
        EXPECT_EQ(UserPostProcessor::MergeChainLines(c.parts), c.merged)
            << c.parts.join(" / ").toStdString();
    }
}

TEST_F(PostProcessor, InterleavingGivesTheLongestGroupsLineCount)
{
    auto post = Make();
    WorkCoodinateSegment segment;
    segment.name = "G54";
    segment.multiChain = 1;
    for (const auto& [chain, code] : {std::pair<QString, QString>{"P->Q", "M3 S1\nG1 P1\nG1 P2\n"},
                                      {"R->S", "M13 S2\nG1 R1\nG1 R2\nG1 R3\nG1 R4\n"}}) {
        segment.groups.push_back(std::make_unique<VESK::ChainGroup>());
        segment.groups.back()->chain = chain;
        segment.groups.back()->code = code;
    }
    EXPECT_EQ(post->InterleaveChainGroups(segment),
              "M3 S1\nM13 S2\n\nG1 P1 G1 R1\nG1 P2 G1 R2\nG1 R3\nG1 R4\n");
    EXPECT_TRUE(post->Refusal().isEmpty());
    segment.groups.pop_back();
    EXPECT_EQ(post->InterleaveChainGroups(segment), "M3 S1\nG1 P1\nG1 P2");
    EXPECT_EQ(UserPostProcessor::JoinChainGroups(segment), "M3 S1\nG1 P1\nG1 P2\n");
}

TEST_F(PostProcessor, ChainsThatAskOneAxisForTwoPlacesAtOnceAreRefused)
{
    auto post = Make();
    WorkCoodinateSegment segment;
    segment.name = "G54";
    segment.multiChain = 1;
    const auto add = [&segment](const QString& chain, const QString& code) {
        segment.groups.push_back(std::make_unique<VESK::ChainGroup>());
        segment.groups.back()->chain = chain;
        segment.groups.back()->code = code;
    };
    add(kChain, "G1 X1 Y1 Z1 C0 A0 F500\nG1 X2 Y1 Z1 C0 A0 F500\n");
    add(kSecond, "G1 X1 Y1 F500\nG1 X5 Y1 F500\n");
    LogCapture log;
    EXPECT_EQ(post->InterleaveChainGroups(segment), "");
    EXPECT_FALSE(post->Refusal().isEmpty());
    EXPECT_TRUE(post->Refusal().contains("X->Y->W"));
    EXPECT_TRUE(log.ContainsWarning("to two places on line 2"));
    // The same places on both chains run together.
    segment.groups.back()->code = "G1 X1 Y1 F500\nG1 X2 Y1.000 F500\n";
    EXPECT_EQ(post->InterleaveChainGroups(segment),
              "G1 X1 Y1 Z1 C0 A0 F500 G1 X1 Y1 F500\nG1 X2 Y1 Z1 C0 A0 F500 G1 X2 Y1.000 F500\n");
}

// The planner writes every command ten times. Side by side, one chain's repeats would alternate
// with the other chain's lines (ten tool changes in the file); for a file each chain's repeat is
// left out of its merged line, while play mode keeps every line.
TEST_F(PostProcessor, InterleavingForAFileGivesEachChainsRepeatedLinesOnce)
{
    auto post = Make();
    WorkCoodinateSegment segment;
    SideBySide(segment, {{"P->Q", "M6 T2\nM6 T2\nM3 S1\nM3 S1\nG4 P2\nG4 P2\nG1 P1\n"},
                         {"R->S", "M13 S2\nM13 S2\nG1 R1\nG1 R2\nG1 R2\nG1 R3\n"}});
    EXPECT_EQ(post->InterleaveChainGroups(segment, true),
              "M6 T2\nM13 S2\n\nM3 S1\nG1 R1\n\nG1 R2\nG4 P2\nG1 R3\nG1 P1\n");
    EXPECT_EQ(post->InterleaveChainGroups(segment),
              "M6 T2\nM13 S2\n\nM6 T2\nM13 S2\n\nM3 S1\nG1 R1\n\nM3 S1\nG1 R2\n\n"
              "G4 P2 G1 R2\nG4 P2 G1 R3\nG1 P1\n");
    EXPECT_TRUE(post->Refusal().isEmpty());
}

// Chains that dwell on the same line wait together: the file holds the longest wait once; a
// dwell beside another chain's move is left as the merge makes it.
TEST_F(PostProcessor, ChainsDwellingSideBySideWaitTheLongestOfTheirDwells)
{
    auto post = Make();
    WorkCoodinateSegment segment;
    SideBySide(segment, {{"P->Q", "G4 P2\nG4 P22\nG4 P2\n"}, {"R->S", "G4 P20\nG4 P2\nG1 R1\n"}});
    EXPECT_EQ(post->InterleaveChainGroups(segment, true), "G4 P20\nG4 P22\nG4 P2 G1 R1\n");
    EXPECT_EQ(post->InterleaveChainGroups(segment), "G4 P2 G4 P20\nG4 P22 G4 P2\nG4 P2 G1 R1\n");
}

// A chain that stands still keeps its axes where they are: its repeated line is left out of the
// file, but the other chain still may not move a shared axis away.
TEST_F(PostProcessor, ARepeatedLineStillHoldsItsAxesForTheOtherChain)
{
    auto post = Make();
    WorkCoodinateSegment segment;
    SideBySide(segment, {{kChain, "G1 X1 Y1 Z1 C0 A0 F500\nG1 X1 Y1 Z1 C0 A0 F500\n"},
                         {kSecond, "G1 X1 Y1 F500\nG1 X5 Y1 F500\n"}});
    LogCapture log;
    EXPECT_EQ(post->InterleaveChainGroups(segment, true), "");
    EXPECT_TRUE(post->Refusal().contains("X->Y->W"));
    EXPECT_TRUE(log.ContainsWarning("to two places on line 2"));
}

TEST_F(PostProcessor, TheTemplateIsAssembledAroundTheSegmentsCode)
{
    PlainTopItem* g54 = Top("G54");
    g54->Add("a", tools.Get(4, 1), 8000);
    PlainTopItem* g55 = Top("G55");
    g55->Add("b", tools.Get(4, 1), 8000);
    auto post =
        Make("<Regulation/>",
             "<Configulation Name=\"T\"><Line>%</Line><Coordinate>G55</Coordinate>"
             "<!-- comment -->text<Coordinate> G54 </Coordinate><Coordinate>G99</Coordinate>"
             "<Coordinate>G55</Coordinate><Line>M30</Line></Configulation>");
    post->SetCurrentTemplate("T");
    EXPECT_EQ(post->GetCoordinateNames(), (QStringList{"G55", "G54", "G99", "G55"}));
    const QString play = post->GenerateIsoCode(Run({g54, g55}), true);
    const QStringList segments = play.split("\n\n", Qt::SkipEmptyParts);
    ASSERT_EQ(segments.size(), 2);
    const QString g55Code = segments[1];
    QString ruled = g55Code;
    VESK::PostProcessorCodeRules::ApplyCodeRules(
        ruled, post->Configulation(), {kChain},
        UserPostProcessor::RuleMachine(*ConfigReader::getInstance()));
    // " G54 " names no segment as it stands: an empty line; G99 has no segment: an empty line.
    EXPECT_EQ(post->GenerateIsoCode(Run({g54, g55}), false),
              "%\n" + ruled + "\n\n\n" + ruled + "\nM30\n");
}

// A template that names a coordinate system over and over multiplies the job: hundreds of
// thousands of places would ask for more memory than the computer has. The run is refused with
// a message once the program would pass its bound (made small here), before the text grows.
TEST_F(PostProcessor, ATemplateThatWouldMakeAProgramBeyondTheBoundIsRefused)
{
    PlainTopItem* g54 = Top("G54");
    g54->Add("a", tools.Get(4, 1), 8000);
    const auto places = [](int count) {
        QString children = "<Line>%</Line>";
        for (int i = 0; i < count; ++i)
            children += "<Coordinate>G54</Coordinate>";
        return "<Configulation Name=\"T\">" + children + "</Configulation>";
    };
    auto three = Make("<Regulation/>", places(3));
    three->SetCurrentTemplate("T");
    const QString program = three->GenerateIsoCode(Run({g54}), false);
    ASSERT_GT(program.size(), 100);
    struct Restore
    {
        ~Restore() { UserPostProcessor::SetLargestProgramForTesting(0); }
    } restore;
    UserPostProcessor::SetLargestProgramForTesting(program.size());
    const struct
    {
        int places;
        bool refused;
    } cases[] = {{3, false}, {4, true}, {10000, true}};
    for (const auto& c : cases) {
        auto post = Make("<Regulation/>", places(c.places));
        post->SetCurrentTemplate("T");
        LogCapture log;
        const QString made = post->GenerateIsoCode(Run({g54}), false);
        EXPECT_EQ(made.isEmpty(), c.refused) << c.places;
        EXPECT_EQ(post->Refusal().contains("more than " + QString::number(program.size())),
                  c.refused)
            << c.places << ": " << post->Refusal().toStdString();
        if (!c.refused) {
            EXPECT_EQ(made, program);
        }
    }
}

TEST_F(PostProcessor, PlayModeIgnoresTemplateAndRules)
{
    PlainTopItem* g54 = Top("G54");
    PlainItem* a = g54->Add("a", tools.Get(4, 1), 8000);
    a->isoCode = "G1 X1 Y2 Z3 C0 A0 F7000\nG1 X1 Y2 Z3 C0 A0 F7000\n";
    PlainTopItem* g55 = Top("G55");
    auto post = Make("<Regulation RapidMovement=\"G0\"/>");
    post->SetCurrentTemplate("T");
    const QString play = post->GenerateIsoCode(Run({g54, g55}), true);
    EXPECT_EQ(play, Program(Ten("M33 S8000") +
                            QStringList{"G4 P2", "TO[in a]", "G1 X1 Y2 Z3 C0 A0 F7000",
                                        "G1 X1 Y2 Z3 C0 A0 F7000"} +
                            Ten("M35") + QStringList{"TO[out a]"}) +
                        "\n\n");
    const QString file = post->GenerateIsoCode(Run({g54, g55}), false);
    EXPECT_TRUE(file.startsWith("%\nM33 S8000\nG4 P2\n")) << file.toStdString();
    EXPECT_TRUE(file.contains("\nG0 X1 Y2 Z3 C0 A0 \n")) << file.toStdString(); // rapid, modal
    EXPECT_TRUE(file.endsWith("\nM30\n"));
}

TEST_F(PostProcessor, TheMachineGivesTheRulesItsRapidFeedPeriodAndAxisLetters)
{
    const VESK::CodeRuleMachine rules =
        UserPostProcessor::RuleMachine(*ConfigReader::getInstance());
    EXPECT_EQ(rules.rapidThreshold, 7000);
    EXPECT_EQ(rules.interpolationTime, 2u);
    EXPECT_EQ(rules.axisLetters(kChain), "XYZCA");
    EXPECT_EQ(rules.axisLetters(kSecond), "XY"); // W is the other axis (id 6)
}

TEST_F(PostProcessor, WithoutAChosenTemplateTheFileModeGivesNothing)
{
    PlainTopItem* g54 = Top("G54");
    g54->Add("a", tools.Get(4, 1), 8000);
    auto post = Make();
    EXPECT_TRUE(post->GetCurrentConfigulation().isNull());
    EXPECT_TRUE(post->GetCoordinateNames().isEmpty());
    EXPECT_EQ(post->GenerateIsoCode(Run({g54}), false), "");
    post->SetCurrentTemplate("Missing");
    EXPECT_TRUE(post->GetCurrentConfigulation().isNull());
    post->SetCurrentTemplate("T");
    EXPECT_EQ(post->GetTemplates(), (QVector<QStringList>{{"T", "", ""}}));
    EXPECT_FALSE(post->GenerateIsoCode(Run({g54}), false).isEmpty());
}

TEST_F(PostProcessor, AGroupEntersThroughTheStagedHeaderAndLeavesThroughTheTail)
{
    PlainTopItem* g54 = Top("G54");
    PlainItem* a = g54->Add("a", tools.Get(4, 1), 8000);
    a->leadIn = "G1 X10 Y20 Z30 C40 A50 F7000\nin a";
    a->leadOut = "out a\nG1 X11 Y21 Z31 C41 A51 F7000";
    g54->records.insert(kChain, {"G1 X0 Y0 Z500 C0 A0 F7000", "G1 X1 Y1 Z500 C0 A0 F7000",
                                 "G1 X10 Y20 Z30 C40 A50 F7000", "G1 X11 Y21 Z31 C41 A51 F7000"});
    auto post = Make("<Regulation EntrySequence=\"4->5;1->2;3\" ExitSequence=\"3;4->5;1->2\"/>");
    const QStringList lines = post->GenerateIsoCode(Run({g54}), true).split('\n');
    EXPECT_TRUE(lines.contains("TO[G1 X0 Y0 Z500 C0 A0 F7000|G1 X0 Y0 Z500 C40 A50 F7000|"
                               "G1 X10 Y20 Z500 C40 A50 F7000|G1 X10 Y20 Z30 C40 A50 F7000|"
                               "G1 X10 Y20 Z30 C40 A50 F7000|in a]"));
    EXPECT_TRUE(lines.contains("TO[G1 X11 Y21 Z31 C41 A51 F7000|G1 X11 Y21 Z31 C41 A51 F7000|"
                               "G1 X11 Y21 Z500 C41 A51 F7000|G1 X11 Y21 Z500 C0 A0 F7000|"
                               "G1 X1 Y1 Z500 C0 A0 F7000]"));
}

// A chain that comes back after another chain (A, B, A) forms two groups: each enters where its
// own first item begins and leaves from where its own last item ends. The top item's record holds
// the chain's first and last lines over all its items, which sent the first group's exit down to
// the second group's end before it rose.
TEST_F(PostProcessor, EachGroupOfAChainEntersAndLeavesAtItsOwnItems)
{
    PlainTopItem* g54 = Top("G54");
    const QStringList ends = {"G1 X10 Y10 Z20 C0 A0 F7000", "G1 X11 Y11 Z40 C0 A0 F7000",
                              "G1 X30 Y30 Z25 C0 A0 F7000", "G1 X31 Y31 Z45 C0 A0 F7000"};
    PlainItem* a = g54->Add("a", tools.Get(4, 1), 8000);
    a->leadIn = ends[0];
    a->leadOut = ends[1];
    g54->Add("b", tools.Get(2, 1), 9000, 2, kSecond);
    PlainItem* c = g54->Add("c", tools.Get(4, 1), 8000);
    c->leadIn = ends[2];
    c->leadOut = ends[3];
    const QString home = "G1 X0 Y0 Z500 C0 A0 F7000";
    g54->records.insert(kChain, {home, home, ends[0], ends[3]});
    auto post = Make("<Regulation EntrySequence=\"1->2;3\" ExitSequence=\"3;1->2\"/>");
    const QStringList lines = post->GenerateIsoCode(Run({g54}), true).split('\n');
    EXPECT_TRUE(lines.contains("TO[" + ends[1] + "|" + ends[1] + "|G1 X11 Y11 Z500 C0 A0 F7000|" +
                               home + "]"))
        << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("TO[" + home + "|G1 X30 Y30 Z500 C0 A0 F7000|" + ends[2] + "|" +
                               ends[2] + "]"))
        << lines.join("\n").toStdString();
}

// Where one group of a chain ends and the chain's next group of the run begins elsewhere (a tail
// and the next top item's header set apart), the next group's first motion starts at the end of
// the one before: no move of the job is left a jump of one line.
TEST_F(PostProcessor, AGroupStartsWhereTheChainsGroupBeforeItEnded)
{
    const QString home = "G1 X0 Y0 Z500 C0 A0 F7000";
    const QString parked = "G1 X100 Y0 Z500 C0 A0 F7000";
    PlainTopItem* g54 = Top("G54");
    g54->Add("a", tools.Get(4, 1), 8000);
    g54->records.insert(kChain, {home, parked, "in a", "out a"});
    PlainTopItem* g55 = Top("G55");
    g55->Add("b", tools.Get(4, 1), 8000);
    g55->records.insert(kChain, {home, home, "in b", "out b"});
    auto post = Make();
    const QStringList lines = post->GenerateIsoCode(Run({g54, g55}), true).split('\n');
    EXPECT_TRUE(lines.contains("TO[out a|out a|" + parked + "]"));
    EXPECT_TRUE(lines.contains("TO[" + parked + "|" + home + "|in b|in b]"))
        << lines.join("\n").toStdString();
}
TEST_F(PostProcessor, ChainsGetTheirOwnPreAndPostActions)
{
    actions = "<PrePostActions><Chain Name=\" X->Y->W \"><PreAction><Item>G98</Item></PreAction>"
              "</Chain><Chain Name=\"X->Y->Z->C->A\"><PostAction><Item>G80</Item><Item>G40</Item>"
              "</PostAction></Chain></PrePostActions>";
    PlainTopItem* g54 = Top("G54");
    g54->Add("a", tools.Get(4, 1), 8000);
    g54->Add("b", tools.Get(2, 1), 9000, 2, kSecond);
    auto post = Make("<Regulation/>", "<Configulation Name=\"T\"/>", true);
    const QStringList lines = post->GenerateIsoCode(Run({g54}), true).split('\n');
    EXPECT_EQ(lines.count("G98"), 1);
    EXPECT_LT(lines.indexOf("G80"), lines.indexOf("G98"));
    EXPECT_EQ(lines.indexOf("G40"), lines.indexOf("G80") + 1);
}

TEST_F(PostProcessor, ASpindleIsKeptTurningOnlyForTheNextSegmentsFirstCheckedItem)
{
    const ToolData* tool = tools.Get(4, 1);
    struct Case
    {
        bool nextChecked;
        bool keptAfterFirst;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.nextChecked);
        tops.clear();
        PlainTopItem* g54 = Top("G54");
        g54->Add("a", tool, 8000);
        PlainTopItem* g55 = Top("G55");
        g55->Add("b", tool, 8000)->checked = c.nextChecked;
        g55->Add("c", tools.Get(2, 1), 9000);
        auto post = Make("<Regulation/>", "<Configulation Name=\"T\"/>", true);
        const QString play = post->GenerateIsoCode(Run({g54, g55}), true);
        const QString first = play.section("\n\n", 0, 0);
        EXPECT_EQ(first.contains("M35"), !c.keptAfterFirst);
        // The run ends with every spindle stopped: nothing is kept for a segment after the last.
        EXPECT_TRUE(play.trimmed().split('\n').contains("M15"));
    }
    tops.clear();
    PlainTopItem* g54 = Top("G54");
    g54->Add("a", tool, 8000);
    PlainTopItem* g55 = Top("G55");
    g55->Add("b", tool, 8000);
    auto post = Make("<Regulation/>", "<Configulation Name=\"T\"/>", true);
    const QString play = post->GenerateIsoCode(Run({g54, g55}), true);
    EXPECT_EQ(play.section("\n\n", 1, 1).count("M35"), 10);
}

TEST_F(PostProcessor, AFileNeverHoldsANegativeSpindleSpeed)
{
    PlainTopItem* g54 = Top("G54");
    g54->Add("a", tools.Get(1, 7), -3000);
    auto post = Make();
    post->SetCurrentTemplate("T");
    const QStringList file = post->GenerateIsoCode(Run({g54}), false).split('\n');
    EXPECT_EQ(file.count("M4 S3000"), 1);
    EXPECT_TRUE(file.filter("S-").isEmpty());
    EXPECT_EQ(post->GenerateIsoCode(Run({g54}), true).split('\n').count("M3 S-3000"), 10);

    // A spindle whose start has no counter-clockwise form: no program, and the user is told why.
    g54->Add("b", tools.Get(2, 1), -4000);
    EXPECT_EQ(post->GenerateIsoCode(Run({g54}), false), "");
    EXPECT_TRUE(post->Refusal().contains("T2")) << post->Refusal().toStdString();
    EXPECT_TRUE(post->Refusal().contains("-4000"));
    EXPECT_FALSE(post->GenerateIsoCode(Run({g54}), true).isEmpty()); // the player shows it
}

// The planner's dwells are the time a spindle needs to reach its speed: the file waits all of it,
// in one line per wait, where the code rules would have left one of ten equal lines.
TEST_F(PostProcessor, AFileWaitsTheWholePlannedDwellTime)
{
    for (bool preLaunch : {false, true}) {
        SCOPED_TRACE(preLaunch);
        tops.clear();
        PlainTopItem* g54 = Top("G54");
        const ToolData* tool = tools.Get(4, 1);
        g54->Add("a", tool, 1000);
        g54->Add("b", tool, 12000); // a jump of more than 10001 rpm: ten dwells more
        auto post = Make("<Regulation/>",
                         "<Configulation Name=\"T\"><Coordinate>G54</Coordinate>"
                         "</Configulation>",
                         preLaunch);
        post->SetCurrentTemplate("T");
        const DwellCommand dwell("G4 P2");
        double planned = 0;
        for (const QString& line : post->GenerateIsoCode(Run({g54}), true).split('\n'))
            planned += dwell.SecondsAtStart(line).value_or(0);
        const QStringList file = post->GenerateIsoCode(Run({g54}), false).split('\n');
        double written = 0;
        for (const QString& line : file)
            written += dwell.SecondsAtStart(line).value_or(0);
        EXPECT_EQ(planned, preLaunch ? 22 : 24); // the first start, then the jump's ten and one
        EXPECT_EQ(written, planned);
        const int jump = file.indexOf("M33 S12000");
        ASSERT_GT(jump, 0);
        EXPECT_EQ(file.at(jump + 1), preLaunch ? "G4 P20" : "G4 P22");
    }
}

TEST_F(PostProcessor, ATopItemWithoutItemsGivesAnEmptySegment)
{
    PlainTopItem* g54 = Top("G54");
    auto post = Make();
    EXPECT_EQ(post->GenerateIsoCode(Run({g54, Top("G55")}), true), "\n\n");
    post->SetCurrentTemplate("T");
    EXPECT_EQ(post->GenerateIsoCode(Run({g54}), false), "%\n\nM30\n");
}

TEST_F(PostProcessor, ARefusedSegmentGivesNoProgram)
{
    PlainTopItem* g54 = Top("G54");
    PlainItem* a = g54->Add("a", tools.Get(4, 1), 8000);
    a->isoCode = "G1 X1 Y1 Z1 C0 A0 F500\n";
    // On the same spindle both groups start it, wait, and then ask X for two places at once.
    PlainItem* b = g54->Add("b", tools.Get(4, 1), 8000, 2, kSecond);
    b->isoCode = "G1 X7 Y1 F500\n";
    b->leadIn = a->leadIn = "";
    auto post = Make("<Regulation MultiChain=\"1\"/>");
    post->SetCurrentTemplate("T");
    EXPECT_EQ(post->GenerateIsoCode(Run({g54}), false), "");
    EXPECT_FALSE(post->Refusal().isEmpty());
    EXPECT_EQ(post->GenerateIsoCode(Run({g54}), true), "");
    // A run that succeeds clears the refusal.
    auto single = Make();
    single->SetCurrentTemplate("T");
    EXPECT_FALSE(single->GenerateIsoCode(Run({Top("G54")}), false).isEmpty());
    EXPECT_TRUE(single->Refusal().isEmpty());
}

} // namespace

namespace {

// The user cancels while the job is planned: the run ends without a program (nothing of it is
// ruled or put into the template), and the next run is whole again.
TEST_F(PostProcessor, ACancelWhileTheJobIsPlannedGivesNoProgram)
{
    PlainTopItem* g54 = Top("G54");
    g54->Add("a", tools.Get(4, 1), 8000, 50);
    auto post = Make("<Regulation RapidMovement=\"G0\"/>");
    post->SetCurrentTemplate("T");
    const QString whole = post->GenerateIsoCode(Run({g54}), false);
    ASSERT_TRUE(whole.contains("cut a 49"));
    post->SetPlannerFactory([] {
        auto planner = MarkedPlanner(false);
        planner->SetTimeOptimizer([](const QString& code, const QString&,
                                     const std::shared_ptr<AuxiliaryAxis>&, bool smoothing) {
            LongWork::Cancel();
            return MarkedTimeOptimal(code, smoothing);
        });
        return planner;
    });
    QString made = QStringLiteral("not run");
    {
        const LongWork::Action action(QStringLiteral("Generate"));
        LongWork::Run(QStringLiteral("plan"), 1,
                      [&] { made = post->GenerateIsoCode(Run({g54}), false); });
    }
    EXPECT_TRUE(made.isEmpty()) << made.toStdString();
    post->SetPlannerFactory([] { return MarkedPlanner(false); });
    EXPECT_EQ(post->GenerateIsoCode(Run({g54}), false), whole);
}

// An item's code of millions of lines goes into the planned program as the item's own text: the
// program is the few lines around it, not a second copy of the job.
TEST_F(PostProcessor, ThePlannedProgramHoldsALongItemsCodeWithoutCopyingIt)
{
    PlainTopItem* g54 = Top("G54");
    PlainItem* item = g54->Add("a", tools.Get(4, 1), 8000, 2);
    while (item->isoCode.size() < ProgramPieces::SharedPiece)
        item->isoCode += item->isoCode;
    auto planner = MarkedPlanner(false);
    const ProgramPieces program =
        planner->Plan("", "", kChain, "", "", {}, {}, g54->GetOutputItems(), {}, nullptr);
    bool shared = false;
    for (const QString& piece : program.Pieces())
        shared = shared || piece.constData() == item->isoCode.constData();
    EXPECT_TRUE(shared);
    EXPECT_EQ(program.Joined(), MarkedPlanner(false)->Preprocess("", "", kChain, "", "", {}, {},
                                                                 g54->GetOutputItems(), {},
                                                                 nullptr));
}

} // namespace
