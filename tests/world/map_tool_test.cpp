// kelvor-map: the validation report and the program around it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>

#include "map_builder.h"
#include "map_check.h"
#include "test_support.h"

using kelvor::gamedata::MapBuilder;
using kelvor::gamedata::MapFile;

namespace {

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

std::string Joined(const std::vector<std::string> &lines)
{
    std::string all;
    for (const std::string &l : lines) all += l + "\n";
    return all;
}

TEST(MapCheck, SoundMapHasNoProblems) { EXPECT_EQ(Joined(kelvor::tools::CheckMap(SoundMap())), ""); }

TEST(MapCheck, FindsBrokenReferencesLoopsAndDirections)
{
    const struct { const char *name; std::function<void(MapFile &)> spoil; const char *expect; } cases[] = {
        {"next point", [](MapFile &m) { m.walls[2].nextPoint = 900; }, "wall 2: next point 900 is outside"},
        {"next sector", [](MapFile &m) { m.walls[1].nextSector = 7; }, "wall 1: next sector 7 is outside"},
        {"one-way", [](MapFile &m) { m.walls[1].nextWall = -1; }, "disagree"},
        {"next wall back", [](MapFile &m) { m.walls[8].nextWall = 2; m.walls[8].nextSector = 0; }, "does not lead back"},
        {"wall range", [](MapFile &m) { m.sectors[1].wallCount = 40; }, "outside the wall table"},
        {"open loop", [](MapFile &m) { m.walls[3].nextPoint = 2; }, "does not close"},
        {"outer reversed", [](MapFile &m) {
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
    };
    for (const auto &c : cases) {
        MapFile m = SoundMap();
        c.spoil(m);
        std::string report = Joined(kelvor::tools::CheckMap(m));
        EXPECT_NE(report.find(c.expect), std::string::npos) << c.name << ":\n" << report;
    }
}

struct ToolRun {
    int status;
    std::string out;
};

ToolRun RunTool(const std::string &args)
{
    std::string command = std::string(KELVOR_MAP_TOOL) + " " + args + " 2>&1";
    ToolRun r{-1, ""};
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) r.out.append(buffer, n);
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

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
    EXPECT_NE(help.out.find("Usage: kelvor-map FILE.map"), std::string::npos);

    ToolRun ok = RunTool("good.map");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("start: x 300, y 0, z 0, angle 0, sector 0"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("sectors: 2\nwalls: 12\nsprites: 1\n"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("validation: no problems"), std::string::npos) << ok.out;

    ToolRun problems = RunTool("bad.map");
    EXPECT_EQ(problems.status, 1);
    EXPECT_NE(problems.out.find("problem: wall 2: next point 900"), std::string::npos) << problems.out;

    EXPECT_EQ(RunTool("cut.map").status, 2);
    EXPECT_EQ(RunTool("missing.map").status, 2);
    EXPECT_EQ(RunTool("").status, 2);
}

}  // namespace
