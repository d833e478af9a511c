// Reading a machine description: every section, the failure rows, the entry rules.
#include "BoundedFile.h"
#include "LanguageReader.h"
#include "TestMachineXml.h"

#include "LogCapture.h"

#include <QDomDocument>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The test framework builds a new fixture for each test, so the reader starts empty and the
// captured log holds nothing from other tests.
class ConfigReaderTest : public ::testing::Test
{
protected:
    void Load(const QByteArray& content) { m_folder.Load(m_reader, content); }

    ConfigTestFolder m_folder;
    ConfigReader m_reader;
    LogCapture m_log;
};

} // namespace

// Pins the content of the default test description. Other tests replace or remove one section of
// it and rely on the rest being as checked here, for example one spindle, five axes and two
// collision entries.
TEST_F(ConfigReaderTest, ReadsEverySectionOfAValidDescription)
{
    Load(TestMachineXml().Bytes());
    ASSERT_TRUE(m_reader.IsValid());
    EXPECT_EQ(m_reader.GetPath(), m_folder.FilePath("machine.xml"));

    const machineParametersStruct* parameters = m_reader.GetMachineParameters();
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->systemVendor, "OSAI");
    EXPECT_EQ(parameters->decimal, "3");
    EXPECT_EQ(parameters->machineType, "5-axis");
    EXPECT_EQ(parameters->type, "TestMachine");
    EXPECT_EQ(parameters->serialNumber, "SN-1");
    EXPECT_EQ(parameters->kinematicChain, QStringList{"X->Y->Z->C->A"}); // trimmed

    const auto axes = m_reader.GetNumericalAxes();
    ASSERT_EQ(axes.size(), 5);
    EXPECT_EQ(axes[2]->name, "Z");
    EXPECT_EQ(axes[2]->nickName, "Z");
    // Positions, ranges and decimals are kept as texts and compared as texts; 500.0 must not come
    // back as 500, because the home position code repeats it unchanged.
    EXPECT_EQ(axes[2]->homePosition, "500.0");
    EXPECT_EQ(axes[2]->modelPath, "m/Z.stl");
    EXPECT_EQ(axes[3]->id, 4); // C without an id element
    EXPECT_EQ(axes[4]->id, 5); // A without an id element
    EXPECT_TRUE(axes[0]->isRTCP);

    ASSERT_EQ(m_reader.GetNonNumericalAxes().size(), 1);
    EXPECT_EQ(m_reader.GetNonNumericalAxes()[0]->type, "FIXED");
    ASSERT_EQ(m_reader.GetSpindles().size(), 1);
    EXPECT_EQ(m_reader.GetSpindles()[0]->range, "24");
    EXPECT_EQ(m_reader.GetSpindles()[0]->parent, "X->Y->Z->C->A");

    const interpolationParametersStruct* interpolation = m_reader.GetInterpolationParameters();
    ASSERT_NE(interpolation, nullptr);
    EXPECT_EQ(interpolation->interpolationTime, 2u);
    EXPECT_DOUBLE_EQ(interpolation->minAcceleration, 120.5);
    EXPECT_DOUBLE_EQ(interpolation->rapidThreshold, 7000);
    EXPECT_DOUBLE_EQ(interpolation->decelerationAngle, 11);
    EXPECT_DOUBLE_EQ(interpolation->angleThreshold, 84);
    EXPECT_DOUBLE_EQ(interpolation->angleMaxFeedrate, 1100);
    EXPECT_DOUBLE_EQ(interpolation->deltaG0, 90);
    EXPECT_DOUBLE_EQ(interpolation->deltaG1, 40);
    EXPECT_DOUBLE_EQ(interpolation->interpolationSmooth, 0.5);

    const auto systems = m_reader.GetUserCoordinateSystems();
    ASSERT_EQ(systems.size(), 1);
    EXPECT_EQ(systems[0]->tagName, "userCoordinateSystem");
    EXPECT_EQ(systems[0]->name, "G54");
    EXPECT_EQ(systems[0]->nickName, "W1");
    EXPECT_EQ(systems[0]->parent, "Base");
    EXPECT_EQ(systems[0]->initialization, "10 20 30");
    EXPECT_EQ(systems[0]->kinematicChain, QStringList{"X->Y->Z->C->A"});

    ASSERT_NE(m_reader.GetUserCommand(), nullptr);
    EXPECT_EQ(m_reader.GetUserCommand()->delay, "G4 P2");
    EXPECT_EQ(m_reader.GetUserCommand()->startList.value("X->Y->Z->C->A"), "G90 G17");

    const QMap<QString, bool> expectedCollision{{"X", true}, {"Base", false}};
    EXPECT_EQ(m_reader.GetCollisionObjectList(), expectedCollision);
    ASSERT_EQ(m_reader.GetUserFixtureList().size(), 1);
    // The four values are the key, value, number and distance attributes of one pair element, in
    // that order.
    EXPECT_EQ(m_reader.GetUserFixtureList()[0],
              (UserFixtureList{"Base", "fixtures/vice.xml", 3, 200}));
    // A complete description must be read without a single message from the reader, so any new
    // warning that fires on ordinary input fails here.
    EXPECT_EQ(m_log.Count(QStringLiteral("ConfigReader")), 0);
}

