#pragma once
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QTreeWidget>
#include <QVector>

#include "ConverterMessages.h"

#include <vector>

class QLineEdit;
class UserTopItem;
class UserTopItemManager;

namespace VESK {
class CodeManagerItem;
}

// The NC program tree of the main window: the root, one top item per work coordinate system of
// the machine and their NC items. It turns mouse, keyboard and drag actions into operations on
// them (context menus, per-column editing by double click, deletion, moving items between top
// items), highlights the current item's tool path, saves and reads the tree in the project file
// and writes the job's NC output through the post-processor.
//
// Made once by the main window without parent (the window's tab takes it); it owns its items.
class TreeWidgetManager : public QTreeWidget
{
public:
    TreeWidgetManager();
    ~TreeWidgetManager() override;

    void InitialItems();
    UserTopItemManager* GetRoot() const { return m_root; }

    // The project section: { "class UserTopItemManager * __ptr64": { <name>: top item } }.
    QJsonObject Save() const;
    // Reads a section of the current layout (its first member's object) or, with older set, an
    // older section (the object of top items itself).
    void Load(const QJsonObject& section, bool older);

    // Writes the job's NC output next to the post-processor's output folder, named after the
    // project; fills timeField with the machining time. The program text, empty when nothing was
    // written.
    QString GenerateIsoCode(const QString& projectPath, QLineEdit* timeField);
    // Rows of the top item's children that pass a travel limit.
    QVector<int> GetOverLimitedItems(UserTopItem* top) const;

    // The operation wizard's result: 0 ISO import, 1 drill item, 2 rectangular spiral item, into
    // the named top item.
    void OperationWizardSlot(int kind, const QString& coordinateSystem);
    void ItemDoubleClicked(QTreeWidgetItem* item, int column);
    void CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

    // Items moved by a drop, each with the parent it had before: every ISO, drill and
    // rectangular spiral item that now lies under another top item adopts it.
    void AdoptMovedItems(const QVector<QPair<VESK::CodeManagerItem*, QTreeWidgetItem*>>& moved);

    // Runs the Delete key's handling on the current selection (tests call it directly).
    void DeleteSelection();
    // The menu the context menu event shows for the selection, or null.
    class QMenu* MenuForSelection() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool holdsItem(const QTreeWidgetItem* item) const;
    void importInto(UserTopItem* top);
    // One box of what the conversions of a job being read had to say, each under its item.
    void tellConversionMessages(
        const std::vector<HandleIsoCode::ConverterMessages::Gathering::Message>& messages);

    UserTopItemManager* m_root = nullptr;
    // The items of the running drag with the parents they had when it began; empty otherwise.
    QVector<QPair<VESK::CodeManagerItem*, QTreeWidgetItem*>> m_dragged;
};
