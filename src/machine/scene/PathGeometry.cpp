#include "PathGeometry.h"

#include "AxisValueRows.h"

#include <QStringList>

void ForEachPathWaypoint(const QMap<int, QChar>& axisMap, QStringView code,
                         const std::function<void(const PathWaypoint&)>& take)
{
    QStringList names;
    std::vector<int> places;
    for (auto it = axisMap.cbegin(); it != axisMap.cend(); ++it) {
        if (it.key() < 1 || it.key() > int(PathWaypoint().size()))
            continue;
        names.append(QString(it.value()));
        places.push_back(it.key() - 1);
    }
    AxisValueRows rows(names, code);
    PathWaypoint waypoint{};
    while (rows.Next()) {
        const std::vector<double>& row = rows.Row();
        for (std::size_t i = 0; i < places.size(); ++i)
            waypoint[std::size_t(places[i])] = row[i];
        take(waypoint);
    }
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
    const std::size_t bound = std::size_t(code.count(QLatin1Char('\n'))) + 1;
    geometry.vertices.reserve(bound);
    geometry.normals.reserve(bound);
    ForEachPathWaypoint(axisMap, code,
                        [&geometry](const PathWaypoint& waypoint) { geometry.Append(waypoint); });
    return geometry;
}
