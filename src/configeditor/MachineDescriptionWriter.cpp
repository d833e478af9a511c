/*
 * Builds a machine description as an XML tree in memory and turns that tree into bytes.
 * BuildDocument and BuildNewDocument both begin with startDocument, which replaces the shared
 * m_document; the section methods then create elements from it, and the build appends them to the
 * root. ToXml walks the finished tree without changing it, so one of the builds has to run first.
 * The output is kept repeatable, since the editor compares the bytes of two builds to find unsaved
 * changes.
 */
#include "MachineDescriptionWriter.h"

#include <QDomNamedNodeMap>
#include <QLocale>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// Gives the fewest digits that still read back as the same double, so 0.1 becomes "0.1" and not a
// long run of digits.
QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Attributes in the layout's order; the document keeps them in no particular order.
int attributeRank(const QString& name)
{
    static const QStringList order = {QStringLiteral("key"), QStringLiteral("value"),
                                      QStringLiteral("number"), QStringLiteral("distance")};
    const int rank = order.indexOf(name);
    // An unlisted name gets 4, one past the last listed rank, and so sorts behind all four known
    // attributes.
    return rank < 0 ? order.size() : rank;
}

// The attribute map promises no order, so the attributes are copied into a vector and sorted
// before anything is written. Attributes given as distance, value, key come out as key, value,
// distance.
void writeAttributes(QXmlStreamWriter& out, const QDomNamedNodeMap& attributes)
{
    QVector<QDomAttr> sorted;
    for (int i = 0; i < attributes.count(); ++i)
        sorted << attributes.item(i).toAttr();
    // Unlisted attributes all share one rank, so the name breaks the tie. Without it their order
    // would depend on the order of the map, and equal documents could give different bytes.
    std::sort(sorted.begin(), sorted.end(), [](const QDomAttr& a, const QDomAttr& b) {
        const int ra = attributeRank(a.name()), rb = attributeRank(b.name());
        return ra != rb ? ra < rb : a.name() < b.name();
    });
    for (const QDomAttr& attribute : sorted)
        out.writeAttribute(attribute.name(), attribute.value());
}

// Writes a node and, for an element, everything below it by recursion in document order. Node
// kinds without a branch here, such as a document type, are left out of the output.
void writeNode(QXmlStreamWriter& out, const QDomNode& node)
{
    if (node.isElement()) {
        const QDomElement element = node.toElement();
        out.writeStartElement(element.tagName());
        // Attributes must follow the start tag directly; once a child or text has been written,
        // the stream writer can no longer add them to this element.
        writeAttributes(out, element.attributes());
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            writeNode(out, child);
        out.writeEndElement();
    } else if (node.isCDATASection()) {
        // This branch has to stay ahead of the text branch: Qt's isText is true for a CDATA
        // section too, which would then be written as escaped text.
        out.writeCDATA(node.toCDATASection().data());
    } else if (node.isText()) {
        // The tree holds the raw text; the stream writer escapes characters such as < and & here,
        // so callers must not escape them beforehand.
        out.writeCharacters(node.toText().data());
    } else if (node.isComment()) {
        out.writeComment(node.toComment().data());
    } else if (node.isProcessingInstruction()) {
        const QDomProcessingInstruction instruction = node.toProcessingInstruction();
        // startDocument puts the declaration into the tree as an instruction named xml, and ToXml
        // writes its own. Without this test it would appear twice, which is not well-formed XML.
        if (instruction.target() != QLatin1String("xml")) // the declaration is written first
            out.writeProcessingInstruction(instruction.target(), instruction.data());
    }
}

} // namespace

