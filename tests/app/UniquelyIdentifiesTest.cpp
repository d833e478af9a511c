/*
 * Checks how numbers for new names are picked and how the naming strings are loaded from a JSON
 * file. The number tests go from plain integers, through digits inside strings, to names held by
 * scene nodes. The loading tests share one instance across the process, so each test prepares its
 * folder first, then calls getInstance and reads the fields.
 */
#include "getUniquelyIdentifies.h"

#include "LogCapture.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"

#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

struct FreeNumberCase
{
    std::vector<int> numbers;
    int expected;
};

class FindFreeNumberTest : public ::testing::TestWithParam<FreeNumberCase>
{
};

TEST_P(FindFreeNumberTest, WalksTheSortedNumbers)
{
    EXPECT_EQ(getUniquelyIdentifies::findFreeNumber(GetParam().numbers), GetParam().expected);
}

// Counting starts at the smallest number present, not at 0 or 1, so {2, 3} gives 4 although 1 is
// free. Input order does not matter: {4, 2, 1} and {1, 2, 4} both give 3. In {1, 3, 3, 5} the gap
// at 2 comes before the repeated 3, so it is still found.
INSTANTIATE_TEST_SUITE_P(
    NamingTable, FindFreeNumberTest,
    ::testing::Values(FreeNumberCase{{}, 0}, FreeNumberCase{{5}, 6}, FreeNumberCase{{3, 4}, 5},
                      FreeNumberCase{{1, 2, 4}, 3}, FreeNumberCase{{4, 2, 1}, 3},
                      FreeNumberCase{{2, 3}, 4}, FreeNumberCase{{0, 5}, 1},
                      FreeNumberCase{{0, 1}, 2},
                      // after a repeated number the candidate runs ahead and misses the gap
                      FreeNumberCase{{1, 1, 3}, 4}, FreeNumberCase{{1, 3, 3, 5}, 2}));

TEST(NextNumber, FirstDigitRunOfEachName)
{
    EXPECT_EQ(getUniquelyIdentifies::getNextNumber({"UCS_1", "UCS_2", "Item_1"}), 3);
    // 7 and 8 are read, giving 9; counting the later 9 in "A7b9" would give 10.
    EXPECT_EQ(getUniquelyIdentifies::getNextNumber({"A7b9", "A8"}), 9);
    EXPECT_EQ(getUniquelyIdentifies::getNextNumber({"none", "at all"}), 0);
    EXPECT_EQ(getUniquelyIdentifies::getNextNumber({}), 0);
    // a run too long for an integer is skipped
    EXPECT_EQ(getUniquelyIdentifies::getNextNumber({"X99999999999999999999", "X4"}), 5);
}

class SceneNames : public ::testing::Test
{
protected:
    // Inventor must be initialised before the first node is constructed.
    void SetUp() override { SoDB::init(); }
    void TearDown() override
    {
        // Releases the reference taken in Add; the vector holds plain pointers and frees nothing
        // itself.
        for (SoNode* node : nodes)
            node->unref();
    }
    void Add(const char* name)
    {
        auto* node = new SoSeparator;
        node->ref();
        node->setName(name);
        nodes.push_back(node);
    }
    std::vector<SoNode*> nodes;
};

TEST_F(SceneNames, PrefixWithOneToTenGivesEleven)
{
    // As text "Fixture_10" sorts before "Fixture_2"; as a number it comes last and gives 11.
    for (int i = 1; i <= 10; ++i)
        Add(QStringLiteral("Fixture_%1").arg(i).toUtf8().constData());
    EXPECT_EQ(getUniquelyIdentifies::makeUniquelyIdentifies(nodes), 11);
}

TEST_F(SceneNames, NamesWithoutDigitsAreSkippedAndEmptyGivesZero)
{
    EXPECT_EQ(getUniquelyIdentifies::makeUniquelyIdentifies(nodes), 0);
    Add("Table");
    Add("Head2");
    EXPECT_EQ(getUniquelyIdentifies::makeUniquelyIdentifies(nodes), 3);
}

TEST_F(SceneNames, SuffixTooLongForAnIntegerGivesMinusOne)
{
    Add("Node_1");
    // Fourteen digits overflow a 32-bit int. Unlike getNextNumber, which skips such a run, this
    // call gives -1 even though Node_1 is usable.
    Add("Node_99999999999999");
    LogCapture log;
    EXPECT_EQ(getUniquelyIdentifies::makeUniquelyIdentifies(nodes), -1);
    EXPECT_TRUE(log.Contains(QStringLiteral("后缀转换为int类型失败")));
}

class NamingFile : public ::testing::Test
{
protected:
    // Reset before the test so getInstance loads from this test's folder, and again afterwards so
    // no later test inherits these strings.
    void SetUp() override { getUniquelyIdentifies::ResetForTesting(); }
    void TearDown() override { getUniquelyIdentifies::ResetForTesting(); }
    TempProgramFolder folder;
};

TEST_F(NamingFile, ReadsEveryKeyOfTheShippedFile)
{
    folder.CopyFromRepo(QStringLiteral("data"));
    getUniquelyIdentifies* naming = getUniquelyIdentifies::getInstance();
    // Stops the test here if the key list is short or empty, since the loop below would pass on no
    // keys.
    ASSERT_EQ(getUniquelyIdentifies::Keys().size(), 35);
    for (const QString& key : getUniquelyIdentifies::Keys())
        EXPECT_FALSE(naming->Field(key)->isEmpty()) << key.toStdString();
    EXPECT_EQ(naming->userCoordinateSystem, QStringLiteral("UCS_"));
    EXPECT_EQ(naming->filePath, folder.FilePath(QStringLiteral("data/UniquelyIdentifies.json")));
}

TEST_F(NamingFile, MissingMemberIsEmpty)
{
    // A number is not converted to text: section ends up empty just like the absent ucsFlag.
    folder.Write(QStringLiteral("data/UniquelyIdentifies.json"), R"({"wcsFlag":"W","section":7})");
    getUniquelyIdentifies* naming = getUniquelyIdentifies::getInstance();
    EXPECT_EQ(naming->wcsFlag, QStringLiteral("W"));
    EXPECT_TRUE(naming->section.isEmpty());
    EXPECT_TRUE(naming->ucsFlag.isEmpty());
}

TEST_F(NamingFile, MissingFileWarnsAndLeavesEveryFieldEmpty)
{
    // Must exist before getInstance, which raises the warning while loading.
    ScopedPrompts prompts;
    getUniquelyIdentifies* naming = getUniquelyIdentifies::getInstance();
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].title, QStringLiteral("警告"));
    EXPECT_TRUE(prompts->Requests()[0].text.startsWith(QStringLiteral("文件打开失败...文件路径\n\r")));
    EXPECT_EQ(prompts->Requests()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    for (const QString& key : getUniquelyIdentifies::Keys())
        EXPECT_TRUE(naming->Field(key)->isEmpty());
}

TEST_F(NamingFile, InvalidJsonLogsAndLeavesEveryFieldEmpty)
{
    // The text ends where a value is due, so the file opens but does not parse.
    folder.Write(QStringLiteral("data/UniquelyIdentifies.json"), "{\"ucsFlag\": ");
    LogCapture log;
    getUniquelyIdentifies* naming = getUniquelyIdentifies::getInstance();
    EXPECT_TRUE(log.Contains(QStringLiteral("json解析失败...")));
    EXPECT_TRUE(naming->ucsFlag.isEmpty());
}
