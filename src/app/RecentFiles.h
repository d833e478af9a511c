#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class QAction;
class QMenu;

// The five project files opened most recently, kept in history.ini in the user folder (array
// "General", key "history", oldest first) and shown as the entries of the File menu's
// "RecentFile" sub-menu, the most recent first. Owned by the File menu (its Qt parent); owns its
// actions.
class RecentFiles : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 5;

    // Adds the "RecentFile" entry with its sub-menu to fileMenu; recentFileText is its caption.
    RecentFiles(QMenu* fileMenu, const QString& recentFileText);

    void AddRecentFile(const QString& path);
    void UpdateRecentFileActions();

    QMenu* Menu() const { return m_menu; }
    const std::array<QAction*, kMaxEntries>& Actions() const { return m_actions; }

    // The stored list, oldest first (entries of vanished files included).
    QStringList StoredEntries() const;
    // The files the menu lists, the most recent first (vanished files left out).
    QStringList ShownEntries() const;

signals:
    void openFile(const QString& fileName);

public slots:
    void openRecentFile();
    void setNumOfRecentFiles(int n);

private:
    void writeEntries(const QStringList& entries) const;

    QString m_path;
    QMenu* m_menu = nullptr;
    int m_count = 0;
    std::array<QAction*, kMaxEntries> m_actions{};
};
