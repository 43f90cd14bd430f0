// Starts the host program "tarvik" of the current directory in its setup mode
// and returns at once. The command line is ignored and the exit code is always
// 0, whether or not the host could be started.
#include <spawn.h>

extern char **environ;

int main()
{
    // An explicit path: the host is looked for in the current directory only,
    // never along the search path.
    char program[] = "./tarvik";
    char setupMode[] = "/setup";
    char *arguments[] = {program, setupMode, nullptr};
    pid_t child = 0;
    posix_spawn(&child, program, nullptr, nullptr, arguments, environ);
    return 0;
}
