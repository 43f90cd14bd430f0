// The sample game: levels joined by exits, a player who walks, looks around
// with the mouse and opens doors, an enemy run by its actor script, a HUD, a
// console that takes commands, screenshots on F12.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarvik {

// What the game shows of itself each frame (tests and the HUD read it).
struct GameStatus {
    std::string level;   // the map file being played
    int32_t levelsEntered = 0;  // maps loaded since the start, the first one included
    int32_t frame = 0;
    int32_t x = 0, y = 0, z = 0;
    int32_t angle = 0;   // engine units
    int32_t pitch = 0;   // whole degrees, positive looks down
    int16_t sector = -1;
    int32_t health = 0;
    bool god = false;
    bool noclip = false;
    bool consoleOpen = false;
    std::string typedLine;  // the console's line being typed
};

// The files the game starts from; by default those of the current folder.
struct GameFiles {
    std::string archive = "TARVIK.GRP";   // the game's archive
    std::string soundBank = "TARVIK.RTS";
    // The engine's second search directory, ending in '/': a mod's files,
    // found before the archive's. Empty without a mod.
    std::string modFolder;
};

// Where to start the first level instead of its map's start: a map point,
// the eye's height in map z units (the player then stands on the floor under
// it) and the facing in engine units (2048 to the turn).
struct StartPlace {
    int32_t x = 0, y = 0, z = 0;
    int32_t angle = 0;
};

struct GameOptions {
    std::string renderer;       // plug-in file name
    bool headless = false;      // no window (the log goes to standard output at the end)
    bool virtualClock = false;  // frames run on game time, 16 ms each, without waiting for the clock
    bool autopilot = false;     // the autopilot plays instead of the keyboard and mouse
    bool invertMouse = false;   // mouse forward looks down
    bool textConsole = false;   // the engine's text console takes commands too
    int32_t frames = 0;         // frames to run; 0 runs until the game quits
    std::string screenshot;     // TGA to take at the end, if any
    std::string map;            // a map to play instead of the first level: a path, or a game file's name
    std::optional<StartPlace> start;  // where that map starts (the first level entered only)
    GameFiles files;
    std::string screenshotFolder;  // where F12 screenshots go (the folder started from)
    // Called on the game thread at the start of every frame (tests drive the
    // game through it).
    std::function<void(const GameStatus &)> onFrame;
};

// Runs the game in the current directory (where the engine writes its music
// scratch file) on options.files; returns the process exit code: 2 when the
// map asked for is not found or is not a map file.
int RunGame(const GameOptions &options);

// Asks the running game to quit at the end of its frame (any thread).
void RequestQuit();

}  // namespace tarvik
