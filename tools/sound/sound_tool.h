// The kelvor-sound command line: sounds into VOC and back, RTS sound banks.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kelvor::tools::sound {

// Runs one command line (without the program name). Normal output goes to
// `out`, problems to `err`. Returns the exit status: 0 done, 1 problems found,
// 2 unusable input or a command line that is not understood.
int Run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

}  // namespace kelvor::tools::sound
