// The setup launcher starts "./tarvik /setup" from the current directory,
// does not wait for it, and exits with 0 whatever happens.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "test_support.h"

extern char **environ;

namespace {

// Runs the launcher in the current directory; returns its exit code and how
// long it took.
int RunSetup(std::chrono::milliseconds *took)
{
    char program[] = SETUP_PROGRAM;
    char ignored[] = "--ignored-argument";
    char *arguments[] = {program, ignored, nullptr};
    auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, program, nullptr, nullptr, arguments, environ) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A stand-in host that records its arguments (count, then one per line) and,
// when asked, stays alive a while so that a launcher that waited would show.
void WriteStandIn(const std::filesystem::path &path, const std::string &record, int sleepSeconds)
{
    kelvor::test::WriteFile(path, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > " + record +
                                     ".tmp\nmv " + record + ".tmp " + record + "\nexec >/dev/null 2>&1\nsleep " +
                                     std::to_string(sleepSeconds) + "\n");
    chmod(path.c_str(), 0755);
}

bool WaitForFile(const char *name, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (std::filesystem::exists(name)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::filesystem::exists(name);
}

TEST(SetupLauncher, StartsTheHostInSetupModeWithoutWaiting)
{
    kelvor::test::ScopedWorkDir dir;
    WriteStandIn(dir.path() / "tarvik", (dir.path() / "args.txt").string(), 3);
    std::chrono::milliseconds took{};
    EXPECT_EQ(RunSetup(&took), 0);
    EXPECT_LT(took, std::chrono::milliseconds(2500));  // did not wait for the 3-second host
    ASSERT_TRUE(WaitForFile("args.txt", 5000));
    EXPECT_EQ(kelvor::test::ReadFile("args.txt"), std::vector<uint8_t>({'1', '\n', '/', 's', 'e', 't', 'u', 'p', '\n'}));
}

TEST(SetupLauncher, ExitsWithZeroWhenNoHostCanBeStarted)
{
    kelvor::test::ScopedWorkDir dir;
    // A "tarvik" on the search path is not the game's own: it is never used.
    std::filesystem::create_directory("elsewhere");
    WriteStandIn(dir.path() / "elsewhere" / "tarvik", (dir.path() / "wrong.txt").string(), 0);
    std::string path = (dir.path() / "elsewhere").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    setenv("PATH", path.c_str(), 1);
    std::chrono::milliseconds took{};
    EXPECT_EQ(RunSetup(&took), 0);
    // A "tarvik" that is not a program.
    kelvor::test::WriteFile("tarvik", std::string("not a program"));
    EXPECT_EQ(RunSetup(&took), 0);
    EXPECT_FALSE(WaitForFile("wrong.txt", 300));
}

}  // namespace
