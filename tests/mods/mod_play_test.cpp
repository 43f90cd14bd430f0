// From a starter mod to playing it: kelvor-mod new, one tile replaced by an
// imported image, a map added, the archive built, and the map played by
// tarvik from the folder and from the archive, headless and with prism on
// the off-screen video driver, whose screenshot shows the new tile's colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata.h"
#include "image.h"
#include "map_builder.h"
#include "run_command.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kelvor::test::CommandRun;
using kelvor::test::RunCommand;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The greenest colour of a GIMP palette: green well above red and blue.
bool GreenOf(const fs::path &gpl, Rgb *found)
{
    std::ifstream in(gpl);
    std::string line;
    int best = 0;
    while (std::getline(in, line)) {
        Rgb c;
        if (std::sscanf(line.c_str(), "%d %d %d", &c.r, &c.g, &c.b) != 3) continue;
        int margin = c.g - std::max(c.r, c.b);
        if (margin > best) best = margin, *found = c;
    }
    return best > 80;
}

// Pixels of an uncompressed 24- or 32-bit TGA whose hue is green (green at
// least 60 above red and blue), so that shading by distance still counts.
int GreenPixels(const fs::path &tga, int *total)
{
    std::vector<uint8_t> d = kelvor::test::ReadFile(tga);
    *total = 0;
    if (d.size() < 18 || d[2] != 2) return -1;
    const int width = d[12] | d[13] << 8, height = d[14] | d[15] << 8, bytes = d[16] / 8;
    const size_t start = 18 + d[0];
    if (bytes < 3 || d.size() < start + static_cast<size_t>(width) * height * bytes) return -1;
    *total = width * height;
    int green = 0;
    for (int i = 0; i < width * height; ++i) {
        const uint8_t *p = &d[start + static_cast<size_t>(i) * bytes];  // blue, green, red
        if (p[1] > p[2] + 60 && p[1] > p[0] + 60) ++green;
    }
    return green;
}

// A room whose walls are all tile 0; the player starts a little way from the
// north wall, facing it.
kelvor::gamedata::Bytes SmallRoom()
{
    kelvor::gamedata::MapBuilder b;
    int16_t room = static_cast<int16_t>(b.AddRoom(0, 0, 2048, 2048, -1024, 0));
    b.Sector(room).floorTile = 1;
    b.Sector(room).ceilingTile = 2;
    for (int32_t w = 0; w < b.WallCount(); ++w) b.Wall(w).tile = 0, b.Wall(w).repeatX = b.Wall(w).repeatY = 8;
    b.SetStart(1024, 1536, -512, 1536, room);
    return kelvor::gamedata::EncodeMap(b.ToFile());
}

std::string Quote(const fs::path &path) { return "'" + path.string() + "'"; }

class ModPlayTest : public ::testing::Test {
protected:
    CommandRun Run(const std::string &command) { return RunCommand(command + " 2>&1"); }

    // tarvik with prism on the off-screen driver, the autopilot on game time.
    CommandRun Shot(const std::string &arguments, const fs::path &tga)
    {
        return Run("SDL_VIDEODRIVER=offscreen " TARVIK " --autopilot --virtual-clock --frames 60 --screenshot " +
                   Quote(tga) + " " + arguments);
    }

    kelvor::test::ScopedWorkDir work_;
};

TEST_F(ModPlayTest, AStarterModWithItsOwnTileAndMapPlaysFromItsFolderAndItsArchive)
{
    CommandRun made = Run(KELVOR_MOD " new mymod");
    ASSERT_EQ(made.status, 0) << made.output;
    Rgb green;
    ASSERT_TRUE(GreenOf("mymod/source/palette.gpl", &green));
    kelvor::tools::art::Image image = kelvor::tools::art::BlankImage(64, 64);
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        image.rgba[i] = static_cast<uint8_t>(green.r), image.rgba[i + 1] = static_cast<uint8_t>(green.g),
        image.rgba[i + 2] = static_cast<uint8_t>(green.b), image.rgba[i + 3] = 255;
    kelvor::test::WriteFile("green.png", kelvor::tools::art::EncodePng(image));
    CommandRun imported = Run(KELVOR_ART " import --palette mymod/source/palette.gpl --output mymod/TILES000.ART "
                                         "--update --first 0 green.png");
    ASSERT_EQ(imported.status, 0) << imported.output;
    kelvor::test::WriteFile("mymod/ROOM2.MAP", SmallRoom());
    CommandRun built = Run(KELVOR_MOD " build mymod");
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(built.output, "mymod.grp: 4 files (GAME.CON, MYLEVEL.MAP, ROOM2.MAP, TILES000.ART)\n");

    // The game's own wall tile has no green: the colour comes from the mod.
    int total = 0;
    CommandRun plain = Shot("--map mymod/ROOM2.MAP", "plain.tga");
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(GreenPixels("plain.tga", &total), 0);
    ASSERT_GT(total, 0);

    for (const char *mod : {"mymod", "mymod.grp"}) {
        SCOPED_TRACE(mod);
        CommandRun headless = Run(TARVIK " --mod " + std::string(mod) + " --map ROOM2.MAP --headless --frames 60");
        EXPECT_EQ(headless.status, 0) << headless.output;
        EXPECT_NE(headless.output.find("Scripts compiled with 0 error(s): 1 actor(s), 1 state(s), 1 level(s)."),
                  std::string::npos)
            << headless.output;
        EXPECT_NE(headless.output.find("Entering ROOM2.MAP."), std::string::npos) << headless.output;
        EXPECT_NE(headless.output.find("Ran 60 frames"), std::string::npos) << headless.output;

        const std::string tga = std::string(mod) + ".tga";
        CommandRun shown = Shot("--mod " + std::string(mod) + " --map ROOM2.MAP", tga);
        ASSERT_EQ(shown.status, 0) << shown.output;
        // The walls fill much of the view at the end of the walk.
        EXPECT_GT(GreenPixels(tga, &total), total / 10);
    }

    // play: the archive built again, then tarvik on it; the mod's own level
    // is the script's first.
    CommandRun played = Run(KELVOR_MOD " play mymod -- --headless --frames 30");
    EXPECT_EQ(played.status, 0) << played.output;
    EXPECT_NE(played.output.find("mymod.grp: 4 files"), std::string::npos) << played.output;
    EXPECT_NE(played.output.find("Entering MYLEVEL.MAP."), std::string::npos) << played.output;
    CommandRun onMap = Run(KELVOR_MOD " play mymod --map ROOM2.MAP -- --headless --frames 30");
    EXPECT_EQ(onMap.status, 0) << onMap.output;
    EXPECT_NE(onMap.output.find("Entering ROOM2.MAP."), std::string::npos) << onMap.output;
}

}  // namespace
