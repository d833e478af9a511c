#pragma once
#include "JobTopItem.h"
#include "PostProcessorInput.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTreeWidgetItem>
#include <QVector>
#include <QWidget>

#include <memory>

class AuxiliaryAxis;
class QAction;
class QMenu;
struct IsoCodeStringStruct;
struct workCoordinateSystemStruct;

namespace VESK {
class CodeManagerItem;
class HeaderTailManager;
} // namespace VESK

// The program tree's top item of one work coordinate system and its kinematic chain: it owns the
// NC items of that system (its children), their header and tail records and, where the chain has
// one, the auxiliary axis. It makes, names, copies, cuts, pastes, removes and regenerates its
// items and plays them in the code-line player.
//
// At once a tree item (type 1005), a widget (the parent of its context menu; it is never shown),
// the hub's view of a top item (JobTopItem) and the post-processor's (PostProcessorTopItem). Owned
// by the tree's root item; it registers with the machine scene hub when made and leaves it before
// it dies.
//
// Regeneration. Every doIt of its items goes through the top item: requests made while a user
// action runs (a check box, a tool change, a coordinate-system move, a failing item that hands
// on to its followers) are collected and carried out when the outermost request ends, in row
// order, each item at most once. So an action regenerates every item concerned exactly once,
// with the items before it already in their final state.
class UserTopItem : public QTreeWidgetItem,
                    public QWidget,
                    public JobTopItem,
                    public VESK::PostProcessorTopItem
{
public:
    UserTopItem(workCoordinateSystemStruct* system, QTreeWidgetItem* parent);
    ~UserTopItem() override;
    UserTopItem(const UserTopItem&) = delete;
    UserTopItem& operator=(const UserTopItem&) = delete;

    // After the base behaviour, a check state is handed to every child.
    void setData(int column, int role, const QVariant& value) override;

    void SetupAuxiliaryAxis();
    void InitialContextMenu();

    // The ids of the user coordinate systems of this work coordinate system, ascending.
    QVector<int> GetUserCoordinateSystemIds() const;
    // A name for a new child of the type: its prefix and the next free number among the
    // children's names.
    QString GetNewItemName(int type) const;

    // ---- making items (each needs an installed tool) -----------------------------------------
    void InsertIsoItem(VESK::CodeManagerItem* before);
    void InsertDrillItem(VESK::CodeManagerItem* before);
    void InsertRecItem(VESK::CodeManagerItem* before);
    void AddDrillItem();
    void AddRecItem();
    void InsertCurveItem(VESK::CodeManagerItem* given);
    // As many of the pieces as the top item has room for (see RoomFor).
    void InsertIsoItems(const QList<IsoCodeStringStruct>& pieces);
    // How many of wanted new items the top item takes: all, or as many as keep it within the
    // items a project reads back of one top item (ProgramTreeKeys), the user told how many are
    // left out.
    int RoomFor(int wanted) const;
    // How many items the top item can still take, and the warning that it took fewer.
    int FreeRoom() const;
    void WarnFull(int leftOut, int wanted) const;
    // The import of ISO files into this top item (the menu's wizard entry).
    void ImportIsoFiles();

    // ---- selection, clipboard, removal ---------------------------------------------------
    QList<VESK::CodeManagerItem*> GetSelectedItems() const;
    // Copies (mode -1) or cuts (other modes) the selected items, or all checked ones.
    void CopyItems(int mode);
    // Items from the clipboard: appended (row -1) or inserted from the row on.
    void PasteItems(int row);
    void RemoveSelectedItems();
    void RemoveAllItems();
    // The rows from row on go, and nothing else changes: what an import the user cancelled had
    // added. A curve item above them is laid again between the neighbours it has then.
    void RemoveItemsFrom(int row);

    // ---- code and playing ------------------------------------------------------------------
    void RegenerateAllItems() override;
    void PlayAnimation();
    // The diagnostic dump: written to "<name>.txt" and shown in a window of its own (returned;
    // it deletes itself when closed).
    QWidget* WriteInfo();
    QString InfoText() const;

    // ---- project section and clipboard -----------------------------------------------------
    QJsonObject ToJsonObject() const;
    // Replaces the items and records by those of the object.
    void Set(const QJsonObject& object);
    static QString ItemsToClipboardText(const QList<VESK::CodeManagerItem*>& items);
    static QList<QPair<VESK::CodeManagerItem*, QJsonObject>>
    ClipboardTextToItems(const QString& text);

    // ---- header and tail ------------------------------------------------------------------
    void UpdateHeaderTail();
    QString GetChainFirstPoint(const QString& chain) const;
    QString GetChainLastPoint(const QString& chain) const;

    // ---- what the items and the tree read --------------------------------------------------
    QString GetWorkCoordinateSystemName() const override;
    QString GetNickName() const;
    QString GetChain() const { return m_chain; }
    const workCoordinateSystemStruct* GetCoordinateSystem() const { return m_system; }
    std::shared_ptr<AuxiliaryAxis> GetAuxiliaryAxis() const override { return m_auxiliaryAxis; }
    VESK::HeaderTailManager* GetHeaderTailManager() const { return m_headerTail.get(); }
    QMenu* GetContextMenu() const { return m_menu; }
    QList<QAction*> GetContextActions() const;

    // ---- PostProcessorTopItem: what the NC output reads -------------------------------------
    // The NC items in tree order, checked or not.
    QVector<VESK::PostProcessorItem*> GetOutputItems() const override;
    bool FindHeaderTail(const QString& chain, VESK::HeaderTailLines& lines) const override;

    // ---- regeneration ----------------------------------------------------------------------
    // The item's doIt, now when no action is running here, else once the action ends.
    void RequestRegeneration(VESK::CodeManagerItem* item);
    // The item's doIt now, unless it ran already in the running action.
    void RegenerateNow(VESK::CodeManagerItem* item);
    // As RequestRegeneration, but an item that ran already in the running action runs once more
    // after the others (a curve whose neighbour's ends changed after the curve was made).
    void RequestRegenerationAgain(VESK::CodeManagerItem* item);
    // Every row after `after` (only the checked ones when onlyChecked), as RequestRegeneration.
    void RegenerateFollowers(VESK::CodeManagerItem* after, bool onlyChecked);
    // Whether an action is running here (its regenerations are being collected or run).
    bool IsRegenerating() const { return m_regeneration.depth > 0; }
    // The item's limit column is shown once the running action's regenerations have run.
    void ShowLimitStateAtEnd(VESK::CodeManagerItem* item);
    // How many items the last (or running) action regenerated.
    int LastActionRegenerations() const { return m_regeneration.count; }
    // Every regeneration of every top item since the program started.
    static qint64 TotalRegenerations();
    // An item is going: no top item keeps a request for it.
    static void ForgetItem(VESK::CodeManagerItem* item);

    // The item's previous item (see CodeManagerItem::GetPreviousItem) when the top item knows it
    // without looking over the rows above: while it reads the item from a project.
    bool KnownPreviousItem(const VESK::CodeManagerItem* item,
                           VESK::CodeManagerItem** previous) const;
    // An item's check state changed.
    void CheckStateChanged(const VESK::CodeManagerItem* item);

    void BeginRegeneration();
    void EndRegeneration();

private:
    // Makes the items of a stored top item, each generated as it is read.
    void readItems(const QJsonObject& object);
    VESK::CodeManagerItem* createItem(int type, int row, bool regenerate);
    void runPendingRegenerations();
    void showPendingLimitStates();

    struct Regeneration
    {
        int depth = 0;
        bool running = false;
        QSet<VESK::CodeManagerItem*> requested;
        QVector<QPair<VESK::CodeManagerItem*, bool>> followers; // after, only checked
        QSet<VESK::CodeManagerItem*> done;
        QSet<VESK::CodeManagerItem*> again;     // to run once more after the row pass
        QSet<VESK::CodeManagerItem*> doneAgain; // ran once more already
        QVector<VESK::CodeManagerItem*> limitStates; // limit columns to show at the end, in order
        int count = 0;
    };

    std::unique_ptr<VESK::HeaderTailManager> m_headerTail;
    std::shared_ptr<AuxiliaryAxis> m_auxiliaryAxis;
    workCoordinateSystemStruct* m_system = nullptr;
    QString m_chain;
    QMenu* m_menu = nullptr;
    Regeneration m_regeneration;
    // While readItems makes items: the item it is at, and the last checked item of each chain
    // above it, kept as long as no other row's check state changes meanwhile.
    struct Reading
    {
        const VESK::CodeManagerItem* item = nullptr;
        bool known = false;
        QHash<QString, VESK::CodeManagerItem*> lastChecked;
    };
    Reading m_reading;
};

// One user action's regenerations on a top item: while one lives, the top item collects the
// regenerations asked for and runs them, in row order and once each, when the outermost one
// goes. A null top item makes it do nothing.
class RegenerationBatch
{
public:
    explicit RegenerationBatch(UserTopItem* top);
    ~RegenerationBatch();
    RegenerationBatch(const RegenerationBatch&) = delete;
    RegenerationBatch& operator=(const RegenerationBatch&) = delete;

    // The item's doIt through its top item, or at once for an item without one.
    static void Regenerate(VESK::CodeManagerItem* item);
    // The same, once more when the item ran already in the running action (see
    // UserTopItem::RequestRegenerationAgain).
    static void RegenerateAgain(VESK::CodeManagerItem* item);

private:
    UserTopItem* m_top;
};
