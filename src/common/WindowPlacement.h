#pragma once
#include <QMargins>
#include <Qt>
#include <QRect>

class QWidget;

// Where the program's windows come up. Several of its tool windows stay on top of the others
// (the item editors, the tool library, the player, the fixture list): a window or a prompt
// opened while one of them is shown would come up under it, where it can neither be seen nor
// answered, and a modal prompt there makes the program look hung. And a window bigger than the
// screen, or placed partly off it, hides its own buttons.
namespace WindowPlacement {

// True when the widget's window stays on top of other windows.
bool StaysOnTop(const QWidget* widget);

// True when a shown top-level window other than except stays on top of the others.
bool OnTopWindowShown(const QWidget* except = nullptr);

// A window about to be opened from opener (before it is shown): it stays on top, and so comes
// up above the opener, when the opener's window stays on top.
void OpenedFrom(QWidget* window, const QWidget* opener);

// Shows a window opened from opener (see OpenedFrom), raised and with the focus: a window
// manager stacks the focused one of several stay-on-top windows highest.
void ShowOpenedFrom(QWidget* window, const QWidget* opener);

// A prompt about to be shown (a message box, an input, file or colour dialog): while a
// stay-on-top window is shown it stays on top itself, and a prompt of a window that does not
// stay on top becomes the prompt of the stay-on-top window (the active one when it is one).
void PreparePrompt(QWidget* dialog);

// The program's main window, which every window of the program belongs to in the end; null
// before it is made.
QWidget* MainWindow();

// The flags of a window that belongs to another (its parent): a dialog of that window to a
// window manager, which keeps it above the window it belongs to and never under it, with a title,
// its menu and the buttons to minimise, maximise and close it. A window made with Qt::Window alone
// is no dialog of its parent to a window manager on X11: it is stacked wherever the focus last
// went, under the main window too, where nothing raises it again.
Qt::WindowFlags OwnedWindowFlags();

// Makes window, before it is shown, a window that belongs to owner's window (the main window
// when there is none, or when owner is in no shown window): a window of OwnedWindowFlags (with the
// stay-on-top flag it had) whose owner the window manager is told, without changing who deletes
// it. Whichever window opened it, it then comes up above the window it belongs to and stays there.
void BelongTo(QWidget* window, QWidget* owner = nullptr);

// Where a window goes so that it lies within available: its client area client, framed by the
// window manager's margins frame, shrunk to what available leaves (never below minimum), then
// moved in by the least distance (a window still bigger than available keeps its top left
// corner, with its title bar, in view).
QRect FitWithin(const QRect& client, const QMargins& frame, const QRect& available,
                const QSize& minimum = QSize());

// Fits a top-level window into the available area of the screen it is on (the primary screen
// before it has one). A window the user or the program has placed is moved in as well; one the
// window manager is still to place is only made small enough. The main window, maximised,
// full-screen and popup windows are left as they are.
void FitOnScreen(QWidget* window);

// From now on every top-level window is fitted onto its screen as it is shown (installed once by
// main, before any window is made).
void KeepWindowsOnScreen();

} // namespace WindowPlacement
