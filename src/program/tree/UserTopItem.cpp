/*
 * Holds the NC items of one work coordinate system as rows of the program tree, together with the
 * start and end lines written for each kinematic chain. Reading a project clears the rows, makes
 * the items in row order and remembers the last checked one per chain, so that a new item can ask
 * for its predecessor instead of searching. Before output or playing, UpdateHeaderTail takes the
 * start and end points from the checked items, and the post-processor then gets them through
 * FindHeaderTail and the items through GetOutputItems. The rows, the header and tail records and
 * the reading state are shared by these methods. The order of steps matters while reading, because
 * making one item's code can depend on the items above it.
 */
#include "UserTopItem.h"

#include "AtomicFile.h"
#include "AuxiliaryAxis.h"
#include "CodeManagerItem.h"
#include "HeaderTail.h"
#include "HeaderTailEditor.h"
#include "ItemCodeText.h"
#include "ItemKinds.h"
#include "JobPostProcessor.h"
#include "JsonMembers.h"
#include "LanguageReader.h"
#include "MotionNodeManager.h"
#include "ParaReader.h"
#include "ProgramTreeKeys.h"
#include "Prompts.h"
#include "getUniquelyIdentifies.h"
#include "readConfig.h"

#include <QAction>
#include <QDebug>
#include <QJsonArray>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

using VESK::CodeManagerItem;

namespace {

QString menuText(const char* key)
{
    // The key is looked up inside the ContextMenu group of the tree's texts, so a new action needs
    // its entry there.
    return VESK::Tr(QStringLiteral("TreeWidgetManager"), QStringLiteral("ContextMenu"),
                    QLatin1String(key));
}

// The line break is part of the constant: whatever is streamed after it starts on a new line.
const QString kSeparatorLine = QStringLiteral("-----------------------------\n");

} // namespace

// The order counts: the chain is needed to look for the auxiliary axis, and the header and tail
// manager takes that axis, null when the chain has none.
UserTopItem::UserTopItem(workCoordinateSystemStruct* system, QTreeWidgetItem* parent)
    : QTreeWidgetItem(parent, VESK::TopItemType), m_system(system)
{
    // This replaces the default flags, leaving out dragging: items can be dropped on a top item,
    // but it cannot be dragged itself.
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled |
             Qt::ItemIsDropEnabled);
    // Goes through the setData override below, which finds no children to pass the state to yet.
    setCheckState(VESK::CheckColumn, Qt::Checked);
    // A system without chains gives an empty chain name here, as does a null system.
    m_chain = system ? system->kinematicChain.value(0) : QString();
    SetupAuxiliaryAxis();
    setText(VESK::IconColumn, GetNickName());
    QTreeWidgetItem::setData(VESK::CheckColumn, Qt::UserRole,
                             getUniquelyIdentifies::getInstance()->isoCodeChildItemNamePrefix);
    QTreeWidgetItem::setData(VESK::NameColumn, Qt::UserRole, GetWorkCoordinateSystemName());
    m_headerTail = std::make_unique<VESK::HeaderTailManager>(m_auxiliaryAxis);
    m_headerTail->AddChain(m_chain);
    InitialContextMenu();
    // Registration comes last, when the parts made above exist. Without a hub the item works
    // unregistered; none is created for it.
    if (MotionNodeManager* hub = MotionNodeManager::existingInstance())
        hub->AddTopItem(this);
}

// The hub and the editor let go first, while the header and tail records they may hold are still
// alive. Both are asked for as existing instances, so that tearing down never creates one.
UserTopItem::~UserTopItem()
{
    if (MotionNodeManager* hub = MotionNodeManager::existingInstance())
        hub->RemoveTopItem(this);
    if (VESK::HeaderTailEditor* editor = VESK::HeaderTailEditor::existingInstance())
        editor->Forget(m_headerTail.get());
    // The items go before the top item's own parts they may reach (header and tail, menu).
    qDeleteAll(takeChildren());
}

// Empty without a system. The name is also the key of the items in the project section, of the
// offsets in the hub and of the dump file, so these change together.
QString UserTopItem::GetWorkCoordinateSystemName() const
{
    return m_system ? m_system->name : QString();
}

QString UserTopItem::GetNickName() const
{
    return m_system ? m_system->nickName : QString();
}

