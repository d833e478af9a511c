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

// The angle between two points of an arc of this radius: one unit of arc length, less where the
// chord of one unit would leave the arc by more than kArcChordError. Zero when one unit is close
// enough.
double finerStep(double radius)
{
    if (!(radius > 0))
        return 0;
    const double unit = 1 / radius;
    // The chord of angle a leaves the arc by radius * (1 - cos(a / 2)) at its middle.
    const double limit = 2 * std::acos(std::max(-1.0, 1 - kArcChordError / radius));
    // A quarter turn at most, so that the tiniest arcs still keep their side.
    const double step = std::min(limit, kFullTurn / 4);
    return step < unit ? step : 0;
}

} // namespace

ConversionError::ConversionError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{
}

ConversionError ConversionError::ArcError(ArcReason reason, double radius, double chord, int plane)
{
    ConversionError error(Kind::Arc, ArcMessage());
    error.m_arcReason = reason;
    error.m_radius = radius;
    error.m_chord = chord;
    error.m_plane = plane;
    return error;
}

void ConversionError::SetLine(std::size_t number, const QString& text)
{
    m_lineNumber = number;
    m_lineText = text;
}

QString ConversionError::ArcMessage()
{
    return QStringLiteral("the arc cannot be made");
}

ConversionError ConversionError::ChainError(const QString& chain, const QString& reason)
{
    ConversionError error(
        Kind::Chain,
        QStringLiteral("the tool tip cannot be placed on the chain %1: %2").arg(chain, reason));
    error.m_word = chain;
    error.m_reason = reason;
    return error;
}

ConversionError ConversionError::TooManyLinesError(double lines, double seconds)
{
    ConversionError error(
        Kind::TooManyLines,
        QStringLiteral("more than %1 lines of time-optimal code").arg(lines, 0, 'f', 0));
    error.m_lineBound = lines;
    error.m_secondsBound = seconds;
    return error;
}

namespace {

// The log's text of a code error (in English, for whoever supports the user).
QString codeLogText(ConversionError::CodeReason reason, const QString& code, const QString& other)
{
    using Reason = ConversionError::CodeReason;
    switch (reason) {
    case Reason::Offset:
        return QStringLiteral("the code %1 sets an offset or program zero").arg(code);
    case Reason::ReturnBetweenMoves:
        return QStringLiteral("the code %1 stands between moves").arg(code);
    case Reason::Subprogram:
        return QStringLiteral("the code %1 calls a subprogram or macro").arg(code);
    case Reason::Cycle:
        return QStringLiteral("the cycle %1 is not read in this form").arg(code);
    case Reason::WorkOffsetChanged:
        return QStringLiteral("the work offset %1 follows %2").arg(code, other);
    case Reason::ToolChanged:
        return QStringLiteral("a change to a second tool %1").arg(code);
    case Reason::TwoWords:
        return QStringLiteral("two words of the letter %1").arg(code);
    case Reason::TwoCodes:
        return QStringLiteral("two codes of one group, %1 and %2").arg(code, other);
    case Reason::FeedNotPositive:
        return QStringLiteral("the feed %1 is not positive").arg(code);
    case Reason::AxisMissing:
        return QStringLiteral("the word %1 names an axis the chain %2 does not have")
            .arg(code, other);
    case Reason::NotRead:
    case Reason::None:
        break;
    }
    return QStringLiteral("the code %1 is not read").arg(code);
}

} // namespace

ConversionError ConversionError::CodeError(CodeReason reason, const QString& code,
                                           const QString& other)
{
    ConversionError error(Kind::Code, codeLogText(reason, code, other));
    error.m_codeReason = reason;
    error.m_word = code;
    error.m_reason = other;
    return error;
}

ConversionError ConversionError::NoMoveError()
{
    return ConversionError(Kind::NoMove, QStringLiteral("the program holds no move"));
}

ConversionError ConversionError::NotANumberError(const QString& word)
{
    ConversionError error(Kind::NotANumber,
                          QStringLiteral("the word %1 holds no number that can be read").arg(word));
    error.m_word = word;
    return error;
}

std::vector<SbVec3f> InterpolateArc(const SbVec3f& start, const SbVec3f& end, double radius,
                                    bool clockwise, std::size_t maxPoints)
{
    const double chord = std::hypot(double(end[0]) - start[0], double(end[1]) - start[1]);
    if (radius < 0)
        throw ConversionError::ArcError(ConversionError::ArcReason::NegativeRadius, radius, chord);
    // Written so that a radius or chord that is not a number fails too.
    if (!(radius >= 0) || !(chord <= 2 * radius + kArcChordTolerance + 1e-6 * radius))
        throw ConversionError::ArcError(ConversionError::ArcReason::RadiusTooSmall, radius, chord);
    // A chord a rounding error over the diameter is a half circle through both points.
    radius = std::max(radius, chord / 2);
    const Centre c = arcCentre(start, end, radius, chord, clockwise);
    const double a1 = std::atan2(start[1] - c.y, start[0] - c.x);
    const double a2 = std::atan2(end[1] - c.y, end[0] - c.x);
    double sweep = clockwise ? a1 - a2 : a2 - a1;
    if (sweep < 0)
        sweep += kFullTurn;
    const double length = sweep * radius;
    // Arcs of larger radii have one point per unit of length; small ones have evenly spaced
    // points close enough to follow the arc.
    const double fine = finerStep(radius);
    const double steps = fine > 0 ? std::ceil(sweep / fine) : length;
    if (!(steps < double(maxPoints)))
        throw ConversionError(ConversionError::Kind::TooManyPoints,
                              QStringLiteral("arc of length %1 from (%2, %3) to (%4, %5)")
                                  .arg(length)
                                  .arg(start[0])
                                  .arg(start[1])
                                  .arg(end[0])
                                  .arg(end[1]));
    std::vector<SbVec3f> points;
    const double dz = double(end[2]) - start[2];
    const double direction = clockwise ? -1.0 : 1.0;
    const auto at = [&](double angle, double share) {
        return SbVec3f(float(c.x + radius * std::cos(angle)), float(c.y + radius * std::sin(angle)),
                       float(start[2] + dz * share));
    };
    // The first point is the start itself, not its recomputation from the centre, so that it
    // falls away as a duplicate of the row the arc starts from.
    points.push_back(start);
    if (fine > 0) {
        const auto count = std::size_t(steps);
        points.reserve(count + 1);
        for (std::size_t i = 1; i < count; ++i) {
            const double share = double(i) / double(count);
            points.push_back(at(a1 + direction * sweep * share, share));
        }
    } else {
        const auto count = std::size_t(std::floor(length));
        points.reserve(count + 2);
        for (std::size_t i = 1; i <= count; ++i) {
            const double travelled = radius > 0 ? double(i) / radius : 0.0;
            const double angle = travelled > sweep ? a2 : a1 + direction * travelled;
            const double share = length > 0 ? std::min(length, double(i)) / length : 0.0;
            points.push_back(at(angle, share));
        }
    }
    points.push_back(end);
    return points;
}

} // namespace HandleIsoCode
