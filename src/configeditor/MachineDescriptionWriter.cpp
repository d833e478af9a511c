#include "MachineDescriptionWriter.h"

#include <QDomNamedNodeMap>
#include <QLocale>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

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
    return rank < 0 ? order.size() : rank;
}

void writeAttributes(QXmlStreamWriter& out, const QDomNamedNodeMap& attributes)
{
    QVector<QDomAttr> sorted;
    for (int i = 0; i < attributes.count(); ++i)
        sorted << attributes.item(i).toAttr();
    std::sort(sorted.begin(), sorted.end(), [](const QDomAttr& a, const QDomAttr& b) {
        const int ra = attributeRank(a.name()), rb = attributeRank(b.name());
        return ra != rb ? ra < rb : a.name() < b.name();
    });
    for (const QDomAttr& attribute : sorted)
        out.writeAttribute(attribute.name(), attribute.value());
}

void writeNode(QXmlStreamWriter& out, const QDomNode& node)
{
    if (node.isElement()) {
        const QDomElement element = node.toElement();
        out.writeStartElement(element.tagName());
        writeAttributes(out, element.attributes());
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            writeNode(out, child);
        out.writeEndElement();
    } else if (node.isCDATASection()) {
        out.writeCDATA(node.toCDATASection().data());
    } else if (node.isText()) {
        out.writeCharacters(node.toText().data());
    } else if (node.isComment()) {
        out.writeComment(node.toComment().data());
    } else if (node.isProcessingInstruction()) {
        const QDomProcessingInstruction instruction = node.toProcessingInstruction();
        if (instruction.target() != QLatin1String("xml")) // the declaration is written first
            out.writeProcessingInstruction(instruction.target(), instruction.data());
    }
}

} // namespace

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

MachineDescription::FixtureRow FixtureRowTexts(const UserFixtureList& entry)
{
    // Nine significant digits give every float back exactly.
    return {entry.Name, entry.Path, QString::number(entry.Number),
            QString::number(static_cast<double>(entry.Distance), 'g', 9)};
}

MachineDescriptionWriter::MachineDescriptionWriter() = default;

QDomElement MachineDescriptionWriter::textElement(const QString& name, const QString& text)
{
    QDomElement element = m_document.createElement(name);
    element.appendChild(m_document.createTextNode(text));
    return element;
}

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

QDomElement MachineDescriptionWriter::NumericalAxisToDom(const numericalAxisStruct& axis)
{
    QDomElement entry = entryElement(QStringLiteral("axis"), axis, NumericalAxisTextFields());
    entry.appendChild(textElement(QStringLiteral("isRTCP"),
                                  axis.isRTCP ? QStringLiteral("true") : QStringLiteral("false")));
    entry.appendChild(textElement(QStringLiteral("id"), QString::number(axis.id)));
    return entry;
}

QDomElement MachineDescriptionWriter::NonNumericalAxisToDom(const nonNumericalAxisStruct& axis)
{
    return entryElement(QStringLiteral("axis"), axis, NonNumericalAxisTextFields());
}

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
    section.appendChild(textElement(QStringLiteral("serialNumber"), parameters.serialNumber));
    return section;
}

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
    const std::pair<const char*, const QString*> fields[] = {
        {"interpolationTime", &texts.interpolationTime},
        {"minAcceleration", &texts.minAcceleration},
        {"rapidThreshold", &texts.rapidThreshold},
        {"decelerationAngle", &texts.decelerationAngle},
        {"angleThreshold", &texts.angleThreshold},
        {"angleMaxFeedrate", &texts.angleMaxFeedrate},
        {"deltaG0", &texts.deltaG0},
        {"deltaG1", &texts.deltaG1},
        {"interpolationSmooth", &texts.interpolationSmooth},
    };
    for (const auto& field : fields)
        section.appendChild(textElement(QLatin1String(field.first), *field.second));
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
        QDomElement entry = m_document.createElement(command.tag);
        entry.appendChild(textElement(QStringLiteral("string"), command.string));
        entry.appendChild(textElement(QStringLiteral("kinematicChain"), command.kinematicChain));
        list.appendChild(entry);
    }
    section.appendChild(list);
    section.appendChild(textElement(QStringLiteral("delay"), delay));
    return section;
}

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

void MachineDescriptionWriter::BuildDocument(const MachineDescription& description)
{
    m_document = QDomDocument();
    m_document.appendChild(m_document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = m_document.createElement(QStringLiteral("root"));
    m_document.appendChild(root);
    const QString version =
        description.version.isEmpty() ? QStringLiteral("3.3.0.1") : description.version;
    root.appendChild(textElement(QStringLiteral("version"), version));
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

QByteArray MachineDescriptionWriter::ToXml() const
{
    // Written by hand rather than by the document itself, whose attribute order changes from
    // run to run: saving an unchanged description must give the same bytes.
    QByteArray bytes;
    QXmlStreamWriter out(&bytes);
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(4);
    out.writeStartDocument();
    for (QDomNode node = m_document.firstChild(); !node.isNull(); node = node.nextSibling())
        writeNode(out, node);
    out.writeEndDocument();
    return bytes;
}
