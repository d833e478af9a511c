#pragma once
#include "ToolObserver.h"

#include <QJsonObject>
#include <QString>
#include <QTreeWidgetItem>
#include <QVector>

#include <memory>

class QMenu;
class UserTopItem;

// The program tree's root: the top items, one per work coordinate system, are its children. It
// plays all of them, clears all of them and reads them from the project section.
//
// It also observes the installed tools. Registered before any item, it is told of a change
// first: it hands the change to the items top item by top item, in row order, within one
// regeneration action each, so that every item whose tool changed regenerates once, after the
// items before it. The items' own notifications that follow find nothing left to do.
//
// Owned by the tree widget, which owns the whole tree.
class UserTopItemManager : public QTreeWidgetItem, public VESK::ToolObserver
{
public:
    UserTopItemManager();
    ~UserTopItemManager() override;

    void InitialContextMenu();
    QMenu* GetContextMenu() const { return m_menu.get(); }

    // The first top item whose work coordinate system has exactly that name, or null.
    UserTopItem* FindUserTopItem(const QString& name) const;
    QVector<UserTopItem*> TopItems() const;
    // Each key to the top item of that name (keys without one are ignored).
    void Set(const QJsonObject& object);
    void PlayAnimation();
    void RemoveAllItems();

    void UpdateToolList(QList<ToolData*> tools) override;
    bool IsToolChanged(ToolData* tool) override;

private:
    std::unique_ptr<QMenu> m_menu;
};
