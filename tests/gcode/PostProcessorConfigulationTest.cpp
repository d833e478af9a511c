// Reading the post-processor file: defaults, attributes, stages, templates, actions, failures.
#include "PostProcessorConfigulation.h"
#include "BoundedFile.h"

#include "LanguageReader.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace VESK;

namespace {

// The text mixes what is read with what must be passed over: a second Regulation, a second
// PrePostActions, an Other among the Items, a Note among the Chains, and blanks around a chain
// name and a Coordinate. Tests below assert exact values from it, so a changed attribute or an
// added template shows up in several of them.
const QByteArray FullFile = R"(<?xml version="1.0"?>
<PostProcessor>
  <Configulation Name="Plain" NickName="Plain file" Image="plain.png" Prefix="" Suffix=".nc">
    <Coordinate>G54</Coordinate>
  </Configulation>
  <Configulation Name="Framed" NickName="With header" Image="framed.png" Prefix="O" Suffix=".anc">
    <Line>%</Line>
    <Coordinate> G55 </Coordinate>
    <Line>M30</Line>
  </Configulation>
  <Regulation Rapid="G0" Linear="G1" AccelerationScheme="0" Prepend="/" UserHeaderTail="true"
              MultiChain="1" OutputDir="nc-out" EntrySequence="3;1->2;4->5"
              ExitSequence="3;;x->1" RapidMovement="G00"/>
  <Regulation Rapid="ignored"/>
  <PrePostActions>
    <Chain Name="  X->Y->Z->C->A ">
      <PreAction><Item>G90</Item><Other>skip</Other><Item>G17 <b>G40</b></Item></PreAction>
      <PostAction><Item>G80</Item></PostAction>
    </Chain>
    <Note/>
    <Chain Name="X->Y->W"><PostAction/></Chain>
  </PrePostActions>
  <PrePostActions><Chain Name="ignored"/></PrePostActions>
</PostProcessor>
)";

// A program folder whose data.ini names the post-processor file.
class PostProcessorFile : public ::testing::Test
{
protected:
    void SetUp() override { VESK::LanguageReader::ResetForTesting(); }
    void TearDown() override
    {
        // The working directory belongs to the whole process and some tests change it. Put back
        // here, it cannot leak into the next test.
        QDir::setCurrent(m_current);
        VESK::LanguageReader::ResetForTesting();
    }

    // Call this before building a PostProcessorConfigulation by its default constructor or asking
    // for the configured path, since both go by data.ini. The value is written as given, without
    // quoting or escaping, and the text holds no other section.
    void Setting(const QByteArray& value)
    {
        folder.Write("data.ini", "[StatusPreProcessing]\nPostProcessor=" + value + "\n");
    }

    TempProgramFolder folder{{"language"}};
    // Tests check that Requests() stays empty: a faulty post-processor file is reported in the log
    // and asks the user nothing.
    ScopedPrompts prompts;

private:
    // Declared after folder and prompts, so it takes the directory that is current once those two
    // are built. TearDown returns to it before the members are destroyed.
    const QString m_current = QDir::currentPath();
};

} // namespace

TEST_F(PostProcessorFile, ReadsEveryAttributeAndFirstRegulationOnly)
{
    Setting("UserPostProcessor/PostProcessor.xml");
    folder.Write("UserPostProcessor/PostProcessor.xml", FullFile);
    LogCapture log;
    const PostProcessorConfigulation configulation;

    EXPECT_FALSE(configulation.rootElement.isNull());
    EXPECT_EQ(configulation.rapid, "G0");
    EXPECT_EQ(configulation.linear, "G1");
    // 0 is told apart from the fallback, which is 1, so this value can only have come from the
    // attribute.
    EXPECT_EQ(configulation.accelerationScheme, 0);
    EXPECT_EQ(configulation.prepend, "/");
    // A Regulation without this attribute gives false, so true here shows that the attribute was
    // read.
    EXPECT_TRUE(configulation.userHeaderTail);
    EXPECT_EQ(configulation.multiChain, 1);
    EXPECT_EQ(configulation.outputDir.path(), folder.DocumentsPath() + "/nc-out");
    // Semicolons part the stages and arrows the axes of one stage: "3;1->2;4->5" is axis 3 alone,
    // then 1 with 2, then 4 with 5.
    EXPECT_EQ(configulation.entrySequence, AxisStages({{3}, {1, 2}, {4, 5}}));
    // From "3;;x->1" the empty stage goes altogether, while "x" is dropped from its stage and the
    // 1 beside it stays.
    EXPECT_EQ(configulation.exitSequence, AxisStages({{3}, {1}}));
    // The word is kept as it is spelled: "G00" is not shortened to "G0".
    EXPECT_EQ(configulation.rapidMovement, "G00");
    EXPECT_FALSE(log.Contains("failed"));
}

