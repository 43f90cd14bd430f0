// kelvor-demo: writes a small GRP archive and RTS bank with the game-data
// writers, starts the engine on them, loads the tile art, reads a file back
// and prints the engine's console log.
//
//   kelvor-demo [DIRECTORY]
//
// Without a directory the files go to a fresh temporary one that is removed
// afterwards. Exits 0 when every step worked.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "common/args.h"
#include "gamedata.h"
#include "kelvor.h"

namespace fs = std::filesystem;
using namespace kelvor::gamedata;

namespace {

// The platform layer already writes every message box to standard error;
// the demo never waits for one to be closed.
void QuietMessageBox(const char *, const char *, uint32_t) {}

std::vector<GrpEntry> DemoArchive()
{
    std::vector<ArtTile> tiles;
    for (int i = 0; i < 16; ++i) tiles.push_back(PatternTile(static_cast<uint16_t>(8 + i), 16, static_cast<uint8_t>(i * 16)));
    std::string readme = "Hello from inside the archive.\r\n";
    return {{"TILES000.ART", WriteArt(0, tiles)},
            {"PALETTE.DAT", WritePalette(TestPaletteRgb())},
            {"TABLES.DAT", WriteTables(1024)},
            {"README.TXT", Bytes(readme.begin(), readme.end())}};
}

}  // namespace

int main(int argc, char **argv)
{
    // A file size limit makes a write fail with its message; SIGINT and
    // SIGTERM remove the temporary file of a write in progress.
    kelvor::platform::InstallWriteSignalHandling();
    const char *usage = "usage: kelvor-demo [DIRECTORY]\n"
                        "Writes DEMO.GRP and DEMO.RTS into DIRECTORY (default: a temporary one),\n"
                        "starts the engine on them, loads the art and prints the console log.\n";
    kelvor::common::ParsedArgs args;
    std::string problem;
    if (!kelvor::common::ParseArgs(std::vector<std::string>(argv + 1, argv + argc), {{"--help"}, {"-h"}}, &args,
                                   &problem) ||
        args.positional.size() > 1) {
        if (problem.empty()) problem = "one DIRECTORY at most";
        std::fprintf(stderr, "kelvor-demo: %s\n\n%s", problem.c_str(), usage);
        return 2;
    }
    if (args.Has("--help") || args.Has("-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    bool temporary = args.positional.empty();
    fs::path directory;
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "kelvor-demo-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("kelvor-demo: temporary directory");
            return 1;
        }
        directory = pattern;
    } else {
        directory = args.positional[0];
        std::error_code error;
        fs::create_directories(directory, error);
    }
    std::string grp = (directory / "DEMO.GRP").string();
    std::string rts = (directory / "DEMO.RTS").string();
    Bytes click = {1, 2, 3, 4};
    std::string error;
    if (!WriteFile(grp, WriteGrp(DemoArchive()), &error) || !WriteFile(rts, WriteRts({{"CLICK", click}}), &error)) {
        std::fprintf(stderr, "kelvor-demo: %s\n", error.c_str());
        return 2;
    }

    KELVOR_SetMessageBoxHandler(QuietMessageBox);
    int status = 0;
    if (!KELVOR_Initialize(grp.c_str(), rts.c_str())) status = 1;
    if (status == 0 && !KELVOR_ART_Initialize()) status = 1;
    if (status == 0) {
        TileInfo tile;
        uint8_t *pixels = KELVOR_ART_GetTileData(5, &tile);
        KELVOR_CONSOLE_PrintFormatted("Tile 5 is %u x %u pixels.\r\n", tile.width, tile.height);
        std::free(pixels);
        uint8_t palette[768];
        KELVOR_ART_GetPalette(palette);
        KELVOR_CONSOLE_PrintFormatted("Colour 1 is (%u, %u, %u).\r\n", palette[3], palette[4], palette[5]);
        uint8_t *text = nullptr;
        uint32_t size = 0;
        if (KELVOR_GRPMANAGER_GetFileData("readme.txt", &text, &size)) {
            KELVOR_CONSOLE_PrintFormatted("README.TXT: %.*s", static_cast<int>(size), reinterpret_cast<char *>(text));
            std::free(text);
        } else {
            status = 1;
        }
        KELVOR_ART_Destroy();
    }
    std::fputs(KELVOR_CONSOLE_GetLogText(), stdout);
    std::fflush(stdout);
    if (temporary) {
        std::error_code error;
        fs::remove_all(directory, error);
    }
    return status;
}
