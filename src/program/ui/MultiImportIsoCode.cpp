#include "MultiImportIsoCode.h"

#include "LanguageReader.h"
#include "LongWork.h"
#include "ParaReader.h"
#include "ProgramTreeKeys.h"
#include "Prompts.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "WidgetStyles.h"
#include "getUniquelyIdentifies.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

enum SectionColumn : int {
    FileNameColumn = 1,
    FilePathColumn = 2,
    ToolColumn = 3,
    UcsColumn = 4,
    MatchColumn = 5,
};

QString text(const char* key)
{
    return VESK::Tr(QStringLiteral("MultiImportIsoCode"), QLatin1String(key));
}

// The section tree: rows are reordered by dragging within the top item. After a drop, a scroll
// or a resize, the rows that came into view get their widgets.
class SectionTreeWidget : public QTreeWidget
{
public:
    explicit SectionTreeWidget(QWidget* parent, std::function<void()> viewChanged)
        : QTreeWidget(parent), m_viewChanged(std::move(viewChanged))
    {
    }

protected:
    void dropEvent(QDropEvent* event) override
    {
        QTreeWidget::dropEvent(event);
        m_viewChanged();
    }

    void scrollContentsBy(int dx, int dy) override
    {
        QTreeWidget::scrollContentsBy(dx, dy);
        m_viewChanged();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QTreeWidget::resizeEvent(event);
        m_viewChanged();
    }

private:
    std::function<void()> m_viewChanged;
};

// More rows than any screen shows at once: the walk over the rows in view stops there.
constexpr int kMostRowsInView = 500;

void setRowData(QTreeWidgetItem* row, const IsoCodeStringStruct& section)
{
    row->setData(FileNameColumn, Qt::UserRole, QVariant::fromValue(section));
}

} // namespace

MultiImportIsoCode::MultiImportIsoCode(const QVector<int>& ucsIds)
    : QWidget(nullptr), m_ucsIds(ucsIds)
{
    qRegisterMetaType<IsoCodeStringStruct>("IsoCodeStringStruct");
    qRegisterMetaType<QList<IsoCodeStringStruct>>("QList<IsoCodeStringStruct>");
    setWindowIcon(QIcon(QStringLiteral(":/Icon/multiImport.png")));
    setWindowTitle(text("Title"));
    resize(800, 600);
    buildLayout();
    // The rows' widgets go to the rows the tree shows, so its size counts before it is shown.
    layout()->activate();
}

void MultiImportIsoCode::buildLayout()
{
    auto* layout = new QHBoxLayout(this);
    m_tree = new SectionTreeWidget(this, [this] { RestoreRowWidgets(); });
    WidgetStyles::UseWindowsStyle(m_tree);
    m_tree->setAlternatingRowColors(true);
    QPalette palette = m_tree->palette();
    palette.setColor(QPalette::AlternateBase, QColor(226, 237, 253));
    m_tree->setPalette(palette);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    m_tree->setTextElideMode(Qt::ElideMiddle);
    const QStringList labels = text("HeaderLabels").split(QLatin1Char('-'), Qt::SkipEmptyParts);
    m_tree->setColumnCount(labels.size());
    m_tree->setHeaderLabels(labels);
    // Sections are moved only between the other sections of the top item: nothing lands beside
    // the top item or inside a section.
    m_tree->invisibleRootItem()->setFlags(m_tree->invisibleRootItem()->flags() &
                                          ~Qt::ItemIsDropEnabled);
    m_topItem = new QTreeWidgetItem(m_tree);
    m_topItem->setText(0, text("TopItem"));
    m_topItem->setFlags((m_topItem->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDropEnabled) &
                        ~Qt::ItemIsDragEnabled);
    m_topItem->setCheckState(0, Qt::Checked);
    layout->addWidget(m_tree);

    auto* column = new QVBoxLayout;
    const auto button = [this, column](const char* key) {
        auto* made = new QPushButton(text(key), this);
        made->setAutoDefault(false);
        column->addWidget(made);
        return made;
    };
    m_importButton = button("ImportButton");
    m_acceptButton = button("AcceptButton");
    m_rejectButton = button("RejectButton");
    m_removeButton = button("RemoveButton");
    auto* ucsBox = new QGroupBox(QStringLiteral("UCS_Ids"), this);
    auto* ucsLayout = new QVBoxLayout(ucsBox);
    m_ucsCombo = new QComboBox(ucsBox);
    fillUcsCombo(m_ucsCombo);
    ucsLayout->addWidget(m_ucsCombo);
    column->addWidget(ucsBox);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addLayout(column);

    connect(m_importButton, &QPushButton::clicked, this, &MultiImportIsoCode::ImportFiles);
    connect(m_acceptButton, &QPushButton::clicked, this, &MultiImportIsoCode::AcceptButtonSlot);
    connect(m_rejectButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_removeButton, &QPushButton::clicked, this, &MultiImportIsoCode::RemoveSelectedRows);
    connect(m_ucsCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { takeUcs(index, nullptr); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &MultiImportIsoCode::ShowItem);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &MultiImportIsoCode::RestoreRowWidgets);
}