// One row per section that may be missing: whether the description stays valid, the log text,
// and what is still read.
struct MissingSectionCase
{
    // Also becomes the test name suffix, so it must be unique in the table and made only of
    // characters that the test framework allows in names.
    const char* section;
    const char* key; // empty: no message
    bool valid;
    // Must return void, because a failed ASSERT inside it returns from the function. Such a
    // failure ends just the check, not the test that calls it.
    std::function<void(const ConfigReader&)> check;
};

class MissingSectionTest : public ::testing::TestWithParam<MissingSectionCase>
{
};

// Validity, message and remaining content are checked separately, since a missing section can make
// the description invalid while the sections around it are still read.
TEST_P(MissingSectionTest, IsReportedAndReadingGoesOnAsSpecified)
{
    ConfigTestFolder folder;
    ConfigReader reader;
    LogCapture log;
    folder.Load(reader, TestMachineXml().Remove(GetParam().section).Bytes());
    EXPECT_EQ(reader.IsValid(), GetParam().valid);
    const QString key = QString::fromLatin1(GetParam().key);
    if (!key.isEmpty()) {
        // Guards against a missing language text: with an empty text the count below would say
        // nothing about the message.
        ASSERT_FALSE(ConfigText(key).isEmpty());
        EXPECT_EQ(log.Count(ConfigText(key)), 1) << log.Messages().join('\n').toStdString();
    }
    GetParam().check(reader);
}

