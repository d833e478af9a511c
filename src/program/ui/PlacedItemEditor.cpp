/*
 * Provides the form parts that editors of placed items share: tool, attitude, buttons, coordinate
 * system and time. The build methods create the fields and must run before LoadSharedFields, which
 * writes an item's values into them with signals blocked. After that, edits travel the other way:
 * a finished field or a changed box goes straight into m_item, and Accept, Apply and the travel
 * limit check regenerate the item from those values. The handlers do nothing while m_item is null,
 * the state Forget leaves behind. The form also observes the tool library, which supplies the list
 * behind the tool box.
 */
#include "PlacedItemEditor.h"

#include "CodeManagerItem.h"
#include "ItemSceneLinks.h"
#include "LanguageReader.h"
#include "SpindleSpeed.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "UserTopItem.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace VESK {

namespace {

// Each string is at once the text key, the object name and the key in m_buttons, and the order is
// that of the form. The connections in BuildButtonGroup look the buttons up by the same strings,
// so a renamed entry must be renamed there too.
const char* const kButtons[] = {"AnimationButton", "AcceptButton", "ApplyButton", "RejectButton",
                                "LimitedCheckButton"};

// Always plain notation with the given number of decimals: 12.3456 with 3 gives 12.346, and 12000
// with 0 gives 12000.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// For values the program writes itself: the textChanged signal that setText emits is held back, so
// nobody takes the new text for an edit.
void setQuietly(QLineEdit* edit, const QString& text)
{
    const QSignalBlocker blocker(edit);
    edit->setText(text);
}

} // namespace

// Refilling moves the current index several times, at clear and at the first entry added. With
// signals open, takeCoordinateSystem would write those passing choices into the item, so the box
// is blocked throughout. The id is stored as entry data, because index and id differ: with ids 1,
// 2 and 5 and the item on 5, index 2 is selected.
void ShowCoordinateSystems(QComboBox* list, const CodeManagerItem& item)
{
    const QSignalBlocker blocker(list);
    list->clear();
    for (int id : item.UserCoordiSystemIds)
        list->addItem(QString::number(id), id);
    const int current = list->findData(item.UserCoordiSystemId);
    if (current >= 0)
        list->setCurrentIndex(current);
}

// On failure value keeps what the caller put there, which TakeRpm relies on for its zero. The text
// is read in the C locale whatever the system's language: "1.5" is a number, while "1,5" and an
// empty field are not.
bool FieldNumber(const QLineEdit* edit, double& value)
{
    bool ok = false;
    const double read = edit->text().toDouble(&ok);
    if (ok)
        value = read;
    return ok;
}

