/*
 * Keeps the recent-file list on disk and mirrors it in a fixed set of menu actions. The list has
 * no copy in memory: adding a path reads the stored entries, changes them, writes them back and
 * then refills the menu from the file. A chosen entry hands the path in its action's data on
 * through the openFile signal.
 */
#include "RecentFiles.h"

#include "IniInput.h"
#include "ParaReader.h"
#include "ProgramFolder.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

RecentFiles::RecentFiles(QMenu* fileMenu, const QString& recentFileText)
    : QObject(fileMenu), m_path(ProgramFolder::UserFilePath(QStringLiteral("history.ini")))
{
    auto* entry = new QAction(recentFileText, fileMenu);
    fileMenu->addAction(entry);
    m_menu = new QMenu(fileMenu);
    entry->setMenu(m_menu);
    // Made once and hidden; refills only change their text, data and visibility.
    for (QAction*& action : m_actions) {
        action = new QAction(this);
        action->setVisible(false);
        m_menu->addAction(action);
        connect(action, &QAction::triggered, this, &RecentFiles::openRecentFile);
    }
    UpdateRecentFileActions();
}

QStringList RecentFiles::StoredEntries() const
{
    QSettings settings(IniInput::PathToRead(m_path, true), QSettings::IniFormat);
    QStringList entries;
    const int size = settings.beginReadArray(QStringLiteral("General"));
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        entries << settings.value(QStringLiteral("history")).toString();
    }
    settings.endArray();
    return entries;
}

void RecentFiles::writeEntries(const QStringList& entries) const
{
    QSettings settings(IniInput::PathToRead(m_path, true), QSettings::IniFormat);
    // Clears the old array first, since a shorter list would otherwise leave higher-numbered
    // entries behind in the file.
    settings.remove(QStringLiteral("General"));
    settings.beginWriteArray(QStringLiteral("General"), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("history"), entries[i]);
    }
    settings.endArray();
    Settings::Sync(settings);
}

void RecentFiles::AddRecentFile(const QString& path)
{
    QStringList entries = StoredEntries();
    // Taking the path out before appending moves a reopened file to the newest end: a, b, c with a
    // added becomes b, c, a.
    entries.removeAll(path);
    entries.append(path);
    while (entries.size() > kMaxEntries)
        entries.removeFirst();
    writeEntries(entries);
    UpdateRecentFileActions();
}

QStringList RecentFiles::ShownEntries() const
{
    // The file keeps the oldest first, as every version of the program writes and reads it; the
    // menu lists the most recent first, as the user looks for it.
    const QStringList stored = StoredEntries();
    QStringList shown;
    // A vanished file keeps its stored slot, so it is listed again if it comes back before newer
    // files push it out.
    for (auto path = stored.crbegin(); path != stored.crend(); ++path)
        if (QFileInfo::exists(*path))
            shown << *path;
    return shown;
}

void RecentFiles::UpdateRecentFileActions()
{
    const QStringList shown = ShownEntries();
    for (int j = 0; j < kMaxEntries; ++j) {
        QAction* action = m_actions[size_t(j)];
        if (j < shown.size()) {
            // The path is filled in last, so a "%1" inside it stays as it is.
            action->setText(QStringLiteral("&%1 %2").arg(j + 1).arg(shown[j]));
            action->setData(shown[j]);
            action->setVisible(true);
        } else {
            // An entry left over from a longer list would show a file twice or one that is gone.
            action->setVisible(false);
        }
    }
}

void RecentFiles::openRecentFile()
{
    // sender() is null when the slot is called directly, and then nothing is emitted.
    auto* action = qobject_cast<QAction*>(sender());
    if (action)
        emit openFile(action->data().toString());
}

void RecentFiles::setNumOfRecentFiles(int)
{
}
