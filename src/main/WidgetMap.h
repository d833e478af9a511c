#pragma once
#include <QJsonObject>

// For the tests that drive the real program only through the X server, as a person does (mouse
// and keyboard): they need to know where a button, a tab, a menu entry or a row of a tree stands
// on the screen. When the environment variable CORVANTA_WIDGET_MAP names a file, the program
// writes there, about every 200 ms and atomically, a JSON map of its shown top-level windows
// (title, class, X window id, geometry, modality, whether it stays on top, which window it belongs
// to) with their named or texted widgets in global screen coordinates: buttons, labels, line
// edits, combo boxes (with their entries), tab bars' tabs, menu bars' and open menus' entries,
// the rows of trees and lists in view (each cell's text, check state and tool tip), the status
// bar's message; and whether a user's action
// (long work) is under way. Each map is numbered. Input never goes through here: the tests click
// and type through the X server.
//
// Without the variable nothing is made and nothing is written.
namespace WidgetMap {

// Starts the writing when the variable is set (once, after the application object is made).
void StartIfRequested();

// The map of the shown windows as it would be written now.
QJsonObject Snapshot();

} // namespace WidgetMap
