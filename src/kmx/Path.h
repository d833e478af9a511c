#pragma once
// The geometric path: the polyline with its corners blended, as a sequence of elements (line
// pieces and blends), each parameterised by s from 0 to its length with |dq/ds| = 1 at both ends.
// Corners that cannot be blended (a reversal, a zero tolerance, a blend too small to resolve)
// stop the motion; they split the path into pieces that are timed independently, each from rest
// to rest. Owns the polyline and the elements; the sampled trajectory owns the path.

#include "Blend.h"
#include "Polyline.h"
#include "Settings.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace KMX {

enum class ElementKind : std::uint8_t { Line, Blend };

struct Element
{
    ElementKind kind = ElementKind::Line;
    std::uint32_t index = 0; // segment (line) or blend number
    double start = 0.0;      // lines: distance from the segment's first point where it begins
    double length = 0.0;
};

// Elements [first, last) run from rest to rest; the segments [firstSegment, lastSegment) of the
// polyline are the ones the piece follows.
struct Piece
{
    std::size_t firstElement = 0;
    std::size_t lastElement = 0;
    std::size_t firstSegment = 0;
    std::size_t lastSegment = 0;
};

class Path
{
public:
    Path(Polyline polyline, const Settings& settings);
    // Blends point into the polyline's storage, which moves along with the path.
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;
    Path(Path&&) = default;
    Path& operator=(Path&&) = default;

    std::size_t Columns() const { return m_line.Columns(); }
    const Polyline& Line() const { return m_line; }
    const std::vector<Piece>& Pieces() const { return m_pieces; }

    std::size_t ElementCount() const { return m_elements.size(); }
    const Element& At(std::size_t element) const { return m_elements[element]; }
    const BlendShape& Blend(const Element& element) const { return m_blends[element.index]; }
    // Every blend of the path, whichever piece it falls in.
    std::size_t BlendCount() const { return m_blends.size(); }
    const BlendShape& BlendAt(std::size_t blend) const { return m_blends[blend]; }
    // Whether `shape` is one of this path's blends, and which.
    bool Owns(const BlendShape& shape) const
    {
        return !m_blends.empty() && std::less_equal<const BlendShape*>()(m_blends.data(), &shape) &&
               std::less<const BlendShape*>()(&shape, m_blends.data() + m_blends.size());
    }
    std::size_t IndexOf(const BlendShape& shape) const
    {
        return std::size_t(&shape - m_blends.data());
    }

    // True where the polyline goes straight on through a point (no blend, no stop).
    bool IsStraight(std::size_t point) const
    {
        return m_cornerKinds[point] == CornerKind::Straight;
    }
    bool HasBlend(const Piece& piece) const;

    void Position(std::size_t element, double s, double* out) const;
    void Derivatives(std::size_t element, double s, double* first, double* second) const;

    // Replaces the elements of the last piece built by plain lines along its segments, one
    // piece per straight run (the motion stops at every corner). Used when stopping is faster
    // than blending.
    void UnblendLastPiece();
    // Appends one piece of elements after the previous one; false when the path is complete.
    bool BuildNextPiece();

private:
    enum class CornerKind : std::uint8_t { Straight, Blend, Stop };

    void ClassifyCorners(const Settings& settings);
    bool IsRoundingTurn(std::size_t point, double sinTheta) const;
    void LimitReaches(double overlap);
    double Reach(std::size_t point) const;
    void AddLine(std::size_t segment, double start, double end);

    Polyline m_line;
    PathType m_type;
    std::vector<CornerKind> m_cornerKinds; // per polyline point; the ends are stops
    std::vector<double> m_reaches;         // per polyline point: wanted, then granted reach
    std::vector<std::uint32_t> m_blendOf;  // per polyline point: its blend, where it has one
    std::vector<BlendShape> m_blends;
    std::vector<Element> m_elements;
    std::vector<Piece> m_pieces;
    std::size_t m_nextSegment = 0;
};

} // namespace KMX
