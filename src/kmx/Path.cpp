#include "Path.h"

#include <algorithm>
#include <cmath>

namespace KMX {

namespace {

// Below this turn an arc's radius is too large to compute well; there the Bezier curve is
// indistinguishable from the arc and stays within the same tolerance.
constexpr double kSmallestArcTurn = 1e-4;
// Below this a blend's curvature (about 1 / reach) would leave the range where the solver's
// arithmetic stays finite; no unit system puts real corners there.
constexpr double kSmallestReach = 1e-100;

} // namespace

Path::Path(Polyline polyline, const Settings& settings)
    : m_line(std::move(polyline)), m_type(settings.pathType)
{
    ClassifyCorners(settings);
    LimitReaches(std::clamp(settings.toleranceOverlap, 0.0, 1.0));
}

void Path::ClassifyCorners(const Settings& settings)
{
    const std::size_t points = m_line.PointCount();
    const std::size_t n = m_line.Columns();
    m_cornerKinds.assign(points, CornerKind::Stop);
    m_reaches.assign(points, 0.0);
    m_blendOf.assign(points, 0);
    m_blends.reserve(points);
    // A line and a blend per segment at most, and more only where a piece is unblended.
    m_elements.reserve(2 * points);
    for (std::size_t p = 1; p + 1 < points; ++p) {
        const double* u1 = m_line.Direction(p - 1);
        const double* u2 = m_line.Direction(p);
        double cosTheta = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            cosTheta += u1[i] * u2[i];
        cosTheta = std::clamp(cosTheta, -1.0, 1.0);
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double normal = u2[i] - cosTheta * u1[i];
            sum += normal * normal;
        }
        const double sinTheta = std::sqrt(sum);
        const double theta = std::atan2(sinTheta, cosTheta);
        if (cosTheta > 0.0 && IsRoundingTurn(p, sinTheta)) {
            m_cornerKinds[p] = CornerKind::Straight;
            continue;
        }
        if (theta > kReversalAngle || settings.toleranceBlend == 0.0)
            continue;
        BlendShape shape;
        shape.type =
            m_type == PathType::Arc && theta < kSmallestArcTurn ? PathType::Bezier : m_type;
        shape.corner = m_line.Point(p);
        shape.u1 = u1;
        shape.u2 = u2;
        shape.columns = n;
        shape.theta = theta;
        shape.cosTheta = cosTheta;
        shape.sinTheta = sinTheta;
        m_cornerKinds[p] = CornerKind::Blend;
        m_reaches[p] = WantedReach(shape.type, settings.toleranceBlend, theta);
        m_blendOf[p] = std::uint32_t(m_blends.size());
        m_blends.push_back(shape);
    }
}

// Whether a corner of turn sinTheta lies off the chord of its neighbours by no more than the
// rounding of its coordinates: points computed along one straight line come out that way (the
// collinear tolerance may not have merged them all). Going straight on through such a point
// keeps the motion of the line; a blend or a stop there would only cost time.
bool Path::IsRoundingTurn(std::size_t point, double sinTheta) const
{
    const double before = m_line.Length(point - 1), after = m_line.Length(point);
    const double shorter = std::min(before, after), longer = std::max(before, after);
    // The corner's distance from that chord, sin(theta) before after / (before + after).
    const double offset = sinTheta * shorter / (1.0 + shorter / longer);
    double scale = longer;
    const double* corner = m_line.Point(point);
    for (std::size_t i = 0; i < m_line.Columns(); ++i)
        scale = std::max(scale, std::fabs(corner[i]));
    return offset <= RoundingDistance(scale);
}

