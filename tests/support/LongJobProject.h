#pragma once
// The long job of the long-work test and benchmark: a five-axis finishing program as CAM systems
// write it (tools/ncgen) of 0.5 mm steps at 8 m/min, 300 to a row, and a project of the window's
// empty job with one ISO item of it under G54. Needs corvanta_program and corvanta_ncgen.
#include "FinishingProgram.h"
#include "MultiImportIsoCode.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "UserTopItem.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace LongJobProject {

// The empty job's project object with one ISO item of the program, cut with the tool.
inline QJsonObject WithIsoItem(QJsonObject emptyJob, const QString& program, const ToolData& tool)
{
    const QJsonObject item{{"itemName", QStringLiteral("userCodeItem0")},
                           {"type", 1001},
                           {"checkState", true},
                           {"sourceCodeName", QStringLiteral("finish")},
                           {"sourceCodeString", program},
                           {"userCoordinateSystemId", 0},
                           {"tool", tool.ToJsonObject()},
                           {"itemRPM", 16000}};
    emptyJob.insert(QStringLiteral("ProgramsTreeWidget"),
                    QJsonObject{{"class UserTopItemManager * __ptr64",
                                 QJsonObject{{"G54", QJsonObject{{"G54", QJsonArray{item}}}}}}});
    return emptyJob;
}

// The job's tool, installed: the finishing cutter in the spindle of the gantry's head (index 1,
// T3).
inline void InstallFinishingTool()
{
    auto tool = std::make_unique<ToolData>();
    tool->Index = 1;
    tool->ToolNo = 3;
    tool->Length = 120;
    tool->Rpm = 16000;
    VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
    library->InsertTool(std::move(tool), library->GetInstalledTopItem());
}

// The multi-file import as the user opens it, from the top item's menu entry; null when no such
// window came up.
inline MultiImportIsoCode* OpenImport(UserTopItem& top)
{
    for (QAction* action : top.GetContextActions())
        if (action->objectName() == QLatin1String("OperationWizardAction"))
            action->trigger();
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (auto* import = qobject_cast<MultiImportIsoCode*>(shown); import && import->isVisible())
            return import;
    return nullptr;
}

} // namespace LongJobProject
