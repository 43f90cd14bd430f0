// The setup launcher starts "tarvik /setup" from the current directory (or
// from its own folder), does not wait for it, and exits with 0 whatever
// happens.
#include <gtest/gtest.h>

#include <fcntl.h>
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
// long it took. Its standard error goes to the file errors, when given.
int RunSetup(std::chrono::milliseconds *took, std::string launcher = SETUP_PROGRAM, const char *errors = nullptr)
{
    char ignored[] = "--ignored-argument";
    char *arguments[] = {launcher.data(), ignored, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errors) posix_spawn_file_actions_addopen(&actions, 2, errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    int spawned = posix_spawn(&child, launcher.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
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
    // A copy of the launcher with no game next to it either.
    std::filesystem::create_directory("alone");
    std::filesystem::copy_file(SETUP_PROGRAM, "alone/setup");
    std::string launcher = (dir.path() / "alone" / "setup").string();
    std::chrono::milliseconds took{};
    EXPECT_EQ(RunSetup(&took, launcher), 0);
    // A "tarvik" that is not a program.
    kelvor::test::WriteFile("tarvik", std::string("not a program"));
    EXPECT_EQ(RunSetup(&took, launcher), 0);
    EXPECT_FALSE(WaitForFile("wrong.txt", 300));
}

std::string Text(const char *file)
{
    std::vector<uint8_t> bytes = kelvor::test::ReadFile(file);
    return std::string(bytes.begin(), bytes.end());
}

// With no game in the current folder, the one next to the launcher starts;
// when none can be started, standard error says why, and the status stays 0.
TEST(SetupLauncher, FindsTheGameNextToItselfAndSaysWhenItCannotStartIt)
{
    kelvor::test::ScopedWorkDir dir;
    namespace fs = std::filesystem;
    fs::create_directories("install");
    fs::create_directories("work");
    fs::copy_file(SETUP_PROGRAM, "install/setup");
    std::string launcher = (dir.path() / "install" / "setup").string();
    fs::current_path("work");

    std::chrono::milliseconds took{};
    EXPECT_EQ(RunSetup(&took, launcher, "errors.txt"), 0);
    EXPECT_NE(Text("errors.txt").find("setup: cannot find the game program 'tarvik'"), std::string::npos)
        << Text("errors.txt");

    WriteStandIn(dir.path() / "install" / "tarvik", (dir.path() / "args.txt").string(), 0);
    EXPECT_EQ(RunSetup(&took, launcher, "errors.txt"), 0);
    EXPECT_EQ(Text("errors.txt"), "");
    ASSERT_TRUE(WaitForFile((dir.path() / "args.txt").c_str(), 5000));
    EXPECT_EQ(Text((dir.path() / "args.txt").c_str()), "1\n/setup\n");

    // The current folder's own tarvik comes first, even when it cannot start.
    kelvor::test::WriteFile("tarvik", std::string("not a program"));
    EXPECT_EQ(RunSetup(&took, launcher, "errors.txt"), 0);
    EXPECT_NE(Text("errors.txt").find("setup: cannot start './tarvik': Permission denied"), std::string::npos)
        << Text("errors.txt");
}

}  // namespace
