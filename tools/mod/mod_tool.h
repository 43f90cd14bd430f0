// The kelvor-mod command line: a starter mod for the sample game in one
// command, its archive, and playing it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kelvor::tools::mod {

// What `edit` and `play` run once their part is done: kelvor-edit or tarvik
// and its arguments.
struct PlayCommand {
    std::string program;
    std::vector<std::string> arguments;
};

// Runs one command line (without the program name). Normal output goes to
// `out`, problems to `err`. `programFolder` is where the game's data is looked
// for (tarvik-data in it, share/tarvik beside it) and where tarvik lies.
// Returns the exit status: 0 done, 2 unusable input, a file that could not be
// written or a command line that is not understood. For `edit` and `play`, a
// status of 0 comes with *play filled: the caller starts that program.
int Run(const std::vector<std::string> &args, const std::string &programFolder, std::ostream &out, std::ostream &err,
        PlayCommand *play);

}  // namespace kelvor::tools::mod
