#include "TreeWidgetManager.h"

#include "AtomicFile.h"
#include "CodeManagerItem.h"
#include "ConverterMessages.h"
#include "ItemSceneLinks.h"
#include "JobPostProcessor.h"
#include "JobServices.h"
#include "LanguageReader.h"
#include "LongWork.h"
#include "PostProcessorConfigulation.h"
#include "ProgramTime.h"
#include "ProgramTreeKeys.h"
#include "Prompts.h"
#include "SharedMethods.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "WidgetStyles.h"
#include "readConfig.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>

#include <algorithm>
#include <memory>
#include <vector>

using VESK::CodeManagerItem;

namespace {

QString treeText(const char* key)
{
    return VESK::Tr(QStringLiteral("TreeWidgetManager"), QLatin1String(key));
}

QString workText(const char* key)
{
    return VESK::Tr(QStringLiteral("LongWork"), QLatin1String(key));
}

QString generateText(const char* key)
{
    return VESK::Tr(QStringLiteral("Corvanta"), QStringLiteral("GenerateIsoCode"),
                    QLatin1String(key));
}

// Where a menu of that size fits on the screen under the cursor: moved left and up as needed,
// never beyond the screen's top left corner.
QPoint fittedMenuPosition(const QPoint& cursor, const QSize& size)
{
    const QScreen* screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return cursor;
    const QRect area = screen->availableGeometry();
    QPoint position = cursor;
    position.setX(qMax(area.left(), qMin(position.x(), area.right() + 1 - size.width())));
    position.setY(qMax(area.top(), qMin(position.y(), area.bottom() + 1 - size.height())));
    return position;
}

// The items of the top items that could not make their code, one label a line, each followed by
// why, indented, where it was told.
QStringList failedItems(const QVector<UserTopItem*>& tops)
{
    QStringList labels;
    for (const UserTopItem* top : tops)
        for (int row = 0; row < top->childCount(); ++row) {
            const auto* item = dynamic_cast<const CodeManagerItem*>(top->child(row));
            if (!item || !item->IsFailed())
                continue;
            QString label = item->ShownLabel();
            for (const QString& line :
                 item->FailureMessage().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                label += QStringLiteral("\n    ") + line;
            labels.append(label);
        }
    return labels;
}

bool somethingToCut(const QVector<UserTopItem*>& tops)
{
    for (const UserTopItem* top : tops)
        for (int row = 0; row < top->childCount(); ++row) {
            const auto* item = dynamic_cast<const CodeManagerItem*>(top->child(row));
            if (item && item->IsChecked() && !item->IsFailed())
                return true;
        }
    return false;
}

// A failed item is never left out of the file without a word: the user reads which ones and
// decides; a job with nothing left to cut writes no file at all.
bool acceptLeftOutItems(QWidget* parent, const QVector<UserTopItem*>& tops)
{
    const QString title = generateText("Title");
    const QStringList failed = failedItems(tops);
    if (!somethingToCut(tops)) {
        QString text = generateText("NothingToCutErrorMsg");
        if (!failed.isEmpty())
            text += generateText("FailedItemsList").arg(failed.join(QLatin1Char('\n')));
        Prompts::Warning(parent, title, text);
        return false;
    }
    return failed.isEmpty() ||
           Prompts::Question(
               parent, title,
               generateText("FailedItemsQuestion").arg(failed.join(QLatin1Char('\n'))),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Every item over a travel limit, named with every axis over its travel, how far it goes and
// which limit it passes.
QStringList overLimitedItems(const QVector<UserTopItem*>& tops)
{
    QStringList lines;
    for (const UserTopItem* top : tops)
        for (int row = 0; row < top->childCount(); ++row) {
            const auto* item = dynamic_cast<const CodeManagerItem*>(top->child(row));
            if (!item || !item->IsOverLimited())
                continue;
            const QStringList passed = item->PassedTravelLimitTexts();
            lines.append(passed.isEmpty() ? QStringList{item->ShownLabel()} : passed);
        }
    return lines;
}

bool movesWithItsTopItem(int type)
{
    return type == VESK::IsoItemType || type == VESK::DrillItemType || type == VESK::RecItemType;
}

} // namespace

TreeWidgetManager::TreeWidgetManager() : QTreeWidget(nullptr)
{
    setObjectName(QStringLiteral("ProgramsTreeWidget"));
    const QStringList labels = treeText("HeaderLabels").split(QLatin1Char('-'));
    setColumnCount(labels.size());
    setHeaderLabels(labels);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    WidgetStyles::UseWindowsStyle(this);
    setAlternatingRowColors(true);
    // Items land only in top items: nothing is dropped beside the root.
    invisibleRootItem()->setFlags(invisibleRootItem()->flags() & ~Qt::ItemIsDropEnabled);
    InitialItems();
    expandAll();
    connect(this, &QTreeWidget::itemDoubleClicked, this, &TreeWidgetManager::ItemDoubleClicked);
    connect(this, &QTreeWidget::currentItemChanged, this,
            &TreeWidgetManager::CurrentItemChanged);
}

TreeWidgetManager::~TreeWidgetManager()
{
    m_dragged.clear();
    // The items reach the scene and the editors while they go: they go before the widget does.
    delete m_root;
    m_root = nullptr;
}

void TreeWidgetManager::InitialItems()
{
    m_root = new UserTopItemManager;
    for (workCoordinateSystemStruct* system : ConfigReader::getInstance()->GetUserCoordinateSystems())
        new UserTopItem(system, m_root);
    addTopLevelItem(m_root);
}

// ---- project section ---------------------------------------------------------------------------

QJsonObject TreeWidgetManager::Save() const
{
    QJsonObject topItems;
    if (m_root)
        for (const UserTopItem* top : m_root->TopItems())
            topItems.insert(top->GetWorkCoordinateSystemName(), top->ToJsonObject());
    QJsonObject section;
    section.insert(ProgramTreeKeys::Root(), topItems);
    return section;
}

void TreeWidgetManager::Load(const QJsonObject& section, bool older)
{
    if (!m_root || section.isEmpty())
        return;
    // Every item is converted as it is read: what the conversions have to say is told once, in
    // one box, not in a box per item.
    HandleIsoCode::ConverterMessages::Gathering gathering;
    // The items are made under folded top items, out of the rows the view lays out, and shown
    // once all are there. Made in view, every change of a new row (its name, check box, colours,
    // verdict) had the shown tree measure each row above it, and a job opened in a time
    // quadratic in its items.
    for (UserTopItem* top : m_root->TopItems())
        top->setExpanded(false);
    // The current layout keeps the top items under one member, whatever its key.
    m_root->Set(older ? section : section.begin().value().toObject());
    expandAll();
    for (int column = 0; column < columnCount(); ++column)
        resizeColumnToContents(column);
    if (!LongWork::Cancelled())
        tellConversionMessages(gathering.Take());
}

void TreeWidgetManager::tellConversionMessages(
    const std::vector<HandleIsoCode::ConverterMessages::Gathering::Message>& messages)
{
    if (messages.empty())
        return;
    QStringList entries;
    bool failure = false;
    for (const auto& message : messages) {
        entries << message.subject + QStringLiteral(":\n") + message.text;
        failure = failure || message.failure;
    }
    const auto converterText = [](const char* key) {
        return VESK::Tr(QStringLiteral("GCodeConverter"), QLatin1String(key));
    };
    Prompts::MessageRequest request;
    request.kind = failure ? Prompts::MessageKind::Critical : Prompts::MessageKind::Warning;
    request.parent = this;
    request.title = converterText(failure ? "ErrorTitle" : "WarningTitle");
    request.text = treeText("LoadMessagesMsg").arg(entries.join(QStringLiteral("\n\n")));
    request.windowIconPath = QStringLiteral(":/Icon/Logo.png");
    Prompts::Handler().Message(request);
}

// ---- NC output ---------------------------------------------------------------------------------

QVector<int> TreeWidgetManager::GetOverLimitedItems(UserTopItem* top) const
{
    QVector<int> rows;
    for (int row = 0; top && row < top->childCount(); ++row) {
        const auto* item = dynamic_cast<const CodeManagerItem*>(top->child(row));
        if (item && item->IsOverLimited())
            rows.append(row);
    }
    return rows;
}

QString TreeWidgetManager::GenerateIsoCode(const QString& projectPath, QLineEdit* timeField)
{
    JobPostProcessor& postProcessor = JobPostProcessor::Instance();
    // Without a chosen template there is nothing to write: an empty file would pass for a job.
    if (postProcessor.GetCurrentConfigulation().isNull()) {
        JobPostProcessor::WarnNoTemplate(this);
        return QString();
    }
    QVector<UserTopItem*> tops;
    for (const QString& name : postProcessor.GetCoordinateNames()) {
        UserTopItem* top = m_root ? m_root->FindUserTopItem(name) : nullptr;
        if (!top)
            continue;
        top->UpdateHeaderTail();
        tops.append(top);
    }
    if (!acceptLeftOutItems(this, tops))
        return QString();
    // The planning, the time and the file are made beside the window's events: a job of long
    // programs makes hundreds of megabytes. A cancel ends it without a file (the one there stays
    // whole) and without a word.
    QString code;
    if (!LongWork::Run(workText("PlanStep"), 6,
                       [&] { code = postProcessor.GenerateIsoCode(tops, false); }))
        return QString();
    const QString title = generateText("Title");
    const QString refusal = postProcessor.Refusal();
    if (!refusal.isEmpty()) {
        Prompts::Warning(this, title, refusal);
        return QString();
    }
    const QStringList overLimited = overLimitedItems(tops);
    if (!overLimited.isEmpty()) {
        Prompts::Warning(
            this, title,
            generateText("OverLimitErrorMsg").arg(overLimited.join(QLatin1Char('\n'))));
        return QString();
    }
    QString unsafeName;
    const QString path = postProcessor.Configulation().OutputFilePath(
        postProcessor.GetCurrentConfigulation(), projectPath, &unsafeName);
    // The time is counted before the file is written: once it is there, nothing is cancelled.
    double seconds = 0;
    if (!LongWork::Run(workText("TimeStep"), 0.5,
                       [&] { seconds = ProgramTime(*ConfigReader::getInstance()).Seconds(code); }))
        return QString();
    bool written = false;
    if (!path.isEmpty() &&
        !LongWork::Run(workText("WriteStep").arg(QFileInfo(path).fileName()), 2,
                       [&] { written = AtomicFile::WriteUtf8(path, code); }))
        return QString();
    if (!written) {
        Prompts::Warning(this, title, unsafeName.isEmpty() ? generateText("ErrorMsg") : unsafeName);
        return QString();
    }
    Prompts::Information(this, title, generateText("Sucessful").arg(path));
    if (timeField)
        timeField->setText(QString::number(seconds, 'f', 3));
    return code;
}

// ---- wizard and per-column editing -------------------------------------------------------------

void TreeWidgetManager::importInto(UserTopItem* top)
{
    top->ImportIsoFiles();
    for (int column = 0; column < columnCount(); ++column)
        resizeColumnToContents(column);
}

void TreeWidgetManager::OperationWizardSlot(int kind, const QString& coordinateSystem)
{
    UserTopItem* top = m_root ? m_root->FindUserTopItem(coordinateSystem) : nullptr;
    if (!top) {
        qWarning() << "parent is nullptr.";
        return;
    }
    setCurrentItem(top);
    top->setExpanded(true);
    if (kind == 0)
        importInto(top);
    else if (kind == 1)
        top->AddDrillItem();
    else if (kind == 2)
        top->AddRecItem();
    for (int column = 0; column < columnCount(); ++column)
        resizeColumnToContents(column);
}

void TreeWidgetManager::ItemDoubleClicked(QTreeWidgetItem* treeItem, int column)
{
    auto* item = dynamic_cast<CodeManagerItem*>(treeItem);
    if (!item || !VESK::IsNcItemType(item->type()) || !item->IsChecked())
        return;
    if (item->type() == VESK::CurveItemType) {
        item->OpenEditor();
        return;
    }
    switch (column) {
    case VESK::ToolColumn: {
        QStringList descriptions;
        for (const ToolData* tool : item->ToolList)
            if (tool)
                descriptions.append(tool->GetDescription());
        // The picker may answer after this call returns: the item is used only while it is
        // still in the tree.
        JobServices::PickTool(this, item->Tool ? item->Tool->GetDescription() : QString(),
                              descriptions, [this, item](const QString& description) {
                                  if (!holdsItem(item))
                                      return;
                                  if (ToolData* tool = item->FindTool(description))
                                      item->SetTool(tool, false);
                                  RegenerationBatch::Regenerate(item);
                              });
        return;
    }
    case VESK::UcsColumn: {
        Prompts::ItemRequest request;
        request.parent = this;
        request.title = treeText("Title");
        request.label = treeText("CurrentUCSId");
        for (int id : item->UserCoordiSystemIds)
            request.items.append(QString::number(id));
        request.current = qMax(0, item->UserCoordiSystemIds.indexOf(item->UserCoordiSystemId));
        const std::optional<QString> chosen = Prompts::Handler().GetItem(request);
        if (!chosen)
            return;
        item->SetUserCoordinateSystemId(chosen->toInt());
        RegenerationBatch::Regenerate(item);
        return;
    }
    case VESK::RpmColumn: {
        Prompts::TextRequest request;
        request.parent = this;
        request.title = QStringLiteral("Rpm");
        request.label = QStringLiteral("Rpm");
        request.text = QString::number(item->ItemRpm, 'f', 0);
        const std::optional<QString> typed = Prompts::Handler().GetText(request);
        if (!typed)
            return;
        float speed = typed->toFloat();
        SharedMethods::CheckRpmReverse(item->Tool ? item->Tool->SpindleNo : 0, speed, this);
        item->ItemRpm = speed;
        item->UpdateItemText();
        return;
    }
    default:
        item->OpenEditor();
    }
}

void TreeWidgetManager::CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (auto* item = dynamic_cast<CodeManagerItem*>(previous); item && item->GetPathNode())
        ItemSceneLinks::HighlightPath(item, false);
    if (auto* item = dynamic_cast<CodeManagerItem*>(current); item && item->GetPathNode())
        ItemSceneLinks::HighlightPath(item, true);
}

// ---- events ------------------------------------------------------------------------------------

QMenu* TreeWidgetManager::MenuForSelection() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int type = selected.last()->type();
    if (VESK::IsNcItemType(type)) {
        auto* item = dynamic_cast<CodeManagerItem*>(currentItem());
        return item ? item->GetContextMenu() : nullptr;
    }
    if (type == VESK::TopItemType) {
        const auto* top = dynamic_cast<const UserTopItem*>(currentItem());
        return top ? top->GetContextMenu() : nullptr;
    }
    if (type == VESK::RootItemType && m_root)
        return m_root->GetContextMenu();
    return nullptr;
}

void TreeWidgetManager::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidget::contextMenuEvent(event);
    QMenu* menu = MenuForSelection();
    if (!menu)
        return;
    const QPoint cursor = QCursor::pos();
    const bool itemMenu = !selectedItems().isEmpty() &&
                          VESK::IsNcItemType(selectedItems().last()->type());
    menu->popup(itemMenu ? fittedMenuPosition(cursor, menu->sizeHint()) : cursor);
}