// Six of the sections are required and three are optional. A missing required section makes the
// description invalid, but just the interpolation parameters also stop the reading; after any
// other gap the later sections are still read. The checks therefore look at a section that comes
// after the removed one.
INSTANTIATE_TEST_SUITE_P(
    EachSection, MissingSectionTest,
    ::testing::Values(
        MissingSectionCase{"machineParameters", "MachParaIsEmptyMsg", false,
                           [](const ConfigReader& r) {
                               // Without its section this record is still handed out, with empty
                               // fields, whereas missing interpolation parameters and user
                               // commands give null. Callers have to treat the cases differently.
                               ASSERT_NE(r.GetMachineParameters(), nullptr);
                               EXPECT_TRUE(r.GetMachineParameters()->kinematicChain.isEmpty());
                               EXPECT_TRUE(r.GetMachineParameters()->type.isEmpty());
                               EXPECT_EQ(r.GetNumericalAxes().size(), 5);
                               EXPECT_NE(r.GetUserCommand(), nullptr);
                           }},
        MissingSectionCase{"numericalAxis", "AxisNCNodeIsEmptyMsg", false,
                           [](const ConfigReader& r) {
                               EXPECT_TRUE(r.GetNumericalAxes().isEmpty());
                               EXPECT_EQ(r.GetSpindles().size(), 1);
                               EXPECT_EQ(r.GetUserFixtureList().size(), 1);
                           }},
        MissingSectionCase{"nonNumericalAxis", "AxisNonNCNodeIsEmptyMsg", false,
                           [](const ConfigReader& r) {
                               EXPECT_TRUE(r.GetNonNumericalAxes().isEmpty());
                               EXPECT_EQ(r.GetSpindles().size(), 1);
                           }},
        MissingSectionCase{"spindle", "SpindleNodeIsEmptyMsg", false,
                           [](const ConfigReader& r) {
                               EXPECT_TRUE(r.GetSpindles().isEmpty());
                               EXPECT_NE(r.GetInterpolationParameters(), nullptr);
                           }},
        MissingSectionCase{"interpolationParameters", "InterpolationNodeIsEmpty", false,
                           [](const ConfigReader& r) {
                               // Nothing after the interpolation parameters is read.
                               EXPECT_EQ(r.GetInterpolationParameters(), nullptr);
                               EXPECT_TRUE(r.GetUserCoordinateSystems().isEmpty());
                               EXPECT_EQ(r.GetUserCommand(), nullptr);
                               EXPECT_TRUE(r.GetCollisionObjectList().isEmpty());
                               EXPECT_TRUE(r.GetUserFixtureList().isEmpty());
                               // Spindles come before the interpolation parameters, so they were
                               // already read when reading stopped, and they are kept.
                               EXPECT_EQ(r.GetSpindles().size(), 1);
                           }},
        MissingSectionCase{"userCommand", "UserCommandIsEmpty", false,
                           [](const ConfigReader& r) {
                               EXPECT_EQ(r.GetUserCommand(), nullptr);
                               EXPECT_EQ(r.GetCollisionObjectList().size(), 2);
                               EXPECT_EQ(r.GetUserFixtureList().size(), 1);
                           }},
        // Optional: a description without coordinate systems still has everything after them.
        MissingSectionCase{"userCoordinateSystem", "", true,
                           [](const ConfigReader& r) {
                               EXPECT_TRUE(r.GetUserCoordinateSystems().isEmpty());
                               ASSERT_NE(r.GetUserCommand(), nullptr);
                               EXPECT_EQ(r.GetUserCommand()->delay, "G4 P2");
                               EXPECT_EQ(r.GetCollisionObjectList().size(), 2);
                               EXPECT_EQ(r.GetUserFixtureList().size(), 1);
                           }},
        MissingSectionCase{"collisionObjectList", "", true,
                           [](const ConfigReader& r) {
                               EXPECT_TRUE(r.GetCollisionObjectList().isEmpty());
                               EXPECT_EQ(r.GetUserFixtureList().size(), 1);
                           }},
        MissingSectionCase{"userFixtureList", "", true,
                           [](const ConfigReader& r) {
                               EXPECT_TRUE(r.GetUserFixtureList().isEmpty());
                               EXPECT_EQ(r.GetCollisionObjectList().size(), 2);
                           }}),
    [](const ::testing::TestParamInfo<MissingSectionCase>& info) {
        return std::string(info.param.section);
    });

TEST_F(ConfigReaderTest, EverySectionMissingLogsEachRequiredOneOnce)
{
    // A file that parses but has no sections reaches the section checks, so the first four gaps
    // are each reported and do not hide one another. The fifth ends the reading, which is why the
    // user command is never reported.
    Load("<root/>");
    EXPECT_FALSE(m_reader.IsValid());
    for (const char* key : {"MachParaIsEmptyMsg", "AxisNCNodeIsEmptyMsg", "AxisNonNCNodeIsEmptyMsg",
                            "SpindleNodeIsEmptyMsg", "InterpolationNodeIsEmpty"})
        EXPECT_EQ(m_log.Count(ConfigText(key)), 1) << key;
    // Reading stopped at the interpolation parameters.
    EXPECT_EQ(m_log.Count(ConfigText("UserCommandIsEmpty")), 0);
}

TEST_F(ConfigReaderTest, UnopenableFileIsLoggedWithItsPath)
{
    // The file is never created. The path is kept even though opening fails, and the machine
    // parameters stay null rather than becoming the empty record that a missing section gives.
    const QString path = m_folder.FilePath("no such machine.xml");
    m_reader.SetConfig(path);
    EXPECT_FALSE(m_reader.IsValid());
    EXPECT_EQ(m_reader.GetPath(), path);
    EXPECT_TRUE(m_log.Contains(ConfigText("InvalidErrorMsg") + "\tFile:" + path));
    EXPECT_EQ(m_reader.GetMachineParameters(), nullptr);
}

