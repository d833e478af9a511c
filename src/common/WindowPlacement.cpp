#include "WindowPlacement.h"

#include <QApplication>
#include <QWidget>

namespace WindowPlacement {

namespace {

void keepOnTop(QWidget* window)
{
    if (!window || StaysOnTop(window))
        return;
    // Flags set before the window is shown take effect when it is first mapped.
    const bool shown = window->isVisible();
    window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);
    if (shown)
        window->show();
}

} // namespace

bool StaysOnTop(const QWidget* widget)
{
    return widget && widget->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool OnTopWindowShown(const QWidget* except)
{
    const QWidget* exceptWindow = except ? except->window() : nullptr;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window == exceptWindow || !window->isVisible() || window->isMinimized())
            continue;
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
            !window->windowFlags().testFlag(Qt::ToolTip) && (window->windowType() != Qt::Popup))
            return true;
    }
    return false;
}

void OpenedFrom(QWidget* window, const QWidget* opener)
{
    if (window && window->isWindow() && StaysOnTop(opener))
        keepOnTop(window);
}

void PreparePrompt(QWidget* dialog)
{
    if (dialog && OnTopWindowShown(dialog))
        keepOnTop(dialog);
}

} // namespace WindowPlacement
