/*
 * Each axis row has one sender, its slider: a typed value only sets the slider, and the slider's
 * change rewrites the field and sends a G1 line to the hub. Positions read back from the axes are
 * shown with signals blocked, so displaying one never moves the machine. The command row sends
 * typed text through the same hub call and then refreshes the rows. A row's object name is its
 * axis name, and the later axis lookups go by it.
 */
#include "OperationPanel.h"

#include "AxisBase.h"
#include "HistoryLineEdit.h"
#include "LanguageReader.h"
#include "MotionNodeManager.h"
#include "NcWords.h"
#include "WindowPlacement.h"

#include <Inventor/nodes/SoSwitch.h>

#include <QCheckBox>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <climits>
#include <cmath>

namespace {

QString panelText(const char* key)
{
    return VESK::Tr(QStringLiteral("OperationPanel"), QLatin1String(key));
}

} // namespace

OperationPanel::OperationPanel(QWidget* parent, MotionNodeManager* hub)
    : QWidget(parent), m_hub(hub ? hub : MotionNodeManager::getInstance())
{
    WindowPlacement::BelongTo(this, parent);
    setWindowTitle(panelText("Title"));
    // Both row builders append to this layout, so it must exist before the loop. The command row
    // is added after the loop and therefore stands last.
    formLayout = new QFormLayout(this);
    for (AxisBase* axis : m_hub->GetAxes()) {
        if (axis->motionType == FIXED)
            continue;
        if (!IsAddressable(axis->name)) {
            qInfo().noquote() << "The operation panel has no row for the axis" << axis->name
                              << "- NC lines move axes named by one capital letter (not M).";
            continue;
        }
        CreateAxisRow(axis);
    }
    CreateCommandRow();
}

bool OperationPanel::IsAddressable(const QString& axisName)
{
    // The size is checked first because at(0) needs a character. "X" passes; an empty name, "X1",
    // "x" and "M" do not.
    if (axisName.size() != 1)
        return false;
    const QChar letter = axisName.at(0);
    return letter >= QLatin1Char('A') && letter <= QLatin1Char('Z') && letter != QLatin1Char('M');
}

int OperationPanel::StepOf(double value, float unit)
{
    // 0.01f widened to double is slightly less than 0.01, so whole hundredths land just above
    // their step and survive the truncation: 0.29 gives about 29.0000006, hence 29. A value
    // between steps moves toward zero: -0.019 gives -1.
    const double step = std::trunc(value / double(unit));
    // A zero unit or a non-finite value ends here as step 0. Both this test and the clamp below
    // come before the cast, because converting a double that does not fit an int is undefined.
    if (!std::isfinite(step))
        return 0;
    return int(qBound(double(INT_MIN), step, double(INT_MAX)));
}

QString OperationPanel::ValueText(int step, float unit)
{
    // The product is rounded to single precision, and six digits hide its residue: step 1234 gives
    // "12.34", step 1000 gives "10".
    const float value = float(step) * unit;
    return QString::number(value, 'g', 6);
}

void OperationPanel::CreateAxisRow(AxisBase* axis)
{
    auto* row = new QWidget(this);
    // This name is the key by which the checkbox, ShowAxisPositions and Row find the axis or the
    // row again.
    row->setObjectName(axis->name);
    auto* layout = new QHBoxLayout(row);
    auto* label = new QLabel(axis->name, row);
    auto* slider = new QSlider(Qt::Horizontal, row);
    // The range has to be set before showPosition: setValue clamps to it, and a new slider only
    // spans 0 to 99. It also stops a typed number at the axis limits.
    slider->setRange(StepOf(axis->lower, sliderUnit), StepOf(axis->upper, sliderUnit));
    auto* field = new QLineEdit(row);
    field->setFixedWidth(80);
    auto* visible = new QCheckBox(panelText("Visiable"), row);
    layout->addWidget(label);
    layout->addWidget(slider);
    layout->addWidget(field);
    layout->addWidget(visible);

    // The box and the position are set before the connects below, so building a row neither
    // switches a model nor sends a line. An axis without a switch starts unchecked.
    visible->setChecked(axis->modelSwitch &&
                        axis->modelSwitch->whichChild.getValue() == SO_SWITCH_ALL);
    showPosition(row, axis->GetCurrentValue());

    connect(slider, &QSlider::valueChanged, this, [this, label, field](int step) {
        const QString value = ValueText(step, sliderUnit);
        // This sets off the field's textChanged, which sets the slider again. Step 1234 writes
        // "12.34", which reads back as 1234, and an unchanged slider emits nothing, so the loop
        // ends there. The line then sent for axis X is "G1 X12.34".
        field->setText(value);
        m_hub->reciveAdjustmentString(QStringLiteral("G1 ") + label->text() + value);
    });
    connect(field, &QLineEdit::textChanged, this, [this, slider](const QString& text) {
        // Text on its way to a number ("-", "", "1e") leaves the axis where it is.
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok && std::isfinite(value))
            slider->setValue(StepOf(value, sliderUnit));
    });
    connect(visible, &QCheckBox::stateChanged, this, [this, row](int state) {
        if (AxisBase* found = m_hub->FindAxis(row->objectName()))
            found->SetModelVisible(state == Qt::Checked);
    });
    formLayout->addRow(row);
    m_rows << row;
}

