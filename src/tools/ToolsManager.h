#pragma once
#include <QJsonObject>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class ToolData;

namespace VESK {

class ToolObserver;

// Tree item type of the two top rows (library and installed tools).
constexpr int kToolTopItemType = 1011;

// The tool library window: one tree with the library (kept in toollib.json in the user
// folder) and the installed tools of the current project (saved in the project file by the main
// window). It keeps the registry of tool observers and tells them of every change of the
// installed list.
//
// One process-wide instance, created on first use and never destroyed. It owns every tool of
// both lists: rows in the tree belong to the tree, and a tool taken out of a list stays alive in
// this window (observers may still point to it) until the window itself goes. The tool editor
// (made with this window) and the tool preview work on its tools: an accepted edit notifies the
// observers, the editor follows this window's minimising and restoring, and both close with it.
class ToolsManager : public QWidget
{
    Q_OBJECT
public:
    static ToolsManager* getInstance();
    // The instance when it exists; never creates it.
    static ToolsManager* existingInstance();
    // Destroys the instance, the tool editor and the tool preview, and restores the sort order
    // (tests only).
    static void ResetForTesting();

    ~ToolsManager() override;

    // A copy of the installed tools, in the order they were installed.
    QList<ToolData*> GetInstalledTools() const;
    QTreeWidgetItem* GetInstalledTopItem() const { return InstalledTopItem; }
    QTreeWidgetItem* GetLibraryTopItem() const { return LibraryTopItem; }
    QTreeWidget* GetTreeWidget() const { return m_tree; }

    // Replaces the installed tools by those of the project section's "toolList", after asking
    // whether to refresh them from the library (Yes: installed tools take the values of the
    // library tool with the same Index).
    void LoadingProjectTools(const QJsonObject& section);
    // The project section's "toolList": one "tool<N>" per installed row, in tree order.
    QJsonObject GetProjectToolList() const;
    // Removes every installed tool that no observer uses (new project, project load).
    void RemoveInstalledTools();

    // Registers an observer once, under name; it is told of the next change.
    void RegisterObserver(ToolObserver* observer, const std::string& name);
    // Unregisters an observer; nothing happens for one that is not registered.
    void RemoveObserver(ToolObserver* observer);
    QList<ToolObserver*> GetObservers() const { return Observers; }

    // The first tool row under top whose Index is index, or null.
    ToolData* FindToolByIndex(int index, QTreeWidgetItem* top) const;
    // Sorts the rows under top by column (numeric columns 0 to 7 by number where both texts are
    // numbers), in the given order.
    void SortToolItems(QTreeWidgetItem* top, int column, Qt::SortOrder order);
    // Whether row a goes before row b when sorting by column in order.
    static bool CompareToolItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column,
                                 Qt::SortOrder order);
    // Appends the tool under top (the tree takes it), makes it the current and selected row; into
    // the library the editor follows, into the installed list the observers are told.
    ToolData* InsertTool(std::unique_ptr<ToolData> tool, QTreeWidgetItem* top);
    // A default tool with the first free Index among the library tools.
    std::unique_ptr<ToolData> NewTool() const;

    // Writes the library to toollib.json (atomically; a file that could not be read at start is
    // first kept as a backup). False, after telling the user, when nothing was written.
    bool SavingLocalTools();
    // The library changed (a tool added, removed, copied in or edited in the tool editor):
    // writes it at once, so that a crash never loses it.
    void LibraryChanged();
    // Reads the library from toollib.json again, after the file was replaced from outside (an
    // imported package): what the window writes later, when it closes, is then the new library
    // and not the one it held before.
    void ReloadLibrary();
    // True while the toollib.json read at start held something this program could not take in.
    bool LibraryLoadFailed() const { return m_libraryLoadFailed; }
    QString GetToolLibPath() const { return ToolLibPath; }

    // The menu the context menu event shows for the current row, or null.
    QMenu* ContextMenuForCurrentRow() const;
    QMenu* GetToolMenu() const { return ToolMenu; }
    QMenu* GetLibraryMenu() const { return LibraryMenu; }

signals:
    // The edit action asks for the tool editor on this tool.
    void ToolEditRequested(ToolData* tool);
    // The preview action asks for the tool preview of this tool.
    void ToolPreviewRequested(ToolData* tool);

public slots:
    void NotifyObserver();
    void EditTool();
    void RemoveTool();
    void CopyTo();
    void ItemDoubleClicked(QTreeWidgetItem* item, int column);
    void HeaderSectionClicked(int column);
    void PreviewTool();
    void AddTool();

protected:
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ToolsManager();

    void buildForm();
    QAction* makeAction(const QString& key, const QString& icon, void (ToolsManager::*slot)());
    void LoadingLocalTools();
    // Appends the tools read from a project to the installed list (refreshed from the library
    // tool of the same Index when asked) and tells the observers once.
    void installProjectTools(std::vector<std::unique_ptr<ToolData>> tools, bool refreshFromLibrary);
    void tellLoadFailure(const QString& reason);
    void tellUser(const QString& text);
    void sortBothLists(int column);
    QList<const ToolData*> toolsUnder(const QTreeWidgetItem* top) const;
    // Why the library cannot take the tool (in place of replaced, when it takes its values):
    // values no tool can have, or a pocket another library tool holds. Empty when it can.
    QString libraryRefusal(const ToolData& tool, const ToolData* replaced) const;
    bool everyObserverAllowsRemoval(ToolData* tool);
    void detachRow(ToolData* tool);

    QString ToolLibPath;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* LibraryTopItem = nullptr;
    QTreeWidgetItem* InstalledTopItem = nullptr;
    QMenu* ToolMenu = nullptr;
    QMenu* LibraryMenu = nullptr;
    QList<ToolObserver*> Observers;
    QList<ToolData*> InstalledTools;
    std::vector<std::unique_ptr<ToolData>> m_detachedTools; // taken out of the tree, kept alive
    bool m_libraryLoadFailed = false;
};

} // namespace VESK
