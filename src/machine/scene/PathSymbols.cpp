/*
 * Builds small scene graphs for holes, slots and tenons. The hole symbols start from placedGroup,
 * whose matrix acts on all the cylinders added after it; the caller makes that matrix with
 * HolePlacement. The prism works out its own placement and gets its mesh from ExtrudePolygon. Coin
 * visits children in order, so in each group the material and transform must come before the shape
 * they affect.
 */
#include "PathSymbols.h"

#include "RoundedRectangle.h"

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTranslation.h>

namespace PathSymbols {

namespace {

SbMatrix placementMatrix(const SbMatrix& rotation, const SbVec3f& translation,
                         const SbVec3f& offset)
{
    SbVec3f turnedOffset;
    // The offset is given within the tilted plane, so it has to be turned before it joins the
    // translation. With a quarter turn about Z, translation (100, 0, 0) and offset (10, 0, 0), the
    // origin lands at (100, 10, 0).
    rotation.multVecMatrix(offset, turnedOffset);
    SbMatrix shift;
    shift.setTranslate(translation + turnedOffset);
    SbMatrix matrix = rotation;
    // multRight applies the shift after the rotation; the other order would turn the translation
    // as well.
    matrix.multRight(shift);
    return matrix;
}

SoSeparator* placedGroup(const QString& name, const SbMatrix& placement)
{
    auto* group = new SoSeparator;
    group->setName(SbName(name.toUtf8().constData()));
    auto* transform = new SoMatrixTransform;
    transform->matrix = placement;
    group->addChild(transform);
    return group;
}

} // namespace

SoSeparator* MakeCylinder(const char* name, float radius, float height, const SbVec3f& translation,
                          const SbColor& colour)
{
    // A separator restores the state when it is left, so this colour and move do not reach the
    // next cylinder in the parent group.
    auto* group = new SoSeparator;
    group->setName(name);
    auto* material = new SoMaterial;
    material->diffuseColor = colour;
    auto* move = new SoTranslation;
    move->translation = translation;
    auto* cylinder = new SoCylinder;
    cylinder->radius = radius;
    cylinder->height = height;
    group->addChild(material);
    group->addChild(move);
    group->addChild(cylinder);
    return group;
}

SbMatrix HolePlacement(const SbMatrix& rotation, const SbVec3f& translation, const SbVec3f& offset)
{
    SbMatrix matrix;
    matrix.setRotate(SbRotation(SbVec3f(1, 0, 0), 1.5707964f));
    // The quarter turn has to come first: it acts on the cylinders' own axes, before the item's
    // tilt.
    matrix.multRight(placementMatrix(rotation, translation, offset));
    return matrix;
}

SoSeparator* MakeDrillSymbol(const QString& name, float radius, float safeZ, float depth,
                             const SbColor& safetyColour, const SbColor& drillColour,
                             const SbMatrix& placement)
{
    SoSeparator* group = placedGroup(name, placement);
    // A Coin cylinder is centred on its origin, so half its height moves one end to the entry
    // point. With safeZ 20 and depth 30, the two cover 0 to 20 and -30 to 0 along local Y.
    group->addChild(
        MakeCylinder("saftySep", radius, safeZ, SbVec3f(0, safeZ / 2, 0), safetyColour));
    group->addChild(
        MakeCylinder("drillSep", radius, depth, SbVec3f(0, -depth / 2, 0), drillColour));
    return group;
}

SoSeparator* MakeSinkingDrillSymbol(const QString& name, float radius, float safeZ, float depth,
                                    float sinkingRadius, float sinkingDepth,
                                    const SbMatrix& placement)
{
    SoSeparator* group = placedGroup(name, placement);
    group->addChild(
        MakeCylinder("saftySep", sinkingRadius, safeZ, SbVec3f(0, safeZ / 2, 0), SbColor(0, 1, 0)));
    group->addChild(MakeCylinder("sinkingSep", sinkingRadius, sinkingDepth,
                                 SbVec3f(0, -sinkingDepth / 2, 0), SbColor(1, 1, 0)));
    // The hole starts where the head ends, so depth counts from the bottom of the head. With depth
    // 30 and sinkingDepth 5 the centre is at -20 and the cylinder runs from -5 to -35.
    group->addChild(MakeCylinder("drillSep", radius, depth,
                                 SbVec3f(0, -depth / 2 - sinkingDepth, 0), SbColor(1, 0, 0)));
    return group;
}

Extrusion ExtrudePolygon(const QVector<SbVec3f>& points, float height, const SbVec3f& direction)
{
    Extrusion extrusion;
    const int n = points.size();
    extrusion.vertices.reserve(std::size_t(2 * n));
    for (const SbVec3f& point : points)
        extrusion.vertices.push_back(point);
    for (const SbVec3f& point : points)
        extrusion.vertices.push_back(point + direction * height);
    const auto triangle = [&extrusion](int a, int b, int c) {
        extrusion.faces.insert(extrusion.faces.end(), {a, b, c, -1});
    };
    // A fan from point 0 fills the outline correctly when it is convex. Four points give the
    // triangles 0, 1, 2 and 0, 2, 3; fewer than three give none.
    for (int i = 2; i <= n - 1; ++i)
        triangle(0, i - 1, i);
    // The top uses the opposite index order, so the two caps face opposite ways: for four points,
    // 4, 6, 5 and 4, 7, 6.
    for (int i = 0; i <= n - 3; ++i)
        triangle(n, n + i + 2, n + i + 1);
    for (int i = 0; i < n; ++i) {
        // The modulo closes the outline: with four points, the last side joins point 3 to point 0
        // through the triangles 3, 0, 7 and 0, 4, 7.
        const int g = (i + 1) % n;
        triangle(i, g, n + i);
        triangle(g, n + g, n + i);
    }
    return extrusion;
}

SoSeparator* MakeRoundedRectPrism(float length, float width, float height, float corner,
                                  const SbVec3f& translation, const SbVec3f& offset,
                                  const SbColor& colour, const SbMatrix& rotation,
                                  const SbVec3f& direction)
{
    const QVector<SbVec3f> outline =
        RoundedRectangle::SpiralPoints(0, length, width, corner, 0, 1, false);
    const Extrusion extrusion = ExtrudePolygon(outline, height, direction);

    auto* group = new SoSeparator;
    group->setName("roundedEdgeRectSep");
    auto* material = new SoMaterial;
    material->ambientColor = colour;
    material->diffuseColor = colour;
    // The emissive part shows the colour even where no light falls on the prism.
    material->emissiveColor = colour;
    material->specularColor.setValue(0.2f, 0.2f, 0.2f);
    material->shininess = 0.2f;
    auto* transform = new SoMatrixTransform;
    // Unlike a hole symbol, the prism gets no quarter turn; its outline and direction are already
    // in the item's own axes.
    transform->matrix = placementMatrix(rotation, translation, offset);
    auto* coordinates = new SoCoordinate3;
    // setValues copies the data into the field, so the local extrusion may go when the function
    // returns.
    coordinates->point.setValues(0, int(extrusion.vertices.size()), extrusion.vertices.data());
    auto* faces = new SoIndexedFaceSet;
    faces->coordIndex.setValues(0, int(extrusion.faces.size()), extrusion.faces.data());
    group->addChild(material);
    group->addChild(transform);
    group->addChild(coordinates);
    group->addChild(faces);
    return group;
}

} // namespace PathSymbols