// A post-processor file far larger than any real one is not read: its templates are none, the log
// gives the reason, and at its bound the same file reads.
TEST_F(PostProcessorFile, AFileBeyondItsBoundIsNotReadAndTheLogSaysWhy)
{
    Setting("UserPostProcessor/PostProcessor.xml");
    const QString path = folder.Write("UserPostProcessor/PostProcessor.xml", FullFile);
    const auto kind = BoundedFile::Kind::PostProcessor;
    // One byte less than the file holds is enough to refuse it. The second read below has a limit
    // of exactly the file's size and succeeds, so the bound itself is still allowed.
    BoundedFile::SetLimitForTesting(kind, FullFile.size() - 1);
    // Built while the lowered limit is in force, as it is for the refused read, so a text that
    // names the limit would agree with the logged one.
    const QString reason = FileTooLargeText(path, kind);
    LogCapture log;
    const PostProcessorConfigulation refused;
    BoundedFile::SetLimitForTesting(kind, FullFile.size());
    const PostProcessorConfigulation read;
    // The limit is held outside the fixture and TearDown does not touch it, so the test gives it
    // up itself, ahead of the expectations.
    BoundedFile::SetLimitForTesting(kind, 0);
    EXPECT_TRUE(refused.rootElement.isNull());
    EXPECT_TRUE(refused.FindConfigulation("Plain").isNull());
    EXPECT_TRUE(log.ContainsWarning(reason)) << log.Messages().join('\n').toStdString();
    EXPECT_FALSE(read.FindConfigulation("Plain").isNull());
}

TEST_F(PostProcessorFile, ReadsChainActionsFromTheFirstPrePostActions)
{
    // FromXml takes the bytes directly, so this test needs neither data.ini nor a file in the
    // folder.
    const auto configulation = PostProcessorConfigulation::FromXml(FullFile);
    // Two chains: the Note between them is no chain, and the second PrePostActions with its
    // "ignored" chain is not looked at.
    ASSERT_EQ(configulation->prePostActions.size(), 2);
    const PrePostAction& first = *configulation->prePostActions[0];
    EXPECT_EQ(first.chain, "X->Y->Z->C->A");
    // Each Item becomes one line closed by a line break, with the text of nested elements joined
    // in: "G17 " and the inner "G40" make "G17 G40". The Other element adds nothing.
    EXPECT_EQ(first.preAction, "G90\nG17 G40\n");
    EXPECT_EQ(first.postAction, "G80\n");
    const PrePostAction& second = *configulation->prePostActions[1];
    EXPECT_EQ(second.chain, "X->Y->W");
    // This chain has no PreAction at all and an empty PostAction. Both come out as an empty
    // string, without even a line break.
    EXPECT_EQ(second.preAction, "");
    EXPECT_EQ(second.postAction, "");
}

TEST_F(PostProcessorFile, ActionRecordSaysWhenItIsReleased)
{
    LogCapture log;
    {
        // The inner block ends the record's life before the log is counted, because the message is
        // written on destruction.
        PrePostAction action;
    }
    EXPECT_EQ(log.Count("has be deconstructed"), 1);
    EXPECT_TRUE(log.Contains("PrePostAction"));
}

TEST_F(PostProcessorFile, RegulationWithoutAttributesGivesItsOwnDefaults)
{
    const auto configulation =
        PostProcessorConfigulation::FromXml("<P><Regulation/><PrePostActions/></P>");
    // A Regulation that lacks UserHeaderTail means false, while a file without any Regulation
    // keeps true, as the next test shows. The two cases must not be merged into one default.
    EXPECT_FALSE(configulation->userHeaderTail);
    EXPECT_EQ(configulation->accelerationScheme, 1);
    EXPECT_EQ(configulation->multiChain, 0);
    EXPECT_EQ(configulation->rapidMovement, "G1");
    EXPECT_TRUE(configulation->rapid.isEmpty());
    EXPECT_TRUE(configulation->entrySequence.isEmpty());
    // No output folder: the NC files go to the user's documents, not to the program folder.
    EXPECT_EQ(configulation->outputDir.absolutePath(), folder.DocumentsPath());
}