// A description far larger than any real one is refused before it is read, with the reason; at
// its bound the same file reads.
TEST_F(ConfigReaderTest, ADescriptionBeyondItsBoundIsRefusedWithTheReason)
{
    Load(TestMachineXml().Bytes());
    ASSERT_TRUE(m_reader.IsValid());
    const QString path = m_reader.GetPath();
    const qint64 size = QFileInfo(path).size();
    const auto kind = BoundedFile::Kind::MachineDescription;
    // One byte less than the file needs, so the same content that just loaded is now too large.
    // Setting the limit to exactly the file size further down must let it through, which makes the
    // bound inclusive.
    BoundedFile::SetLimitForTesting(kind, size - 1);
    // Built while the lowered limit is in force, the same state in which the reader reports its
    // problem.
    const QString reason = VESK::FileTooLargeText(path, kind);
    m_reader.SetConfig(path);
    // The outcome of the refused load is kept in locals because the next SetConfig on the same
    // reader replaces both its validity and its problems. The expectations follow once the limit
    // has been set for the last time, so nothing is checked in between.
    const bool refused = !m_reader.IsValid() && m_reader.GetMachineParameters() == nullptr;
    const QString problems = m_reader.Problems().join('\n');
    BoundedFile::SetLimitForTesting(kind, size);
    m_reader.SetConfig(path);
    BoundedFile::SetLimitForTesting(kind, 0);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(problems.contains(reason)) << problems.toStdString();
    EXPECT_TRUE(m_reader.IsValid());
}

TEST_F(ConfigReaderTest, ParseErrorNamesTheParsersMessageLineAndColumn)
{
    // The closing root tag on the third line does not match the machineParameters element opened
    // on the second, so the parser stops there and the message has to contain a 3.
    Load("<root>\n<machineParameters>\n</root>");
    EXPECT_FALSE(m_reader.IsValid());
    const QString expected = ConfigText("ParseErrorMsg");
    // The template must still hold its third placeholder, or the column would silently drop out of
    // the message. Comparing just the text before the first placeholder keeps the test independent
    // of the wording the parser fills in.
    ASSERT_TRUE(expected.contains("%3"));
    const QStringList messages = m_log.Messages();
    // Exactly one message: after a parse error the reader must not go on to report every section
    // as missing.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(expected.section("%1", 0, 0)));
    EXPECT_TRUE(messages[0].contains("3")) << messages[0].toStdString(); // the line
    EXPECT_EQ(m_reader.GetMachineParameters(), nullptr);
}

TEST_F(ConfigReaderTest, AnyRootElementNameIsRead)
{
    // Both the name and the added attribute of the root element are ignored; sections are found
    // below whatever the root is called.
    QByteArray xml = TestMachineXml().Bytes();
    xml.replace("<root>", "<machine version=\"9\">").replace("</root>", "</machine>");
    Load(xml);
    EXPECT_TRUE(m_reader.IsValid());
    EXPECT_EQ(m_reader.GetNumericalAxes().size(), 5);
}

TEST_F(ConfigReaderTest, ReadingAgainReplacesWhatWasRead)
{
    // Three loads into one reader. The second lacks spindles, so any left over from the first
    // would show, and a chain list that was appended to instead of replaced would have two
    // entries. The third shows that an earlier failure does not stick to the validity.
    Load(TestMachineXml().Bytes());
    Load(TestMachineXml().Remove("spindle").Bytes());
    EXPECT_FALSE(m_reader.IsValid());
    EXPECT_EQ(m_reader.GetNumericalAxes().size(), 5);
    EXPECT_TRUE(m_reader.GetSpindles().isEmpty());
    EXPECT_EQ(m_reader.GetMachineParameters()->kinematicChain.size(), 1);
    Load(TestMachineXml().Bytes());
    EXPECT_TRUE(m_reader.IsValid());
}

// Comments and processing instructions inside a list are not entries; one such node used to
// become an empty axis and end the program.
struct NonElementCase
{
    const char* section;
    const char* xml;
    std::function<void(const ConfigReader&)> check;
};

class NonElementNodesTest : public ::testing::TestWithParam<NonElementCase>
{
};

// The replaced section mixes real entries with other nodes, and the description must stay valid,
// so such nodes are neither entries nor errors.
TEST_P(NonElementNodesTest, AreNotEntries)
{
    ConfigTestFolder folder;
    ConfigReader reader;
    folder.Load(reader, TestMachineXml().Set(GetParam().section, GetParam().xml).Bytes());
    EXPECT_TRUE(reader.IsValid());
    GetParam().check(reader);
}

