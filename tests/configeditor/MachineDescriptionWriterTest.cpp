// What the editor writes, the machine model reads back unchanged.
#include "MachineDescriptionWriter.h"

#include "LanguageReader.h"
#include "TempProgramFolder.h"
#include "readConfig.h"

#include "EditorPrinters.h"

#include <gtest/gtest.h>

namespace {

// The numbers are texts in the record, and their spelling has to survive: "0.000" must come back
// as "0.000" and not as "0". The caller chooses only what the tests tell apart; the rest is the
// same for each axis.
numericalAxisStruct numericalAxis(const QString& name, int id, bool rtcp)
{
    numericalAxisStruct axis;
    axis.name = name;
    axis.nickName = name;
    axis.homePosition = "500.0";
    axis.maxVelocity = "40000";
    axis.lower = "-850";
    axis.upper = "0.000";
    axis.jerk = "25000";
    axis.acceleration = "2500";
    axis.color = "0.23 0.42 0.67";
    axis.initialization = "0 0 -1150";
    axis.direction = "0 0 1";
    axis.type = "LINEAR";
    // The folder name is not ASCII, so a wrong encoding on the way out or in changes the path and
    // fails the comparison.
    axis.modelPath = "machineSample/机床/" + name + ".stl";
    axis.isRTCP = rtcp;
    axis.id = id;
    return axis;
}

// Numbers whose shortest texts must still read back exactly.
interpolationParametersStruct oddInterpolation()
{
    interpolationParametersStruct interpolation;
    // The values are picked for their texts. 12345.678 would shrink to 12345.7 with six digits,
    // 1e-7 needs an exponent or many decimals, and a third has no short decimal form, so it needs
    // up to 17 digits to give the same double again.
    interpolation.interpolationTime = 4;
    interpolation.minAcceleration = 0.1;
    interpolation.rapidThreshold = 12345.678;
    interpolation.decelerationAngle = 1e-7;
    interpolation.angleThreshold = 85;
    interpolation.angleMaxFeedrate = 1200.5;
    interpolation.deltaG0 = -3;
    interpolation.deltaG1 = 50;
    interpolation.interpolationSmooth = 1.0 / 3.0;
    return interpolation;
}

// Every section with entries that use every field, odd characters included.
MachineDescription fullDescription()
{
    MachineDescription d;
    d.version = "3.3.0.5";
    // The values go in by position. Quotes, "<", "&" and the ">" of the chains have a meaning in
    // XML, so they come back only if they are escaped when written.
    d.machineParameters = {
        "OSAI",   "3", {"X->Y->Z->C->A", "X->Y->W;V"}, "5 axes <AC> & more", "Gantry \"one\"",
        "SN-'7'", ""};
    d.numericalAxes = {numericalAxis("X", 1, true), numericalAxis("C", 4, false),
                       numericalAxis("W", 6, false), numericalAxis("Q", 0, true)};
    // Name and nickname are the same in the helper. Giving this axis another nickname makes a
    // mix-up of the two fields visible.
    d.numericalAxes[1].nickName = "B";
    d.numericalAxes[1].type = "ROTATION";
    nonNumericalAxisStruct base;
    // Filled in the order the fields are declared: name, parent, colour, initialization, type,
    // model path, direction, lower, upper. They are texts throughout, so a changed order in the
    // struct would still compile and put values in the wrong fields.
    base = {"Base", "", "0.4 0.4 0.4", "0 0 0", "FIXED", "m/Base.stl", "0 0 1", "0", "0"};
    nonNumericalAxisStruct door{"Door",       "Base",  "1 0 0", "10 0 0", "LINEAR",
                                "m/Door.stl", "0 1 0", "-300",  "0"};
    d.nonNumericalAxes = {base, door};
    spindleStruct t1;
    t1 = {"T1",        "0 0 250 0", "M3 S#", "true",          "M5",          "M19",
          "M6 T#\nM8", "24",        "",      "X->Y->Z->C->A", "0.7 0.7 0.7", "0 0 -1"};
    spindleStruct t2;
    t2.name = "T2"; // otherwise a new editor record: empty texts, direction "0 0 -1"
    d.spindles = {t1, t2};
    d.interpolationParameters = InterpolationTexts(oddInterpolation());
    workCoordinateSystemStruct g54;
    g54.parent = "Table";
    g54.nickName = "Zone 1";
    g54.name = "G54";
    g54.kinematicChain = QStringList{"X->Y->Z->C->A", "X->Y->W"};
    g54.initialization = "0 0 0";
    workCoordinateSystemStruct g55;
    g55.name = "G55";
    g55.initialization = "1600 -20.5 3";
    d.userCoordinateSystems = {g54, g55};
    // Each entry is written as tag, command and chain. The reader returns chain and command, so
    // the expected list in the round trip has the two the other way round.
    d.startList = {{"start", "G90 G17\nG40", "X->Y->Z->C->A"}, {"start", "M8", "X->Y->W"}};
    d.delay = "G4 P2";
    d.collisionObjects = {{"X", true}, {"Base", false}, {"Door", true}};
    // 0.1f has no exact binary form while -12.75f has one, so the pair checks a rounded and an
    // exact distance, one of them negative.
    d.userFixtures = {FixtureRowTexts({"Z", "automaticFixtures/vice.xml", 3, 0.1f}),
                      FixtureRowTexts({"Door", "automaticFixtures/clamp.xml", 1, -12.75f})};
    return d;
}

// Gives each test its own program folder and a ConfigReader, and passes a description through
// both: written to XML, stored as a file, read again.
class WriteThenReadTest : public ::testing::Test
{
protected:
    WriteThenReadTest() : m_folder(QStringList{"data.ini", "language"})
    {
        // The language reader's state outlives a single test, so it is reset before and after each
        // one. Otherwise a test could see texts from the folder of an earlier test.
        VESK::LanguageReader::ResetForTesting();
    }
    ~WriteThenReadTest() override { VESK::LanguageReader::ResetForTesting(); }

