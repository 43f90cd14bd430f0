// kelvor-edit: the level editor. With a map file (or none) it opens the
// window; --resave and --check work on files without one.
#include <cstdio>
#include <cstring>
#include <string>

#include "edit_map.h"
#include "editor_app.h"

namespace {

const char kUsage[] =
    "usage: kelvor-edit [FILE.MAP] [--grp GAME.GRP] [--search-dir DIR/] [--script FILE]\n"
    "       kelvor-edit --resave IN.MAP OUT.MAP\n"
    "       kelvor-edit --check FILE.MAP\n"
    "       kelvor-edit --help\n"
    "\n"
    "Opens the level editor on FILE.MAP (a new map when the file does not exist\n"
    "yet; Ctrl+S saves it there). The 3D view and the tile browser show the tiles\n"
    "of the archive given with --grp, looked up like the engine does (the second\n"
    "search directory first).\n"
    "\n"
    "options:\n"
    "  --grp FILE         the GRP archive whose art to show\n"
    "  --search-dir DIR   the second search directory (a prefix: end it with '/')\n"
    "  --script FILE      play scripted input into the window (for tests and demos)\n"
    "  --resave IN OUT    open IN and save it as OUT without a window (an unedited\n"
    "                     map saves byte for byte as it was read)\n"
    "  --check FILE       print the map's problem list\n"
    "  --help             show this text\n"
    "\n"
    "exit status: 0 done, 1 problems found (--check), 2 unusable input or bad\n"
    "command line.\n"
    "\n"
    "keys:\n";

int Usage(const std::string &problem)
{
    std::fprintf(stderr, "kelvor-edit: %s\n\n%s%s", problem.c_str(), kUsage, kelvor::tools::kKeyTable);
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    kelvor::tools::EditorOptions options;
    std::string resaveIn, resaveOut, check;
    bool resave = false, checking = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&](std::string *out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        if (argument == "--help" || argument == "-h") {
            std::printf("%s%s", kUsage, kelvor::tools::kKeyTable);
            return 0;
        } else if (argument == "--grp") {
            if (!value(&options.grp)) return Usage("--grp needs a file");
        } else if (argument == "--search-dir") {
            if (!value(&options.searchDir)) return Usage("--search-dir needs a directory");
        } else if (argument == "--script") {
            if (!value(&options.script)) return Usage("--script needs a file");
        } else if (argument == "--resave") {
            if (!value(&resaveIn) || !value(&resaveOut)) return Usage("--resave needs IN.MAP and OUT.MAP");
            resave = true;
        } else if (argument == "--check") {
            if (!value(&check)) return Usage("--check needs a map file");
            checking = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return Usage("unknown option '" + argument + "'");
        } else if (options.mapPath.empty()) {
            options.mapPath = argument;
        } else {
            return Usage("more than one map file given");
        }
    }
    if (resave + checking > 1 || ((resave || checking) && !options.mapPath.empty()))
        return Usage("--resave, --check and a map to edit exclude each other");
    if (resave) {
        std::string error;
        const int status = kelvor::edit::ResaveMap(resaveIn, resaveOut, &error);
        if (status != 0) std::fprintf(stderr, "kelvor-edit: %s\n", error.c_str());
        return status;
    }
    if (checking) {
        std::string text;
        const int status = kelvor::edit::CheckMapFile(check, &text);
        std::fputs(text.c_str(), status == 2 ? stderr : stdout);
        return status;
    }
    return kelvor::tools::RunEditor(options);
}
