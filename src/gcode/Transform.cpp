/*
 * Shifts tool-tip positions to machine-axis positions and back, for rows of numbers and for G-code
 * text, by one offset that depends on the two rotary angles. Create builds the object and runs
 * Setup, which turns the machine description and the copied tool data into the pivot P, an origin
 * and the axis directions. Rows and text lines then both go through offsetFor, which rotates those
 * vectors and caches the result. Text lines also leave their last rotary values behind for the
 * lines after them, so the order of calls matters.
 */
#include "Transform.h"

#include "IsoLineScanner.h"
#include "NumberFormat.h"
#include "ToolData.h"
#include "WaypointLayout.h"
#include "readConfig.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/SbRotation.h>

#include <QDebug>
#include <QStringList>

namespace {

constexpr float kPi = 3.1415927f;

// The values of a machine vector text ("x y z"), as the machine build reads them.
bool readVector(const QString& text, SbVec3f& vector)
{
    return ReadVectorText(text, vector);
}

// A rotation about direction by degrees; none about a zero direction (a chain without that axis
// keeps the zero vector, about which no rotation is defined).
SbRotation rotation(const SbVec3f& direction, float degrees)
{
    if (direction.sqrLength() == 0.0f)
        return SbRotation::identity();
    // SbRotation takes radians: 90 degrees becomes about 1.5708.
    return SbRotation(direction, degrees / 180.0f * kPi);
}

// Replaces the number after the first letter of the line by change(number), written with three
// decimals; lines without a readable word of that letter stay as they are.
template <typename Change> void rewriteWord(QString& line, QChar letter, Change change)
{
    // Only the first occurrence of the letter counts: a second word of that letter on the line
    // keeps its number, and an unreadable first one leaves the whole line alone.
    const int at = line.indexOf(letter);
    if (at < 0)
        return;
    double value = 0;
    if (!HandleIsoCode::Scan::ReadNumberRun(line, at + 1, value))
        return;
    int end = at + 1;
    while (end < line.size() && HandleIsoCode::Scan::IsNumberChar(line[end].unicode()))
        ++end;
    line.replace(at + 1, end - at - 1, NumberFormat::Fixed(change(value), 3));
}

[[noreturn]] void fatal(const char* message)
{
    // The text goes through "%s" so that a percent sign in it is not taken as a format.
    qFatal("%s", message);
    std::abort(); // not reached: the fatal handler ends the process
}

} // namespace

struct TransformationOperator::Private
{
    // Not owned: Setup reads it again on a later call, so the configuration must outlive the
    // operator.
    const ConfigReader* config = nullptr;

    // What is used of the tool, copied when the operator is made.
    bool hasTool = false;
    bool chainSaw = false;
    float toolLength = 0;
    SbVec3f toolTip{0, 0, 0};
    SbMatrix toolPlacement = SbMatrix::identity();
    int spindleNo = 0;
    float compensation4 = 0;
    float compensation5 = 0;
    QChar installationLetter;

    float lengthShift = 0;
    QString coordinateSystemName;
    SbVec3f userVector{0, 0, 0};
    // Three offsets, X, Y and Z, that go into P, then the angle correction of the spindle.
    float spindleInitialization[4] = {0, 0, 0, 0};
    SbVec3f direction4{0, 0, 0};
    SbVec3f direction5{0, 0, 0};
    SbVec3f initialization4{0, 0, 0};
    SbVec3f initialization5{0, 0, 0};
    // The rotary values last met. Text lines without a rotary word use them, rows overwrite them,
    // and Setup does not reset them, so rows handled between two texts change where the second
    // text starts.
    float current4 = 0;
    float current5 = 0;
    SbMatrix rotation1 = SbMatrix::identity();
    SbMatrix rotation12 = SbMatrix::identity();
    SbVec3f origin{0, 0, 0};
    WaypointLayout layout;

