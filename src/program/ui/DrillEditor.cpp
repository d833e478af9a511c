/*
 * Shows one drill item's values in fields and writes each change straight back into the item. The
 * base class supplies the tool, attitude and button groups and holds the edited item; this class
 * adds the drill fields and the choice of drill type. Typing in a drill field changes the item's
 * data alone, while choosing a type also regenerates it. SetItem loads with the drill fields'
 * signals blocked, so that showing a value does not write it back.
 */
#include "DrillEditor.h"

#include "DrillItem.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>

namespace VESK {

namespace {

DrillEditor*& instance()
{
    static DrillEditor* editor = nullptr;
    return editor;
}

// Each key names the row's label text and its edit in m_drill. takeDrillField and SetItem spell
// the same keys out, and SetItem uses the edit it finds without a null check, so a renamed key
// must change in all three places.
const char* const kDrillRows[] = {"Diameter", "Depth",  "SinkingDia", "SinkingDepth",
                                  "Safty",    "Number", "Feedrate"};

} // namespace

DrillEditor* DrillEditor::getInstance()
{
    if (!instance())
        instance() = new DrillEditor;
    return instance();
}

DrillEditor* DrillEditor::existingInstance()
{
    return instance();
}

void DrillEditor::ResetForTesting()
{
    delete instance();
    instance() = nullptr;
}

DrillEditor::DrillEditor()
    : PlacedItemEditor({QStringLiteral("DrillEditor"), "Titile", "ButtonGroupBox", "Title", false},
                       QStringLiteral("DrillEditor"), QStringLiteral(":/Icon/Drill.jpg"))
{
    QGroupBox* tool = BuildToolGroup();
    QGroupBox* attitude = BuildAttitudeGroup();
    QGroupBox* drill = buildDrillGroup();
    QGroupBox* buttons = BuildButtonGroup();
    for (int type = 0; type < 3; ++type)
        m_type->addItem(DrillItem::GetDrillTypeName(type), type);
    {
        const QSignalBlocker blocker(m_type);
        // Adding the first entry made it current; -1 takes that back, so no type looks chosen
        // before an item is loaded.
        m_type->setCurrentIndex(-1);
    }
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        DrillItem* item = Item();
        if (!item || index < 0)
            return;
        item->drillType = m_type->itemData(index).toInt();
        Regenerate();
    });

    auto* main = new QGridLayout;
    main->addWidget(tool, 0, 0, 1, 2);
    main->addWidget(attitude, 1, 0);
    main->addWidget(drill, 1, 1);
    auto* window = new QHBoxLayout(this);
    window->addLayout(main);
    window->addWidget(buttons);
}

QGroupBox* DrillEditor::buildDrillGroup()
{
    auto* box = new QGroupBox(Text("DrillGroupBox", "Title"));
    auto* form = new QFormLayout(box);
    for (const char* key : kDrillRows) {
        // Decides the starting text alone; how the typed text is read is settled in
        // takeDrillField.
        const bool whole = qstrcmp(key, "Number") == 0 || qstrcmp(key, "Feedrate") == 0;
        auto* edit = new QLineEdit(whole ? QStringLiteral("0") : QStringLiteral("0.0"));
        m_drill.insert(QLatin1String(key), edit);
        form->addRow(Text("DrillGroupBox", key), edit);
        const QString name = QLatin1String(key);
        connect(edit, &QLineEdit::textChanged, this, [this, name] { takeDrillField(name); });
    }
    return box;
}

DrillItem* DrillEditor::Item() const
{
    // The cast is unchecked: it relies on the edited item being a DrillItem, as SetItem passes it.
    return static_cast<DrillItem*>(EditedItem());
}

void DrillEditor::takeDrillField(const QString& key)
{
    DrillItem* item = Item();
    if (!item)
        return;
    const QString text = m_drill.value(key)->text();
    bool ok = false;
    if (key == QLatin1String("Number")) {
        // Text that is no whole number, or a number above the bound, leaves the item's last value
        // in place.
        const int number = text.toInt(&ok, 10);
        // Beyond the bound a hole would be millions of points.
        if (ok && number <= DrillItem::kMaxNumber)
            item->number = number;
        return;
    }
    const float value = text.toFloat(&ok);
    // An emptied or half-typed field does not parse, so the item keeps its last value.
    if (!ok)
        return;
    if (key == QLatin1String("Diameter"))
        item->diameter = double(value);
    else if (key == QLatin1String("Depth"))
        item->depth = double(value);
    else if (key == QLatin1String("SinkingDia"))
        item->sinkingHeadDiameter = double(value);
    else if (key == QLatin1String("SinkingDepth"))
        item->sinkingHeadDepth = double(value);
    else if (key == QLatin1String("Safty"))
        item->SafeZ = value;
    else if (key == QLatin1String("Feedrate"))
        item->FeedRate = value;
}

void DrillEditor::SetItem(DrillItem* item)
{
    if (!item) {
        // The fields keep their text, but typing has no effect, since takeDrillField finds no
        // item.
        SetEditedItem(nullptr);
        return;
    }
    SetEditedItem(item);
    LoadSharedFields(item);
    SelectType(item->drillType);
    const QList<QPair<const char*, QString>> values{
        {"Diameter", QString::number(double(float(item->diameter)), 'f', 3)},
        {"Depth", QString::number(double(float(item->depth)), 'f', 3)},
        {"SinkingDia", QString::number(double(float(item->sinkingHeadDiameter)), 'f', 3)},
        {"SinkingDepth", QString::number(double(float(item->sinkingHeadDepth)), 'f', 3)},
        {"Safty", QString::number(double(item->SafeZ), 'f', 3)},
        {"Number", QString::number(item->number)},
        {"Feedrate", QString::number(double(item->FeedRate), 'f', 0)}};
    for (const auto& value : values) {
        QLineEdit* edit = m_drill.value(QLatin1String(value.first));
        // Without the blocker the rounded text would return through takeDrillField: a feed rate of
        // 120.4 is shown as 120 and would be stored as 120.
        const QSignalBlocker blocker(edit);
        edit->setText(value.second);
    }
    ShowTime();
}

} // namespace VESK