// Leaves m_auxiliaryAxis null when the chain has no axis with id 6; code that uses the axis must
// test for that, as InfoText does.
void UserTopItem::SetupAuxiliaryAxis()
{
    const QMap<int, QChar> axes = ConfigReader::getInstance()->GetAxisMap(m_chain, true);
    if (!axes.contains(6)) {
        // Most machines have none (the sample machines among them): nothing failed.
        qInfo().noquote() << "No auxiliary axis (id 6) on the chain" << m_chain;
        return;
    }
    m_auxiliaryAxis = std::make_shared<AuxiliaryAxis>();
    m_auxiliaryAxis->SetupFromChain(m_chain);
    qInfo() << "Initial AuxiliaryAxis Sucessful.";
}

void UserTopItem::InitialContextMenu()
{
    // The menu is a child of this item's widget side and the actions are children of the menu, so
    // they are deleted along with it.
    m_menu = new QMenu(static_cast<QWidget*>(this));
    // Returns the new action so that the caller can still change it, as the drill and spiral
    // entries do to grey themselves out when their item kind is not registered.
    const auto add = [this](const char* key, const char* icon, const std::function<void()>& run,
                            bool separatorAfter) {
        auto* action = new QAction(QIcon(QLatin1String(icon)), menuText(key), m_menu);
        // The untranslated key becomes the object name, so an action can be found whatever the
        // language of its text.
        action->setObjectName(QLatin1String(key));
        // With the menu as context object the connection ends with the menu, and no callback runs
        // on a deleted top item through it.
        QObject::connect(action, &QAction::triggered, m_menu, run);
        m_menu->addAction(action);
        if (separatorAfter)
            m_menu->addSeparator();
        return action;
    };
    add("AnimationAction", ":/Icon/play.png", [this] { PlayAnimation(); }, true);
    add("OperationWizardAction", ":/Icon/wizard.png", [this] { ImportIsoFiles(); }, true);
    add("AddDrillAction", ":/Icon/Drill.jpg", [this] { AddDrillItem(); }, true)
        ->setEnabled(ItemKinds::IsRegistered(VESK::DrillItemType));
    add("AddRecItemAction", ":/Icon/tenon.png", [this] { AddRecItem(); }, true)
        ->setEnabled(ItemKinds::IsRegistered(VESK::RecItemType));
    add("RemoveItemAction", ":/Icon/delete.png", [this] { RemoveAllItems(); }, true);
    add("CopyItemAction", ":/Icon/Copy.png", [this] { CopyItems(-1); }, true);
    add("CutItemAction", ":/Icon/Cut.png", [this] { CopyItems(1); }, true);
    add("PasteItemAction", ":/Icon/paste.png", [this] { PasteItems(-1); }, true);
    add("HeaderTailAction", ":/Icon/startEnd.png",
        [this] { VESK::HeaderTailEditor::getInstance()->Open(this); }, false);
    // The setting is read while the menu is built, so changing it later does not add or remove the
    // entry in a menu that already exists.
    if (ParaReader().IsShowAxisInfo()) {
        m_menu->addSeparator();
        add("WriteToAction", ":/Icon/export.png", [this] { WriteInfo(); }, false);
    }
}

QList<QAction*> UserTopItem::GetContextActions() const
{
    QList<QAction*> actions;
    for (QAction* action : m_menu->actions())
        if (!action->isSeparator())
            actions.append(action);
    return actions;
}

// The ids come in ascending order, being the keys of a map; without a hub the list is empty.
QVector<int> UserTopItem::GetUserCoordinateSystemIds() const
{
    const MotionNodeManager* hub = MotionNodeManager::existingInstance();
    if (!hub)
        return {};
    const QList<int> ids = hub->GetUserCoordinateOffsets(GetWorkCoordinateSystemName()).keys();
    return QVector<int>(ids.begin(), ids.end());
}

// The number is derived from the names of the children of all kinds together, not just those of
// the wanted type. A type outside the four cases gets the number without a prefix.
QString UserTopItem::GetNewItemName(int type) const
{
    QStringList names;
    for (int row = 0; row < childCount(); ++row) {
        const QString name = child(row)->data(VESK::CheckColumn, Qt::UserRole).toString();
        if (!name.isEmpty())
            names.append(name);
    }
    const getUniquelyIdentifies* naming = getUniquelyIdentifies::getInstance();
    QString prefix;
    switch (type) {
    case VESK::IsoItemType: prefix = naming->userCodeItemNamePrefix; break;
    case VESK::CurveItemType: prefix = naming->megerItemNamePrefix; break;
    case VESK::DrillItemType: prefix = naming->drillItemNamePrefix; break;
    case VESK::RecItemType: prefix = naming->rectangularSpiralItemNamePrefix; break;
    default: break;
    }
    return QStringLiteral("%1%2").arg(prefix).arg(getUniquelyIdentifies::getNextNumber(names));
}

