// Spindles: one spindleStruct per entry of whichSpindleComboBox, named "T" and its number.
#include "machineConfig.h"

#include "MachineDescriptionWriter.h"
#include "machineConfigPrivate.h"

int machineConfig::LoadSpindle(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    FillEntries<spindleStruct>(ui.whichSpindleComboBox, element,
                               [](const spindleStruct& spindle) { return spindle.name; });
    return 0;
}

void machineConfig::WriteSpindle(MachineDescription& description) const
{
    description.spindles = EntriesOf<spindleStruct>(ui.whichSpindleComboBox);
}
