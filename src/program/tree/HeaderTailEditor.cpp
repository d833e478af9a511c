/*
 * Lets the user edit the first and last line of each chain of a top item. Open fills the chain
 * list from the top item's manager, and rebuildPanels makes the axis fields for the selected chain
 * from its record. The buttons change that record, so the fields are only a view of it until Apply
 * or Ok turns them back into lines. The manager is borrowed, not owned: Forget has to be called
 * before it dies, or the editor would keep a dangling pointer.
 */
#include "HeaderTailEditor.h"

#include "ExtractAxisValues.h"
#include "HeaderTail.h"
#include "LanguageReader.h"
#include "UserTopItem.h"
#include "readConfig.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace VESK {

namespace {

// Returns a reference to the pointer, so getInstance can fill it while existingInstance can look
// at it without making a window.
HeaderTailEditor*& instance()
{
    static HeaderTailEditor* editor = nullptr;
    return editor;
}

// The editor's texts, with their English form where the language file lacks them.
QString text(const char* key, const char* english)
{
    const QString translated = Tr(QStringLiteral("HeaderTailEditor"), QLatin1String(key));
    return translated.isEmpty() ? QLatin1String(english) : translated;
}

// Neither a plus sign nor an exponent counts, so a number ends at the next axis letter or blank:
// in "Z-12.5F100" the scan after Z stops at F.
bool isNumberCharacter(QChar c)
{
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-');
}

} // namespace

HeaderTailEditor* HeaderTailEditor::getInstance()
{
    if (!instance())
        instance() = new HeaderTailEditor;
    return instance();
}

HeaderTailEditor* HeaderTailEditor::existingInstance()
{
    return instance();
}

HeaderTailEditor::HeaderTailEditor() : QWidget(nullptr)
{
    setWindowIcon(QIcon(QStringLiteral(":/Icon/Logo.png")));
    setWindowTitle(text("Title", "Header and tail"));
    InitialLayout();
}

void HeaderTailEditor::InitialLayout()
{
    m_form = new QFormLayout(this);
    m_chains = new QComboBox(this);
    m_form->addRow(text("Chain", "Chain"), m_chains);
    // Fires on each change of the index, also one made by code; Open and Forget therefore block
    // the box's signals while they refill it.
    connect(m_chains, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { rebuildPanels(); });

    m_row = new QHBoxLayout;
    m_headerBox = new QGroupBox(text("Header", "Header"), this);
    // The boxes and their layouts stay for the life of the window; only the panels inside them are
    // replaced.
    m_headerBox->setLayout(new QVBoxLayout);
    m_tailBox = new QGroupBox(text("Tail", "Tail"), this);
    m_tailBox->setLayout(new QVBoxLayout);
    m_row->addWidget(m_headerBox);
    m_row->addWidget(m_tailBox);
    m_form->addRow(m_row);

    auto* buttonRow = new QHBoxLayout;
    m_buttons = new QButtonGroup(this);
    // The ids follow the order of the list below, and HandleButtonGroupClick switches on them, so
    // reordering the buttons means changing its cases too.
    int id = 0;
    // The first entry spells out the pair type, from which the type of the whole list is deduced.
    for (const auto& [key, english] : {std::pair<const char*, const char*>{"Optimal", "Optimal"},
                                       {"Reset", "Reset"},
                                       {"Apply", "Apply"},
                                       {"Ok", "Ok"}}) {
        auto* button = new QPushButton(text(key, english), this);
        button->setObjectName(QLatin1String(key));
        m_buttons->addButton(button, id++);
        buttonRow->addWidget(button);
    }
    m_form->addRow(buttonRow);
    connect(m_buttons, &QButtonGroup::idClicked, this, &HeaderTailEditor::HandleButtonGroupClick);
}

void HeaderTailEditor::Open(UserTopItem* top)
{
    if (!top)
        return;
    // Refreshes the records before they are listed, so that the chains and lines shown are
    // current.
    top->UpdateHeaderTail();
    m_manager = top->GetHeaderTailManager();
    {
        // Without the blocker, clearing the box and adding the first chain would each rebuild the
        // panels halfway through; instead they are rebuilt once below.
        const QSignalBlocker blocker(m_chains);
        m_chains->clear();
        for (const std::shared_ptr<HeaderTail>& record : m_manager->Records())
            m_chains->addItem(record->chain);
        m_chains->setCurrentIndex(0);
    }
    rebuildPanels();
    show();
}

void HeaderTailEditor::Forget(const HeaderTailManager* manager)
{
    // Another top item's manager may go while this one is being edited; the editor then stays as
    // it is.
    if (!manager || manager != m_manager)
        return;
    // Cleared before the panels are rebuilt, so that CreateAxisEditors finds no manager and does
    // not read records that are going.
    m_manager = nullptr;
    {
        const QSignalBlocker blocker(m_chains);
        m_chains->clear();
    }
    rebuildPanels();
    hide();
}

// Makes both panels anew for the selected chain, as chains can differ in their axes. Text typed
// but not applied is lost, because the new fields are filled from the record.
void HeaderTailEditor::rebuildPanels()
{
    const QString chain = m_chains->currentText();
    // An old panel is hidden and taken out of its box at once, while its deletion waits for the
    // event loop; the new one can thus take its place immediately.
    for (QWidget** panel : {&m_headerPanel, &m_tailPanel}) {
        if (!*panel)
            continue;
        (*panel)->hide();
        (*panel)->setParent(nullptr);
        (*panel)->deleteLater();
        *panel = nullptr;
    }
    m_headerPanel = CreateAxisEditors(chain, true);
    m_headerBox->layout()->addWidget(m_headerPanel);
    m_tailPanel = CreateAxisEditors(chain, false);
    m_tailBox->layout()->addWidget(m_tailPanel);
}

