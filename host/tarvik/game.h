// The sample game: a player walking the sample level, a door opened by "use",
// an enemy run by its actor script, a heads-up line and the graphic console.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

struct GameOptions {
    std::string dataDirectory;  // where TARVIK.GRP and TARVIK.RTS are
    std::string renderer;       // plug-in file name
    bool headless = false;      // no window: the autopilot plays
    int32_t frames = 0;         // frames to run; 0 runs until the window closes
    std::string screenshot;     // TGA to take at the end, if any
    bool showConsole = false;   // graphic console over the view
    bool autopilot = false;     // the autopilot plays instead of the keyboard
};

// Runs the game; returns the process exit code.
int RunGame(const GameOptions &options);

}  // namespace tarvik
