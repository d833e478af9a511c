#include "FloatingWindows.h"

#include "ToolEditor.h"
#include "ToolPreviewer.h"
#include "ToolsManager.h"
#include "myTimer.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

bool isEmbedded(const QWidget* window)
{
    return !window->isWindow();
}

QWidget* codeLinePlayer()
{
    return VESK::myTimer::getInstance();
}

QWidget* toolLibrary()
{
    return VESK::ToolsManager::getInstance();
}

QWidget* toolEditor()
{
    return ToolEditor::getInstance();
}

QWidget* toolPreviewer()
{
    return VESK::ToolPreviewer::getInstance();
}

// The members in the order the group visits them. The curve, ISO, drill and spiral editors and
// the controller panel join as they are built.
std::vector<FloatingWindows::Getter>& members()
{
    static std::vector<FloatingWindows::Getter> getters = {&codeLinePlayer, &toolLibrary,
                                                           &toolEditor, &toolPreviewer};
    return getters;
}

} // namespace

namespace FloatingWindows {

void Join(Getter getter)
{
    std::vector<Getter>& group = members();
    if (getter && std::find(group.begin(), group.end(), getter) == group.end())
        group.push_back(getter);
}

QList<QWidget*> All()
{
    QList<QWidget*> windows;
    for (Getter getter : members())
        windows << getter();
    return windows;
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