void UserTopItem::setData(int column, int role, const QVariant& value)
{
    // The base class stores the value first, because the state is read back below. Changes of
    // other roles or columns stop after this.
    QTreeWidgetItem::setData(column, role, value);
    if (role != Qt::CheckStateRole || column != VESK::CheckColumn)
        return;
    // The batch lives until the method returns and so spans the changes of all children. Setting a
    // state the top item already has is passed down again too.
    const RegenerationBatch batch(this);
    const Qt::CheckState state = checkState(VESK::CheckColumn);
    for (int row = 0; row < childCount(); ++row)
        child(row)->setCheckState(VESK::CheckColumn, state);
}

// ---- header and tail ---------------------------------------------------------------------------

QString UserTopItem::GetChainFirstPoint(const QString& chain) const
{
    // The search ends at the first checked row of the chain, even if its lead-in is empty. With
    // row 0 unchecked and rows 1 and 2 checked on one chain, the line comes from row 1.
    for (int row = 0; row < childCount(); ++row) {
        const auto* item = dynamic_cast<const CodeManagerItem*>(child(row));
        if (item && item->Chain == chain && item->IsChecked())
            return ItemCodeText::FirstLine(item->LeadIn);
    }
    return QString();
}

QString UserTopItem::GetChainLastPoint(const QString& chain) const
{
    // Mirrors GetChainFirstPoint from the bottom up: the last checked row of the chain decides.
    for (int row = childCount() - 1; row >= 0; --row) {
        const auto* item = dynamic_cast<const CodeManagerItem*>(child(row));
        if (item && item->Chain == chain && item->IsChecked())
            return ItemCodeText::LastLine(item->LeadOut);
    }
    return QString();
}

void UserTopItem::UpdateHeaderTail()
{
    // Without items the records keep the lines they have.
    if (childCount() == 0)
        return;
    // Unchecked items add their chain as well, and a chain is passed once per item using it. The
    // records must exist before the loop below fills them.
    for (int row = 0; row < childCount(); ++row)
        if (const auto* item = dynamic_cast<const CodeManagerItem*>(child(row)))
            m_headerTail->AddChain(item->Chain);
    for (const std::shared_ptr<HeaderTail>& record : m_headerTail->Records()) {
        const QString first = GetChainFirstPoint(record->chain);
        // An empty result does not overwrite: a chain without a checked item keeps the line stored
        // before, for instance one read from the project.
        if (!first.isEmpty())
            record->itemHeader = first;
        const QString last = GetChainLastPoint(record->chain);
        if (!last.isEmpty())
            record->itemTail = last;
    }
}

// In row order and including unchecked and failed items, so the receiver has to sort those out.
// The tree keeps ownership of the items.
QVector<VESK::PostProcessorItem*> UserTopItem::GetOutputItems() const
{
    QVector<VESK::PostProcessorItem*> items;
    for (int row = 0; row < childCount(); ++row)
        if (auto* item = dynamic_cast<CodeManagerItem*>(child(row)))
            items.append(item);
    return items;
}

bool UserTopItem::FindHeaderTail(const QString& chain, VESK::HeaderTailLines& lines) const
{
    // The manager is made in the constructor, so a null one means a broken object, and the program
    // is aborted.
    if (!m_headerTail)
        qFatal("HeaderTailManager is nullptr");
    const HeaderTail* record = m_headerTail->Find(chain);
    // The caller's lines stay untouched when the chain has no record.
    if (!record)
        return false;
    lines = {record->header, record->tail, record->itemHeader, record->itemTail};
    return true;
}

// ---- project section ---------------------------------------------------------------------------

