// A top item's editing of its items: making them, the clipboard, removal.
#include "UserTopItem.h"

#include "CodeManagerItem.h"
#include "HeaderTail.h"
#include "IsoCodeStringStruct.h"
#include "IsoItem.h"
#include "ItemKinds.h"
#include "JobServices.h"
#include "LanguageReader.h"
#include "LongWork.h"
#include "ProgramTreeKeys.h"
#include "Prompts.h"
#include "ToolData.h"
#include "ToolsManager.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

using VESK::CodeManagerItem;

namespace {

QString treeText(const char* key)
{
    return VESK::Tr(QStringLiteral("TreeWidgetManager"), QLatin1String(key));
}

// The installed tools, or the warning that there are none (then empty).
QList<ToolData*> installedToolsOrWarn()
{
    const QList<ToolData*> tools = VESK::ToolsManager::getInstance()->GetInstalledTools();
    if (tools.isEmpty())
        Prompts::Warning(nullptr, treeText("Title"), treeText("ToolListEmptyErrorMsg"),
                         QMessageBox::Ok, QStringLiteral(":/Icon/warnning.png"));
    return tools;
}

} // namespace

// Clamped at zero, so a top item already over its limit has no room rather than a negative one.
// PasteItems counts from this number and would otherwise erase from before the start of its list.
int UserTopItem::FreeRoom() const
{
    return qMax(0, ProgramTreeKeys::MaxItemsPerTopItem() - childCount());
}

void UserTopItem::WarnFull(int leftOut, int wanted) const
{
    qWarning() << "The top item" << GetWorkCoordinateSystemName() << "holds at most"
               << ProgramTreeKeys::MaxItemsPerTopItem() << "items:" << leftOut << "of" << wanted
               << "are not added.";
    Prompts::Warning(nullptr, VESK::Tr(QStringLiteral("UserTopItem"), "Title"),
                     VESK::Tr(QStringLiteral("UserTopItem"), "TopItemFullErrorMsg")
                         .arg(GetWorkCoordinateSystemName())
                         .arg(ProgramTreeKeys::MaxItemsPerTopItem())
                         .arg(leftOut)
                         .arg(wanted));
}

// Warns on each call that falls short, so an action asks once for its whole number and not once
// per item. With room for 3 and 5 wanted, the user is told that 2 of 5 are left out and 3 comes
// back.
int UserTopItem::RoomFor(int wanted) const
{
    const int room = FreeRoom();
    if (wanted <= room)
        return wanted;
    WarnFull(wanted - room, wanted);
    return room;
}

// Everything that can refuse comes before Make: an unknown type, a full top item, no installed
// tool. A refusal therefore returns null with the tree unchanged and nothing to free.
CodeManagerItem* UserTopItem::createItem(int type, int row, bool regenerate)
{
    if (!ItemKinds::IsRegistered(type)) {
        qInfo() << "Items of type" << type << "cannot be made in this program.";
        return nullptr;
    }
    if (RoomFor(1) == 0)
        return nullptr;
    const QList<ToolData*> tools = installedToolsOrWarn();
    if (tools.isEmpty())
        return nullptr;
    const QVector<int> ids = GetUserCoordinateSystemIds();
    CodeManagerItem* item = ItemKinds::Make(type);
    // Row -1 means append. The Insert methods also get here with -1 when indexOfChild does not
    // find their item, so the new item then goes to the end.
    if (row < 0 || row > childCount())
        addChild(item);
    else
        insertChild(row, item);
    // Placed before it is named: a new item does not count in its own numbering.
    const QString name = GetNewItemName(type);
    item->setData(VESK::CheckColumn, Qt::UserRole, name);
    item->Name = name;
    item->Chain = m_chain;
    item->WCSName = GetWorkCoordinateSystemName();
    item->SetTool(tools.first(), false);
    item->SetUserCoordinateSystemIds(ids);
    // Coordinate system 0 stands in when this work coordinate system has no user coordinate
    // systems. Otherwise the lowest id is taken, as the ids are ascending.
    item->SetUserCoordinateSystemId(ids.isEmpty() ? 0 : ids.first());
    // Requested only once name, chain, tool and coordinate system are set, because outside a
    // running action the item's doIt runs right here, before the editor opens.
    if (regenerate)
        RequestRegeneration(item);
    item->OpenEditor();
    return item;
}

void UserTopItem::InsertIsoItem(CodeManagerItem* before)
{
    createItem(VESK::IsoItemType, indexOfChild(before), false);
}

void UserTopItem::InsertDrillItem(CodeManagerItem* before)
{
    createItem(VESK::DrillItemType, indexOfChild(before), true);
}

void UserTopItem::InsertRecItem(CodeManagerItem* before)
{
    createItem(VESK::RecItemType, indexOfChild(before), true);
}

void UserTopItem::AddDrillItem()
{
    createItem(VESK::DrillItemType, -1, true);
}