void TreeWidgetManager::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (itemAt(event->pos()))
        return;
    if (VESK::ToolsManager::getInstance()->GetInstalledTools().isEmpty()) {
        Prompts::Warning(this, treeText("Title"), treeText("ToolListEmptyErrorMsg"));
        return;
    }
    const auto chosen = [this](int kind, const QString& name) { OperationWizardSlot(kind, name); };
    if (JobServices::RunOperationWizard(this, chosen))
        return;
    // Without the wizard: the ISO import into a work coordinate system the user picks.
    Prompts::ItemRequest request;
    request.parent = this;
    request.title = treeText("Title");
    request.label = treeText("Title");
    for (const UserTopItem* top : m_root->TopItems())
        request.items.append(top->GetWorkCoordinateSystemName());
    if (const std::optional<QString> name = Prompts::Handler().GetItem(request))
        OperationWizardSlot(0, *name);
}

void TreeWidgetManager::keyPressEvent(QKeyEvent* event)
{
    QTreeWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Delete)
        DeleteSelection();
}

void TreeWidgetManager::DeleteSelection()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    const auto confirmed = [this] {
        Prompts::MessageRequest request;
        request.kind = Prompts::MessageKind::Warning;
        request.parent = this;
        request.title = QStringLiteral("Warning");
        request.text = QStringLiteral("Delete Items?");
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        request.defaultButton = QMessageBox::No;
        return Prompts::Handler().Message(request) == QMessageBox::Yes;
    };
    QTreeWidgetItem* last = selected.last();
    if (VESK::IsNcItemType(last->type())) {
        auto* top = dynamic_cast<UserTopItem*>(last->parent());
        if (top && confirmed())
            top->RemoveSelectedItems();
    } else if (last->type() == VESK::TopItemType) {
        auto* top = dynamic_cast<UserTopItem*>(currentItem());
        if (top && confirmed())
            top->RemoveSelectedItems();
    } else if (last->type() == VESK::RootItemType && m_root) {
        m_root->RemoveAllItems();
    }
}

