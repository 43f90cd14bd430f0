// kelvor-map: prints a MAP file's header and counts and a validation report.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "map_check.h"

namespace {

void Usage(FILE *to)
{
    std::fprintf(to,
                 "Usage: kelvor-map FILE.map\n"
                 "Prints the map's header (version, start position, angle and sector), its\n"
                 "sector, wall and sprite counts, and a validation report: references outside\n"
                 "the tables, walls that belong to no sector or to two, next walls that do not\n"
                 "lead back, open wall loops and loops that face the wrong way.\n"
                 "Heights are shown as stored in the file (16 file units per map z unit).\n"
                 "Exit status: 0 for a sound map, 1 when problems were found, 2 when the file\n"
                 "cannot be read or is shorter than its counts require.\n");
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    if (argc != 2) {
        Usage(stderr);
        return 2;
    }
    const char *name = argv[1];
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kelvor-map: cannot open '%s'\n", name);
        return 2;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kelvor::gamedata::MapFile map;
    if (!kelvor::gamedata::DecodeMap(bytes, &map)) {
        std::fprintf(stderr, "kelvor-map: '%s' is shorter than its counts require (%zu bytes)\n", name,
                     bytes.size());
        return 2;
    }
    std::printf("%s: %zu bytes, version %d\n", name, bytes.size(), map.version);
    std::printf("start: x %d, y %d, z %d, angle %d, sector %d\n", map.startX, map.startY, map.startZ,
                map.startAngle, map.startSector);
    std::printf("sectors: %zu\nwalls: %zu\nsprites: %zu\n", map.sectors.size(), map.walls.size(),
                map.sprites.size());
    size_t trailing = bytes.size() - kelvor::gamedata::LayoutOf(map).end;
    if (trailing) std::printf("trailing bytes: %zu (not read)\n", trailing);
    std::vector<std::string> problems = kelvor::tools::CheckMap(map);
    for (const std::string &p : problems) std::printf("problem: %s\n", p.c_str());
    if (problems.empty())
        std::printf("validation: no problems\n");
    else
        std::printf("validation: %zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
    return problems.empty() ? 0 : 1;
}
