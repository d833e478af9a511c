#include "SceneLinks.h"

#include <Inventor/SoPath.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoNode.h>

namespace {
SceneHubServices* g_hub = nullptr;

// The regeneration requests gathered by the living batches.
int g_batchDepth = 0;
bool g_refreshAll = false;
QStringList g_refreshNames;

void refreshNow(const QString& name)
{
    if (SceneHubServices* hub = SceneHubServices::Instance())
        hub->RefreshCodeItems(name);
}
} // namespace

SoNode* FindFirstNamed(SoNode* start, const QString& name)
{
    if (!start)
        return nullptr;
    SoSearchAction search;
    search.setName(SbName(name.toUtf8().constData()));
    search.setInterest(SoSearchAction::FIRST);
    search.setSearchingAll(TRUE);
    search.apply(start);
    SoPath* found = search.getPath();
    return found ? found->getTail() : nullptr;
}

QStringList FrameNamePath(const QString& ownName, SoNode* parent)
{
    QStringList path{ownName};
    // A frame never lists itself as its own ancestor, but a bad link must not hang the walk.
    for (int depth = 0; parent && depth < 256; ++depth) {
        auto* frame = dynamic_cast<SceneFrame*>(parent);
        if (!frame)
            break;
        path.prepend(frame->GetFrameName());
        parent = frame->GetFrameParent();
    }
    return path;
}

SceneHubServices* SceneHubServices::Instance()
{
    return g_hub;
}

void SceneHubServices::Install(SceneHubServices* hub)
{
    g_hub = hub;
}

void RequestCodeRefresh(const QString& workCoordinateSystemName)
{
    if (g_batchDepth == 0) {
        refreshNow(workCoordinateSystemName);
        return;
    }
    if (workCoordinateSystemName.isEmpty())
        g_refreshAll = true;
    else if (!g_refreshNames.contains(workCoordinateSystemName))
        g_refreshNames.append(workCoordinateSystemName);
}

CodeRefreshBatch::CodeRefreshBatch()
{
    ++g_batchDepth;
}

CodeRefreshBatch::~CodeRefreshBatch()
{
    if (--g_batchDepth > 0)
        return;
    // Taken first: a regeneration may itself move a system and ask again.
    const bool all = g_refreshAll;
    const QStringList names = g_refreshNames;
    g_refreshAll = false;
    g_refreshNames.clear();
    if (all) {
        refreshNow(QString());
        return;
    }
    for (const QString& name : names)
        refreshNow(name);
}
