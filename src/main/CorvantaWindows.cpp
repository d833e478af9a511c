// The fixture list, its editors and previews, and the controller panel, as windows of the main
// window: the hooks that give them their places (the fixture list of a machine node, the floating
// group, the post-processor's output folder) and the menu entries that open them.
#include "AxisBase.h"
#include "CNC_RTCP_Editor.h"
#include "CNC_System_Panel.h"
#include "Corvanta.h"
#include "FloatingWindows.h"
#include "JobPostProcessor.h"
#include "PostProcessorConfigulation.h"
#include "UserFixtureManager.h"

namespace {

QWidget* controllerPanel()
{
    return VESK::CNC_System_Panel::getInstance();
}

} // namespace

void Corvanta::InitialFixtureAndControllerWindows()
{
    // A machine node's fixture button opens the fixture list; editors and previews opened from a
    // list follow the main window like its other floating windows.
    AxisBase::SetFixtureManagerMaker(&UserFixtureManager::MakeForNode);
    UserFixtureManager::SetOpenedWindowHook(&FloatingWindows::JoinRequested);
    // rotation.nc goes where the job's NC output goes.
    VESK::CNC_RTCP_Editor::SetOutputFolderSource([] {
        return VESK::CNC_RTCP_Editor::OutputFolderOf(JobPostProcessor::Instance().Configulation());
    });
    FloatingWindows::Join(&controllerPanel);
}

void Corvanta::ShowFixtureList()
{
    UserFixtureManager* list = UserFixtureManager::MakeStandalone();
    list->show();
    FloatingWindows::JoinRequested(list);
}

void Corvanta::ShowControllerPanel()
{
    controllerPanel()->show();
}
