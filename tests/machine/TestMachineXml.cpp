/*
 * Builds machine descriptions as text and puts them where a configuration reader can take them.
 * Sections are held as name and element pairs; Set and Remove edit that list, and Bytes joins it
 * into one UTF-8 document. From there the bytes go one of two ways: ConfigTestFolder::Load writes
 * them to a file for a reader the test owns, while ProcessMachine hands them straight to the
 * shared ConfigReader. The language reader and that shared reader are process-wide, so both
 * helpers reset them on construction and again on destruction.
 */
#include "TestMachineXml.h"

#include "LanguageReader.h"
#include "TempProgramFolder.h"

namespace {

// idElement is a whole element or empty. For C it is empty, so the entry has no id at all rather
// than an id without text. The name is used twice: "C" also gives the model path m/C.stl.
QString axisEntry(const QString& name, const QString& home, const QString& acceleration,
                  const QString& jerk, const QString& idElement)
{
    return QStringLiteral("<axis><name>%1</name><homePosition>%2</homePosition>"
                          "<acceleration>%3</acceleration><jerk>%4</jerk>"
                          "<initialization>0 0 0</initialization><direction>1 0 0</direction>"
                          "<type>LINEAR</type><modelPath>m/%1.stl</modelPath>%5</axis>")
        .arg(name, home, acceleration, jerk, idElement);
}

} // namespace

TestMachineXml::TestMachineXml()
{
    // The order here is the order in the document. The first text of a pair is only the lookup
    // key; the element's real name comes from the second. The bare > in the chains is legal in XML
    // text.
    m_sections = {
        {"machineParameters",
         "<machineParameters><systemVendor>OSAI</systemVendor><decimal>3</decimal>"
         "<kinematicChain><kinematic> X->Y->Z->C->A </kinematic></kinematicChain>"
         "<machineType>5-axis</machineType><type>TestMachine</type>"
         "<serialNumber>SN-1</serialNumber></machineParameters>"},
        {"numericalAxis", "<numericalAxis>" + axisEntry("X", "0", "1000", "10000", "<id>1</id>") +
                              axisEntry("Y", "0", "1100", "11000", "<id>2</id>") +
                              axisEntry("Z", "500.0", "1200", "12000", "<id>3</id>") +
                              axisEntry("C", "0", "300", "3000", "") +
                              axisEntry("A", "0", "310", "3100", "") + "</numericalAxis>"},
        {"nonNumericalAxis",
         "<nonNumericalAxis><axis><name>Base</name><parent></parent><color>0.5 0.5 0.5</color>"
         "<initialization>0 0 0</initialization><type>FIXED</type>"
         "<modelPath>m/Base.stl</modelPath><direction>0 0 1</direction><lower>0</lower>"
         "<upper>0</upper></axis></nonNumericalAxis>"},
        {"spindle",
         "<spindle><spindle><name>T1</name><initialization>0 0 250 0</initialization>"
         "<startString>M3 S#</startString><reverseString>true</reverseString>"
         "<stopString>M5</stopString><checkString></checkString>"
         "<toolChangeString>M6 T#</toolChangeString><range>24</range><coaxial></coaxial>"
         "<parent>X->Y->Z->C->A</parent><color>1 0 0</color><direction>0 0 -1</direction>"
         "</spindle></spindle>"},
        {"interpolationParameters",
         "<interpolationParameters><interpolationTime>2</interpolationTime>"
         "<minAcceleration>120.5</minAcceleration><rapidThreshold>7000</rapidThreshold>"
         "<decelerationAngle>11</decelerationAngle><angleThreshold>84</angleThreshold>"
         "<angleMaxFeedrate>1100</angleMaxFeedrate><deltaG0>90</deltaG0><deltaG1>40</deltaG1>"
         "<interpolationSmooth>0.5</interpolationSmooth></interpolationParameters>"},
        {"userCoordinateSystem",
         "<userCoordinateSystem><userCoordinateSystem><parent>Base</parent>"
         "<nickName>W1</nickName><initialization>10 20 30</initialization><name>G54</name>"
         "<kinematicChain><kinematic> X->Y->Z->C->A </kinematic></kinematicChain>"
         "</userCoordinateSystem></userCoordinateSystem>"},
        {"userCommand", "<userCommand><startList><start><string>G90 G17</string>"
                        "<kinematicChain>X->Y->Z->C->A</kinematicChain></start></startList>"
                        "<delay>G4 P2</delay></userCommand>"},
        {"collisionObjectList", "<collisionObjectList><pair key=\"X\" value=\"true\"/>"
                                "<pair key=\"Base\" value=\"false\"/></collisionObjectList>"},
        {"userFixtureList",
         "<userFixtureList><pair key=\"Base\" value=\"fixtures/vice.xml\" number=\"3\" "
         "distance=\"200\"/></userFixtureList>"},
    };
}

