// Machine parameters and kinematic chains: the vendor, decimals, name, type and serial number,
// and the list of chains (each entry shows "kinematic", its chain text is the item data).
#include "machineConfig.h"

#include "KinematicLinks.h"
#include "MachineDescriptionWriter.h"
#include "Prompts.h"
#include "machineConfigPrivate.h"

#include <QDebug>

namespace {

// The chain list is the store that this whole section works on: loading fills it, the show, add,
// remove and apply handlers work on its current entry, and WriteMachineParameters copies it into a
// description. Entries that are loaded from the current layout or added by hand all carry this
// same label, so code must tell them apart by index or item data and not by the visible text.
const QString kChainItem = QStringLiteral("kinematic");

} // namespace

// Returns false and leaves the box on its earlier choice when no entry matches. Case counts, so
// "linear" does not select "LINEAR".
bool SelectExactly(QComboBox* box, const QString& text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

void machineConfig::selectVendorAndDecimals(const QString& vendor, const QString& decimals)
{
    if (!SelectExactly(ui.systemVendorComboBox, vendor))
        qDebug().noquote() << QStringLiteral("系统厂商:%1 不存在").arg(vendor);
    // Decimals that are not listed fall back to "3", while an unlisted vendor above leaves the
    // vendor box as it was.
    if (!SelectExactly(ui.decimalsComboBox, decimals)) {
        qDebug().noquote() << QStringLiteral("小数位数:%1 不存在").arg(decimals);
        SelectExactly(ui.decimalsComboBox, QStringLiteral("3"));
    }
}

// Takes each child element as one chain, whatever its tag, and asks itemText for a label by
// position, counted from 0. The current layout passes a fixed label, the older one the number
// itself.
void machineConfig::fillKinematicChains(const QDomElement& chains,
                                        const std::function<QString(int)>& itemText)
{
    ui.kinematicChainComboBox->clear();
    int position = 0;
    for (QDomElement e = chains.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ui.kinematicChainComboBox->addItem(itemText(position++), e.text().trimmed());
    attachShowHandler(ui.kinematicChainComboBox, [this](int index) { ShowKinematicChain(index); });
    // Filling a cleared box already makes entry 0 current, so this call may signal no change; the
    // explicit show below fills the field regardless. With no chains, the missing item data reads
    // as empty text and clears the field.
    ui.kinematicChainComboBox->setCurrentIndex(0);
    ShowKinematicChain(0);
}

// A null section returns -1 and leaves the form untouched. In a section that is present, a missing
// child reads as empty text and so clears its field.
int machineConfig::LoadMachineParameters(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    const auto child = [&element](const char* name) {
        return element.firstChildElement(QLatin1String(name)).text();
    };
    selectVendorAndDecimals(child("systemVendor"), child("decimal"));
    fillKinematicChains(element.firstChildElement(QStringLiteral("kinematicChain")),
                        [](int) { return kChainItem; });
    ui.machineTypeLineEdit->setText(child("machineType"));
    ui.machineNameLineEdit->setText(child("machineName"));
    ui.machineSerialNumberLineEdit->setText(child("serialNumber"));
    // Has no field in the form; it is held here until WriteMachineParameters puts it back into the
    // description.
    d->sceneRootName = child("type");
    return 0;
}

void machineConfig::ShowKinematicChain(int index)
{
    ui.kinematicChainDefinedLineEdit->setText(
        ui.kinematicChainComboBox->itemData(index).toString());
}

void machineConfig::AddKinematicChain()
{
    ui.kinematicChainComboBox->addItem(kChainItem, QString());
    ui.kinematicChainComboBox->setCurrentIndex(ui.kinematicChainComboBox->count() - 1);
    // The new entry's chain is empty. Text left over from the previous chain would be stored into
    // it by the next apply.
    ui.kinematicChainDefinedLineEdit->clear();
}

void machineConfig::RemoveKinematicChain()
{
    if (ui.kinematicChainComboBox->count() == 0)
        return;
    ui.kinematicChainComboBox->removeItem(ui.kinematicChainComboBox->currentIndex());
}

void machineConfig::ApplyKinematicChain()
{
    // The warning takes the focus from the field, which finishes its editing once more.
    if (d->showingChainWarning)
        return;
    const int index = ui.kinematicChainComboBox->currentIndex();
    if (index < 0)
        return;
    ui.kinematicChainComboBox->setItemData(index, ui.kinematicChainDefinedLineEdit->text());
    // Kept, since the user may be half-way through the chains; saving refuses it until mended.
    const QStringList loop = ChainLoop();
    if (loop.isEmpty())
        return;
    // Set before the warning opens and reset only after it returns, so that the nested call ends
    // at the check above. A loop of Y and A is shown as "Y->A".
    d->showingChainWarning = true;
    Prompts::Warning(this, groupText("machineParametersGroupBox", "Title"),
                     groupText("machineParametersGroupBox", "ChainLoopErrorMsg")
                         .arg(loop.join(QStringLiteral("->"))));
    d->showingChainWarning = false;
}

// Collects chains and axes through the same write methods that fill a description, so it judges
// stored records and not text still waiting in the axis fields. ApplyKinematicChain therefore
// stores its text before calling this.
QStringList machineConfig::ChainLoop() const
{
    MachineDescription description;
    WriteMachineParameters(description);
    WriteNumericalAxis(description);
    WriteNonNumericalAxis(description);
    // These pointers refer into the description's vectors, which must not change or go away before
    // FindLoop has returned.
    std::vector<const numericalAxisStruct*> axes;
    for (const numericalAxisStruct& axis : description.numericalAxes)
        axes.push_back(&axis);
    std::vector<const nonNumericalAxisStruct*> parts;
    for (const nonNumericalAxisStruct& part : description.nonNumericalAxes)
        parts.push_back(&part);
    return KinematicLinks(description.machineParameters.kinematicChain, axes, parts).FindLoop();
}

// Compares the stored chain text exactly, not the label. An added entry that has not been applied
// yet holds an empty chain, so an empty text then counts as defined.
bool machineConfig::IsChainDefined(const QString& chain) const
{
    for (int i = 0; i < ui.kinematicChainComboBox->count(); ++i) {
        if (ui.kinematicChainComboBox->itemData(i).toString() == chain)
            return true;
    }
    return false;
}

void machineConfig::WriteMachineParameters(MachineDescription& description) const
{
    MachineDescription::MachineParameters& parameters = description.machineParameters;
    parameters.systemVendor = ui.systemVendorComboBox->currentText();
    parameters.decimal = ui.decimalsComboBox->currentText();
    // Cleared first so that a description that already holds chains does not get them twice.
    parameters.kinematicChain.clear();
    for (int i = 0; i < ui.kinematicChainComboBox->count(); ++i)
        parameters.kinematicChain << ui.kinematicChainComboBox->itemData(i).toString();
    parameters.machineType = ui.machineTypeLineEdit->text();
    parameters.machineName = ui.machineNameLineEdit->text();
    parameters.serialNumber = ui.machineSerialNumberLineEdit->text();
    parameters.type = d->sceneRootName;
}
