/*
 * Computes the tool path of a hole as a list of points and turns such a list into motion lines.
 * The builders work in the hole's own frame, either pecking along the axis or descending on a
 * helix around it; the counterbored hole joins two such paths and places both itself. Paths taken
 * straight from the other builders still need Place before their points are written out.
 */
#include "DrillPaths.h"

#include "ItemPlacement.h"

#include <cmath>

namespace DrillPaths {

namespace {

constexpr double kHelixStep = 0.12566370614359174; // one fiftieth of a turn
constexpr double kTurn = 6.283185307179586;

} // namespace

// Depth 30 with 3 pecks gives z values of -10, -8, -20, -18, -30 and -28 between the two safe
// heights. The early return also keeps the division from meeting zero pecks.
QVector<SbVec3f> BuildHolePath(double depth, double safeZ, int pecks)
{
    QVector<SbVec3f> points;
    if (pecks < 1)
        return points;
    points.reserve(2 * pecks + 2);
    const double step = depth / pecks;
    for (int i = 1; i <= pecks; ++i) {
        points.append(SbVec3f(0, 0, float(-step * i)));
        points.append(SbVec3f(0, 0, float(-step * i + 2.0)));
    }
    points.prepend(SbVec3f(0, 0, float(safeZ)));
    points.append(SbVec3f(0, 0, float(safeZ)));
    return points;
}

QVector<SbVec3f> HelixPoints(double depth, double diameterDifference, int turns)
{
    QVector<SbVec3f> points;
    const double r = diameterDifference * 0.5;
    const long count = 50L * std::max(turns, 0);
    points.reserve(int(count) + 51);
    double angle = 0;
    // Point i lies at i / count of the depth, so the descent stops one step short: one turn to
    // depth 10 ends at -9.8, and the circle after it starts at full depth.
    for (long i = 0; i < count; ++i) {
        angle = double(i) * kHelixStep;
        points.append(SbVec3f(float(r * std::cos(angle)), float(r * std::sin(angle)),
                              float(-(depth / double(count)) * double(i))));
    }
    if (count == 0)
        angle = 0;
    for (int i = 0; i < 50; ++i) {
        angle = std::fmod(angle + kHelixStep, kTurn);
        points.append(
            SbVec3f(float(r * std::cos(angle)), float(r * std::sin(angle)), float(-depth)));
    }
    points.append(SbVec3f(float(r), 0, float(-depth)));
    return points;
}

QVector<SbVec3f> BuildMillPath(double depth, double diameterDifference, double safeZ, int turns)
{
    QVector<SbVec3f> points = HelixPoints(depth, diameterDifference, turns);
    if (points.isEmpty())
        return points;
    points.prepend(SbVec3f(0, 0, 0));
    points.prepend(SbVec3f(0, 0, float(safeZ)));
    // The last point is still the helix's end, so its z takes the tool back to the axis without a
    // change of height.
    points.append(SbVec3f(0, 0, points.last()[2]));
    points.append(SbVec3f(0, 0, float(safeZ)));
    return points;
}

void Place(QVector<SbVec3f>& points, const SbMatrix& rotation, const SbVec3f& translation,
           const SbVec3f& offset)
{
    ItemPlacement::Place(points, rotation, translation, offset);
}

QVector<SbVec3f> BuildSinkingHolePath(const SinkingHole& hole, const SbMatrix& rotation,
                                      const SbVec3f& translation, const SbVec3f& offset)
{
    QVector<SbVec3f> head =
        BuildMillPath(hole.headDepth, hole.headDiameter - hole.toolDiameter, hole.safeZ, 1);
    // The number counts pecks in one case and turns in the other: a hole of 10 is pecked with a
    // tool of 9.95, but milled on a radius of 1 with a tool of 8.
    QVector<SbVec3f> bore =
        std::fabs(hole.diameter - hole.toolDiameter) < 0.1
            ? BuildHolePath(hole.depth, hole.safeZ, hole.number)
            : BuildMillPath(hole.depth, hole.diameter - hole.toolDiameter, hole.safeZ, hole.number);
    Place(head, rotation, translation, offset);
    Place(bore, rotation, translation, offset);
    return head + bore;
}

AxisLetters::AxisLetters(const QMap<int, QChar>& axisMap)
{
    for (int id = 0; id < 6; ++id)
        letter[id] = axisMap.value(id, QChar());
}

QString HoleWorkCode(const QVector<SbVec3f>& points, const AxisLetters& letters, float fourthAngle,
                     float fifthAngle, double rapidFeed, double cuttingFeed)
{
    const auto word = [](QChar letter, double value) {
        return letter.isNull() ? QString() : QString(letter) + QString::number(value, 'f', 3);
    };
    const QString rapid = QStringLiteral("F%1\n").arg(rapidFeed, 0, 'f', 0);
    const QString cutting = QStringLiteral("F%1\n").arg(cuttingFeed, 0, 'f', 0);
    const QString fourth = word(letters.letter[4], double(fourthAngle));
    const QString fifth = word(letters.letter[5], double(fifthAngle));
    QString code;
    code.reserve(points.size() * 64);
    for (int i = 0; i < points.size(); ++i) {
        const SbVec3f& p = points.at(i);
        QStringList words{word(letters.letter[1], double(p[0])),
                          word(letters.letter[2], double(p[1])),
                          word(letters.letter[3], double(p[2])), fourth, fifth};
        // A missing letter gave an empty word, which the join would turn into a doubled blank.
        words.removeAll(QString());
        const bool rapidLine = i == 0 || i == points.size() - 1;
        // The feed word carries the line end, so it has to come last.
        words.append(rapidLine ? rapid : cutting);
        code += words.join(QLatin1Char(' '));
    }
    return code;
}

} // namespace DrillPaths
