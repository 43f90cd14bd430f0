// tarvik's command line: every option known, every number whole and in range;
// anything else is refused with the usage text (exit status 2).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game.h"

namespace tarvik {

extern const char kUsage[];

struct CommandLine {
    enum class Action { kPlay, kHelp, kSetup, kRefuse };
    Action action = Action::kPlay;
    std::string error;  // why it was refused
    GameOptions options;
    bool framesGiven = false;
    std::string dataDirectory;  // --data, empty for the default
    std::string mod;            // --mod: a folder or a GRP archive, empty for none
};

// args without the program name.
CommandLine ParseCommandLine(const std::vector<std::string> &args);

// --start's "X,Y,Z,ANGLE": nullopt unless four whole numbers, the first
// three within 32 bits, the angle 0 to 2047.
std::optional<StartPlace> ParseStartPlace(const std::string &text);

}  // namespace tarvik
