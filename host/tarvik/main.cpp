// tarvik: the sample host game. It makes its own content, starts the engine
// on it and plays; "/setup" opens the renderer's configuration instead.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "content.h"
#include "game.h"
#include "kelvor.h"

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: tarvik [options]\n"
    "       tarvik /setup\n"
    "\n"
    "Plays the sample game. Its content (TARVIK.GRP, TARVIK.RTS) is made on the\n"
    "spot when the data directory holds none.\n"
    "\n"
    "  /setup              open the renderer's configuration dialog and exit\n"
    "  --headless          no window: the autopilot plays with the headless renderer\n"
    "  --autopilot         let the autopilot play in the window too\n"
    "  --frames N          stop after N frames (default: 600 headless, else until closed)\n"
    "  --renderer FILE     renderer plug-in to load (default: prism, or the headless one)\n"
    "  --data DIR          game directory (default: the current one if it has TARVIK.GRP,\n"
    "                      else a fresh temporary directory)\n"
    "  --screenshot FILE   save a TGA screenshot at the end\n"
    "  --console           show the graphic console over the view\n"
    "  --help              this text\n";

fs::path LibraryDirectory()
{
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return fs::current_path();
    return exe.parent_path().parent_path() / "lib";
}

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

}  // namespace

int main(int argc, char **argv)
{
    tarvik::GameOptions options;
    bool framesGiven = false;
    std::string data;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char *name) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tarvik: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "/setup") return RunSetup();
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--headless") options.headless = true;
        else if (arg == "--autopilot") options.autopilot = true;
        else if (arg == "--console") options.showConsole = true;
        else if (arg == "--frames") { options.frames = std::atoi(value("--frames").c_str()); framesGiven = true; }
        else if (arg == "--renderer") options.renderer = value("--renderer");
        else if (arg == "--data") data = value("--data");
        else if (arg == "--screenshot") options.screenshot = value("--screenshot");
        else {
            std::fprintf(stderr, "tarvik: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    if (!options.screenshot.empty()) options.screenshot = fs::absolute(options.screenshot).string();
    if (!HaveDisplay()) options.headless = true;
    if (options.headless) options.autopilot = true;
    if (options.headless && !framesGiven) options.frames = 600;
    if (options.renderer.empty())
        options.renderer =
            (LibraryDirectory() / (options.headless ? "libkelvor_headless.so" : "libprism.so")).string();

    bool temporary = false;
    if (data.empty()) {
        if (fs::exists("TARVIK.GRP")) {
            data = fs::current_path().string();
        } else {
            std::string pattern = (fs::temp_directory_path() / "tarvik-XXXXXX").string();
            if (!mkdtemp(pattern.data())) {
                std::perror("tarvik: temporary directory");
                return 1;
            }
            data = pattern;
            temporary = true;
        }
    }
    std::error_code error;
    fs::create_directories(data, error);
    if (!fs::exists(fs::path(data) / "TARVIK.GRP")) {
        std::string reason;
        if (!tarvik::WriteSampleGame(data, &reason)) {
            std::fprintf(stderr, "tarvik: %s\n", reason.c_str());
            return 1;
        }
    }
    if (chdir(data.c_str()) != 0) {
        std::perror("tarvik: data directory");
        return 1;
    }
    int result = tarvik::RunGame(options);
    if (temporary) {
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(data, error);
    }
    return result;
}