    QByteArray WriteAndRead(const MachineDescription& description)
    {
        MachineDescriptionWriter writer;
        writer.BuildDocument(description);
        const QByteArray xml = writer.ToXml();
        // The description goes through a real file, so the reader opens it by path as it would any
        // other. The bytes are returned as well, for tests that look at the XML itself.
        m_reader.SetConfig(m_folder.Write("written.xml", xml));
        return xml;
    }

    TempProgramFolder m_folder;
    ConfigReader m_reader;
};

// The reader hands out pointers, and comparing those would compare addresses. Copying the records
// lets the vectors be compared by content and order. The pointers must not be null.
template <typename Record> QVector<Record> values(const QVector<Record*>& pointers)
{
    QVector<Record> out;
    for (const Record* record : pointers)
        out << *record;
    return out;
}

} // namespace

TEST_F(WriteThenReadTest, EveryRecordComesBackUnchanged)
{
    const MachineDescription written = fullDescription();
    WriteAndRead(written);
    // Stops here if the file was refused, because the getters below are dereferenced without a
    // further check.
    ASSERT_TRUE(m_reader.IsValid());

    machineParametersStruct parameters;
    parameters.systemVendor = "OSAI";
    parameters.decimal = "3";
    parameters.machineType = "5 axes <AC> & more";
    parameters.serialNumber = "SN-'7'";
    parameters.kinematicChain = written.machineParameters.kinematicChain;
    // The editor writes machineName, never the scene name "type".
    EXPECT_EQ(*m_reader.GetMachineParameters(), parameters);

    EXPECT_EQ(values(m_reader.GetNumericalAxes()), written.numericalAxes);
    EXPECT_EQ(values(m_reader.GetNonNumericalAxes()), written.nonNumericalAxes);
    EXPECT_EQ(values(m_reader.GetSpindles()), written.spindles);
    EXPECT_EQ(values(m_reader.GetUserCoordinateSystems()), written.userCoordinateSystems);

    // The doubles are compared for equality with no tolerance, which is what the odd values are
    // for.
    EXPECT_EQ(*m_reader.GetInterpolationParameters(), oddInterpolation());

    userCommandStruct command;
    command.delay = "G4 P2";
    command.startList = {{"X->Y->Z->C->A", "G90 G17\nG40"}, {"X->Y->W", "M8"}};
    EXPECT_EQ(*m_reader.GetUserCommand(), command);

    // The map sorts by key, so the order in which the collision entries were written is not
    // checked. The fixtures are a vector, and their order is.
    const QMap<QString, bool> collision{{"X", true}, {"Base", false}, {"Door", true}};
    EXPECT_EQ(m_reader.GetCollisionObjectList(), collision);
    const QVector<UserFixtureList> fixtures{{"Z", "automaticFixtures/vice.xml", 3, 0.1f},
                                            {"Door", "automaticFixtures/clamp.xml", 1, -12.75f}};
    EXPECT_EQ(m_reader.GetUserFixtureList(), fixtures);
}

