// Runs a shell command line for tests of whole programs: its exit status and
// everything it printed (give "2>&1" in the command for standard error too).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace kelvor::test {

struct CommandRun {
    int status;          // the exit status; 128 + the signal when killed; -1 when not run
    std::string output;  // standard output
};

inline CommandRun RunCommand(const std::string &command)
{
    CommandRun run{-1, {}};
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return run;
}

}  // namespace kelvor::test
