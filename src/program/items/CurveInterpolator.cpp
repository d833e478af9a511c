/*
 * Turns a start and an end line of code into a smooth curve of G1 moves. The lines are parsed into
 * positions, two lifted points are put between them, and a Catmull-Rom spline through the points
 * is sampled and written out. The axis map ties it together: key k names the letter whose value
 * stands at place k - 1 of a position. SetControlPoints must run before ToCode, which writes the
 * samples stored by it.
 */
#include "CurveInterpolator.h"

#include <Inventor/SbLinear.h>

#include <QDebug>
#include <QStringList>

#include <algorithm>

CurveInterpolator::CurveInterpolator(const QMap<int, QChar>& map) : axisMap(map)
{
    // The highest key sets the length of a position, so keys 1, 3 and 5 give five places, of which
    // the second and fourth stay 0. The test for an empty map comes first because lastKey needs an
    // entry.
    m_places = map.isEmpty() ? 0 : std::max(0, map.lastKey());
}

CurveInterpolator::Position CurveInterpolator::ParsePosition(const QString& line) const
{
    Position position(m_places, 0.0);
    // Reads the number after the first occurrence of each letter: "G1 X10.5 Y-3" with X at key 1
    // and Y at key 2 gives 10.5 and -3. A letter that is absent leaves its place at 0, not at an
    // earlier position's value.
    for (auto it = axisMap.cbegin(); it != axisMap.cend(); ++it) {
        if (it.key() < 1)
            continue;
        const int at = line.indexOf(it.value());
        if (at < 0)
            continue;
        int end = at + 1;
        while (end < line.size() && (line.at(end).isDigit() || line.at(end) == QLatin1Char('.') ||
                                     line.at(end) == QLatin1Char('-')))
            ++end;
        position[it.key() - 1] = line.mid(at + 1, end - at - 1).toDouble();
    }
    return position;
}

SbVec3f CurveInterpolator::ToolDirection(double a4, double a5, const SbVec3f& d4, const SbVec3f& d5)
{
    const auto about = [](const SbVec3f& axis, double degrees) {
        // A zero axis cannot define a rotation, so that rotary axis leaves the direction as it is.
        if (axis.length() == 0.0f)
            return SbRotation::identity();
        return SbRotation(axis, float(degrees) * 3.1415927f / 180.0f);
    };
    SbMatrix matrix;
    // The left factor acts first: the Z direction is turned by a5 about d5, then by a4 about d4.
    // With a5 = 0, a4 = 90 and d4 along X, the result is (0, -1, 0).
    matrix.setRotate(about(d5, a5) * about(d4, a4));
    SbVec3f direction;
    matrix.multVecMatrix(SbVec3f(0, 0, 1), direction);
    return direction;
}

QVector<CurveInterpolator::Position>
CurveInterpolator::InitialThroughPoints(const QString& startLine, const QString& endLine,
                                        const SbVec3f& d4, const SbVec3f& d5) const
{
    const Position s = ParsePosition(startLine);
    const Position e = ParsePosition(endLine);
    // The rotary angles are read from places 3 and 4, that is keys 4 and 5 of the map; a shorter
    // position counts as angle 0.
    const auto rotary = [](const Position& p, int place) {
        return place < p.size() ? p[place] : 0;
    };
    const SbVec3f t0 = ToolDirection(rotary(s, 3), rotary(s, 4), d4, d5);
    const SbVec3f t1 = ToolDirection(rotary(e, 3), rotary(e, 4), d4, d5);
    QVector<Position> points{s};
    // The inner points lie at 20 and 80 percent of the way: an axis going from 0 to 100 gets 20
    // and 80 before the lift.
    for (double t : {0.2, 0.8}) {
        Position p;
        if (s.size() == e.size()) {
            p.resize(s.size());
            for (int i = 0; i < s.size(); ++i)
                p[i] = s[i] + (e[i] - s[i]) * t;
        }
        if (p.size() >= 3) {
            // The first three places are pushed 100 along the blend of both tool directions, so
            // the curve bows away from the straight line. With both directions along Z, each inner
            // point gains 100 in Z.
            const SbVec3f lift = (t0 + (t1 - t0) * float(t)) * 100.0f;
            for (int i = 0; i < 3; ++i)
                p[i] += double(lift[i]);
        }
        points.append(p);
    }
    points.append(e);
    return points;
}

