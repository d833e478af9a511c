#include "FloatingWindows.h"

#include "ToolsManager.h"
#include "myTimer.h"

#include <QWidget>

namespace {

bool isEmbedded(const QWidget* window)
{
    return !window->isWindow();
}

} // namespace

namespace FloatingWindows {

QList<QWidget*> All()
{
    // In the order the group is always visited; the windows of parts not built yet join here as
    // they come (curve, ISO, drill and spiral editors, tool previewer, controller panel).
    return {VESK::myTimer::getInstance(), VESK::ToolsManager::getInstance()};
}

void CloseFloatingWindows()
{
    for (QWidget* window : All()) {
        // Closing the code-line player moves the machine home: a player that is not shown has
        // nothing to close, and the machine keeps where a job just put it.
        if (window == VESK::myTimer::existingInstance() && !window->isVisible())
            continue;
        const bool embedded = isEmbedded(window);
        const bool wasVisible = window->isVisible();
        window->close();
        if (embedded && wasVisible)
            window->show();
    }
}

void MinimizeFloatingWindows()
{
    for (QWidget* window : All()) {
        if (!isEmbedded(window) && window->isVisible())
            window->showMinimized();
    }
}

void RestoreFloatingWindows()
{
    for (QWidget* window : All()) {
        if (!isEmbedded(window) && window->isMinimized())
            window->showNormal();
    }
}

} // namespace FloatingWindows
