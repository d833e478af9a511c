#pragma once
#include <Inventor/SbColor.h>
#include <Inventor/SbLinear.h>

#include <QString>
#include <QVector>

#include <vector>

class SoSeparator;

// The solid symbols of the tool-path display: cylinders of a drill item's hole and the two prisms
// of a slot or tenon. Each function returns a new separator without reference (the caller's
// group takes it).
namespace PathSymbols {

// A separator of the name holding the colour (diffuse), a translation and a cylinder of the radius
// and height (the cylinder's axis is its local Y axis).
SoSeparator* MakeCylinder(const char* name, float radius, float height, const SbVec3f& translation,
                          const SbColor& colour);

// Where a hole symbol stands: first a quarter turn about X (the cylinders' Y axis becomes Z), then
// the item's rotation, then the translation by the item's translation plus its offset turned by
// the rotation (row vectors, the scene graph's convention).
SbMatrix HolePlacement(const SbMatrix& rotation, const SbVec3f& translation, const SbVec3f& offset);

// A pecked or milled hole: the safety cylinder above the entry point ("saftySep") and the hole
// below it ("drillSep"), after the placement.
SoSeparator* MakeDrillSymbol(const QString& name, float radius, float safeZ, float depth,
                             const SbColor& safetyColour, const SbColor& drillColour,
                             const SbMatrix& placement);

// A counterbored hole: the safety cylinder and the head of the head's radius ("saftySep" green,
// "sinkingSep" yellow), the hole below the head ("drillSep" red), after the placement.
SoSeparator* MakeSinkingDrillSymbol(const QString& name, float radius, float safeZ, float depth,
                                    float sinkingRadius, float sinkingDepth,
                                    const SbMatrix& placement);

// A polygon extruded by height along direction: vertices 0 .. n-1 the points, n .. 2n-1 the
// points moved; triangles (three indices and -1 each) for the bottom fan, the top fan and the
// sides.
struct Extrusion
{
    std::vector<SbVec3f> vertices;
    std::vector<int32_t> faces;
};
Extrusion ExtrudePolygon(const QVector<SbVec3f>& points, float height, const SbVec3f& direction);

// A rounded rectangle (the outline RoundedRectangle makes: one flat turn from angle 0) extruded
// by height along direction, in the colour, placed by rotation and then the translation plus the
// offset turned by the rotation; a separator named "roundedEdgeRectSep".
SoSeparator* MakeRoundedRectPrism(float length, float width, float height, float corner,
                                  const SbVec3f& translation, const SbVec3f& offset,
                                  const SbColor& colour, const SbMatrix& rotation,
                                  const SbVec3f& direction);

} // namespace PathSymbols