// ---- moving items by drag and drop -------------------------------------------------------------

void TreeWidgetManager::startDrag(Qt::DropActions supportedActions)
{
    m_dragged.clear();
    for (QTreeWidgetItem* selected : selectedItems())
        if (auto* item = dynamic_cast<CodeManagerItem*>(selected))
            m_dragged.append({item, item->parent()});
    QTreeWidget::startDrag(supportedActions);
    // The drag is over (dropped or not): nothing may keep pointing at its items.
    m_dragged.clear();
}

void TreeWidgetManager::dragEnterEvent(QDragEnterEvent* event)
{
    QTreeWidget::dragEnterEvent(event);
}

void TreeWidgetManager::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeWidget::dragMoveEvent(event);
}

void TreeWidgetManager::dropEvent(QDropEvent* event)
{
    // Items moved into a top item that has no room for them all stay where they are.
    QTreeWidgetItem* target = itemAt(event->pos());
    if (target && dropIndicatorPosition() != QAbstractItemView::OnItem)
        target = target->parent();
    if (auto* destination = dynamic_cast<UserTopItem*>(target)) {
        int incoming = 0;
        for (const auto& dragged : qAsConst(m_dragged))
            incoming += dragged.second != destination ? 1 : 0;
        if (incoming > destination->FreeRoom()) {
            destination->WarnFull(incoming, incoming);
            m_dragged.clear();
            event->ignore();
            return;
        }
    }
    QTreeWidget::dropEvent(event);
    const auto moved = m_dragged;
    m_dragged.clear();
    AdoptMovedItems(moved);
}

