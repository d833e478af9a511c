#pragma once
#include <Inventor/SbVec3f.h>

#include <QChar>
#include <QMap>
#include <QString>
#include <QVector>

#include <cstdint>

// The sampling of a curve item: a Catmull-Rom spline through the through points, sampled into
// linear moves at one feed. Made for one operation and dropped after it. A position holds one
// value per axis place: the value of axis id k at place k - 1 (X, Y, Z, then the fourth and
// fifth axes), so a chain without some id keeps its other values in their places.
class CurveInterpolator
{
public:
    using Position = QVector<double>;

    // The fewest and the most samples a curve is made of.
    static constexpr std::int64_t kMinSamples = 10;
    static constexpr std::int64_t kMaxSamples = 100000;

    // axisMap: axis id to letter of the chain, other axes left out.
    explicit CurveInterpolator(const QMap<int, QChar>& axisMap);

    // The position of a code line: for each axis of the map, the number after the first
    // occurrence of its letter (digits, '.' and '-'); absent letters read 0.
    Position ParsePosition(const QString& line) const;

    // The tool direction at the rotary angles a4 and a5 (degrees) about the axis directions d4
    // and d5: (0, 0, 1) turned by R5 * R4, as an item's rotation matrix turns it. A zero
    // direction (the chain has no such axis) turns nothing.
    static SbVec3f ToolDirection(double a4, double a5, const SbVec3f& d4, const SbVec3f& d5);

    // The first through points of a curve from start S to end E: S, the points at 0.2 and 0.8 of
    // the way lifted by 100 along the tool direction interpolated between both ends, and E.
    QVector<Position> InitialThroughPoints(const QString& startLine, const QString& endLine,
                                           const SbVec3f& d4, const SbVec3f& d5) const;

    // Takes the through points and the sample count (at least kMinSamples) and samples the
    // spline.
    void SetControlPoints(const QVector<Position>& points, std::int64_t count);

    // The spline: each of the n - 1 segments gets sampleCount / (n - 1) samples (at least one),
    // then the last point; consecutive equal samples are made one. Fewer than two points, or
    // points of different lengths, give no samples.
    static QVector<Position> CatmullRom(const QVector<Position>& points, std::int64_t count);

    // One "G1 " line per sample: the axis words without blanks between them (values with 3
    // decimals), then " F" and the feed. Values of places without an axis letter are left out.
    QString ToCode() const;

    // The through points as they are stored: "G1 ", the words, then "F" and the feed, without
    // a blank before it.
    static QString PointsText(const QVector<Position>& points, const QMap<int, QChar>& axisMap,
                              double feed);

    float feed = 100000.0f;
    QMap<int, QChar> axisMap;
    std::int64_t sampleCount = 30;
    QVector<Position> controlPoints;
    QVector<Position> samples;

private:
    int m_places = 0; // the largest axis id of the map: the length of a position
};

namespace VESK {
// A vector text: the text trimmed and split at blanks (empty parts skipped); exactly three parts
// give the three values (a part that is no number gives 0), any other count (0, 0, 0).
SbVec3f StringToSbVec3f(const QString& text);
} // namespace VESK
