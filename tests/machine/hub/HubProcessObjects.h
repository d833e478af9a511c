#pragma once
#include "LanguageReader.h"
#include "MotionNodeManager.h"
#include "ToolsManager.h"
#include "getUniquelyIdentifies.h"
#include "myTimer.h"
#include "readConfig.h"

// Drops every process-wide object a hub depends on, the hub's own first, so that the next test
// or benchmark run builds its machine from scratch.
inline void DropHubProcessObjects()
{
    VESK::myTimer::ResetForTesting();
    MotionNodeManager::ResetForTesting();
    VESK::ToolsManager::ResetForTesting();
    ConfigReader::ResetForTesting();
    VESK::LanguageReader::ResetForTesting();
    getUniquelyIdentifies::ResetForTesting();
}