bool TreeWidgetManager::holdsItem(const QTreeWidgetItem* item) const
{
    if (!m_root || !item)
        return false;
    for (const UserTopItem* top : m_root->TopItems())
        if (top->indexOfChild(const_cast<QTreeWidgetItem*>(item)) >= 0)
            return true;
    return false;
}

void TreeWidgetManager::AdoptMovedItems(
    const QVector<QPair<CodeManagerItem*, QTreeWidgetItem*>>& moved)
{
    QVector<CodeManagerItem*> adopting;
    std::vector<std::unique_ptr<RegenerationBatch>> batches;
    QVector<UserTopItem*> destinations;
    for (const auto& entry : moved) {
        CodeManagerItem* item = entry.first;
        // Only items still in the tree: a pointer into a deleted item is never followed.
        if (!holdsItem(item) || item->parent() == entry.second ||
            !movesWithItsTopItem(item->type()))
            continue;
        adopting.append(item);
        UserTopItem* top = item->TopItem();
        if (!destinations.contains(top)) {
            destinations.append(top);
            batches.push_back(std::make_unique<RegenerationBatch>(top));
        }
    }
    // In row order, so that the moved items are named in the order they now stand.
    const auto place = [&destinations](CodeManagerItem* item) {
        UserTopItem* top = item->TopItem();
        return std::make_pair(destinations.indexOf(top), top->indexOfChild(item));
    };
    std::sort(adopting.begin(), adopting.end(),
              [&place](CodeManagerItem* a, CodeManagerItem* b) { return place(a) < place(b); });
    for (CodeManagerItem* item : adopting)
        item->OnParentChanged();
}