void OperationPanel::showPosition(QWidget* row, double position)
{
    // Shown, not sent: the axis stands there already.
    auto* slider = row->findChild<QSlider*>();
    auto* field = row->findChild<QLineEdit*>();
    // Without the first blocker the slider would send a G1 line. Without the second the rounded
    // text could shift the slider: 12.3496 is step 1234, but its text "12.350" reads as step 1235.
    const QSignalBlocker sliderQuiet(slider);
    const QSignalBlocker fieldQuiet(field);
    slider->setValue(StepOf(position, sliderUnit));
    field->setText(QString::number(position, 'f', 3));
}

void OperationPanel::ShowAxisPositions()
{
    // A row whose axis the hub no longer finds keeps what it last showed.
    for (QWidget* row : qAsConst(m_rows))
        if (AxisBase* axis = m_hub->FindAxis(row->objectName()))
            showPosition(row, axis->GetCurrentValue());
}

void OperationPanel::CreateCommandRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    // The line edit brings its history menu with the clear entry and its completions.
    commandEdit = new HistoryLineEdit(row);
    commandEdit->UpdateHistoryMenu();
    resetButton = new QPushButton(panelText("ResetButton"), row);
    acceptButton = new QPushButton(panelText("AcceptButton"), row);
    applyButton = new QPushButton(panelText("ApplyButton"), row);
    layout->addWidget(commandEdit);
    layout->addWidget(resetButton);
    layout->addWidget(acceptButton);
    layout->addWidget(applyButton);
    connect(resetButton, &QPushButton::clicked, this, [this] {
        // The reset comes first, since the rows read the axes' positions as they are at the call.
        m_hub->ResetMachine(false, true);
        ShowAxisPositions();
    });
    // Accept only closes the panel; a command still in the line is not sent.
    connect(acceptButton, &QPushButton::clicked, this, &QWidget::close);
    connect(applyButton, &QPushButton::clicked, this, &OperationPanel::applyCommand);
    connect(commandEdit, &QLineEdit::returnPressed, this, &OperationPanel::applyCommand);
    formLayout->addRow(row);
}

void OperationPanel::applyCommand()
{
    const QString text = commandEdit->text();
    // Typed as people write words ("X 10"), read as the machine reads them.
    m_hub->reciveAdjustmentString(NcWords::JoinWordBlanks(text));
    // The rows show where the typed line moved the axes.
    ShowAxisPositions();
    // The history keeps the text as typed, not the joined form that was sent.
    commandEdit->AppendHistory(text);
}

QStringList OperationPanel::RowNames() const
{
    QStringList names;
    for (const QWidget* row : m_rows)
        names << row->objectName();
    return names;
}

QWidget* OperationPanel::Row(const QString& axisName) const
{
    for (QWidget* row : m_rows) {
        if (row->objectName() == axisName)
            return row;
    }
    return nullptr;
}

void OperationPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    // The base class still gets the event after close(). Qt deletes a widget closed with
    // delete-on-close through deleteLater, so the object is still alive here.
    QWidget::keyPressEvent(event);
}
