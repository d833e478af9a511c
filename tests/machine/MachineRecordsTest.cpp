// The records of a machine description: entry readers, defaults, meta types, vectors.
#include "TestMachineXml.h"

#include "LogCapture.h"

#include <QDomDocument>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// The caller passes the document in because the returned element points into its tree, which must
// outlive this call. Text that does not parse fails the test but does not stop it; the element is
// then null.
QDomElement parse(QDomDocument& document, const QString& xml)
{
    EXPECT_TRUE(document.setContent(xml));
    return document.documentElement();
}

// Starts from a default record, so a field that ReadXml leaves alone shows its default in the
// result. The record can be returned after the document is gone because it holds texts and plain
// values, not nodes.
numericalAxisStruct readAxis(const QString& xml)
{
    QDomDocument document;
    numericalAxisStruct axis;
    axis.ReadXml(parse(document, xml));
    return axis;
}

} // namespace

// One axis entry and what must come out of it. The fields are pairs of element name and text; an
// element that is not listed is absent from the entry, which is a different case from one listed
// with an empty text.
struct AxisIdCase
{
    QVector<QPair<QString, QString>> fields;
    QString nickName;
    int id;
    bool isRTCP;
};

class NumericalAxisEntryTest : public ::testing::TestWithParam<AxisIdCase>
{
};

TEST_P(NumericalAxisEntryTest, FollowsTheIdNickNameAndRtcpRules)
{
    const numericalAxisStruct axis = readAxis(TestMachineXml::Axis(GetParam().fields));
    EXPECT_EQ(axis.nickName, GetParam().nickName);
    EXPECT_EQ(axis.id, GetParam().id);
    EXPECT_EQ(axis.isRTCP, GetParam().isRTCP);
}

// The id follows from the nickname, which falls back to the name when absent or empty: X is 1, Y
// is 2, Z is 3, B and C share 4, A is 5 and other texts give 6. A non-empty id element overrides
// this; spaces around the number are accepted, but "five" and "4.0" give 0 and do not fall back to
// the letter. For isRTCP only the exact lower-case "true" or an empty or absent element gives true
// on a fresh record.
INSTANTIATE_TEST_SUITE_P(
    Rules, NumericalAxisEntryTest,
    ::testing::Values(
        AxisIdCase{{{"name", "X"}}, "X", 1, true},
        AxisIdCase{{{"name", "Y"}, {"nickName", ""}}, "Y", 2, true},
        AxisIdCase{{{"name", "Z"}}, "Z", 3, true}, AxisIdCase{{{"name", "B"}}, "B", 4, true},
        AxisIdCase{{{"name", "C"}}, "C", 4, true}, AxisIdCase{{{"name", "A"}}, "A", 5, true},
        AxisIdCase{{{"name", "U"}}, "U", 6, true},
        AxisIdCase{{{"name", "x"}}, "x", 6, true},                    // case-sensitive
        AxisIdCase{{{"name", "Q"}, {"nickName", "A"}}, "A", 5, true}, // the nickname decides
        AxisIdCase{{{"name", "A"}, {"nickName", "U"}}, "U", 6, true},
        AxisIdCase{{{"name", "C"}, {"id", "5"}}, "C", 5, true}, // an id element wins
        AxisIdCase{{{"name", "C"}, {"id", " 3 "}}, "C", 3, true},
        AxisIdCase{{{"name", "C"}, {"id", "five"}}, "C", 0, true},
        AxisIdCase{{{"name", "C"}, {"id", "4.0"}}, "C", 0, true},
        AxisIdCase{{{"name", "C"}, {"id", ""}}, "C", 4, true},
        AxisIdCase{{{"name", "X"}, {"isRTCP", ""}}, "X", 1, true},
        AxisIdCase{{{"name", "X"}, {"isRTCP", "true"}}, "X", 1, true},
        AxisIdCase{{{"name", "X"}, {"isRTCP", "false"}}, "X", 1, false},
        AxisIdCase{{{"name", "X"}, {"isRTCP", "True"}}, "X", 1, false},
        AxisIdCase{{{"name", "X"}, {"isRTCP", "TRUE"}}, "X", 1, false}));

// The record stores raw text: no trimming, no number formatting, no check. " 0 " keeps its spaces,
// "1e4" is not expanded and the jerk "j" is kept although it is no number, so code that needs
// numbers has to convert them itself.
TEST(NumericalAxisEntry, KeepsEveryTextAsWritten)
{
    const numericalAxisStruct axis = readAxis(
        "<axis><name>Z</name><homePosition>500.0</homePosition><maxVelocity>1e4</maxVelocity>"
        "<lower>-850</lower><upper> 0 </upper><jerk>j</jerk><acceleration>2500.50</acceleration>"
        "<color>0.1  0.2 0.3</color><initialization>0 0 -1150</initialization>"
        "<direction>0 0 1</direction><type>LINEAR</type><modelPath>a/Z.stl</modelPath></axis>");
    EXPECT_EQ(axis.homePosition, "500.0");
    EXPECT_EQ(axis.maxVelocity, "1e4");
    EXPECT_EQ(axis.lower, "-850");
    EXPECT_EQ(axis.upper, " 0 ");
    EXPECT_EQ(axis.jerk, "j");
    EXPECT_EQ(axis.acceleration, "2500.50");
    EXPECT_EQ(axis.color, "0.1  0.2 0.3");
    EXPECT_EQ(axis.initialization, "0 0 -1150");
    EXPECT_EQ(axis.direction, "0 0 1");
    EXPECT_EQ(axis.type, "LINEAR");
    EXPECT_EQ(axis.modelPath, "a/Z.stl");
}

