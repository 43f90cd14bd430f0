// The kelvor-grp command line: list, extract and pack GRP archives.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kelvor::tools {

// Runs one command line (without the program name). Normal output goes to
// `out`, problems to `err`. Returns the exit status: 0 done, 1 when a named
// entry was missing or an entry name was unsafe, 2 for an unusable archive or
// input file, a file that could not be written, or a command line that is not
// understood.
int RunGrp(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

}  // namespace kelvor::tools