// Records as the editor creates them, with most fields at their defaults, are written and read.
// Some come back completed by the reader, and the expectations say which: the axis gets a
// nickname, while the spindle and the coordinate system stay equal to a new record.
TEST_F(WriteThenReadTest, NewEditorRecordsReadBackAsTheRulesSay)
{
    MachineDescription description = fullDescription();
    numericalAxisStruct added; // an axis added in the editor and never given an id
    added.name = "U";
    description.numericalAxes = {added};
    description.spindles = {spindleStruct()};
    description.userCoordinateSystems = {workCoordinateSystemStruct()};
    WriteAndRead(description);
    ASSERT_EQ(m_reader.GetNumericalAxes().size(), 1);
    const numericalAxisStruct* axis = m_reader.GetNumericalAxes()[0];
    EXPECT_EQ(axis->id, 1); // written from the record, so the nickname rule does not apply
    EXPECT_TRUE(axis->isRTCP);
    EXPECT_EQ(axis->nickName, "U"); // an empty nickname reads as the name
    EXPECT_EQ(*m_reader.GetSpindles()[0], spindleStruct());
    EXPECT_EQ(*m_reader.GetUserCoordinateSystems()[0], workCoordinateSystemStruct());
}

// Clears the seven lists of a full description. The sections must still be written, and the reader
// must accept a machine with nothing in them.
TEST_F(WriteThenReadTest, EmptyListsAreEmptySectionsAndStillValid)
{
    MachineDescription description = fullDescription();
    description.numericalAxes.clear();
    description.nonNumericalAxes.clear();
    description.spindles.clear();
    description.userCoordinateSystems.clear();
    description.startList.clear();
    description.collisionObjects.clear();
    description.userFixtures.clear();
    const QByteArray xml = WriteAndRead(description);
    // A list section without entries has no child at all and is written as one self-closing tag,
    // unlike an empty value, which keeps a start and an end tag.
    EXPECT_TRUE(xml.contains("<numericalAxis/>"));
    EXPECT_TRUE(xml.contains("<startList/>"));
    EXPECT_TRUE(xml.contains("<userFixtureList/>"));
    EXPECT_TRUE(m_reader.IsValid());
    EXPECT_TRUE(m_reader.GetNumericalAxes().isEmpty());
    EXPECT_TRUE(m_reader.GetUserCommand()->startList.isEmpty());
}

TEST(MachineDescriptionWriter, WritesTheCurrentLayout)
{
    MachineDescriptionWriter writer;
    MachineDescription description = fullDescription();
    description.version.clear();
    writer.BuildDocument(description);
    const QString xml = QString::fromUtf8(writer.ToXml());
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
                               "    <version>3.3.0.1</version>\n    <machineParameters>\n"
                               "        <systemVendor>OSAI</systemVendor>\n"))
        << xml.left(300).toStdString();
    QStringList sections;
    // Only the direct children of the root are visited, so this checks the order of the sections
    // and not what they contain.
    const QDomElement root = writer.Document().documentElement();
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        sections << e.tagName();
    EXPECT_EQ(sections,
              (QStringList{"version", "machineParameters", "numericalAxis", "nonNumericalAxis",
                           "spindle", "interpolationParameters", "userCoordinateSystem",
                           "userCommand", "collisionObjectList", "userFixtureList"}));
    // Empty values are a start tag directly followed by its end tag.
    EXPECT_TRUE(xml.contains("<coaxial></coaxial>"));
    // Pair attributes in the layout's order, whatever order the document keeps them in, so
    // that saving the same description twice gives the same bytes.
    EXPECT_TRUE(xml.contains("<pair key=\"Base\" value=\"false\"/>"));
    EXPECT_TRUE(xml.contains("<pair key=\"Door\" value=\"automaticFixtures/clamp.xml\" "
                             "number=\"1\" distance=\"-12.75\"/>"));
    // A second writer starts without anything left over from the first. The first is also asked
    // for its XML a second time here, so turning the document into text must not alter it.
    MachineDescriptionWriter again;
    again.BuildDocument(description);
    EXPECT_EQ(again.ToXml(), writer.ToXml());
}

