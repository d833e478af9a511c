#pragma once
#include <QList>

class QWidget;

// The single-instance windows that float above the main window, treated as a group: closed
// together when the main window closes or a new project starts, minimised and restored with the
// main window. Each is created by its own process-wide getter on first use and never deleted;
// these functions create any that does not exist yet.
//
// Every floating window joins the group with one call, Join, giving its getter; the group visits
// the windows in the order they joined. The windows built so far (the code-line player, the ISO
// item editor, the tool library, the tool editor and the tool previewer) are members from the
// start.
//
// The code-line player is closed only while it is shown: closing it moves the machine home.
//
// A window placed into the main window (the tool library as a tab) is no floating window while
// it is there: closing it still runs its close handling (the tool library writes its file), but
// it is shown again at once so that its tab does not go blank, and it is neither minimised nor
// restored.
namespace FloatingWindows {

// The process-wide getter of a floating window: returns the window, making it on first use.
using Getter = QWidget* (*)();

// Adds a window to the end of the group; a getter that is already a member is not added again.
void Join(Getter getter);

// Adds a window made on request (a machine configuration editor) to the group while it lives:
// it is minimised and restored with the others. The group's closing leaves it open, since closing
// it would drop what the user typed; it goes with the main window, its parent.
void JoinRequested(QWidget* window);

// The windows in their fixed order, each made on first use, then the requested windows alive.
QList<QWidget*> All();

void CloseFloatingWindows();
void MinimizeFloatingWindows();
void RestoreFloatingWindows();

} // namespace FloatingWindows