void CurveInterpolator::SetControlPoints(const QVector<Position>& points, std::int64_t count)
{
    // This is the requested count raised to the minimum; the number of samples made can differ,
    // through the division among segments and the skipping of repeats.
    sampleCount = std::max<std::int64_t>(count, kMinSamples);
    controlPoints = points;
    samples = CatmullRom(points, sampleCount);
}

QVector<CurveInterpolator::Position> CurveInterpolator::CatmullRom(const QVector<Position>& points,
                                                                   std::int64_t count)
{
    QVector<Position> samples;
    const int n = points.size();
    if (n < 2)
        return samples;
    const int width = points.first().size();
    for (const Position& point : points) {
        // The spline formula reads the same places from four points at once, so one point of
        // another length rules out the whole curve.
        if (point.size() != width) {
            qWarning() << "The through points of the curve have different numbers of values:"
                          " no curve.";
            return samples;
        }
    }
    // Each segment's share of the samples; more through points than samples still give every
    // segment one, so the curve keeps all its points.
    const std::int64_t perSegment = std::max<std::int64_t>(1, count / (n - 1));
    // The cap limits only the memory reserved in advance, not the number of samples the loop
    // makes.
    samples.reserve(int(std::min<std::int64_t>(perSegment * (n - 1) + 1, kMaxSamples * 2)));
    Position sample(width);
    for (int i = 0; i + 1 < n; ++i) {
        // The segment runs from b to c, with a and d shaping its tangents. At the ends the
        // outermost point is used twice, so two points are enough.
        const Position& a = points[std::max(i - 1, 0)];
        const Position& b = points[i];
        const Position& c = points[i + 1];
        const Position& d = points[std::min(i + 2, n - 1)];
        for (std::int64_t j = 0; j < perSegment; ++j) {
            // u starts at 0, where the formula gives exactly b, and stays below 1, since c is the
            // next segment's first sample. For two points 0 and 10, u = 0.5 gives 0.5 * (0 + 5 +
            // 7.5 - 2.5) = 5.
            const double u = double(j) / double(perSegment);
            const double u2 = u * u;
            const double u3 = u2 * u;
            for (int k = 0; k < width; ++k)
                sample[k] = 0.5 * (2 * b[k] + (c[k] - a[k]) * u +
                                   (2 * a[k] - 5 * b[k] + 4 * c[k] - d[k]) * u2 +
                                   (3 * b[k] - a[k] - 3 * c[k] + d[k]) * u3);
            // Equal neighbours would become moves of no length, so a repeated position is kept
            // once.
            if (samples.isEmpty() || samples.last() != sample)
                samples.append(sample);
        }
    }
    // No segment reaches u = 1, so the last through point is added here.
    if (samples.isEmpty() || samples.last() != points.last())
        samples.append(points.last());
    return samples;
}

namespace {

// The axis words of a position without blanks: values of places without a letter left out.
QString axisWords(const CurveInterpolator::Position& position, const QMap<int, QChar>& axisMap)
{
    QString words;
    for (int i = 0; i < position.size(); ++i) {
        const QChar letter = axisMap.value(i + 1);
        if (letter.isNull())
            continue;
        words += letter;
        words += QString::number(position[i], 'f', 3);
    }
    return words;
}

} // namespace

QString CurveInterpolator::ToCode() const
{
    const QString feedWord = QStringLiteral(" F%1\n").arg(double(feed), 0, 'f', 0);
    QString code;
    code.reserve(samples.size() * 64);
    // A line looks like "G1 X1.000Y2.500 F1500": three decimals for the axes, none for the feed.
    for (const Position& sample : samples)
        code += QStringLiteral("G1 ") + axisWords(sample, axisMap) + feedWord;
    return code;
}

QString CurveInterpolator::PointsText(const QVector<Position>& points,
                                      const QMap<int, QChar>& axisMap, double feed)
{
    const QString feedWord = QStringLiteral("F%1\n").arg(feed, 0, 'f', 0);
    QString text;
    for (const Position& point : points)
        text += QStringLiteral("G1 ") + axisWords(point, axisMap) + feedWord;
    return text;
}

namespace VESK {

SbVec3f StringToSbVec3f(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Text that does not have exactly three parts gives the zero vector, which ToolDirection
    // treats as an axis without rotation.
    if (parts.size() != 3)
        return SbVec3f(0, 0, 0);
    return SbVec3f(parts[0].toFloat(), parts[1].toFloat(), parts[2].toFloat());
}

} // namespace VESK