TEST_F(PostProcessorFile, NoRegulationKeepsTheDefaultsAndLogs)
{
    LogCapture log;
    const auto configulation = PostProcessorConfigulation::FromXml("<P><Other/></P>");
    // With no Regulation to overwrite it, the member's initial value stands. The other defaults
    // checked here equal those of a Regulation without attributes.
    EXPECT_TRUE(configulation->userHeaderTail);
    EXPECT_EQ(configulation->accelerationScheme, 1);
    EXPECT_EQ(configulation->multiChain, 0);
    EXPECT_EQ(configulation->rapidMovement, "G1");
    EXPECT_TRUE(configulation->prePostActions.isEmpty());
    EXPECT_TRUE(log.Contains("Initial regulation failed"));
    EXPECT_TRUE(log.Contains("Initial PrePostActions failed"));
    EXPECT_TRUE(prompts->Requests().empty());
}

TEST_F(PostProcessorFile, IntegerAttributesFallBackWhenNotIntegers)
{
    struct Case
    {
        const char* scheme;
        const char* multiChain;
        int expectedScheme;
        int expectedMultiChain;
    };
    // The fallbacks are 1 for the scheme and 0 for the chain flag. "x", "" and "2.5" are no
    // integers and fall back, but -1 and 7 are taken without a range check, and the blanks in " 0
    // " do no harm. The pair "0" and "1" differs from both fallbacks, so it proves a real read.
    for (const Case& c : {Case{"x", "x", 1, 0}, Case{"0", "1", 0, 1}, Case{"", "", 1, 0},
                          Case{"2.5", "-1", 1, -1}, Case{" 0 ", "7", 0, 7}}) {
        const auto configulation = PostProcessorConfigulation::FromXml(
            QString(R"(<P><Regulation AccelerationScheme="%1" MultiChain="%2"/></P>)")
                .arg(c.scheme, c.multiChain)
                .toUtf8());
        EXPECT_EQ(configulation->accelerationScheme, c.expectedScheme) << c.scheme;
        EXPECT_EQ(configulation->multiChain, c.expectedMultiChain) << c.multiChain;
    }
}

