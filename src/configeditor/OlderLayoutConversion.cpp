// Descriptions of the older layout, converted into the sections of the form while they load: the
// control vendor under another name, numerical axes with their meshes embedded as texts, the
// fixture parts of a left and a right side and the machine base, four fixed spindle slots spread
// over several sections, and two work coordinate systems. Every mesh is written as an ASCII STL
// file into the mesh folder named after the description, and the converted record names that
// file; the description itself is written only when the user saves it, in the current layout.
#include "machineConfig.h"

#include "AsciiStlWriter.h"
#include "MachineDescriptionWriter.h"
#include "ProgramFolder.h"
#include "machineConfigPrivate.h"
#include "readConfig.h"

#include <QDebug>
#include <QFileInfo>

namespace {

QString childText(const QDomNode& node, const char* name)
{
    return node.firstChildElement(QLatin1String(name)).text();
}

QString trimmedChildText(const QDomNode& node, const char* name)
{
    return childText(node, name).trimmed();
}

bool flag(const QDomNode& node, const char* name)
{
    return trimmedChildText(node, name) == QLatin1String("true");
}

// Folder and file names made of the description's own texts stay inside the mesh folder: path
// separators, control characters and ".." become "_", and an empty name becomes "_".
QString safeFileName(QString name)
{
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    while (name.contains(QLatin1String("..")))
        name.replace(QLatin1String(".."), QLatin1String("_"));
    return name.isEmpty() ? QStringLiteral("_") : name;
}

struct AxisLetter
{
    QChar letter;
    const char* direction;
    const char* type;
};

// The direction and motion type an older axis takes from its name, upper-cased; any other name
// keeps no type and the direction "0 0 0".
const AxisLetter* axisLetter(const QString& name)
{
    static const AxisLetter letters[] = {
        {QLatin1Char('X'), "1 0 0", "LINEAR"},   {QLatin1Char('Y'), "0 1 0", "LINEAR"},
        {QLatin1Char('Z'), "0 0 1", "LINEAR"},   {QLatin1Char('C'), "0 0 1", "ROTATION"},
        {QLatin1Char('A'), "1 0 0", "ROTATION"},
    };
    const QString upper = name.toUpper();
    for (const AxisLetter& letter : letters) {
        if (MatchesAxisLetter(upper, letter.letter))
            return &letter;
    }
    return nullptr;
}

// A fixture part's direction: a letter X, Y or Z (any case) becomes its unit vector; any other
// text is kept upper-cased.
QString partDirection(const QString& text)
{
    const QString upper = text.toUpper();
    if (upper == QLatin1String("X"))
        return QStringLiteral("1 0 0");
    if (upper == QLatin1String("Y"))
        return QStringLiteral("0 1 0");
    if (upper == QLatin1String("Z"))
        return QStringLiteral("0 0 1");
    return upper;
}

} // namespace

QString machineConfig::MeshFolder() const
{
    // The loaded file's name without everything from its first "."; a name that leaves nothing
    // (".xml") still gives a folder of its own rather than the working directory.
    const QFileInfo loaded(ui.ConfigDirLinkButton->text());
    const QString base = loaded.fileName().section(QLatin1Char('.'), 0, 0);
    const QString folder = base.isEmpty() ? QStringLiteral("meshes") : safeFileName(base);
    return loaded.path() + QLatin1Char('/') + folder;
}

QString machineConfig::writeConvertedMesh(const QString& entryName, const QDomElement& owner)
{
    const QString folder = MeshFolder();
    // Two entries of one name (a fixture part named as an axis) each keep their own mesh.
    const QString name = safeFileName(entryName);
    QString path = folder + QLatin1Char('/') + name + QStringLiteral(".stl");
    for (int n = 2; d->convertedMeshes.contains(path); ++n)
        path = folder + QLatin1Char('/') + name + QStringLiteral("_%1.stl").arg(n);
    d->convertedMeshes.insert(path);
    // The record keeps the relative path; the file goes into the user folder when the path lies
    // in the program folder, and the machine finds it there first.
    const QString file = ProgramFolder::UserCopyPath(path);
    if (QFileInfo::exists(file))
        qWarning().noquote() << QStringLiteral("The converted mesh of \"%1\" replaces the file %2")
                                    .arg(entryName, file);
    WriteAsciiStl(childText(owner, "vertices"), childText(owner, "triangles"), file);
    return path;
}

