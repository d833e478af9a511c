#include "FloatingWindows.h"

#include "ToolEditor.h"
#include "ToolPreviewer.h"
#include "ToolsManager.h"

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
    // they come (code-line player, curve, ISO, drill and spiral editors, controller panel).
    return {VESK::ToolsManager::getInstance(), ToolEditor::getInstance(),
            VESK::ToolPreviewer::getInstance()};
}

void CloseFloatingWindows()
{
    for (QWidget* window : All()) {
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
