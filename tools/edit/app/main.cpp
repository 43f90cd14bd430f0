// kelvor-edit: the level editor. With a map file (or none) it opens the
// window; --resave and --check work on files without one.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "common/args.h"
#include "edit_map.h"
#include "commands.h"
#include "editor_app.h"

namespace {

// Ends with "keys:" because both the help and the usage error print KeyTableText() right after it.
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

// Used for every command-line error: the problem, then the usage and the key table, all on stderr,
// with exit status 2.
int Usage(const std::string &problem)
{
    std::fprintf(stderr, "kelvor-edit: %s\n\n%s%s", problem.c_str(), kUsage, kelvor::tools::KeyTableText().c_str());
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    // A file size limit makes a save fail with its message; SIGINT and SIGTERM
    // remove the temporary file of a save in progress.
    kelvor::platform::InstallWriteSignalHandling();
    const std::vector<std::string> args(argv + 1, argv + argc);
    kelvor::common::ParsedArgs parsed;
    std::string problem;
    // Each option with whether it takes a value; --resave and --check take none, and their files
    // come as positional arguments.
    if (!kelvor::common::ParseArgs(args,
                                   {{"--help", false}, {"-h", false}, {"--grp", true}, {"--search-dir", true},
                                    {"--script", true}, {"--resave", false}, {"--check", false}},
                                   &parsed, &problem))
        return Usage(problem);
    // Help goes to stdout with status 0, whatever else was given.
    if (parsed.Has("--help") || parsed.Has("-h")) {
        std::printf("%s%s", kUsage, kelvor::tools::KeyTableText().c_str());
        return 0;
    }
    const std::vector<std::string> &files = parsed.positional;
    const bool resave = parsed.Has("--resave"), check = parsed.Has("--check");
    if (resave && check) return Usage("--resave and --check exclude each other");
    if (resave) {
        if (files.size() != 2) return Usage("--resave needs IN.MAP and OUT.MAP");
        std::string error;
        // ResaveMap's status is the exit status, and its error is printed only when that status is
        // not 0.
        const int status = kelvor::edit::ResaveMap(files[0], files[1], &error);
        if (status != 0) std::fprintf(stderr, "kelvor-edit: %s\n", error.c_str());
        return status;
    }
    if (check) {
        if (files.size() != 1) return Usage("--check needs one map file");
        std::string text;
        const int status = kelvor::edit::CheckMapFile(files[0], &text);
        // Status 2 means the text is an error message for stderr; otherwise it is the problem list
        // for stdout, with 0 or 1 as the usage text gives.
        if (status == 2)
            std::fprintf(stderr, "kelvor-edit: %s", text.c_str());
        else
            std::fputs(text.c_str(), stdout);
        return status;
    }
    // Without either mode, zero or one map file is allowed; with none the editor starts without a
    // mapPath.
    if (files.size() > 1) return Usage("more than one map file given");
    kelvor::tools::EditorOptions options;
    if (!files.empty()) options.mapPath = files[0];
    // Options not given become empty strings; these three are read only on this path, so they do
    // nothing with --resave or --check.
    options.grp = parsed.Value("--grp").value_or("");
    options.searchDir = parsed.Value("--search-dir").value_or("");
    options.script = parsed.Value("--script").value_or("");
    // The editor's own result is the exit status.
    return kelvor::tools::RunEditor(options);
}