int machineConfig::LoadOldMachineParameters(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    selectVendorAndDecimals(childText(element, "controlType"), childText(element, "decimal"));
    // The chains are listed by their positions until the description is saved and loaded again.
    fillKinematicChains(element.firstChildElement(QStringLiteral("kinematicChain")),
                        [](int position) { return QString::number(position); });
    ui.machineTypeLineEdit->setText(childText(element, "machineType"));
    // The older layout has no machine name, serial number or scene name.
    d->sceneRootName.clear();
    return 0;
}

int machineConfig::LoadOldAxisParameters(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    QComboBox* list = ui.numericalAxisComboBox;
    list->clear();
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        numericalAxisStruct axis;
        axis.name = childText(e, "name");
        axis.homePosition = childText(e, "homePosition");
        axis.maxVelocity = childText(e, "maxFeedrate");
        axis.lower = childText(e, "negativeLimited");
        axis.upper = childText(e, "positiveLimited");
        axis.jerk = childText(e, "jerk");
        axis.acceleration = childText(e, "acceleration");
        axis.color = QStringLiteral("1.0 1.0 1.0");
        axis.initialization = QStringLiteral("0.0 0.0 0.0");
        axis.modelPath = writeConvertedMesh(axis.name, e);
        axis.direction = QStringLiteral("0 0 0");
        if (const AxisLetter* letter = axisLetter(axis.name)) {
            axis.direction = QLatin1String(letter->direction);
            axis.type = QLatin1String(letter->type);
        }
        // The number NC programs address the axis by follows from its letter, as for an axis
        // read without one: one number for every axis would leave a single axis addressable.
        axis.id = AxisIdFromNickName(axis.name.toUpper());
        list->addItem(axis.name, QVariant::fromValue(axis));
        // The right side's fixture parts hang under a copy of Y named V.
        if (axis.name == QLatin1String("Y")) {
            axis.name = QStringLiteral("V");
            axis.id = AxisIdFromNickName(axis.name);
            list->addItem(axis.name, QVariant::fromValue(axis));
        }
    }
    return 0;
}

int machineConfig::LoadOldFixture(const QDomNode& root)
{
    if (root.isNull())
        return -1;
    QComboBox* list = ui.non_numericalAxisComboBox;
    list->clear();
    const QDomElement fixture = root.firstChildElement(QStringLiteral("fixture"));
    const std::pair<const char*, const char*> sides[] = {{"left", "Y"}, {"right", "V"}};
    for (const auto& side : sides) {
        const QDomElement parts = fixture.firstChildElement(QLatin1String(side.first));
        for (QDomElement e = parts.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            nonNumericalAxisStruct part;
            part.name = childText(e, "name");
            part.parent = QLatin1String(side.second);
            part.color = QStringLiteral("1.0 1.0 1.0");
            part.initialization = QStringLiteral("0.0 0.0 0.0");
            part.type = QStringLiteral("LINEAR");
            part.modelPath = writeConvertedMesh(part.name, e);
            part.direction = partDirection(childText(e, "direction"));
            part.lower = childText(e, "lowerLimited");
            part.upper = childText(e, "upperLimited");
            list->addItem(part.name, QVariant::fromValue(part));
        }
    }
    // The machine base, always: without a base element it has a mesh without facets.
    nonNumericalAxisStruct base;
    base.name = QStringLiteral("base");
    base.color = QStringLiteral("1.0 1.0 1.0");
    base.initialization = QStringLiteral("0.0 0.0 0.0");
    base.type = QStringLiteral("FIXED");
    base.modelPath = writeConvertedMesh(base.name, root.firstChildElement(QStringLiteral("base")));
    base.direction = QStringLiteral("0 0 0");
    base.lower = QStringLiteral("0.0");
    base.upper = QStringLiteral("0.0");
    list->addItem(base.name, QVariant::fromValue(base));
    return 0;
}

