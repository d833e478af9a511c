// The panels of a kinematic tree node: the node panel the machine node tree shows, the manual
// move (slider, value field, reset) and the panel that opens when the node is picked in the view.
#include "AxisBase.h"
#include "WindowPlacement.h"

#include "LanguageReader.h"
#include "ParaReader.h"
#include "Prompts.h"

#include <Inventor/nodes/SoSwitch.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

QString axisText(const char* key)
{
    return VESK::Tr(QStringLiteral("Axis"), QLatin1String(key));
}

QString nodeName(const SoNode* node)
{
    return QString::fromUtf8(node->getName().getString());
}

// Decided by the attachment's kind, so other attachments, such as work coordinate systems, do not
// count. A null node gives false.
bool isFixture(SoNode* node)
{
    auto* attachment = dynamic_cast<AxisAttachment*>(node);
    return attachment && attachment->GetAttachmentKind() == AxisAttachment::Kind::UserFixture;
}

QToolButton* fixtureButton(QToolBar* bar, const char* icon, const char* textKey)
{
    auto* button = new QToolButton(bar);
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setText(axisText(textKey));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->addWidget(button);
    return button;
}

QToolButton* debugButton(QWidget* parent, const char* icon, const char* whatsThis)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setArrowType(Qt::RightArrow);
    button->setWhatsThis(QLatin1String(whatsThis));
    return button;
}

