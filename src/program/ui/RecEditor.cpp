/*
 * Runs the form for one rectangular spiral item on top of the fields its base class shares. The
 * constructor builds the groups and ties the fields to handlers that copy a changed value into the
 * current item; SetItem goes the other way and fills the fields from an item. The fields loaded
 * here are set without setting off those handlers, so showing an item does not write to it. With
 * no current item the handlers return without effect. Sizes take a detour: the width also rewrites
 * the radius field, whose own handler then stores the corner radius.
 */
#include "RecEditor.h"

#include "LanguageReader.h"
#include "RecItem.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QSignalBlocker>

namespace VESK {

namespace {

// Returns a reference to the pointer itself, so that getInstance can fill it and ResetForTesting
// can clear it.
RecEditor*& instance()
{
    static RecEditor* editor = nullptr;
    return editor;
}

QString directionText(const char* key)
{
    return Tr(QStringLiteral("Ao"), QStringLiteral("RotationDirection"), QLatin1String(key));
}

// Blocking matters most for the radius field, whose textChanged signal also fires when code sets
// the text.
void setQuietly(QLineEdit* edit, const QString& text)
{
    const QSignalBlocker blocker(edit);
    edit->setText(text);
}

} // namespace

RecEditor* RecEditor::getInstance()
{
    if (!instance())
        instance() = new RecEditor;
    return instance();
}

// Unlike getInstance this creates nothing; the result is null until the window has been built.
RecEditor* RecEditor::existingInstance()
{
    return instance();
}

void RecEditor::ResetForTesting()
{
    delete instance();
    // Cleared so that the next getInstance builds a new window instead of returning the deleted
    // one.
    instance() = nullptr;
}

// SetItem looks this text up in the direction list, so it must come from the same source as the
// list's entries.
QString RecEditor::GetRotationDirectionText(int direction)
{
    if (direction == 0)
        return directionText("CW");
    if (direction == 1)
        return directionText("CCW");
    return QStringLiteral("Unknown");
}

RecEditor::RecEditor()
    : PlacedItemEditor({QStringLiteral("RecEditor"), "Title", "RightParaGroupBox", "Titile", true},
                       QStringLiteral("RecEditor"), QStringLiteral(":/Icon/tenon.png"))
{
    QGroupBox* tool = BuildToolGroup();
    QGroupBox* attitude = BuildAttitudeGroup();
    // m_attitudeGrid starts as null, so the attitude group has to be built before this line.
    m_attitudeGrid->addWidget(buildRotationGroup(), 1, 1);
    QGroupBox* input = buildInputGroup();
    QGroupBox* buttons = BuildButtonGroup();
    // Each entry carries its type as item data, so the handler does not depend on their order.
    // They are added before the connection because the first entry becomes current and would
    // signal.
    m_type->addItem(Tr(QStringLiteral("RecItem"), QStringLiteral("Tenon")), int(RecItem::Tenon));
    m_type->addItem(Tr(QStringLiteral("RecItem"), QStringLiteral("Slot")), int(RecItem::Slot));
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        RecItem* item = Item();
        if (!item || index < 0)
            return;
        item->Type = m_type->itemData(index).toInt();
        // A slot needs one turn at least; the item takes it when the field is next finished.
        bool ok = false;
        const int number = m_input.value("Number")->text().toInt(&ok);
        if (item->Type == RecItem::Slot && (!ok || number < 1))
            setQuietly(m_input.value("Number"), QStringLiteral("1"));
    });

    auto* main = new QGridLayout;
    main->addWidget(tool, 0, 0, 1, 2);
    main->addWidget(attitude, 1, 0);
    main->addWidget(input, 1, 1);
    auto* window = new QHBoxLayout(this);
    window->addLayout(main);
    window->addWidget(buttons);
}