// The panel is made without a parent, and rebuildPanels gives it one by adding it to a box.
// Without a manager or record the line is empty.
QWidget* HeaderTailEditor::CreateAxisEditors(const QString& chain, bool header)
{
    auto* panel = new QWidget;
    auto* layout = new QFormLayout(panel);
    const QMap<int, QChar> axes = ConfigReader::getInstance()->GetAxisMap(chain, false);
    for (auto axis = axes.begin(); axis != axes.end(); ++axis) {
        auto* edit = new QLineEdit(panel);
        edit->setProperty("id", axis.key());
        layout->addRow(QString(axis.value()), edit);
    }
    const HeaderTail* record = m_manager ? m_manager->Find(chain) : nullptr;
    const QString line = record ? (header ? record->header : record->tail) : QString();
    const WaypointList rows = ExtractAxisValuesFromIsoCode(
        chain, line, m_manager ? m_manager->GetAuxiliaryAxis() : nullptr);
    // Only the first row read from the line is shown; if none was read, the fields stay empty.
    if (!rows.empty())
        FillAxisEditors(rows.front(), panel);
    return panel;
}

void HeaderTailEditor::FillAxisEditors(const std::vector<double>& values, QWidget* panel)
{
    if (!panel)
        return;
    for (QLineEdit* edit : panel->findChildren<QLineEdit*>()) {
        const int id = edit->property("id").toInt();
        // Axis ids count from 1 and positions from 0, so id 3 takes values[2]; a field whose id
        // has no value keeps its text.
        if (id > 0 && id <= int(values.size()))
            edit->setText(QString::number(values[std::size_t(id) - 1], 'g', 6));
    }
}

void HeaderTailEditor::ShiftAxisInLine(QString& line, const QString& chain, double amount)
{
    const ConfigReader* config = ConfigReader::getInstance();
    // A chain without an axis of id 3 gives a null letter, and the line is then left alone.
    const QChar letter = config->GetAxisMap(chain, false).value(3);
    const numericalAxisStruct* axis = letter.isNull() ? nullptr : config->GetNumericalAxis(letter);
    if (!axis)
        return;
    const int at = line.indexOf(letter);
    if (at < 0)
        return;
    // Covers the characters right after the letter's first occurrence. With Z as the third axis
    // and an amount of 100, "G1 X10Z50.5F1000" yields 50.5 and becomes "G1 X10Z150.5F1000" if the
    // limits allow it.
    int end = at + 1;
    while (end < line.size() && isNumberCharacter(line[end]))
        ++end;
    bool isNumber = false;
    const double value = line.mid(at + 1, end - at - 1).toDouble(&isNumber);
    // Reached when nothing numeric follows the letter or the characters do not form a number, such
    // as "1-2".
    if (!isNumber)
        return;
    const double raised = value + amount;
    // A result beyond a limit is not cut down to it: the move is dropped whole. A value exactly on
    // a limit is accepted.
    if (raised < double(axis->lower.toFloat()) || raised > double(axis->upper.toFloat()))
        return;
    line.replace(at + 1, end - at - 1, QString::number(raised, 'g', 6));
}

QString HeaderTailEditor::BuildLine(const QString& chain, QWidget* panel)
{
    const ConfigReader* config = ConfigReader::getInstance();
    QString line = QStringLiteral("G1 ");
    const QList<QLineEdit*> edits = panel ? panel->findChildren<QLineEdit*>() : QList<QLineEdit*>();
    const QMap<int, QChar> axes = config->GetAxisMap(chain, false);
    // The outer loop runs over the axes, so their ids set the order of the words whatever order
    // the fields are found in. An axis without a field is left out.
    for (auto axis = axes.begin(); axis != axes.end(); ++axis) {
        for (const QLineEdit* edit : edits) {
            if (edit->property("id").toInt() != axis.key())
                continue;
            // An empty or unreadable field converts to 0 and is written as such. With X 10 and Y
            // -2.5 the line starts "G1 X10.000Y-2.500".
            line += QString(axis.value()) + QString::number(edit->text().toDouble(), 'f', 3);
            break;
        }
    }
    const interpolationParametersStruct* interpolation = config->GetInterpolationParameters();
    return line + QStringLiteral("F%1").arg(interpolation ? interpolation->rapidThreshold : 0.0, 0,
                                            'f', 0);
}

void HeaderTailEditor::HandleButtonGroupClick(int id)
{
    const QString chain = m_chains->currentText();
    HeaderTail* record = m_manager ? m_manager->Find(chain) : nullptr;
    if (!record)
        return;
    switch (id) {
    case 0:
        // Starts again from the item lines on each click, so a second click gives the same raise
        // of 100 and not 200.
        record->header = record->itemHeader;
        record->tail = record->itemTail;
        ShiftAxisInLine(record->header, chain, 100);
        ShiftAxisInLine(record->tail, chain, 100);
        rebuildPanels();
        break;
    case 1:
        // Header and tail both get the same home line.
        record->header = record->tail = ConfigReader::getInstance()->GetHomePositionCode(chain);
        rebuildPanels();
        break;
    case 2:
    case 3:
        // Both lines are built before any rebuild, because rebuilding replaces the panels they are
        // read from.
        record->header = BuildLine(chain, m_headerPanel);
        record->tail = BuildLine(chain, m_tailPanel);
        // Apply shows the record again as it was written, so typed text appears in its stored
        // form; Ok just closes the window, which is kept for the next Open.
        if (id == 2)
            rebuildPanels();
        else
            close();
        break;
    default:
        break;
    }
}

void HeaderTailEditor::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape)
        close();
}

// The one window is reused for each top item, so it is brought to the front and activated whenever
// it is shown.
void HeaderTailEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    raise();
    activateWindow();
}

} // namespace VESK
