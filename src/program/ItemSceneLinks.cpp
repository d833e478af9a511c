/*
 * Connects program items with what is displayed of them: their path nodes under a user coordinate
 * system, the travel limits of their chain and the code-line player. MapItemToNode comes first for
 * a path; the other path functions look the node up through the item at each call and do nothing
 * while it has none.
 */
#include "ItemSceneLinks.h"

#include "CodeManagerItem.h"
#include "MotionNodeManager.h"
#include "TravelLimits.h"
#include "WorkCoordinateSystem.h"
#include "myTimer.h"
#include "readConfig.h"
#include "trajNode.h"
#include "userCoordinateSystem.h"

#include <Inventor/nodes/SoSwitch.h>

namespace ItemSceneLinks {

// ---- the item's path display ------------------------------------------------------------------

void MapItemToNode(VESK::CodeManagerItem* item)
{
    const MotionNodeManager* hub = MotionNodeManager::existingInstance();
    const WorkCoordinateSystem* system = hub ? hub->FindWorkCoordinateSystem(item->WCSName)
                                             : nullptr;
    // Both lookups can come back empty, and so can the hub. The item then keeps the path node it
    // has, if any, and its display is not touched.
    userCoordinateSystem* ucs =
        system ? system->findUserCoordinateSystem(item->UserCoordiSystemId) : nullptr;
    if (!ucs)
        return;
    ucs->MapItemToTrajNode(item);
    // Runs after the mapping because ShowPath works on the item's node, which then takes over the
    // item's check state.
    ShowPath(item, item->IsChecked());
}

void UpdatePathNode(VESK::CodeManagerItem* item)
{
    if (trajNode* path = item->GetPathNode())
        path->UpdateTrajectory();
}

void DetachPathNode(VESK::CodeManagerItem* item)
{
    trajNode* path = item->GetPathNode();
    if (!path)
        return;
    // The coordinate system's group holds the node: taken out, it goes, and unlinks the item.
    if (auto* ucs = dynamic_cast<userCoordinateSystem*>(path->coordinateSystemNode()))
        ucs->RemovePathNode(path);
}

void ShowPath(VESK::CodeManagerItem* item, bool shown)
{
    // Hiding only changes the switch: the node stays in the scene, so showing it again needs no
    // new mapping.
    if (trajNode* path = item->GetPathNode())
        path->pathSwitch()->whichChild = shown ? SO_SWITCH_ALL : SO_SWITCH_NONE;
}

void HighlightPath(VESK::CodeManagerItem* item, bool highlighted)
{
    if (trajNode* path = item->GetPathNode())
        path->SetHighlighted(highlighted);
}

// ---- travel limits -----------------------------------------------------------------------------

bool ExceedsTravelLimits(const QString& chain, const QStringList& texts)
{
    const ConfigReader& config = *ConfigReader::getInstance();
    QVector<AxisLimit> limits = AxisLimitsOf(config, config.GetAxisMap(chain, false));
    // The ranges carry over from text to text: the texts are read as one program.
    for (const QString& text : texts)
        if (ScanTravelLimits(limits, text))
            return true;
    // Reached when no text left the limits, and also for an empty list. The scan stops at the
    // first text that exceeds them.
    return false;
}

// ---- the code-line player ----------------------------------------------------------------------

void LoadIntoPlayer(const QString& text, const std::function<void()>& beforeShow)
{
    VESK::myTimer* player = VESK::myTimer::getInstance();
    // A player still open is closed before its code is replaced; beforeShow then runs with the new
    // code loaded and the window not yet shown again.
    if (player->isVisible())
        player->close();
    player->SetCodeList(text);
    if (beforeShow)
        beforeShow();
    player->show();
}

} // namespace ItemSceneLinks
