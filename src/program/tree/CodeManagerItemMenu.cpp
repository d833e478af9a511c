// An NC item's context menu, its export file and playing it in the machine scene.
#include "CodeManagerItem.h"

#include "AtomicFile.h"
#include "AuxiliaryAxis.h"
#include "IsoItem.h"
#include "ItemKinds.h"
#include "JobServices.h"
#include "ItemSceneLinks.h"
#include "LanguageReader.h"
#include "MotionNodeManager.h"
#include "ParaReader.h"
#include "Prompts.h"
#include "SpindleNode.h"
#include "ToolData.h"
#include "UserTopItem.h"

#include <QAction>
#include <QDebug>
#include <QJsonDocument>
#include <QMenu>

namespace VESK {

namespace {

// Fixed notation with three decimals, so (1, 2.5, -0.12549) becomes "1.000 2.500 -0.125"; finer
// differences are lost in the export.
QString vectorText(const SbVec3f& v)
{
    return QStringLiteral("%1 %2 %3").arg(v[0], 0, 'f', 3).arg(v[1], 0, 'f', 3).arg(v[2], 0, 'f', 3);
}

} // namespace

// Drops the built menu so that the next getter call builds a fresh one; this is how a changed
// enabled state, text or diagnostic setting gets into it. The actions are children of the menu and
// die with it, so the list of their pointers has to be emptied in the same step.
void CodeManagerItem::InitialContextMenu()
{
    ContextMenu.reset();
    ContextActions.clear();
}

// Built at the first request and then kept. The item goes on owning the menu: the pointer is good
// only until InitialContextMenu or the item's end.
QMenu* CodeManagerItem::GetContextMenu()
{
    if (!ContextMenu)
        buildContextMenu();
    return ContextMenu.get();
}

// Builds the menu first when needed, so the list is filled even if the menu itself was not asked
// for. It holds the actions without the separators, in menu order.
const QList<QAction*>& CodeManagerItem::GetContextActions()
{
    if (!ContextMenu)
        buildContextMenu();
    return ContextActions;
}

// Fills the menu and the action list together, in the order of the calls below. What is enabled
// and whether the diagnostic entries appear is decided here once, not each time the menu opens.
void CodeManagerItem::buildContextMenu()
{
    ContextMenu = std::make_unique<QMenu>();
    ContextActions.clear();
    QMenu* menu = ContextMenu.get();
    const auto add = [this, menu](const char* key, const char* icon,
                                  const std::function<void()>& run, bool separatorAfter,
                                  bool offered = true) {
        auto* action = new QAction(icon ? QIcon(QLatin1String(icon)) : QIcon(),
                                   Tr(QStringLiteral("TreeWidgetManager"),
                                      QStringLiteral("ContextMenu"), QLatin1String(key)),
                                   menu);
        // The menu is the connection's context object: when it is destroyed the connection goes
        // too, and the captured item pointer with it.
        QObject::connect(action, &QAction::triggered, menu, run);
        action->setEnabled(offered);
        menu->addAction(action);
        ContextActions.append(action);
        if (separatorAfter)
            menu->addSeparator();
    };
    // The top item's operations do nothing when the item has no top item.
    const auto onTop = [this](const std::function<void(UserTopItem*)>& run) {
        // Captures the operation by value, because the returned function outlives this call. The
        // top item is looked up at the click, so an item moved since the menu was built acts on
        // its present parent.
        return [this, run] {
            if (UserTopItem* top = TopItem())
                run(top);
        };
    };
    add("AnimationAction", ":/Icon/play.png", [this] { PlayAnimation(); }, true);
    // Editing and new items need the editors and item kinds this program has; the others are
    // shown, not offered.
    const auto editable = [](int type) {
        // Both are needed: an editor to fill the new item in and a registered kind to create it
        // from.
        return JobServices::HasEditor(type) && ItemKinds::IsRegistered(type);
    };
    // Editing asks only for an editor of this item's own type; the item already exists, so its
    // kind need not be registered.
    add("EditItemAction", ":/Icon/editItem.png", [this] { OpenEditor(); }, true,
        JobServices::HasEditor(type()));
    add("InsertIsoItemAction", ":/Icon/iso.png",
        onTop([this](UserTopItem* top) { top->InsertIsoItem(this); }), true,
        editable(IsoItemType));
    add("InsertDrillItemAction", ":/Icon/Drill.jpg",
        onTop([this](UserTopItem* top) { top->InsertDrillItem(this); }), true,
        editable(DrillItemType));
    add("InsertMergeItemAction", ":/Icon/pathCurve.png",
        onTop([this](UserTopItem* top) { top->InsertCurveItem(this); }), true,
        editable(CurveItemType));
    add("InsertRecItemAction", ":/Icon/tenon.png",
        onTop([this](UserTopItem* top) { top->InsertRecItem(this); }), true,
        editable(RecItemType));
    add("RemoveItemAction", ":/Icon/delete.png",
        onTop([](UserTopItem* top) { top->RemoveSelectedItems(); }), true);
    add("CopyItemAction", ":/Icon/Copy.png", onTop([](UserTopItem* top) { top->CopyItems(-1); }),
        true);
    add("CutItemAction", ":/Icon/Cut.png", onTop([](UserTopItem* top) { top->CopyItems(1); }),
        false);
    // The row is worked out at the click, since items may have been inserted or removed since the
    // menu was built.
    add("PasteItemAction", ":/Icon/paste.png",
        onTop([this](UserTopItem* top) { top->PasteItems(top->indexOfChild(this)); }), false);

    // Ten actions without the diagnostic entries, twelve with them.
    if (!ParaReader().IsShowAxisInfo())
        return;
    // Diagnostic entries, with fixed texts.
    menu->addSeparator();
    auto* exportAction = new QAction(QIcon(QStringLiteral(":/Icon/export.png")),
                                     QStringLiteral("写出Item"), menu);
    QObject::connect(exportAction, &QAction::triggered, menu, [this] { WriteTo(); });
    menu->addAction(exportAction);
    menu->addSeparator();
    auto* compareAction = new QAction(QStringLiteral("输出对比文件"), menu);
    QObject::connect(compareAction, &QAction::triggered, menu, [this] {
        // The entry is shown for every item type but does something only for an ISO item.
        if (auto* iso = dynamic_cast<IsoItem*>(this))
            iso->WriteCompareFiles();
    });
    menu->addAction(compareAction);
    ContextActions << exportAction << compareAction;
}

// A snapshot of the item's fields as they stand, nothing regenerated first. Vectors go in as
// rounded text, and an item without a tool gets an empty object, so the key is present either way.
QJsonObject CodeManagerItem::ExportObject() const
{
    QJsonObject object;
    object.insert(QStringLiteral("DisplayName"), DisplayName);
    object.insert(QStringLiteral("Type"), type());
    object.insert(QStringLiteral("LeadIn"), LeadIn);
    object.insert(QStringLiteral("LeadOut"), LeadOut);
    object.insert(QStringLiteral("IsoCode"), IsoCode);
    object.insert(QStringLiteral("WorkCode"), WorkCode);
    object.insert(QStringLiteral("Chain"), Chain);
    object.insert(QStringLiteral("Name"), Name);
    object.insert(QStringLiteral("WCSName"), WCSName);
    object.insert(QStringLiteral("Annotation"), Annotation);
    object.insert(QStringLiteral("Tool"), Tool ? Tool->ToJsonObject() : QJsonObject());
    object.insert(QStringLiteral("UserCoordiSystemId"), UserCoordiSystemId);
    object.insert(QStringLiteral("UserCoordi"), vectorText(UserCoordi));
    object.insert(QStringLiteral("Translation"), vectorText(Translation));
    object.insert(QStringLiteral("Offset"), vectorText(Offset));
    object.insert(QStringLiteral("Time"), Time);
    object.insert(QStringLiteral("ItemRpm"), ItemRpm);
    object.insert(QStringLiteral("SpindleRotation"), SpindleRotation);
    object.insert(QStringLiteral("t"), t);
    return object;
}

// Writes JSON although the dialog filters for text files. A cancelled dialog gives an empty path
// and ends quietly; a failed write goes to the log only.
void CodeManagerItem::WriteTo()
{
    Prompts::FileRequest request;
    request.caption = Tr(QStringLiteral("CodeManagerItem"), QStringLiteral("Title"));
    request.directory = QStringLiteral(".");
    request.filter = QStringLiteral("Text Files(*.txt)");
    const QString path = Prompts::Handler().GetSaveFileName(request);
    if (path.isEmpty())
        return;
    if (!AtomicFile::Write(path, QJsonDocument(ExportObject()).toJson()))
        qWarning().noquote() << Tr(QStringLiteral("CodeManagerItem"), QStringLiteral("SaveErrorMsg"))
                             << path;
}

void CodeManagerItem::PlayAnimation(QWidget* asker)
{
    // A failed item is unchecked too, but the user asked to see it run: nothing would move
    // without a word.
    if (IsFailed()) {
        Prompts::Information(
            asker, Tr(QStringLiteral("MyTimer"), QStringLiteral("Title")),
            Tr(QStringLiteral("CodeManagerItem"), QStringLiteral("NoCodeToPlayMsg")));
        return;
    }
    if (!IsChecked())
        return;
    MotionNodeManager* hub = MotionNodeManager::existingInstance();
    if (hub && Tool) {
        // The spindle gets its own copy of the tool record, so nothing it does to it reaches the
        // item.
        if (SpindleNode* spindle = hub->FindSpindle(Tool->SpindleNo))
            spindle->recvNewTool(ToolData(*Tool));
    }
    if (hub)
        hub->UpdateCollisionObject(QStringList());
    const QString text = GetAnimationText();
    // The callback holds plain pointers to the item and the hub, so both must outlive its run. The
    // auxiliary axis is tested inside it, as it stands at that moment.
    ItemSceneLinks::LoadIntoPlayer(text, [this, hub] {
        if (ItemAuxiliaryAxis && hub)
            hub->reciveAdjustmentString(ItemAuxiliaryAxis->GetHomingCommand());
    });
}

} // namespace VESK
