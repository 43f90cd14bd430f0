/*
 * Implements the kelvor-mod commands, none of which starts another program itself. Run splits the
 * arguments at the first "--", checks the command and its options, then sends the parsed line to
 * New, Edit or Build. New reads the game's TARVIK.GRP and writes a starter mod folder. Edit and
 * play only fill in the PlayCommand: edit names kelvor-edit, and play runs Build first and then
 * names tarvik with the new archive. The caller decides whether to start that program. Every error
 * goes through the shared ToolReport, and a command that fails returns a nonzero status without
 * filling in the PlayCommand.
 */
#include "mod_tool.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "art_tool.h"
#include "common/ascii.h"
#include "common/file_kinds.h"
#include "data/content.h"
#include "game_files.h"
#include "gamedata.h"
#include "map_builder.h"
#include "palette_map.h"
#include "tool_cli.h"

namespace kelvor::tools::mod {
namespace {

namespace fs = std::filesystem;
using kelvor::common::FileKind;
using kelvor::common::ParsedArgs;
using kelvor::gamedata::Bytes;
using kelvor::gamedata::GrpEntry;

// Run prints this text to out on --help and also hands it to the ToolReport.
const char kUsage[] =
    "usage: kelvor-mod new DIR [--data DATA]\n"
    "       kelvor-mod build DIR [--output FILE.GRP] [--force]\n"
    "       kelvor-mod edit DIR [MAP] [--data DATA] [-- EDITOR-OPTIONS...]\n"
    "       kelvor-mod play DIR [--map NAME] [--output FILE.GRP] [--force] [-- TARVIK-OPTIONS...]\n"
    "       kelvor-mod --help\n"
    "\n"
    "new: a starter mod for tarvik in DIR (a new or empty folder): the game's\n"
    "script with one level, a one-room level, a copy of the game's tiles 0 to 15\n"
    "to import images over, and in source/ the game's palette as a GIMP palette\n"
    "and a swatch PNG with a few of its tiles as PNG images to paint over.\n"
    "DIR/README.md says what each file is. The game's data is found as tarvik\n"
    "finds it (tarvik-data beside this program, or share/tarvik), or in DATA.\n"
    "build: packs the files at the top of DIR (not README.md, not folders) into\n"
    "FILE.GRP, by default DIR.grp beside the folder. A file named like a game\n"
    "file of a known kind (.MAP, .ART, .VOC, .RTS, PALETTE.DAT) must be one.\n"
    "An existing FILE.GRP that is not a GRP archive is left alone unless --force.\n"
    "edit: opens MAP (by default MYLEVEL.MAP, else the first .MAP file) of DIR\n"
    "in kelvor-edit with the mod's art in front of the game's.\n"
    "play: builds the archive, then starts tarvik --mod FILE.GRP [--map NAME].\n"
    "Options after -- go to the editor or to tarvik.\n"
    "\n"
    "exit status: 0 done, 2 unusable input, a file that cannot be written or a\n"
    "wrong command line (edit and play: the editor's and tarvik's own).\n";

// This one name is used by the script, the README, the level file and the default map of edit, so
// all of them agree.
constexpr const char *kLevelFile = "MYLEVEL.MAP";
constexpr const char *kLevelTitle = "MY ROOM";
// The game's tiles given as PNG images to paint over.
constexpr int16_t kSourceTiles[] = {tarvik::kTileBrick, tarvik::kTileFloor, tarvik::kTileCeiling, tarvik::kTileSky,
                                    tarvik::kTileEnemy};

// Game files of a known kind, by name: a file so named must be of that kind.
struct NamedKind {
    // The ending is matched against the end of a file name, ignoring case, so "PALETTE.DAT" also
    // catches a name such as "MYPALETTE.DAT".
    const char *ending;
    FileKind kind;
};
constexpr NamedKind kNamedKinds[] = {
    {".MAP", FileKind::MapFile}, {".ART", FileKind::ArtFile},    {".VOC", FileKind::VocSound},
    {".RTS", FileKind::RtsBank}, {"PALETTE.DAT", FileKind::Palette},
};

// Finds the tail by comparing the last tail.size() characters, for example "level.map" against
// ".MAP" compares "map" with "MAP".
bool EndsWithIgnoringCase(const std::string &text, const std::string &tail)
{
    // The size test comes first so that substr is never given a start position past the end.
    return text.size() >= tail.size() &&
           kelvor::common::AsciiEqualIgnoringCase(std::string_view(text).substr(text.size() - tail.size()), tail);
}

// Copies the characters only, with no terminating zero, which is what a file's contents need.
Bytes TextBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// One room with walls, floor and ceiling of the game's tiles, an enemy and
// two lamps; the player starts at the south wall looking north.
Bytes StarterLevel()
{
    kelvor::gamedata::MapBuilder b;
    // The sector index is kept as int16_t because the sprites and the start position below take it
    // in that type.
    const int16_t room = static_cast<int16_t>(b.AddRoom(0, 0, 4096, 4096, -1024, 0));
    SectorRecord &sector = b.Sector(room);
    sector.floorTile = tarvik::kTileFloor;
    sector.ceilingTile = tarvik::kTileCeiling;
    // The room's walls are the contiguous run from firstWall, wallCount long, so every one of them
    // gets the brick tile.
    for (int32_t w = sector.firstWall; w < sector.firstWall + sector.wallCount; ++w) {
        WallRecord &wall = b.Wall(w);
        wall.tile = tarvik::kTileBrick;
        wall.repeatX = 8;
        wall.repeatY = 8;
    }
    const struct {
        int32_t x, y;
        int16_t tile;
    } things[] = {{2048, 1024, tarvik::kTileEnemy}, {512, 512, tarvik::kTileLamp}, {3584, 512, tarvik::kTileLamp}};
    for (const auto &thing : things) {
        // Each sprite is added in the room's sector, and its tile and flags are then set through
        // the builder's reference.
        SpriteRecord &sprite = b.Sprite(b.AddSprite(thing.x, thing.y, 0, room));
        sprite.tile = thing.tile;
        sprite.flags = KELVOR_SPRITE_BLOCKING;
        sprite.clipDistance = 32;
    }
    b.SetStart(2048, 3584, -tarvik::kEyeHeight, 1536, room);
    // The builder's plan is encoded into the bytes of a map file.
    return kelvor::gamedata::EncodeMap(b.ToFile());
}

// The game's script with the mod's level in place of the game's level list.
std::string StarterScript(const std::string &game)
{
    std::ostringstream out;
    out << "// The mod's script: the game's GAME.CON with the mod's own level list. It\n"
           "// replaces the game's; DEFS.CON, which the mod does not change, is the game's.\n";
    std::istringstream in(game);
    std::string line;
    bool levels = false, heading = true;
    while (std::getline(in, line)) {
        // Strips the carriage return of CRLF lines, so the output uses plain "\n" and the keyword
        // test below is not affected.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The game's own heading comment gives way to the mod's.
        if (heading && line.rfind("//", 0) == 0) continue;
        heading = false;
        // A blank or all-whitespace line gives npos and is copied as it is.
        size_t start = line.find_first_not_of(" \t");
        // Every definelevelname line is dropped, and the first one is replaced by the mod's single
        // level. A script with three of them therefore gets one line, at the place of the first.
        if (start != std::string::npos && line.compare(start, 15, "definelevelname") == 0) {
            if (!levels) out << "definelevelname 0 0 " << kLevelFile << " 01:00 00:30 " << kLevelTitle << "\n";
            levels = true;
            continue;
        }
        out << line << "\n";
    }
    // A script with no level list still gets the mod's level, added at the end.
    if (!levels) out << "definelevelname 0 0 " << kLevelFile << " 01:00 00:30 " << kLevelTitle << "\n";
    return out.str();
}

// The name is the folder as the user gave it, normalised, so the commands in the README work from
// the same current directory.
std::string StarterReadme(const std::string &name)
{
    std::ostringstream out;
    out << "# " << name << ": a mod for tarvik\n"
        << "\n"
           "The files at the top of this folder are game files: `kelvor-mod build` packs\n"
           "them into an archive, and `tarvik --mod` puts them in front of the game's own,\n"
           "so each one replaces the game's file of the same name (names are matched as\n"
           "the game asks for them: keep them in upper case). What the mod does not hold\n"
           "comes from the game. Sources live in folders, which are not packed.\n"
           "\n"
           "| file | what |\n"
           "|---|---|\n"
           "| `GAME.CON` | the mod's script: the game's script with one level, `"
        << kLevelFile
        << "`; it replaces the game's `GAME.CON` (remove it to keep the game's scripts and levels) |\n"
           "| `"
        << kLevelFile
        << "` | a one-room level: walls of tile 0, floor tile 1, ceiling tile 2, an enemy (tile 10), two lamps (tile 5) |\n"
           "| `TILES000.ART` | a copy of the game's tiles 0 to 15; import your images over them with `--update` |\n"
           "| `source/palette.gpl` | the game's palette as a GIMP palette: paint with these 256 colours |\n"
           "| `source/palette.png` | the same palette as a swatch of 16 x 16 cells |\n"
           "| `source/tileNNNN.png` | tiles 0 (wall), 1 (floor), 2 (ceiling), 3 (sky) and 10 (enemy) to paint over |\n"
           "| `README.md` | this file (not packed) |\n"
           "\n"
           "The font (tiles 256 to 511) is in the game's `TILES001.ART`; to change it, take\n"
           "a copy into this folder with `kelvor-grp extract` and import over it the same way.\n"
           "\n"
           "    kelvor-art import --palette "
        << name << "/source/palette.gpl --output " << name << "/TILES000.ART --update --first 0 "
        << name
        << "/source/tile0000.png\n"
           "    kelvor-mod edit "
        << name
        << "\n"
           "    kelvor-mod play "
        << name
        << "\n"
           "\n"
           "The modding guide (docs/modding-guide.md) lists the tiles, sounds, actors, tags\n"
           "and levels the game knows.\n";
    return out.str();
}

// Returns the first entry whose name matches, ignoring case, or null when there is none.
const GrpEntry *Entry(const std::vector<GrpEntry> &entries, const char *name)
{
    for (const GrpEntry &entry : entries)
        if (kelvor::common::AsciiEqualIgnoringCase(entry.name, name)) return &entry;
    return nullptr;
}

int New(const ParsedArgs &line, const std::string &programFolder, std::ostream &out, const ToolReport &report)
{
    // positional[0] is the command word "new", so the folder is positional[1].
    if (line.positional.size() != 2) return report.Usage("new takes one folder");
    const std::string &dir = line.positional[1];
    std::error_code code;
    // A path that does not exist is accepted, because create_directories makes it later. Only an
    // existing file or a folder that is not empty is refused.
    if (fs::exists(dir, code) && !(fs::is_directory(dir, code) && fs::is_empty(dir, code)))
        return report.Input("'" + dir + "' exists and is not an empty folder; a new mod needs a folder of its own");
    const std::string given = ValueOf(line, "--data");
    const std::string data = tarvik::FindGameData(given, programFolder);
    if (data.empty())
        return report.Input("no game data (TARVIK.GRP) in '" +
                            (given.empty() ? (fs::path(programFolder) / "tarvik-data").string() : given) + "'");
    const std::string archive = (fs::path(data) / "TARVIK.GRP").string();
    Bytes bytes;
    std::vector<GrpEntry> entries;
    // Read and IsOfKind report their own problem, so this returns 2 with no further message.
    if (!report.Read(archive, &bytes) || !report.IsOfKind(archive, bytes, FileKind::GrpArchive)) return 2;
    if (!kelvor::gamedata::ReadGrp(bytes, &entries)) return report.Input("'" + archive + "' is damaged");
    const GrpEntry *paletteFile = Entry(entries, "PALETTE.DAT");
    const GrpEntry *tilesFile = Entry(entries, "TILES000.ART");
    const GrpEntry *scriptFile = Entry(entries, "GAME.CON");
    // All three entries are required: the palette for the images, the tiles for the copy and the
    // PNG files, and GAME.CON for the script.
    if (!paletteFile || !tilesFile || !scriptFile)
        return report.Input("'" + archive + "' lacks PALETTE.DAT, TILES000.ART or GAME.CON");
    art::Palette palette;
    kelvor::gamedata::ArtFile tiles;
    std::string reason;
    // The reason comes from whichever of the two reads fails.
    if (!art::PaletteFromDat(paletteFile->data, &palette, &reason) ||
        !kelvor::gamedata::ReadArt(tilesFile->data, &tiles, &reason))
        return report.Input("'" + archive + "' cannot be used: " + reason);

    const fs::path root = dir;
    const std::string name = fs::absolute(root, code).lexically_normal().filename().string();
    // Every file is built in memory before anything is written, so a damaged archive leaves the
    // target folder untouched.
    std::vector<std::pair<fs::path, Bytes>> files = {
        {root / "README.md", TextBytes(StarterReadme(root.lexically_normal().string()))},
        {root / "GAME.CON", TextBytes(StarterScript(std::string(scriptFile->data.begin(), scriptFile->data.end())))},
        {root / kLevelFile, StarterLevel()},
        {root / "TILES000.ART", tilesFile->data},
        {root / "source" / "palette.gpl", TextBytes(art::PaletteToGpl(palette, "tarvik"))},
        {root / "source" / "palette.png", art::SwatchPng(palette)},
    };
    std::string shown;
    for (int16_t tile : kSourceTiles) {
        // The tile number minus the file's first tile gives the index. For example, firstTile 0
        // and tile 10 give index 10.
        const size_t at = static_cast<size_t>(tile) - tiles.firstTile;
        // Skips tiles before the file's first tile, past its end, or with width 0. The first test
        // matters because the subtraction above wraps around for such tiles.
        if (tile < static_cast<int16_t>(tiles.firstTile) || at >= tiles.tiles.size() || tiles.tiles[at].width == 0)
            continue;
        char file[32];
        // The number is zero-padded to four digits, so tile 10 becomes tile0010.png.
        std::snprintf(file, sizeof file, "tile%04d.png", tile);
        files.push_back({root / "source" / file, art::TilePng(tiles.tiles[at], palette)});
        shown += (shown.empty() ? "" : ", ") + std::to_string(tile);
    }
    // This also creates the mod folder itself when it does not exist yet.
    fs::create_directories(root / "source", code);
    if (code) return report.Input("cannot make '" + (root / "source").string() + "': " + code.message());
    // Writing stops at the first failure, and the files already written stay in place.
    for (const auto &[path, contents] : files)
        if (!report.Write(path.string(), contents)) return 2;
    out << dir << ": a new mod for tarvik\n"
        << "  README.md      what each file is\n"
        << "  GAME.CON       the game's script with one level, " << kLevelFile << "\n"
        << "  " << kLevelFile << "    a one-room level\n"
        << "  TILES000.ART   the game's tiles " << tiles.firstTile << " to "
        << tiles.firstTile + tiles.tiles.size() - 1 << ", to import your images over\n"
        << "  source/        the palette (palette.gpl, palette.png) and tiles " << shown << " as PNG images\n";
    return 0;
}

// The map `edit` opens: the one named, else MYLEVEL.MAP, else the first map
// file of the folder by name. "" (reported) when there is none.
std::string MapToEdit(const ParsedArgs &line, const ToolReport &report)
{
    const std::string &dir = line.positional[1];
    // A named map is taken relative to the folder and is not checked to exist.
    if (line.positional.size() == 3) return (fs::path(dir) / line.positional[2]).string();
    std::error_code code;
    if (fs::is_regular_file(fs::path(dir) / kLevelFile, code)) return (fs::path(dir) / kLevelFile).string();
    std::vector<fs::path> maps;
    // An error while listing the folder goes into code and ends the loop, which leads to the
    // no-map report below.
    for (const fs::directory_entry &file : fs::directory_iterator(dir, code))
        if (EndsWithIgnoringCase(file.path().filename().string(), ".MAP")) maps.push_back(file.path());
    if (maps.empty()) {
        report.Problem("'" + dir + "' holds no map file to edit");
        return {};
    }
    // Paths compare by name, so the smallest one is the first map file in name order.
    return std::min_element(maps.begin(), maps.end())->string();
}

// kelvor-edit on the mod's map, the game's archive for its art and the mod's
// folder searched first.
int Edit(const ParsedArgs &line, const std::string &programFolder, const std::vector<std::string> &passed,
         const ToolReport &report, PlayCommand *start)
{
    // positional[0] is "edit", so this allows the folder alone or the folder and a map.
    if (line.positional.size() < 2 || line.positional.size() > 3) return report.Usage("edit takes a folder and a map");
    const std::string &dir = line.positional[1];
    std::error_code code;
    if (!fs::is_directory(dir, code)) return report.Input("'" + dir + "' is not a folder");
    const std::string given = ValueOf(line, "--data");
    const std::string data = tarvik::FindGameData(given, programFolder);
    if (data.empty())
        return report.Input("no game data (TARVIK.GRP) in '" +
                            (given.empty() ? (fs::path(programFolder) / "tarvik-data").string() : given) + "'");
    const std::string map = MapToEdit(line, report);
    if (map.empty()) return 2;
    std::string searchDir = dir;
    // The search folder is passed with a trailing slash. dir cannot be empty here, since
    // is_directory has already accepted it.
    if (searchDir.back() != '/') searchDir += '/';
    // The editor is expected beside this program.
    start->program = (fs::path(programFolder) / "kelvor-edit").string();
    start->arguments = {map, "--grp", (fs::path(data) / "TARVIK.GRP").string(), "--search-dir", searchDir};
    // Options given after "--" follow the tool's own arguments, so the editor sees them last.
    start->arguments.insert(start->arguments.end(), passed.begin(), passed.end());
    return 0;
}

// DIR.grp beside the folder, named as the folder was given.
std::string DefaultArchive(const std::string &dir)
{
    // Trailing slashes are removed but a lone "/" is kept, so "mods/my/" gives "mods/my.grp".
    std::string base = dir;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    fs::path path = base;
    // For ".", ".." or a name that is still empty, the absolute path is used so the archive is
    // named after the real folder. For example, "." inside /home/a/mymod gives /home/a/mymod.grp.
    if (path.filename() == "." || path.filename() == ".." || path.filename().empty()) {
        std::error_code code;
        path = fs::absolute(path, code).lexically_normal();
        // Normalising can leave a trailing separator, for example "/cwd/mods/my/.." becomes
        // "/cwd/mods/". Its parent, "/cwd/mods", then names the archive.
        if (path.filename().empty()) path = path.parent_path();
    }
    return path.string() + ".grp";
}

// Packs the files at the top of the folder. The archive's path goes to *output.
int Build(const ParsedArgs &line, std::ostream &out, const ToolReport &report, std::string *output)
{
    // positional[0] is "build" or "play", so the message names the command the user typed.
    if (line.positional.size() != 2) return report.Usage(line.positional[0] + " takes one folder");
    const std::string &dir = line.positional[1];
    std::error_code code;
    if (!fs::is_directory(dir, code)) return report.Input("'" + dir + "' is not a folder");
    *output = line.Has("--output") ? ValueOf(line, "--output") : DefaultArchive(dir);
    std::vector<fs::path> paths;
    for (const fs::directory_entry &file : fs::directory_iterator(dir, code)) {
        const std::string name = file.path().filename().string();
        // Skips hidden files, README.md, anything that is not a regular file, and the output
        // archive itself. equivalent reports false while the output does not exist yet.
        if (name[0] == '.' || kelvor::common::AsciiEqualIgnoringCase(name, "README.md") ||
            !file.is_regular_file(code) || fs::equivalent(file.path(), *output, code))
            continue;
        paths.push_back(file.path());
    }
    // Sorting gives the same entry order in the archive and in the listing on every run.
    std::sort(paths.begin(), paths.end());
    std::vector<GrpEntry> entries;
    std::set<std::string> names;
    std::string listed;
    for (const fs::path &path : paths) {
        const std::string name = path.filename().string();
        // File names in the archive are limited to 12 characters, and Build refuses a longer name
        // rather than shortening it.
        if (name.size() > 12)
            return report.Input("'" + path.string() + "': a game file is named in at most 12 characters "
                                "(sources go in a folder, such as source/)");
        // Names are compared in upper case, so "a.map" and "A.MAP" count as the same file.
        if (!names.insert(kelvor::common::AsciiUppered(name)).second)
            return report.Input("'" + name + "' is there twice (the game ignores case in names)");
        GrpEntry entry{name, {}};
        if (!report.Read(path.string(), &entry.data)) return 2;
        // Each file whose name has a known ending must pass the check for that kind before it is
        // packed.
        for (const NamedKind &named : kNamedKinds)
            if (EndsWithIgnoringCase(name, named.ending) && !report.IsOfKind(path.string(), entry.data, named.kind))
                return 2;
        listed += (listed.empty() ? "" : ", ") + name;
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) return report.Input("'" + dir + "' holds no game files to pack");
    // MayReplace runs before writing, so an existing non-GRP file at the output path survives
    // unless --force is given.
    if (!report.MayReplace(*output, FileKind::GrpArchive, line.Has("--force")) ||
        !report.Write(*output, kelvor::gamedata::WriteGrp(entries)))
        return 2;
    out << *output << ": " << entries.size() << (entries.size() == 1 ? " file (" : " files (") << listed << ")\n";
    return 0;
}

}  // namespace

int Run(const std::vector<std::string> &args, const std::string &programFolder, std::ostream &out, std::ostream &err,
        PlayCommand *play)
{
    ToolReport report("kelvor-mod", kUsage, err);
    // What follows "--" goes to tarvik.
    const auto dashes = std::find(args.begin(), args.end(), "--");
    const std::vector<std::string> own(args.begin(), dashes);
    const std::vector<std::string> passed(dashes == args.end() ? dashes : dashes + 1, args.end());
    // Help is looked for only before "--", so a --help after it goes on to the editor or to
    // tarvik.
    if (kelvor::tools::WantsHelp(own)) {
        out << kUsage;
        return 0;
    }
    if (own.empty()) return report.Usage("no command given");
    const std::string &command = own[0];
    std::vector<kelvor::common::OptionSpec> options;
    if (command == "new") {
        options = {{"--data", true}};
    } else if (command == "build") {
        options = {{"--output", true}, {"--force"}};
    } else if (command == "edit") {
        options = {{"--data", true}};
    } else if (command == "play") {
        options = {{"--output", true}, {"--force"}, {"--map", true}};
    } else {
        return report.Usage("unknown command '" + command + "'");
    }
    if (!passed.empty() && command != "play" && command != "edit")
        return report.Usage("only edit and play pass options on");
    ParsedArgs line;
    std::string problem;
    // Parsing starts at index 0, so the positional list includes the command word, and each
    // command reads its folder from positional[1].
    if (!report.Parse(own, 0, options, &line, &problem)) return report.Usage(problem);
    if (command == "new") return New(line, programFolder, out, report);
    if (command == "edit") return Edit(line, programFolder, passed, report, play);
    std::string archive;
    // Both build and play pack the archive, and any nonzero status ends the run before the
    // PlayCommand is filled in.
    if (int status = Build(line, out, report, &archive)) return status;
    if (command == "play") {
        play->program = (fs::path(programFolder) / "tarvik").string();
        play->arguments = {"--mod", archive};
        // --map reaches tarvik only when it was given, and it comes before the options from after
        // "--".
        if (line.Has("--map")) play->arguments.insert(play->arguments.end(), {"--map", ValueOf(line, "--map")});
        play->arguments.insert(play->arguments.end(), passed.begin(), passed.end());
    }
    return 0;
}

}  // namespace kelvor::tools::mod
