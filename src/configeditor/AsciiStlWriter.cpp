#include "AsciiStlWriter.h"

#include "AtomicFile.h"
#include "SharedGeometry.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QVector3D>
#include <QVector>

#include <limits>

namespace {

qint64 s_largestFile = SharedMethods::kMaxMeshFileBytes;

// Calls take(token) for every token of the text: trimmed, then split at every single blank,
// empty tokens kept. The tokens are views of the text: a mesh of ten million triangles would
// take gigabytes as a list of texts.
template <typename Take> void forEachToken(const QString& text, Take take)
{
    const QStringRef all = QStringRef(&text).trimmed();
    int start = 0;
    for (;;) {
        const int blank = all.indexOf(QLatin1Char(' '), start);
        take(all.mid(start, blank < 0 ? -1 : blank - start));
        if (blank < 0)
            return;
        start = blank + 1;
    }
}

QByteArray number(float value)
{
    // Adding 0 turns a negative zero (a normal's component of a reversed facet) into 0.
    return QByteArray::number(static_cast<double>(value + 0.0f), 'g', 6);
}

QByteArray vectorText(const QVector3D& v)
{
    return number(v.x()) + ' ' + number(v.y()) + ' ' + number(v.z());
}

struct Mesh
{
    QVector<float> coordinates;
    QVector<int> indices;

    int vertexCount() const { return coordinates.size() / 3; }
    bool holds(int vertex) const { return vertex >= 0 && vertex < vertexCount(); }
    QVector3D vertex(int k) const
    {
        return QVector3D(coordinates[3 * k], coordinates[3 * k + 1], coordinates[3 * k + 2]);
    }
};

Mesh readMesh(const QString& vertices, const QString& triangles)
{
    Mesh mesh;
    // 0 for a token that is not a number.
    forEachToken(vertices,
                 [&mesh](const QStringRef& token) { mesh.coordinates << token.toFloat(); });
    forEachToken(triangles,
                 [&mesh](const QStringRef& token) { mesh.indices << token.toInt(nullptr, 10); });
    return mesh;
}

void appendFacet(QByteArray& out, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    out += "  facet normal " + vectorText(QVector3D::normal(b - a, c - a)) + '\n';
    out += "    outer loop\n";
    for (const QVector3D& v : {a, b, c})
        out += "      vertex " + vectorText(v) + '\n';
    out += "    endloop\n";
    out += "  endfacet\n";
}

// The file's text, or false as soon as it would pass limit bytes.
bool whole(const Mesh& mesh, int t)
{
    return mesh.holds(mesh.indices[t]) && mesh.holds(mesh.indices[t + 1]) &&
           mesh.holds(mesh.indices[t + 2]);
}

bool stlText(const QString& vertices, const QString& triangles, qint64 limit, QByteArray& out)
{
    const Mesh mesh = readMesh(vertices, triangles);
    // The shortest a facet's text can be ("0" for every number): a mesh that cannot fit is
    // refused before any of its text is made.
    constexpr qint64 kShortestFacet = 116;
    qint64 facets = 0;
    for (int t = 0; t + 2 < mesh.indices.size(); t += 3)
        facets += whole(mesh, t) ? 1 : 0;
    out.clear();
    if (facets * kShortestFacet > limit)
        return false;
    out = "solid MySTL\n";
    const QByteArray end = "endsolid MySTL\n";
    for (int t = 0; t + 2 < mesh.indices.size(); t += 3) {
        if (!whole(mesh, t))
            continue;
        appendFacet(out, mesh.vertex(mesh.indices[t]), mesh.vertex(mesh.indices[t + 1]),
                    mesh.vertex(mesh.indices[t + 2]));
        if (out.size() + end.size() > limit) {
            out.clear();
            return false;
        }
    }
    out += end;
    return true;
}

} // namespace

QByteArray AsciiStlText(const QString& vertices, const QString& triangles)
{
    QByteArray out;
    stlText(vertices, triangles, std::numeric_limits<int>::max(), out);
    return out;
}

bool WriteAsciiStl(const QString& vertices, const QString& triangles, const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    QString error;
    QByteArray text;
    // A link in the folder's place would send every mesh to wherever it points.
    if (QFileInfo(folder).isSymLink())
        error = QStringLiteral("its folder %1 is a link, which is not written through").arg(folder);
    else if (!stlText(vertices, triangles, s_largestFile, text))
        error = QStringLiteral("the mesh makes a file of more than %1 bytes, larger than the "
                               "program reads back as a model")
                    .arg(s_largestFile);
    else if (QDir().mkpath(folder) && AtomicFile::Write(path, text, &error))
        return true;
    qWarning().noquote() << QStringLiteral("Could not write the STL file %1: %2").arg(path, error);
    return false;
}

void SetLargestStlFileForTesting(qint64 bytes)
{
    s_largestFile = bytes > 0 ? bytes : SharedMethods::kMaxMeshFileBytes;
}