// The flag is set to false first because a fresh record has true, which would hide whether ReadXml
// left the flag alone or reset it.
TEST(NumericalAxisEntry, MissingRtcpKeepsTheEarlierValue)
{
    QDomDocument document;
    numericalAxisStruct axis;
    axis.isRTCP = false;
    axis.ReadXml(parse(document, "<axis><name>X</name></axis>"));
    EXPECT_FALSE(axis.isRTCP);
}

// Unlike the isRTCP flag of an axis, a missing element here overwrites the preset: direction goes
// from "0 0 -1" to an empty text. The preset therefore holds only for a record that was not read
// from XML.
TEST(SpindleEntry, MissingElementsGiveEmptyTextsDirectionIncluded)
{
    QDomDocument document;
    spindleStruct spindle;
    EXPECT_EQ(spindle.direction, "0 0 -1");
    spindle.ReadXml(parse(document, "<spindle><name>T2</name><range>12</range></spindle>"));
    EXPECT_EQ(spindle.name, "T2");
    EXPECT_EQ(spindle.range, "12");
    EXPECT_TRUE(spindle.direction.isEmpty());
    EXPECT_TRUE(spindle.startString.isEmpty());
}

// The old chain is gone after reading, and the spaces around " X->Y " are trimmed. The tag name
// stays "custom" although the element is called G, so whoever creates the record has to set it.
TEST(CoordinateSystemEntry, ReplacesItsChainsAndKeepsItsTag)
{
    QDomDocument document;
    workCoordinateSystemStruct system;
    system.tagName = "custom";
    system.kinematicChain = QStringList{"old"};
    system.ReadXml(parse(document, "<G><name>G55</name><kinematicChain><kinematic> X->Y "
                                   "</kinematic><kinematic>Z</kinematic></kinematicChain></G>"));
    EXPECT_EQ(system.tagName, "custom");
    EXPECT_EQ(system.name, "G55");
    EXPECT_EQ(system.kinematicChain, (QStringList{"X->Y", "Z"}));
}

// The opposite of the coordinate system: new chains go behind those already there, so reading
// twice into one record would list the chains twice. The child is called k here, which shows that
// its tag name does not matter.
TEST(MachineParametersEntry, AppendsChains)
{
    QDomDocument document;
    machineParametersStruct parameters;
    parameters.kinematicChain = QStringList{"first"};
    parameters.ReadXml(parse(document, "<m><kinematicChain><k>second</k></kinematicChain></m>"));
    EXPECT_EQ(parameters.kinematicChain, (QStringList{"first", "second"}));
}

// These values apply wherever a description leaves the record untouched, so changing a preset
// changes the behaviour of such machines.
TEST(InterpolationRecord, StartsWithItsPresets)
{
    const interpolationParametersStruct p;
    EXPECT_EQ(p.interpolationTime, 2u);
    EXPECT_DOUBLE_EQ(p.minAcceleration, 300);
    EXPECT_DOUBLE_EQ(p.rapidThreshold, 7000);
    EXPECT_DOUBLE_EQ(p.decelerationAngle, 10);
    EXPECT_DOUBLE_EQ(p.angleThreshold, 85);
    EXPECT_DOUBLE_EQ(p.angleMaxFeedrate, 1200);
    EXPECT_DOUBLE_EQ(p.deltaG0, 100);
    EXPECT_DOUBLE_EQ(p.deltaG1, 50);
    EXPECT_DOUBLE_EQ(p.interpolationSmooth, 0);
}

// A lookup by name finds a type only after it was registered, so the registration has to come
// first. An empty variant yields a default-constructed record, which is why the defaults of the
// structs show up below.
TEST(EntryRecords, AreRegisteredMetaTypesWithDefaultsFromAnEmptyVariant)
{
    RegisterMachineRecordMetaTypes();
    for (const char* name : {"numericalAxisStruct", "nonNumericalAxisStruct", "spindleStruct",
                             "workCoordinateSystemStruct"})
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;

    const QVariant empty;
    const numericalAxisStruct axis = empty.value<numericalAxisStruct>();
    EXPECT_TRUE(axis.isRTCP);
    EXPECT_EQ(axis.id, 1);
    EXPECT_TRUE(axis.name.isEmpty());
    EXPECT_EQ(empty.value<spindleStruct>().direction, "0 0 -1");
    EXPECT_EQ(empty.value<workCoordinateSystemStruct>().tagName, "userCoordinateSystem");
    EXPECT_EQ(empty.value<nonNumericalAxisStruct>(), nonNumericalAxisStruct());

    // Round trip through a variant: the copy taken out must compare equal, and the stored type
    // name must be the plain struct name.
    spindleStruct spindle;
    spindle.name = "T7";
    const QVariant held = QVariant::fromValue(spindle);
    EXPECT_EQ(held.value<spindleStruct>(), spindle);
    EXPECT_EQ(QString::fromLatin1(held.typeName()), "spindleStruct");
}

