/*
 * Converts and checks single values for the editor window without keeping any state, so the
 * functions can be called in any order.
 */
#include "EditorValues.h"

QString ColourText(const QColor& colour)
{
    // Dividing by 255.0f keeps the fraction; integer division would give 0 for every component
    // below 255.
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

std::optional<int> AccelerationForRamp(const QString& maxVelocity, int milliseconds)
{
    if (milliseconds <= 0)
        return std::nullopt;
    bool isNumber = false;
    float velocity = maxVelocity.toFloat(&isNumber);
    if (!isNumber)
        velocity = 0.0f;
    // "6000" with a ramp of 100 ms gives 100 / 0.1, so 1000.
    const float acceleration = (velocity / 60.0f) / (static_cast<float>(milliseconds) / 1000.0f);
    // Widened because a float cannot hold the lower bound -2147483649 exactly. The test must
    // precede the cast, which is undefined for values outside int.
    const double wide = static_cast<double>(acceleration);
    // Also false for a quotient that is not a number.
    if (!(wide > -2147483649.0 && wide < 2147483648.0))
        return std::nullopt;
    return static_cast<int>(acceleration);
}

bool IsThreePartText(const QString& text)
{
    return text.trimmed().split(QLatin1Char(' ')).size() == 3;
}
