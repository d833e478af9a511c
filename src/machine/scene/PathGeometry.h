#pragma once
#include "AxisValueRows.h"

#include <Inventor/SbVec3f.h>

#include <QChar>
#include <QMap>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One point of a tool path: X, Y, Z and the axes of id 4 and 5 (the rotary axes). An axis the
// chain does not have reads as 0.
using PathWaypoint = std::array<double, 5>;

// The waypoints of a code text, one per non-empty line, in order. The lines are read as the
// G-code conversion reads axis values (AxisValueRows) for the axes of the map (axis id -> letter,
// as ConfigReader::GetAxisMap gives it); each value goes to the place of its axis id, so a chain
// without some of the five axes still draws each value on its own axis. Axes of other ids are not
// part of a waypoint. The code is viewed, not copied: it must outlive the reader.
class PathWaypointReader
{
public:
    PathWaypointReader(const QMap<int, QChar>& axisMap, QStringView code);

    // Moves to the next waypoint; false when there is none left.
    bool Next();
    const PathWaypoint& Waypoint() const { return m_waypoint; }

    // An upper bound of the waypoints still to come.
    std::size_t RemainingBound() const { return m_rows.RemainingLinesBound(); }

private:
    PathWaypointReader(const QMap<int, QChar>& axisMap, QStringView code, const QStringList& names);

    AxisValueRows m_rows;
    std::vector<std::size_t> m_places;
    PathWaypoint m_waypoint{};
};

// The vertex of a waypoint: its X, Y and Z in single precision.
SbVec3f PathVertex(const PathWaypoint& waypoint);

// The normal a waypoint carries beside its vertex: (fifth axis, 0, fourth axis). It holds the
// rotary positions with the point; it is not a surface normal.
SbVec3f PathNormal(const PathWaypoint& waypoint);

// The vertex arrays of a path, one vertex and one normal per waypoint.
struct PathGeometry
{
    std::vector<SbVec3f> vertices;
    std::vector<SbVec3f> normals;

    void Append(const PathWaypoint& waypoint);
    bool IsEmpty() const { return vertices.empty(); }
};

// The vertex arrays of the path of a code text, filled in one pass over the text. A cancel of the
// user's long work that reads it ends the pass early (the geometry then is not to be used).
PathGeometry PathGeometryOfCode(const QMap<int, QChar>& axisMap, QStringView code);

// A path's arrays as the scene reads them in place: its vertices and normals, and its segments as
// indices (i - 1, i, -1 for every point i after the first). Made away from the scene (for a long
// path, beside the window's events); the scene's fields then point into them, and they must live
// as long as the fields do.
struct PathArrays
{
    std::unique_ptr<SbVec3f[]> vertices;
    std::unique_ptr<SbVec3f[]> normals;
    std::unique_ptr<int32_t[]> indices;
    int points = 0;
    int indexCount = 0;
};

// The arrays of a geometry of at least one point that a Coin field can count (three indices a
// segment in an int).
PathArrays PathArraysOf(const PathGeometry& geometry);
