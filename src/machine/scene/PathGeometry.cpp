/*
 * Turns the axis values of a code text into arrays for drawing a polyline. PathWaypointReader
 * pulls one row at a time and sorts it into a five-place waypoint, PathGeometryOfCode collects the
 * waypoints as vertices and normals, and PathArraysOf copies them into fixed arrays and adds the
 * segment indices. Vertices and normals are appended in pairs, so both have the same length.
 */
#include "PathGeometry.h"

#include "LongWork.h"

#include <algorithm>

namespace {

constexpr int kWaypointSize = int(PathWaypoint().size());

bool isWaypointAxis(int id)
{
    // Ids 1 to 5 go to places 0 to 4 of the waypoint.
    return id >= 1 && id <= kWaypointSize;
}

QStringList waypointNames(const QMap<int, QChar>& axisMap)
{
    QStringList names;
    for (auto it = axisMap.cbegin(); it != axisMap.cend(); ++it)
        if (isWaypointAxis(it.key()))
            names.append(QString(it.value()));
    return names;
}

} // namespace

PathWaypointReader::PathWaypointReader(const QMap<int, QChar>& axisMap, QStringView code)
    : PathWaypointReader(axisMap, code, waypointNames(axisMap))
{
}

PathWaypointReader::PathWaypointReader(const QMap<int, QChar>& axisMap, QStringView code,
                                       const QStringList& names)
    : m_rows(names, code)
{
    // Walks the map in the same order and with the same filter as waypointNames, so column i of a
    // row belongs to m_places[i]. Change both together.
    for (auto it = axisMap.cbegin(); it != axisMap.cend(); ++it)
        if (isWaypointAxis(it.key()))
            m_places.push_back(std::size_t(it.key() - 1));
}

bool PathWaypointReader::Next()
{
    if (!m_rows.Next())
        return false;
    const std::vector<double>& row = m_rows.Row();
    // With axes of id 1, 3 and 5, the row 10, 5, 90 becomes the waypoint 10, 0, 5, 0, 90. Places
    // without an axis keep their initial 0.
    for (std::size_t i = 0; i < m_places.size(); ++i)
        m_waypoint[m_places[i]] = row[i];
    return true;
}

SbVec3f PathVertex(const PathWaypoint& waypoint)
{
    return SbVec3f(float(waypoint[0]), float(waypoint[1]), float(waypoint[2]));
}

SbVec3f PathNormal(const PathWaypoint& waypoint)
{
    return SbVec3f(float(waypoint[4]), 0.0f, float(waypoint[3]));
}

void PathGeometry::Append(const PathWaypoint& waypoint)
{
    vertices.push_back(PathVertex(waypoint));
    normals.push_back(PathNormal(waypoint));
}

PathGeometry PathGeometryOfCode(const QMap<int, QChar>& axisMap, QStringView code)
{
    PathGeometry geometry;
    PathWaypointReader reader(axisMap, code);
    // Reserving for the upper bound up front avoids moving the arrays while they grow.
    const std::size_t bound = reader.RemainingBound();
    geometry.vertices.reserve(bound);
    geometry.normals.reserve(bound);
    // How many waypoints are read between two looks at the user's cancel.
    constexpr std::size_t kCheckEvery = 8192;
    // Counting from 1 puts the first look at the cancel at waypoint 8192 rather than at the very
    // first one.
    for (std::size_t read = 1; reader.Next(); ++read) {
        if (read % kCheckEvery == 0 && LongWork::StopRequested())
            return geometry;
        geometry.Append(reader.Waypoint());
    }
    return geometry;
}

PathArrays PathArraysOf(const PathGeometry& geometry)
{
    PathArrays arrays;
    arrays.points = int(geometry.vertices.size());
    // Three points give six indices: 0, 1, -1, 1, 2, -1. A single point has no segment, and the
    // test keeps the count from going negative when there is no point.
    arrays.indexCount = arrays.points > 1 ? 3 * (arrays.points - 1) : 0;
    arrays.vertices.reset(new SbVec3f[std::size_t(arrays.points)]);
    arrays.normals.reset(new SbVec3f[std::size_t(arrays.points)]);
    std::copy(geometry.vertices.begin(), geometry.vertices.end(), arrays.vertices.get());
    std::copy(geometry.normals.begin(), geometry.normals.end(), arrays.normals.get());
    arrays.indices.reset(new int32_t[std::size_t(arrays.indexCount)]);
    int32_t* index = arrays.indices.get();
    for (int32_t i = 1; i < arrays.points; ++i) {
        *index++ = i - 1;
        *index++ = i;
        *index++ = -1;
    }
    return arrays;
}
