// tarvik: the sample host game. It finds the data built with it, starts the
// engine on it and plays; "/setup" opens the renderer's configuration instead.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "common/file_kinds.h"
#include "game.h"
#include "game_files.h"
#include "kelvor.h"
#include "platform/read_file.h"

namespace {

namespace fs = std::filesystem;

fs::path ExecutableDirectory()
{
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return fs::current_path();
    return exe.parent_path();
}

fs::path LibraryDirectory() { return ExecutableDirectory().parent_path() / "lib"; }

bool HaveDisplay()
{
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return true;
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

int RunSetup()
{
    std::string path = (LibraryDirectory() / "libprism.so").string();
    void *plugin = dlopen(path.c_str(), RTLD_NOW);
    if (!plugin) {
        std::fprintf(stderr, "tarvik: cannot load %s\n", path.c_str());
        return 1;
    }
    auto get = reinterpret_cast<GetRendererContextFunction>(dlsym(plugin, "GetRendererContext"));
    if (!get) return 1;
    RendererContext context{};
    get(&context);
    if (context.Configure) context.Configure();
    return 0;
}

// SIGINT and SIGTERM end the game as quitting does, so files being written
// are finished or removed; a second one ends it at once. SIGXFSZ is ignored:
// a file size limit then makes a write fail (and be reported) instead of
// killing the game.
void QuitOnSignal(int) { tarvik::RequestQuit(); }

void SetUpSignals()
{
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = QuitOnSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    tarvik::CommandLine line = tarvik::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
    case tarvik::CommandLine::Action::kSetup:
        return RunSetup();
    case tarvik::CommandLine::Action::kHelp:
        std::fputs(tarvik::kUsage, stdout);
        return 0;
    case tarvik::CommandLine::Action::kRefuse:
        std::fprintf(stderr, "tarvik: %s\n%s", line.error.c_str(), tarvik::kUsage);
        return 2;
    case tarvik::CommandLine::Action::kPlay:
        break;
    }
    tarvik::GameOptions &options = line.options;
    std::error_code error;
    // Paths the user gave are taken from where tarvik was started; the game
    // then runs in a work folder of its own.
    options.screenshotFolder = fs::current_path(error).string();
    if (!options.screenshot.empty()) options.screenshot = fs::absolute(options.screenshot, error).string();
    // A map given by a path that exists is that file; any other name is
    // looked up as a game file once the engine has the game's files.
    if (!options.map.empty() && fs::exists(options.map, error)) {
        std::vector<uint8_t> bytes;
        if (!kelvor::platform::ReadRegularFile(options.map, &bytes, nullptr, kelvor::common::kHeadBytes) ||
            !kelvor::common::IsKind(kelvor::common::FileKind::MapFile, bytes, bytes.size())) {
            std::fprintf(stderr, "tarvik: '%s' is not a map file\n", options.map.c_str());
            return 2;
        }
        options.map = fs::absolute(options.map, error).string();
    }
    if (!HaveDisplay()) options.headless = true;
    if (options.headless) options.autopilot = options.virtualClock = true;
    if (options.headless && !line.framesGiven) options.frames = 600;
    if (options.renderer.empty())
        options.renderer =
            (LibraryDirectory() / (options.headless ? "libkelvor_headless.so" : "libprism.so")).string();

    std::string data = tarvik::FindGameData(line.dataDirectory, ExecutableDirectory().string());
    if (data.empty()) {
        std::fprintf(stderr, "tarvik: no game data (TARVIK.GRP) in %s\n",
                     line.dataDirectory.empty() ? (ExecutableDirectory() / "tarvik-data").c_str()
                                                : line.dataDirectory.c_str());
        return 1;
    }
    tarvik::WorkFolder work;
    std::string problem, warnings;
    if (!work.Make(&problem)) {
        std::fprintf(stderr, "tarvik: no folder to work in: %s\n", problem.c_str());
        return 1;
    }
    int status = tarvik::PrepareGameFiles(data, line.mod, work.Path(), &options.files, &problem, &warnings);
    std::fputs(warnings.c_str(), stderr);
    if (status != 0) {
        std::fprintf(stderr, "tarvik: %s\n", problem.c_str());
        return status;
    }
    if (chdir(work.Path().c_str()) != 0) {
        std::perror("tarvik: work folder");
        return 1;
    }
    SetUpSignals();
    status = tarvik::RunGame(options);
    // Out of the work folder before it goes.
    fs::current_path(options.screenshotFolder, error);
    return status;
}
