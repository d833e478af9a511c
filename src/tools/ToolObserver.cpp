/*
 * Ends an observer's registration at destruction and searches its own tool list by description.
 */
#include "ToolObserver.h"

#include "ToolData.h"
#include "ToolsManager.h"

namespace VESK {

ToolObserver::~ToolObserver()
{
    // The manager may not exist at this point; then there is nothing to unregister from.
    if (ToolsManager* manager = ToolsManager::existingInstance())
        manager->RemoveObserver(this);
}

ToolData* ToolObserver::FindTool(const QString& description) const
{
    for (ToolData* tool : ToolList) {
        if (tool && tool->GetDescription() == description)
            return tool;
    }
    return nullptr;
}

} // namespace VESK
