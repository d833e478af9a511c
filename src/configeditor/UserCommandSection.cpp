// User commands: the delay and the start commands, each a start text with the kinematic chain it
// belongs to (item data {start text, chain}; every entry shows "start", the element name it is
// saved under). A start command is stored only for a chain that the chain list defines.
#include "machineConfig.h"

#include "MachineDescriptionWriter.h"
#include "Prompts.h"
#include "machineConfigPrivate.h"

#include <QSignalBlocker>

int machineConfig::LoadUserCommand(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    ui.delayLineEdit->setText(element.firstChildElement(QStringLiteral("delay")).text());
    ui.startListComboBox->clear();
    const QDomElement list = element.firstChildElement(QStringLiteral("startList"));
    for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QStringList command = {e.firstChildElement(QStringLiteral("string")).text(),
                                     e.firstChildElement(QStringLiteral("kinematicChain")).text()};
        ui.startListComboBox->addItem(QStringLiteral("start"), command);
    }
    ui.startListComboBox->setCurrentIndex(0);
    const QSignalBlocker blocker(ui.startPlainTextEdit);
    ui.startPlainTextEdit->setPlainText(ui.startListComboBox->itemData(0).toStringList().value(0));
    return 0;
}

void machineConfig::ShowStartCommand(int index)
{
    const QStringList command = ui.startListComboBox->itemData(index).toStringList();
    const QSignalBlocker blocker(ui.startPlainTextEdit);
    ui.startPlainTextEdit->setPlainText(command.value(0));
    ui.startChainLineEdit->setText(command.isEmpty() ? QString() : command.last());
}

void machineConfig::attachStartCommandHandlers()
{
    disconnect(d->startTextApply);
    disconnect(d->startChainApply);
    d->startTextApply = connect(ui.startPlainTextEdit, &QPlainTextEdit::textChanged, this,
                                &machineConfig::ApplyStartCommand);
    d->startChainApply = connect(ui.startChainLineEdit, &QLineEdit::editingFinished, this,
                                 &machineConfig::ApplyStartCommand);
}

void machineConfig::ApplyStartCommand()
{
    // The warning takes the focus from the chain field, which finishes its editing once more.
    if (d->applyingStartCommand)
        return;
    const int index = ui.startListComboBox->currentIndex();
    const QString start = ui.startPlainTextEdit->toPlainText();
    const QString chain = ui.startChainLineEdit->text();
    if (IsChainDefined(chain)) {
        if (index >= 0)
            ui.startListComboBox->setItemData(index, QStringList{start, chain});
        return;
    }
    d->applyingStartCommand = true;
    Prompts::Warning(this, text("Title"), text("ChainIsIllegal"));
    d->applyingStartCommand = false;
}

void machineConfig::WriteUserCommand(MachineDescription& description) const
{
    description.startList.clear();
    for (int i = 0; i < ui.startListComboBox->count(); ++i) {
        const QStringList command = ui.startListComboBox->itemData(i).toStringList();
        MachineDescription::StartCommand entry;
        entry.tag = ui.startListComboBox->itemText(i);
        entry.string = command.value(0);
        entry.kinematicChain = command.isEmpty() ? QString() : command.last();
        description.startList << entry;
    }
    description.delay = ui.delayLineEdit->text();
}