// A text, the three components expected from it, and whether reading it must write the format
// error to the log.
struct VectorCase
{
    const char* text;
    float x, y, z;
    bool logged;
};

// Covers the lenient way of reading, GetInitialization, which returns a vector for bad text as
// well. ReadVectorText, tested further down, is the strict one.
class VectorTextTest : public ::testing::TestWithParam<VectorCase>
{
};

// An empty message text could not tell one log line from another, hence the ASSERT before the
// count. The log must also name the coordinate system, so that a user can find the entry.
TEST_P(VectorTextTest, ReadsThreeNumbersAndLogsAnythingElse)
{
    ConfigTestFolder folder;
    LogCapture log;
    workCoordinateSystemStruct system;
    system.name = "G54";
    system.initialization = QString::fromLatin1(GetParam().text);
    const SbVec3f v = system.GetInitialization();
    EXPECT_FLOAT_EQ(v[0], GetParam().x);
    EXPECT_FLOAT_EQ(v[1], GetParam().y);
    EXPECT_FLOAT_EQ(v[2], GetParam().z);
    const QString line = ConfigText("VectorFormatErrorMsg");
    ASSERT_FALSE(line.isEmpty());
    EXPECT_EQ(log.Count(line), GetParam().logged ? 1 : 0);
    if (GetParam().logged) {
        EXPECT_TRUE(log.Contains("G54"));
    }
}

// Each component is judged on its own: "a 2 3" gives 0, 2, 3 and "10 20" gives 10, 20, 0, both
// logged. A fourth number is dropped but still logged. "1,2,3" is a single part without spaces and
// no number, so it becomes 0, 0, 0. Infinite and NaN components also turn into 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, VectorTextTest,
    ::testing::Values(VectorCase{"10 20 30", 10, 20, 30, false},
                      VectorCase{"  -1.5   2e2  3 ", -1.5f, 200, 3, false},
                      VectorCase{"10 20", 10, 20, 0, true}, VectorCase{"10", 10, 0, 0, true},
                      VectorCase{"", 0, 0, 0, true}, VectorCase{"1 2 3 4", 1, 2, 3, true},
                      VectorCase{"a 2 3", 0, 2, 3, true}, VectorCase{"1,2,3", 0, 0, 0, true},
                      VectorCase{"1 0 O", 1, 0, 0, true}, VectorCase{"1 0 inf", 1, 0, 0, true},
                      VectorCase{"nan 5 6", 0, 5, 6, true}));

// What a vector of the description is; the machine build and the converter both ask this.
TEST(VectorText, AcceptsExactlyThreeFiniteNumbers)
{
    // "1e39" is a valid number but beyond the range of a float, about 3.4e38, so it counts as not
    // finite. Tabs do not separate numbers; only spaces do, and several in a row count as one.
    const struct
    {
        const char* text;
        bool accepted;
    } cases[] = {{"1 0 0", true},     {"  -1.5   2e2  3 ", true},
                 {"0 0 0", true},     {"1 0 O", false},
                 {"1,0,0", false},    {"1 0", false},
                 {"1 0 0 0", false},  {"", false},
                 {"1 0 inf", false},  {"nan 0 0", false},
                 {"1e39 0 0", false}, {"0x1 0 0", false},
                 {"1\t0\t0", false}};
    for (const auto& c : cases) {
        // Starts from 7, 8, 9 so that a partial write would show: a rejected text must leave the
        // caller's vector as it was, even when its first numbers were good.
        SbVec3f vector(7, 8, 9);
        EXPECT_EQ(ReadVectorText(QString::fromLatin1(c.text), vector), c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_EQ(vector, SbVec3f(7, 8, 9)) << c.text;
        }
    }
    // The ASSERT ends the test when reading fails, so the comparison sees only a vector that was
    // filled.
    SbVec3f vector;
    ASSERT_TRUE(ReadVectorText(QStringLiteral(" -1.5  2e2 3"), vector));
    EXPECT_EQ(vector, SbVec3f(-1.5f, 200, 3));
}

// The braces fill the struct in member order: name, path, number, distance. Comparing the whole
// list proves that exactly one message is written.
TEST(FixtureEntry, PrintsOneInformationLine)
{
    LogCapture log;
    UserFixtureList{"Table", "automaticFixtures/vice.xml", 3, 200.5f}.print();
    EXPECT_EQ(log.Messages(),
              QStringList{"Name:Table Path:automaticFixtures/vice.xml Number:3 Distance:200.5"});
}
