/*
 * Holds the top items as children of the tree's root and passes whole-program actions on to them
 * in row order: playing, emptying, reading a project and taking over a changed tool list. These
 * actions go through TopItems, which passes over children of other types. Changes to single items
 * are left to their top item, which also collects the regenerations. The root registers with the
 * tool library when made and keeps its own tool list, replaced whenever UpdateToolList is called.
 */
#include "UserTopItemManager.h"

#include "CodeManagerItem.h"
#include "JobPostProcessor.h"
#include "LanguageReader.h"
#include "LongWork.h"
#include "ToolsManager.h"
#include "UserTopItem.h"

#include <QAction>
#include <QMenu>

UserTopItemManager::UserTopItemManager() : QTreeWidgetItem(VESK::RootItemType)
{
    setText(VESK::IconColumn,
            VESK::Tr(QStringLiteral("UserTopItemManager"), QStringLiteral("Title")));
    setCheckState(VESK::CheckColumn, Qt::Checked);
    setFlags(flags() & ~Qt::ItemIsDragEnabled & ~Qt::ItemIsDropEnabled);
    InitialContextMenu();
    VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
    library->RegisterObserver(this, "UserTopItemManager");
    ToolList = library->GetInstalledTools();
}

UserTopItemManager::~UserTopItemManager()
{
    // The top items and their items go while the root is still whole.
    qDeleteAll(takeChildren());
}

void UserTopItemManager::InitialContextMenu()
{
    m_menu = std::make_unique<QMenu>();
    // The connection stores a copy of run, so the reference may end with this call. The entries
    // capture this, which is sound because the root owns the menu and the actions go with it.
    const auto add = [this](const char* key, const char* icon, const std::function<void()>& run) {
        auto* action = new QAction(QIcon(QLatin1String(icon)),
                                   VESK::Tr(QStringLiteral("TreeWidgetManager"),
                                            QStringLiteral("ContextMenu"), QLatin1String(key)),
                                   m_menu.get());
        QObject::connect(action, &QAction::triggered, m_menu.get(), run);
        m_menu->addAction(action);
    };
    add("AnimationAction", ":/Icon/play.png", [this] { PlayAnimation(); });
    add("RemoveAllItemsAction", ":/Icon/delete.png", [this] { RemoveAllItems(); });
}

QVector<UserTopItem*> UserTopItemManager::TopItems() const
{
    QVector<UserTopItem*> items;
    for (int row = 0; row < childCount(); ++row)
        if (child(row)->type() == VESK::TopItemType)
            items.append(static_cast<UserTopItem*>(child(row)));
    return items;
}

UserTopItem* UserTopItemManager::FindUserTopItem(const QString& name) const
{
    for (UserTopItem* top : TopItems())
        if (top->GetWorkCoordinateSystemName() == name)
            return top;
    return nullptr;
}

void UserTopItemManager::Set(const QJsonObject& object)
{
    // Keys are work coordinate system names. A key without a matching top item is skipped, and a
    // top item without a key keeps its items.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (UserTopItem* top = FindUserTopItem(it.key()))
            top->Set(it.value().toObject());
}

void UserTopItemManager::PlayAnimation()
{
    const QVector<UserTopItem*> tops = TopItems();
    // All header and tail records are brought up to date first, because Play gets the top items
    // together in one call.
    for (UserTopItem* top : tops)
        top->UpdateHeaderTail();
    JobPostProcessor::Play(tops);
}

void UserTopItemManager::RemoveAllItems()
{
    for (UserTopItem* top : TopItems()) {
        top->RemoveAllItems();
        LongWork::Breathe();
    }
}

void UserTopItemManager::UpdateToolList(QList<ToolData*> tools)
{
    ToolList = tools;
    for (UserTopItem* top : TopItems()) {
        // One batch for each top item, ending with the loop pass: its changed items regenerate in
        // row order before the next top item is touched.
        const RegenerationBatch batch(top);
        for (int row = 0; row < top->childCount(); ++row) {
            auto* item = dynamic_cast<VESK::CodeManagerItem*>(top->child(row));
            if (!item)
                continue;
            item->ToolList = tools;
            // Each item gets the new list, but only one for which AdoptToolFrom returns true is
            // regenerated.
            if (item->AdoptToolFrom(tools, false))
                top->RequestRegeneration(item);
        }
    }
}

bool UserTopItemManager::IsToolChanged(ToolData*)
{
    return true;
}