void UserTopItem::AddRecItem()
{
    createItem(VESK::RecItemType, -1, true);
}

void UserTopItem::InsertCurveItem(CodeManagerItem* given)
{
    const int row = indexOfChild(given);
    // Row 0 has no item above to join, and -1 means that the given item is not a child here. Both
    // end silently, before given is dereferenced.
    if (row <= 0)
        return;
    auto* predecessor = dynamic_cast<CodeManagerItem*>(child(row - 1));
    // A curve joins two neighbouring items of the same chain, neither of them a curve itself. The
    // row directly above counts, whether it is checked or not.
    const bool allowed = predecessor && predecessor->Chain == given->Chain &&
                         predecessor->type() != VESK::CurveItemType &&
                         given->type() != VESK::CurveItemType &&
                         ItemKinds::IsRegistered(VESK::CurveItemType);
    if (!allowed) {
        Prompts::Warning(nullptr, QStringLiteral("Error"),
                         QStringLiteral("Not Allow Construct CurveItem Failed."), QMessageBox::Ok,
                         QStringLiteral(":/Icon/Logo.png"));
        return;
    }
    if (RoomFor(1) == 0)
        return;
    const QString name = GetNewItemName(VESK::CurveItemType);
    CodeManagerItem* curve = ItemKinds::Make(VESK::CurveItemType);
    curve->setData(VESK::CheckColumn, Qt::UserRole, name);
    curve->Name = name;
    curve->Chain = given->Chain;
    curve->WCSName = GetWorkCoordinateSystemName();
    // The curve takes the given item's row and pushes that item down: with given at row 4, the
    // curve gets row 4 between its neighbours at 3 and 5. It must stand there before BuildCurve
    // runs.
    insertChild(row, curve);
    curve->BuildCurve();
}

void UserTopItem::InsertIsoItems(const QList<IsoCodeStringStruct>& pieces)
{
    const QVector<int> ids = GetUserCoordinateSystemIds();
    const RegenerationBatch batch(this);
    // The range expression is evaluated once, so the room is measured before the first item is
    // added and the user is warned at most once.
    for (const IsoCodeStringStruct& piece : pieces.mid(0, RoomFor(pieces.size()))) {
        // The user cancelled the import: its items are taken out again.
        if (LongWork::Cancelled())
            return;
        // Asked for before the item is constructed with this top item as its parent, so that the
        // still unnamed item plays no part in the numbering.
        const QString name = GetNewItemName(VESK::IsoItemType);
        auto* item = new VESK::IsoItem(this);
        item->setData(VESK::CheckColumn, Qt::UserRole, name);
        item->Name = name;
        item->Chain = m_chain;
        item->WCSName = GetWorkCoordinateSystemName();
        // When no tool matches the piece's text, the item keeps whatever tool it was constructed
        // with. The speed is read afterwards, since it follows the tool, and is 0 without one.
        if (ToolData* tool = item->FindTool(piece.ToolText))
            item->SetTool(tool, false);
        item->ItemRpm = item->Tool ? item->Tool->Rpm : 0;
        item->SetUserCoordinateSystemIds(ids);
        item->SetUserCoordinateSystemId(piece.UcsId);
        item->sourceCodePath = piece.FilePath;
        item->sourceCodeName = piece.FileName;
        item->sourceCodeString = piece.IsoCode;
        item->sourceFirstLine = piece.FirstLine;
        // Runs at once, after all source fields are filled, instead of waiting for the batch to
        // end. The cancel check thus comes between finished items, and the batch does not run this
        // item a second time.
        RegenerateNow(item);
    }
    UpdateHeaderTail();
}

void UserTopItem::ImportIsoFiles()
{
    if (installedToolsOrWarn().isEmpty())
        return;
    JobServices::ImportIsoFiles(this);
}

// ---- selection, clipboard, removal ---------------------------------------------------------------

QList<CodeManagerItem*> UserTopItem::GetSelectedItems() const
{
    QList<CodeManagerItem*> items;
    // Walks the rows from the top, so the result is in tree order whatever order the user clicked
    // in. RemoveSelectedItems relies on this when it takes the first and last entries as the ends
    // of the selection.
    for (int row = 0; row < childCount(); ++row) {
        auto* item = dynamic_cast<CodeManagerItem*>(child(row));
        if (item && item->isSelected())
            items.append(item);
    }
    return items;
}

QString UserTopItem::ItemsToClipboardText(const QList<CodeManagerItem*>& items)
{
    QJsonArray array;
    // Curves are left out because they depend on the two items they join, and those may differ
    // where the text is pasted. A selection of curves alone gives an empty array.
    for (const CodeManagerItem* item : items)
        if (item->type() != VESK::CurveItemType)
            array.append(item->ToJsonObject());
    QJsonObject document;
    document.insert(ProgramTreeKeys::Clipboard(), array);
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
}

