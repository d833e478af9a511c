/*
 * Pins down how version texts are parsed, weighed and compared. Text cases go straight to
 * ParseFileVersion and VersionToNumber; the fixture cases go through the version file of a
 * temporary program folder, which GetSoftwareVersion reads and CompareSoftwareVersion sets against
 * another version. With no such file the getter gives an empty text and the comparison a code of
 * its own, -2.
 */
#include "SoftwareVersion.h"

#include "RecordingPrompts.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ParseFileVersion, TakesTheFourDigitsOfTheFirstQualifyingLine)
{
    struct
    {
        const char* content;
        const char* expected;
    } cases[] = {
        {" FILEVERSION 3,3,0,5\n", "3.3.0.5"},
        {"// header\n\nFILEVERSION 2, 2, 0, 8\nFILEVERSION 1,1,1,1\n", "2.2.0.8"},
        {"FILEVERSION 3,10,0,5\nFILEVERSION 1,2,3,4\n", "1.2.3.4"}, // more than four digits: skipped
        {"fileversion 3,3,0,5\n", ""},                              // case-sensitive
        {"PRODUCTVERSION 3,3,0,5\n", ""},
        {"FILEVERSION 3,3,0\n", ""},
        {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseFileVersion(QString::fromUtf8(c.content)), QString::fromUtf8(c.expected))
            << c.content;
}

TEST(VersionToNumber, WeighsThePartsByThousandHundredTenOne)
{
    struct
    {
        const char* text;
        int expected;
    } cases[] = {{"3.3.0.5", 3305},
                 {"2.2.0.8", 2208},
                 {"2.2.0.6", 2206},
                 {"", 0},
                 {"1.10.0.0", 2000},
                 {"2.0.0.0", 2000},
                 {"a.2.0.8", 208},
                 // fewer than four parts: the missing ones count as 0
                 {"2.2", 2200},
                 {"3", 3000},
                 {"2..0.8", 2008},
                 // parts of any size, as a fuzzed older project held them: no overflow
                 {"23512351...", std::numeric_limits<int>::max()},
                 {"-2000000000.0.0.0", std::numeric_limits<int>::min()}};
    for (const auto& c : cases)
        EXPECT_EQ(VersionToNumber(QString::fromLatin1(c.text)), c.expected) << c.text;
}

class VersionFile : public ::testing::Test
{
protected:
    TempProgramFolder folder{{VersionFileName()}};
};

TEST_F(VersionFile, ShippedFileGivesTheProgramVersion)
{
    EXPECT_EQ(GetSoftwareVersion(), QStringLiteral("3.3.0.5"));
    EXPECT_EQ(VersionToNumber(GetSoftwareVersion()), 3305);
}

TEST_F(VersionFile, ComparesFromTheLeft)
{
    struct
    {
        const char* other;
        int expected;
    } cases[] = {{"3.3.0.4", 1}, {"3.4.0.0", -1}, {"3.3.0.5", 0}, {"2.9.9.9", 1},
                 {"3.3.0.10", -1}, {"", 1}, {"3.3", 1}, {"3.3.0.5.9", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CompareSoftwareVersion(QString::fromLatin1(c.other)), c.expected) << c.other;
}

TEST(VersionFileMissing, WarnsAndGivesEmptyVersion)
{
    TempProgramFolder folder;
    ScopedPrompts prompts;
    EXPECT_EQ(GetSoftwareVersion(), QString());
    EXPECT_EQ(CompareSoftwareVersion(QStringLiteral("1.0.0.0")), -2);
    // One warning from each of the two calls above: the second is not silenced by the first.
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests()[0].title, QStringLiteral("错误"));
    EXPECT_EQ(prompts->Requests()[0].text, QStringLiteral("获取软件版本文件错误:Vesk.rc"));
    EXPECT_EQ(prompts->Requests()[0].messageKind, Prompts::MessageKind::Warning);
}
