#pragma once
#include <Inventor/SbLinear.h>

#include <QString>
#include <QVector>

// The paths of a rectangular spiral item, in single precision: a tenon (the tool outside the
// finished contour, with tangential lead arcs), a slot (the tool inside it) and the straight
// zigzag ramp of a slot as wide as the tool. The outline and the spiral are RoundedRectangle's;
// the lead arcs are sampled on circles of the geometry kernel.
namespace RecPaths {

// Where a lead arc goes: before the path's start (lead-in) or after its end (lead-out).
enum class Lead { In, Out };

// The lead arc at one end of a path, when the path has a direction there: a quarter circle of
// radius R tangent to the path at its end point P, turning left of the path's direction u (circle
// axis +Z) or right (axis -Z); sampled at 11 points equally spaced by arc length, of which the
// first 9 (from P to the 72 degree point) are returned. Empty when the end has no direction (its
// two end points coincide) or the path has fewer than two points.
QVector<SbVec3f> SampleLeadArc(const QVector<SbVec3f>& path, double radius, Lead lead, bool left);

// Adds the lead arc to the path: a lead-in's points go in front one after another (the path then
// starts at the arc's 72 degree point and runs back to P), a lead-out's are appended from P
// outwards. The lead-in turns right for a clockwise path and left for a counter-clockwise one,
// the lead-out the other way round, so both arcs lie outside a tenon. A path without direction at
// that end is left as it is, with a warning.
void AddLeadArc(QVector<SbVec3f>& path, double radius, Lead lead, bool clockwise);

// Safe points above the first and the last point, then every point placed: p * rotation +
// translation + offset * rotation.
void FrameAndPlace(QVector<SbVec3f>& points, float safeZ, const SbMatrix& rotation,
                   const SbVec3f& translation, const SbVec3f& offset);

struct Placement
{
    SbMatrix rotation = SbMatrix::identity();
    SbVec3f translation{0, 0, 0};
    SbVec3f offset{0, 0, 0};
};

// The tool centre's path around a tenon: the rounded rectangle grown by the tool (length + D,
// width + D, corner + D / 2), in the chosen direction from the start angle, lead arcs when the
// entry radius is above 0.5, safe points, placed.
struct Tenon
{
    double length = 30, width = 10, depth = 25, corner = 5;
    double startAngle = 90, entryRadius = 5, safeZ = 50, toolDiameter = 0;
    int turns = 0;
    bool clockwise = true;
};
QVector<SbVec3f> GetTenonPathPoints(const Tenon& tenon, const Placement& placement);

// The path inside a slot: the counter-clockwise spiral of the rounded rectangle shrunk by the tool
// (length' and width' the slot's minus the tool diameter, corner' its corner minus the tool
// radius), no lead arcs, safe points, placed.
QVector<SbVec3f> GetSlotPathPoints(float depth, float length, float width, double corner,
                                   float safeZ, float startAngle, int turns,
                                   const Placement& placement);

// The straight ramp of a slot as wide as the tool: from (0, 0, 0) to +-length / 2 and back,
// 2 * turns passes down to the depth, then (length / 2, 0, -depth), safe points, placed.
QVector<SbVec3f> GetSlotZigzagPoints(float length, float depth, int turns, float safeZ,
                                     const Placement& placement);

// The axis words of every point, one line each: the letters of ids 1 to 3 with the coordinates
// in the machine's decimals, the letters of ids 4 and 5 with the two angles (6 significant
// digits), then two blanks and the feed. A word whose axis the chain lacks is left out.
QString WorkCodeLines(const QVector<SbVec3f>& points, const QChar letters[6], int decimals,
                      float fourthAngle, float fifthAngle, float feedRate);

// The first and the last F word of the code take the rapid feed (the moves to and from the safe
// height); a code with one F word has only that one replaced.
void PatchRapidFeed(QString& code, double rapidFeed);

} // namespace RecPaths
