#include "ItemSceneLinks.h"

#include "CodeManagerItem.h"
#include "LanguageReader.h"
#include "LongWork.h"
#include "MotionNodeManager.h"
#include "Prompts.h"
#include "TravelLimits.h"
#include "WorkCoordinateSystem.h"
#include "myTimer.h"
#include "overStrock.h"
#include "readConfig.h"
#include "trajNode.h"
#include "userCoordinateSystem.h"

#include <Inventor/nodes/SoSwitch.h>

namespace ItemSceneLinks {

namespace {

// Whether the node still shows what the item would draw now (ISO paths only: the other kinds
// draw from more than their code).
bool drawnAsItIs(const VESK::CodeManagerItem* item)
{
    const VESK::CodeManagerItem::DrawnPath& drawn = item->DrawnPathNode;
    return drawn.valid && item->GetPathKind() == JobPathItem::PathKind::Iso &&
           drawn.chain == item->GetPathChain() && drawn.name == item->GetPathName() &&
           drawn.code == item->GetPathCode();
}

void noteDrawn(VESK::CodeManagerItem* item)
{
    VESK::CodeManagerItem::DrawnPath& drawn = item->DrawnPathNode;
    drawn.chain = item->GetPathChain();
    drawn.name = item->GetPathName();
    drawn.code = item->GetPathCode();
    drawn.valid = item->GetPathNode() != nullptr;
}

// After the node was drawn. A cancel of the user's action stops a drawing: the node is then drawn
// again when next asked.
void noteDrawing(VESK::CodeManagerItem* item)
{
    if (LongWork::Cancelled())
        item->DrawnPathNode = VESK::CodeManagerItem::DrawnPath();
    else
        noteDrawn(item);
}

} // namespace

// ---- the item's path display ------------------------------------------------------------------

void MapItemToNode(VESK::CodeManagerItem* item)
{
    const MotionNodeManager* hub = MotionNodeManager::existingInstance();
    const WorkCoordinateSystem* system = hub ? hub->FindWorkCoordinateSystem(item->WCSName)
                                             : nullptr;
    userCoordinateSystem* ucs =
        system ? system->findUserCoordinateSystem(item->UserCoordiSystemId) : nullptr;
    if (!ucs)
        return;
    ucs->MapItemToTrajNode(item);
    noteDrawing(item);
    ShowPath(item, item->IsChecked());
}

void UpdatePathNode(VESK::CodeManagerItem* item)
{
    trajNode* path = item->GetPathNode();
    if (!path)
        return;
    if (drawnAsItIs(item)) {
        // An equal text is held once: the note takes the item's, and lets its own copy go.
        noteDrawn(item);
        return;
    }
    path->UpdateTrajectory();
    noteDrawing(item);
}

void DetachPathNode(VESK::CodeManagerItem* item)
{
    trajNode* path = item->GetPathNode();
    if (!path)
        return;
    // The coordinate system's group holds the node: taken out, it goes, and unlinks the item.
    if (auto* ucs = dynamic_cast<userCoordinateSystem*>(path->coordinateSystemNode()))
        ucs->RemovePathNode(path);
    item->DrawnPathNode = VESK::CodeManagerItem::DrawnPath();
}

void ShowPath(VESK::CodeManagerItem* item, bool shown)
{
    if (trajNode* path = item->GetPathNode())
        path->pathSwitch()->whichChild = shown ? SO_SWITCH_ALL : SO_SWITCH_NONE;
}

void ClearPointDragger(VESK::CodeManagerItem* item)
{
    if (trajNode* path = item->GetPathNode())
        path->ClearDragger();
}

void HighlightPath(VESK::CodeManagerItem* item, bool highlighted)
{
    if (trajNode* path = item->GetPathNode())
        path->SetHighlighted(highlighted);
}

// ---- travel limits -----------------------------------------------------------------------------

bool ExceedsTravelLimits(const QString& chain, const QStringList& texts)
{
    const std::shared_ptr<TravelLimitJob> job = TravelLimitJobOf(chain, texts);
    job->Finish();
    return job->Passed();
}

QVector<AxisLimit> PassedTravelLimits(const QString& chain, const QStringList& texts)
{
    const ConfigReader& config = *ConfigReader::getInstance();
    return OverLimits(TravelRanges(AxisLimitsOf(config, config.GetAxisMap(chain, true)), texts));
}

namespace {

TravelLimitJob::PieceReader& travelLimitReader()
{
    static TravelLimitJob::PieceReader reader;
    return reader;
}

} // namespace

void SetTravelLimitReaderForTesting(TravelLimitJob::PieceReader reader)
{
    travelLimitReader() = std::move(reader);
}

std::shared_ptr<TravelLimitJob> TravelLimitJobOf(const QString& chain, const QStringList& texts)
{
    const ConfigReader& config = *ConfigReader::getInstance();
    // The chain's auxiliary axis (id 6) too: the program's words move it like the others.
    return std::make_shared<TravelLimitJob>(AxisLimitsOf(config, config.GetAxisMap(chain, true)),
                                            texts, travelLimitReader());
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

namespace ItemSceneLinks {

void ClosePlayer()
{
    VESK::myTimer* player = VESK::myTimer::existingInstance();
    if (player && player->isVisible())
        player->close();
}

void ShowTravelLimits(const VESK::CodeManagerItem& item, QWidget* parent)
{
    // An item whose program could not be converted has no range to show: a box over its editor
    // says so, and is answered where it came up.
    if (item.IsFailed()) {
        Prompts::Information(parent, VESK::Tr(QStringLiteral("AxisTitle"), QStringLiteral("Title")),
                             VESK::Tr(QStringLiteral("AxisTitle"), QStringLiteral("NoProgramMsg")));
        return;
    }
    // One check window per editor: a new check takes the place of the last, where it stood.
    overStrock* last = nullptr;
    if (parent)
        for (QObject* child : parent->children())
            if (auto* window = dynamic_cast<overStrock*>(child))
                last = window;
    auto* window = new overStrock(
        item.Chain,
        item.LeadIn + QLatin1Char('\n') + item.IsoCode + QLatin1Char('\n') + item.LeadOut, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (last) {
        if (last->isVisible())
            window->move(last->pos());
        delete last;
    }
    window->show();
    window->raise();
}

} // namespace ItemSceneLinks
