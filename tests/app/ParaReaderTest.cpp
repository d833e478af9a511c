/*
 * Checks how settings are read from and written to data.ini, with missing, odd and malformed
 * content as well as good values. A test prepares a temporary program folder, then builds a
 * ParaReader on it and asks for values through its methods or the Settings functions that take a
 * reader. The LanguageReader singleton outlives a single test, so the fixtures reset it to keep
 * one folder's texts out of the next. Where messages matter, a LogCapture is built before the call
 * that logs them.
 */
#include "ParaReader.h"

#include "LanguageReader.h"
#include "LogCapture.h"
#include "NotARegularFile.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// A program folder with the shipped language files and the given data.ini (none when null).
class SettingsFolder : public ::testing::Test
{
protected:
    // The folder member is built before SetUp and destroyed after TearDown, so both resets happen
    // while it exists.
    void SetUp() override { VESK::LanguageReader::ResetForTesting(); }
    void TearDown() override { VESK::LanguageReader::ResetForTesting(); }

    // Each content gets its own length: QSettings reloads a file only when its size or time
    // changed, and rewrites within one millisecond keep the time.
    void WriteIni(const QByteArray& content)
    {
        // The first write adds 100 filler characters, the second 200, so contents that differ by
        // less than that still give files of different sizes. The semicolon makes the filler an
        // INI comment, which works only if the content ends with a newline.
        folder.Write(QStringLiteral("data.ini"), content + ";" + QByteArray(100 * ++writes, 'x') + "\n");
    }
    int writes = 0;

    TempProgramFolder folder{{QStringLiteral("language")}};
};

} // namespace

TEST_F(SettingsFolder, MissingFileWarnsTwiceReadsDefaultsAndFirstWriteCreatesIt)
{
    // Building it before the capture also keeps its own messages out of the count of two.
    VESK::LanguageReader::getInstance(); // built first, as main does
    LogCapture log;
    {
        ParaReader reader;
        EXPECT_EQ(log.Messages().size(), 2);
        EXPECT_EQ(Settings::TrajAlgorithem(reader), 2);
        EXPECT_DOUBLE_EQ(Settings::ToleranceBlend(reader), 0.5);
        EXPECT_EQ(Settings::CurveSampleCount(reader), 20);
        EXPECT_DOUBLE_EQ(Settings::PreLaunchTime(reader), 0.0);
        EXPECT_FALSE(reader.IsNewToolDialog());
        EXPECT_EQ(Settings::TabPosition(reader), QStringLiteral("West"));
        // Reading defaults must not create the file, so the write on the next line is what brings
        // it into being.
        EXPECT_FALSE(folder.Exists(QStringLiteral("data.ini")));
        EXPECT_TRUE(reader.SetLanguage(QStringLiteral("English")));
    }
    EXPECT_TRUE(folder.Exists(QStringLiteral("data.ini")));
    ParaReader again;
    EXPECT_EQ(again.Text(QStringLiteral("MainInterface/Language")), QStringLiteral("English"));
}

// A pipe in the place of data.ini is never opened: the check whether the file could be read
// opened it and kept the start waiting for a writer. It reads as no settings and takes no write.
TEST_F(SettingsFolder, APipeInPlaceOfTheSettingsIsNeverOpened)
{
    VESK::LanguageReader::getInstance();
    PipeInPlaceOfAFile pipe(folder.FilePath(QStringLiteral("data.ini")));
    // Without a pipe the default of 2 would prove nothing, because a missing file gives it too.
    ASSERT_TRUE(pipe.Made());
    LogCapture log;
    ParaReader reader;
    EXPECT_EQ(Settings::TrajAlgorithem(reader), 2);
    EXPECT_FALSE(reader.Write(QStringLiteral("MainInterface/Language"), QStringLiteral("English")));
    EXPECT_EQ(pipe.Opened(), 0);
}

TEST_F(SettingsFolder, LanguageReaderBuiltWithoutSettingsDoesNotRecurse)
{
    LogCapture log;
    const VESK::LanguageReader* reader = VESK::LanguageReader::getInstance();
    ASSERT_NE(reader, nullptr);
    // The path stays the bare word, and no texts are loaded although the fixture's folder holds
    // the language files.
    EXPECT_EQ(reader->Path(), QStringLiteral("Chinese"));
    EXPECT_TRUE(reader->Texts().isEmpty());
    EXPECT_TRUE(log.Contains(QStringLiteral("Read Translation File Failed.TranslationFilePath:")));
}

struct BooleanCase
{
    const char* text;
    bool plain;     // every boolean key but IsPreLaunch
    bool preLaunch; // IsPreLaunch ignores blanks around the text
};

// GoogleTest builds a new fixture, and so a new folder, for each case, which is why the file needs
// no filler to be read afresh.
class BooleanSettingTest : public ::testing::TestWithParam<BooleanCase>
{
protected:
    void SetUp() override { VESK::LanguageReader::ResetForTesting(); }
    TempProgramFolder folder;
};

