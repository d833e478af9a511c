#pragma once

class QWidget;

// The curve, drill and rectangular spiral item editors as the job tree's editors of their kinds
// (JobServices): each window is made the first time an item of its kind is edited.
namespace ItemEditors {

// Installs the three editors; calling it again changes nothing.
void Install();

// Deletes the three windows (tests: they observe the tool library, which goes between tests).
void ResetForTesting();

// The windows, each made on first use, for the main window's group of floating windows.
QWidget* CurveEditorWindow();
QWidget* DrillEditorWindow();
QWidget* RecEditorWindow();

} // namespace ItemEditors
