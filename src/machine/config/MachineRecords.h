#pragma once
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <Inventor/SbVec3f.h>

#include <cstdint>
#include <utility>
#include <vector>

class QDomNode;

// The records of a machine description, one per entry or section of the machine XML. They are
// plain values: the configuration reader owns the ones it reads, the configuration editor keeps
// copies in its lists (the four entry records are registered meta types for that). Numbers,
// vectors and colours stay the texts of the file; their users convert them.
//
// Each ReadXml fills the record from one element: every member takes the text of the element's
// first child element of the member's name, a missing element giving an empty text. None of them
// fails or reports anything.

// Section "machineParameters".
struct machineParametersStruct
{
    QString systemVendor;
    QString decimal;
    QString machineType;
    QString type; // names the machine scene's root
    QString serialNumber;
    QStringList kinematicChain; // node names joined by "->", several chains joined by ";"

    // Appends the chains of the element to what the record holds.
    void ReadXml(const QDomNode& node);
};

// One entry of "numericalAxis": an NC axis.
struct numericalAxisStruct
{
    QString name; // the NC address letter
    QString nickName;
    QString homePosition;
    QString maxVelocity;
    QString lower;
    QString upper;
    QString jerk;
    QString acceleration;
    QString color;
    QString initialization;
    QString direction;
    QString type;
    QString modelPath;
    bool isRTCP = true;
    int id = 1; // 1 X, 2 Y, 3 Z, 4 the fourth (B or C), 5 the fifth (A), 6 any other axis

    // An empty nickName takes the name; isRTCP changes only for a non-empty text; an empty id
    // follows from the nickName (AxisIdFromNickName).
    void ReadXml(const QDomNode& node);
};

// One entry of "nonNumericalAxis": a machine part without an NC letter.
struct nonNumericalAxisStruct
{
    QString name;
    QString parent;
    QString color;
    QString initialization;
    QString type;
    QString modelPath;
    QString direction;
    QString lower;
    QString upper;

    void ReadXml(const QDomNode& node);
};

// One entry of "spindle".
struct spindleStruct
{
    QString name;           // "T" followed by the spindle number
    QString initialization; // "x y z offset"
    QString startString;
    QString reverseString; // "true" allows negative speeds
    QString stopString;
    QString checkString;
    QString toolChangeString;
    QString range;
    QString coaxial;
    QString parent;
    QString color;
    QString direction = QStringLiteral("0 0 -1");

    void ReadXml(const QDomNode& node);
};

// One entry of "userCoordinateSystem": a work coordinate system such as G54.
struct workCoordinateSystemStruct
{
    QString tagName = QStringLiteral("userCoordinateSystem"); // element name it is written under
    QString parent;
    QString nickName;
    QString name;
    QStringList kinematicChain;
    QString initialization; // "x y z"

    // Leaves tagName as it is; replaces the chain list.
    void ReadXml(const QDomNode& node);

    // The initialization offset; see ToVector3 for texts that are not three numbers.
    SbVec3f GetInitialization() const;
};

// Section "interpolationParameters". A new record holds the presets; reading overwrites every
// member, a missing or unreadable child giving 0.
struct interpolationParametersStruct
{
    std::uint32_t interpolationTime = 2; // milliseconds: the program's time base
    double minAcceleration = 300;
    double rapidThreshold = 7000; // the rapid feed
    double decelerationAngle = 10;
    double angleThreshold = 85;
    double angleMaxFeedrate = 1200;
    double deltaG0 = 100;
    double deltaG1 = 50;
    double interpolationSmooth = 0;

    void ReadXml(const QDomNode& node);
};

// Section "userCommand".
struct userCommandStruct
{
    QString delay;
    QMap<QString, QString> startList; // chain text -> start text; a later entry replaces one

    void ReadXml(const QDomNode& node);
};

// One entry of "userFixtureList": copies of a fixture mounted on an axis.
struct UserFixtureList
{
    QString Name; // the axis that carries the fixtures
    QString Path; // the fixture description file
    int Number = 0;
    float Distance = 0;

    // Writes the entry as one information log line.
    void print() const;
};

// The text fields of an entry record in the order of the file layout: the element name and the
// member it fills. Readers and writers walk the same tables, so they cannot disagree.
template <typename Record> using TextField = std::pair<const char*, QString Record::*>;
const std::vector<TextField<numericalAxisStruct>>& NumericalAxisTextFields();
const std::vector<TextField<nonNumericalAxisStruct>>& NonNumericalAxisTextFields();
const std::vector<TextField<spindleStruct>>& SpindleTextFields();

bool operator==(const machineParametersStruct& a, const machineParametersStruct& b);
bool operator==(const numericalAxisStruct& a, const numericalAxisStruct& b);
bool operator==(const nonNumericalAxisStruct& a, const nonNumericalAxisStruct& b);
bool operator==(const spindleStruct& a, const spindleStruct& b);
bool operator==(const workCoordinateSystemStruct& a, const workCoordinateSystemStruct& b);
bool operator==(const interpolationParametersStruct& a, const interpolationParametersStruct& b);
bool operator==(const userCommandStruct& a, const userCommandStruct& b);
bool operator==(const UserFixtureList& a, const UserFixtureList& b);

// The axis id that an axis without an id element takes from its nickname (case-sensitive):
// X 1, Y 2, Z 3, B or C 4, A 5, anything else 6.
int AxisIdFromNickName(const QString& nickName);

// The one test of what a vector of a machine description is: the text trimmed and split at runs
// of blanks gives exactly three parts, each a finite number ("1 0 O", "1,0,0", "1 0 inf" are not
// vectors). True and the vector set on success; the vector is left as it was otherwise. The
// machine build and the G-code conversion both read vectors with it, so a description the
// machine accepts never stops a conversion later.
bool ReadVectorText(const QString& text, SbVec3f& vector);

// Reads an "x y z" text: the text is trimmed and split at runs of blanks; the first three parts
// are x, y and z. A text that is not a vector (ReadVectorText) reads its missing or unreadable
// parts as 0 and writes one warning log line naming the text and its owner (the record that
// holds it).
SbVec3f ToVector3(const QString& text, const QString& owner = QString());

// The interpolation period of a text: a plain decimal count of milliseconds (blanks around it
// allowed); a sign, a decimal part or anything else unreadable gives 0.
std::uint32_t InterpolationPeriodFromText(const QString& period);

// The model file of an axis as the machine opens it: a relative path is taken against the user
// folder when the file is there (an imported package), else against the program folder.
QString MachineModelPath(const QString& modelPath);

// What in a numerical axis would stop the program while it builds the machine at start: its
// initialization or direction is not a vector (ReadVectorText), or its model file
// (MachineModelPath) does not exist. Checked in this order; the first found is answered.
enum class AxisStartProblem { None, Initialization, Direction, Model };
AxisStartProblem NumericalAxisStartProblem(const numericalAxisStruct& axis);

// Registers the four entry records as meta types under their own names (done once; the
// configuration reader calls it when it is created).
void RegisterMachineRecordMetaTypes();

Q_DECLARE_METATYPE(numericalAxisStruct)
Q_DECLARE_METATYPE(nonNumericalAxisStruct)
Q_DECLARE_METATYPE(spindleStruct)
Q_DECLARE_METATYPE(workCoordinateSystemStruct)