INSTANTIATE_TEST_SUITE_P(
    EachList, NonElementNodesTest,
    ::testing::Values(
        NonElementCase{"numericalAxis",
                       "<numericalAxis><!-- linear axes --><axis><name>X</name></axis>"
                       "<?editor keep?><axis><name>Y</name></axis>text</numericalAxis>",
                       [](const ConfigReader& r) {
                           // The list holds a comment, a processing instruction and loose text
                           // around two axes. Besides the count, the name at index 1 shows that
                           // the skipped nodes leave no gap between X and Y.
                           ASSERT_EQ(r.GetNumericalAxes().size(), 2);
                           EXPECT_EQ(r.GetNumericalAxes()[1]->name, "Y");
                       }},
        NonElementCase{"nonNumericalAxis",
                       "<nonNumericalAxis><!-- parts --><axis><name>Base</name></axis>"
                       "</nonNumericalAxis>",
                       [](const ConfigReader& r) { EXPECT_EQ(r.GetNonNumericalAxes().size(), 1); }},
        NonElementCase{"spindle",
                       "<spindle><!-- T1 --><spindle><name>T1</name></spindle><?x?></spindle>",
                       [](const ConfigReader& r) { EXPECT_EQ(r.GetSpindles().size(), 1); }},
        NonElementCase{"userCoordinateSystem",
                       "<userCoordinateSystem><!-- G54 --><userCoordinateSystem><name>G54</name>"
                       "<kinematicChain><!-- chains --><kinematic>X->Y</kinematic>"
                       "</kinematicChain></userCoordinateSystem></userCoordinateSystem>",
                       [](const ConfigReader& r) {
                           ASSERT_EQ(r.GetUserCoordinateSystems().size(), 1);
                           // Two lists are nested here, and the comment inside the inner chain
                           // list has to be skipped as well as the one beside the coordinate
                           // system.
                           EXPECT_EQ(r.GetUserCoordinateSystems()[0]->kinematicChain,
                                     QStringList{"X->Y"});
                       }},
        NonElementCase{"userCommand",
                       "<userCommand><startList><!-- first --><start><string>G90</string>"
                       "<kinematicChain>X->Y</kinematicChain></start></startList>"
                       "<delay>1</delay></userCommand>",
                       [](const ConfigReader& r) {
                           const QMap<QString, QString> expected{{"X->Y", "G90"}};
                           // The comment comes before the first start element, so a reader that
                           // took the first child node as an entry would add an empty key to this
                           // map.
                           EXPECT_EQ(r.GetUserCommand()->startList, expected);
                       }},
        NonElementCase{"machineParameters",
                       "<machineParameters><kinematicChain><!-- main --><kinematic>X->Y"
                       "</kinematic><?pi?></kinematicChain></machineParameters>",
                       [](const ConfigReader& r) {
                           EXPECT_EQ(r.GetMachineParameters()->kinematicChain, QStringList{"X->Y"});
                       }},
        NonElementCase{
            "userFixtureList", "<userFixtureList><!-- none yet --></userFixtureList>",
            [](const ConfigReader& r) { EXPECT_TRUE(r.GetUserFixtureList().isEmpty()); }},
        NonElementCase{
            "collisionObjectList",
            "<collisionObjectList><!-- x --><pair key=\"X\" value=\"true\"/>"
            "</collisionObjectList>",
            [](const ConfigReader& r) { EXPECT_EQ(r.GetCollisionObjectList().size(), 1); }}),
    [](const ::testing::TestParamInfo<NonElementCase>& info) {
        return std::string(info.param.section);
    });

TEST_F(ConfigReaderTest, LaterCollisionPairWithTheSameKeyWins)
{
    // Four pairs leave three entries. The second X overwrites the first, a pair without a key is
    // stored under the empty text, and the value is compared exactly, so True with a capital
    // letter reads as false.
    Load(TestMachineXml()
             .Set("collisionObjectList", "<collisionObjectList><pair key=\"X\" value=\"true\"/>"
                                         "<pair key=\"X\" value=\"false\"/><pair value=\"true\"/>"
                                         "<pair key=\"Y\" value=\"True\"/></collisionObjectList>")
             .Bytes());
    const QMap<QString, bool> expected{{"X", false}, {"", true}, {"Y", false}};
    EXPECT_EQ(m_reader.GetCollisionObjectList(), expected);
}

