// Write failures on demand, for tests of code that writes files: a file size
// limit (writes past it fail with EFBIG, no privileges needed) and a small
// tmpfs that fills up (ENOSPC; needs a mount namespace). Each runs the body in
// a forked child so neither the limit nor the mount reaches other tests. The
// body returns the child's exit status; write its diagnostics to stderr.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace kelvor::test {

// The status a body returns, and RunOnSmallTmpfs gives, when the test cannot
// run here (the ctest convention for a skipped test).
constexpr int kSkipped = 77;

// Runs body in a child process; its return value, or -1 when it died.
inline int RunInChild(const std::function<int()> &body)
{
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        int status = body();
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs body with every file limited to limitBytes; SIGXFSZ is ignored so that
// a write past the limit fails with EFBIG instead of ending the process.
inline int RunWithFileSizeLimit(rlim_t limitBytes, const std::function<int()> &body)
{
    return RunInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {limitBytes, limitBytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return kSkipped;
        return body();
    });
}

namespace detail {

inline bool WriteText(const char *path, const std::string &text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// A private mount namespace: as root directly, otherwise inside a new user
// namespace where this user is root.
inline bool EnterMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        WriteText("/proc/self/setgroups", "deny");
        if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Mounts made from here on stay in this namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace detail

// Runs body with folder (which must exist) covered by a fresh tmpfs of
// sizeBytes, which is also made the current directory. Gives kSkipped when no tmpfs can be mounted here.
inline int RunOnSmallTmpfs(const std::string &folder, size_t sizeBytes, const std::function<int()> &body)
{
    return RunInChild([&] {
        if (!detail::EnterMountNamespace()) return kSkipped;
        std::string options = "size=" + std::to_string(sizeBytes);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return kSkipped;
        // A current directory inside folder would still be the one under the mount.
        if (::chdir(folder.c_str()) != 0) return kSkipped;
        return body();
    });
}

}  // namespace kelvor::test
