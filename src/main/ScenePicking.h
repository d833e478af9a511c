#pragma once
#include <Inventor/SbLinear.h>
#include <Inventor/SbViewportRegion.h>

class SoNode;
class SoPath;

// What a mouse click on the machine scene does, apart from the viewer: the ray through the
// clicked pixel picks the nearest point of the scene, and the nodes on the picked point's path,
// from the deepest up, decide. A released left button starts the editing of a tool path's through
// points, opens a machine axis's operation panel or shows a user coordinate system's information
// window; a released right button ends a tool path's editing. The deepest matching node wins, so
// a tool path inside an axis's subtree is edited instead of opening the axis's panel.
namespace ScenePicking {

enum class Button { Left, Right, Other };

// What a click did.
enum class Outcome {
    Nothing,              // nothing picked, or no node of the kinds below on the path
    WaypointEditing,      // a tool path: its through points shown, the nearest one picked
    AxisPanel,            // a machine axis: its operation panel shown
    CoordinateSystemInfo, // a user coordinate system: its information window shown (if hidden)
    WaypointEditingEnded, // a tool path (right button): through points hidden, dragger gone
};

// The walk up the path of a picked point (world coordinates) for a released button.
Outcome Dispatch(const SoPath* path, const SbVec3f& point, Button button);

// Whether the click's event counts as handled: the left button's outcomes do, the right
// button's does not (the viewer still sees it).
bool IsHandled(Outcome outcome);

// A released button at a pixel of the viewport (origin at the bottom left): the ray pick through
// root with the viewport region, then Dispatch.
Outcome ReleasedAt(SoNode* root, const SbViewportRegion& region, const SbVec2s& pixel,
                   Button button);

} // namespace ScenePicking