TEST(PostProcessorStages, ParsesStagesDroppingEmptyAndNonIntegerParts)
{
    struct Case
    {
        const char* text;
        AxisStages expected;
    };
    // A stage left without axes vanishes, so in "1->->2;x;6" the 6 moves up to second place. A
    // plain "-" does not separate: "1-2" is one part, not an integer, and its stage is lost.
    // Blanks around numbers are accepted, and axes and stages keep the order in which they were
    // written.
    const Case cases[] = {
        {"3;1->2;4->5", {{3}, {1, 2}, {4, 5}}},
        {"3;;x->1", {{3}, {1}}},
        {"->", {}},
        {"", {}},
        {";;", {}},
        {"1->->2;x;6", {{1, 2}, {6}}},
        {"1-2;3", {{3}}},
        {" 4 -> 5 ; 3", {{4, 5}, {3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PostProcessorConfigulation::ParseStages(c.text), c.expected) << c.text;
}

TEST_F(PostProcessorFile, MissingFileLogsInOrderAndKeepsDefaults)
{
    Setting("UserPostProcessor/Missing.xml");
    LogCapture log;
    const PostProcessorConfigulation configulation;
    EXPECT_TRUE(configulation.rootElement.isNull());
    EXPECT_TRUE(configulation.userHeaderTail);
    EXPECT_EQ(configulation.rapidMovement, "G1");
    EXPECT_TRUE(configulation.FindConfigulation("Plain").isNull());

    // Gathers the known messages in the order logged and skips unrelated ones. The comparison
    // below therefore fails on a missing message, a repeated one or a changed order.
    QStringList relevant;
    for (const QString& message : log.Messages()) {
        for (const char* part : {"Open file failed", "errorLine:", "Initial regulation failed",
                                 "Initial PrePostActions failed"}) {
            if (message.contains(part))
                relevant.append(part);
        }
    }
    // The parse error is logged even though the file could not be opened: reading goes on with no
    // content, and the two missing sections are then reported as well.
    EXPECT_EQ(relevant, QStringList({"Open file failed", "errorLine:", "Initial regulation failed",
                                     "Initial PrePostActions failed"}));
    EXPECT_TRUE(log.Contains("Missing.xml"));
    EXPECT_TRUE(prompts->Requests().empty());
    EXPECT_TRUE(PostProcessorConfigulation::GetPatternData().isEmpty());
}

TEST_F(PostProcessorFile, MalformedFileLogsWhereTheErrorIs)
{
    Setting("pp.xml");
    // The fault is on the third line, where P is closed while Regulation is still open. Moving a
    // line break here changes the number expected in the log.
    folder.Write("pp.xml", "<P>\n<Configulation Name=\"A\">\n<Regulation></P>");
    LogCapture log;
    const PostProcessorConfigulation configulation;
    EXPECT_TRUE(configulation.rootElement.isNull());
    EXPECT_TRUE(log.Contains("errorLine:3"));
    // The file does open, so the log must blame its content and not its absence.
    EXPECT_FALSE(log.Contains("Open file failed"));
    EXPECT_TRUE(log.Contains("Initial regulation failed"));
    EXPECT_TRUE(PostProcessorConfigulation::GetPatternData().isEmpty());
    // Listing the templates reads the file on its own and has its own message for bad content, so
    // this check has to follow the GetPatternData call.
    EXPECT_TRUE(log.Contains("Set content failed"));
    EXPECT_TRUE(prompts->Requests().empty());
}

// Nested some 25000 levels deep, a file used to overflow the stack of Qt's parser: it is refused
// before parsing, read and listed as a malformed file is.
TEST_F(PostProcessorFile, FileNestedTooDeepIsRefusedLikeAMalformedOne)
{
    QByteArray deep = "<PostProcessor><Regulation Rapid=\"G0\"/><Configulation Name=\"A\">";
    // The Lines are left open, so the text is malformed too. Only the "nested deeper than" message
    // shows that the depth was the ground for refusing it. At six bytes a level this is some
    // 600,000 bytes, which has to stay within the size bound for the depth to be what counts.
    for (int i = 0; i < 100000; ++i)
        deep += "<Line>";
    Setting("pp.xml");
    folder.Write("pp.xml", deep);
    LogCapture log;
    const PostProcessorConfigulation configulation;
    EXPECT_TRUE(configulation.rootElement.isNull());
    EXPECT_TRUE(log.Contains("nested deeper than"));
    EXPECT_TRUE(log.Contains("Initial regulation failed"));
    // Rapid="G0" stands before the deep part, yet must not be picked up: a refused file gives the
    // same value as an empty one, with nothing read halfway.
    EXPECT_EQ(configulation.rapid, PostProcessorConfigulation::FromXml("")->rapid) << "default";
    EXPECT_TRUE(PostProcessorConfigulation::GetPatternData().isEmpty());
    EXPECT_TRUE(log.Contains("Set content failed"));
}

TEST_F(PostProcessorFile, EmptySettingTriesTheProgramFolderItself)
{
    Setting("");
    LogCapture log;
    const PostProcessorConfigulation configulation;
    EXPECT_TRUE(log.Contains("Open file failed"));
    EXPECT_TRUE(log.Contains("Initial regulation failed"));
    // An empty setting joined to the program folder leaves the folder's own path with a slash at
    // its end. That is a directory, so opening it as a file fails.
    EXPECT_EQ(PostProcessorConfigulation::ConfiguredFilePath(), folder.Path() + "/");
    EXPECT_TRUE(PostProcessorConfigulation::GetPatternData().isEmpty());
    EXPECT_TRUE(log.Contains("Get post processor failed"));
}

TEST_F(PostProcessorFile, RelativeSettingIsUnderTheProgramFolderAbsoluteAsItIs)
{
    Setting("sub/pp.xml");
    folder.Write("sub/pp.xml", FullFile);
    // Moves away from the program folder, so a relative setting that was resolved against the
    // working directory would not be found.
    QDir::setCurrent(QDir::tempPath());
    EXPECT_EQ(PostProcessorConfigulation::ConfiguredFilePath(), folder.FilePath("sub/pp.xml"));
    EXPECT_EQ(PostProcessorConfigulation::GetPatternData().size(), 2);

    // The same file by its full path: joining this to the program folder again would give a path
    // that does not exist.
    Setting(folder.FilePath("sub/pp.xml").toUtf8());
    EXPECT_EQ(PostProcessorConfigulation::ConfiguredFilePath(), folder.FilePath("sub/pp.xml"));
    EXPECT_EQ(PostProcessorConfigulation().rapid, "G0");
}

TEST_F(PostProcessorFile, RelativeOutputDirIsTakenInsideTheDocumentsFolder)
{
    folder.SeparateUserFolder();
    const QString documents = folder.DocumentsPath();
    // The working directory is the program folder while the program runs: never the output's.
    QDir::setCurrent(folder.Path());
    const auto configulation = PostProcessorConfigulation::FromXml(FullFile);
    EXPECT_EQ(configulation->outputDir.absolutePath(), documents + "/nc-out");
    // The replacement works in place, so it is made on a copy, FullFile being constant. The folder
    // need not exist, as absolutePath() only works on the text of the path.
    const auto absolute = PostProcessorConfigulation::FromXml(
        QByteArray(FullFile).replace("OutputDir=\"nc-out\"", "OutputDir=\"/srv/nc\""));
    EXPECT_EQ(absolute->outputDir.absolutePath(), "/srv/nc");
}

// A relative output folder never leaves the documents folder: one that climbs out of it is not
// followed, the documents folder itself takes the NC files, and the log says why.
TEST_F(PostProcessorFile, ARelativeOutputDirThatClimbsOutStaysInTheDocumentsFolder)
{
    folder.SeparateUserFolder();
    const QString documents = folder.DocumentsPath();
    QDir::setCurrent(folder.Path());
    // What counts is where the path ends up, not whether it contains "..": "nc/../out" comes back
    // to the documents folder and gives "out" there, while "nc/../../x" goes one level further up
    // and is replaced by the documents folder.
    const struct
    {
        const char* attribute;
        QString folder;
        bool warned;
    } cases[] = {{"../escaped_nc", documents, true},       {"..", documents, true},
                 {"nc/../../x", documents, true},          {"./../x", documents, true},
                 {"nc/../out", documents + "/out", false}, {"a/b", documents + "/a/b", false}};
    for (const auto& c : cases) {
        // A new capture for each case, so that a warning from an earlier one cannot satisfy or
        // spoil the check below.
        LogCapture log;
        EXPECT_EQ(PostProcessorConfigulation::ResolveOutputDir(c.attribute).absolutePath(),
                  c.folder)
            << c.attribute;
        EXPECT_EQ(log.ContainsWarning("leaves the documents folder"), c.warned) << c.attribute;
    }
}

TEST_F(PostProcessorFile, TemplatesListedInOrderAndFoundByExactName)
{
    Setting("pp.xml");
    folder.Write("pp.xml", FullFile);
    const QVector<QStringList> patterns = PostProcessorConfigulation::GetPatternData();
    ASSERT_EQ(patterns.size(), 2);
    // The columns are Name, NickName and Image, in this order; the shipped-file test at the end
    // relies on the same positions.
    EXPECT_EQ(patterns[0], QStringList({"Plain", "Plain file", "plain.png"}));
    EXPECT_EQ(patterns[1], QStringList({"Framed", "With header", "framed.png"}));

    const PostProcessorConfigulation configulation;
    EXPECT_EQ(configulation.FindConfigulation("Framed").attribute("Prefix"), "O");
    EXPECT_TRUE(configulation.FindConfigulation("framed").isNull());
    // No template of this file lacks a name, so an empty name finds nothing. Where one does lack
    // it, the empty name finds that template, as the next test shows.
    EXPECT_TRUE(configulation.FindConfigulation("").isNull());
}

TEST_F(PostProcessorFile, DuplicateTemplateNamesAreLoggedAndTheFirstWins)
{
    LogCapture log;
    const auto configulation = PostProcessorConfigulation::FromXml(
        R"(<P><Configulation Name="A" Suffix=".1"/><Configulation Name="A" Suffix=".2"/>
           <Configulation NickName="no name"/><Regulation/><PrePostActions/></P>)");
    EXPECT_EQ(configulation->FindConfigulation("A").attribute("Suffix"), ".1");
    EXPECT_EQ(configulation->FindConfigulation("").attribute("NickName"), "no name");
    // Only the second "A" counts as a duplicate. The template without a name is compared as an
    // empty name, which occurs once.
    EXPECT_EQ(log.Count("Duplicate template name"), 1);
    EXPECT_TRUE(prompts->Requests().empty());
}

// The project's whole name before ".vesk": two revisions of a project write files of their own.
TEST_F(PostProcessorFile, OutputFileIsPrefixProjectNameSuffixInTheOutputFolder)
{
    const auto configulation = PostProcessorConfigulation::FromXml(FullFile);
    QString error;
    // "O", "part.v2" and ".anc" give "Opart.v2.anc": only the final ".vesk" is taken off, and the
    // ".v2" before it stays.
    EXPECT_EQ(configulation->OutputFilePath(configulation->FindConfigulation("Framed"),
                                            "/projects/part.v2.vesk", &error),
              folder.DocumentsPath() + "/nc-out/Opart.v2.anc");
    EXPECT_TRUE(error.isEmpty());
}

// A project name that would make a hidden file (one starting with a dot) or none at all gives a
// visible name; dots and odd characters inside a name are its own.
TEST_F(PostProcessorFile, TheProjectsPartOfTheNameIsNeverHiddenNorEmpty)
{
    // First ".vesk" goes, in either case, then the leading dots, and an empty rest becomes
    // "unnamed". So "..vesk" leaves ".", which leaves nothing, while ".hidden.vesk" leaves
    // "hidden". Another extension such as ".nc" is part of the name, a backslash turns into "_",
    // and blanks at the ends are kept.
    const struct
    {
        const char* project;
        const char* part;
    } cases[] = {{"/p/bracket.rev1.vesk", "bracket.rev1"},
                 {"/p/bracket.rev1.VESK", "bracket.rev1"},
                 {"/p/bracket", "bracket"},
                 {"/p/bracket.nc", "bracket.nc"},
                 {"/p/..vesk", "unnamed"},
                 {"/p/.vesk", "unnamed"},
                 {"/p/...vesk", "unnamed"},
                 {"", "unnamed"},
                 {"/p/.hidden.vesk", "hidden"},
                 {"/p/a..b.vesk", "a..b"},
                 {"/p/a\\b.vesk", "a_b"},
                 {"/p/ 50% off .vesk", " 50% off "}};
    for (const auto& c : cases)
        EXPECT_EQ(PostProcessorConfigulation::ProjectNamePart(c.project), c.part) << c.project;
}

TEST_F(PostProcessorFile, OutputFileRefusesPrefixOrSuffixThatLeavesTheFolder)
{
    folder.Write("data.ini", "[MainInterface]\nLanguage=English\n");
    struct Case
    {
        const char* prefix;
        const char* suffix;
    };
    // Either kind of slash is refused, even in "sub/", which would stay below the output folder: a
    // template may shape the file's name but not choose a folder. ".." is refused without any
    // slash too.
    for (const Case& c : {Case{"../", ".nc"}, Case{"", "/../../x"}, Case{"a\\b", ""},
                          Case{"..", ""}, Case{"", ".."}, Case{"sub/", ".nc"}}) {
        LogCapture log;
        const QByteArray xml = QString(R"(<P><Configulation Name="T" Prefix="%1" Suffix="%2"/>
                                           <Regulation/><PrePostActions/></P>)")
                                   .arg(c.prefix, c.suffix)
                                   .toUtf8();
        const auto configulation = PostProcessorConfigulation::FromXml(xml);
        // The fault is logged as soon as the file is read, before an output is asked for.
        // OutputFilePath then refuses on its own, with an empty path and a text in error.
        EXPECT_TRUE(log.Contains("Prefix or Suffix")) << c.prefix << c.suffix;
        QString error;
        EXPECT_TRUE(configulation
                        ->OutputFilePath(configulation->FindConfigulation("T"), "part.vesk", &error)
                        .isEmpty())
            << c.prefix << c.suffix;
        EXPECT_TRUE(error.contains("T")) << error.toStdString();
    }
    EXPECT_TRUE(prompts->Requests().empty());
}

// A name of nothing but dots would be the output folder itself or its parent: the project's part
// is never empty, so a prefix "." makes a hidden file inside the output folder at most.
TEST_F(PostProcessorFile, OutputFileIsNeverANameOfOnlyDots)
{
    const auto configulation = PostProcessorConfigulation::FromXml(
        R"(<P><Configulation Name="T" Prefix="." Suffix=""/></P>)");
    // Without a Regulation the output folder keeps its initial ".", unlike a Regulation without
    // OutputDir, which leads to the documents folder. The error argument may be left out.
    EXPECT_EQ(configulation->OutputFilePath(configulation->FindConfigulation("T"), ".vesk"),
              "./.unnamed");
    // "..vesk" without its extension is ".", and with the prefix "." that would make "..", the
    // parent folder. Taking "unnamed" for the project's part prevents it.
    EXPECT_EQ(configulation->OutputFilePath(configulation->FindConfigulation("T"), "..vesk"),
              "./.unnamed");
    EXPECT_EQ(configulation->OutputFilePath(configulation->FindConfigulation("T"), "a.vesk"),
              "./.a"); // a hidden file the template asks for, but inside the output folder
}

TEST_F(PostProcessorFile, GetPatternDataOfAMissingFileIsEmpty)
{
    LogCapture log;
    // A path handed over is used in place of the one in data.ini, so no Setting call is needed.
    EXPECT_TRUE(PostProcessorConfigulation::GetPatternData(folder.FilePath("none.xml")).isEmpty());
    EXPECT_TRUE(log.Contains("Open file failed"));
}

// The file we ship beside the program.
TEST(ShippedPostProcessor, DataIniNamesItAndItReadsWithoutComplaint)
{
    // The fixture is not used here, because its folder is set up with "language" alone and its
    // tests write their own data.ini. This test needs the shipped data.ini and the file that it
    // names.
    TempProgramFolder folder({"data.ini", "language", "UserPostProcessor"});
    LogCapture log;
    const PostProcessorConfigulation configulation;
    EXPECT_FALSE(configulation.rootElement.isNull());
    for (const QString& message : log.Messages()) {
        EXPECT_FALSE(message.contains("failed") || message.contains("Duplicate") ||
                     message.contains("Prefix or Suffix"))
            << message.toStdString();
    }
    // The built-in default is "G1", so "G0" shows that the value came from the shipped file.
    EXPECT_EQ(configulation.rapidMovement, "G0");
    EXPECT_FALSE(configulation.entrySequence.isEmpty());
    EXPECT_FALSE(configulation.exitSequence.isEmpty());

    QStringList chains;
    for (const auto& action : configulation.prePostActions) {
        chains.append(action->chain);
        EXPECT_FALSE(action->preAction.isEmpty()) << action->chain.toStdString();
    }
    // The list is exact and ordered: a chain added to the shipped file, or moved within it, has to
    // be entered here too.
    EXPECT_EQ(chains, QStringList({"X->Y->Z->C->A", "X->Y->W"}));

    const QVector<QStringList> patterns = PostProcessorConfigulation::GetPatternData();
    ASSERT_GE(patterns.size(), 2);
    for (const QStringList& pattern : patterns) {
        const QDomElement element = configulation.FindConfigulation(pattern[0]);
        EXPECT_FALSE(pattern[1].isEmpty());
        // The image is null when the file is missing as well as when it cannot be decoded, so this
        // covers both.
        QImage icon(PostProcessorConfigulation::ImagePath(pattern[2]));
        EXPECT_FALSE(icon.isNull()) << pattern[2].toStdString();
        // A path that is not empty also shows that the template's prefix and suffix were accepted.
        EXPECT_FALSE(configulation.OutputFilePath(element, "/projects/job.vesk").isEmpty());
        EXPECT_FALSE(element.firstChildElement("Coordinate").isNull());
        // Every template ends the program after the last code it places: a controller given a
        // program without an end runs on into whatever its memory holds next.
        bool ended = false;
        for (QDomElement child = element.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            const QString text = child.text().trimmed();
            // A Coordinate takes back an end seen before it. The order "%", Coordinate, M30
            // passes, while M30 followed by a Coordinate fails, as would a second Coordinate with
            // no end after it. The trimmed text must be exactly one of the three codes, so "M30"
            // with a remark on the same line does not count.
            if (child.tagName() == "Coordinate")
                ended = false;
            else if (text == "M30" || text == "M2" || text == "M02")
                ended = true;
        }
        EXPECT_TRUE(ended) << pattern[0].toStdString();
    }
}
