/*
 * Runs the tool library window: a tree whose two top rows hold the library, which is kept in a
 * JSON file, and the tools installed in the open project. Library changes go through
 * LibraryChanged to the file, and installed-list changes go through NotifyObserver to the
 * registered observers. Installed tools are held twice, as rows under InstalledTopItem and as
 * pointers in InstalledTools, so both have to change together. An equal Index links a tool of one
 * list to its counterpart in the other, both when copying and when refreshing a project.
 */
#include "ToolsManager.h"

#include "AtomicFile.h"
#include "LanguageReader.h"
#include "ProgramFolder.h"
#include "Prompts.h"
#include "SoftwareVersion.h"
#include "ToolData.h"
#include "ToolEditor.h"
#include "ToolLibraryFile.h"
#include "ToolObserver.h"
#include "ToolPreviewer.h"
#include "WidgetStyles.h"
#include "getUniquelyIdentifies.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDebug>
#include <QFileInfo>
#include <QFormLayout>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QSet>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace VESK {

namespace {

ToolsManager* s_instance = nullptr;

// The order of the next sort: ascending while true. Inverted after every sort, whatever column
// was sorted, so that clicking a header toggles the order.
bool s_sortAscending = true;

constexpr int kToolColumns = 13;
// Columns 0 to 7 are compared as numbers where possible, and columns 8 to 12 are left to Qt's own
// item sort.
constexpr int kLastNumericColumn = 7;

QString text(const QString& key)
{
    return Tr(QStringLiteral("ToolsManager"), key);
}

// The item type is what makes the cast valid: the two top rows carry kToolTopItemType and give
// null, as does a null item. Callers can therefore pass whatever the tree returns and test the
// result.
ToolData* asTool(QTreeWidgetItem* item)
{
    return item && item->type() == kToolItemType ? static_cast<ToolData*>(item) : nullptr;
}

} // namespace

ToolsManager* ToolsManager::getInstance()
{
    if (!s_instance)
        s_instance = new ToolsManager;
    return s_instance;
}

ToolsManager* ToolsManager::existingInstance()
{
    return s_instance;
}

void ToolsManager::ResetForTesting()
{
    // The editor and the preview show tools of this window: they go with it.
    ToolEditor::ResetForTesting();
    ToolPreviewer::ResetForTesting();
    delete s_instance;
    s_instance = nullptr;
    // The sort order lives outside the window and would survive its deletion. Since the
    // constructor's first sort already flips it, a new window would otherwise start in whatever
    // order the last one left.
    s_sortAscending = true;
}

