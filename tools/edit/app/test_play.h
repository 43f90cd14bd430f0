// Test play: the map saved to a file of this session's own and the game
// started on it in its own process, with the art the editor shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document.h"
#include "surface_pick.h"

namespace kelvor::tools {

struct PlaySetup {
    std::string game;  // the program ("" : tarvik next to kelvor-edit)
    std::string mod;   // what goes to --mod: the archive or mod folder shown ("" : none)
};

// The game's arguments: --mod PATH when there is one, --map FILE, and
// --start X,Y,Z,ANGLE (map units, the eye's height in map z units, engine
// angle units) when the play starts from the camera.
std::vector<std::string> PlayArguments(const PlaySetup &setup, const std::string &file,
                                       const std::optional<Camera3D> &from);

class TestPlay {
public:
    ~TestPlay();
    // Saves the map and starts the game on it (from the camera when given);
    // the status line says what was started or why not.
    void Start(Document &document, const PlaySetup &setup, const std::optional<Camera3D> &from);

private:
    int64_t process_ = 0;
    std::string file_;  // one a session, written again for each play, removed at the end
};

}  // namespace kelvor::tools
