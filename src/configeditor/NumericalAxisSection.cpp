// Numerical axes: one numericalAxisStruct per entry of numericalAxisComboBox, named by its axis
// letter.
#include "machineConfig.h"

#include "MachineDescriptionWriter.h"
#include "machineConfigPrivate.h"

int machineConfig::LoadNumericalAxis(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    FillEntries<numericalAxisStruct>(ui.numericalAxisComboBox, element,
                                     [](const numericalAxisStruct& axis) { return axis.name; });
    return 0;
}

void machineConfig::WriteNumericalAxis(MachineDescription& description) const
{
    description.numericalAxes = EntriesOf<numericalAxisStruct>(ui.numericalAxisComboBox);
}
