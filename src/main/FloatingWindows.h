#pragma once
#include <QList>

class QWidget;

// The single-instance windows that float above the main window, treated as a group: closed
// together when the main window closes or a new project starts, minimised and restored with the
// main window. Each is created by its own process-wide getter on first use and never deleted;
// these functions create any that does not exist yet.
//
// A window placed into the main window (the tool library as a tab) is no floating window while
// it is there: closing it still runs its close handling (the tool library writes its file), but
// it is shown again at once so that its tab does not go blank, and it is neither minimised nor
// restored.
namespace FloatingWindows {

// The windows in their fixed order, each made on first use, followed by the joined windows
// still alive.
QList<QWidget*> All();

// Adds a window made on request (a machine configuration editor) to the group: it is minimised
// and restored with the others until it is destroyed. The group's closing leaves it open, since
// closing it would drop what the user typed; it goes with the main window, its parent.
void Join(QWidget* window);

void CloseFloatingWindows();
void MinimizeFloatingWindows();
void RestoreFloatingWindows();

} // namespace FloatingWindows
