#pragma once
#include <QColor>
#include <QString>

#include <optional>

// Small rules of the editor window, kept apart from the widgets.

// A chosen colour as the description stores it: red, green and blue divided by 255, each with
// two decimals, separated by blanks (54 gives "0.21", 128 "0.50").
QString ColourText(const QColor& colour);

// True for the save shortcut: S with exactly the Control modifier (no Shift, Alt, Meta or keypad
// flag besides).
bool IsSaveShortcut(Qt::KeyboardModifiers modifiers, int key);

// The acceleration that reaches the maximum velocity (a number per minute; a text that is no
// number counts as 0) in the ramp time, truncated toward zero to a whole number, computed in
// single precision: (v / 60) / (ms / 1000). Nothing for a ramp of 0 ms or less, or when the
// quotient is not finite or leaves the range of a 32-bit integer.
std::optional<int> AccelerationForRamp(const QString& maxVelocity, int milliseconds);

// True when the text, trimmed and split at every single blank, gives exactly three parts (empty
// parts count, so a doubled blank inside fails): how a non-numerical axis's direction and colour
// are checked.
bool IsThreePartText(const QString& text);