void MultiImportIsoCode::fillUcsCombo(QComboBox* combo) const
{
    for (int id : m_ucsIds)
        combo->addItem(QString::number(id), id);
}

// ---- reading files
// -------------------------------------------------------------------------------

void MultiImportIsoCode::ImportFiles()
{
    ParaReader reader;
    QString folder = reader.Text(QStringLiteral("MainInterface/DefaultPath"));
    if (folder.isEmpty())
        folder = QDir::currentPath();
    Prompts::FileRequest request;
    request.parent = this;
    request.caption = text("Title");
    request.directory = folder;
    request.filter = QStringLiteral("Iso(*.CNC *.ANC *.TXT *.NC);;ALL(*.*)");
    const QStringList paths = Prompts::Handler().GetOpenFileNames(request);
    if (paths.isEmpty())
        return;
    QStringList unreadable;
    QStringList tooLarge;
    QStringList controls;
    // The files, up to a gigabyte each, are read beside the window's events; a cancel adds no
    // row.
    const LongWork::Action action(VESK::Tr(QStringLiteral("LongWork"), QStringLiteral("ReadTitle")));
    for (const QString& path : paths)
        LongWork::Action::Plan(double(QFileInfo(path).size()));
    QList<IsoCodeStringStruct> sections;
    // The rows go to one top item, which takes no more items than a project reads back of it.
    const int room = qMax(0, ProgramTreeKeys::MaxItemsPerTopItem() - m_topItem->childCount());
    int notRead = 0;
    for (const QString& path : paths) {
        if (LongWork::Cancelled())
            return;
        if (sections.size() >= room) {
            ++notRead;
            continue;
        }
        QList<int> controlLines;
        const IsoImportSections::ReadStatus status = readSections(path, sections, &controlLines);
        if (status == IsoImportSections::ReadStatus::CannotOpen)
            unreadable.append(QDir::toNativeSeparators(path));
        else if (status == IsoImportSections::ReadStatus::TooLarge)
            tooLarge.append(QDir::toNativeSeparators(path));
        if (!controlLines.isEmpty())
            controls.append(IsoImportSections::ControlCharacterPlace(path, controlLines));
    }
    if (LongWork::Cancelled())
        return;
    const bool cut = sections.size() > room;
    sections.erase(sections.begin() + qMin(room, sections.size()), sections.end());
    // Thousands of files: the tree is drawn once, when all are in.
    m_tree->setUpdatesEnabled(false);
    addRows(sections);
    m_topItem->setExpanded(true);
    fitColumns();
    m_tree->setUpdatesEnabled(true);
    QStringList problems;
    if (!unreadable.isEmpty())
        problems << text("ReadErrorMsg") + QLatin1Char('\n') + unreadable.join(QLatin1Char('\n'));
    if (!tooLarge.isEmpty())
        problems << text("FileTooLargeErrorMsg") + QLatin1Char('\n') +
                        tooLarge.join(QLatin1Char('\n'));
    if (!controls.isEmpty())
        problems << text("ControlCharactersMsg") + QLatin1Char('\n') +
                        controls.join(QLatin1Char('\n'));
    if (notRead > 0 || cut)
        problems << text("TooManySectionsErrorMsg")
                        .arg(ProgramTreeKeys::MaxItemsPerTopItem())
                        .arg(notRead + (cut ? 1 : 0))
                        .arg(paths.size());
    if (!problems.isEmpty())
        Prompts::Warning(this, text("Title"), problems.join(QStringLiteral("\n\n")));
}

IsoImportSections::ReadStatus MultiImportIsoCode::ReadIsoFile(const QString& path,
                                                              QList<int>* controlLines)
{
    QList<IsoCodeStringStruct> sections;
    const IsoImportSections::ReadStatus status = readSections(path, sections, controlLines);
    addRows(sections);
    return status;
}