    // The last offset computed, reused while the rotary values do not change (most rows of a
    // program keep them). The mode and the pivot are public fields a caller may change between
    // calls; they are part of the key.
    bool cached = false;
    float cached4 = 0;
    float cached5 = 0;
    int cachedMode = 0;
    SbVec3f cachedPivot{0, 0, 0};
    SbVec3f cachedOffset{0, 0, 0};
};

std::shared_ptr<TransformationOperator>
TransformationOperator::Create(const ToolData* tool, double lengthShift, const SbVec3f& userVector,
                               const QString& chain, const QString& coordinateSystemName, int mode)
{
    return Create(*ConfigReader::getInstance(), tool, lengthShift, userVector, chain,
                  coordinateSystemName, mode);
}

std::shared_ptr<TransformationOperator>
TransformationOperator::Create(const ConfigReader& config, const ToolData* tool, double lengthShift,
                               const SbVec3f& userVector, const QString& chain,
                               const QString& coordinateSystemName, int mode)
{
    std::shared_ptr<TransformationOperator> made(new TransformationOperator(
        config, tool, lengthShift, userVector, coordinateSystemName, mode));
    // Has to follow the constructor, whose tool fields it reads; P and the origin have no usable
    // value before it.
    made->Setup(chain);
    return made;
}

TransformationOperator::TransformationOperator(const ConfigReader& config, const ToolData* tool,
                                               double lengthShift, const SbVec3f& userVector,
                                               const QString& coordinateSystemName, int mode_)
    : mode(mode_), d(std::make_unique<Private>())
{
    d->config = &config;
    d->lengthShift = float(lengthShift);
    d->userVector = userVector;
    d->coordinateSystemName = coordinateSystemName;
    // Without a tool the defaults stay: no compensations, no installation letter, and spindle
    // number 0 for the lookup in Setup.
    if (!tool)
        return;
    d->hasTool = true;
    d->chainSaw = tool->IsChainSaw();
    d->toolLength = tool->Length;
    d->toolTip = tool->ToolTip;
    d->toolPlacement = tool->GetTransformMatrix();
    d->spindleNo = tool->SpindleNo;
    d->compensation4 = tool->Ax4Compensation;
    d->compensation5 = tool->Ax5Compensation;
    // The last character of the name is the letter of the word that transformLine corrects by the
    // spindle angle.
    if (!tool->InstallationName.isEmpty())
        d->installationLetter = tool->InstallationName.back();
}

// Defined here, where Private is complete, because the unique_ptr needs the full type to delete
// it.
TransformationOperator::~TransformationOperator() = default;

void TransformationOperator::Setup(const QString& chain)
{
    const ConfigReader& config = *d->config;
    d->layout = WaypointLayout::ForChain(config, chain, QChar(), false);
    // The cache key holds the angles, the mode and P, but not the directions or the origin that
    // change below, so an old entry could match wrongly.
    d->cached = false;
    d->direction4 = d->direction5 = d->initialization4 = d->initialization5 = SbVec3f(0, 0, 0);
    const numericalAxisStruct* axis4 =
        d->layout.Has(4) ? config.GetNumericalAxis(d->layout.Axes()[d->layout.Column(4)].letter)
                         : nullptr;
    const numericalAxisStruct* axis5 =
        d->layout.Has(5) ? config.GetNumericalAxis(d->layout.Axes()[d->layout.Column(5)].letter)
                         : nullptr;
    // Both axes are needed. With just one, the directions stay zero and nothing is turned, though
    // transformRow still corrects a fifth column if the chain has one.
    if (axis4 && axis5) {
        if (!readVector(axis4->direction, d->direction4) ||
            !readVector(axis5->direction, d->direction5))
            fatal("Ax4 Ax5 DirectionFormatError");
        if (!readVector(axis4->initialization, d->initialization4) ||
            !readVector(axis5->initialization, d->initialization5))
            fatal("Ax4 Ax5 InitializationFormatError");
    }

    const std::array<float, 4> spindle = config.GetSpindleInitialization(d->spindleNo);
    std::copy(spindle.begin(), spindle.end(), d->spindleInitialization);
    SbVec3f tool(0, 0, 0);
    if (d->hasTool) {
        // The length shift lengthens the tool along its own Z, before the placement turns it. With
        // length 100 and shift 5 the local point is (0, 0, 105); under an identity placement and a
        // spindle offset of (0, 0, 50), P becomes (0, 0, 155).
        const SbVec3f local =
            d->chainSaw ? SbVec3f(d->toolTip[0], d->toolTip[1], d->toolTip[2] + d->lengthShift)
                        : SbVec3f(0, 0, d->toolLength + d->lengthShift);
        d->toolPlacement.multVecMatrix(local, tool);
    }
    P = tool + SbVec3f(spindle[0], spindle[1], spindle[2]);

    d->origin = SbVec3f(0, 0, 0);
    // The first system with the name wins. An unknown name gives no error: the origin is then the
    // user vector plus the axis initializations.
    for (const workCoordinateSystemStruct* system : config.GetUserCoordinateSystems()) {
        if (system->name == d->coordinateSystemName) {
            d->origin = system->GetInitialization();
            break;
        }
    }
    d->origin += d->userVector;
    for (const WaypointLayout::Axis& axis : d->layout.Axes()) {
        const numericalAxisStruct* record = config.GetNumericalAxis(axis.letter);
        // Rotary axes are left out here because the fifth axis's initialization must turn with the
        // fourth axis; offsetFor adds it.
        if (!record || record->type == QLatin1String("ROTATION"))
            continue;
        SbVec3f initialization;
        if (!readVector(record->initialization, initialization))
            fatal("InitializationFormatError");
        d->origin += initialization;
    }
}

