/*
 * Fills plain records from the elements of a machine description, compares them, and converts some
 * of their texts to numbers, vectors and paths. The numerical axis, machine part and spindle
 * records are read and compared by walking a table of member pointers, while the other records
 * name their members one by one. Texts are stored as read and converted later, where
 * ReadVectorText is the strict test that both ToVector3 and NumericalAxisStartProblem build on.
 */
#include "MachineRecords.h"

#include "LanguageReader.h"
#include "ProgramFolder.h"

#include <QDebug>
#include <QDomElement>
#include <QDomNode>
#include <QFileInfo>

#include <cmath>
#include <mutex>

namespace {

// The text of the node's first child element of that name; empty when there is none.
QString childText(const QDomNode& node, const QString& name)
{
    // A missing child is a null element whose text is empty, so callers cannot tell it from a
    // child that is present but empty.
    return node.firstChildElement(name).text();
}

// The texts of the child elements of the node's first child element of that name, trimmed.
// Comments and processing instructions are not entries.
QStringList childElementTexts(const QDomNode& node, const QString& name)
{
    QStringList texts;
    // When the container is missing, its first child is null too, so the loop does not run and the
    // list stays empty.
    const QDomElement container = node.firstChildElement(name);
    for (QDomElement e = container.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        texts << e.text().trimmed();
    return texts;
}

// The text is read in the C locale whatever the system's: "1.5" gives 1.5, while "1,5" is
// unreadable and gives 0.
double childDouble(const QDomNode& node, const QString& name)
{
    bool ok = false;
    const double value = childText(node, name).toDouble(&ok);
    return ok ? value : 0.0;
}

// Overwrites each member in the table, so a default set in the record is replaced by an empty text
// when its element is missing.
template <typename Record>
void readTextFields(const QDomNode& node, Record& record,
                    const std::vector<TextField<Record>>& fields)
{
    for (const auto& field : fields)
        record.*field.second = childText(node, QLatin1String(field.first));
}

// Compares only what the table lists; members outside it must be compared by the caller, as the
// numerical axis does with isRTCP and id.
template <typename Record>
bool sameTextFields(const Record& a, const Record& b, const std::vector<TextField<Record>>& fields)
{
    for (const auto& field : fields) {
        if (a.*field.second != b.*field.second)
            return false;
    }
    return true;
}

} // namespace

void machineParametersStruct::ReadXml(const QDomNode& node)
{
    systemVendor = childText(node, QStringLiteral("systemVendor"));
    decimal = childText(node, QStringLiteral("decimal"));
    machineType = childText(node, QStringLiteral("machineType"));
    type = childText(node, QStringLiteral("type"));
    serialNumber = childText(node, QStringLiteral("serialNumber"));
    // Appending means that a second read of the same record lists the chains twice, while the
    // texts above are simply replaced.
    kinematicChain << childElementTexts(node, QStringLiteral("kinematicChain"));
}

// The whole nickname is compared, so "x" and "X1" both give 6. B and C share 4, so the id alone
// does not tell them apart.
int AxisIdFromNickName(const QString& nickName)
{
    if (nickName == QLatin1String("X"))
        return 1;
    if (nickName == QLatin1String("Y"))
        return 2;
    if (nickName == QLatin1String("Z"))
        return 3;
    if (nickName == QLatin1String("A"))
        return 5;
    if (nickName == QLatin1String("C") || nickName == QLatin1String("B"))
        return 4;
    return 6;
}

// The table is built at the first call and lives until the program ends, so the reference may be
// kept. A new QString member must be entered here, or ReadXml and the comparison both pass over
// it.
const std::vector<TextField<numericalAxisStruct>>& NumericalAxisTextFields()
{
    using R = numericalAxisStruct;
    static const std::vector<TextField<R>> fields = {
        {"name", &R::name},
        {"nickName", &R::nickName},
        {"homePosition", &R::homePosition},
        {"maxVelocity", &R::maxVelocity},
        {"lower", &R::lower},
        {"upper", &R::upper},
        {"jerk", &R::jerk},
        {"acceleration", &R::acceleration},
        {"color", &R::color},
        {"initialization", &R::initialization},
        {"direction", &R::direction},
        {"type", &R::type},
        {"modelPath", &R::modelPath},
    };
    return fields;
}

const std::vector<TextField<nonNumericalAxisStruct>>& NonNumericalAxisTextFields()
{
    using R = nonNumericalAxisStruct;
    static const std::vector<TextField<R>> fields = {
        {"name", &R::name},           {"parent", &R::parent},
        {"color", &R::color},         {"initialization", &R::initialization},
        {"type", &R::type},           {"modelPath", &R::modelPath},
        {"direction", &R::direction}, {"lower", &R::lower},
        {"upper", &R::upper},
    };
    return fields;
}

const std::vector<TextField<spindleStruct>>& SpindleTextFields()
{
    using R = spindleStruct;
    static const std::vector<TextField<R>> fields = {
        {"name", &R::name},
        {"initialization", &R::initialization},
        {"startString", &R::startString},
        {"reverseString", &R::reverseString},
        {"stopString", &R::stopString},
        {"checkString", &R::checkString},
        {"toolChangeString", &R::toolChangeString},
        {"range", &R::range},
        {"coaxial", &R::coaxial},
        {"parent", &R::parent},
        {"color", &R::color},
        {"direction", &R::direction},
    };
    return fields;
}

void numericalAxisStruct::ReadXml(const QDomNode& node)
{
    readTextFields(node, *this, NumericalAxisTextFields());
    // Must come before the id is worked out: an axis named "B" with neither nickName nor id takes
    // nickName "B" and from it id 4.
    if (nickName.isEmpty())
        nickName = name;
    const QString rtcp = childText(node, QStringLiteral("isRTCP"));
    // Only the exact text "true" turns it on; "True" or "1" turns it off.
    if (!rtcp.isEmpty())
        isRTCP = rtcp == QLatin1String("true");
    const QString idText = childText(node, QStringLiteral("id"));
    // The nickname decides only when the text is empty. A text that is present but not a whole
    // number gives 0, which AxisIdFromNickName never returns.
    id = idText.isEmpty() ? AxisIdFromNickName(nickName) : idText.toInt(nullptr, 10);
}

void nonNumericalAxisStruct::ReadXml(const QDomNode& node)
{
    readTextFields(node, *this, NonNumericalAxisTextFields());
}

// The preset direction lasts only until the record is read: an element without a direction leaves
// that text empty.
void spindleStruct::ReadXml(const QDomNode& node)
{
    readTextFields(node, *this, SpindleTextFields());
}

void workCoordinateSystemStruct::ReadXml(const QDomNode& node)
{
    parent = childText(node, QStringLiteral("parent"));
    nickName = childText(node, QStringLiteral("nickName"));
    initialization = childText(node, QStringLiteral("initialization"));
    name = childText(node, QStringLiteral("name"));
    kinematicChain = childElementTexts(node, QStringLiteral("kinematicChain"));
}

SbVec3f workCoordinateSystemStruct::GetInitialization() const
{
    // The name goes along only to identify the record in the warning about a malformed text.
    return ToVector3(initialization, name);
}

void interpolationParametersStruct::ReadXml(const QDomNode& node)
{
    // Read as a whole number, unlike the values below: "2.5" gives 0 here, not 2 and not the
    // preset.
    interpolationTime =
        InterpolationPeriodFromText(childText(node, QStringLiteral("interpolationTime")));
    minAcceleration = childDouble(node, QStringLiteral("minAcceleration"));
    rapidThreshold = childDouble(node, QStringLiteral("rapidThreshold"));
    decelerationAngle = childDouble(node, QStringLiteral("decelerationAngle"));
    angleThreshold = childDouble(node, QStringLiteral("angleThreshold"));
    angleMaxFeedrate = childDouble(node, QStringLiteral("angleMaxFeedrate"));
    deltaG0 = childDouble(node, QStringLiteral("deltaG0"));
    deltaG1 = childDouble(node, QStringLiteral("deltaG1"));
    interpolationSmooth = childDouble(node, QStringLiteral("interpolationSmooth"));
}

void userCommandStruct::ReadXml(const QDomNode& node)
{
    delay = childText(node, QStringLiteral("delay"));
    const QDomElement list = node.firstChildElement(QStringLiteral("startList"));
    // Entries are taken whatever their element name. The map is not cleared first, so a second
    // read adds to it, and an entry without a kinematicChain is kept under an empty key.
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        startList.insert(childText(e, QStringLiteral("kinematicChain")),
                         childText(e, QStringLiteral("string")));
}

void UserFixtureList::print() const
{
    // All four texts go into one arg call, so a "%2" inside a name or path is not taken for a
    // place marker.
    qInfo().noquote() << QStringLiteral("Name:%1 Path:%2 Number:%3 Distance:%4")
                             .arg(Name, Path, QString::number(Number), QString::number(Distance));
}

bool operator==(const machineParametersStruct& a, const machineParametersStruct& b)
{
    return a.systemVendor == b.systemVendor && a.decimal == b.decimal &&
           a.machineType == b.machineType && a.type == b.type && a.serialNumber == b.serialNumber &&
           a.kinematicChain == b.kinematicChain;
}

bool operator==(const numericalAxisStruct& a, const numericalAxisStruct& b)
{
    return sameTextFields(a, b, NumericalAxisTextFields()) && a.isRTCP == b.isRTCP && a.id == b.id;
}

bool operator==(const nonNumericalAxisStruct& a, const nonNumericalAxisStruct& b)
{
    return sameTextFields(a, b, NonNumericalAxisTextFields());
}

bool operator==(const spindleStruct& a, const spindleStruct& b)
{
    return sameTextFields(a, b, SpindleTextFields());
}

// The initialization is compared as text: "0 0 0" and "0 0 0.0" are different here, although they
// give the same vector.
bool operator==(const workCoordinateSystemStruct& a, const workCoordinateSystemStruct& b)
{
    return a.tagName == b.tagName && a.parent == b.parent && a.nickName == b.nickName &&
           a.name == b.name && a.kinematicChain == b.kinematicChain &&
           a.initialization == b.initialization;
}

// The numbers are compared exactly, without a tolerance.
bool operator==(const interpolationParametersStruct& a, const interpolationParametersStruct& b)
{
    return a.interpolationTime == b.interpolationTime && a.minAcceleration == b.minAcceleration &&
           a.rapidThreshold == b.rapidThreshold && a.decelerationAngle == b.decelerationAngle &&
           a.angleThreshold == b.angleThreshold && a.angleMaxFeedrate == b.angleMaxFeedrate &&
           a.deltaG0 == b.deltaG0 && a.deltaG1 == b.deltaG1 &&
           a.interpolationSmooth == b.interpolationSmooth;
}

bool operator==(const userCommandStruct& a, const userCommandStruct& b)
{
    return a.delay == b.delay && a.startList == b.startList;
}

bool operator==(const UserFixtureList& a, const UserFixtureList& b)
{
    return a.Name == b.Name && a.Path == b.Path && a.Number == b.Number && a.Distance == b.Distance;
}

bool ReadVectorText(const QString& text, SbVec3f& vector)
{
    // Only the space character separates parts. Tabs between the numbers leave them in one part,
    // and the text is then refused.
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    // The numbers are gathered here first, so that a bad third part does not leave the caller's
    // vector half changed.
    float values[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].toFloat(&ok);
        // toFloat accepts "inf" and "nan" as numbers, hence the second test.
        if (!ok || !std::isfinite(values[i]))
            return false;
    }
    vector.setValue(values[0], values[1], values[2]);
    return true;
}