// Pairs each element name with the member that holds its text. The order matters twice: it is the
// order of the elements in the section, and the form matches its line edits to this table by
// index. A new field therefore needs its line edit at the same position in interpolationFields.
const std::vector<TextField<MachineDescription::InterpolationParameters>>& InterpolationTextFields()
{
    using R = MachineDescription::InterpolationParameters;
    static const std::vector<TextField<R>> fields = {
        {"interpolationTime", &R::interpolationTime},
        {"minAcceleration", &R::minAcceleration},
        {"rapidThreshold", &R::rapidThreshold},
        {"decelerationAngle", &R::decelerationAngle},
        {"angleThreshold", &R::angleThreshold},
        {"angleMaxFeedrate", &R::angleMaxFeedrate},
        {"deltaG0", &R::deltaG0},
        {"deltaG1", &R::deltaG1},
        {"interpolationSmooth", &R::interpolationSmooth},
    };
    return fields;
}

// Turns a numerical record into the texts that the form and the writer work with. Apart from the
// interpolation time, the values go through shortest, so that turning them into text loses no
// digits.
MachineDescription::InterpolationParameters
InterpolationTexts(const interpolationParametersStruct& record)
{
    MachineDescription::InterpolationParameters texts;
    texts.interpolationTime = QString::number(record.interpolationTime);
    texts.minAcceleration = shortest(record.minAcceleration);
    texts.rapidThreshold = shortest(record.rapidThreshold);
    texts.decelerationAngle = shortest(record.decelerationAngle);
    texts.angleThreshold = shortest(record.angleThreshold);
    texts.angleMaxFeedrate = shortest(record.angleMaxFeedrate);
    texts.deltaG0 = shortest(record.deltaG0);
    texts.deltaG1 = shortest(record.deltaG1);
    texts.interpolationSmooth = shortest(record.interpolationSmooth);
    return texts;
}

// The braces fill the row in its declared order, with the entry's name as key and its path as
// value. A distance of 0.1f becomes "0.100000001", which reads back as the same float.
MachineDescription::FixtureRow FixtureRowTexts(const UserFixtureList& entry)
{
    // Nine significant digits give every float back exactly.
    return {entry.Name, entry.Path, QString::number(entry.Number),
            QString::number(static_cast<double>(entry.Distance), 'g', 9)};
}

MachineDescriptionWriter::MachineDescriptionWriter() = default;

// Creates the element from m_document but does not attach it; it reaches the output only when the
// caller appends it. An empty text still gives an element, so a reader finds the field present and
// empty.
QDomElement MachineDescriptionWriter::textElement(const QString& name, const QString& text)
{
    QDomElement element = m_document.createElement(name);
    element.appendChild(m_document.createTextNode(text));
    return element;
}

// One kinematic child per chain, in list order and with duplicates kept. An empty list gives a
// kinematicChain element without children, not a missing one.
QDomElement MachineDescriptionWriter::chainList(const QStringList& chains)
{
    QDomElement list = m_document.createElement(QStringLiteral("kinematicChain"));
    for (const QString& chain : chains)
        list.appendChild(textElement(QStringLiteral("kinematic"), chain));
    return list;
}

QDomElement MachineDescriptionWriter::SpindleToDom(const spindleStruct& spindle)
{
    return entryElement(QStringLiteral("spindle"), spindle, SpindleTextFields());
}

// The text fields come from the table; isRTCP and id are not strings, so they are converted and
// appended by hand after them. A new member that is no text needs the same treatment.
QDomElement MachineDescriptionWriter::NumericalAxisToDom(const numericalAxisStruct& axis)
{
    QDomElement entry = entryElement(QStringLiteral("axis"), axis, NumericalAxisTextFields());
    entry.appendChild(textElement(QStringLiteral("isRTCP"),
                                  axis.isRTCP ? QStringLiteral("true") : QStringLiteral("false")));
    entry.appendChild(textElement(QStringLiteral("id"), QString::number(axis.id)));
    return entry;
}

// Uses the tag "axis" just as numerical axes do, so only the enclosing section tells the two kinds
// apart.
QDomElement MachineDescriptionWriter::NonNumericalAxisToDom(const nonNumericalAxisStruct& axis)
{
    return entryElement(QStringLiteral("axis"), axis, NonNumericalAxisTextFields());
}

