// kelvor-map: prints a MAP file's header and counts and a validation report.
#include <array>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "map_check.h"
#include "map_file.h"
#include "map_render.h"
#include "tool_cli.h"

namespace {

// Problems of one kind printed before the rest are only counted.
constexpr size_t kShownPerKind = 5;

// kShownPerKind fills the %zu in the text.
void Usage(FILE *to)
{
    std::fprintf(to,
                 "usage: kelvor-map FILE.map\n"
                 "       kelvor-map render FILE.MAP --output PLAN.png [--grp GAME.GRP] [--numbers] [--scale N]\n"
                 "       (kelvor-map render --help tells more)\n"
                 "Prints the map's header (version, start position, angle and sector), its\n"
                 "sector, wall and sprite counts, and a validation report: references outside\n"
                 "the tables, walls that belong to no sector or to two, next walls that do not\n"
                 "lead back, open wall loops, loops that face the wrong way and crossing walls.\n"
                 "The first %zu problems of each kind are printed, the rest counted.\n"
                 "Heights are shown as stored in the file (16 file units per map z unit).\n"
                 "Exit status: 0 for a sound map, 1 when problems were found, 2 when the file\n"
                 "cannot be read, is not a map file or is shorter than its counts require.\n",
                 kShownPerKind);
}

// The arguments decide the form: "render" sends the remaining arguments to RunRender, a lone help
// flag prints usage, and otherwise exactly one map file name is needed.
int Run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (!args.empty() && args[0] == "render")
        return kelvor::tools::map::RunRender(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        Usage(stdout);
        return 0;
    }
    // Two or more arguments led by a word that is not an option are taken as an unknown command.
    if (args.size() > 1 && !args[0].empty() && args[0][0] != '-') {
        std::fprintf(stderr, "kelvor-map: unknown command '%s'\n\n", args[0].c_str());
        Usage(stderr);
        return 2;
    }
    // Anything but a single name is a usage error; a lone "-" passes, since only longer words
    // starting with '-' are refused.
    if (args.size() != 1 || args[0].empty() || (args[0][0] == '-' && args[0].size() > 1)) {
        Usage(stderr);
        return 2;
    }
    kelvor::tools::NoteInput(args[0]);
    const char *name = args[0].c_str();
    kelvor::tools::MapFileRecords map;
    std::string error;
    // An unreadable, non-map or short file is reported with status 2 before anything is printed to
    // stdout.
    if (!kelvor::tools::ReadMapFile(name, &map, &error)) {
        std::fprintf(stderr, "kelvor-map: %s\n", error.c_str());
        return 2;
    }
    std::printf("%s: %zu bytes, version %d\n", name, map.fileSize, map.records.version);
    std::printf("start: x %d, y %d, z %d, angle %d, sector %d\n", map.records.startX, map.records.startY,
                map.records.startZ, map.records.startAngle, map.records.startSector);
    std::printf("sectors: %zu\nwalls: %zu\nsprites: %zu\n", map.records.sectors.size(), map.records.walls.size(),
                map.records.sprites.size());
    if (!map.trailing.empty()) std::printf("trailing bytes: %zu (not read)\n", map.trailing.size());

    using kelvor::tools::Problem;
    using kelvor::tools::ProblemKind;
    // One counter per problem kind, indexed by the kind's numeric value; ProblemKind::Count sizes
    // the array.
    std::array<size_t, static_cast<size_t>(ProblemKind::Count)> perKind{};
    size_t total = 0;
    kelvor::tools::CheckMap(kelvor::tools::ViewOf(map.records), [&](const Problem &p) {
        size_t &seen = perKind[static_cast<size_t>(p.kind)];
        // seen is compared before it is incremented, so the first kShownPerKind problems of each
        // kind are printed and later ones are only counted. Example: 7 of one kind print 5 lines,
        // then "2 more ... (7 in all)".
        if (seen++ < kShownPerKind) std::printf("problem: %s\n", kelvor::tools::Describe(p).c_str());
        ++total;
    });
    // Only kinds that went past the limit get a summary line.
    for (size_t k = 0; k < perKind.size(); ++k) {
        if (perKind[k] > kShownPerKind)
            std::printf("problems: %zu more of kind \"%s\" (%zu in all)\n", perKind[k] - kShownPerKind,
                        kelvor::tools::KindName(static_cast<ProblemKind>(k)), perKind[k]);
    }
    if (total == 0)
        std::printf("validation: no problems\n");
    else
        std::printf("validation: %zu problem%s\n", total, total == 1 ? "" : "s");
    // Any problem, printed or only counted, makes the status 1.
    return total == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) { return kelvor::tools::ToolMain("kelvor-map", Run, argc, argv); }