SbVec3f ToVector3(const QString& text, const QString& owner)
{
    // The zeros remain for missing parts, because a failed ReadVectorText leaves the vector alone:
    // "5 6" ends as (5, 6, 0).
    SbVec3f vector(0.0f, 0.0f, 0.0f);
    if (ReadVectorText(text, vector))
        return vector;
    // Runs of blanks separate the numbers, as in every other vector of the description; a
    // doubled blank typed by hand must not shift the numbers after it.
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Parts after the third are dropped: "1 2 3 4" gives (1, 2, 3), but the warning below is still
    // written.
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        const float value = parts[i].toFloat(&ok);
        vector[i] = ok && std::isfinite(value) ? value : 0.0f;
    }
    qWarning().noquote() << VESK::Tr(QStringLiteral("ConfigReader"),
                                     QStringLiteral("VectorFormatErrorMsg")) +
                                QStringLiteral("\tText:\"%1\"\tOwner:%2").arg(text, owner);
    return vector;
}

std::uint32_t InterpolationPeriodFromText(const QString& period)
{
    const QString text = period.trimmed();
    // toUInt alone would accept "+2" as 2, so signs are refused before it is called.
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        return 0;
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    // A number too large for 32 bits also fails the conversion and gives 0 instead of wrapping
    // round.
    return ok ? value : 0;
}

