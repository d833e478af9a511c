#pragma once
#include <Inventor/SbLinear.h>

#include <QChar>
#include <QMap>
#include <QString>
#include <QVector>

// The paths of a drill item's holes. Each is built in the hole's own frame (the hole's top at the
// origin, its axis along +z, the material below z = 0) and then placed in the item's user
// coordinate system. Coordinates are computed in double and kept in single precision.
namespace DrillPaths {

// A pecked hole: down one step of depth / pecks, back 2.0, the next step, ..., framed by the
// safe height above the top (2 * pecks + 2 points). No pecks: no points.
QVector<SbVec3f> BuildHolePath(double depth, double safeZ, int pecks);

// A helix of radius diameterDifference / 2 descending depth / turns per turn, 50 points a turn,
// then one full circle at the bottom and the point (r, 0, -depth): 50 * turns + 51 points.
QVector<SbVec3f> HelixPoints(double depth, double diameterDifference, int turns);

// A hole milled on the helix: down the axis to the top, out to the helix, down it, around once
// at full depth, back to the axis and up to the safe height (50 * turns + 55 points).
QVector<SbVec3f> BuildMillPath(double depth, double diameterDifference, double safeZ, int turns);

// Moves hole-frame points into the user coordinate system: p * rotation + translation + offset *
// rotation (row vectors, the scene graph's convention): the offset shifts the hole within the
// tilted plane, the translation in the coordinate system.
void Place(QVector<SbVec3f>& points, const SbMatrix& rotation, const SbVec3f& translation,
           const SbVec3f& offset);

// A counterbored hole, already placed: the head milled first (one helix turn of the head's depth,
// diameter difference head diameter - tool diameter), then the hole: pecked when the hole's
// diameter is within 0.1 of the tool's (strictly), otherwise milled with `number` turns.
struct SinkingHole
{
    double diameter = 10;
    double depth = 10;
    double headDiameter = 20;
    double headDepth = 5;
    double toolDiameter = 0;
    double safeZ = 50;
    int number = 1;
};
QVector<SbVec3f> BuildSinkingHolePath(const SinkingHole& hole, const SbMatrix& rotation,
                                      const SbVec3f& translation, const SbVec3f& offset);

// The axis letters of ids 1 to 5 (a null character for an id the map lacks).
struct AxisLetters
{
    explicit AxisLetters(const QMap<int, QChar>& axisMap);
    QChar letter[6];
};

// The "X.. Y.. Z.." words of a point followed by the rotary words, one line per point, with the
// rapid feed word on the first and last line and the cutting feed between. A word whose axis the
// chain lacks is left out: a null character must never reach the code.
QString HoleWorkCode(const QVector<SbVec3f>& points, const AxisLetters& letters, float fourthAngle,
                     float fifthAngle, double rapidFeed, double cuttingFeed);

} // namespace DrillPaths
