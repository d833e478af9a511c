// Non-numerical axes: one nonNumericalAxisStruct per entry of non_numericalAxisComboBox, named by
// the axis's name. Apply checks that direction and colour are three blank-separated parts and
// marks a refused field red until an apply passes that check.
#include "machineConfig.h"

#include "EditorValues.h"
#include "MachineDescriptionWriter.h"
#include "Prompts.h"
#include "machineConfigPrivate.h"

namespace {

const QString kRefused = QStringLiteral("background-color:red");
const QString kAccepted = QStringLiteral("background-color:white");

} // namespace

int machineConfig::LoadNonNumericalAxis(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    FillEntries<nonNumericalAxisStruct>(
        ui.non_numericalAxisComboBox, element,
        [](const nonNumericalAxisStruct& axis) { return axis.name; });
    return 0;
}

void machineConfig::WriteNonNumericalAxis(MachineDescription& description) const
{
    description.nonNumericalAxes = EntriesOf<nonNumericalAxisStruct>(ui.non_numericalAxisComboBox);
}

void machineConfig::ShowNonNumericalAxis(int index)
{
    const nonNumericalAxisStruct axis =
        ui.non_numericalAxisComboBox->itemData(index).value<nonNumericalAxisStruct>();
    ui.non_numericalAxisLowerLineEdit->setText(axis.lower);
    ui.non_numericalAxisUpperLineEdit->setText(axis.upper);
    ui.non_numericalAxisDirectionLineEdit->setText(axis.direction);
    ui.non_numericalAxisModelPathLineEdit->setText(axis.modelPath);
    if (!SelectExactly(ui.non_numericalAxisTypeComboBox, axis.type))
        Prompts::Warning(this, text("Title"), text("AxisTypeErrorMsg"));
    ui.non_numericalAxisColorLineEdit->setText(axis.color);
    ui.non_numericalAxisParentAxisLineEdit->setText(axis.parent);
    ui.non_numericalAxisInitializationCoordinateLineEdit->setText(axis.initialization);
}

void machineConfig::ApplyNonNumericalAxis()
{
    QComboBox* list = ui.non_numericalAxisComboBox;
    const QString direction = ui.non_numericalAxisDirectionLineEdit->text().trimmed();
    const QString colour = ui.non_numericalAxisColorLineEdit->text();
    // The direction is checked first; a refused field stays red until it passes.
    for (QLineEdit* field :
         {ui.non_numericalAxisDirectionLineEdit, ui.non_numericalAxisColorLineEdit}) {
        const QString value = field == ui.non_numericalAxisColorLineEdit ? colour : direction;
        if (!IsThreePartText(value)) {
            field->setStyleSheet(kRefused);
            Prompts::Warning(this, text("Title"), text("DirectionFormatErrorMsg"));
            return;
        }
        field->setStyleSheet(kAccepted);
    }
    if (list->currentIndex() < 0)
        return;
    nonNumericalAxisStruct axis = CurrentRecord<nonNumericalAxisStruct>(list);
    // An empty name (after an empty rename) would leave the part out of the machine.
    if (!list->currentText().isEmpty())
        axis.name = list->currentText();
    axis.lower = ui.non_numericalAxisLowerLineEdit->text();
    axis.upper = ui.non_numericalAxisUpperLineEdit->text();
    axis.modelPath = ui.non_numericalAxisModelPathLineEdit->text();
    axis.initialization = ui.non_numericalAxisInitializationCoordinateLineEdit->text();
    axis.parent = ui.non_numericalAxisParentAxisLineEdit->text();
    axis.direction = direction;
    axis.color = colour;
    axis.type = ui.non_numericalAxisTypeComboBox->currentText();
    StoreCurrent(list, axis);
}

void machineConfig::RenameNonNumericalAxis()
{
    const ReentryGuard guard(d->renamingNonNumericalAxis);
    if (!guard.Entered())
        return;
    // Any text but an empty one: the name of another entry too.
    const QString name = d->non_numericalAxisComboEdit->text();
    if (!name.isEmpty())
        RenameCurrentEntry<nonNumericalAxisStruct>(ui.non_numericalAxisComboBox, name);
}

void machineConfig::AddNonNumericalAxis()
{
    AddUnnamedEntry<nonNumericalAxisStruct>(ui.non_numericalAxisComboBox);
}

void machineConfig::RemoveNonNumericalAxis()
{
    RemoveCurrentEntry(ui.non_numericalAxisComboBox);
}

void machineConfig::ChooseNonNumericalAxisModel()
{
    const QString path = chooseModelFile();
    if (path.isEmpty())
        return;
    SetCurrentField(ui.non_numericalAxisComboBox, &nonNumericalAxisStruct::modelPath, path);
    ui.non_numericalAxisModelPathLineEdit->setText(path);
}