QString MachineModelPath(const QString& modelPath)
{
    // A model of a description imported into the user folder is found there first.
    if (QFileInfo(modelPath).isRelative())
        return ProgramFolder::InstalledPath(modelPath);
    return modelPath;
}

AxisStartProblem NumericalAxisStartProblem(const numericalAxisStruct& axis)
{
    // Serves only as a target for the two tests; its value is not used.
    SbVec3f vector;
    if (!ReadVectorText(axis.initialization, vector))
        return AxisStartProblem::Initialization;
    if (!ReadVectorText(axis.direction, vector))
        return AxisStartProblem::Direction;
    // The disk is asked only after both texts have passed, and the answer holds for the moment of
    // the call.
    if (!QFileInfo::exists(MachineModelPath(axis.modelPath)))
        return AxisStartProblem::Model;
    return AxisStartProblem::None;
}

void RegisterMachineRecordMetaTypes()
{
    static std::once_flag once;
    // Later calls do nothing, and a thread that calls during the first registration waits until it
    // is complete.
    std::call_once(once, [] {
        qRegisterMetaType<numericalAxisStruct>("numericalAxisStruct");
        qRegisterMetaType<nonNumericalAxisStruct>("nonNumericalAxisStruct");
        qRegisterMetaType<spindleStruct>("spindleStruct");
        qRegisterMetaType<workCoordinateSystemStruct>("workCoordinateSystemStruct");
    });
}
