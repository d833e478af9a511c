#include "FloatingWindows.h"

#include "IsoEditor.h"
#include "ItemEditors.h"
#include "ToolEditor.h"
#include "ToolPreviewer.h"
#include "ToolsManager.h"
#include "myTimer.h"

#include <QPointer>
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

QWidget* isoEditor()
{
    return VESK::IsoEditor::getInstance();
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

// The members in the order the group visits them: the code-line player, the item editors (curve,
// ISO, drill, spiral), the tool windows. The controller panel joins when it is built.
std::vector<FloatingWindows::Getter>& members()
{
    static std::vector<FloatingWindows::Getter> getters = {
        &codeLinePlayer,           &ItemEditors::CurveEditorWindow, &isoEditor,
        &ItemEditors::DrillEditorWindow, &ItemEditors::RecEditorWindow, &toolLibrary,
        &toolEditor,               &toolPreviewer};
    return getters;
}

// The windows made on request that follow the group while they live.
QList<QPointer<QWidget>>& requestedWindows()
{
    static auto* windows = new QList<QPointer<QWidget>>;
    return *windows;
}

QList<QWidget*> singleInstanceWindows()
{
    QList<QWidget*> windows;
    for (FloatingWindows::Getter getter : members())
        windows << getter();
    return windows;
}

} // namespace

namespace FloatingWindows {

void Join(Getter getter)
{
    std::vector<Getter>& group = members();
    if (getter && std::find(group.begin(), group.end(), getter) == group.end())
        group.push_back(getter);
}

void JoinRequested(QWidget* window)
{
    if (window && !requestedWindows().contains(window))
        requestedWindows() << window;
}

QList<QWidget*> All()
{
    QList<QWidget*> windows = singleInstanceWindows();
    requestedWindows().removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget>& window : requestedWindows())
        windows << window.data();
    return windows;
}

void CloseFloatingWindows()
{
    for (QWidget* window : singleInstanceWindows()) {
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
        // A closed window keeps its minimised state; restoring it would show it again.
        if (!isEmbedded(window) && window->isVisible() && window->isMinimized())
            window->showNormal();
    }
}

} // namespace FloatingWindows
