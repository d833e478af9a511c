#pragma once
// The job tree on the sample gantry as the job benchmarks start it, after the application and the
// prompt double: the program folder's files in a scratch folder (also the documents folder, so
// nothing is written among the user's files), the machine description loaded, the hub and the
// program tree made, and one tool installed (index 1, T3, length 120) that each benchmark may
// shape further. Owns the scratch folder and the tree; `top` is the G54 top item.
#include "CoinInit.h"
#include "MotionNodeManager.h"
#include "ProgramFolder.h"
#include "TempProgramFolder.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "TreeWidgetManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "readConfig.h"

#include <cstdio>
#include <functional>
#include <memory>

class SampleGantryJob
{
public:
    explicit SampleGantryJob(const std::function<void(ToolData&)>& shapeTool = {})
        : folder({QStringLiteral("language"), QStringLiteral("data"), QStringLiteral("data.ini"),
                  QStringLiteral("machineSample"), QStringLiteral("UserPostProcessor")})
    {
        // Whatever a benchmark writes stays in the scratch folder, never in the user's documents.
        ProgramFolder::SetDocumentsPath(folder.Path());
        SharedMethods::InitCoinDatabase();
        ConfigReader::getInstance()->SetConfig(folder.FilePath("machineSample/GantryAC5.xml"));
        if (!ConfigReader::getInstance()->IsValid()) {
            std::fprintf(stderr, "the sample machine is not valid\n");
            return;
        }
        MotionNodeManager::getInstance();
        tree = std::make_unique<TreeWidgetManager>();
        top = tree->GetRoot()->FindUserTopItem("G54");
        auto tool = std::make_unique<ToolData>();
        tool->Index = 1;
        tool->ToolNo = 3;
        tool->Length = 120;
        if (shapeTool)
            shapeTool(*tool);
        VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
        library->InsertTool(std::move(tool), library->GetInstalledTopItem());
    }

    bool Valid() const { return top != nullptr; }

    TempProgramFolder folder;
    std::unique_ptr<TreeWidgetManager> tree;
    UserTopItem* top = nullptr;
};
