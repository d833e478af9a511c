#pragma once

class QWidget;

// The trees and lists of the program keep the classic "windows" look whatever the platform's
// style is. A widget does not own a style it is given, so each style made here belongs to the
// widget it is made for and goes with it.
namespace WidgetStyles {

// Gives the widget a "windows" style of its own; nothing when Qt has no such style.
void UseWindowsStyle(QWidget* widget);

} // namespace WidgetStyles
