#include "DxfContourReader.h"

#include <dl_dxf.h>

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <exception>
#include <istream>

namespace {

constexpr double kPi = 3.141592653589793;
// Drawing units beyond this are no tool; it also keeps every point within single precision after
// the editor fits the contour to the tool's length.
constexpr double kMaxCoordinate = 1e9;
// However fine the step, an arc is never cut into more pieces than this.
constexpr int kMaxArcSamples = 1 << 16;

double radians(double degrees)
{
    return degrees / 180 * kPi;
}

SbVec3d arcPoint(const DL_ArcData& arc, double angle)
{
    return SbVec3d(arc.cx + arc.radius * std::cos(angle), arc.cy + arc.radius * std::sin(angle),
                   arc.cz);
}

bool usable(const SbVec3d& p)
{
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(p[i]) || std::fabs(p[i]) > kMaxCoordinate)
            return false;
    }
    return true;
}

// Consecutive points that are exactly equal become one; points that only meet all stay.
void dropRepeats(QVector<SbVec3d>& points)
{
    QVector<SbVec3d> kept;
    kept.reserve(points.size());
    for (const SbVec3d& p : points) {
        if (kept.isEmpty() || kept.last() != p)
            kept.append(p);
    }
    points.swap(kept);
}

} // namespace

QVector<SbVec3d> SampleArcPoints(const DL_ArcData& arc, double step)
{
    QVector<SbVec3d> points;
    const double start = radians(arc.angle1);
    const double end = radians(arc.angle2);
    // Stepping by index, not by adding up, so that a step too small to move a large angle still
    // comes to an end.
    // std::min keeps a NaN end, so that an arc without a readable end gives only that point.
    const double stop = std::min(end, start + 2 * kPi);
    if (step > 0 && std::isfinite(step)) {
        for (int i = 0; i < kMaxArcSamples; ++i) {
            const double angle = start + i * step;
            if (!(angle < stop))
                break;
            points.append(arcPoint(arc, angle));
        }
    }
    points.append(arcPoint(arc, end));
    return points;
}

bool LayerNumberOf(const std::string& layerName, int& number)
{
    std::size_t i = 0;
    while (i < layerName.size() && std::isspace(static_cast<unsigned char>(layerName[i])))
        ++i;
    bool negative = false;
    if (i < layerName.size() && (layerName[i] == '+' || layerName[i] == '-'))
        negative = layerName[i++] == '-';
    const std::size_t firstDigit = i;
    long long value = 0;
    for (; i < layerName.size() && std::isdigit(static_cast<unsigned char>(layerName[i])); ++i) {
        value = value * 10 + (layerName[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (i == firstDigit)
        return false;
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    number = static_cast<int>(value);
    return true;
}

// --- the adapter ---------------------------------------------------------------------------------

bool User_CreationAdapter::onLayer() const
{
    int number = 0;
    return LayerNumberOf(attributes.getLayer(), number) && number == LayerNumber;
}

void User_CreationAdapter::keep(Entity entity)
{
    if (!onLayer())
        return;
    if (Entities.size() >= kMaxEntities) {
        m_tooMany = true;
        return;
    }
    Entities.append(std::move(entity));
}

void User_CreationAdapter::addLine(const DL_LineData& data)
{
    keep(Entity{LineEntity, data});
}

void User_CreationAdapter::addArc(const DL_ArcData& data)
{
    keep(Entity{ArcEntity, data});
}

QVector<SbVec3d> User_CreationAdapter::GetEntityPoints(const Entity& entity) const
{
    if (entity.kind == LineEntity) {
        const DL_LineData& line = std::get<DL_LineData>(entity.data);
        return {SbVec3d(line.x1, line.y1, line.z1), SbVec3d(line.x2, line.y2, line.z2)};
    }
    if (entity.kind == ArcEntity)
        return SampleArcPoints(std::get<DL_ArcData>(entity.data), kArcStep);
    return {};
}

bool User_CreationAdapter::meet(const SbVec3d& a, const SbVec3d& b) const
{
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= Tolerance))
            return false;
    }
    return true;
}

