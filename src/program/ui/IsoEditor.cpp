/*
 * Edits one ISO program item: its source text, tool and speed, placement and comment. SetItem
 * copies the item into the fields, and ApplyToItem copies them back when Apply or Accept is
 * pressed, after which the item is regenerated; opening a file is the exception and writes to the
 * item at once. The window also observes the tool library and refills its tool list at each
 * change. Selecting a tool sets the speed field, and a change of that field runs the spindle
 * check, so code that loads or refills blocks these signals. m_item may be null, and the handlers
 * that need an item test for that first.
 */
#include "IsoEditor.h"

#include "IsoImportSections.h"
#include "IsoItem.h"
#include "ItemSceneLinks.h"
#include "LanguageReader.h"
#include "PlacedItemEditor.h"
#include "Prompts.h"
#include "SpindleSpeed.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "UserTopItem.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpacerItem>

namespace VESK {

namespace {

// The slider's unit: positions 0 to 10 are percentages 0 to 1.
constexpr double kPercentageStep = 0.1;

// Set by the constructor and cleared by the destructor, so existingInstance does not return a
// window that has been deleted.
IsoEditor* s_instance = nullptr;

QString editorText(const char* key)
{
    return Tr(QStringLiteral("IsoEditor"), QLatin1String(key));
}

QString groupText(const char* group, const char* key)
{
    return Tr(QStringLiteral("IsoEditor"), QLatin1String(group), QLatin1String(key));
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Three line edits in a row, each after its label.
QHBoxLayout* vectorRow(QWidget* parent, const char* const labels[3], QLineEdit* edits[3],
                       bool fixedWidth)
{
    auto* row = new QHBoxLayout;
    for (int axis = 0; axis < 3; ++axis) {
        row->addWidget(new QLabel(QLatin1String(labels[axis]), parent));
        // The array parameter is a pointer, so the new edits land in the caller's own array,
        // m_translation or m_offset, where SetItem and ApplyToItem find them by axis.
        edits[axis] = new QLineEdit(parent);
        if (fixedWidth)
            edits[axis]->setFixedWidth(100);
        row->addWidget(edits[axis]);
    }
    return row;
}

} // namespace

IsoEditor* IsoEditor::getInstance()
{
    if (!s_instance)
        new IsoEditor; // the constructor makes itself the instance
    return s_instance;
}

IsoEditor* IsoEditor::existingInstance()
{
    return s_instance;
}

void IsoEditor::ResetForTesting()
{
    delete s_instance;
    s_instance = nullptr;
}

IsoEditor::IsoEditor() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
{
    // Set before anything else is built, so a getInstance call made during construction finds this
    // window and does not start a second one.
    if (!s_instance)
        s_instance = this;
    setObjectName(QStringLiteral("IsoEditor"));
    setWindowIcon(QIcon(QStringLiteral(":/Icon/Edit.png")));
    setWindowTitle(editorText("Title"));
    resize(1200, 800);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(buildLeftGroup(), 2);
    layout->addWidget(buildMiddleGroup(), 6);
    layout->addWidget(buildRightGroup(), 2);

    ToolsManager* library = ToolsManager::getInstance();
    library->RegisterObserver(this, "VESK::IsoEditor");
    ToolList = library->GetInstalledTools();
    // Needs the combo box made by buildMiddleGroup and the ToolList taken just above.
    fillToolCombo();
    showItemPresent();
}

IsoEditor::~IsoEditor()
{
    // A window that is not the shared one must not clear the pointer to the one that is.
    if (s_instance == this)
        s_instance = nullptr;
}

// ---- layout
// --------------------------------------------------------------------------------------

QGroupBox* IsoEditor::buildLeftGroup()
{
    const char* group = "LeftParaGroupBox";
    auto* box = new QGroupBox(groupText(group, "Title"), this);
    auto* form = new QFormLayout(box);
    m_mirror = new QComboBox(box);
    // The angle is stored as item data as well as text: SetItem finds the entry by it and
    // ApplyToItem reads it back as a number.
    for (int angle : {0, 180, -180})
        m_mirror->addItem(QString::number(angle), angle);
    form->addRow(groupText(group, "Mirror"), m_mirror);
    m_axisShift = new QLineEdit(box);
    form->addRow(groupText(group, "ToolAxisShift"), m_axisShift);
    m_ucs = new QComboBox(box);
    form->addRow(groupText(group, "UserCoordianteSystemId"), m_ucs);
    static const char* const xyz[3] = {"X", "Y", "Z"};
    static const char* const uvw[3] = {"U", "V", "W"};
    form->addRow(groupText(group, "Translation"), vectorRow(box, xyz, m_translation, true));
    form->addRow(groupText(group, "Offset"), vectorRow(box, uvw, m_offset, false));
    auto* percentage = new QHBoxLayout;
    m_percentage = new QSlider(Qt::Horizontal, box);
    m_percentage->setRange(0, 10);
    m_percentageLabel = new QLabel(QStringLiteral("0.0"), box);
    percentage->addWidget(m_percentage);
    percentage->addWidget(m_percentageLabel);
    form->addRow(groupText(group, "Percentage"), percentage);
    m_time = new QLineEdit(box);
    form->addRow(groupText(group, "Time"), m_time);
    connect(m_percentage, &QSlider::valueChanged, this, [this](int position) {
        // Shows the share, not the slider position: position 7 reads "0.70".
        m_percentageLabel->setText(fixed(position * kPercentageStep, 2));
    });
    return box;
}

QGroupBox* IsoEditor::buildMiddleGroup()
{
    const char* group = "MiddleParaGroupBox";
    auto* box = new QGroupBox(groupText(group, "Title"), this);
    auto* form = new QFormLayout(box);
    auto* toolRow = new QHBoxLayout;
    m_tools = new QComboBox(box);
    m_rpm = new QLineEdit(QStringLiteral("0.0"), box);
    toolRow->addWidget(m_tools, 1);
    toolRow->addWidget(new QLabel(groupText(group, "Rpm"), box));
    toolRow->addWidget(m_rpm);
    form->addRow(groupText(group, "ToolList"), toolRow);
    auto* fileRow = new QHBoxLayout;
    m_fileName = new QLineEdit(box);
    m_annotation = new QLineEdit(box);
    fileRow->addWidget(m_fileName, 1);
    fileRow->addWidget(new QLabel(groupText(group, "Annonation"), box));
    fileRow->addWidget(m_annotation, 1);
    form->addRow(groupText(group, "File"), fileRow);
    auto* openRow = new QHBoxLayout;
    m_openButton = new QPushButton(groupText(group, "OpenButton"), box);
    m_openButton->setAutoDefault(false);
    openRow->addWidget(m_openButton);
    openRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    form->addRow(openRow);
    m_source = new QPlainTextEdit(box);
    m_source->setObjectName(QStringLiteral("SourceEdit"));
    m_source->setLineWrapMode(QPlainTextEdit::NoWrap);
    form->addRow(m_source);
    connect(m_openButton, &QPushButton::clicked, this, &IsoEditor::OpenSourceFile);
    // Fires for a choice by the user and for one made in code; SetItem and fillToolCombo block it
    // so that the speed field is not overwritten.
    connect(m_tools, &QComboBox::currentTextChanged, this, &IsoEditor::toolChosen);
    connect(m_rpm, &QLineEdit::textChanged, this, &IsoEditor::rpmTyped);
    return box;
}

QGroupBox* IsoEditor::buildRightGroup()
{
    const char* group = "RightParaGroupBox";
    auto* box = new QGroupBox(groupText(group, "Title"), this);
    auto* form = new QFormLayout(box);
    const auto button = [box, form, group](const char* key) {
        auto* made = new QPushButton(groupText(group, key), box);
        made->setAutoDefault(false);
        form->addRow(made);
        return made;
    };
    m_animationButton = button("AnimationButton");
    m_acceptButton = button("AcceptButton");
    m_applyButton = button("ApplyButton");
    m_rejectButton = button("RejectButton");
    m_limitedCheckButton = button("LimitedCheckButton");
    connect(m_animationButton, &QPushButton::clicked, this, &IsoEditor::animate);
    connect(m_acceptButton, &QPushButton::clicked, this, &IsoEditor::accept);
    connect(m_applyButton, &QPushButton::clicked, this, &IsoEditor::apply);
    connect(m_rejectButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_limitedCheckButton, &QPushButton::clicked, this, &IsoEditor::checkLimits);
    return box;
}

// Run on construction and at each SetItem, so the buttons follow m_item. Reject is left out and
// stays usable, as it just closes the window.
void IsoEditor::showItemPresent()
{
    // Without an item there is nothing to apply, play, check or open a file into.
    for (QPushButton* button :
         {m_openButton, m_animationButton, m_acceptButton, m_applyButton, m_limitedCheckButton})
        button->setEnabled(m_item != nullptr);
}

// ---- the item --------------------------------------------------------------------------------

void IsoEditor::SetItem(IsoItem* item)
{
    m_item = item;
    showItemPresent();
    // Without an item the fields keep their old text; the disabled buttons keep it from being
    // applied.
    if (!item)
        return;
    const int mirror = m_mirror->findData(item->mirrorAngle);
    if (mirror >= 0)
        m_mirror->setCurrentIndex(mirror);
    m_axisShift->setText(fixed(item->axisShift, 3));
    ShowCoordinateSystems(m_ucs, *item);
    for (int axis = 0; axis < 3; ++axis) {
        m_translation[axis]->setText(fixed(double(item->Translation[axis]), 3));
        m_offset[axis]->setText(fixed(double(item->Offset[axis]), 3));
    }
    m_time->setText(fixed(item->Time, 3));
    m_percentage->setValue(int(item->t / kPercentageStep));
    if (item->Tool) {
        // Otherwise toolChosen would put the tool's own speed into the field and send it through
        // the check in rpmTyped, though the item may have a different speed.
        const QSignalBlocker blocker(m_tools);
        const int tool = m_tools->findText(item->Tool->GetDescription(),
                                           Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (tool >= 0)
            m_tools->setCurrentIndex(tool);
    }
    {
        // The item's own speed, as it stands: loading is no typing to check.
        const QSignalBlocker blocker(m_rpm);
        m_rpm->setText(fixed(item->ItemRpm, 0));
    }
    m_fileName->setText(item->sourceCodeName);
    m_annotation->setText(item->Annotation);
    m_source->setPlainText(item->sourceCodeString);
    // Taken from the edit and not from the item, because QPlainTextEdit turns line ends such as CR
    // LF into a plain newline. Compared with the raw string, an untouched program would look
    // edited in ApplyToItem and lose its first line number.
    m_shownSource = m_source->toPlainText();
}

// Copies the fields into the item without regenerating it; the callers do that afterwards. Text
// that is no number is read as 0. The time and file name fields are not read back.
void IsoEditor::ApplyToItem()
{
    if (!m_item)
        return;
    m_item->mirrorAngle = m_mirror->currentData().toInt();
    m_item->axisShift = m_axisShift->text().toDouble();
    // With no coordinate system selected the item keeps the one it has.
    if (m_ucs->currentIndex() >= 0)
        m_item->SetUserCoordinateSystemId(m_ucs->currentData().toInt());
    for (int axis = 0; axis < 3; ++axis) {
        m_item->Translation[axis] = m_translation[axis]->text().toFloat();
        m_item->Offset[axis] = m_offset[axis]->text().toFloat();
    }
    m_item->t = m_percentage->value() * kPercentageStep;
    // If no tool is found under the shown description, the item keeps its present tool.
    if (ToolData* tool = FindTool(m_tools->currentText()))
        m_item->SetTool(tool, false);
    // Assigned after SetTool, so the speed in the field is the one that stands, whatever the
    // change of tool does to it.
    m_item->ItemRpm = m_rpm->text().toDouble();
    m_item->Annotation = m_annotation->text();
    const QString source = m_source->toPlainText();
    // Edited here, the program's lines are no longer the file's: its messages name the lines
    // of its text.
    if (source != m_shownSource)
        m_item->sourceFirstLine = 0;
    m_item->sourceCodeString = source;
    // The applied text becomes the new reference, so a second Apply without edits does not count
    // as a change.
    m_shownSource = source;
}

// Loads a file into both the edit and the item, without waiting for Apply. The item's code is not
// made again here; that happens with the next Apply, Accept or animation.
void IsoEditor::OpenSourceFile()
{
    if (!m_item)
        return;
    Prompts::FileRequest request;
    request.parent = this;
    request.caption = groupText("MiddleParaGroupBox", "Title");
    request.filter = QStringLiteral("Text Files (*.anc *.nc *.txt);;All Files (*)");
    // An empty path means that no file was chosen, and everything stays as it was.
    const QString path = Prompts::Handler().GetOpenFileName(request);
    if (path.isEmpty())
        return;
    QString content;
    QList<int> controlLines;
    const IsoImportSections::ReadStatus status =
        IsoImportSections::ReadIsoText(path, &content, &controlLines);
    // On failure the function ends before the edit or the item is touched, so the program loaded
    // earlier remains.
    if (status != IsoImportSections::ReadStatus::Read) {
        const bool tooLarge = status == IsoImportSections::ReadStatus::TooLarge;
        qWarning() << "The program file is not opened:" << path
                   << (tooLarge ? "it is too large" : "it cannot be read");
        Prompts::Warning(this, editorText("Title"),
                         editorText(tooLarge ? "FileTooLargeErrorMsg" : "ReadErrorMsg") +
                             QLatin1Char('\n') + QDir::toNativeSeparators(path));
        return;
    }
    // Must come before the content is moved into the item below, which leaves this string without
    // a dependable value.
    m_source->setPlainText(content);
    m_shownSource = m_source->toPlainText();
    m_item->sourceCodePath = path;
    // The whole file: its lines are the file's from the first on.
    m_item->sourceFirstLine = 1;
    m_item->sourceCodeString = std::move(content);
    m_item->sourceCodeName = QFileInfo(path).fileName();
    m_fileName->setText(m_item->sourceCodeName);
    // A notice, not a refusal: the text is already loaded, and the message tells where the control
    // characters are.
    if (!controlLines.isEmpty())
        Prompts::Warning(this, editorText("Title"),
                         editorText("ControlCharactersMsg") + QLatin1Char('\n') +
                             IsoImportSections::ControlCharacterPlace(path, controlLines));
}

// ---- the buttons and fields ------------------------------------------------------------------

void IsoEditor::accept()
{
    // A local copy, so that the regeneration after close() does not depend on m_item still being
    // set.
    IsoItem* item = m_item;
    if (!item)
        return;
    ApplyToItem();
    close();
    // Runs the item's doIt through its top item, or directly if it has none. Inside an open
    // RegenerationBatch the run waits until the outermost one ends.
    RegenerationBatch::Regenerate(item);
}

void IsoEditor::apply()
{
    if (!m_item)
        return;
    ApplyToItem();
    RegenerationBatch::Regenerate(m_item);
    // Tested again because the item may have been let go through Forget during the regeneration.
    // The time is read afterwards, as the run may change it.
    if (m_item)
        m_time->setText(fixed(m_item->Time, 3));
}

void IsoEditor::animate()
{
    if (!m_item)
        return;
    // Played as last applied: what is typed but not applied does not take part.
    RegenerationBatch::Regenerate(m_item);
    if (m_item)
        m_item->PlayAnimation(this);
}

void IsoEditor::checkLimits()
{
    if (!m_item)
        return;
    ItemSceneLinks::ShowTravelLimits(*m_item, this);
}

// Offers the chosen tool's speed as a proposal: it stands in the field and can be overtyped before
// Apply. Setting the text also passes through rpmTyped.
void IsoEditor::toolChosen(const QString& description)
{
    if (const ToolData* tool = FindTool(description))
        m_rpm->setText(fixed(double(tool->Rpm), 0));
}

void IsoEditor::rpmTyped(const QString& text)
{
    // The reverse-rotation rule belongs to the spindle of the item's tool: without an item the
    // text stays as typed.
    if (m_formattingRpm || !m_item)
        return;
    float speed = text.toFloat();
    // An item without a tool is checked as spindle 0. The text is rebuilt from speed after this
    // call, so the field shows the number and not the typing: "0300" becomes "300".
    SharedMethods::CheckRpmReverse(m_item->Tool ? m_item->Tool->SpindleNo : 0, speed, this);
    const QString formatted = QString::number(double(speed), 'g', 6);
    if (formatted == text)
        return;
    // setText emits textChanged and so calls this function again; the flag makes that inner call
    // return at once, without a second check.
    m_formattingRpm = true;
    m_rpm->setText(formatted);
    m_formattingRpm = false;
}

void IsoEditor::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape)
        close();
    else if (event->key() == Qt::Key_Enter) // the keypad's Enter; the main Return is Key_Return
        m_acceptButton->click();
}

// ---- tools and the job tree ------------------------------------------------------------------

void IsoEditor::fillToolCombo()
{
    const QString chosen = m_tools->currentText();
    // Clearing and refilling change the current text several times; unblocked, each change could
    // reach toolChosen and replace a speed the user has typed.
    const QSignalBlocker blocker(m_tools);
    m_tools->clear();
    for (const ToolData* tool : qAsConst(ToolList))
        if (tool)
            m_tools->addItem(tool->GetDescription());
    // A tool the user chose stays chosen while it is installed: a change of the list must not
    // hand the item another tool on the next Apply.
    const int kept = m_tools->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (kept >= 0)
        m_tools->setCurrentIndex(kept);
}

void IsoEditor::UpdateToolList(QList<ToolData*> tools)
{
    // The new list has to be in place first, since fillToolCombo reads the descriptions from it.
    ToolList = std::move(tools);
    fillToolCombo();
}

bool IsoEditor::IsToolChanged(ToolData* /*tool*/)
{
    return true;
}

// Items of other kinds are ignored, and the window keeps the item it has.
void IsoEditor::Edit(CodeManagerItem* item)
{
    auto* iso = dynamic_cast<IsoItem*>(item);
    if (!iso)
        return;
    SetItem(iso);
    show();
    // show() does nothing for a window that is already open, so it is also raised and given the
    // focus.
    raise();
    activateWindow();
}

void IsoEditor::Forget(CodeManagerItem* item)
{
    if (!item || item != m_item)
        return;
    // m_item is a plain pointer, so it must be dropped before the item is destroyed. The null item
    // also disables the buttons that would use it.
    SetItem(nullptr);
    hide();
}

} // namespace VESK
