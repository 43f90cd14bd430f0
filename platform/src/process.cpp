/*
 * Starts or replaces programs through posix_spawn and execv, and finds the running executable's
 * folder. Both ways of starting use the same argument vector, with the program path first.
 * ProcessRunning polls the identifier that StartProcess returns.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

extern char **environ;

namespace kelvor::platform {
namespace {

// The pointers borrow from the strings, so those strings must outlive the vector; the trailing
// null ends it.
std::vector<char *> ArgumentVector(const std::string &program, const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

int64_t StartProcess(const std::string &program, const std::vector<std::string> &arguments, std::string *error)
{
    std::vector<char *> argv = ArgumentVector(program, arguments);
    pid_t child = 0;
    // There is no PATH search here, so program must be a path. The error number comes back as the
    // result rather than in errno.
    const int status = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (status != 0) {
        if (error) *error = "cannot start '" + program + "': " + std::strerror(status);
        return 0;
    }
    return child;
}

bool ProcessRunning(int64_t process)
{
    if (process <= 0) return false;
    int status = 0;
    // A result of 0 means the child is still running; a child that has exited is reaped by this
    // call.
    const pid_t done = waitpid(static_cast<pid_t>(process), &status, WNOHANG);
    return done == 0;
}

bool ReplaceProcess(const std::string &program, const std::vector<std::string> &arguments, std::string *error)
{
    std::vector<char *> argv = ArgumentVector(program, arguments);
    ::execv(program.c_str(), argv.data());
    if (error) *error = "cannot start '" + program + "': " + std::strerror(errno);
    return false;
}

std::string ExecutableDirectory()
{
    std::error_code error;
    // The link is in Linux's /proc; any error gives an empty string.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

}  // namespace kelvor::platform
