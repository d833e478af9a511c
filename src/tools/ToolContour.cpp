/*
 * Builds half profiles of tools from their sizes, turns profiles into text and back, and adjusts
 * or measures drawn ones. Both generators share their first four points, append their own tip and
 * end at the origin again. FitToLength and CuttingDiameter pick points by their place in the list,
 * not by their shape, so they rely on that same order: origin, shank, blade, tip, closing origin.
 */
#include "ToolContour.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ToolContour {

namespace {

// Holder, shank edge, shank end and blade corner: the first four points of both generated kinds.
QVector<SbVec3f> shankAndBlade(float length, float bladeLength, float diameter,
                               float handleDiameter)
{
    // With length 100 and blade length 30 the shank ends at z = -70, which leaves the last 30 for
    // the blade.
    const float shankEnd = -(length - bladeLength);
    return {SbVec3f(0, 0, 0), SbVec3f(handleDiameter / 2, 0, 0),
            SbVec3f(handleDiameter / 2, 0, shankEnd), SbVec3f(diameter / 2, 0, shankEnd)};
}

QString coordinate(double value)
{
    return QString::number(value, 'f', 2);
}

template <typename Point> QString pointsToText(const QVector<Point>& points)
{
    QString text;
    for (const Point& p : points)
        text +=
            QStringLiteral("%1 %2 %3\n").arg(coordinate(p[0]), coordinate(p[1]), coordinate(p[2]));
    return text;
}

bool readPoint(const QString& line, SbVec3f& point)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = line.split(blanks, Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const float value = parts[i].toFloat(&ok);
        // Qt reads "nan" and "inf" as numbers; neither is a place on a tool.
        if (!ok || !std::isfinite(value))
            return false;
        point[i] = value;
    }
    return true;
}

} // namespace

QVector<SbVec3f> EndMill(float length, float bladeLength, float diameter, float handleDiameter)
{
    QVector<SbVec3f> points = shankAndBlade(length, bladeLength, diameter, handleDiameter);
    points << SbVec3f(diameter / 2, 0, -length) << SbVec3f(0, 0, -length) << SbVec3f(0, 0, 0);
    return points;
}

QVector<SbVec3f> BallEnd(float length, float bladeLength, float diameter, float handleDiameter)
{
    QVector<SbVec3f> points = shankAndBlade(length, bladeLength, diameter, handleDiameter);
    // The centre of the arc lies r above the tip: with length 100 and diameter 10 the points run
    // from (5, 0, -95) at 0 degrees to (0, 0, -100) at 90, within rounding.
    const double r = diameter / 2.0;
    for (int degrees = 0; degrees <= 90; degrees += 5) {
        const double a = degrees * 3.1415926 / 180;
        points << SbVec3f(float(r * std::cos(a)), 0,
                          float(-(double(length) - r) - r * std::sin(a)));
    }
    points << SbVec3f(0, 0, 0);
    return points;
}

QString ToText(const QVector<SbVec3f>& points)
{
    return pointsToText(points);
}

QString ToText(const QVector<SbVec3d>& points)
{
    return pointsToText(points);
}

QVector<SbVec3f> FromText(const QString& text)
{
    QVector<SbVec3f> points;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        SbVec3f point;
        if (readPoint(line, point))
            points.append(point);
    }
    // The comparison is exact. That works for text from ToText, because zero is written as 0.00
    // and reads back as 0.
    const SbVec3f origin(0, 0, 0);
    if (points.size() <= 4 || points.first() != origin || points.last() != origin)
        return {};
    return points;
}

bool FitToLength(QVector<SbVec3d>& points, double length)
{
    const int n = points.size();
    if (n < 3)
        return false;
    // A tip at z = -80 and a length of 100 give a shift of 20: the tip goes to -100, and a shank
    // end at -50 goes to -70.
    const double shift = length + points[n - 2][2];
    for (int i = 2; i <= n - 2; ++i)
        points[i][2] -= shift;
    return true;
}

QVector<SbVec3f> ToSingle(const QVector<SbVec3d>& points)
{
    QVector<SbVec3f> single;
    single.reserve(points.size());
    for (const SbVec3d& p : points)
        single.append(SbVec3f(float(p[0]), float(p[1]), float(p[2])));
    return single;
}

double CuttingDiameter(const QVector<SbVec3d>& points)
{
    const int n = points.size();
    if (n < 3)
        return 0;
    // Origin, shank top and shank bottom come first; the closing origin last.
    const int first = n >= 5 ? 3 : 1;
    // With seven points the loop looks at indices 3 to 5, so a shank wider than the blade does not
    // count.
    double radius = 0;
    for (int i = first; i < n - 1; ++i)
        radius = std::max(radius, std::hypot(points[i][0], points[i][1]));
    return 2 * radius;
}

} // namespace ToolContour
