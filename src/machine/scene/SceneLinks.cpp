#include "SceneLinks.h"

#include <Inventor/nodes/SoNode.h>

namespace {
SceneHubServices* g_hub = nullptr;
} // namespace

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
