// User coordinate systems: one workCoordinateSystemStruct per entry of
// userCoordinateParentComboBox, shown by its parent. Each field is stored into the current entry
// when its editing is finished; the value only when it is three numbers.
#include "machineConfig.h"

#include "MachineDescriptionWriter.h"
#include "Prompts.h"
#include "machineConfigPrivate.h"

int machineConfig::LoadUserCoordinateSystem(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    FillEntries<workCoordinateSystemStruct>(
        ui.userCoordinateParentComboBox, element,
        [](const workCoordinateSystemStruct& system) { return system.parent; });
    return 0;
}

void machineConfig::WriteUserCoordinateSystem(MachineDescription& description) const
{
    description.userCoordinateSystems =
        EntriesOf<workCoordinateSystemStruct>(ui.userCoordinateParentComboBox);
}

void machineConfig::ShowUserCoordinateSystem(int index)
{
    const workCoordinateSystemStruct system =
        ui.userCoordinateParentComboBox->itemData(index).value<workCoordinateSystemStruct>();
    ui.userCoordinateLineEdit->setText(system.initialization);
    ui.userCoordinateSystemNameLineEdit->setText(system.name);
    ui.userCoordinateSystemNickNameLineEdit->setText(system.nickName);
    ui.userCoordinateSystemKinematicChainLineEdit->setText(system.kinematicChain.value(0));
}

void machineConfig::ShowConvertedUserCoordinateSystem(int index)
{
    // A converted coordinate system has no name, alias or chain, and shows them empty: fields
    // left showing another system's would be stored into this one when their editing finishes.
    ShowUserCoordinateSystem(index);
}

void machineConfig::ApplyUserCoordinateParent()
{
    const ReentryGuard guard(d->applyingUserCoordinateParent);
    QComboBox* list = ui.userCoordinateParentComboBox;
    if (!guard.Entered() || list->currentIndex() < 0)
        return;
    const QString parent = d->userCoordinateParentComboEdit->text();
    list->setItemText(list->currentIndex(), parent);
    SetCurrentField(list, &workCoordinateSystemStruct::parent, parent);
}

void machineConfig::ApplyUserCoordinateName()
{
    SetCurrentField(ui.userCoordinateParentComboBox, &workCoordinateSystemStruct::name,
                    ui.userCoordinateSystemNameLineEdit->text());
}

void machineConfig::ApplyUserCoordinateNickName()
{
    SetCurrentField(ui.userCoordinateParentComboBox, &workCoordinateSystemStruct::nickName,
                    ui.userCoordinateSystemNickNameLineEdit->text());
}

void machineConfig::ApplyUserCoordinateInitialization()
{
    const ReentryGuard guard(d->applyingUserCoordinateValue);
    if (!guard.Entered())
        return;
    // The value the machine places the coordinate system by: three finite numbers separated by
    // blanks; stored as typed.
    const QString value = ui.userCoordinateLineEdit->text();
    SbVec3f vector;
    if (!ReadVectorText(value, vector)) {
        Prompts::Warning(this, groupText("userCoordinateSystemGroupBox", "Title"),
                         groupText("userCoordinateSystemGroupBox", "FormatErrorMsg"));
        return;
    }
    SetCurrentField(ui.userCoordinateParentComboBox, &workCoordinateSystemStruct::initialization,
                    value);
}

void machineConfig::ApplyUserCoordinateChain()
{
    QComboBox* list = ui.userCoordinateParentComboBox;
    if (list->currentIndex() < 0)
        return;
    workCoordinateSystemStruct system = CurrentRecord<workCoordinateSystemStruct>(list);
    // The field shows the first chain only: leaving it unchanged must not drop the others.
    const QString chain = ui.userCoordinateSystemKinematicChainLineEdit->text();
    if (chain == system.kinematicChain.value(0))
        return;
    system.kinematicChain = QStringList{chain};
    StoreCurrent(list, system);
}

void machineConfig::AddUserCoordinateSystem()
{
    // The current entry and the fields stay (the list makes a first entry current itself).
    ui.userCoordinateParentComboBox->addItem(QString(),
                                             QVariant::fromValue(workCoordinateSystemStruct()));
}

void machineConfig::RemoveUserCoordinateSystem()
{
    RemoveCurrentEntry(ui.userCoordinateParentComboBox);
}
