// Hosts that end without clean-up, and runs without devices: returning from main with the render
// thread running (and sound open, and the text console up) ends the process
// normally, with either renderer.
#include <gtest/gtest.h>

#include <string>

#include "run_command.h"

namespace {

using HostRun = kelvor::test::CommandRun;

HostRun RunHost(const std::string &arguments, const std::string &environment = "")
{
    return kelvor::test::RunCommand(environment + " " + CARELESS_HOST + " " + arguments + " 2>&1 </dev/null");
}

TEST(ExitWithoutDestroy, EndsNormally)
{
    const std::string headless = HEADLESS_RENDERER;
    const std::string prism = PRISM_RENDERER;
    for (const std::string &arguments :
         {headless, headless + " sound console", prism, prism + " sound", prism + " sound console"}) {
        SCOPED_TRACE(arguments);
        HostRun run = RunHost(arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << run.output;
    }
}

// Without a display and without a sound device the libraries' own messages
// ("ALSA lib ...", "AL lib: ...", the Wayland library's complaint about
// XDG_RUNTIME_DIR) stay off the terminal.
TEST(ExitWithoutDestroy, HeadlessRunsWithoutDevicesAreQuiet)
{
    HostRun run = RunHost(std::string(HEADLESS_RENDERER) + " sound",
                          "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER -u ALSOFT_LOGLEVEL");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
}

}  // namespace
