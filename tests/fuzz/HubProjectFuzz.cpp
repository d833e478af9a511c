// Arbitrary JSON text as the machine section of a project file, read by the hub of the sample
// gantry in the current and in the older layout (a JSON array goes to the older reader of each
// work coordinate system). Nothing may crash or hang; every work coordinate system keeps at
// least one user coordinate system, the loaded machine can be checked for collisions, and the
// section it saves then reads back to the same section.
#include "HubFuzzSupport.h"
#include "MotionNodeManager.h"
#include "WorkCoordinateSystem.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

namespace {

// The loaded machine is checked for collisions as the first NC line would; what it saves then
// must read back to itself (a project saved again after loading loses nothing more).
void checkSystems(MotionNodeManager* hub)
{
    hub->CheckCollision();
    for (WorkCoordinateSystem* system : hub->GetWorkCoordinateSystems())
        if (system->ucsList.isEmpty())
            std::abort();
    const QJsonObject saved = hub->SaveToJson();
    hub->LoadFromJson(saved, false);
    if (hub->SaveToJson() != saved)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MotionNodeManager* hub = HubFuzz::FreshHub();
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    if (document.isArray()) {
        for (WorkCoordinateSystem* system : hub->GetWorkCoordinateSystems())
            system->fromOldJson(document.array());
        checkSystems(hub);
        return 0;
    }
    const QJsonObject section = document.object();
    hub->LoadFromJson(section, false);
    checkSystems(hub);
    hub->LoadFromJson(section, true);
    checkSystems(hub);
    return 0;
}