QGroupBox* RecEditor::buildRotationGroup()
{
    auto* box = new QGroupBox(Text("RotationGroupBox", "Title"));
    auto* form = new QFormLayout(box);
    m_rotation = new QLineEdit(QStringLiteral("0.0"));
    m_direction = new QComboBox;
    // The handler below stores the list index as the direction, so CW must stay first (0) and CCW
    // second (1).
    m_direction->addItem(directionText("CW"), 0);
    m_direction->addItem(directionText("CCW"), 1);
    form->addRow(Text("RotationGroupBox", "Rotation"), m_rotation);
    form->addRow(directionText("Title"), m_direction);
    connect(m_rotation, &QLineEdit::editingFinished, this, [this] {
        double value = 0;
        if (Item() && FieldNumber(m_rotation, value))
            Item()->Rotation = float(value);
    });
    connect(m_direction, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                if (Item() && index >= 0)
                    Item()->PathDirection = index;
            });
    return box;
}

QGroupBox* RecEditor::buildInputGroup()
{
    auto* box = new QGroupBox(Text("TenonInputGroupBox", "Title"));
    auto* form = new QFormLayout(box);
    const auto edit = [this, form](const char* key) {
        auto* line = new QLineEdit(QStringLiteral("0.0"));
        m_input.insert(QLatin1String(key), line);
        form->addRow(Text("TenonInputGroupBox", key), line);
        return line;
    };
    for (const char* key : {"Length", "Width", "Depth"})
        connect(edit(key), &QLineEdit::editingFinished, this, [this] { takeSizes(); });
    QLineEdit* number = edit("Number");
    // With a validator set, the line edit emits editingFinished only for acceptable input, so an
    // empty field never reaches takeNumber.
    number->setValidator(new QIntValidator(0, RecItem::kMaxNumber, number));
    connect(number, &QLineEdit::editingFinished, this, [this] { takeNumber(); });
    // Uses textChanged rather than editingFinished because takeSizes sets this field from code,
    // which does not emit editingFinished.
    connect(edit("Radius"), &QLineEdit::textChanged, this, [this] { takeInput("Radius"); });
    connect(edit("EntryRadius"), &QLineEdit::editingFinished, this,
            [this] { takeInput("EntryRadius"); });

    auto* diagram = new QLabel;
    diagram->setPixmap(QPixmap(QStringLiteral(":/Icon/startAngle.png")));
    form->addRow(Text("TenonInputGroupBox", "StartPointDigram"), diagram);
    auto* points = new QWidget;
    auto* row = new QHBoxLayout(points);
    row->setContentsMargins(0, 0, 0, 0);
    m_startPoints = new QButtonGroup(this);
    // The button ids are the start angles in degrees; a click stores the id directly as
    // StartAngle.
    const QList<QPair<const char*, int>> starts{{"A", 0}, {"B", 90}, {"C", 180}, {"D", 270}};
    for (const auto& start : starts) {
        auto* button = new QRadioButton(QLatin1String(start.first));
        m_startPoints->addButton(button, start.second);
        row->addWidget(button);
    }
    m_startPoints->button(90)->setChecked(true);
    form->addRow(Text("TenonInputGroupBox", "StartPoint"), points);
    // idClicked comes from clicks only, so checkStartPoint can set the buttons without writing to
    // the item.
    connect(m_startPoints, &QButtonGroup::idClicked, this, [this](int id) {
        if (Item())
            Item()->StartAngle = float(id);
    });

    for (const char* key : {"Safty", "Feedrate"}) {
        const QString name = QLatin1String(key);
        connect(edit(key), &QLineEdit::editingFinished, this, [this, name] { takeInput(name); });
    }
    return box;
}

// The cast is unchecked. It holds because this class stores an item only in SetItem, which accepts
// nothing but a RecItem.
RecItem* RecEditor::Item() const
{
    return static_cast<RecItem*>(EditedItem());
}

