#include "AsciiStlWriter.h"

#include "AtomicFile.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QVector3D>
#include <QVector>

namespace {

QStringList tokens(const QString& text)
{
    return text.trimmed().split(QLatin1Char(' '));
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
    for (const QString& token : tokens(vertices))
        mesh.coordinates << token.toFloat(); // 0 when it is not a number
    for (const QString& token : tokens(triangles))
        mesh.indices << token.toInt(nullptr, 10);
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

} // namespace

QByteArray AsciiStlText(const QString& vertices, const QString& triangles)
{
    const Mesh mesh = readMesh(vertices, triangles);
    QByteArray out = "solid MySTL\n";
    for (int t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const int a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (!mesh.holds(a) || !mesh.holds(b) || !mesh.holds(c))
            continue;
        appendFacet(out, mesh.vertex(a), mesh.vertex(b), mesh.vertex(c));
    }
    out += "endsolid MySTL\n";
    return out;
}

bool WriteAsciiStl(const QString& vertices, const QString& triangles, const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    QString error;
    // A link in the folder's place would send every mesh to wherever it points.
    if (QFileInfo(folder).isSymLink())
        error = QStringLiteral("its folder %1 is a link, which is not written through").arg(folder);
    else if (QDir().mkpath(folder) &&
             AtomicFile::Write(path, AsciiStlText(vertices, triangles), &error))
        return true;
    qWarning().noquote() << QStringLiteral("Could not write the STL file %1: %2").arg(path, error);
    return false;
}
