#include "EditorValues.h"

QString ColourText(const QColor& colour)
{
    const auto fraction = [](int component) {
        return QString::number(static_cast<double>(static_cast<float>(component) / 255.0f), 'f', 2);
    };
    return fraction(colour.red()) + QLatin1Char(' ') + fraction(colour.green()) + QLatin1Char(' ') +
           fraction(colour.blue());
}

bool IsSaveShortcut(Qt::KeyboardModifiers modifiers, int key)
{
    return modifiers == Qt::ControlModifier && key == Qt::Key_S;
}