// A slider position for an axis value: the value in slider steps, truncated towards zero, held
// inside what an int can hold (a description may give limits of any size; no number is 0).
int sliderSteps(double value, double step)
{
    // With a step of 0.001 the value 12.3456 becomes 12345. A limit of 1e9 would be 1e12 steps and
    // is held at 2147483647. The clamp must come before the cast, because converting a double
    // outside the int range is undefined in C++; NaN is caught first since clamp cannot order it.
    const double steps = value / step;
    if (std::isnan(steps))
        return 0;
    return int(std::clamp(steps, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

QString valueText(double value)
{
    // Six significant digits: 1234.5678 shows as 1234.57. The rounding concerns the shown text
    // only; slider moves pass the unrounded position on.
    return QString::number(value, 'g', 6);
}

} // namespace

// ---- node panel -------------------------------------------------------------------------------

void AxisBase::CreateOperationWidget()
{
    // There is no guard against a second call, which would build another panel and point the
    // members at it. Callers therefore test for a missing panel first.
    operationWidget = new QWidget(this, Qt::SubWindow);
    operationWidget->setWindowTitle(name);
    formLayout = new QFormLayout(operationWidget);

    fixtureToolBar = new QToolBar(operationWidget);
    fixtureToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addFixtureButton = fixtureButton(fixtureToolBar, ":/Icon/clamp.png", "AddFixtureButton");
    removeFixtureButton =
        fixtureButton(fixtureToolBar, ":/Icon/removeClamp.png", "RemoveFixtureButton");
    removeAllFixtureButton =
        fixtureButton(fixtureToolBar, ":/Icon/removeAll.png", "RemoveAllFixtureButton");
    autoTranslationButton =
        fixtureButton(fixtureToolBar, ":/Icon/transform.png", "AutoTranslationButton");
    fixtureIsoCodeButton = fixtureButton(fixtureToolBar, ":/Icon/iso.png", "FixtureIsoCodeButton");
    connect(removeFixtureButton, &QToolButton::clicked, this, [this] { RemoveSelectedFixture(); });
    connect(removeAllFixtureButton, &QToolButton::clicked, this, [this] {
        // The refresh is needed here because the list still shows the removed fixtures;
        // RemoveSelectedFixture does its own.
        RemoveAllFixtures();
        UpdateOperationWidget();
    });
    connect(addFixtureButton, &QToolButton::clicked, this, [this] { ShowFixtureManager(); });
    connect(autoTranslationButton, &QToolButton::clicked, this,
            [this] { AutoTransformFixtures(); });
    connect(fixtureIsoCodeButton, &QToolButton::clicked, this,
            [this] { outFixtureTransformIsoCode(); });
    formLayout->addRow(fixtureToolBar);

    CreateManualTranslationWidget();
    // Adding the widget to the layout makes it a child of the panel and ends its state as a
    // window. The row number is kept because acceptOperationPanel takes this row out and
    // UpdateOperationWidget puts it back at the same place.
    formLayout->addRow(QString(), manualTranslationWidget);
    manualRow = formLayout->rowCount() - 1;

    visibleCheckBox = new QCheckBox(name, operationWidget);
    // Set before the signal is connected, so building the panel does not switch the model. A node
    // without a model switch starts unchecked.
    visibleCheckBox->setChecked(modelSwitch && modelSwitch->whichChild.getValue() == SO_SWITCH_ALL);
    connect(visibleCheckBox, &QCheckBox::stateChanged, this,
            [this](int state) { SetModelVisible(state == Qt::Checked); });
    formLayout->addRow(axisText("Visiable"), visibleCheckBox);

    fixtureListComboBox = new QComboBox(operationWidget);
    formLayout->addRow(axisText("FixtureList"), fixtureListComboBox);
    fixtureListRow = formLayout->rowCount() - 1;

    ParaReader reader;
    // Both debug settings are read once, while the panel is built; a later change does not alter a
    // panel that already exists.
    if (ParaReader::IsTrue(reader.Text(QStringLiteral("Dremholt/FormatCooridnate")))) {
        QToolButton* format = debugButton(operationWidget, ":/Icon/drh.png", "Format Coordinate");
        connect(format, &QToolButton::clicked, this, [this] { FormatCoordinate(); });
        formLayout->addRow(QStringLiteral("DRH_FormatCoordi"), format);
    }
    if (reader.IsShowAxisInfo()) {
        QToolButton* info = debugButton(operationWidget, ":/Icon/message.png", "Axis Info");
        connect(info, &QToolButton::clicked, this,
                [this] { Prompts::Information(this, QStringLiteral("Axis Info"), GetAxisInfo()); });
        formLayout->addRow(QStringLiteral("AxisInfo"), info);
    }
}

QStringList AxisBase::fixtureNamePaths() const
{
    QList<std::pair<QString, QString>> fixtures; // (name, name path)
    // Visits child axes recursively, and each path starts at the chain root, not at this node. For
    // a fixture F1 on axis Y below X the entry is "X->Y->F1".
    const std::function<void(const AxisBase*)> collect = [&](const AxisBase* node) {
        for (SoNode* child : node->childNodes) {
            if (auto* axis = dynamic_cast<AxisBase*>(child))
                collect(axis);
            else if (isFixture(child))
                fixtures.append(
                    {nodeName(child),
                     (node->GetNodeNamePath() << nodeName(child)).join(QStringLiteral("->"))});
        }
    };
    collect(this);
    // Sorted by the fixture's name alone, not by its path. The stable sort keeps fixtures of equal
    // name in tree order.
    std::stable_sort(fixtures.begin(), fixtures.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList paths;
    for (const auto& fixture : fixtures)
        paths << fixture.second;
    return paths;
}

bool AxisBase::hasOwnFixture() const
{
    return std::any_of(childNodes.begin(), childNodes.end(), isFixture);
}

void AxisBase::UpdateOperationWidget()
{
    if (!operationWidget)
        CreateOperationWidget();

    // Refilling the list drops the user's choice; the first entry becomes the current one.
    fixtureListComboBox->clear();
    fixtureListComboBox->addItems(fixtureNamePaths());
    const bool anyFixture = fixtureListComboBox->count() > 0;
    // The list covers the whole subtree, but RemoveSelectedFixture looks only at this node's own
    // children, so the button needs at least one fixture hanging directly here.
    removeFixtureButton->setEnabled(anyFixture && hasOwnFixture());
    removeAllFixtureButton->setEnabled(anyFixture);
    fixtureIsoCodeButton->setEnabled(anyFixture);

    // Showing where the node stands must not move it: the slider's own change would send the
    // node to the truncated slider value.
    {
        const QSignalBlocker sliderQuiet(positionSlider);
        const QSignalBlocker editQuiet(valueEdit);
        positionSlider->setValue(sliderSteps(GetCurrentValue(), sliderStep));
        valueEdit->setText(valueText(GetCurrentValue()));
    }

    // A manual move floating as a window of its own comes back into its row.
    if (manualTranslationWidget->isWindow()) {
        if (manualTranslationWidget->isVisible())
            manualTranslationWidget->close();
        // Qt hides a widget when its parent changes, so it has to be shown again.
        manualTranslationWidget->setParent(operationWidget, Qt::Widget);
        manualTranslationWidget->show();
    }
    // The row is missing after acceptOperationPanel has taken it out; the later rows have then
    // moved up by one, so this index may hold another widget. Inserting moves them down again.
    // When the widget already stands in its row, nothing changes.
    QLayoutItem* field = formLayout->itemAt(manualRow, QFormLayout::FieldRole);
    if (!field || field->widget() != manualTranslationWidget) {
        formLayout->insertRow(manualRow, QString(), manualTranslationWidget);
        manualTranslationWidget->show();
    }
}

void AxisBase::RemoveSelectedFixture()
{
    if (!fixtureListComboBox)
        return;
    // Only the last part of the path, the fixture's name, is compared with the direct children. A
    // choice that matches none of them removes nothing, and the panel is just refreshed.
    const QStringList parts =
        fixtureListComboBox->currentText().split(QStringLiteral("->"), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    for (SoNode* child : childNodes) {
        if (isFixture(child) && nodeName(child) == parts.last()) {
            // removeChild also changes childNodes, so the loop must end at once.
            removeChild(child);
            break;
        }
    }
    UpdateOperationWidget();
}

// ---- manual move ------------------------------------------------------------------------------

void AxisBase::CreateManualTranslationWidget()
{
    manualTranslationWidget = new QWidget(this, WindowPlacement::OwnedWindowFlags());
    WindowPlacement::BelongTo(manualTranslationWidget, this);
    manualTranslationWidget->setWindowIcon(QIcon(QStringLiteral(":/Icon/MCS.png")));
    manualTranslationWidget->setWindowTitle(axisText("ManualTranslation").arg(name));
    auto* row = new QHBoxLayout(manualTranslationWidget);

    positionSlider = new QSlider(Qt::Horizontal, manualTranslationWidget);
    // Range and value are set before the signals are connected, so building the row does not move
    // the node. QSlider keeps its value inside the range: a node standing beyond a limit is shown
    // at that end.
    positionSlider->setRange(sliderSteps(lower, sliderStep), sliderSteps(upper, sliderStep));
    positionSlider->setValue(sliderSteps(GetCurrentValue(), sliderStep));
    valueEdit = new QLineEdit(valueText(GetCurrentValue()), manualTranslationWidget);
    valueEdit->setFixedWidth(60);
    resetButton = new QPushButton(axisText("ResetButton"), manualTranslationWidget);
    row->addWidget(positionSlider);
    row->addWidget(new QLabel(axisText("Value"), manualTranslationWidget));
    row->addWidget(valueEdit);
    row->addWidget(resetButton);

    connect(positionSlider, &QSlider::valueChanged, this,
            [this](int step) { onSliderMoved(step); });
    // Applied when the editing is finished (Return or leaving the field), not on every
    // keystroke: "-50" typed must not send the axis to 0 on its way.
    connect(valueEdit, &QLineEdit::editingFinished, this,
            [this] { onValueEdited(valueEdit->text()); });
    connect(resetButton, &QPushButton::clicked, this, [this] { resetToHome(); });
}

void AxisBase::onSliderMoved(int step)
{
    // Step 12345 with a step size of 0.001 is position 12.345. Setting the field's text does not
    // emit editingFinished, so this does not run back into onValueEdited.
    const double position = step * sliderStep;
    valueEdit->setText(valueText(position));
    SetPosition(float(position));
}

void AxisBase::onValueEdited(const QString& text)
{
    bool number = false;
    const double position = text.trimmed().toDouble(&number);
    const auto showCurrentValue = [this] {
        const QSignalBlocker quiet(valueEdit);
        valueEdit->setText(valueText(GetCurrentValue()));
    };
    // Text that is no number moves nothing; the field shows where the axis stands again.
    if (!number || !std::isfinite(position)) {
        showCurrentValue();
        return;
    }
    // Both limits are allowed values. With the default limits of 0 and 0, only 0 is accepted.
    if (position < lower || position > upper) {
        // The field is restored before the message appears: losing the focus to it can emit
        // editingFinished again, and the refused text would then be checked a second time.
        showCurrentValue();
        Prompts::Warning(this, axisText("Title"),
                         axisText("ValueOutOfRangeErrorMsg")
                             .arg(valueText(position), name, valueText(lower), valueText(upper)));
        return;
    }
    // The order matters. Changing the slider runs onSliderMoved, which sends the node to the
    // truncated step; the direct move afterwards puts it on the typed value. For 12.3456 the node
    // goes to 12.345 first and ends at 12.3456.
    positionSlider->setValue(sliderSteps(position, sliderStep));
    SetPosition(float(position));
}

void AxisBase::resetToHome()
{
    // A home position outside the limits ends at the nearer limit: home 120 with an upper limit of
    // 100 and a step of 0.001 gives step 100000, which is position 100.
    const int target = std::clamp(sliderSteps(homePosition, sliderStep), positionSlider->minimum(),
                                  positionSlider->maximum());
    // A slider already standing there sends no change, and the node may have been moved by an
    // NC line since: move it directly then.
    if (positionSlider->value() == target)
        onSliderMoved(target);
    else
        positionSlider->setValue(target);
}

// ---- pick panel -------------------------------------------------------------------------------

void AxisBase::ShowOperationPanel()
{
    // The panel is built once and then reused, so it opens again with the radio button chosen
    // last.
    if (operationPanel) {
        if (operationPanel->isVisible())
            operationPanel->raise();
        else
            operationPanel->show();
        return;
    }
    operationPanel = new QWidget(this, WindowPlacement::OwnedWindowFlags());
    WindowPlacement::BelongTo(operationPanel, this);
    operationPanel->setWindowIcon(QIcon(QStringLiteral(":/Icon/message.png")));
    operationPanel->setWindowTitle(axisText("OperationPanle"));
    auto* row = new QHBoxLayout(operationPanel);
    // The two radio buttons exclude each other because they share a parent; moving the axis is the
    // choice at first opening.
    translateAxisRadio = new QRadioButton(axisText("TranslateAxis"), operationPanel);
    translateAxisRadio->setChecked(true);
    addFixtureRadio = new QRadioButton(axisText("AddFixtureButton"), operationPanel);
    acceptButton = new QPushButton(axisText("AcceptButton"), operationPanel);
    row->addWidget(translateAxisRadio);
    row->addWidget(addFixtureRadio);
    row->addWidget(acceptButton);
    connect(acceptButton, &QPushButton::clicked, this, [this] { acceptOperationPanel(); });
    operationPanel->show();
}

void AxisBase::acceptOperationPanel()
{
    operationPanel->close();
    if (addFixtureRadio->isChecked()) {
        ShowFixtureManager();
        return;
    }
    // A FIXED node has no manual move, so accepting only closes the panel.
    if (!translateAxisRadio->isChecked() || motionType == FIXED)
        return;
    // Builds the layout, the row number and the manual widget together; the lines below rely on
    // all three.
    if (!manualTranslationWidget)
        CreateOperationWidget();
    // The row may be taken only while it really holds the manual widget. If that already floats,
    // the following row has moved up to this index, and taking it would remove the visibility
    // check box from the panel.
    if (formLayout->itemAt(manualRow, QFormLayout::FieldRole) &&
        formLayout->itemAt(manualRow, QFormLayout::FieldRole)->widget() ==
            manualTranslationWidget) {
        // takeRow removes the row without deleting its widgets. A label would have no further use
        // and goes with its item; of the field only the layout item is deleted, since the widget
        // lives on as the floating window.
        const QFormLayout::TakeRowResult taken = formLayout->takeRow(manualRow);
        if (taken.labelItem)
            delete taken.labelItem->widget();
        delete taken.labelItem;
        delete taken.fieldItem;
    }
    // The window flags turn the row into a window of its own. The signal connections stay, so
    // slider, field and reset work as before; UpdateOperationWidget later brings the widget back.
    manualTranslationWidget->setParent(this, WindowPlacement::OwnedWindowFlags());
    WindowPlacement::BelongTo(manualTranslationWidget, this);
    manualTranslationWidget->setWindowIcon(QIcon(QStringLiteral(":/Icon/MCS.png")));
    manualTranslationWidget->setWindowTitle(axisText("ManualTranslation").arg(name));
    manualTranslationWidget->show();
    manualTranslationWidget->raise();
    manualTranslationWidget->move(QCursor::pos());
    // Comes after the move, because a window placed at the cursor near a screen edge may reach
    // beyond it.
    WindowPlacement::FitOnScreen(manualTranslationWidget);
}
