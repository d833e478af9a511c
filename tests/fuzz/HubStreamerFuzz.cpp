// Arbitrary text as the G-code file of a fixture check on the hub of the sample gantry: the
// streamer hands out its lines, the receiver interpolates them and the hub applies every
// interpolated line, with the timers' timeouts called by hand (a bounded number of steps, the
// run then stopped as the stop button would). Nothing may crash or hang.
#include "HubFuzzSupport.h"
#include "LineStreamer.h"
#include "MotionNodeManager.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MotionNodeManager* hub = HubFuzz::FreshHub();
    Sender* streamer = hub->GetSender();
    receiver* lines = hub->GetReceiver();
    streamer->Receive(HubFuzz::Text(data, size));
    if (!streamer->lines.isEmpty()) {
        lines->setInitCoordinate(streamer->lines.first(), streamer->kinematicChain);
        streamer->sendSignal();
        for (int step = 0; step < 4000; ++step) {
            if (lines->InterpolationTimer()->isActive())
                lines->sendInterpolateValue();
            else if (lines->DwellTimer()->isActive())
                lines->dwellFinished();
            else
                break;
        }
    }
    hub->stopFixtureChecker();
    lines->stopTimer();
    return 0;
}