QVector<User_CreationAdapter::Ends> User_CreationAdapter::entityEnds() const
{
    QVector<Ends> ends;
    ends.reserve(Entities.size());
    for (const Entity& entity : Entities) {
        const QVector<SbVec3d> points = GetEntityPoints(entity);
        // Entities of other kinds have no points and take part in no chain.
        const double nowhere = std::nan("");
        const SbVec3d none(nowhere, nowhere, nowhere);
        ends.append(points.isEmpty() ? Ends{none, none} : Ends{points.first(), points.last()});
    }
    return ends;
}

int User_CreationAdapter::FindStartEntity() const
{
    return findStart(entityEnds());
}

int User_CreationAdapter::findStart(const QVector<Ends>& ends) const
{
    const SbVec3d origin(0, 0, 0);
    for (int i = 0; i < ends.size(); ++i) {
        if (meet(ends[i].start, origin) && ends[i].end[0] > 1)
            return i;
    }
    return -1;
}

int User_CreationAdapter::findNext(const QVector<Ends>& ends, int current) const
{
    for (int i = 0; i < ends.size(); ++i) {
        if (i != current && meet(ends[i].start, ends[current].end))
            return i;
    }
    return -1;
}

int User_CreationAdapter::FindNextEntity(int current) const
{
    if (current < 0 || current >= Entities.size())
        return -1;
    return findNext(entityEnds(), current);
}

bool User_CreationAdapter::chain(QVector<SbVec3d>& points) const
{
    const QVector<Ends> ends = entityEnds();
    const int start = findStart(ends);
    if (start < 0)
        return false;
    const SbVec3d origin(0, 0, 0);
    QVector<bool> used(Entities.size(), false);
    used[start] = true;
    points = GetEntityPoints(Entities[start]);
    int current = start;
    for (;;) {
        const int next = findNext(ends, current);
        if (next < 0)
            break;
        // The search always takes the first match, so coming back to a used entity would go
        // round the same loop for ever: the profile does not close.
        if (used[next])
            return false;
        used[next] = true;
        points += GetEntityPoints(Entities[next]);
        current = next;
        if (meet(ends[next].end, origin))
            break;
    }
    return true;
}

QVector<SbVec3d> User_CreationAdapter::GetContour() const
{
    if (m_tooMany) {
        qWarning() << "DXF contour: more than" << kMaxEntities
                   << "lines and arcs on the contour layer, not read as a tool";
        return {};
    }
    QVector<SbVec3d> points;
    if (!chain(points))
        return {};
    dropRepeats(points);
    const SbVec3d origin(0, 0, 0);
    if (points.isEmpty() || !meet(points.first(), origin) || !meet(points.last(), points.first()))
        return {};
    for (SbVec3d& p : points) {
        if (!usable(p))
            return {};
        std::swap(p[1], p[2]);
    }
    return points;
}

// --- reading -------------------------------------------------------------------------------------

namespace {

template <typename Source> DxfContourResult readWith(Source& source)
{
    DxfContourResult result;
    User_CreationAdapter adapter;
    DL_Dxf dxf;
    try {
        result.opened = dxf.in(source, &adapter);
    } catch (const std::exception& error) {
        // dxflib throws on some malformed files; what was read so far is not trusted.
        qWarning() << "DXF contour: the drawing could not be read:" << error.what();
        result.opened = false;
        return result;
    }
    if (result.opened)
        result.contour = adapter.GetContour();
    return result;
}

} // namespace

DxfContourResult ReadDxfContour(const QString& path)
{
    const std::string file = QFile::encodeName(path).toStdString();
    return readWith(file);
}

DxfContourResult ReadDxfContour(std::istream& stream)
{
    return readWith(stream);
}
