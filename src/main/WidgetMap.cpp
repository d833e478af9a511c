/*
 * Writes a JSON map of the visible windows and their widgets, again and again while the event loop
 * runs, to a file that another process reads. A timer takes a snapshot, numbers it and swaps it in
 * for the previous file. The snapshot goes through the top-level windows, and each window
 * describes itself and then its children according to their kind. Menus, tab bars and item views
 * also list their parts, which are not widgets of their own. Positions are in screen coordinates
 * throughout, and everything here must run on the GUI thread.
 */
#include "WidgetMap.h"

#include "LongWork.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <memory>

namespace WidgetMap {

namespace {

// The time between two maps at best: work that blocks the event loop also holds back the next map.
constexpr int kIntervalMs = 200;
// Rows of one view: more than a screen shows.
constexpr int kMostRows = 300;
constexpr int kMostColumns = 12;

// The doubled marker is set aside first, since removing single ones would take it too: "&Cut &&
// Paste" becomes "Cut & Paste".
QString plain(QString text)
{
    // A mnemonic's marker is no part of what the user reads.
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

void putRect(QJsonObject& entry, const QRect& rect)
{
    entry.insert(QStringLiteral("x"), rect.x());
    entry.insert(QStringLiteral("y"), rect.y());
    entry.insert(QStringLiteral("w"), rect.width());
    entry.insert(QStringLiteral("h"), rect.height());
}

// A rectangle of the widget in screen coordinates.
QRect global(const QWidget* widget, const QRect& local)
{
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

QJsonObject part(const QString& text, const QRect& rect)
{
    QJsonObject entry{{QStringLiteral("text"), text}};
    putRect(entry, rect);
    return entry;
}

// The caller passes the geometry lookup because QMenuBar and QMenu each have their own
// actionGeometry, with no common base method. It must return a rectangle in the bar's own
// coordinates, which is mapped to the screen here.
QJsonArray actionsOf(const QWidget* bar, const std::function<QRect(QAction*)>& geometry)
{
    QJsonArray entries;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        QJsonObject entry = part(plain(action->text()), global(bar, geometry(action)));
        entry.insert(QStringLiteral("enabled"), action->isEnabled());
        entry.insert(QStringLiteral("checked"), action->isChecked());
        entries.append(entry);
    }
    return entries;
}

// The rows of a view that lie in its viewport, top down (a tree's expanded rows).
QJsonArray rowsOf(const QAbstractItemView* view)
{
    QJsonArray rows;
    const QAbstractItemModel* model = view->model();
    if (!model)
        return rows;
    // visualRect answers in the viewport's coordinates, not the view's, so both the visibility
    // test and the mapping to the screen use the viewport. With the view itself, rows would be off
    // by the height of a header.
    const QWidget* viewport = view->viewport();
    const QRect shown = viewport->rect();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const int columns = qMin(model->columnCount(view->rootIndex()), kMostColumns);
    // Declared before it is assigned, so that the lambda can capture it by reference and call
    // itself.
    std::function<void(const QModelIndex&, const QString&)> walk;
    walk = [&](const QModelIndex& parent, const QString& parentText) {
        // The limit counts the rows collected so far on all levels together. Rows out of sight are
        // visited but do not count, so a long list scrolled far down still yields the rows on
        // show.
        for (int row = 0; row < model->rowCount(parent) && rows.size() < kMostRows; ++row) {
            const QModelIndex first = model->index(row, 0, parent);
            const QRect rect = view->visualRect(first);
            const QString text = model->data(first, Qt::DisplayRole).toString();
            if (rect.isValid() && shown.intersects(rect)) {
                QJsonArray cells;
                for (int column = 0; column < columns; ++column) {
                    const QModelIndex cell = model->index(row, column, parent);
                    QJsonObject shownCell = part(model->data(cell, Qt::DisplayRole).toString(),
                                                 global(viewport, view->visualRect(cell)));
                    // A check box's state, and what the cell tells when the pointer rests on it.
                    const QVariant check = model->data(cell, Qt::CheckStateRole);
                    // A cell that has no check box gets no key at all, which keeps it apart from
                    // an unchecked one. A partly checked box is written as false.
                    if (check.isValid())
                        shownCell.insert(QStringLiteral("checked"), check.toInt() == Qt::Checked);
                    const QString tip = model->data(cell, Qt::ToolTipRole).toString();
                    if (!tip.isEmpty())
                        shownCell.insert(QStringLiteral("tip"), tip);
                    cells.append(shownCell);
                }
                QJsonObject entry = part(text, global(viewport, rect));
                // The text of the direct parent only, empty for a row at the top level.
                entry.insert(QStringLiteral("parent"), parentText);
                entry.insert(QStringLiteral("cells"), cells);
                entry.insert(QStringLiteral("selected"),
                             view->selectionModel() && view->selectionModel()->isSelected(first));
                rows.append(entry);
            }
            // Outside the visibility test on purpose: a parent scrolled off the top can still have
            // children in view. Collapsed branches are skipped, and lists and tables never go
            // deeper than their root.
            if (tree && tree->isExpanded(first))
                walk(first, text);
        }
    };
    walk(view->rootIndex(), QString());
    return rows;
}

// What a widget shows that a test looks for; an empty object for a widget of no interest.
QJsonObject describe(QWidget* widget, const QHash<const QWidget*, QString>& labels)
{
    QJsonObject entry;
    // The first type that matches decides which keys the entry gets. Testing for base classes
    // covers their subclasses, so check boxes, radio buttons and tool buttons all take this
    // branch.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        entry.insert(QStringLiteral("text"), plain(button->text()));
        entry.insert(QStringLiteral("checked"), button->isChecked());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A label that shows only a picture has an empty text too, so it is left out as well.
        if (label->text().isEmpty())
            return {};
        entry.insert(QStringLiteral("text"), plain(label->text()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        entry.insert(QStringLiteral("text"), edit->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        entry.insert(QStringLiteral("text"), combo->currentText());
        QJsonArray items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        entry.insert(QStringLiteral("items"), items);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
        entry.insert(QStringLiteral("text"), spin->text());
    } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        QJsonArray parts;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                parts.append(part(plain(tabs->tabText(i)), global(tabs, tabs->tabRect(i))));
        entry.insert(QStringLiteral("tabs"), parts);
        entry.insert(QStringLiteral("current"), tabs->currentIndex());
    } else if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
        entry.insert(QStringLiteral("entries"), actionsOf(bar, [bar](QAction* action) {
                         return bar->actionGeometry(action);
                     }));
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        entry.insert(QStringLiteral("entries"), actionsOf(menu, [menu](QAction* action) {
                         return menu->actionGeometry(action);
                     }));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        entry.insert(QStringLiteral("rows"), rowsOf(view));
        // A row that is only partly in view is listed with its full rectangle; the viewport lets
        // the reader cut it to the part on show.
        QJsonObject viewport;
        putRect(viewport, global(view->viewport(), view->viewport()->rect()));
        entry.insert(QStringLiteral("viewport"), viewport);
    } else if (auto* status = qobject_cast<QStatusBar*>(widget)) {
        entry.insert(QStringLiteral("text"), status->currentMessage());
    } else if (auto* progress = qobject_cast<QProgressBar*>(widget)) {
        entry.insert(QStringLiteral("value"), progress->value());
    } else if (widget->objectName().isEmpty() ||
               widget->objectName().startsWith(QLatin1String("qt_"))) {
        // Other widgets only by a name of the program's own (the 3D view's area, for one).
        if (!widget->inherits("QGLWidget") && !widget->inherits("QOpenGLWidget"))
            return {};
    }
    // The keys common to all kinds. A plain widget that passed the name test arrives here with an
    // empty entry and gets nothing but these.
    entry.insert(QStringLiteral("class"), QLatin1String(widget->metaObject()->className()));
    entry.insert(QStringLiteral("name"), widget->objectName());
    entry.insert(QStringLiteral("enabled"), widget->isEnabled());
    if (!widget->toolTip().isEmpty())
        entry.insert(QStringLiteral("tip"), widget->toolTip());
    if (labels.contains(widget))
        entry.insert(QStringLiteral("label"), labels.value(widget));
    putRect(entry, global(widget, widget->rect()));
    return entry;
}

// The window must already have its native window, because the handle is used below without a test;
// Snapshot sees to that. Ids are written as text, since a JSON number read as a double cannot hold
// every 64-bit value exactly.
QJsonObject windowEntry(QWidget* window)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("title"), window->windowTitle());
    entry.insert(QStringLiteral("class"), QLatin1String(window->metaObject()->className()));
    entry.insert(QStringLiteral("name"), window->objectName());
    // The native window as it is now: a window made again (a flag changed while it was shown)
    // keeps the widget's first id.
    entry.insert(QStringLiteral("id"), QString::number(quint64(window->windowHandle()->winId())));
    // Without the window frame, so it matches the rectangle that describe gives for the same
    // widget.
    putRect(entry, window->geometry());
    entry.insert(QStringLiteral("modal"), window->windowModality() != Qt::NonModal);
    entry.insert(QStringLiteral("active"), window->isActiveWindow());
    entry.insert(QStringLiteral("onTop"), window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    entry.insert(QStringLiteral("popup"), window->windowType() == Qt::Popup);
    // Asking a QWindow for its id creates the native window when there is none yet. The handle is
    // therefore tested first, so that taking a map changes nothing; "0" stands for no owner.
    const QWindow* owner = window->windowHandle()->transientParent();
    entry.insert(QStringLiteral("owner"),
                 QString::number(owner && owner->handle() ? quint64(owner->winId()) : 0));

    // A form's label names the field it belongs to.
    QHash<const QWidget*, QString> labels;
    // Gone through twice: all labels are collected before any widget is described, as a label may
    // come after its field in the list.
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (const QWidget* child : children)
        if (const auto* label = qobject_cast<const QLabel*>(child); label && label->buddy())
            labels.insert(label->buddy(), plain(label->text()));
    QJsonArray widgets;
    // The window comes first and may be of interest itself: an open popup menu is a top-level
    // window whose entries belong to it and not to a child.
    const QJsonObject own = describe(window, labels);
    if (!own.isEmpty())
        widgets.append(own);
    for (QWidget* child : children) {
        // findChildren also returns dialogs and menus that have this window as parent. They are
        // windows of their own and get their own entry, so they would otherwise appear twice.
        if (!child->isVisible() || child->window() != window || child->rect().isEmpty())
            continue;
        const QJsonObject described = describe(child, labels);
        if (!described.isEmpty())
            widgets.append(described);
    }
    entry.insert(QStringLiteral("widgets"), widgets);
    return entry;
}

} // namespace

QJsonObject Snapshot()
{
    QJsonArray windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A widget has no window handle until it is first made native, and the handle can exist
        // without a platform window, hence the tests in this order.
        if (window->isVisible() && window->windowHandle() && window->windowHandle()->handle())
            windows.append(windowEntry(window));
    }
    // Whether a user's action (long work) is under way, its boxes included.
    return QJsonObject{{QStringLiteral("windows"), windows},
                       {QStringLiteral("working"), LongWork::Running()}};
}