IsoImportSections::ReadStatus MultiImportIsoCode::readSections(const QString& path,
                                                               QList<IsoCodeStringStruct>& sections,
                                                               QList<int>* controlLines)
{
    const int ucsId = m_ucsCombo->count() ? m_ucsCombo->currentText().toInt() : 0;
    const QString separator = getUniquelyIdentifies::getInstance()->section;
    const QList<ToolData*> tools = VESK::ToolsManager::getInstance()->GetInstalledTools();
    IsoImportSections::ReadStatus status = IsoImportSections::ReadStatus::CannotOpen;
    QList<IsoCodeStringStruct> read;
    // Read and cut beside the window's events when a long action reads it.
    const bool completed = LongWork::Run(
        VESK::Tr(QStringLiteral("LongWork"), QStringLiteral("ReadStep"))
            .arg(QFileInfo(path).fileName()),
        double(QFileInfo(path).size()), [&] {
            QString content;
            status = IsoImportSections::ReadIsoText(path, &content, controlLines);
            if (status == IsoImportSections::ReadStatus::Read)
                read = IsoImportSections::SectionsOf(path, content, separator, ucsId, tools);
        });
    if (!completed)
        return status;
    if (status != IsoImportSections::ReadStatus::Read) {
        qWarning() << "The ISO file is left out of the import:" << path
                   << (status == IsoImportSections::ReadStatus::TooLarge ? "it is too large"
                                                                         : "it cannot be read");
        return status;
    }
    sections += read;
    return status;
}

void MultiImportIsoCode::addRows(const QList<IsoCodeStringStruct>& sections)
{
    // All rows join the tree at once, and only the rows in view get their widgets: every shown
    // widget of the tree is repainted against all its siblings, so widgets for twenty thousand
    // rows made an import take minutes.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(sections.size());
    // Every row is as tall as its boxes from the start: which rows are in view must not change
    // when they get them.
    const QSize boxes(0, QComboBox().sizeHint().height());
    for (const IsoCodeStringStruct& section : sections) {
        auto* row = new QTreeWidgetItem;
        row->setSizeHint(ToolColumn, boxes);
        row->setFlags((row->flags() | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
        row->setText(FileNameColumn, section.FileName);
        row->setText(FilePathColumn, section.FilePath);
        row->setToolTip(FilePathColumn, section.FilePath);
        row->setText(MatchColumn, section.ToolMatched ? text("ToolMatched") : text("Inherited"));
        setRowData(row, section);
        rows.append(row);
    }
    m_topItem->addChildren(rows);
    RestoreRowWidgets();
}

void MultiImportIsoCode::fitColumns()
{
    for (int column = 0; column < m_tree->columnCount(); ++column)
        m_tree->resizeColumnToContents(column);
    // The path is the column that gives: the others keep the width of what they show and the
    // last, whether the tool matched, stays in view. A long folder loses its middle, whole in the
    // row's tip. Room is kept for the scroll bar that many rows bring.
    int others = 0;
    for (int column = 0; column < m_tree->columnCount(); ++column)
        if (column != FilePathColumn)
            others += m_tree->columnWidth(column);
    const int room =
        m_tree->viewport()->width() - m_tree->verticalScrollBar()->sizeHint().width() - others;
    if (m_tree->columnWidth(FilePathColumn) > room)
        m_tree->setColumnWidth(FilePathColumn,
                               qMax(room, m_tree->header()->sectionSizeHint(FilePathColumn)));
}

// ---- the rows' widgets
// ---------------------------------------------------------------------------

QComboBox* MultiImportIsoCode::RowToolCombo(QTreeWidgetItem* row) const
{
    return qobject_cast<QComboBox*>(m_tree->itemWidget(row, ToolColumn));
}

QComboBox* MultiImportIsoCode::RowUcsCombo(QTreeWidgetItem* row) const
{
    return qobject_cast<QComboBox*>(m_tree->itemWidget(row, UcsColumn));
}

IsoCodeStringStruct MultiImportIsoCode::RowData(const QTreeWidgetItem* row)
{
    return row ? row->data(FileNameColumn, Qt::UserRole).value<IsoCodeStringStruct>()
               : IsoCodeStringStruct();
}

void MultiImportIsoCode::setUpRowWidgets(QTreeWidgetItem* row)
{
    const IsoCodeStringStruct section = RowData(row);
    auto* tools = new QComboBox;
    for (const ToolData* tool : VESK::ToolsManager::getInstance()->GetInstalledTools())
        tools->addItem(tool->GetDescription());
    const int toolIndex =
        tools->findText(section.ToolText, Qt::MatchExactly | Qt::MatchCaseSensitive);
    tools->setCurrentIndex(qMax(0, toolIndex));
    m_tree->setItemWidget(row, ToolColumn, tools);
    connect(tools, &QComboBox::currentTextChanged, this, [row](const QString& tool) {
        IsoCodeStringStruct changed = RowData(row);
        changed.ToolText = tool;
        setRowData(row, changed);
    });

    auto* ucs = new QComboBox;
    fillUcsCombo(ucs);
    // A new row stands at the dialog's choice (its id is that choice); a row given back its
    // widgets shows its own id.
    const int ucsIndex = m_ucsIds.indexOf(section.UcsId);
    ucs->setCurrentIndex(ucsIndex >= 0 ? ucsIndex : m_ucsCombo->currentIndex());
    m_tree->setItemWidget(row, UcsColumn, ucs);
    connect(ucs, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, row](int index) { takeUcs(index, row); });
}

void MultiImportIsoCode::RestoreRowWidgets()
{
    if (!m_topItem || !m_topItem->isExpanded() || m_topItem->childCount() == 0)
        return;
    // A tree not shown yet has laid out no viewport: its own height stands for it.
    const int bottom = m_tree->isVisible() ? m_tree->viewport()->height() : m_tree->height();
    QTreeWidgetItem* item = m_tree->itemAt(QPoint(0, 0));
    if (!item)
        item = m_topItem;
    for (int seen = 0; item && seen < kMostRowsInView; item = m_tree->itemBelow(item), ++seen) {
        if (m_tree->visualItemRect(item).top() >= bottom)
            break;
        if (item->parent() == m_topItem && (!RowToolCombo(item) || !RowUcsCombo(item)))
            setUpRowWidgets(item);
    }
}

void MultiImportIsoCode::takeUcs(int index, QTreeWidgetItem* changedRow)
{
    if (index < 0 || index >= m_ucsIds.size())
        return;
    const int id = m_ucsIds.at(index);
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItem* selected : m_tree->selectedItems())
        if (selected->parent() == m_topItem)
            rows.append(selected);
    // The row whose own box changed takes the id too: its box must not show an id it does not
    // hold.
    if (changedRow && !rows.contains(changedRow))
        rows.append(changedRow);
    for (QTreeWidgetItem* row : rows) {
        IsoCodeStringStruct section = RowData(row);
        section.UcsId = id;
        setRowData(row, section);
        if (QComboBox* box = RowUcsCombo(row)) {
            const QSignalBlocker blocker(box);
            box->setCurrentIndex(index);
        }
    }
}

