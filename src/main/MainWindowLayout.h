#pragma once
#include <QString>
#include <QTabWidget>

#include <array>

class ParaReader;

// The main window's layout rules as plain functions of the settings' texts, so that they can be
// checked without building the window.
namespace MainWindowLayout {

// "MainInterface/TabPosition": "West", "East", "South" or "North" (exact case); anything else,
// an empty text included, puts the tabs on the left.
QTabWidget::TabPosition TabPositionOf(const QString& text);

// "MainInterface/DockWidgetArea" read as an integer: a missing or non-numeric text is 0.
int DockAreaSetting(const QString& text);

// The operation dock's area for the setting: 1 none (the dock stays out of every area), 2 top,
// 4 bottom, 8 right, anything else left.
Qt::DockWidgetArea DockAreaOf(int setting);

// The viewer's background as red, green and blue from 0 to 1, read from
// "MainInterface/BackGroundColor" (white unless the text holds exactly three numbers).
std::array<float, 3> BackgroundColour(const ParaReader& reader);

// The text stored for a chosen colour: the three fractions with two decimals, "1.00 0.50 0.00".
QString BackgroundColourText(int red, int green, int blue);

// The camera of the home view, in the scene-graph toolkit's field text form.
QString HomeViewText();

// The machine description the configuration editor opens: "Config/UsedConfig" made absolute
// against the user folder (an imported description) or the program folder when it is relative.
QString ConfigEditorPath(const QString& usedConfig);

} // namespace MainWindowLayout
