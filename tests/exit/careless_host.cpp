// A host that starts the engine's threads and devices and then returns from
// main without KELVOR_GFX_Destroy (or any other clean-up).
//   careless_host RENDERER [sound] [console]
#include <chrono>
#include <cstring>
#include <thread>

#include "kelvor.h"

int main(int argc, char **argv)
{
    if (argc < 2) return 2;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "sound") == 0) KELVOR_SOUND_Initialize(nullptr);
        if (std::strcmp(argv[i], "console") == 0) KELVOR_CONSOLE_ShowTextConsole(1);
    }
    if (KELVOR_GFX_Initialize(argv[1]) == 0) return 3;
    KELVOR_GFX_Update(0, 0, 0, 0, 0);
    // A few frames are drawn meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return 0;
}