SbVec3f TransformationOperator::offsetFor(float axis4, float axis5)
{
    // Exact float comparison is intended: a tiny change of angle must give a new offset.
    if (d->cached && axis4 == d->cached4 && axis5 == d->cached5 && mode == d->cachedMode &&
        P == d->cachedPivot)
        return d->cachedOffset;
    const bool forward = mode == Forward;
    const float w = d->spindleInitialization[3];
    const float angle1 = forward ? axis4 + d->compensation4 : axis4 - d->compensation4;
    // The inverse gets machine values, from which the forward row transform has taken w, so w is
    // added back first. With w 90 and no compensation, a tip angle of 30 is written as -60, and
    // -60 + 90 gives 30 again.
    const float angle2 = forward ? axis5 + d->compensation5 : axis5 - d->compensation5 + w;
    const SbRotation r1 = rotation(d->direction4, angle1);
    const SbRotation r2 = rotation(d->direction5, angle2);
    const SbRotation r12 = r2 * r1; // r2 applied first
    r1.getValue(d->rotation1);
    r12.getValue(d->rotation12);
    SbVec3f pivot;
    SbVec3f turnedInitialization;
    r12.multVec(P, pivot);
    r1.multVec(d->initialization5, turnedInitialization);
    d->cached = true;
    d->cached4 = axis4;
    d->cached5 = axis5;
    d->cachedMode = mode;
    d->cachedPivot = P;
    // P turns with both axes, the fifth axis's initialization with the fourth alone, the origin
    // with neither. For example, with P (0, 0, 100), fifth direction (1, 0, 0), angles 0 and 90
    // and the rest zero, the offset is (0, -100, 0), so a tip at (10, 20, 30) goes to (10, -80,
    // 30) in forward mode.
    d->cachedOffset = d->origin + pivot + turnedInitialization;
    return d->cachedOffset;
}

void TransformationOperator::transformRow(double* row)
{
    if (mode != Forward && mode != Inverse)
        return;
    const int c4 = d->layout.Column(4);
    const int c5 = d->layout.Column(5);
    d->current4 = c4 >= 0 ? float(row[c4]) : 0.0f;
    d->current5 = c5 >= 0 ? float(row[c5]) : 0.0f;
    const SbVec3f offset = offsetFor(d->current4, d->current5);
    const double sign = mode == Forward ? 1.0 : -1.0;
    for (int id = 1; id <= 3; ++id) {
        if (d->layout.Has(id))
            row[d->layout.Column(id)] += sign * double(offset[id - 1]);
    }
    // Comes after offsetFor, which needs the value as it was given. Unlike the text path, rows do
    // not get the angle compensations written into their rotary columns.
    if (c5 >= 0)
        row[c5] -= sign * double(d->spindleInitialization[3]);
}

