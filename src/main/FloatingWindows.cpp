#include "FloatingWindows.h"

#include "ToolEditor.h"
#include "ToolPreviewer.h"
#include "ToolsManager.h"

#include <QPointer>
#include <QWidget>

namespace {

bool isEmbedded(const QWidget* window)
{
    return !window->isWindow();
}

QList<QPointer<QWidget>>& joinedWindows()
{
    static auto* windows = new QList<QPointer<QWidget>>;
    return *windows;
}

QList<QWidget*> singleInstanceWindows()
{
    // In the order the group is always visited; the windows of parts not built yet join here as
    // they come (code-line player, curve, ISO, drill and spiral editors, controller panel).
    return {VESK::ToolsManager::getInstance(), ToolEditor::getInstance(),
            VESK::ToolPreviewer::getInstance()};
}

} // namespace

namespace FloatingWindows {

QList<QWidget*> All()
{
    QList<QWidget*> windows = singleInstanceWindows();
    joinedWindows().removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget>& window : joinedWindows())
        windows << window.data();
    return windows;
}

void Join(QWidget* window)
{
    if (window && !joinedWindows().contains(window))
        joinedWindows() << window;
}

void CloseFloatingWindows()
{
    for (QWidget* window : singleInstanceWindows()) {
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
        // A closed window keeps its minimised state; restoring it would show it again.
        if (!isEmbedded(window) && window->isVisible() && window->isMinimized())
            window->showNormal();
    }
}

} // namespace FloatingWindows
