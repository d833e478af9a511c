#pragma once
#include <Inventor/SbVec3d.h>
#include <Inventor/SbVec3f.h>

#include <QString>
#include <QVector>

// The half profile of a tool, as the tool editor makes and reads it: x is the radius, y is 0 and
// z runs along the tool axis from 0 at the holder to -Length at the tip; a usable profile begins
// and ends at the origin. Plain functions of the sizes and texts, so that they can be checked
// without the editor's form.
namespace ToolContour {

// Flat end mill: seven points from the holder along the shank (half the shank diameter), down to
// the blade (half the cutting diameter), to the tip and back to the axis.
QVector<SbVec3f> EndMill(float length, float bladeLength, float diameter, float handleDiameter);

// Ball end: the shank and blade corners of the end mill, then a quarter circle of radius
// diameter / 2 in 5 degree steps from the side down to the tip, and back to the holder:
// 24 points.
QVector<SbVec3f> BallEnd(float length, float bladeLength, float diameter, float handleDiameter);

// One point a line, "x y z" with two decimals each.
QString ToText(const QVector<SbVec3f>& points);
QString ToText(const QVector<SbVec3d>& points);

// Reads ToText's form. Lines that are not three finite numbers are skipped; the result is empty
// unless it holds more than four points and both its first and last point are exactly the origin.
QVector<SbVec3f> FromText(const QString& text);

// Fits a drawn profile to the tool's length: the points from the third to the one before the
// closing origin move along z so that that last one (the tip) lands at -length; the first two
// points and the closing one stay, so the shank takes up the difference. False, with the points
// unchanged, for a profile of fewer than three points.
bool FitToLength(QVector<SbVec3d>& points, double length);

// The points in single precision.
QVector<SbVec3f> ToSingle(const QVector<SbVec3d>& points);

// The cutting diameter a profile gives: twice the largest distance from the axis of its points
// below the shank (from the fourth to the one before the closing origin; for a profile too short
// to have a shank, of all but the first and the last). 0 for fewer than three points.
double CuttingDiameter(const QVector<SbVec3d>& points);

} // namespace ToolContour
