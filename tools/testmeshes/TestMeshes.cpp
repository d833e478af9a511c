/*
 * Generates triangle meshes in memory, turns them into STL bytes and saves bytes to disk. Box and
 * WavyPlate build their faces from quads whose corner order alone decides which way a face looks.
 * No normals are stored: both STL writers compute them from that order, so a quad listed the wrong
 * way round would end up with an inward normal in the file.
 */
#include "TestMeshes.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TestMeshes {

namespace {

// The cross product of two edges points to the side from which the corners run counterclockwise. A
// triangle without area keeps a zero normal instead of being divided by zero.
Point normalOf(const Triangle& t)
{
    const Point u{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
    const Point v{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
    Point n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0)
        for (float& c : n)
            c /= length;
    return n;
}

// The corners must go round the quad in order, counterclockwise seen from outside. Both halves
// share the diagonal from a to c and keep that direction.
void addQuad(std::vector<Triangle>& out, const Point& a, const Point& b, const Point& c,
             const Point& d)
{
    out.push_back({a, b, c});
    out.push_back({a, c, d});
}

} // namespace

std::vector<Triangle> Box(const Point& lo, const Point& hi)
{
    // The digits stand for x, y and z, with 0 for the low corner and 1 for the high one. Each lo
    // value must be below its hi value for the faces to look outwards.
    const Point p000{lo[0], lo[1], lo[2]}, p100{hi[0], lo[1], lo[2]}, p110{hi[0], hi[1], lo[2]},
        p010{lo[0], hi[1], lo[2]}, p001{lo[0], lo[1], hi[2]}, p101{hi[0], lo[1], hi[2]},
        p111{hi[0], hi[1], hi[2]}, p011{lo[0], hi[1], hi[2]};
    std::vector<Triangle> out;
    addQuad(out, p000, p010, p110, p100); // bottom
    addQuad(out, p001, p101, p111, p011); // top
    addQuad(out, p000, p100, p101, p001); // front
    addQuad(out, p010, p011, p111, p110); // back
    addQuad(out, p000, p001, p011, p010); // left
    addQuad(out, p100, p110, p111, p101); // right
    return out;
}

std::vector<Triangle> WavyPlate(int triangles, float size)
{
    // The top grid carries almost all triangles; sides and bottom close the body.
    const int cells = std::max(1, int(std::sqrt(std::max(triangles, 2) / 2.0)));
    // The cell count is rounded down, but sides and bottom come on top: 20000 requested gives 100
    // cells a side and 20000 + 800 + 2 triangles.
    const float step = size / float(cells);
    auto height = [size](float x, float y) {
        // The height stays between 0.08 and 0.12 of the size, so the top never reaches the bottom
        // at zero.
        return size * 0.1f + size * 0.02f * std::sin(x * 0.05f) * std::cos(y * 0.07f);
    };
    std::vector<Triangle> out;
    out.reserve(std::size_t(cells) * cells * 2 + 8 * std::size_t(cells) + 2);
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            const float x0 = i * step, x1 = (i + 1) * step, y0 = j * step, y1 = (j + 1) * step;
            addQuad(out, {x0, y0, height(x0, y0)}, {x1, y0, height(x1, y0)},
                    {x1, y1, height(x1, y1)}, {x0, y1, height(x0, y1)});
        }
    }
    for (int i = 0; i < cells; ++i) {
        const float a = i * step, b = (i + 1) * step;
        // The sides take their upper edges from the same height function as the top. At y = size
        // and x = 0 the order of a and b is swapped so that these sides face outwards too.
        addQuad(out, {a, 0, 0}, {b, 0, 0}, {b, 0, height(b, 0)}, {a, 0, height(a, 0)});
        addQuad(out, {b, size, 0}, {a, size, 0}, {a, size, height(a, size)},
                {b, size, height(b, size)});
        addQuad(out, {0, b, 0}, {0, a, 0}, {0, a, height(0, a)}, {0, b, height(0, b)});
        addQuad(out, {size, a, 0}, {size, b, 0}, {size, b, height(size, b)},
                {size, a, height(size, a)});
    }
    addQuad(out, {0, 0, 0}, {0, size, 0}, {size, size, 0}, {size, 0, 0});
    return out;
}

QByteArray BinaryStl(const std::vector<Triangle>& triangles)
{
    // Must stay within 80 bytes and not begin with "solid", which many readers take as the mark of
    // an ASCII file.
    QByteArray bytes("binary STL written by the Corvanta mesh generator");
    bytes.append(QByteArray(80 - bytes.size(), '\0')); // the header is padded with zeros
    bytes.reserve(84 + 50 * int(triangles.size()));
    const uint32_t count = uint32_t(triangles.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    // One record is reused for all triangles: the normal at byte 0, the corners at 12, 24 and 36,
    // the attribute at 48.
    char record[50] = {};
    for (const Triangle& t : triangles) {
        const Point n = normalOf(t);
        std::memcpy(record, n.data(), 12);
        for (int k = 0; k < 3; ++k)
            std::memcpy(record + 12 + 12 * k, t[std::size_t(k)].data(), 12);
        bytes.append(record, 50); // the two attribute bytes stay zero
    }
    return bytes;
}

QByteArray AsciiStl(const std::vector<std::vector<Triangle>>& solids)
{
    QByteArray text;
    int part = 0;
    for (const auto& solid : solids) {
        const QByteArray name = "part" + QByteArray::number(part++);
        text += "solid " + name + "\n";
        for (const Triangle& t : solid) {
            const Point n = normalOf(t);
            // Numbers get the default six significant digits, so a coordinate of 1234.567 is
            // written as 1234.57.
            text += QStringLiteral("  facet normal %1 %2 %3\n    outer loop\n")
                        .arg(n[0]).arg(n[1]).arg(n[2]).toUtf8();
            for (const Point& p : t)
                text += QStringLiteral("      vertex %1 %2 %3\n")
                            .arg(p[0]).arg(p[1]).arg(p[2]).toUtf8();
            text += "    endloop\n  endfacet\n";
        }
        text += "endsolid " + name + "\n";
    }
    return text;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open skips the write, and comparing the sizes also reports a partial write as a
    // failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace TestMeshes
