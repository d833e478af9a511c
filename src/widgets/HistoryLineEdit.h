#pragma once
#include <QLineEdit>
#include <QStringList>

class QAction;
class QCompleter;
class QMenu;

// A command line that remembers the lines entered: it offers them as completions (whatever their
// letter case) and lists them in its context menu, where choosing one puts it back into the line
// without sending it. The owner decides what counts as entered and calls AppendHistory; the
// history lives as long as the line edit and is not stored.
//
// Owned by its parent widget; the menu, its actions and the completer belong to the line edit.
class HistoryLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit HistoryLineEdit(QWidget* parent = nullptr);

    // Appends a non-empty line the history does not hold yet (compared case-sensitively) and
    // refreshes the menu and the completions.
    void AppendHistory(const QString& line);
    const QStringList& History() const { return m_history; }

    QMenu* HistoryMenu() const { return m_menu; }
    QAction* ClearHistoryAction() const { return m_clearAction; }

public slots:
    // Rebuilds the context menu: one entry per line of the history, then a separator and the
    // clear entry when there is any.
    void UpdateHistoryMenu();
    void ClearHistory();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void renewCompletions();

    QMenu* m_menu;
    QAction* m_clearAction;
    QCompleter* m_completer;
    QStringList m_history;
};