// The tag comes from the data and not from a constant, so tagName must be a valid XML element
// name. The system's display name is a separate child element.
QDomElement
MachineDescriptionWriter::CoordinateSystemToDom(const workCoordinateSystemStruct& system)
{
    QDomElement entry = m_document.createElement(system.tagName);
    entry.appendChild(textElement(QStringLiteral("parent"), system.parent));
    entry.appendChild(textElement(QStringLiteral("nickName"), system.nickName));
    entry.appendChild(textElement(QStringLiteral("initialization"), system.initialization));
    entry.appendChild(textElement(QStringLiteral("name"), system.name));
    entry.appendChild(chainList(system.kinematicChain));
    return entry;
}

QDomElement MachineDescriptionWriter::WriteMachineParameters(
    const MachineDescription::MachineParameters& parameters)
{
    QDomElement section = m_document.createElement(QStringLiteral("machineParameters"));
    section.appendChild(textElement(QStringLiteral("systemVendor"), parameters.systemVendor));
    section.appendChild(textElement(QStringLiteral("decimal"), parameters.decimal));
    section.appendChild(chainList(parameters.kinematicChain));
    section.appendChild(textElement(QStringLiteral("machineType"), parameters.machineType));
    section.appendChild(textElement(QStringLiteral("machineName"), parameters.machineName));
    // Written only when there is a type: a description without one gets no type element, instead
    // of an empty one.
    if (!parameters.type.isEmpty())
        section.appendChild(textElement(QStringLiteral("type"), parameters.type));
    section.appendChild(textElement(QStringLiteral("serialNumber"), parameters.serialNumber));
    return section;
}

// Passes the converter for a single axis as a member pointer, so that listSection can serve every
// list of entries. The other list sections work the same way with their own converter.
QDomElement MachineDescriptionWriter::WriteNumericalAxis(const QVector<numericalAxisStruct>& axes)
{
    return listSection(QStringLiteral("numericalAxis"), axes,
                       &MachineDescriptionWriter::NumericalAxisToDom);
}

QDomElement
MachineDescriptionWriter::WriteNonNumericalAxis(const QVector<nonNumericalAxisStruct>& axes)
{
    return listSection(QStringLiteral("nonNumericalAxis"), axes,
                       &MachineDescriptionWriter::NonNumericalAxisToDom);
}

QDomElement MachineDescriptionWriter::WriteSpindle(const QVector<spindleStruct>& spindles)
{
    return listSection(QStringLiteral("spindle"), spindles,
                       &MachineDescriptionWriter::SpindleToDom);
}

QDomElement MachineDescriptionWriter::WriteInterpolationParameters(
    const MachineDescription::InterpolationParameters& texts)
{
    QDomElement section = m_document.createElement(QStringLiteral("interpolationParameters"));
    // The member pointer picks the text belonging to each name, and it is written as it stands,
    // with no check or reformatting. Loading uses the same table, so the names written and read
    // cannot drift apart.
    for (const auto& field : InterpolationTextFields())
        section.appendChild(textElement(QLatin1String(field.first), texts.*field.second));
    return section;
}

QDomElement MachineDescriptionWriter::WriteUserCoordinateSystem(
    const QVector<workCoordinateSystemStruct>& systems)
{
    return listSection(QStringLiteral("userCoordinateSystem"), systems,
                       &MachineDescriptionWriter::CoordinateSystemToDom);
}

