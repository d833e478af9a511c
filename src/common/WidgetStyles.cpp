/*
 * Swaps a widget's style for a newly created one parented to that widget.
 */
#include "WidgetStyles.h"

#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace WidgetStyles {

void UseWindowsStyle(QWidget* widget)
{
    if (!widget)
        return;
    if (QStyle* windows = QStyleFactory::create(QStringLiteral("windows"))) {
        // Without this parent nothing would delete the style, as setStyle takes no ownership.
        windows->setParent(widget);
        widget->setStyle(windows);
    }
}

} // namespace WidgetStyles
