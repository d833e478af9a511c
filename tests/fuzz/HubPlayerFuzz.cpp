// The code-line player window with an arbitrary program, driven through its handlers as the
// timers, buttons and slider would: the input is the program text, then after the first NUL
// byte one byte per action (its low three bits choose the handler, the rest the slider value).
// It plays into the hub of the sample gantry. Nothing may crash or hang; the current line may
// stand anywhere (a slider value, a delay skip), so every read of a line must check it.
#include "HubFuzzSupport.h"
#include "MotionNodeManager.h"
#include "myTimer.h"

#include <QByteArray>

#include <cstdint>

namespace {

void act(VESK::myTimer* window, unsigned char action)
{
    switch (action & 7) {
    case 0:
    case 1:
        window->PlayNextLine();
        break;
    case 2:
        window->DelayFinished();
        break;
    case 3:
        window->PlayOrPause();
        break;
    case 4:
        window->ResetPlayback();
        break;
    case 5:
        (action & 8) ? window->StepForward() : window->StepBackward();
        break;
    case 6:
        window->SliderPressed();
        break;
    default:
        // Values beyond the program too: the slider's own range is not trusted.
        window->SendSliderLine(int(action >> 3) - 4);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HubFuzz::FreshHub();
    VESK::myTimer* window = VESK::myTimer::getInstance();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const int split = bytes.indexOf('\0');
    const QByteArray program = split < 0 ? bytes : bytes.left(split);
    window->SetCodeList(HubFuzz::Text(reinterpret_cast<const unsigned char*>(program.constData()),
                                      static_cast<unsigned long>(program.size())));
    if (split >= 0) {
        for (int i = split + 1; i < bytes.size(); ++i)
            act(window, static_cast<unsigned char>(bytes.at(i)));
    } else {
        // Without a script: play the program once through.
        window->PlayOrPause();
        for (int i = 0; i < 4 * window->Player().LineCount() + 4 && window->IsPlaying(); ++i)
            window->PlayNextLine();
    }
    window->ResetPlayback();
    return 0;
}
