#include "WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace WindowPlacement {

namespace {

void keepOnTop(QWidget* window)
{
    if (!window || StaysOnTop(window))
        return;
    // Flags set before the window is shown take effect when it is first mapped. (A window that
    // holds a 3D view gets the flag when it is made: setting it later makes its window again
    // under the view.)
    const bool shown = window->isVisible();
    window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);
    if (shown)
        window->show();
}

// A shown window other than except that stays on top, or null.
QWidget* shownOnTopWindow(const QWidget* except)
{
    QWidget* found = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == except || !window->isVisible() || window->isMinimized() ||
            window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            continue;
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            found = window;
    }
    return found;
}

// The margins a window manager adds around a window it has not framed yet: a title bar above,
// thin borders elsewhere.
const QMargins kExpectedFrame(8, 32, 8, 8);

// Popups, tooltips, the splash screen and the main window (which covers the screen and is shown
// maximised) place themselves.
bool leftAsItIs(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return !window->isWindow() || type == Qt::Popup || type == Qt::ToolTip ||
           type == Qt::SplashScreen || type == Qt::Desktop || window->inherits("QMainWindow") ||
           (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

QScreen* screenOf(const QWidget* window)
{
    if (QScreen* screen = QGuiApplication::screenAt(window->geometry().center()))
        return screen;
    return QGuiApplication::primaryScreen();
}

// Fits each top-level window as it is shown, before it reaches the screen.
class ShownWindowFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            FitOnScreen(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

QRect FitWithin(const QRect& client, const QMargins& frame, const QRect& available,
                const QSize& minimum)
{
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                     std::max(1, available.height() - frame.top() - frame.bottom()));
    QSize size = client.size().boundedTo(room);
    if (minimum.isValid())
        size = size.expandedTo(minimum);
    const QRect inner = available.marginsRemoved(frame);
    QPoint corner = client.topLeft();
    corner.setX(std::min(corner.x(), inner.right() + 1 - size.width()));
    corner.setY(std::min(corner.y(), inner.bottom() + 1 - size.height()));
    corner.setX(std::max(corner.x(), inner.left()));
    corner.setY(std::max(corner.y(), inner.top()));
    return QRect(corner, size);
}

void FitOnScreen(QWidget* window)
{
    if (!window || leftAsItIs(window))
        return;
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const QRect client = window->geometry();
    const QRect framed = window->frameGeometry();
    const QMargins frame =
        framed != client
            ? QMargins(client.left() - framed.left(), client.top() - framed.top(),
                       framed.right() - client.right(), framed.bottom() - client.bottom())
            : kExpectedFrame;
    const QRect fitted =
        FitWithin(client, frame, screen->availableGeometry(), window->minimumSize());
    if (fitted.size() != client.size())
        window->resize(fitted.size());
    // A window nobody has placed yet is placed by the window manager, which keeps it on the
    // screen once it fits.
    if (window->testAttribute(Qt::WA_Moved) && fitted.topLeft() != client.topLeft())
        window->move(fitted.topLeft() - QPoint(frame.left(), frame.top()));
}

void KeepWindowsOnScreen()
{
    static ShownWindowFitter* fitter = nullptr;
    if (fitter || !qApp)
        return;
    fitter = new ShownWindowFitter(qApp);
    qApp->installEventFilter(fitter);
}

QWidget* MainWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QMainWindow"))
            return window;
    return nullptr;
}

Qt::WindowFlags OwnedWindowFlags()
{
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
}

void BelongTo(QWidget* window, QWidget* owner)
{
    if (!window)
        return;
    const Qt::WindowFlags flags =
        OwnedWindowFlags() | (window->windowFlags() & Qt::WindowStaysOnTopHint);
    if (window->windowFlags() != flags)
        window->setWindowFlags(flags);
    // An owner that is not in a shown window of its own (a scene node's panel before it is placed
    // into the window) has nothing to be kept above: the main window takes its place.
    QWidget* ownerWindow = owner ? owner->window() : nullptr;
    if (!ownerWindow || !ownerWindow->isVisible() || ownerWindow == window)
        ownerWindow = MainWindow();
    if (!ownerWindow || ownerWindow == window || !ownerWindow->windowHandle())
        return;
    window->winId(); // the native window, whose owner the window manager is told when it is shown
    window->windowHandle()->setTransientParent(ownerWindow->windowHandle());
}

bool StaysOnTop(const QWidget* widget)
{
    return widget && widget->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool OnTopWindowShown(const QWidget* except)
{
    return shownOnTopWindow(except ? except->window() : nullptr) != nullptr;
}

void OpenedFrom(QWidget* window, const QWidget* opener)
{
    if (window && window->isWindow() && StaysOnTop(opener))
        keepOnTop(window);
}

void ShowOpenedFrom(QWidget* window, const QWidget* opener)
{
    if (!window)
        return;
    OpenedFrom(window, opener);
    window->show();
    // Among windows that all stay on top the window manager stacks the one with the focus
    // highest: the new window takes it, as the user's next step is in it.
    window->raise();
    window->activateWindow();
}

void PreparePrompt(QWidget* dialog)
{
    if (!dialog || !OnTopWindowShown(dialog))
        return;
    // A window manager stacks a dialog with the window it belongs to: one of a window behind a
    // stay-on-top window stays behind that window, whatever its own flags say. So a prompt of
    // such a window becomes the prompt of the stay-on-top window (the active one when it is one),
    // above which it then comes up and takes the focus.
    if (!StaysOnTop(dialog->parentWidget())) {
        QWidget* owner = StaysOnTop(QApplication::activeWindow()) ? QApplication::activeWindow()
                                                                  : shownOnTopWindow(dialog);
        if (owner)
            dialog->setParent(owner, dialog->windowFlags());
    }
    keepOnTop(dialog);
}

} // namespace WindowPlacement
