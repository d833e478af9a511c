#pragma once
#include <Inventor/SbLinear.h>

#include <QVector>

// Where the paths the program makes for an item stand in its user coordinate system.
namespace ItemPlacement {

// Moves points of the item's own frame into the user coordinate system: p * rotation +
// translation + offset * rotation (row vectors, the scene graph's convention): the offset shifts
// the path within the turned plane, the translation in the coordinate system.
inline void Place(QVector<SbVec3f>& points, const SbMatrix& rotation, const SbVec3f& translation,
                  const SbVec3f& offset)
{
    SbVec3f turnedOffset;
    rotation.multVecMatrix(offset, turnedOffset);
    for (SbVec3f& point : points) {
        SbVec3f turned;
        rotation.multVecMatrix(point, turned);
        point = turned + translation + turnedOffset;
    }
}

} // namespace ItemPlacement
