#include "DxfContourReader.h"

#include "BoundedFile.h"
#include "LongWork.h"

#include <dl_dxf.h>

#include <QDebug>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <istream>
#include <iterator>
#include <numeric>
#include <streambuf>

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

namespace {

// Twice the signed area of the triangle a, b, c in the drawing's plane: which side of a-b c lies.
double turn(const SbVec3d& a, const SbVec3d& b, const SbVec3d& c)
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

bool within(double value, double a, double b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

// Whether the edges a-b and c-d have a point in common (a crossing, a touch, an overlap).
bool edgesMeet(const SbVec3d& a, const SbVec3d& b, const SbVec3d& c, const SbVec3d& d)
{
    const double t1 = turn(a, b, c), t2 = turn(a, b, d), t3 = turn(c, d, a), t4 = turn(c, d, b);
    if (((t1 > 0 && t2 < 0) || (t1 < 0 && t2 > 0)) && ((t3 > 0 && t4 < 0) || (t3 < 0 && t4 > 0)))
        return true;
    const auto onEdge = [](const SbVec3d& p, const SbVec3d& q, const SbVec3d& r, double t) {
        return t == 0 && within(r[0], p[0], q[0]) && within(r[1], p[1], q[1]);
    };
    return onEdge(a, b, c, t1) || onEdge(a, b, d, t2) || onEdge(c, d, a, t3) || onEdge(c, d, b, t4);
}

} // namespace

QString User_CreationAdapter::profileProblem(const QVector<SbVec3d>& points) const
{
    // The corners of the closed profile: points that meet the corner before are one corner, and
    // the last point is the first.
    QVector<SbVec3d> corners;
    for (const SbVec3d& p : points)
        if (corners.isEmpty() || !meet(p, corners.last()))
            corners.append(p);
    if (corners.size() > 1 && meet(corners.last(), corners.first()))
        corners.removeLast();
    for (const SbVec3d& p : qAsConst(corners))
        if (p[0] < -Tolerance)
            return QStringLiteral("it reaches %1 beyond the tool axis").arg(-p[0]);
    if (corners.size() > kMaxContourPoints)
        return QStringLiteral("it has %1 points, more than a tool profile has").arg(corners.size());
    const int n = corners.size();
    // Edge i runs from corner i to the next; edges are taken in the order of their left ends,
    // and each is compared only with those that begin before it ends.
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    const auto left = [&corners, n](int i) {
        return std::min(corners[i][0], corners[(i + 1) % n][0]);
    };
    const auto right = [&corners, n](int i) {
        return std::max(corners[i][0], corners[(i + 1) % n][0]);
    };
    std::sort(order.begin(), order.end(), [&left](int a, int b) { return left(a) < left(b); });
    for (int k = 0; k < n; ++k) {
        const int i = order[k];
        for (int m = k + 1; m < n && left(order[m]) <= right(i); ++m) {
            const int j = order[m];
            if (std::abs(i - j) == 1 || std::abs(i - j) == n - 1)
                continue; // neighbours share their corner
            if (edgesMeet(corners[i], corners[(i + 1) % n], corners[j], corners[(j + 1) % n]))
                return QStringLiteral("its edges from (%1, %2) and from (%3, %4) cross")
                    .arg(corners[i][0])
                    .arg(corners[i][1])
                    .arg(corners[j][0])
                    .arg(corners[j][1]);
        }
    }
    return QString();
}

QVector<SbVec3d> User_CreationAdapter::GetContour(QString* problem) const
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
    for (const SbVec3d& p : qAsConst(points))
        if (!usable(p))
            return {};
    const QString refusal = profileProblem(points);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << "DXF contour: the closed profile is no tool:" << refusal;
        if (problem)
            *problem = refusal;
        return {};
    }
    for (SbVec3d& p : points)
        std::swap(p[1], p[2]);
    return points;
}

// --- reading -------------------------------------------------------------------------------------

DxfTextProblem CheckDxfText(const std::string& text)
{
    DxfTextProblem problem;
    qint64 line = 1;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        if (std::memchr(text.data() + lineStart, '\0', lineEnd - lineStart)) {
            problem.line = line;
            problem.reason = QStringLiteral("holds a NUL byte, which no DXF text holds");
            return problem;
        }
        if (lineEnd - lineStart > kLongestDxfLine) {
            problem.line = line;
            problem.reason =
                QStringLiteral("has %1 characters, more than the %2 a DXF reader takes")
                    .arg(lineEnd - lineStart)
                    .arg(kLongestDxfLine);
            return problem;
        }
        lineStart = lineEnd + 1;
        ++line;
    }
    return problem;
}

namespace {

// The text handed to dxflib a slice at a time: at each slice the share read is reported and a
// cancel of the user ends the text there, so that a large drawing stops soon.
class WatchedText : public std::streambuf
{
public:
    explicit WatchedText(std::string& text) : m_text(text) {}
    bool Stopped() const { return m_stopped; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (m_next >= m_text.size())
            return traits_type::eof();
        if (LongWork::StopRequested()) {
            m_stopped = true;
            return traits_type::eof();
        }
        LongWork::Report(double(m_next) / double(m_text.size()));
        char* begin = m_text.data() + m_next;
        const std::size_t length = std::min(kSlice, m_text.size() - m_next);
        setg(begin, begin, begin + length);
        m_next += length;
        return traits_type::to_int_type(*gptr());
    }

private:
    static constexpr std::size_t kSlice = 64 * 1024;
    std::string& m_text;
    std::size_t m_next = 0;
    bool m_stopped = false;
};

DxfContourResult readText(std::string& text)
{
    DxfContourResult result;
    result.opened = true;
    result.textProblem = CheckDxfText(text);
    if (result.textProblem.line > 0) {
        qWarning().noquote() << "DXF contour: the drawing is not read: line"
                             << result.textProblem.line << result.textProblem.reason;
        return result;
    }
    User_CreationAdapter adapter;
    DL_Dxf dxf;
    WatchedText source(text);
    std::istream stream(&source);
    try {
        result.opened = dxf.in(stream, &adapter);
    } catch (const std::exception& error) {
        // dxflib throws on some malformed files; what was read so far is not trusted.
        qWarning() << "DXF contour: the drawing could not be read:" << error.what();
        result.opened = false;
        return result;
    }
    if (source.Stopped()) {
        result.cancelled = true;
        return result;
    }
    if (result.opened)
        result.contour = adapter.GetContour(&result.problem);
    return result;
}

} // namespace

DxfContourResult ReadDxfContour(const QString& path)
{
    // As every outside file: a regular file only (dxflib waited for ever on a pipe and read
    // /dev/zero without end on the window's thread), no larger than a drawing of a tool can be.
    QByteArray content;
    switch (BoundedFile::Read(path, BoundedFile::Kind::Drawing, &content)) {
    case BoundedFile::Status::CannotOpen:
        qWarning().noquote() << "DXF contour: the file cannot be read (missing, unreadable or no "
                                "regular file):"
                             << path;
        return {};
    case BoundedFile::Status::TooLarge: {
        qWarning().noquote() << BoundedFile::TooLargeLogText(path, BoundedFile::Kind::Drawing);
        DxfContourResult result;
        result.tooLarge = true;
        return result;
    }
    case BoundedFile::Status::Read:
        break;
    }
    std::string text = content.toStdString();
    content.clear();
    return readText(text);
}

DxfContourResult ReadDxfContour(std::istream& stream)
{
    std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return readText(text);
}