// Does nothing unless the variable names a file. Call it once the application object exists,
// because the timer belongs to that object and is deleted with it.
void StartIfRequested()
{
    const QString path = qEnvironmentVariable("CORVANTA_WIDGET_MAP");
    if (path.isEmpty() || !QCoreApplication::instance())
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(kIntervalMs);
    // Each map is numbered: a reader knows a map written after what it did from one before.
    auto serial = std::make_shared<qint64>(0);
    // The counter is shared through a pointer because a value captured by copy is const in the
    // lambda. The first map comes one interval after the start and has serial 1.
    QObject::connect(timer, &QTimer::timeout, timer, [path, serial] {
        QJsonObject snapshot = Snapshot();
        snapshot.insert(QStringLiteral("serial"), ++*serial);
        const QByteArray map = QJsonDocument(snapshot).toJson(QJsonDocument::Compact);
        // The reader takes the whole file or the one before: written beside and renamed. Not
        // synced to the disk: it is for a reader of this moment, and a sync waits for the disk.
        QFile next(path + QStringLiteral(".next"));
        // When the file cannot be opened or is written short, the previous map stays in place. The
        // serial has gone up all the same, so a reader may see a gap in the numbers.
        if (next.open(QIODevice::WriteOnly) && next.write(map) == map.size()) {
            // Closing flushes what QFile still holds in its buffer; a rename before that could
            // show the reader a cut-off map.
            next.close();
            // QFile::rename refuses a target that exists, whereas the POSIX rename replaces it in
            // one step.
            std::rename(QFile::encodeName(next.fileName()).constData(),
                        QFile::encodeName(path).constData());
        }
    });
    timer->start();
}

} // namespace WidgetMap
