#include "ItemSceneLinks.h"

#include "CodeManagerItem.h"
#include "myTimer.h"

namespace ItemSceneLinks {

// ---- the item's path display ------------------------------------------------------------------
// The machine scene has no tool-path display node yet: an item keeps no path node, and these
// calls have nothing to draw.

void MapItemToNode(VESK::CodeManagerItem* item)
{
    (void)item;
}

void UpdatePathNode(VESK::CodeManagerItem* item)
{
    (void)item;
}

void DetachPathNode(VESK::CodeManagerItem* item)
{
    if (item)
        item->PathNode = nullptr;
}

void ShowPath(VESK::CodeManagerItem* item, bool shown)
{
    (void)item;
    (void)shown;
}

void HighlightPath(VESK::CodeManagerItem* item, bool highlighted)
{
    (void)item;
    (void)highlighted;
}

// ---- travel limits -----------------------------------------------------------------------------
// The machine has no travel-limit check yet: every program counts as within the limits.

bool ExceedsTravelLimits(const QString& chain, const QStringList& texts)
{
    (void)chain;
    (void)texts;
    return false;
}

// ---- the code-line player ----------------------------------------------------------------------

void LoadIntoPlayer(const QString& text, const std::function<void()>& beforeShow)
{
    VESK::myTimer* player = VESK::myTimer::getInstance();
    if (player->isVisible())
        player->close();
    player->SetCodeList(text);
    if (beforeShow)
        beforeShow();
    player->show();
}

} // namespace ItemSceneLinks