// ---- the buttons
// ---------------------------------------------------------------------------------

void MultiImportIsoCode::RemoveSelectedRows()
{
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItem* selected : m_tree->selectedItems())
        if (selected->parent() == m_topItem)
            rows.append(selected);
    qDeleteAll(rows);
    RestoreRowWidgets();
}

QList<IsoCodeStringStruct> MultiImportIsoCode::Rows() const
{
    QList<IsoCodeStringStruct> rows;
    rows.reserve(m_topItem->childCount());
    for (int i = 0; i < m_topItem->childCount(); ++i)
        rows.append(RowData(m_topItem->child(i)));
    return rows;
}

void MultiImportIsoCode::AcceptButtonSlot()
{
    // Closed before the import runs: the messages of the conversion come up over the windows
    // that stay, never as this window's, which goes once it is closed.
    const QList<IsoCodeStringStruct> rows = Rows();
    close();
    emit emitIsoList(rows);
}

void MultiImportIsoCode::ShowItem(QTreeWidgetItem* item, int /*column*/)
{
    if (!item || item == m_topItem || item->parent() != m_topItem)
        return;
    const IsoCodeStringStruct section = RowData(item);
    auto* window = new QWidget(this, Qt::Window | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(QIcon(QStringLiteral(":/Icon/message.png")));
    window->setWindowTitle(section.FilePath);
    window->resize(600, 600);
    auto* layout = new QVBoxLayout(window);
    auto* code = new QPlainTextEdit(window);
    code->setReadOnly(true);
    code->setPlainText(section.IsoCode);
    layout->addWidget(code);
    window->show();
}