QJsonObject UserTopItem::ToJsonObject() const
{
    // Row order is kept, since reading rebuilds the rows in the order of this array.
    QJsonArray items;
    for (int row = 0; row < childCount(); ++row)
        if (const auto* item = dynamic_cast<const CodeManagerItem*>(child(row)))
            items.append(item->ToJsonObject());
    QJsonObject object;
    // The items and the header and tail records stand side by side in one object; readItems tells
    // them apart by the header and tail key alone and takes any other key as a list of items,
    // whatever its name.
    object.insert(GetWorkCoordinateSystemName(), items);
    object.insert(ProgramTreeKeys::HeaderTail(), m_headerTail->ToJsonObject());
    return object;
}

void UserTopItem::Set(const QJsonObject& object)
{
    // The old rows go first: readItems can vouch for previous items only when it starts with no
    // rows.
    RemoveAllItems();
    readItems(object);
    // The stored check state is set after each item is made (a curve is made whole only once
    // the items after it are there), so an item that still has no code now has failed: it
    // leaves the job as any failed item does, instead of standing checked without code.
    for (int row = 0; row < childCount(); ++row) {
        auto* item = dynamic_cast<CodeManagerItem*>(child(row));
        if (item && item->IsChecked() && item->IsoCode.isEmpty())
            item->UpdateItemText();
    }
}

// False means the item has to search the rows itself, and previous is then not written. True with
// a null previous is a real answer: no checked item of that chain stands above.
bool UserTopItem::KnownPreviousItem(const CodeManagerItem* item, CodeManagerItem** previous) const
{
    if (!m_reading.known || item != m_reading.item)
        return false;
    *previous = m_reading.lastChecked.value(item->Chain);
    return true;
}

void UserTopItem::CheckStateChanged(const CodeManagerItem* item)
{
    // Another row's change (a curve and its neighbours) may have made another item the last
    // checked one above: from now on the items look.
    if (item != m_reading.item)
        m_reading.known = false;
}

// The items are made in row order and each one's previous item is known without looking over
// the rows above: each of a long job's items looked back over all of them to find it, over
// thousands of failed (unchecked) ones in a time quadratic in the items. An item that failed to
// make its code leaves the job at once, so that the items after it follow the right one the
// first time (stood checked, it had them all made again once it left).
void UserTopItem::readItems(const QJsonObject& object)
{
    // Asked once for the whole reading and handed to each item.
    const QVector<int> ids = GetUserCoordinateSystemIds();
    const RegenerationBatch batch(this);
    m_reading = Reading();
    // Rows already present are not in lastChecked, so with any of them the shortcut stays off.
    m_reading.known = childCount() == 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == ProgramTreeKeys::HeaderTail()) {
            m_headerTail->Set(it.value().toObject());
            continue;
        }
        // The room left is worked out again for each key: with a limit of 100 and 97 rows present,
        // 3 more fit. The lower bound of 0 keeps the room from going negative.
        const QJsonArray elements = ProgramTreeKeys::Clamped(
            it.value().toArray(), qMax(0, ProgramTreeKeys::MaxItemsPerTopItem() - childCount()),
            "items of a top item");
        for (const QJsonValue& value : elements) {
            const QJsonObject element = value.toObject();
            // A missing type reads as 0; an unusable one is replaced by the kind told by the
            // item's name.
            int type = element.value(QStringLiteral("type")).toInt();
            if (!VESK::IsNcItemType(type))
                type = ProgramTreeKeys::KindFromItemName(
                    VESK::JsonText(element, QStringLiteral("itemName")));
            // An element of unknown kind is told to the user and skipped; the ones after it are
            // still read.
            if (type == 0) {
                Prompts::Warning(nullptr, VESK::Tr(QStringLiteral("UserTopItem"), "Title"),
                                 VESK::Tr(QStringLiteral("UserTopItem"), "ItemNameErrorMsg"));
                continue;
            }
            CodeManagerItem* item = ItemKinds::Make(type);
            // Set before the item joins the tree, so that a question it asks from then on is
            // recognised as coming from the item being read.
            m_reading.item = item;
            addChild(item);
            item->WCSName = GetWorkCoordinateSystemName();
            item->SetUserCoordinateSystemIds(ids);
            item->Set(element);
            // The code is made now, despite the open batch, because the next step asks whether it
            // failed.
            RegenerateNow(item);
            // A curve is made whole only once the items after it are there (see Set).
            const bool failed = item->type() != VESK::CurveItemType && item->IsFailed();
            // A missing or non-boolean state reads as false and leaves the item unchecked.
            const bool enabled = element.value(QStringLiteral("checkState")).toBool();
            const bool checked = enabled && !failed;
            item->setCheckState(VESK::CheckColumn, checked ? Qt::Checked : Qt::Unchecked);
            // A failed item saved as taking part in the job takes part again once it is mended.
            if (failed)
                item->KeepEnabledWhileFailed(enabled);
            // The item's own state is asked once it is set. If A is checked, B fails and C follows
            // on the same chain, C is told A as its previous item.
            if (item->IsChecked())
                m_reading.lastChecked.insert(item->Chain, item);
        }
    }
    // Drops the item pointers before the batch goes out of scope, so nothing that runs later gets
    // answers from this reading.
    m_reading = Reading();
}

