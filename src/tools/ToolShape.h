#pragma once
#include <Inventor/SbVec3f.h>

#include <QString>
#include <QVector>

class SoIndexedFaceSet;

// The solid of a revolved tool, as the tool library shows it: plain mesh functions without state.
namespace ToolShape {

// The solid of revolution of a half profile (x the radius, z the height) about the Z axis: 19
// rings per profile point (0 to 360 degrees in steps of 20, the last ring vertex equal to the
// first), two triangles per ring step between neighbouring points (each followed by -1), and the
// whole shrunk by 1 % about its centroid so that a tool never touches the holder it sits in. Both
// outputs are emptied first.
void Revolve(const QVector<SbVec3f>& profile, QVector<SbVec3f>& vertices, QVector<int>& coordIndex);

// A new indexed face set named name whose own vertex property holds vertices in order and whose
// coordinate indices are indices in order (-1 ends a face). Returned unreferenced: the caller
// references it or hands it to a group.
SoIndexedFaceSet* FaceSet(const QVector<SbVec3f>& vertices, const QVector<int>& indices,
                          const QString& name);

} // namespace ToolShape