TEST_F(ConfigReaderTest, LaterStartCommandForTheSameChainWins)
{
    // Start commands are keyed by their chain text. The entry for X->W between the two for X->Y
    // shows that replacing one chain leaves the others alone.
    Load(TestMachineXml()
             .Set("userCommand",
                  "<userCommand><delay>G4 P1</delay><startList>"
                  "<start><string>first</string><kinematicChain>X->Y</kinematicChain></start>"
                  "<start><string>other</string><kinematicChain>X->W</kinematicChain></start>"
                  "<start><string>second</string><kinematicChain>X->Y</kinematicChain></start>"
                  "</startList></userCommand>")
             .Bytes());
    const QMap<QString, QString> expected{{"X->Y", "second"}, {"X->W", "other"}};
    EXPECT_EQ(m_reader.GetUserCommand()->startList, expected);
    EXPECT_EQ(m_reader.GetUserCommand()->delay, "G4 P1"); // delay first is read too
}

TEST_F(ConfigReaderTest, FixtureRowsWithoutAWholeNumberOrANumericDistanceAreSkipped)
{
    // Of six rows two are kept. A1 has a fractional number, A2 an empty distance, A3 a word as
    // distance and A4 no number at all. The last row stays although it has neither key nor value:
    // both read as empty texts, a negative number is accepted, and 1.5e1 reads as 15.
    Load(TestMachineXml()
             .Set("userFixtureList",
                  "<userFixtureList>"
                  "<pair key=\"A1\" value=\"a.xml\" number=\"2.5\" distance=\"100\"/>"
                  "<pair key=\"A2\" value=\"b.xml\" number=\"3\" distance=\"\"/>"
                  "<pair key=\"A3\" value=\"c.xml\" number=\"3\" distance=\"wide\"/>"
                  "<pair key=\"A4\" value=\"d.xml\" distance=\"100\"/>"
                  "<pair key=\"A5\" value=\"e.xml\" number=\"3\" distance=\"200\"/>"
                  "<pair number=\"-1\" distance=\"1.5e1\"/>"
                  "</userFixtureList>")
             .Bytes());
    // Skipped rows do not make the description invalid, so a short fixture list is the sign a
    // caller gets here.
    EXPECT_TRUE(m_reader.IsValid());
    const QVector<UserFixtureList> expected{{"A5", "e.xml", 3, 200}, {"", "", -1, 15}};
    EXPECT_EQ(m_reader.GetUserFixtureList(), expected);
}

// A period of 0 ms would make every timer and resampling loop spin for ever downstream.
struct PeriodCase
{
    const char* element; // the whole interpolationTime element, or empty for none
    bool valid;
    // The period that is stored; an element that is refused must leave 0.
    unsigned period;
};

class InterpolationPeriodTest : public ::testing::TestWithParam<PeriodCase>
{
};

// A bad period makes the description invalid, yet the parameters are still handed out with a
// period of 0, so a non-null record alone does not mean that the period can be used. This differs
// from a missing section, which gives null and ends the reading.
TEST_P(InterpolationPeriodTest, MustBeAWholeNumberAboveZero)
{
    ConfigTestFolder folder;
    ConfigReader reader;
    LogCapture log;
    const QString section = QStringLiteral("<interpolationParameters>%1<rapidThreshold>7000"
                                           "</rapidThreshold></interpolationParameters>")
                                .arg(QString::fromLatin1(GetParam().element));
    folder.Load(reader, TestMachineXml().Set("interpolationParameters", section).Bytes());
    EXPECT_EQ(reader.IsValid(), GetParam().valid);
    ASSERT_NE(reader.GetInterpolationParameters(), nullptr);
    EXPECT_EQ(reader.GetInterpolationParameters()->interpolationTime, GetParam().period);
    // Counts the messages that name the element: one for a refused period and none for an accepted
    // one, so the fault is neither passed over nor reported twice.
    const int lines = log.Count("interpolationTime");
    EXPECT_EQ(lines, GetParam().valid ? 0 : 1) << log.Messages().join('\n').toStdString();
    if (!GetParam().valid) {
        EXPECT_TRUE(log.Contains(ConfigText("InterpolationTimeErrorMsg")));
    }
    // The sections after the parameters are read either way.
    EXPECT_NE(reader.GetUserCommand(), nullptr);
}