// A blend may use half of each neighbouring segment, and with an overlap share f also that
// share of what the other corner of the segment leaves of its own half: the two blends of one
// segment never cross.
void Path::LimitReaches(double overlap)
{
    const std::vector<double> wanted = m_reaches;
    const auto limit = [&](std::size_t segment, std::size_t otherCorner) {
        const double half = 0.5 * m_line.Length(segment);
        return half + overlap * (half - std::min(wanted[otherCorner], half));
    };
    for (std::size_t p = 1; p + 1 < m_line.PointCount(); ++p) {
        if (m_cornerKinds[p] != CornerKind::Blend)
            continue;
        const double reach = std::min({wanted[p], limit(p - 1, p - 1), limit(p, p + 1)});
        const double scale = std::max({m_line.Scale(), m_line.Length(p - 1), m_line.Length(p)});
        if (!(reach > 1e-12 * scale) || !(reach > kSmallestReach)) {
            // Too small to tell from the corner in the coordinates' precision: stop there.
            m_cornerKinds[p] = CornerKind::Stop;
            m_reaches[p] = 0.0;
            continue;
        }
        BlendShape& shape = m_blends[m_blendOf[p]];
        shape.reach = reach;
        if (shape.type == PathType::Arc)
            shape.radius = reach / std::tan(0.5 * shape.theta);
        m_reaches[p] = reach;
    }
}

double Path::Reach(std::size_t point) const
{
    return m_cornerKinds[point] == CornerKind::Blend ? m_reaches[point] : 0.0;
}

void Path::AddLine(std::size_t segment, double start, double end)
{
    if (end > start)
        m_elements.push_back({ElementKind::Line, std::uint32_t(segment), start, end - start});
}

bool Path::BuildNextPiece()
{
    if (m_nextSegment >= m_line.SegmentCount())
        return false;
    Piece piece;
    piece.firstElement = m_elements.size();
    piece.firstSegment = m_nextSegment;
    for (std::size_t segment = m_nextSegment; segment < m_line.SegmentCount(); ++segment) {
        AddLine(segment, Reach(segment), m_line.Length(segment) - Reach(segment + 1));
        const std::size_t corner = segment + 1;
        if (m_cornerKinds[corner] == CornerKind::Blend) {
            const BlendShape& shape = m_blends[m_blendOf[corner]];
            m_elements.push_back({ElementKind::Blend, m_blendOf[corner], 0.0, shape.Length()});
        } else if (m_cornerKinds[corner] == CornerKind::Stop) {
            m_nextSegment = corner;
            break;
        }
    }
    piece.lastElement = m_elements.size();
    piece.lastSegment = m_nextSegment;
    m_pieces.push_back(piece);
    return true;
}

void Path::UnblendLastPiece()
{
    const Piece last = m_pieces.back();
    m_pieces.pop_back();
    m_elements.resize(last.firstElement);
    Piece piece;
    piece.firstElement = m_elements.size();
    piece.firstSegment = last.firstSegment;
    for (std::size_t segment = last.firstSegment; segment < last.lastSegment; ++segment) {
        AddLine(segment, 0.0, m_line.Length(segment));
        const std::size_t corner = segment + 1;
        if (corner == last.lastSegment || m_cornerKinds[corner] != CornerKind::Straight) {
            piece.lastElement = m_elements.size();
            piece.lastSegment = corner;
            m_pieces.push_back(piece);
            piece.firstElement = m_elements.size();
            piece.firstSegment = corner;
        }
    }
}

bool Path::HasBlend(const Piece& piece) const
{
    for (std::size_t e = piece.firstElement; e < piece.lastElement; ++e)
        if (m_elements[e].kind == ElementKind::Blend)
            return true;
    return false;
}

void Path::Position(std::size_t element, double s, double* out) const
{
    const Element& e = m_elements[element];
    if (e.kind == ElementKind::Blend) {
        m_blends[e.index].Position(s, out);
        return;
    }
    const double* start = m_line.Point(e.index);
    const double* direction = m_line.Direction(e.index);
    const double along = e.start + std::clamp(s, 0.0, e.length);
    for (std::size_t i = 0; i < m_line.Columns(); ++i)
        out[i] = start[i] + along * direction[i];
}

void Path::Derivatives(std::size_t element, double s, double* first, double* second) const
{
    const Element& e = m_elements[element];
    if (e.kind == ElementKind::Blend) {
        m_blends[e.index].Derivatives(s, first, second);
        return;
    }
    const double* direction = m_line.Direction(e.index);
    for (std::size_t i = 0; i < m_line.Columns(); ++i) {
        if (first)
            first[i] = direction[i];
        if (second)
            second[i] = 0.0;
    }
}

} // namespace KMX