// A replaced section keeps its place in the document. xml is neither checked nor compared with
// section, so malformed input can be set on purpose. Returning *this lets calls be chained up to
// Bytes.
TestMachineXml& TestMachineXml::Set(const QString& section, const QString& xml)
{
    for (auto& entry : m_sections) {
        if (entry.first == section) {
            entry.second = xml;
            return *this;
        }
    }
    // An unknown name lands last, just before the closing root tag; so does a section set again
    // after Remove.
    m_sections.append({section, xml});
    return *this;
}

// A name that is not in the list changes nothing.
TestMachineXml& TestMachineXml::Remove(const QString& section)
{
    for (int i = 0; i < m_sections.size(); ++i) {
        // removeAt moves the next entry to index i, so i steps back to keep the loop from skipping
        // it: a match at 0 gives -1, then 0 again.
        if (m_sections[i].first == section)
            m_sections.removeAt(i--);
    }
    return *this;
}

// With every section removed, the result is still a well-formed root holding the version.
QByteArray TestMachineXml::Bytes() const
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
                                 "<version>3.3.0.1</version>\n");
    for (const auto& entry : m_sections)
        xml += entry.second + QLatin1Char('\n');
    return (xml + QStringLiteral("</root>\n")).toUtf8();
}

QString TestMachineXml::MachineParameters(const QStringList& chains, const QString& type)
{
    QString xml = QStringLiteral("<machineParameters><systemVendor>V</systemVendor>"
                                 "<decimal>3</decimal><kinematicChain>");
    for (const QString& chain : chains)
        xml += QStringLiteral("<kinematic>") + chain + QStringLiteral("</kinematic>");
    // arg applies to this last literal alone, so a %1 inside a chain text stays as it is. An empty
    // chain list leaves an empty kinematicChain element.
    return xml + QStringLiteral("</kinematicChain><machineType>m</machineType><type>%1</type>"
                                "<serialNumber>1</serialNumber></machineParameters>")
                     .arg(type);
}

// Fields keep their order and repeated names, and their texts are not escaped. The pair lower,
// -100 becomes <lower>-100</lower>.
QString TestMachineXml::Axis(const QVector<QPair<QString, QString>>& fields)
{
    QString xml = QStringLiteral("<axis>");
    for (const auto& field : fields)
        xml += QStringLiteral("<%1>%2</%1>").arg(field.first, field.second);
    return xml + QStringLiteral("</axis>");
}

ConfigTestFolder::ConfigTestFolder()
    : m_folder(std::make_unique<TempProgramFolder>(
          QStringList{QStringLiteral("data.ini"), QStringLiteral("language")}))
{
    // m_folder is already built when this runs, so the reset comes after the folder exists.
    VESK::LanguageReader::ResetForTesting();
}

// Defined here because the header only forward-declares TempProgramFolder, and deleting it through
// unique_ptr needs the full type. The body runs before m_folder is destroyed.
ConfigTestFolder::~ConfigTestFolder()
{
    VESK::LanguageReader::ResetForTesting();
}

QString ConfigTestFolder::FilePath(const QString& name) const
{
    return m_folder->FilePath(name);
}

QString ConfigTestFolder::Write(const QString& name, const QByteArray& content) const
{
    return m_folder->Write(name, content);
}

// Nothing is returned about the outcome; callers ask reader.IsValid() afterwards.
void ConfigTestFolder::Load(ConfigReader& reader, const QByteArray& content, const QString& name)
{
    reader.SetConfig(Write(name, content));
}

// Let one object live at a time: a second one replaces the first one's machine, and whichever goes
// first empties the configuration for both.
ProcessMachine::ProcessMachine(const QByteArray& content)
{
    ConfigReader::ResetForTesting();
    ConfigReader::getInstance()->SetConfigContent(content, QStringLiteral("test.xml"));
}

ProcessMachine::~ProcessMachine()
{
    ConfigReader::ResetForTesting();
}

// The object has no state of its own, so this answers for whatever the shared reader holds now.
bool ProcessMachine::IsValid() const
{
    return ConfigReader::getInstance()->IsValid();
}

QString ConfigText(const QString& key)
{
    return VESK::Tr(QStringLiteral("ConfigReader"), key);
}