// Needs an operator in Forward mode: offsetFor follows the mode, and in Inverse it would add w a
// second time. Leaves the remembered rotary values alone; axes the chain lacks come back as 0.
SbVec3f TransformationOperator::TipOfMachineRow(const double* row)
{
    const int c4 = d->layout.Column(4);
    const int c5 = d->layout.Column(5);
    const float axis4 = c4 >= 0 ? float(row[c4]) : 0.0f;
    const float axis5 = c5 >= 0 ? float(row[c5] + double(d->spindleInitialization[3])) : 0.0f;
    const SbVec3f offset = offsetFor(axis4, axis5);
    SbVec3f tip(0, 0, 0);
    for (int id = 1; id <= 3; ++id) {
        if (d->layout.Has(id))
            tip[id - 1] = float(row[d->layout.Column(id)] - double(offset[id - 1]));
    }
    return tip;
}

void TransformationOperator::TransformWaypoints(WaypointList& list)
{
    const int needed = d->layout.AxisCount();
    for (WaypointRow& row : list) {
        // Rows shorter than the chain's axes are not rows of this chain; leave them alone.
        if (int(row.size()) >= needed)
            transformRow(row.data());
    }
}

void TransformationOperator::TransformWaypoints(WaypointTable& table)
{
    // All rows share one width, so a table too narrow for the chain is left untouched as a whole.
    if (table.Width() < d->layout.AxisCount())
        return;
    for (std::size_t i = 0; i < table.Rows(); ++i)
        transformRow(table.Row(i));
}

QString TransformationOperator::transformLine(QString line)
{
    const auto letter = [this](int id) {
        return d->layout.Has(id) ? d->layout.Axes()[d->layout.Column(id)].letter : QChar();
    };
    const QChar letter4 = letter(4);
    const QChar letter5 = letter(5);
    double value = 0;
    // The rotary words are read before any word is rewritten, so the offset comes from the angles
    // as given, not from compensated ones.
    const HandleIsoCode::Scan::LineIndex index(line);
    if (!letter4.isNull() && index.WordValue(letter4, value))
        d->current4 = float(value);
    if (!letter5.isNull() && index.WordValue(letter5, value))
        d->current5 = float(value);
    // Checked after the rotary words are read: in any other mode the text stays as it is, but its
    // angles are still remembered.
    if (mode != Forward && mode != Inverse)
        return line;
    const SbVec3f offset = offsetFor(d->current4, d->current5);
    const double sign = mode == Forward ? 1.0 : -1.0;
    for (int id = 1; id <= 3; ++id) {
        if (!letter(id).isNull())
            rewriteWord(line, letter(id),
                        [&](double v) { return v + sign * double(offset[id - 1]); });
    }
    if (!letter4.isNull())
        rewriteWord(line, letter4, [&](double v) { return v + sign * d->compensation4; });
    if (!letter5.isNull())
        rewriteWord(line, letter5, [&](double v) { return v + sign * d->compensation5; });
    // May be the same letter as a rotary axis; that word is then rewritten twice. With
    // compensation 0.5 and w 90, a forward 30 becomes 30.5 and then -59.5.
    if (!d->installationLetter.isNull()) {
        const double w = d->spindleInitialization[3];
        rewriteWord(line, d->installationLetter, [&](double v) { return v - sign * w; });
    }
    return line;
}

QString TransformationOperator::TransformIsoCode(const QString& text)
{
    QStringList lines;
    // Lines must run in order, since each may rely on angles set earlier. A line of spaces is not
    // empty when split, so it stays as an empty line in the result.
    for (const QStringRef& part : text.splitRef(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.append(transformLine(part.toString().simplified()));
    return lines.join(QLatin1Char('\n'));
}
