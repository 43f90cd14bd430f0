// Starting another program in its own process, and where this program lies.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::platform {

// Starts `program` (a path) with `arguments` without waiting for it. Returns
// its process id, or 0 with the reason in *error.
int64_t StartProcess(const std::string &program, const std::vector<std::string> &arguments, std::string *error);

// True while a process started by StartProcess runs; once it has ended it is
// collected (so it leaves no zombie) and false is returned from then on.
bool ProcessRunning(int64_t process);

// Runs `program` with `arguments` in place of this process, which it keeps
// (its id, standard streams and exit status). Returns only on failure, false
// with the reason in *error.
bool ReplaceProcess(const std::string &program, const std::vector<std::string> &arguments, std::string *error);

// The folder that holds the running executable ("" when it cannot be found).
std::string ExecutableDirectory();

}  // namespace kelvor::platform
