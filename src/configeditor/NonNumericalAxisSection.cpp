// Non-numerical axes: one nonNumericalAxisStruct per entry of non_numericalAxisComboBox, named by
// the axis's name.
#include "machineConfig.h"

#include "MachineDescriptionWriter.h"
#include "machineConfigPrivate.h"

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
