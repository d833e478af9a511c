#pragma once
#include <QColor>
#include <QString>

// Small rules of the editor window, kept apart from the widgets.

// A chosen colour as the description stores it: red, green and blue divided by 255, each with
// two decimals, separated by blanks (54 gives "0.21", 128 "0.50").
QString ColourText(const QColor& colour);

// True for the save shortcut: S with exactly the Control modifier (no Shift, Alt, Meta or keypad
// flag besides).
bool IsSaveShortcut(Qt::KeyboardModifiers modifiers, int key);
