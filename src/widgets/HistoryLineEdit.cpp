/*
 * Keeps the lines handed to it in one string list, from which both the context menu and the
 * completion model are rebuilt after each change. The list is the only state; menu entries and
 * models are throwaway copies.
 */
#include "HistoryLineEdit.h"

#include <QAction>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStringListModel>

HistoryLineEdit::HistoryLineEdit(QWidget* parent)
    : QLineEdit(parent), m_menu(new QMenu(this)),
      m_clearAction(new QAction(QStringLiteral("Clear Histroy"), this)),
      m_completer(new QCompleter(this))
{
    connect(m_clearAction, &QAction::triggered, this, &HistoryLineEdit::ClearHistory);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The popup lists the whole history; what is typed only moves the highlight to a match.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    setCompleter(m_completer);
    UpdateHistoryMenu();
}

void HistoryLineEdit::AppendHistory(const QString& line)
{
    // A repeated line keeps its old place, while "g0" and "G0" are two entries.
    if (line.isEmpty() || m_history.contains(line, Qt::CaseSensitive))
        return;
    m_history.append(line);
    UpdateHistoryMenu();
    renewCompletions();
}

void HistoryLineEdit::UpdateHistoryMenu()
{
    // The entries of the old menu go with it; clear() deletes only actions the menu owns.
    for (QAction* action : m_menu->actions()) {
        // The clear action is added again by later rebuilds, so it must survive this one.
        if (action != m_clearAction)
            action->deleteLater();
    }
    m_menu->clear();
    for (const QString& line : m_history) {
        auto* entry = new QAction(line, this);
        // The lambda holds its own copy of the line, so clearing the history cannot invalidate it.
        connect(entry, &QAction::triggered, this, [this, line] { setText(line); });
        m_menu->addAction(entry);
    }
    if (!m_history.isEmpty()) {
        m_menu->addSeparator();
        m_menu->addAction(m_clearAction);
    }
}

void HistoryLineEdit::ClearHistory()
{
    m_history.clear();
    UpdateHistoryMenu();
    renewCompletions();
}

void HistoryLineEdit::renewCompletions()
{
    // The completer deletes only models it owns; the history's models belong to the line edit.
    QAbstractItemModel* previous = m_completer->model();
    // Asked before setModel(), which may delete a model the completer owns and leave previous
    // dangling.
    const bool ours = previous && previous->parent() == this;
    m_completer->setModel(new QStringListModel(m_history, this));
    if (ours)
        delete previous;
}

void HistoryLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    m_menu->exec(event->globalPos());
    event->accept();
}