QDomElement MachineDescriptionWriter::WriteUserCommand(
    const QVector<MachineDescription::StartCommand>& startList, const QString& delay)
{
    QDomElement section = m_document.createElement(QStringLiteral("userCommand"));
    QDomElement list = m_document.createElement(QStringLiteral("startList"));
    for (const MachineDescription::StartCommand& command : startList) {
        // Each command brings its own tag, which must be a valid XML element name. The
        // kinematicChain below it holds plain text, unlike the list of the same name that
        // chainList builds.
        QDomElement entry = m_document.createElement(command.tag);
        entry.appendChild(textElement(QStringLiteral("string"), command.string));
        entry.appendChild(textElement(QStringLiteral("kinematicChain"), command.kinematicChain));
        list.appendChild(entry);
    }
    section.appendChild(list);
    section.appendChild(textElement(QStringLiteral("delay"), delay));
    return section;
}

// Writes one pair per object in the order given. The key is an attribute of its own pair element,
// so two objects with the same key give two pairs and neither replaces the other.
QDomElement
MachineDescriptionWriter::WriteCollisionObjectList(const QVector<QPair<QString, bool>>& objects)
{
    QDomElement section = m_document.createElement(QStringLiteral("collisionObjectList"));
    for (const auto& object : objects) {
        QDomElement pair = m_document.createElement(QStringLiteral("pair"));
        pair.setAttribute(QStringLiteral("key"), object.first);
        pair.setAttribute(QStringLiteral("value"),
                          object.second ? QStringLiteral("true") : QStringLiteral("false"));
        section.appendChild(pair);
    }
    return section;
}

// The rows already hold texts, so number and distance are not formatted again here. A further
// attribute would be written after these four unless attributeRank is told its place.
QDomElement
MachineDescriptionWriter::WriteUserFixtureList(const QVector<MachineDescription::FixtureRow>& rows)
{
    QDomElement section = m_document.createElement(QStringLiteral("userFixtureList"));
    for (const MachineDescription::FixtureRow& row : rows) {
        QDomElement pair = m_document.createElement(QStringLiteral("pair"));
        pair.setAttribute(QStringLiteral("key"), row.key);
        pair.setAttribute(QStringLiteral("value"), row.value);
        pair.setAttribute(QStringLiteral("number"), row.number);
        pair.setAttribute(QStringLiteral("distance"), row.distance);
        section.appendChild(pair);
    }
    return section;
}