// Blanks around the digits are allowed, but a sign or a decimal point is not, so +4 and 4.0 are
// refused although their value is whole. 4294967296 is 2 to the power of 32, one more than a
// 32-bit unsigned number holds; it must be refused rather than wrap round to 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, InterpolationPeriodTest,
    ::testing::Values(PeriodCase{"<interpolationTime>4</interpolationTime>", true, 4},
                      PeriodCase{"<interpolationTime> 2 </interpolationTime>", true, 2},
                      PeriodCase{"", false, 0},
                      PeriodCase{"<interpolationTime></interpolationTime>", false, 0},
                      PeriodCase{"<interpolationTime>0</interpolationTime>", false, 0},
                      PeriodCase{"<interpolationTime>4.0</interpolationTime>", false, 0},
                      PeriodCase{"<interpolationTime>-4</interpolationTime>", false, 0},
                      PeriodCase{"<interpolationTime>+4</interpolationTime>", false, 0},
                      PeriodCase{"<interpolationTime>four</interpolationTime>", false, 0},
                      PeriodCase{"<interpolationTime>4294967296</interpolationTime>", false, 0}));

TEST_F(ConfigReaderTest, MissingOrUnreadableInterpolationNumbersReadAsZero)
{
    // A decimal comma makes the text unreadable, so 1,5 gives 0 and not 1 or 1.5, while the
    // exponent form 7e3 reads as 7000. Unlike the period, none of these numbers is needed for a
    // valid description.
    Load(TestMachineXml()
             .Set("interpolationParameters",
                  "<interpolationParameters><interpolationTime>2</interpolationTime>"
                  "<minAcceleration>1,5</minAcceleration><rapidThreshold>7e3</rapidThreshold>"
                  "</interpolationParameters>")
             .Bytes());
    const interpolationParametersStruct* p = m_reader.GetInterpolationParameters();
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->minAcceleration, 0);
    EXPECT_DOUBLE_EQ(p->rapidThreshold, 7000);
    EXPECT_DOUBLE_EQ(p->deltaG0, 0); // not its preset 100
    EXPECT_DOUBLE_EQ(p->deltaG1, 0);
    EXPECT_DOUBLE_EQ(p->angleThreshold, 0);
}

TEST_F(ConfigReaderTest, MachineNameIsNotTheSceneName)
{
    // The type stays empty because a machine name is not taken in its place. The chain list keeps
    // each element as one text: X->Y;A->C is not split at the semicolon here, and the empty
    // element stays as an empty entry, so the list has two.
    Load(TestMachineXml()
             .Set("machineParameters",
                  "<machineParameters><machineName>Mill</machineName><kinematicChain>"
                  "<kinematic>X->Y;A->C</kinematic><kinematic></kinematic></kinematicChain>"
                  "</machineParameters>")
             .Bytes());
    EXPECT_TRUE(m_reader.GetMachineParameters()->type.isEmpty());
    EXPECT_EQ(m_reader.GetMachineParameters()->kinematicChain, (QStringList{"X->Y;A->C", ""}));
}

TEST(ConfigReaderInstance, IsOneValidEmptyObjectUntilFilled)
{
    ConfigReader* instance = ConfigReader::getInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(ConfigReader::getInstance(), instance);
    // The instance is shared by the whole test program, so whatever an earlier test left in it has
    // to go first. The reset empties the object in place, and the pointer fetched before it stays
    // usable.
    ConfigReader::ResetForTesting();
    // An empty reader counts as valid: validity means that no fault was found, not that a
    // description was loaded. Code that needs a machine must also check the records for null or
    // empty.
    EXPECT_TRUE(instance->IsValid());
    EXPECT_EQ(instance->GetMachineParameters(), nullptr);
    EXPECT_TRUE(instance->GetNumericalAxes().isEmpty());

    ConfigTestFolder folder;
    folder.Load(*instance, TestMachineXml().Bytes());
    EXPECT_TRUE(ConfigReader::getInstance()->IsValid());
    EXPECT_EQ(ConfigReader::getInstance()->GetNumericalAxes().size(), 5);
    // Resetting again leaves the shared instance empty for tests that run later, and the checks
    // after it show that the path is cleared along with the records.
    ConfigReader::ResetForTesting();
    EXPECT_TRUE(instance->GetNumericalAxes().isEmpty());
    EXPECT_TRUE(instance->GetPath().isEmpty());
}

TEST_F(ConfigReaderTest, HandedOutRecordsAreTheReadersOwn)
{
    Load(TestMachineXml().Bytes());
    // Callers change record texts in place (the RTCP editor does so for one generation).
    m_reader.GetSpindles()[0]->initialization = "1 2 3 4";
    // Fetching the spindle again by its number shows the changed text, so both lookups lead to the
    // same record and a change made through one is seen by everyone who uses this reader.
    EXPECT_EQ(m_reader.GetSpindle(1)->initialization, "1 2 3 4");
}
