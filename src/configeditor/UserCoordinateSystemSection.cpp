// User coordinate systems: one workCoordinateSystemStruct per entry of
// userCoordinateParentComboBox, shown by its parent.
#include "machineConfig.h"

#include "MachineDescriptionWriter.h"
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
