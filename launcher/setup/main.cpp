// Starts the host program "tarvik" in its setup mode and returns at once. The
// program is the one in the current directory, or, when the current directory
// has none, the one next to this launcher; never one along the search path.
// The command line is ignored and the exit code is always 0; when the host
// cannot be started, standard error says why.
#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

extern char **environ;

namespace {

bool Exists(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// The folder this launcher was started from, with a trailing '/'; empty when
// it cannot be told.
std::string OwnFolder()
{
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string own(path, static_cast<size_t>(length));
    size_t slash = own.rfind('/');
    return slash == std::string::npos ? std::string() : own.substr(0, slash + 1);
}

}  // namespace

int main()
{
    // An explicit path: the host is looked for in the current directory first.
    std::string program = "./tarvik";
    if (!Exists(program)) {
        std::string folder = OwnFolder();
        if (folder.empty() || !Exists(folder + "tarvik")) {
            std::fprintf(stderr, "setup: cannot find the game program 'tarvik' in the current folder%s%s\n",
                         folder.empty() ? "" : " or in ", folder.c_str());
            return 0;
        }
        program = folder + "tarvik";
    }
    char setupMode[] = "/setup";
    char *arguments[] = {program.data(), setupMode, nullptr};
    pid_t child = 0;
    int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ);
    if (error != 0) std::fprintf(stderr, "setup: cannot start '%s': %s\n", program.c_str(), std::strerror(error));
    return 0;
}
