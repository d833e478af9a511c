/*
 * Turns a half profile into a closed-ring triangle mesh and packs such a mesh into an Open
 * Inventor node. Revolve fills plain vertex and index arrays, and FaceSet copies arrays of that
 * layout into a new face set. Neither keeps state, so they meet only through the layout: one ring
 * of vertices after another, and triangles that each end in -1.
 */
#include "ToolShape.h"

#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <cmath>

namespace ToolShape {

namespace {

constexpr int kRingSteps = 18; // 20-degree steps; a ring has kRingSteps + 1 vertices
constexpr int kRingSize = kRingSteps + 1;

void appendTriangle(QVector<int>& coordIndex, int a, int b, int c)
{
    coordIndex << a << b << c << -1;
}

} // namespace

void Revolve(const QVector<SbVec3f>& profile, QVector<SbVec3f>& vertices, QVector<int>& coordIndex)
{
    vertices.clear();
    coordIndex.clear();
    vertices.reserve(profile.size() * kRingSize);
    for (const SbVec3f& p : profile) {
        for (int step = 0; step <= kRingSteps; ++step) {
            const double angle = step * 20.0 * M_PI / 180.0;
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            vertices.append(SbVec3f(float(c * p[0] - s * p[1]), float(c * p[1] + s * p[0]), p[2]));
        }
    }
    for (int i = 1; i < profile.size(); ++i) {
        const int previous = (i - 1) * kRingSize;
        const int current = i * kRingSize;
        for (int k = 1; k <= kRingSteps; ++k) {
            // The two triangles split one quad of the wall along a shared diagonal. For i = 1 and
            // k = 1 the rings start at 0 and 19, which gives 0, 19, 1 and 1, 19, 20.
            appendTriangle(coordIndex, previous + k - 1, current + k - 1, previous + k);
            appendTriangle(coordIndex, previous + k, current + k - 1, current + k);
        }
    }
    // An empty profile leaves no vertices, and the mean below would divide by zero.
    if (vertices.isEmpty())
        return;
    SbVec3f centroid(0, 0, 0);
    for (const SbVec3f& v : vertices)
        centroid += v;
    centroid /= float(vertices.size());
    for (SbVec3f& v : vertices)
        v = centroid + 0.99f * (v - centroid);
}

SoIndexedFaceSet* FaceSet(const QVector<SbVec3f>& vertices, const QVector<int>& indices,
                          const QString& name)
{
    auto* faceSet = new SoIndexedFaceSet;
    faceSet->setName(SbName(name.toUtf8().constData()));
    auto* property = new SoVertexProperty;
    // The array gets its full size first, because startEditing returns a pointer into it that the
    // loop fills by index.
    property->vertex.setNum(vertices.size());
    SbVec3f* points = property->vertex.startEditing();
    for (int i = 0; i < vertices.size(); ++i)
        points[i] = vertices[i];
    property->vertex.finishEditing();
    faceSet->vertexProperty = property;
    faceSet->coordIndex.setNum(indices.size());
    int32_t* coordinates = faceSet->coordIndex.startEditing();
    for (int i = 0; i < indices.size(); ++i)
        coordinates[i] = indices[i];
    faceSet->coordIndex.finishEditing();
    return faceSet;
}

} // namespace ToolShape