// ---- playing and the dump ----------------------------------------------------------------------

void UserTopItem::PlayAnimation()
{
    // Refreshes the start and end points first, as they may be out of date after items were moved,
    // checked or edited.
    UpdateHeaderTail();
    JobPostProcessor::Play({this});
}

QString UserTopItem::InfoText() const
{
    // A null system, hub or auxiliary axis is allowed for: its values come out empty or its part
    // is left out.
    QString text;
    QTextStream out(&text);
    out << "WCS->name:" << GetWorkCoordinateSystemName() << "\n";
    out << "WCS->nickName:" << GetNickName() << "\n";
    out << "WCS->parent:" << (m_system ? m_system->parent : QString()) << "\n";
    out << "WCS->initial:" << (m_system ? m_system->initialization : QString()) << "\n";
    for (const QString& chain : m_system ? m_system->kinematicChain : QStringList())
        out << "WCS->Chain:" << chain << "\n";
    out << kSeparatorLine << "userCoordinateSystem:\n";
    const MotionNodeManager* hub = MotionNodeManager::existingInstance();
    const QMap<int, SbVec3f> offsets =
        hub ? hub->GetUserCoordinateOffsets(GetWorkCoordinateSystemName()) : QMap<int, SbVec3f>();
    for (int id : GetUserCoordinateSystemIds()) {
        const SbVec3f offset = offsets.value(id, SbVec3f(0, 0, 0));
        // Two decimals each: id 54 with the offset 12.5, 0, -3 gives "Id:54 -> value:12.50 0.00
        // -3.00" after a tab.
        out << QStringLiteral("\tId:%1 -> value:%2 %3 %4\n")
                   .arg(id)
                   .arg(double(offset[0]), 0, 'f', 2)
                   .arg(double(offset[1]), 0, 'f', 2)
                   .arg(double(offset[2]), 0, 'f', 2);
    }
    if (m_auxiliaryAxis)
        out << kSeparatorLine << m_auxiliaryAxis->ToText();
    out << kSeparatorLine << "HeaderTail:\n";
    const QJsonObject records = m_headerTail->ToJsonObject();
    // A value that is not a string shows as empty text after its key.
    for (auto it = records.begin(); it != records.end(); ++it)
        out << QStringLiteral("%1:%2\n").arg(it.key(), it.value().toString());
    out << kSeparatorLine;
    for (int row = 0; row < childCount(); ++row)
        out << QStringLiteral("Type: %1\n").arg(child(row)->type());
    out.flush();
    return text;
}

// The returned window deletes itself when closed, so a caller must neither delete it nor keep the
// pointer beyond that.
QWidget* UserTopItem::WriteInfo()
{
    const QString text = InfoText();
    const QString name = GetWorkCoordinateSystemName();
    // The name comes from the machine description: it names a file in the working folder only.
    const QString fileName = name + QStringLiteral(".txt");
    if (ItemCodeText::IsPlainFileName(name)) {
        // Replaced whole, as every file the program writes: never a half-written dump, never a
        // pipe of that name opened and waited on.
        QString error;
        if (!AtomicFile::WriteUtf8(fileName, text, &error))
            qWarning() << "The dump file is not written:" << fileName << error;
    } else {
        qWarning() << "The dump file is not written: the coordinate system's name is no plain"
                      " file name:"
                   << name;
    }
    // Shown whether or not the file was written, so the dump can be read in either case. Having no
    // parent, it is a window of its own.
    auto* window = new QPlainTextEdit;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setReadOnly(true);
    window->setPlainText(text);
    window->setWindowTitle(name);
    window->resize(600, 400);
    window->show();
    return window;
}