// Drops the previous tree, so one writer can build several documents in turn. The returned root is
// a handle to the node inside m_document, not a copy: whatever the caller appends to it becomes
// part of the document.
QDomElement MachineDescriptionWriter::startDocument(const QString& version)
{
    m_document = QDomDocument();
    m_document.appendChild(m_document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = m_document.createElement(QStringLiteral("root"));
    m_document.appendChild(root);
    // An empty version is replaced by a fixed one, so the version element is never empty.
    root.appendChild(textElement(QStringLiteral("version"),
                                 version.isEmpty() ? QStringLiteral("3.3.0.1") : version));
    return root;
}

// Appends the sections in a fixed order. Change detection compares the output byte by byte, so
// this order must not depend on anything but the description.
void MachineDescriptionWriter::BuildDocument(const MachineDescription& description)
{
    QDomElement root = startDocument(description.version);
    root.appendChild(WriteMachineParameters(description.machineParameters));
    root.appendChild(WriteNumericalAxis(description.numericalAxes));
    root.appendChild(WriteNonNumericalAxis(description.nonNumericalAxes));
    root.appendChild(WriteSpindle(description.spindles));
    root.appendChild(WriteInterpolationParameters(description.interpolationParameters));
    root.appendChild(WriteUserCoordinateSystem(description.userCoordinateSystems));
    root.appendChild(WriteUserCommand(description.startList, description.delay));
    root.appendChild(WriteCollisionObjectList(description.collisionObjects));
    root.appendChild(WriteUserFixtureList(description.userFixtures));
}

// Builds the starting description with fixed defaults and empty lists. It differs from a saved
// one: mainFiles, motionType, outputPath, excuteMode and loadingAutoClamps are written here and
// not by BuildDocument, while the coordinate system, collision and fixture sections are not
// written here.
void MachineDescriptionWriter::BuildNewDocument(const QString& version)
{
    QDomElement root = startDocument(version);

    QDomElement parameters = m_document.createElement(QStringLiteral("machineParameters"));
    parameters.appendChild(textElement(QStringLiteral("systemVendor"), QStringLiteral("OSAI")));
    parameters.appendChild(textElement(QStringLiteral("decimal"), QStringLiteral("2")));
    parameters.appendChild(textElement(QStringLiteral("machineType"), QStringLiteral("master")));
    parameters.appendChild(textElement(QStringLiteral("machineName"), QStringLiteral("master")));
    parameters.appendChild(textElement(QStringLiteral("serialNumber"), QStringLiteral("000000")));
    parameters.appendChild(chainList({}));
    root.appendChild(parameters);

    // The empty lists go through the same section methods as a saved description, so the section
    // names are kept in one place.
    root.appendChild(WriteNumericalAxis({}));
    root.appendChild(WriteNonNumericalAxis({}));
    root.appendChild(WriteSpindle({}));
    // These nine texts fill the struct in the order its members are declared, not by name.
    // Reordering the members would silently give the values to other fields.
    root.appendChild(WriteInterpolationParameters(
        {"4", "120.0", "100000.0", "10.0", "85.0", "1200.0", "100", "50", "0.0"}));

    QDomElement mainFiles = m_document.createElement(QStringLiteral("mainFiles"));
    // Adds one main entry per name, each with an empty content element ready to be filled.
    for (const char* name : {"left", "right", "alternately", "tandem", "merge"}) {
        QDomElement main = m_document.createElement(QStringLiteral("main"));
        main.appendChild(textElement(QStringLiteral("name"), QLatin1String(name)));
        main.appendChild(textElement(QStringLiteral("content"), QString()));
        mainFiles.appendChild(main);
    }
    root.appendChild(mainFiles);
    QDomElement motionType = m_document.createElement(QStringLiteral("motionType"));
    motionType.appendChild(textElement(QStringLiteral("rapid"), QString()));
    motionType.appendChild(textElement(QStringLiteral("linear"), QString()));
    root.appendChild(motionType);
    root.appendChild(textElement(QStringLiteral("outputPath"), QStringLiteral("C:/")));
    root.appendChild(textElement(QStringLiteral("excuteMode"), QStringLiteral("F")));
    root.appendChild(textElement(QStringLiteral("loadingAutoClamps"), QStringLiteral("false")));

    // The delay comes first here, unlike in a saved description; readers take either order.
    QDomElement command = m_document.createElement(QStringLiteral("userCommand"));
    command.appendChild(textElement(QStringLiteral("delay"), QStringLiteral("0")));
    QDomElement startList = m_document.createElement(QStringLiteral("startList"));
    // Two empty commands, both tagged "start"; in a saved description the tag comes from each
    // command instead.
    for (int i = 0; i < 2; ++i) {
        QDomElement start = m_document.createElement(QStringLiteral("start"));
        start.appendChild(textElement(QStringLiteral("string"), QString()));
        start.appendChild(textElement(QStringLiteral("kinematicChain"), QString()));
        startList.appendChild(start);
    }
    command.appendChild(startList);
    root.appendChild(command);
}

// Can be called repeatedly after a build and gives the same bytes each time, because it only reads
// m_document.
QByteArray MachineDescriptionWriter::ToXml() const
{
    // Written by hand rather than by the document itself, whose attribute order changes from
    // run to run: saving an unchanged description must give the same bytes.
    QByteArray bytes;
    QXmlStreamWriter out(&bytes);
    // Adds line breaks and an indent of four blanks between elements. An element that holds text
    // keeps it on one line, so the values gain no white space.
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(4);
    out.writeStartDocument();
    // The top level holds the declaration, which writeNode skips because it has just been written,
    // and the root element with all the sections.
    for (QDomNode node = m_document.firstChild(); !node.isNull(); node = node.nextSibling())
        writeNode(out, node);
    out.writeEndDocument();
    return bytes;
}