// Length, width and depth are stored together or not at all: one text that is no number leaves all
// three unchanged in the item. For a width of 25 the radius field becomes "12.500", and its
// textChanged signal has takeInput store 12.5 in Conner. This happens after an edit of any of the
// three, so it replaces a radius typed before.
void RecEditor::takeSizes()
{
    RecItem* item = Item();
    if (!item)
        return;
    double length = 0, width = 0, depth = 0;
    if (FieldNumber(m_input.value("Length"), length) &&
        FieldNumber(m_input.value("Width"), width) && FieldNumber(m_input.value("Depth"), depth)) {
        item->Length = float(length);
        item->Width = float(width);
        item->Depth = float(depth);
    }
    // The corners follow the width: half of it makes the ends round.
    m_input.value("Radius")->setText(
        QString::number(m_input.value("Width")->text().toDouble() / 2, 'f', 3));
}

void RecEditor::takeNumber()
{
    RecItem* item = Item();
    if (!item)
        return;
    QLineEdit* field = m_input.value("Number");
    bool ok = false;
    int value = field->text().toInt(&ok);
    // For a slot, an entered 0 becomes 1 in both field and item; a tenon keeps its 0.
    if (m_type->currentData().toInt() == RecItem::Slot && value < 1) {
        setQuietly(field, QStringLiteral("1"));
        value = 1;
    }
    if (ok)
        item->Number = value;
}

// The keys must match those given to the fields in buildInputGroup. A text that does not convert
// completely leaves the item's old value in place.
void RecEditor::takeInput(const QString& key)
{
    RecItem* item = Item();
    double value = 0;
    if (!item || !FieldNumber(m_input.value(key), value))
        return;
    if (key == QLatin1String("Radius"))
        item->Conner = float(value);
    else if (key == QLatin1String("EntryRadius"))
        item->EntryRadius = float(value);
    else if (key == QLatin1String("Safty"))
        item->SafeZ = float(value);
    else if (key == QLatin1String("Feedrate"))
        item->FeedRate = float(value);
}

void RecEditor::checkStartPoint(int angle)
{
    // An angle that is none of the four leaves no button checked.
    m_startPoints->setExclusive(false);
    // The group is not exclusive during this loop because an exclusive group refuses to uncheck
    // its checked button, and the previous item's start point would stay marked.
    for (QAbstractButton* button : m_startPoints->buttons())
        button->setChecked(m_startPoints->id(button) == angle);
    m_startPoints->setExclusive(true);
}

// A null item only detaches the editor: the fields keep their texts, but edits no longer go
// anywhere.
void RecEditor::SetItem(RecItem* item)
{
    if (!item) {
        SetEditedItem(nullptr);
        return;
    }
    SetEditedItem(item);
    LoadSharedFields(item);
    SelectType(item->Type);
    const QList<QPair<const char*, QString>> values{
        {"Length", QString::number(double(item->Length), 'f', 3)},
        {"Width", QString::number(double(item->Width), 'f', 3)},
        {"Depth", QString::number(double(item->Depth), 'f', 3)},
        {"Radius", QString::number(double(item->Conner), 'f', 3)},
        {"EntryRadius", QString::number(double(item->EntryRadius), 'f', 3)},
        {"Safty", QString::number(double(item->SafeZ), 'f', 3)},
        {"Number", QString::number(item->Number)},
        {"Feedrate", QString::number(double(item->FeedRate), 'f', 0)}};
    // Set quietly because the texts are rounded: a Conner of 1.23456 shows as "1.235", and the
    // radius handler would write 1.235 back into the item.
    for (const auto& value : values)
        setQuietly(m_input.value(QLatin1String(value.first)), value.second);
    // The angle is cut to whole degrees, so 90.5 still checks B, while 45 checks none.
    checkStartPoint(int(item->StartAngle));
    setQuietly(m_rotation, QString::number(double(item->Rotation), 'f', 3));
    // Blocks the list until the method returns, so that selecting the entry does not write
    // PathDirection.
    const QSignalBlocker blocker(m_direction);
    const int direction = m_direction->findText(GetRotationDirectionText(item->PathDirection));
    if (direction >= 0)
        m_direction->setCurrentIndex(direction);
}

} // namespace VESK
