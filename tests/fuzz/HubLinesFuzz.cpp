// Arbitrary text, one NC line per line, applied by the hub of the sample gantry with the
// collision check on: axis words with any numbers (huge, NaN, infinite), spindle commands and
// tool changes without a tool library. Nothing may crash or hang.
#include "HubFuzzSupport.h"
#include "MotionNodeManager.h"

#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MotionNodeManager* hub = HubFuzz::FreshHub();
    const QStringList lines = HubFuzz::Text(data, size).split(QLatin1Char('\n'));
    for (const QString& line : lines)
        hub->reciveAdjustmentString(line);
    return 0;
}
