/*
 * Turns a mouse click into an action on the scene node that was hit. ReleasedAt casts the ray and
 * passes the hit to Dispatch, which acts on a matching node and returns an outcome; IsHandled
 * judges from that outcome whether the event is used up.
 */
#include "ScenePicking.h"

#include "AxisBase.h"
#include "trajNode.h"
#include "userCoordinateSystem.h"

#include <Inventor/SoPath.h>
#include <Inventor/SoPickedPoint.h>
#include <Inventor/actions/SoRayPickAction.h>

#include <QWidget>

namespace ScenePicking {

Outcome Dispatch(const SoPath* path, const SbVec3f& point, Button button)
{
    if (!path || button == Button::Other)
        return Outcome::Nothing;
    // The last index is the deepest node. On a path of root, axis, tool path and shape, the walk
    // visits 3, then 2, and stops there before reaching the axis.
    for (int i = path->getLength() - 1; i >= 0; --i) {
        SoNode* node = path->getNode(i);
        if (auto* toolPath = dynamic_cast<trajNode*>(node)) {
            if (button == Button::Right) {
                toolPath->EndWaypointEditing();
                return Outcome::WaypointEditingEnded;
            }
            toolPath->ShowWaypoints();
            toolPath->PickWaypoint(point);
            return Outcome::WaypointEditing;
        }
        // For the right button the walk goes on past other nodes, since a tool path may sit higher
        // up.
        if (button != Button::Left)
            continue;
        if (auto* axis = dynamic_cast<AxisBase*>(node)) {
            axis->ShowOperationPanel();
            return Outcome::AxisPanel;
        }
        if (auto* system = dynamic_cast<userCoordinateSystem*>(node)) {
            QWidget* window = system->ShowNodeInformation();
            if (window && window->isHidden())
                window->show();
            return Outcome::CoordinateSystemInfo;
        }
    }
    return Outcome::Nothing;
}

bool IsHandled(Outcome outcome)
{
    return outcome != Outcome::Nothing && outcome != Outcome::WaypointEditingEnded;
}

Outcome ReleasedAt(SoNode* root, const SbViewportRegion& region, const SbVec2s& pixel,
                   Button button)
{
    if (!root)
        return Outcome::Nothing;
    // The picked point belongs to the action, so pick must stay alive until Dispatch returns.
    SoRayPickAction pick(region);
    pick.setPoint(pixel);
    pick.apply(root);
    const SoPickedPoint* picked = pick.getPickedPoint();
    if (!picked)
        return Outcome::Nothing;
    return Dispatch(picked->getPath(), picked->getPoint(), button);
}

} // namespace ScenePicking
