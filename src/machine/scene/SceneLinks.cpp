#include "SceneLinks.h"

#include "LanguageReader.h"
#include "LongWork.h"

#include <Inventor/SoPath.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoNode.h>

namespace {
SceneHubServices* g_hub = nullptr;

// The changes that asked for a regeneration and how to undo them.
struct Undos
{
    std::vector<std::pair<const void*, std::function<void()>>> steps; // first per owner
    bool complete = true; // every request said how to undo its change

    void Add(std::function<void()> undo, const void* owner)
    {
        if (!undo) {
            complete = false;
            return;
        }
        for (const auto& step : steps)
            if (owner && step.first == owner)
                return;
        steps.emplace_back(owner, std::move(undo));
    }
};

// The regeneration requests gathered by the living batches.
int g_batchDepth = 0;
bool g_refreshAll = false;
QStringList g_refreshNames;
Undos g_undos;

// Regenerates the items of the names (all for an empty list entry) as long work; when the user
// cancels, the changes are undone and the job regenerated as it was.
void refreshNow(const QStringList& names, const Undos& undos)
{
    SceneHubServices* hub = SceneHubServices::Instance();
    if (!hub)
        return;
    const LongWork::Action action(VESK::Tr(QStringLiteral("LongWork"),
                                           QStringLiteral("RegenerateTitle")),
                                  undos.complete && !undos.steps.empty());
    for (const QString& name : names)
        hub->RefreshCodeItems(name);
    if (!action.Outermost() || !LongWork::Cancelled())
        return;
    const LongWork::Restoring restoring;
    // The undos ask for regenerations of their own: one, once all of them are done.
    const CodeRefreshBatch batch;
    for (auto step = undos.steps.rbegin(); step != undos.steps.rend(); ++step)
        step->second();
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

void RequestCodeRefresh(const QString& workCoordinateSystemName, std::function<void()> undo,
                        const void* owner)
{
    if (g_batchDepth == 0) {
        Undos undos;
        undos.Add(std::move(undo), owner);
        refreshNow({workCoordinateSystemName}, undos);
        return;
    }
    g_undos.Add(std::move(undo), owner);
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
    const Undos undos = std::move(g_undos);
    g_refreshAll = false;
    g_refreshNames.clear();
    g_undos = Undos();
    if (!all && names.isEmpty())
        return;
    refreshNow(all ? QStringList{QString()} : names, undos);
}