QList<QPair<CodeManagerItem*, QJsonObject>> UserTopItem::ClipboardTextToItems(const QString& text)
{
    QList<QPair<CodeManagerItem*, QJsonObject>> items;
    // Text that is not JSON, or not a JSON object, parses to an empty object and gives an empty
    // list. The items returned below have no parent yet, so the caller must place or delete them.
    const QJsonObject document = QJsonDocument::fromJson(text.toUtf8()).object();
    if (document.isEmpty())
        return items;
    const QJsonArray elements =
        ProgramTreeKeys::Clamped(document.value(ProgramTreeKeys::Clipboard()).toArray(),
                                 ProgramTreeKeys::MaxClipboardItems(), "items on the clipboard");
    for (const QJsonValue& value : elements) {
        const QJsonObject element = value.toObject();
        const int type = element.value(QStringLiteral("type")).toInt();
        // Copying never writes curve items: one on the clipboard was not put there by a copy.
        if (!VESK::IsNcItemType(type) || type == VESK::CurveItemType)
            continue;
        items.append({ItemKinds::Make(type), element});
    }
    return items;
}

void UserTopItem::CopyItems(int mode)
{
    QList<CodeManagerItem*> items = GetSelectedItems();
    if (items.isEmpty()) {
        for (int row = 0; row < childCount(); ++row) {
            auto* item = dynamic_cast<CodeManagerItem*>(child(row));
            if (item && item->IsChecked())
                items.append(item);
        }
    }
    if (items.isEmpty())
        return;
    // The text is written before a cut deletes the items, since it is built from them.
    QApplication::clipboard()->setText(ItemsToClipboardText(items));
    if (mode == -1)
        return;
    qDeleteAll(items);
}

void UserTopItem::PasteItems(int row)
{
    QList<QPair<CodeManagerItem*, QJsonObject>> items =
        ClipboardTextToItems(QApplication::clipboard()->text());
    if (items.isEmpty())
        return;
    const int room = RoomFor(items.size());
    // The surplus items belong to no tree, so they are deleted here and then dropped from the
    // list, leaving no dangling pointers. With 5 items and room for 3, indices 3 and 4 go.
    for (int i = room; i < items.size(); ++i)
        delete items.at(i).first;
    items.erase(items.begin() + room, items.end());
    const RegenerationBatch batch(this);
    for (int i = 0; i < items.size(); ++i) {
        CodeManagerItem* item = items.at(i).first;
        // Adding i keeps the clipboard's order: three items pasted at row 2 land on 2, 3 and 4.
        // The row is capped at childCount because insertChild ignores an index beyond the end,
        // which would leave the item without a parent.
        if (row < 0)
            addChild(item);
        else
            insertChild(qMin(row + i, childCount()), item);
        item->Set(items.at(i).second);
        item->OnParentChanged();
    }
}

void UserTopItem::RemoveSelectedItems()
{
    QList<CodeManagerItem*> items = GetSelectedItems();
    if (items.isEmpty())
        return;
    // A curve joins the items on both its sides: it goes with either of them.
    CodeManagerItem* before = items.first()->GetPreviousItem();
    CodeManagerItem* after = items.last()->GetNextItem();
    // The contains test keeps a curve that is itself selected from entering the list twice, which
    // would delete it twice.
    if (before && before->type() == VESK::CurveItemType && !items.contains(before))
        items.prepend(before);
    if (after && after->type() == VESK::CurveItemType && !items.contains(after))
        items.append(after);
    // Looked up again after the list has grown, since the earlier next item may be a curve that is
    // now going too, and before the deletion, while the last item still exists.
    CodeManagerItem* follower = items.last()->GetNextItem();
    // Deleting a tree item also takes it out of its parent, so no separate removal is needed.
    qDeleteAll(items);
    if (follower)
        RequestRegeneration(follower);
}

void UserTopItem::RemoveItemsFrom(int row)
{
    // Takes the last row each time, so the rows still to go keep their numbers: of 10 rows with
    // row 7 given, 9, 8 and 7 go. A negative row counts as 0 and empties the top item.
    while (childCount() > std::max(row, 0))
        delete takeChild(childCount() - 1);
    for (int i = 0; i < childCount(); ++i)
        if (auto* curve = dynamic_cast<CodeManagerItem*>(child(i));
            curve && curve->type() == VESK::CurveItemType)
            curve->NeighbourEndsChanged();
}

void UserTopItem::RemoveAllItems()
{
    JobServices::CloseFloatingWindows();
    // The children are detached first, so the top item is already empty while their destructors
    // run.
    qDeleteAll(takeChildren());
    // Clearing drops the records of all chains, so the top item's own chain is entered again
    // afterwards. The other order would leave it without a record.
    m_headerTail->Clear();
    m_headerTail->AddChain(m_chain);
}
