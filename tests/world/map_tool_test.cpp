// kelvor-map: the validation report and the program around it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include "map_builder.h"
#include "map_check.h"
#include "map_file.h"
#include "test_support.h"

using kelvor::gamedata::MapBuilder;
using kelvor::gamedata::MapFile;

namespace {

// Room 0 has an inner pillar loop, and room 1 to its east holds the sprite. Walls 0 to 3 are room
// 0's outer loop, 4 to 7 the pillar and 8 to 11 room 1. CheckMap finds nothing here, so each case
// below spoils exactly one thing.
MapFile SoundMap()
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);
    b.AddInnerLoop({{256, 256}, {256, 768}, {768, 768}, {768, 256}});
    b.AddRoom(1024, 0, 2048, 1024, 0, 100);
    b.LinkSharedWalls();
    b.AddSprite(100, 100, 0, 1);
    return b.ToFile();
}

// Joins each problem's Describe text, one per line. An empty string means CheckMap reported
// nothing.
std::string Report(const MapFile &map)
{
    std::string all;
    for (const kelvor::tools::Problem &p : kelvor::tools::CheckMap(kelvor::tools::ViewOf(map)))
        all += kelvor::tools::Describe(p) + "\n";
    return all;
}

TEST(MapCheck, SoundMapHasNoProblems) { EXPECT_EQ(Report(SoundMap()), ""); }