namespace {

// Lists the direct child elements in document order. Text nodes are skipped, so an element that
// holds just a value gives an empty list.
QStringList childNames(const QDomElement& element)
{
    QStringList names;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

} // namespace

// Calls the writers for single records without building a document, to check each one's tag and
// the exact order of its fields. A field added to a record has to be added here at its place.
TEST(ElementWriters, WriteOneChildPerFieldInLayoutOrder)
{
    MachineDescriptionWriter writer;
    const QDomElement axis = writer.NumericalAxisToDom(numericalAxis("C", 4, false));
    EXPECT_EQ(axis.tagName(), "axis");
    EXPECT_TRUE(axis.parentNode().isNull()); // free-standing until the caller appends it
    EXPECT_EQ(childNames(axis),
              (QStringList{"name", "nickName", "homePosition", "maxVelocity", "lower", "upper",
                           "jerk", "acceleration", "color", "initialization", "direction", "type",
                           "modelPath", "isRTCP", "id"}));
    EXPECT_EQ(axis.firstChildElement("isRTCP").text(), "false");
    EXPECT_EQ(axis.firstChildElement("id").text(), "4");

    EXPECT_EQ(childNames(writer.NonNumericalAxisToDom(nonNumericalAxisStruct())),
              (QStringList{"name", "parent", "color", "initialization", "type", "modelPath",
                           "direction", "lower", "upper"}));

    const QDomElement spindle = writer.SpindleToDom(spindleStruct());
    EXPECT_EQ(spindle.tagName(), "spindle");
    EXPECT_EQ(childNames(spindle),
              (QStringList{"name", "initialization", "startString", "reverseString", "stopString",
                           "checkString", "toolChangeString", "range", "coaxial", "parent", "color",
                           "direction"}));
    EXPECT_EQ(spindle.firstChildElement("direction").text(), "0 0 -1");

    workCoordinateSystemStruct system;
    // The element takes its tag from the record and not from a fixed name, so a tag other than the
    // default shows that the field is used.
    system.tagName = "wcs";
    system.kinematicChain = QStringList{"X->Y", "X->W"};
    const QDomElement wcs = writer.CoordinateSystemToDom(system);
    EXPECT_EQ(wcs.tagName(), "wcs");
    EXPECT_EQ(childNames(wcs),
              (QStringList{"parent", "nickName", "initialization", "name", "kinematicChain"}));
    // Each chain of the list becomes an element of its own, so two chains give two children with
    // the same tag and no separator has to be kept out of the chain texts.
    EXPECT_EQ(childNames(wcs.firstChildElement("kinematicChain")),
              (QStringList{"kinematic", "kinematic"}));
    EXPECT_TRUE(writer.CoordinateSystemToDom(workCoordinateSystemStruct())
                    .firstChildElement("kinematicChain")
                    .firstChild()
                    .isNull());
}

// An element without children is saved as one self-closing tag. The empty text node is what makes
// an empty value come out as a start tag and an end tag, as with coaxial in the layout test. A new
// spindle serves well here because most of its fields are empty.
TEST(ElementWriters, EveryValueElementHasATextChildEvenWhenEmpty)
{
    MachineDescriptionWriter writer;
    const QDomElement spindle = writer.SpindleToDom(spindleStruct());
    for (QDomElement e = spindle.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        EXPECT_TRUE(e.firstChild().isText()) << e.tagName().toStdString();
}
