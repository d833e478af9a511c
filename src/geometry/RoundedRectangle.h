#pragma once
#include <Inventor/SbVec3f.h>

#include <QVector>

// The outline of a rectangle with rounded corners, centred at the origin of its own frame (X
// along the length, Y along the width, Z up), and the spiral that ramps down along it. Used by
// the rectangular spiral items for their tenon and slot paths and by the tool-path display for
// the outline of their symbols. Single precision throughout, like the paths made from it.
namespace RoundedRectangle {

// The point of the outline at the polar angle theta (radians, counted from +X towards +Y about
// the centre). Along a straight side the point is where the ray meets the side; on a corner the
// corner's own angle grows in proportion to the polar angle, so the point moves on without a jump
// from side to arc. Without ramp the point lies at z = -depth. With ramp, depth is the drop per
// turn: z = -(whole turns in theta + share of the outline travelled) * depth, so z falls steadily
// with the angle travelled. The outline starts at (L/2, 0) and runs counter-clockwise.
SbVec3f Point(float length, float width, float depth, float radius, double theta, bool ramp);

// The length of the outline: 2 (L + W - 4 r) + 2 pi r.
float Perimeter(float length, float width, float radius);

// A spiral of `turns` turns down the outline, one point per degree, from the polar angle
// startDegrees: it starts at z = 0 and reaches z = -depth after the turns (360 * turns + 1
// points), then closes one flat loop at z = -depth (361 points, the first repeating the ramp's
// end). Without turns only the flat loop at -depth is made. Counter-clockwise seen from +Z, or
// clockwise (the angles and the drop per turn negated).
QVector<SbVec3f> SpiralPoints(float depth, float length, float width, float radius,
                              float startDegrees, int turns, bool clockwise);

} // namespace RoundedRectangle