TEST(MapCheck, FindsBrokenReferencesLoopsAndDirections)
{
    // Each case takes a fresh SoundMap, applies its lambda, and requires the given substring
    // somewhere in the report.
    const struct { const char *name; std::function<void(MapFile &)> spoil; const char *expect; } cases[] = {
        {"next point", [](MapFile &m) { m.walls[2].nextPoint = 900; }, "wall 2: next point 900 is outside"},
        {"next sector", [](MapFile &m) { m.walls[1].nextSector = 7; }, "wall 1: next sector 7 is outside"},
        {"one-way", [](MapFile &m) { m.walls[1].nextWall = -1; }, "disagree"},
        {"next wall back", [](MapFile &m) { m.walls[8].nextWall = 2; m.walls[8].nextSector = 0; }, "does not lead back"},
        {"wall range", [](MapFile &m) { m.sectors[1].wallCount = 40; }, "outside the wall table"},
        {"open loop", [](MapFile &m) { m.walls[3].nextPoint = 2; }, "does not close"},
        {"outer reversed", [](MapFile &m) {
             // Swapping the second and fourth corners of a four-wall loop reverses the order in
             // which it is walked.
             std::swap(m.walls[9].x, m.walls[11].x);
             std::swap(m.walls[9].y, m.walls[11].y);
         }, "sector 1: the outer loop from wall 8 faces the wrong way"},
        {"inner reversed", [](MapFile &m) {
             std::swap(m.walls[5].x, m.walls[7].x);
             std::swap(m.walls[5].y, m.walls[7].y);
         }, "sector 0: the inner loop from wall 4 faces the wrong way"},
        {"sprite sector", [](MapFile &m) { m.sprites[0].sector = 2; }, "sprite 0: sector 2"},
        {"start sector", [](MapFile &m) { m.startSector = -1; }, "start sector -1"},
        {"too many", [](MapFile &m) { m.sprites.resize(4097); }, "more than 4096"},
        {"shared range", [](MapFile &m) { m.sectors[1].firstWall = 6; }, "sector 1: its walls from wall 6 on also belong to sector 0"},
        {"orphans", [](MapFile &m) { m.sectors[1].wallCount = 2; }, "walls 10 to 11 belong to no sector"},
        {"no length", [](MapFile &m) { m.walls[9].x = m.walls[8].x; m.walls[9].y = m.walls[8].y; }, "wall 8: has no length"},
        {"crossing", [](MapFile &m) { m.walls[5].x = 1100; }, "crosses wall"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MapFile m = SoundMap();
        c.spoil(m);
        std::string report = Report(m);
        EXPECT_NE(report.find(c.expect), std::string::npos) << c.name << ":\n" << report;
    }
}

struct ToolRun {
    int status;
    std::string out;
};

ToolRun RunTool(const std::string &args)
{
    // 2>&1 sends stderr into the same pipe, so messages on either stream land in out.
    std::string command = std::string(KELVOR_MAP_TOOL) + " " + args + " 2>&1";
    ToolRun r{-1, ""};
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) r.out.append(buffer, n);
    int status = pclose(pipe);
    // Status stays -1 when popen fails or the tool did not exit normally, for example when a
    // signal killed it.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Exit codes seen here: 0 for --help or no problems, 1 when the report lists problems, and 2 when
// the file can't be loaded, isn't a regular file, or no name is given.
TEST(MapTool, PrintsHeaderCountsAndReport)
{
    kelvor::test::ScopedWorkDir dir;
    MapFile good = SoundMap();
    good.startX = 300;
    ASSERT_TRUE(kelvor::gamedata::WriteMapFile("good.map", good));
    MapFile bad = SoundMap();
    bad.walls[2].nextPoint = 900;
    ASSERT_TRUE(kelvor::gamedata::WriteMapFile("bad.map", bad));
    std::vector<uint8_t> cut = kelvor::gamedata::EncodeMap(good);
    cut.resize(cut.size() - 1);
    kelvor::test::WriteFile("cut.map", cut);

    ToolRun help = RunTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: kelvor-map FILE.map"), std::string::npos);

    ToolRun ok = RunTool("good.map");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("start: x 300, y 0, z 0, angle 0, sector 0"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("sectors: 2\nwalls: 12\nsprites: 1\n"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("validation: no problems"), std::string::npos) << ok.out;

    ToolRun problems = RunTool("bad.map");
    EXPECT_EQ(problems.status, 1);
    EXPECT_NE(problems.out.find("problem: wall 2: next point 900"), std::string::npos) << problems.out;

    EXPECT_EQ(RunTool("cut.map").status, 2);
    ToolRun directory = RunTool(".");
    EXPECT_EQ(directory.status, 2);
    EXPECT_NE(directory.out.find("not a regular file"), std::string::npos) << directory.out;
    EXPECT_EQ(RunTool("missing.map").status, 2);
    EXPECT_EQ(RunTool("").status, 2);
    // Neither waits for a writer nor reads without end.
    ASSERT_EQ(::mkfifo("pipe.map", 0600), 0);
    for (const char *name : {"pipe.map", "/dev/zero"}) {
        SCOPED_TRACE(name);
        ToolRun r = RunTool(name);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.out.find("not a regular file"), std::string::npos) << r.out;
    }
}

// Damage that spreads over every wall is reported per sector, and walls that
// all cross each other per wall: the report grows with the map, not with the
// product of its tables.
TEST(MapCheck, WidespreadDamageIsReportedLinearly)
{
    // nextPoint w ^ 1 pairs walls 0 and 1, 2 and 3, and so on. Each wall runs between two roughly
    // opposite points around the origin.
    MapFile m = SoundMap();
    m.walls.resize(2000);
    for (size_t w = 0; w < m.walls.size(); ++w) {
        // Spokes through one centre: every wall crosses every other.
        const int32_t angle = static_cast<int32_t>(w);
        m.walls[w].x = (angle % 2 ? 1 : -1) * (1000 + angle);
        m.walls[w].y = (angle % 2 ? 1 : -1) * (3 * angle - 2000);
        m.walls[w].nextPoint = static_cast<int16_t>(w ^ 1);
        m.walls[w].nextWall = m.walls[w].nextSector = -1;
    }
    // 300 sectors all claim walls 0 to 1999. Each sector after the first is reported once for
    // sharing, so 299 in all.
    m.sectors.assign(300, m.sectors[0]);
    for (SectorRecord &s : m.sectors) s.firstWall = 0, s.wallCount = 2000;
    size_t shared = 0, crossings = 0, total = 0;
    // The callback form counts problems by kind without keeping a list.
    kelvor::tools::CheckMap(kelvor::tools::ViewOf(m), [&](const kelvor::tools::Problem &p) {
        shared += p.kind == kelvor::tools::ProblemKind::SharedWalls;
        crossings += p.kind == kelvor::tools::ProblemKind::WallsCross;
        ++total;
    });
    // At most one crossing report per wall, against about two million crossing pairs, keeps the
    // total under 10000.
    EXPECT_EQ(shared, 299u);
    EXPECT_GT(crossings, 0u);
    EXPECT_LE(crossings, 2000u);
    EXPECT_LT(total, 10000u);
}

// Damage repeated over many walls is reported in full by the checker and
// printed as the first few of each kind plus a count.
TEST(MapTool, ManyProblemsArePrintedFirstFewThenCounted)
{
    kelvor::test::ScopedWorkDir dir;
    MapFile m = SoundMap();
    // 201 sprites all name sector 9, which SoundMap's two sectors don't hold, so CheckMap returns
    // 201 problems of one kind.
    for (int i = 0; i < 200; ++i) m.sprites.push_back(m.sprites[0]);
    for (SpriteRecord &s : m.sprites) s.sector = 9;
    ASSERT_TRUE(kelvor::gamedata::WriteMapFile("many.map", m));
    EXPECT_EQ(kelvor::tools::CheckMap(kelvor::tools::ViewOf(m)).size(), 201u);
    ToolRun r = RunTool("many.map");
    EXPECT_EQ(r.status, 1);
    size_t shown = 0;
    for (size_t at = r.out.find("problem: sprite"); at != std::string::npos; at = r.out.find("problem: sprite", at + 1))
        ++shown;
    // The tool prints the first 5 of that kind, then one line with the other 196 and the total of
    // 201.
    EXPECT_EQ(shown, 5u) << r.out;
    EXPECT_NE(r.out.find("problems: 196 more of kind \"sprite sector\" (201 in all)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("validation: 201 problems"), std::string::npos) << r.out;
}

}  // namespace