ToolsManager::ToolsManager() : ToolLibPath(ProgramFolder::UserFilePath(QStringLiteral("toollib.json")))
{
    // Set before the rest of the constructor runs, so that code reached from here which asks for
    // the instance gets this window instead of starting a second one.
    s_instance = this;
    qRegisterMetaType<ToolData*>("ToolData*"); // the tool travels in the edit and preview signals
    setWindowIcon(QIcon(QStringLiteral(":/Icon/Logo.png")));
    setWindowTitle(text(QStringLiteral("Title")));
    // Creates m_tree and both top rows, which the lines below and the first load use without a
    // null check.
    buildForm();
    resize(800, 600);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    m_tree->header()->setSectionsClickable(true);
    m_tree->header()->setSectionsMovable(false);
    m_tree->setAlternatingRowColors(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    WidgetStyles::UseWindowsStyle(m_tree);
    LibraryTopItem->setExpanded(true);
    InstalledTopItem->setExpanded(true);
    // Without the selectable flag this heading stays out of selectedItems(), the list that the
    // edit, remove and copy actions work from. The library heading stays selectable, so those
    // actions still have to test for rows that are no tool.
    InstalledTopItem->setFlags(InstalledTopItem->flags() & ~Qt::ItemIsSelectable);
    // Qt calls slots in the order they were connected, so after an accepted edit the observers are
    // told first and the library is written second.
    connect(ToolEditor::getInstance(), &ToolEditor::NotifyObserver, this,
            &ToolsManager::NotifyObserver);
    // An edited library tool is written at once, as every other change of the library.
    connect(ToolEditor::getInstance(), &ToolEditor::NotifyObserver, this, [this] {
        const ToolData* edited = ToolEditor::getInstance()->GetCurrentTool();
        // The parent row tells which list the edited tool belongs to. An edit of an installed tool
        // changes the project only and leaves the library file alone.
        if (edited && edited->parent() == LibraryTopItem)
            LibraryChanged();
    });
    LoadingLocalTools();
    // This sorts by the first column in ascending order and flips the shared order, so the first
    // header click, on whichever column, sorts descending.
    sortBothLists(0);
}

ToolsManager::~ToolsManager()
{
    // Clears the pointer however the window is destroyed, so getInstance cannot hand out a dead
    // one. The comparison keeps a window that is not the registered instance from clearing it.
    if (s_instance == this)
        s_instance = nullptr;
}

QAction* ToolsManager::makeAction(const QString& key, const QString& icon,
                                  void (ToolsManager::*slot)())
{
    auto* action = new QAction(QIcon(icon), text(key), this);
    // The translation key doubles as the object name, which gives the action a name that does not
    // change with the language.
    action->setObjectName(key);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void ToolsManager::buildForm()
{
    QAction* edit = makeAction(QStringLiteral("EditTool"), QStringLiteral(":/Icon/editItem.png"),
                               &ToolsManager::EditTool);
    QAction* remove = makeAction(QStringLiteral("RemoveTool"), QStringLiteral(":/Icon/delete.png"),
                                 &ToolsManager::RemoveTool);
    QAction* copy = makeAction(QStringLiteral("CopyTo"), QStringLiteral(":/Icon/Copy.png"),
                               &ToolsManager::CopyTo);
    QAction* preview = makeAction(QStringLiteral("ToolPreview"),
                                  QStringLiteral(":/Icon/preview.png"), &ToolsManager::PreviewTool);
    QAction* add = makeAction(QStringLiteral("AddTool"), QStringLiteral(":/Icon/Tools.png"),
                              &ToolsManager::AddTool);

    ToolMenu = new QMenu(this);
    ToolMenu->addAction(edit);
    ToolMenu->addSeparator();
    ToolMenu->addAction(copy);
    ToolMenu->addSeparator();
    ToolMenu->addAction(remove);
    ToolMenu->addSeparator();
    ToolMenu->addAction(preview);
    LibraryMenu = new QMenu(this);
    LibraryMenu->addAction(add);

    auto* layout = new QFormLayout(this);
    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar->addAction(add);
    toolBar->addSeparator();
    // The toolbar shares the menu's QAction objects, separators included, so a change to one of
    // these actions shows in both places. ToolMenu must be filled before this line, because
    // actions() returns the list as it stands now.
    toolBar->addActions(ToolMenu->actions());
    layout->addRow(toolBar);

    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(kToolColumns);
    // All column titles come from one translated string that is cut at each hyphen, with empty
    // pieces dropped: "A-B--C" gives the three titles A, B and C. A title can therefore not
    // contain a hyphen itself.
    const QStringList labels =
        text(QStringLiteral("HeaderLables")).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    m_tree->setHeaderLabels(labels);
    for (int column = 0; column < labels.size(); ++column)
        m_tree->headerItem()->setTextAlignment(column, Qt::AlignCenter);
    layout->addRow(m_tree);

    // Passing the tree as parent appends the row at the top level, so the order of these two
    // statements puts the library above the installed tools.
    LibraryTopItem =
        new QTreeWidgetItem(m_tree, {text(QStringLiteral("LibraryToolManager"))}, kToolTopItemType);
    InstalledTopItem = new QTreeWidgetItem(m_tree, {text(QStringLiteral("InstalledToolManager"))},
                                           kToolTopItemType);

    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &ToolsManager::ItemDoubleClicked);
    connect(m_tree->header(), &QHeaderView::sectionClicked, this,
            &ToolsManager::HeaderSectionClicked);
}

QList<ToolData*> ToolsManager::GetInstalledTools() const
{
    return InstalledTools;
}

// --- observers ---------------------------------------------------------------------------------

void ToolsManager::RegisterObserver(ToolObserver* observer, const std::string& name)
{
    // A repeated registration is ignored as a whole, so the observer keeps the name it was first
    // given and is not told twice of one change.
    if (!observer || Observers.contains(observer))
        return;
    observer->ObserverName = name;
    Observers.append(observer);
}

void ToolsManager::RemoveObserver(ToolObserver* observer)
{
    Observers.removeOne(observer);
}

void ToolsManager::NotifyObserver()
{
    // An observer's update may open a modal box, during which other observers come and go: walk
    // a snapshot, and skip any observer that left the registry since the walk began.
    const QList<ToolObserver*> snapshot = Observers;
    for (ToolObserver* observer : snapshot) {
        if (Observers.contains(observer))
            observer->UpdateToolList(InstalledTools);
    }
}

bool ToolsManager::everyObserverAllowsRemoval(ToolData* tool)
{
    // A single false from IsToolChanged is a veto and ends the questions; without observers every
    // removal is allowed. The walk uses a snapshot for the same reason as NotifyObserver.
    const QList<ToolObserver*> snapshot = Observers;
    for (ToolObserver* observer : snapshot) {
        if (Observers.contains(observer) && !observer->IsToolChanged(tool))
            return false;
    }
    return true;
}

// --- rows ----------------------------------------------------------------------------------------

ToolData* ToolsManager::FindToolByIndex(int index, QTreeWidgetItem* top) const
{
    // The test of top is part of the loop condition, so a null top ends the search at once and
    // gives null.
    for (int i = 0; top && i < top->childCount(); ++i) {
        ToolData* tool = asTool(top->child(i));
        if (tool && tool->Index == index)
            return tool;
    }
    return nullptr;
}

QList<const ToolData*> ToolsManager::toolsUnder(const QTreeWidgetItem* top) const
{
    QList<const ToolData*> tools;
    for (int i = 0; i < top->childCount(); ++i) {
        if (const ToolData* tool = asTool(top->child(i)))
            tools.append(tool);
    }
    return tools;
}

std::unique_ptr<ToolData> ToolsManager::NewTool() const
{
    // Only library rows count as taken. An installed tool may carry the same Index, which then
    // links the two tools in CopyTo.
    std::vector<int> used;
    for (const ToolData* tool : toolsUnder(LibraryTopItem))
        used.push_back(tool->Index);
    auto tool = std::make_unique<ToolData>();
    tool->Index = getUniquelyIdentifies::findFreeNumber(used);
    tool->UpdateItemText();
    return tool;
}

ToolData* ToolsManager::InsertTool(std::unique_ptr<ToolData> tool, QTreeWidgetItem* top)
{
    // Ownership passes from the smart pointer to the tree here. The raw pointer stays valid for
    // the steps below and for the caller, who must not delete it.
    ToolData* row = tool.release();
    top->addChild(row);
    // The row must be selected before EditTool runs, because that method takes no argument and
    // works on the first selected row.
    m_tree->setCurrentItem(row);
    row->setSelected(true);
    if (top == LibraryTopItem) {
        EditTool();
    } else {
        // The pointer joins InstalledTools before the notification, since that list is what the
        // observers receive.
        InstalledTools.append(row);
        NotifyObserver();
    }
    return row;
}

void ToolsManager::detachRow(ToolData* tool)
{
    QTreeWidgetItem* parent = tool->parent();
    // A tool without a parent has already left the tree. Storing it again would give it two owners
    // in m_detachedTools.
    if (!parent)
        return;
    // The row leaves the tree before m_detachedTools takes it over, as a row still in the tree
    // would be deleted by both.
    parent->takeChild(parent->indexOfChild(tool));
    m_detachedTools.emplace_back(tool);
}

void ToolsManager::AddTool()
{
    // The new tool is in the tree when InsertTool returns, so the save below writes it even if no
    // edit is accepted. An accepted edit saves again through the connection made in the
    // constructor.
    InsertTool(NewTool(), LibraryTopItem);
    LibraryChanged();
}

void ToolsManager::LibraryChanged()
{
    SavingLocalTools();
}

void ToolsManager::EditTool()
{
    // Editing goes by the selection, while PreviewTool goes by the current row. With several rows
    // selected only the first of the list is edited.
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return;
    if (ToolData* tool = asTool(selected.first()))
        emit ToolEditRequested(tool);
}

void ToolsManager::PreviewTool()
{
    if (ToolData* tool = asTool(m_tree->currentItem()))
        emit ToolPreviewRequested(tool);
}

void ToolsManager::ItemDoubleClicked(QTreeWidgetItem* item, int /*column*/)
{
    // A double click opens the editor for library tools only. Installed tools are edited through
    // the menu or the toolbar.
    if (asTool(item) && item->parent() != InstalledTopItem)
        EditTool();
}

void ToolsManager::RemoveTool()
{
    bool libraryChanged = false;
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    for (QTreeWidgetItem* row : selected) {
        ToolData* tool = asTool(row);
        // Leaves the loop and not the method, so that library tools already removed from this
        // selection are still saved below. The same holds for the break after a refusal.
        if (!tool)
            break;
        if (!everyObserverAllowsRemoval(tool)) {
            Prompts::Warning(this, QStringLiteral("Warning"),
                             QStringLiteral("Useing.Can't be deleted"));
            break;
        }
        // The parent has to be read before detachRow, which leaves the tool without one. The flag
        // collects over the whole loop, so the file is written once and not per tool.
        libraryChanged = libraryChanged || tool->parent() == LibraryTopItem;
        // For a library tool this finds nothing and changes nothing. For an installed one it comes
        // before the notification, so the observers get a list that no longer holds the tool while
        // the tool itself is still alive.
        InstalledTools.removeOne(tool);
        NotifyObserver();
        detachRow(tool);
    }
    if (libraryChanged)
        LibraryChanged();
}

void ToolsManager::RemoveInstalledTools()
{
    // One walk from the last row to the first, asking the observers about each tool; the rows
    // they allow go in one step and the observers are told once. Removing them one by one, with
    // a notification each, made clearing a large project quadratic.
    QSet<ToolData*> removed;
    for (int i = InstalledTopItem->childCount() - 1; i >= 0; --i) {
        ToolData* tool = asTool(InstalledTopItem->child(i));
        if (!tool)
            continue;
        // A refusal skips just this tool, unlike in RemoveTool, where it ends the whole action.
        // Each refused tool shows its own warning.
        if (!everyObserverAllowsRemoval(tool)) {
            Prompts::Warning(this, QStringLiteral("Warning"),
                             QStringLiteral("Useing.Can't be deleted"));
            continue;
        }
        removed.insert(tool);
    }
    if (removed.isEmpty())
        return;
    QList<ToolData*> kept;
    kept.reserve(InstalledTools.size() - removed.size());
    for (ToolData* tool : qAsConst(InstalledTools)) {
        if (!removed.contains(tool))
            kept.append(tool);
    }
    // The list is replaced and the observers are told before any row leaves the tree; the tools
    // stay alive throughout.
    InstalledTools = kept;
    NotifyObserver();
    // Takes all rows out at once and puts back those that stay, in their old order. With rows A, B
    // and C and only B in use, A and C move to m_detachedTools and B is added again. A row that is
    // no tool gives null in asTool, is not in the set, and is kept.
    QList<QTreeWidgetItem*> rows = InstalledTopItem->takeChildren();
    QList<QTreeWidgetItem*> keptRows;
    for (QTreeWidgetItem* row : qAsConst(rows)) {
        if (removed.contains(asTool(row)))
            m_detachedTools.emplace_back(static_cast<ToolData*>(row));
        else
            keptRows.append(row);
    }
    InstalledTopItem->addChildren(keptRows);
}

QString ToolsManager::libraryRefusal(const ToolData& tool, const ToolData* replaced) const
{
    // The tool's own values are checked first; the pocket is compared with the other library tools
    // only when they pass.
    const QString problem = ToolLibraryFile::ToolProblem(tool);
    if (!problem.isEmpty())
        return problem;
    return ToolLibraryFile::PocketProblem(toolsUnder(LibraryTopItem), tool.SpindleNo, tool.ToolNo,
                                          replaced);
}

void ToolsManager::CopyTo()
{
    bool copiedIntoLibrary = false;
    // The list is a copy, which matters because InsertTool changes the selection while the loop
    // runs.
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    for (QTreeWidgetItem* row : selected) {
        ToolData* tool = asTool(row);
        if (!tool)
            return;
        // The direction is decided for each row by its parent, so a selection across both lists
        // copies library tools into the project and installed tools into the library in one go.
        const bool fromInstalled = tool->parent() == InstalledTopItem;
        copiedIntoLibrary = copiedIntoLibrary || fromInstalled;
        QTreeWidgetItem* target = fromInstalled ? LibraryTopItem : InstalledTopItem;
        ToolData* same = FindToolByIndex(tool->Index, target);
        // The library takes only what it reads back at the next start: a tool of a project may
        // hold values no tool can have, or the pocket of another library tool.
        if (fromInstalled) {
            const QString refused = libraryRefusal(*tool, same);
            if (!refused.isEmpty()) {
                tellUser(text(QStringLiteral("CopyRefusedErrorMsg"))
                             .arg(tool->GetDescription(), refused));
                continue;
            }
        }
        // A counterpart with the same Index is overwritten in place and not replaced, so its row
        // and the pointers held to it stay valid.
        if (same) {
            same->UpdateFrom(*tool);
            continue;
        }
        auto copy = std::make_unique<ToolData>(tool);
        // A copy into the library bypasses InsertTool, which would ask for the editor for each
        // copied tool. A copy into the project needs it, because it also fills InstalledTools.
        if (fromInstalled)
            target->addChild(copy.release());
        else
            InsertTool(std::move(copy), InstalledTopItem);
    }
    // InsertTool has told the observers of added tools, but the in-place updates above have not
    // been reported yet.
    NotifyObserver();
    if (copiedIntoLibrary)
        LibraryChanged();
}

// --- sorting -------------------------------------------------------------------------------------

bool ToolsManager::CompareToolItems(const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column,
                                    Qt::SortOrder order)
{
    const QString textA = a->text(column);
    const QString textB = b->text(column);
    bool numberA = false;
    bool numberB = false;
    const double valueA = textA.toDouble(&numberA);
    const double valueB = textB.toDouble(&numberB);
    // Numbers are compared by value only when both cells parse, so 9 goes before 10, which a text
    // comparison would reverse. Equal values give false in either order, and the stable sort then
    // leaves the two rows as they were.
    if (numberA && numberB)
        return order == Qt::AscendingOrder ? valueA < valueB : valueB < valueA;
    const int comparison = QString::localeAwareCompare(textA, textB);
    return order == Qt::AscendingOrder ? comparison < 0 : comparison > 0;
}

void ToolsManager::SortToolItems(QTreeWidgetItem* top, int column, Qt::SortOrder order)
{
    if (column > kLastNumericColumn) {
        top->sortChildren(column, order);
        return;
    }
    QList<QTreeWidgetItem*> rows = top->takeChildren();
    // A stable merge sort stays within bounds even where mixed number and text comparisons do
    // not form a strict order.
    std::stable_sort(rows.begin(), rows.end(),
                     [column, order](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                         return CompareToolItems(a, b, column, order);
                     });
    // Only the tree changes order. InstalledTools keeps the order of installation, while
    // GetProjectToolList follows the rows and so saves them as sorted.
    top->addChildren(rows);
}

void ToolsManager::sortBothLists(int column)
{
    const Qt::SortOrder order = s_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    SortToolItems(LibraryTopItem, column, order);
    SortToolItems(InstalledTopItem, column, order);
    // Flipped once after both lists are done; flipping it between them would sort the two in
    // opposite directions.
    s_sortAscending = !s_sortAscending;
}

void ToolsManager::HeaderSectionClicked(int column)
{
    sortBothLists(column);
}

// --- project section -----------------------------------------------------------------------------

void ToolsManager::LoadingProjectTools(const QJsonObject& section)
{
    Prompts::MessageRequest question;
    question.kind = Prompts::MessageKind::Information;
    question.parent = this;
    question.title = Tr(QStringLiteral("Main"), QStringLiteral("Title"));
    question.text = Tr(QStringLiteral("Corvanta"), QStringLiteral("AskUpdateToolList"));
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.windowIconPath = QStringLiteral(":/Icon/update.png");
    // The question is asked before anything is removed. Any answer but Yes keeps the values stored
    // in the project.
    const bool refreshFromLibrary = Prompts::Handler().Message(question) == QMessageBox::Yes;

    // Tools that an observer refuses to release stay installed, and the project's tools are
    // appended after them.
    RemoveInstalledTools();
    installProjectTools(ToolLibraryFile::ReadToolList(section.value(QStringLiteral("toolList"))),
                        refreshFromLibrary);
}

void ToolsManager::installProjectTools(std::vector<std::unique_ptr<ToolData>> tools,
                                       bool refreshFromLibrary)
{
    // Setting the current row below needs at least one entry, since last() on an empty list is not
    // allowed. The observers have already heard of any removal from RemoveInstalledTools.
    if (tools.empty())
        return;
    // All rows go in at once and the observers are told once, with the whole list: a
    // notification per tool made a project of many tools quadratic to open, since every
    // observer looks at the whole list each time.
    QHash<int, const ToolData*> library;
    if (refreshFromLibrary) {
        for (const ToolData* tool : toolsUnder(LibraryTopItem)) {
            if (!library.contains(tool->Index)) // the first row of an Index, as in the tree
                library.insert(tool->Index, tool);
        }
    }
    QList<QTreeWidgetItem*> rows;
    rows.reserve(int(tools.size()));
    for (std::unique_ptr<ToolData>& tool : tools) {
        // The lookup gives null for an unknown Index, and for every Index when no refresh was
        // asked for, because the hash is then empty. A project tool with Index 5 takes the values
        // of library tool 5 if there is one, and otherwise keeps its own.
        if (const ToolData* same = library.value(tool->Index))
            tool->UpdateFrom(*same);
        // The pointer is stored before release() on the next line, which empties the smart pointer
        // and would leave get() returning null.
        InstalledTools.append(tool.get());
        rows.append(tool.release());
    }
    InstalledTopItem->addChildren(rows);
    m_tree->setCurrentItem(rows.last());
    rows.last()->setSelected(true);
    NotifyObserver();
}

QJsonObject ToolsManager::GetProjectToolList() const
{
    return ToolLibraryFile::ToolsToJson(toolsUnder(InstalledTopItem));
}

// --- the library file ----------------------------------------------------------------------------

void ToolsManager::ReloadLibrary()
{
    LoadingLocalTools();
}

void ToolsManager::LoadingLocalTools()
{
    ToolLibraryFile::ReadResult result = ToolLibraryFile::Read(ToolLibPath);
    using Status = ToolLibraryFile::ReadStatus;
    // No file yet is a new user's library, empty until the first tool: nothing failed.
    if (result.status == Status::Missing)
        qInfo() << "No tool library file yet; the library starts empty:" << ToolLibPath;
    else if (result.status == Status::OpenFailed)
        qDebug() << text(QStringLiteral("OpenFailedErrorMsg")) << ToolLibPath << result.error;
    else if (result.status != Status::Read)
        qDebug() << text(QStringLiteral("ParseFailedErrorMsg")) << result.error;

    if (!result.sharedPockets.isEmpty())
        qWarning().noquote() << "tools of the library that share a pocket of a spindle:"
                             << result.sharedPockets.join(QStringLiteral("; "));
    // Set anew on each load and read by SavingLocalTools, which must not overwrite a file that was
    // not fully understood before a backup exists.
    m_libraryLoadFailed = result.Failed();
    if (m_libraryLoadFailed) {
        qWarning() << "tool library not fully read, it will be kept as a backup:" << ToolLibPath
                   << result.error << "entries without a tool:" << result.skippedEntries;
        QStringList reasons;
        if (result.status != Status::Read)
            reasons << text(QStringLiteral("LoadFailedErrorMsg")).arg(ToolLibPath, result.error);
        if (result.skippedEntries > 0)
            reasons << text(QStringLiteral("UnreadEntriesErrorMsg"))
                           .arg(ToolLibPath, QString::number(result.skippedEntries));
        // Each tool refused is named with the value that no tool can have.
        if (!result.refused.isEmpty()) {
            qWarning().noquote() << "tools refused:" << result.refused.join(QStringLiteral("; "));
            reasons << text(QStringLiteral("RefusedToolsErrorMsg"))
                           .arg(ToolLibPath, result.refused.join(QLatin1Char('\n')));
        }
        tellLoadFailure(reasons.join(QLatin1Char('\n')));
    }
    // Without a readable file the rows in the tree stay as they are: none at the first load, the
    // earlier library on a reload. A file that was read but held skipped or refused entries goes
    // on, and its usable tools are shown.
    if (result.status != Status::Read)
        return;

    qDeleteAll(LibraryTopItem->takeChildren());
    for (std::unique_ptr<ToolData>& tool : result.tools)
        LibraryTopItem->addChild(tool.release());
    for (int column = 0; column < m_tree->columnCount(); ++column) {
        m_tree->resizeColumnToContents(column);
        // Adds 10 pixels to the width that fits the contents, so a column that needs 60 ends up 70
        // wide.
        m_tree->setColumnWidth(column, m_tree->columnWidth(column) + 10);
    }
}

void ToolsManager::tellLoadFailure(const QString& reason)
{
    tellUser(reason + QLatin1Char('\n') + text(QStringLiteral("KeptUntilSavedMsg")));
}

void ToolsManager::tellUser(const QString& message)
{
    Prompts::Warning(this, text(QStringLiteral("Title")), message, QMessageBox::Ok,
                     QStringLiteral(":/Icon/Logo.png"));
}

bool ToolsManager::SavingLocalTools()
{
    const QByteArray content =
        ToolLibraryFile::Compose(GetSoftwareVersion(), toolsUnder(LibraryTopItem));
    // The backup is made only for a file that is still there. If it has gone, there is nothing to
    // keep and the save goes straight on.
    if (m_libraryLoadFailed && QFileInfo::exists(ToolLibPath)) {
        // The file on disk holds what this program could not read: it is the user's only copy.
        const QString backup = AtomicFile::KeepBackup(ToolLibPath);
        if (backup.isEmpty()) {
            qWarning() << "no backup of the unreadable tool library, not overwritten:"
                       << ToolLibPath;
            tellUser(text(QStringLiteral("BackupFailedErrorMsg")).arg(ToolLibPath));
            // The flag stays set, so the next save tries the backup again before it touches the
            // file.
            return false;
        }
        qInfo() << "unreadable tool library kept as" << backup;
        // Cleared as soon as the backup exists, so later saves do not make another one.
        m_libraryLoadFailed = false;
    }
    QString error;
    if (!AtomicFile::Write(ToolLibPath, content, &error)) {
        qWarning() << "tool library not saved:" << ToolLibPath << error;
        tellUser(text(QStringLiteral("SaveFailedErrorMsg")).arg(ToolLibPath, error));
        return false;
    }
    return true;
}

// --- events --------------------------------------------------------------------------------------

QMenu* ToolsManager::ContextMenuForCurrentRow() const
{
    // Tools of both lists share one menu and the library heading offers only adding. The installed
    // heading, or no current row, gives null and no menu opens.
    QTreeWidgetItem* current = m_tree->currentItem();
    if (asTool(current))
        return ToolMenu;
    if (current && current == LibraryTopItem)
        return LibraryMenu;
    return nullptr;
}

void ToolsManager::contextMenuEvent(QContextMenuEvent* event)
{
    QWidget::contextMenuEvent(event);
    if (QMenu* menu = ContextMenuForCurrentRow())
        menu->popup(QCursor::pos());
}

void ToolsManager::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // existingInstance is used so that closing this window does not create an editor or a preview
    // just to close it.
    for (QWidget* window : std::initializer_list<QWidget*>{ToolEditor::existingInstance(),
                                                           ToolPreviewer::existingInstance()}) {
        if (window && window->isVisible())
            window->close();
    }
    // Runs on each close, whether or not anything changed. The result is not used: a failed save
    // has already been reported to the user, and the window closes all the same.
    SavingLocalTools();
}

void ToolsManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (isVisible()) {
        activateWindow();
        raise();
    }
}

void ToolsManager::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    ToolEditor* editor = ToolEditor::existingInstance();
    // Only a change of window state matters, and an editor the user has closed is not brought
    // back. Qt still counts a minimised window as visible, so this test lets the editor come up
    // again with the library.
    if (event->type() != QEvent::WindowStateChange || !editor || !editor->isVisible())
        return;
    // The editor belongs to this window: it follows it down and up again.
    if (isMinimized())
        editor->showMinimized();
    else if (isMaximized())
        editor->showMaximized();
    else
        editor->showNormal();
}

} // namespace VESK
