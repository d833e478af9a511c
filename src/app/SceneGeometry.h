#pragma once
#include <Inventor/SbVec3f.h>

#include <QString>
#include <QVector>

class SoIndexedFaceSet;

// Mesh helpers shared by everything that turns a profile or a vertex list into a Coin3D shape
// (tools on spindles, the tool library's shape nodes, models). Plain functions without state.

namespace SharedMethods {

// A new indexed face set named name whose vertex property holds vertices in order and whose
// coordinate indices are indices in order (-1 ends a face). Returned unreferenced: the caller
// references it or hands it to a group.
SoIndexedFaceSet* CreateIndexedFaceSet(const QVector<SbVec3f>& vertices,
                                       const QVector<int>& indices, const QString& name);

} // namespace SharedMethods

// The solid of revolution of a half profile (x the radius, z the height) about the Z axis:
// 19 rings per profile point (0 to 360 degrees in steps of 20, the last ring vertex equal to the
// first), two triangles per ring step between neighbouring points (each followed by -1), and the
// whole shrunk by 1 % about its centroid so that it never touches what it is modelled against.
// Both outputs are emptied first.
void CreateRevolvedMesh(const QVector<SbVec3f>& profile, QVector<SbVec3f>& vertices,
                        QVector<int>& coordIndex);
