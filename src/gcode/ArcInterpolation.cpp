#include "ArcInterpolation.h"

#include <algorithm>
#include <cmath>

namespace HandleIsoCode {

namespace {

constexpr double kFullTurn = 6.283185307179586;

struct Centre
{
    double x;
    double y;
};

// The centre on the side that gives the requested direction. A zero chord has no direction of its
// own; any unit vector does, since the sweep is zero either way.
Centre arcCentre(const SbVec3f& start, const SbVec3f& end, double radius, double chord,
                 bool clockwise)
{
    const double half = chord / 2;
    const double h = std::sqrt(std::max(0.0, radius * radius - half * half));
    const double ux = chord > 0 ? (double(end[0]) - start[0]) / chord : 1.0;
    const double uy = chord > 0 ? (double(end[1]) - start[1]) / chord : 0.0;
    const double mx = (double(start[0]) + end[0]) / 2;
    const double my = (double(start[1]) + end[1]) / 2;
    if (clockwise)
        return {mx + h * uy, my - h * ux};
    return {mx - h * uy, my + h * ux};
}

} // namespace

ConversionError::ConversionError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{
}

QString ConversionError::ArcMessage()
{
    return QStringLiteral("给定半径无法生成经过两个点的圆弧");
}

std::vector<SbVec3f> InterpolateArc(const SbVec3f& start, const SbVec3f& end, double radius,
                                    bool clockwise, std::size_t maxPoints)
{
    const double chord = std::hypot(double(end[0]) - start[0], double(end[1]) - start[1]);
    // Written so that a radius or chord that is not a number fails too.
    if (!(radius >= 0) || !(chord <= 2 * radius + kArcChordTolerance + 1e-6 * radius))
        throw ConversionError(ConversionError::Kind::Arc, ConversionError::ArcMessage());
    // A chord a rounding error over the diameter is a half circle through both points.
    radius = std::max(radius, chord / 2);
    const Centre c = arcCentre(start, end, radius, chord, clockwise);
    const double a1 = std::atan2(start[1] - c.y, start[0] - c.x);
    const double a2 = std::atan2(end[1] - c.y, end[0] - c.x);
    double sweep = clockwise ? a1 - a2 : a2 - a1;
    if (sweep < 0)
        sweep += kFullTurn;
    const double length = sweep * radius;
    if (!(length < double(maxPoints)))
        throw ConversionError(ConversionError::Kind::TooManyPoints,
                              QStringLiteral("arc of length %1 from (%2, %3) to (%4, %5)")
                                  .arg(length)
                                  .arg(start[0])
                                  .arg(start[1])
                                  .arg(end[0])
                                  .arg(end[1]));
    const auto count = std::size_t(std::floor(length));
    std::vector<SbVec3f> points;
    points.reserve(count + 2);
    const double dz = double(end[2]) - start[2];
    // The first point is the start itself, not its recomputation from the centre, so that it
    // falls away as a duplicate of the row the arc starts from.
    points.push_back(start);
    for (std::size_t i = 1; i <= count; ++i) {
        const double travelled = radius > 0 ? double(i) / radius : 0.0;
        const double angle = travelled > sweep ? a2 : (clockwise ? a1 - travelled : a1 + travelled);
        const double share = length > 0 ? std::min(length, double(i)) / length : 0.0;
        points.emplace_back(float(c.x + radius * std::cos(angle)),
                            float(c.y + radius * std::sin(angle)), float(start[2] + dz * share));
    }
    points.push_back(end);
    return points;
}

} // namespace HandleIsoCode