PlacedItemEditor::PlacedItemEditor(const Texts& texts, const QString& objectName,
                                   const QString& icon)
    : QWidget(nullptr), m_texts(texts)
{
    // Set before any group is built, because BuildToolGroup forms the observer's name from it.
    setObjectName(objectName);
    setWindowIcon(QIcon(icon));
    setWindowTitle(Tr(m_texts.group, QStringLiteral("Title")));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

// The observer's own destructor takes it out of the tool library's registry.
PlacedItemEditor::~PlacedItemEditor() = default;

QString PlacedItemEditor::Text(const char* subObject, const char* key) const
{
    return Tr(m_texts.group, QLatin1String(subObject), QLatin1String(key));
}

// Null for an unknown key, and for every key until BuildAttitudeGroup has run.
QLineEdit* PlacedItemEditor::AttitudeEdit(const QString& key) const
{
    return m_attitude.value(key);
}

QPushButton* PlacedItemEditor::Button(const QString& key) const
{
    return m_buttons.value(key);
}

// ---- building ---------------------------------------------------------------------------------

QGroupBox* PlacedItemEditor::BuildToolGroup()
{
    auto* box = new QGroupBox(Text("ToolGroupBox", "Title"));
    auto* row = new QHBoxLayout(box);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    m_tool = new QComboBox;
    m_annotation = new QLineEdit;
    m_rpm = new QLineEdit(QStringLiteral("0.0"));
    m_type = new QComboBox;
    left->addRow(Text("ToolGroupBox", "Tool"), m_tool);
    left->addRow(Text("ToolGroupBox", "Annotation"), m_annotation);
    right->addRow(Text("ToolGroupBox", "Rpm"), m_rpm);
    right->addRow(Text("ToolGroupBox", "Type"), m_type);
    row->addLayout(left);
    row->addLayout(right);

    ToolsManager* library = ToolsManager::getInstance();
    // The name under which the form is registered is "VESK::" followed by the object name, so two
    // forms with the same object name register under the same one.
    library->RegisterObserver(this, "VESK::" + objectName().toStdString());
    ToolList = library->GetInstalledTools();
    // Filled before the signal is connected.
    fillToolCombo();

    // The tool is passed on by its description, not by its index: fillToolCombo skips null
    // entries, so positions in the box and in ToolList can differ.
    connect(m_tool, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { takeTool(text); });
    connect(m_rpm, &QLineEdit::editingFinished, this, [this] { TakeRpm(); });
    connect(m_annotation, &QLineEdit::editingFinished, this, [this] {
        if (m_item)
            m_item->Annotation = m_annotation->text();
    });
    return box;
}

QGroupBox* PlacedItemEditor::BuildAttitudeGroup()
{
    auto* box = new QGroupBox(Text("AttitudeGroupBox", m_texts.attitudeTitleKey));
    m_attitudeGrid = new QGridLayout(box);
    // Makes one titled box of number fields. The first string of a row is the key under which the
    // field is kept in m_attitude, the second the label shown; only the keys must match those used
    // by the handlers and by LoadSharedFields.
    const auto group = [this](const char* title, const QList<QPair<QString, QString>>& rows) {
        auto* inner = new QGroupBox(Text("AttitudeGroupBox", title));
        auto* form = new QFormLayout(inner);
        for (const auto& row : rows) {
            auto* edit = new QLineEdit(QStringLiteral("0.0"));
            m_attitude.insert(row.first, edit);
            form->addRow(row.second, edit);
        }
        return inner;
    };
    m_attitudeGrid->addWidget(group("Translation", {{"X", "X"}, {"Y", "Y"}, {"Z", "Z"}}), 0, 0);
    m_attitudeGrid->addWidget(group("Offset", {{"U", "U"}, {"V", "V"}, {"W", "W"}}), 0, 1);
    m_attitudeGrid->addWidget(group("Rotation", {{"Axis4", Text("AttitudeGroupBox", "Axis4")},
                                                 {"Axis5", Text("AttitudeGroupBox", "Axis5")}}),
                              1, 0);
    // editingFinished comes when the field loses the focus or Enter is pressed, so half-typed
    // numbers such as "-" are not taken on each keystroke.
    for (const char* key : {"X", "Y", "Z"})
        connect(m_attitude.value(key), &QLineEdit::editingFinished, this,
                [this] { takeTranslation(); });
    for (const char* key : {"U", "V", "W"})
        connect(m_attitude.value(key), &QLineEdit::editingFinished, this, [this] { takeOffset(); });
    for (const char* key : {"Axis4", "Axis5"})
        connect(m_attitude.value(key), &QLineEdit::editingFinished, this, [this] { takeAngles(); });
    return box;
}

QGroupBox* PlacedItemEditor::BuildButtonGroup()
{
    auto* box = new QGroupBox(Text(m_texts.buttonGroup, m_texts.buttonTitleKey));
    auto* form = new QFormLayout(box);
    for (const char* key : kButtons) {
        auto* button = new QPushButton(Text(m_texts.buttonGroup, key));
        button->setObjectName(QLatin1String(key));
        button->setAutoDefault(false);
        m_buttons.insert(QLatin1String(key), button);
        form->addRow(button);
    }
    m_ucs = new QComboBox;
    m_time = new QLineEdit(QStringLiteral("0.0"));
    form->addRow(Text(m_texts.buttonGroup, "UserCoordinateSystemId"), m_ucs);
    form->addRow(Text(m_texts.buttonGroup, "Time"), m_time);

    connect(m_buttons.value("AnimationButton"), &QPushButton::clicked, this, [this] {
        if (m_item)
            m_item->PlayAnimation(this);
    });
    // The fields have already written their values into the item, so accepting means regenerating
    // its code and closing. Apply does the same but stays open and therefore shows the new time.
    connect(m_buttons.value("AcceptButton"), &QPushButton::clicked, this, [this] {
        Regenerate();
        close();
    });
    connect(m_buttons.value("ApplyButton"), &QPushButton::clicked, this, [this] {
        Regenerate();
        ShowTime();
    });
    connect(m_buttons.value("RejectButton"), &QPushButton::clicked, this, [this] { close(); });
    connect(m_buttons.value("LimitedCheckButton"), &QPushButton::clicked, this,
            [this] { showTravelLimits(); });
    connect(m_ucs, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { takeCoordinateSystem(index); });
    return box;
}

// ---- loading ----------------------------------------------------------------------------------

void PlacedItemEditor::LoadSharedFields(CodeManagerItem* item)
{
    const SbVec3f& t = item->Translation;
    const SbVec3f& o = item->Offset;
    const QList<QPair<const char*, double>> values{{"X", t[0]},
                                                   {"Y", t[1]},
                                                   {"Z", t[2]},
                                                   {"U", o[0]},
                                                   {"V", o[1]},
                                                   {"W", o[2]},
                                                   {"Axis4", item->FourthAngle},
                                                   {"Axis5", item->FifthAngle}};
    // Three decimals for lengths and angles alike; the spindle speed below is shown without
    // decimals.
    for (const auto& value : values)
        setQuietly(m_attitude.value(value.first), fixed(value.second, 3));
    setQuietly(m_rpm, fixed(item->ItemRpm, 0));
    setQuietly(m_annotation, item->Annotation);
    ShowCoordinateSystems(m_ucs, *item);
    // Selecting the tool with signals open would run takeTool, which replaces the item's own
    // spindle speed with the tool's. Merely opening an item would then lose a speed the user had
    // set.
    const QSignalBlocker blocker(m_tool);
    const int tool = item->Tool ? m_tool->findText(item->Tool->GetDescription(),
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive)
                                : -1;
    if (tool >= 0)
        m_tool->setCurrentIndex(tool);
}

// Finds the entry by its data, not its text, so the selection does not depend on the language. A
// value that no entry carries gives index -1, which leaves the box without a selection.
void PlacedItemEditor::SelectType(int data)
{
    const QSignalBlocker blocker(m_type);
    m_type->setCurrentIndex(m_type->findData(data));
}

void PlacedItemEditor::ShowTime()
{
    if (m_item)
        setQuietly(m_time, fixed(m_item->Time, 0));
}

// ---- handlers ---------------------------------------------------------------------------------

void PlacedItemEditor::fillToolCombo()
{
    // Clearing and the first added entry change the current text. Blocked, they cannot reach
    // takeTool and give the item whichever tool happens to come first.
    const QSignalBlocker blocker(m_tool);
    m_tool->clear();
    for (const ToolData* tool : qAsConst(ToolList))
        if (tool)
            m_tool->addItem(tool->GetDescription());
}

// The list is replaced before the box is refilled, because fillToolCombo reads ToolList.
void PlacedItemEditor::UpdateToolList(QList<ToolData*> tools)
{
    ToolList = tools;
    fillToolCombo();
}

bool PlacedItemEditor::IsToolChanged(ToolData* /*tool*/)
{
    return true;
}

void PlacedItemEditor::takeTool(const QString& description)
{
    ToolData* tool = FindTool(description);
    if (!m_item || !tool)
        return;
    m_item->SetTool(tool, false);
    // A newly chosen tool brings its own speed, which replaces the one typed before. The field is
    // set quietly to match.
    m_item->ItemRpm = tool->Rpm;
    setQuietly(m_rpm, QString::number(m_item->ItemRpm, 'g', 6));
}

void PlacedItemEditor::TakeRpm()
{
    if (!m_item)
        return;
    double value = 0;
    // Text that is no number either leaves the item's speed alone or counts as 0, depending on the
    // editor's texts. With "abc" and rpmZeroIfNoNumber set, value is still 0 and goes on through
    // the check; without it the method ends here.
    if (!FieldNumber(m_rpm, value) && !m_texts.rpmZeroIfNoNumber)
        return;
    float speed = float(value);
    // Without a tool the check is made for spindle 0. Field and item are both set from speed after
    // the call, so they agree on whatever value the check leaves in it.
    SharedMethods::CheckRpmReverse(m_item->Tool ? m_item->Tool->SpindleNo : 0, speed, this);
    setQuietly(m_rpm, QString::number(double(speed), 'g', 6));
    m_item->ItemRpm = double(speed);
}

// All three fields must hold numbers before any is taken: with X "10", Y empty and Z "5" the item
// keeps its whole old translation. takeOffset and takeAngles follow the same rule, so an item
// never gets half of an edit.
void PlacedItemEditor::takeTranslation()
{
    double x = 0, y = 0, z = 0;
    if (m_item && FieldNumber(m_attitude.value("X"), x) && FieldNumber(m_attitude.value("Y"), y) &&
        FieldNumber(m_attitude.value("Z"), z))
        m_item->Translation.setValue(float(x), float(y), float(z));
}

void PlacedItemEditor::takeOffset()
{
    double u = 0, v = 0, w = 0;
    if (m_item && FieldNumber(m_attitude.value("U"), u) && FieldNumber(m_attitude.value("V"), v) &&
        FieldNumber(m_attitude.value("W"), w))
        m_item->Offset.setValue(float(u), float(v), float(w));
}

void PlacedItemEditor::takeAngles()
{
    double fourth = 0, fifth = 0;
    if (m_item && FieldNumber(m_attitude.value("Axis4"), fourth) &&
        FieldNumber(m_attitude.value("Axis5"), fifth)) {
        m_item->FourthAngle = float(fourth);
        m_item->FifthAngle = float(fifth);
    }
}

void PlacedItemEditor::takeCoordinateSystem(int index)
{
    // The index is -1 when the box has no selection. Otherwise the entry's data is the id, as
    // ShowCoordinateSystems stored it.
    if (m_item && index >= 0)
        m_item->SetUserCoordinateSystemId(m_ucs->itemData(index).toInt());
}

void PlacedItemEditor::showTravelLimits()
{
    if (!m_item)
        return;
    // The check is of what the form says: the fields are in the item, its code is made from
    // them first, as Apply does.
    Regenerate();
    ShowTime();
    // Asked again after the regeneration, since Forget can set m_item to null.
    if (m_item)
        ItemSceneLinks::ShowTravelLimits(*m_item, this);
}

void PlacedItemEditor::Regenerate()
{
    if (m_item)
        RegenerationBatch::Regenerate(m_item);
}

// For an item that the form must no longer touch. A call for some other item, or for null, changes
// nothing, so the form stays with the item it shows.
void PlacedItemEditor::Forget(CodeManagerItem* item)
{
    if (!item || item != m_item)
        return;
    // Cleared before hiding: a field that loses the focus as the window goes emits
    // editingFinished, and its handler must find no item to write to. Hiding does not run
    // closeEvent.
    m_item = nullptr;
    hide();
}

// ---- keys and closing -------------------------------------------------------------------------

void HandleEditorKey(QWidget* window, QKeyEvent* event, QPushButton* accept)
{
    if (event->key() == Qt::Key_Escape)
        window->close();
    else if (event->key() == Qt::Key_Enter && accept)
        accept->click();
}

void PlacedItemEditor::keyPressEvent(QKeyEvent* event)
{
    // A line edit finishes its edit on Enter before the key arrives here, so the value just typed
    // is in the item when Accept regenerates it.
    QWidget::keyPressEvent(event);
    HandleEditorKey(this, event, m_buttons.value("AcceptButton"));
}

void PlacedItemEditor::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Runs for every way of closing, be it Accept, Reject, Escape or the window frame, so the
    // animation player does not outlast the open form.
    ItemSceneLinks::ClosePlayer();
}

} // namespace VESK