TEST_P(BooleanSettingTest, OnlyTheExactTextTrueIsTrue)
{
    const BooleanCase c = GetParam();
    const QByteArray value(c.text);
    folder.Write(QStringLiteral("data.ini"),
                 "[MainInterface]\nIsNewToolDialog=" + value + "\n[DebugFunction]\nIsShowAxisInfo=" +
                     value + "\n[StatusPreProcessing]\nIsPreLaunch=" + value + "\n");
    ParaReader reader;
    EXPECT_EQ(reader.IsNewToolDialog(), c.plain);
    EXPECT_EQ(reader.IsShowAxisInfo(), c.plain);
    EXPECT_EQ(Settings::IsPreLaunch(reader), c.preLaunch);
}

// QVariant::toBool would take "1" and "True" as true; these keys must not. The quotes in the
// fourth text keep its blanks through the INI parser, so the value arrives as " true " and only
// IsPreLaunch accepts it.
INSTANTIATE_TEST_SUITE_P(Texts, BooleanSettingTest,
                         ::testing::Values(BooleanCase{"true", true, true},
                                           BooleanCase{"True", false, false},
                                           BooleanCase{"TRUE", false, false},
                                           BooleanCase{"\" true \"", false, true},
                                           BooleanCase{"1", false, false},
                                           BooleanCase{"", false, false},
                                           BooleanCase{"false", false, false}));

TEST_F(SettingsFolder, BackgroundColourNeedsExactlyThreeParts)
{
    // Two, four or no parts give white (1 1 1) as a whole, never a mix of read and default
    // channels. The doubled blanks in the second text count as one separator, so it still has
    // three parts.
    struct
    {
        const char* text;
        double expected[3];
    } cases[] = {{"0.5 0.5", {1, 1, 1}},
                 {"0.5  0.5  0.5", {0.5, 0.5, 0.5}},
                 {"0.10 0.20 0.30", {0.1, 0.2, 0.3}},
                 {"0.1 0.2 0.3 0.4", {1, 1, 1}},
                 {"", {1, 1, 1}}};
    for (const auto& c : cases) {
        WriteIni(QByteArray("[MainInterface]\nBackGroundColor=") + c.text + "\n");
        ParaReader reader;
        // Left unset on purpose: BackGroundColor has to fill all three channels even when it
        // rejects the text.
        double rgb[3];
        Settings::BackGroundColor(reader, rgb);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(rgb[i], c.expected[i]) << c.text;
    }
}

TEST_F(SettingsFolder, NumbersTakeTheirDefaultOnlyWhenEmpty)
{
    WriteIni("[StatusPreProcessing]\nTrajAlgorithem=abc\nToleranceBlend=\nCurveSampleCount=7\n"
             "PreLaunchTime=1.5\n");
    ParaReader reader;
    // "abc" is not empty, so the default of 2 does not apply and the failed conversion gives 0.
    EXPECT_EQ(Settings::TrajAlgorithem(reader), 0);
    EXPECT_DOUBLE_EQ(Settings::ToleranceBlend(reader), 0.5);
    EXPECT_EQ(Settings::CurveSampleCount(reader), 7);
    EXPECT_DOUBLE_EQ(Settings::PreLaunchTime(reader), 1.5);
}

TEST_F(SettingsFolder, AnUnreadableOrNegativeToleranceBlendTakesTheDefaultWithALogLine)
{
    // Read as 0 it would stop the machine at every corner of every path.
    const struct
    {
        // The whole text has to be a number, so "0.3mm" is not read as 0.3. Qt converts "nan",
        // "inf" and "-0.1" without an error, so a successful conversion alone is not enough. Zero
        // is a valid value and must pass without a log line.
        const char* text;
        double expected;
        bool logged;
    } cases[] = {
        {"abc", 0.5, true}, {"-0.1", 0.5, true}, {"0.3mm", 0.5, true},  {"nan", 0.5, true},
        {"inf", 0.5, true}, {"0", 0.0, false},   {"0.25", 0.25, false}, {"2", 2.0, false},
    };
    for (const auto& c : cases) {
        WriteIni(QByteArray("[StatusPreProcessing]\nToleranceBlend=") + c.text + "\n");
        // A new capture for each case, so that a line logged for an earlier text cannot satisfy a
        // later one.
        LogCapture log;
        ParaReader reader;
        EXPECT_DOUBLE_EQ(Settings::ToleranceBlend(reader), c.expected) << c.text;
        EXPECT_EQ(log.Contains("ToleranceBlend"), c.logged) << c.text;
    }
}