int machineConfig::LoadOldTcpParameters(const QDomNode& root)
{
    if (root.isNull())
        return -1;
    QComboBox* list = ui.whichSpindleComboBox;
    list->clear();
    const QDomElement positions = root.firstChildElement(QStringLiteral("tcpParameters"));
    const QDomElement coaxial = root.firstChildElement(QStringLiteral("spindleCoaxial"));
    const QDomElement commands = root.firstChildElement(QStringLiteral("spindleString"));
    const QDomElement available = root.firstChildElement(QStringLiteral("spindleAvailable"));
    // Per spindle: its coaxial partner by the first flag that holds, then its colour.
    struct Slot
    {
        const char* firstFlag;
        const char* firstPartner;
        const char* secondFlag;
        const char* secondPartner;
        const char* color;
    };
    static const Slot spindleSlots[] = {
        {"s1s2coaxial", "T2", "s1s3coaxial", "T3", "1.0 0.0 0.0"},
        {"s2s4coaxial", "T4", "s1s2coaxial", "T1", "0.0 1.0 0.0"},
        {"s1s3coaxial", "T1", "s3s4coaxial", "T4", "0.0 0.0 1.0"},
        {"s2s4coaxial", "T2", "s3s4coaxial", "T3", "1.0 1.0 0.0"},
    };
    for (int k = 1; k <= 4; ++k) {
        const QByteArray n = QByteArray::number(k);
        if (!flag(available, ("s" + n).constData()))
            continue;
        const Slot& slot = spindleSlots[k - 1];
        const QDomElement position = positions.firstChildElement(QStringLiteral("t%1").arg(k));
        spindleStruct spindle;
        spindle.name = QStringLiteral("T%1").arg(k);
        spindle.initialization =
            QStringLiteral("%1 %2 %3 %4")
                .arg(trimmedChildText(position, "x"), trimmedChildText(position, "y"),
                     trimmedChildText(position, "z"), trimmedChildText(position, "offset"));
        spindle.startString = trimmedChildText(commands, ("startS" + n).constData());
        spindle.stopString = trimmedChildText(commands, ("stopS" + n).constData());
        spindle.toolChangeString = trimmedChildText(commands, "toolChange");
        spindle.range = k == 1 ? trimmedChildText(root, "s1Range") : QStringLiteral("0");
        if (flag(coaxial, slot.firstFlag))
            spindle.coaxial = QLatin1String(slot.firstPartner);
        else if (flag(coaxial, slot.secondFlag))
            spindle.coaxial = QLatin1String(slot.secondPartner);
        spindle.parent = QStringLiteral("A");
        spindle.color = QLatin1String(slot.color);
        list->addItem(spindle.name, QVariant::fromValue(spindle));
    }
    return 0;
}

int machineConfig::LoadOldWorkCoordinateSystem(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    QComboBox* list = ui.userCoordinateParentComboBox;
    list->clear();
    const std::pair<const char*, const char*> sides[] = {{"lhs", "Y"}, {"rhs", "V"}};
    for (const auto& side : sides) {
        const QDomElement offset = element.firstChildElement(QLatin1String(side.first));
        workCoordinateSystemStruct system;
        system.parent = QLatin1String(side.second);
        system.initialization =
            QStringLiteral("%1 %2 %3")
                .arg(childText(offset, "x"), childText(offset, "y"), childText(offset, "z"));
        list->addItem(system.parent, QVariant::fromValue(system));
    }
    return 0;
}
