// Spindles: one spindleStruct per entry of whichSpindleComboBox, named "T" and its number. A new
// spindle is added under a name asked for and checked; rename changes only the shown name, which
// apply copies into the record.
#include "machineConfig.h"

#include "MachineDescriptionWriter.h"
#include "Prompts.h"
#include "machineConfigPrivate.h"

#include <QPlainTextEdit>

namespace {

// The values of a spindle added in the editor.
spindleStruct newSpindle(const QString& name)
{
    spindleStruct spindle;
    spindle.name = name;
    spindle.initialization = QStringLiteral("0.0 0.0 0.0 0.0");
    spindle.startString = QStringLiteral("M3");
    spindle.reverseString = QStringLiteral("false");
    spindle.stopString = QStringLiteral("M5");
    spindle.toolChangeString = QStringLiteral("M6 T#");
    spindle.range = QStringLiteral("0");
    spindle.parent = QStringLiteral("A");
    spindle.color = QStringLiteral("1.0 0.0 0.0");
    return spindle;
}

} // namespace

int machineConfig::LoadSpindle(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    FillEntries<spindleStruct>(ui.whichSpindleComboBox, element,
                               [](const spindleStruct& spindle) { return spindle.name; });
    if (ui.whichSpindleComboBox->count() > 0)
        ShowSpindle(0);
    return 0;
}

void machineConfig::WriteSpindle(MachineDescription& description) const
{
    description.spindles = EntriesOf<spindleStruct>(ui.whichSpindleComboBox);
}

void machineConfig::ShowSpindle(int index)
{
    const spindleStruct spindle = ui.whichSpindleComboBox->itemData(index).value<spindleStruct>();
    ui.spindleInitializationLineEdit->setText(spindle.initialization);
    ui.spindleParentLineEdit->setText(spindle.parent);
    ui.spindleColorLineEdit->setText(spindle.color);
    ui.spindleStartCWLineEdit->setText(spindle.startString);
    ui.spindleStartCCWCheckBox->setChecked(spindle.reverseString == QLatin1String("true"));
    ui.spindleStopLineEdit->setText(spindle.stopString);
    ui.spindleToolChangePlainTextEdit->setPlainText(spindle.toolChangeString);
    ui.spindleCheckerLineEdit->setText(spindle.checkString);
    ui.toolChangeRangeLineEdit->setText(spindle.range);
    ui.spindleCoxialLineEdit->setText(spindle.coaxial);
    // The direction field shows the spindle's own direction, so that apply keeps it.
    ui.spindleDirectionLineEdit->setText(spindle.direction);
}

void machineConfig::ApplySpindle()
{
    QComboBox* list = ui.whichSpindleComboBox;
    if (list->currentIndex() < 0)
        return;
    spindleStruct spindle = CurrentRecord<spindleStruct>(list);
    // An empty name (after an empty rename) gives a spindle that no tool can address.
    if (!list->currentText().isEmpty())
        spindle.name = list->currentText();
    spindle.initialization = ui.spindleInitializationLineEdit->text();
    spindle.parent = ui.spindleParentLineEdit->text();
    spindle.color = ui.spindleColorLineEdit->text();
    spindle.startString = ui.spindleStartCWLineEdit->text();
    spindle.stopString = ui.spindleStopLineEdit->text();
    spindle.reverseString =
        ui.spindleStartCCWCheckBox->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    spindle.toolChangeString = ui.spindleToolChangePlainTextEdit->toPlainText();
    spindle.checkString = ui.spindleCheckerLineEdit->text();
    spindle.range = ui.toolChangeRangeLineEdit->text();
    spindle.coaxial = ui.spindleCoxialLineEdit->text();
    spindle.direction = ui.spindleDirectionLineEdit->text();
    StoreCurrent(list, spindle);
}

void machineConfig::RenameSpindle()
{
    const ReentryGuard guard(d->renamingSpindle);
    QComboBox* list = ui.whichSpindleComboBox;
    // Only the shown name: the record takes it with the next apply.
    if (guard.Entered() && list->currentIndex() >= 0)
        list->setItemText(list->currentIndex(), d->whichSpindleComboEdit->text());
}

void machineConfig::AddSpindle()
{
    Prompts::TextRequest request;
    request.parent = this;
    request.title = groupText("TCPDATAGroup", "Title");
    request.label = groupText("TCPDATAGroup", "NewSpindleMsg");
    const QString answer = Prompts::Handler().GetText(request).value_or(QString());
    if (answer.isEmpty())
        return;
    QComboBox* list = ui.whichSpindleComboBox;
    const QString name = answer.trimmed();
    const bool taken = list->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    if (!name.startsWith(QLatin1Char('T')) || taken) {
        Prompts::Warning(this, groupText("TCPDATAGroup", "Title"),
                         groupText("TCPDATAGroup", "NewSpindleNameErrorMsg"));
        return;
    }
    // The current entry stays; in an empty list the new one becomes current.
    list->addItem(name, QVariant::fromValue(newSpindle(name)));
}

void machineConfig::RemoveSpindle()
{
    RemoveCurrentEntry(ui.whichSpindleComboBox);
}
