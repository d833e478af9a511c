#pragma once
#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

// Small mesh generator for test fixtures and benchmarks: boxes and finely tessellated plates,
// written as binary or ASCII STL.
namespace TestMeshes {

using Point = std::array<float, 3>;
using Triangle = std::array<Point, 3>;

// The 12 triangles of an axis-aligned box between two corners, facing outwards.
std::vector<Triangle> Box(const Point& minCorner, const Point& maxCorner);

// A closed slab of about `triangles` triangles: a box whose top face is a wavy grid.
std::vector<Triangle> WavyPlate(int triangles, float size);

// Binary STL (80-byte header, count, 50 bytes per triangle).
QByteArray BinaryStl(const std::vector<Triangle>& triangles);

// ASCII STL with one "solid" block per part, in order.
QByteArray AsciiStl(const std::vector<std::vector<Triangle>>& solids);

// Writes bytes to a file; false when it cannot be written.
bool WriteFile(const QString& path, const QByteArray& bytes);

} // namespace TestMeshes