TEST_F(SettingsFolder, TabPositionFallsBackToWest)
{
    for (const char* text : {"East", "South", "North", "West", "east", "Left", ""}) {
        WriteIni(QByteArray("[MainInterface]\nTabPosition=") + text + "\n");
        ParaReader reader;
        const QString expected = QString::fromLatin1(text);
        // "West" is left out because it gives the same result as the fallback. "east" shows that
        // case matters.
        const bool known = expected == "East" || expected == "South" || expected == "North";
        EXPECT_EQ(Settings::TabPosition(reader), known ? expected : QStringLiteral("West"));
    }
}

TEST_F(SettingsFolder, SetLanguageAcceptsOnlyTheThreeExactNames)
{
    WriteIni("[MainInterface]\nLanguage=Chinese\n");
    VESK::LanguageReader::getInstance();
    // QSettings does not keep comments when it rewrites a file, so the filler line makes even a
    // rewrite with the same language show up in the byte comparison.
    const QByteArray before = folder.Read(QStringLiteral("data.ini"));
    LogCapture log;
    for (const char* rejected : {"english", "ENGLISH", "German", ""}) {
        ParaReader reader;
        EXPECT_FALSE(reader.SetLanguage(QString::fromLatin1(rejected)));
    }
    EXPECT_EQ(folder.Read(QStringLiteral("data.ini")), before);
    // One message for each of the four rejected names. Tr looks the text up in the loaded
    // language, so the check does not depend on its wording.
    EXPECT_EQ(log.Count(VESK::Tr(QStringLiteral("ParaReader"), QStringLiteral("WriteFailedErrorMsg"))), 4);
    // The file starts with Chinese and each name differs from the one stored before it, so no step
    // can pass without a real change.
    for (const char* accepted : {"Russia", "English", "Chinese"}) {
        ParaReader reader;
        EXPECT_TRUE(reader.SetLanguage(QString::fromLatin1(accepted)));
        ParaReader check;
        EXPECT_EQ(check.Text(QStringLiteral("MainInterface/Language")),
                  QString::fromLatin1(accepted));
    }
}

TEST_F(SettingsFolder, WritesAreSeenByTheNextReader)
{
    WriteIni("[Config]\nUsedConfig=machineSample/a.xml\n");
    ParaReader first;
    first.Settings()->setValue(QStringLiteral("Config/UsedConfig"), QStringLiteral("machineSample/b.xml"));
    // Without sync, QSettings holds the change back until the event loop runs or the object is
    // destroyed, and first is still alive when second reads.
    first.Settings()->sync();
    ParaReader second;
    EXPECT_EQ(second.Text(QStringLiteral("Config/UsedConfig")), QStringLiteral("machineSample/b.xml"));
}

// Found by fuzzing: Qt's reader takes a value written as "@Variant(...)" for a serialized object
// and crashed on this one as soon as any key of its group was read. Such lines are dropped, the
// file as it was is kept beside it, and every other setting is read.
TEST_F(SettingsFolder, AValueStoredAsASerializedObjectIsDroppedAndTheRestRead)
{
    VESK::LanguageReader::getInstance();
    const QByteArray hostile = "[MainInterface]\nLanguage=English\n"
                               "4Ues=@Variant(\\0\\0\\0\xa8"
                               "x7f)\nTabPosition=East\n";
    // Written directly rather than with WriteIni, so that the backup can be compared byte for byte
    // with this content. The bad line stands between two good keys of the same group, and both
    // must survive.
    folder.Write(QStringLiteral("data.ini"), hostile);
    LogCapture log;
    const ParaReader reader;
    EXPECT_EQ(Settings::TabPosition(reader), QStringLiteral("East"));
    EXPECT_EQ(reader.Text(QStringLiteral("MainInterface/Language")), QStringLiteral("English"));
    EXPECT_TRUE(log.Contains("serialized objects"));
    EXPECT_EQ(folder.Read(QStringLiteral("data.ini.bak")), hostile);
}

TEST(SettingsSplit, RunsOfBlanksAreOneSeparator)
{
    EXPECT_EQ(Settings::SplitBlanks(QStringLiteral("  a  b c   ")),
              QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // A plain QString::split would give one empty part here; callers that count parts rely on
    // getting none.
    EXPECT_TRUE(Settings::SplitBlanks(QString()).isEmpty());
}

TEST(SettingsWrite, FailedWriteIsReportedAndTheLanguageIsNotTakenAsSaved)
{
    TempProgramFolder folder;
    // Something that is no file stands where the settings file is: every write fails.
    QDir().mkpath(folder.FilePath(QStringLiteral("data.ini")));
    LogCapture log;
    ParaReader reader;
    EXPECT_FALSE(reader.Write(QStringLiteral("MainInterface/DefaultPath"), QStringLiteral("/x")));
    EXPECT_FALSE(reader.SetLanguage(QStringLiteral("English")));
    // One message from Write and one from SetLanguage.
    EXPECT_EQ(log.Count(QStringLiteral("could not be written")), 2);
    EXPECT_TRUE(log.Contains(folder.FilePath(QStringLiteral("data.ini"))));
}
