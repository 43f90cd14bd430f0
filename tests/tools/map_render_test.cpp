// kelvor-map render: the plan picture of a small map at known pixels.
#include <gtest/gtest.h>

#include "art_writer.h"
#include "gamedata.h"
#include "image.h"
#include "map_builder.h"
#include "map_render.h"
#include "test_support.h"
#include "tool_run.h"

using namespace kelvor::tools::map;
using kelvor::tools::art::Image;
using kelvor::gamedata::MapBuilder;
using kelvor::test::ReadFile;
using kelvor::test::ScopedWorkDir;
using kelvor::test::ToolResult;

namespace {

// Calls RunRender through RunTool directly rather than starting a built binary.
ToolResult Render(const std::vector<std::string> &args) { return kelvor::test::RunTool(RunRender, args); }

// Two rooms side by side, 1024 units square, sharing the wall at x = 1024.
// Room 0 (floor 100, tile 0) has a pillar from 128 to 384; room 1 (floor 0,
// tile 1) is higher. A facing sprite stands at (512, 512), a floor sprite at
// (1800, 200), the start at (200, 800).
kelvor::gamedata::MapFile TwoRooms()
{
    // AddRoom's last two arguments are -200 and the floor height; AddInnerLoop's four corners cut
    // the pillar out of room 0.
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, -200, 100);
    b.AddInnerLoop({{128, 128}, {128, 384}, {384, 384}, {384, 128}});
    // AddRoom returns the new sector's index, used to set its floor tile.
    int32_t high = b.AddRoom(1024, 0, 2048, 1024, -200, 0);
    b.Sector(high).floorTile = 1;
    b.LinkSharedWalls();
    b.AddSprite(512, 512, 0, 0);
    // Flags 32 are what the cases below expect to draw as a floor sprite, outlined in
    // kFloorSprite.
    b.Sprite(b.AddSprite(1800, 200, 0, 1)).flags = 32;
    b.SetStart(200, 800, 0, 0, 0);
    return b.ToFile();
}

Rgb PixelAt(const Image &picture, int x, int y)
{
    // At points at the pixel's first byte; the next two bytes are its green and blue.
    const uint8_t *p = picture.At(x, y);
    return {p[0], p[1], p[2]};
}

Image Decode(const std::string &path)
{
    Image picture;
    std::string reason;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // on failure the returned picture is empty.
    EXPECT_TRUE(kelvor::tools::art::DecodeImage(ReadFile(path), &picture, &reason)) << reason;
    return picture;
}

// Pixel of map point (x, y) at 16 map units a pixel.
int P(int mapUnits) { return kMargin + mapUnits / 16; }

}  // namespace

TEST(MapRender, KnownMapAtKnownPixels)
{
    ScopedWorkDir dir;
    ASSERT_TRUE(kelvor::gamedata::WriteMapFile("ROOMS.MAP", TwoRooms()));
    ToolResult result = Render({"ROOMS.MAP", "--output", "plan.png", "--scale", "16"});
    ASSERT_EQ(result.status, 0) << result.err;
    Image plan = Decode("plan.png");
    // 2048 units at 16 a pixel are 128 pixels, plus 1 so that both edges get a pixel, plus a
    // margin on each side.
    ASSERT_EQ(plan.width, 2048 / 16 + 1 + 2 * kMargin);
    // The height also includes the band under the map that holds the scale bar.
    ASSERT_EQ(plan.height, 1024 / 16 + 1 + 2 * kMargin + kScaleBand);

    // The two ends of a 0..1600 height range: the floor-100 room is expected in `low` and the
    // floor-0 room in `high`.
    const Rgb low = HeightColour(1600, 0, 1600), high = HeightColour(0, 0, 1600);
    struct Case {
        const char *name;
        int x, y;
        Rgb expected;
    } cases[] = {
        {"outside the map", 2, 2, kBackground},
        {"inside the pillar", P(256), P(256), kBackground},
        {"lower room's floor", P(640), P(256), low},
        {"higher room's floor", P(1536), P(640), high},
        {"shared wall", P(1024), P(640), kTwoSidedWall},
        {"outer wall", P(640), P(0), kOneSidedWall},
        {"pillar wall", P(128), P(256), kOneSidedWall},
        {"facing sprite", P(512) + 1, P(512) - 1, kFaceSprite},
        {"floor sprite's outline", P(1800) - 2, P(200), kFloorSprite},
        {"floor sprite's middle", P(1800), P(200), high},
        {"start", P(200), P(800), kStart},
        {"scale bar (1024 units, 64 pixels)", kMargin + 60, plan.height - 13, kOneSidedWall},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PixelAt(plan, c.x, c.y), c.expected);
    }
    // The bar is 1024 / 16 = 64 pixels long, so the pixel at 60 lies on it and the pixel at 70
    // lies past its end.
    EXPECT_NE(PixelAt(plan, kMargin + 70, plan.height - 13), kOneSidedWall);
    EXPECT_GT(high[2], low[2]) << "higher floors are brighter";
}

TEST(MapRender, FloorTileColoursAndSectorNumbers)
{
    ScopedWorkDir dir;
    ASSERT_TRUE(kelvor::gamedata::WriteMapFile("ROOMS.MAP", TwoRooms()));
    std::vector<uint8_t> rgb = kelvor::gamedata::TestPaletteRgb();
    // Tile 0 all index 3; tile 1 half index 10, half 20, with transparent pixels.
    kelvor::gamedata::ArtTile flat{2, 2, 0, {3, 3, 3, 3}}, mixed{2, 3, 0, {10, 255, 20, 255, 10, 20}};
    kelvor::gamedata::WriteFile("GAME.GRP", kelvor::gamedata::WriteGrp({{"PALETTE.DAT", kelvor::gamedata::WritePalette(rgb)},
                                                              {"TILES000.ART", kelvor::gamedata::WriteArt(0, {flat, mixed})}}));
    ToolResult result = Render({"ROOMS.MAP", "--output", "plan.png", "--scale", "16", "--grp", "GAME.GRP", "--numbers"});
    ASSERT_EQ(result.status, 0) << result.err;
    Image plan = Decode("plan.png");
    // Palette components are scaled by 4, from the 6-bit VGA range to 8 bits.
    auto colour = [&](int index, int c) { return rgb[3 * index + c] * 4; };
    EXPECT_EQ(PixelAt(plan, P(640), P(256)),
              (Rgb{uint8_t(colour(3, 0)), uint8_t(colour(3, 1)), uint8_t(colour(3, 2))}));
    // Tile 1's colour is the mean of indexes 10 and 20 rounded half up, so its transparent pixels
    // count for nothing; e.g. components 40 and 101 give (40 + 101 + 1) / 2 = 71.
    EXPECT_EQ(PixelAt(plan, P(1536), P(640)),
              (Rgb{uint8_t((colour(10, 0) + colour(20, 0) + 1) / 2), uint8_t((colour(10, 1) + colour(20, 1) + 1) / 2),
                   uint8_t((colour(10, 2) + colour(20, 2) + 1) / 2)}));

    // Sector 1's number sits at its centre (1536, 512).
    auto whiteNear = [](const Image &picture, int x, int y) {
        // Counts pure white pixels in the 13 × 13 square around the point.
        int count = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) count += PixelAt(picture, x + dx, y + dy) == Rgb{255, 255, 255};
        return count;
    };
    // With --numbers, white appears at sector 1's centre; without it, bare.png has none there.
    EXPECT_GT(whiteNear(plan, P(1536), P(512)), 0);
    ASSERT_EQ(Render({"ROOMS.MAP", "--output", "bare.png", "--scale", "16"}).status, 0);
    EXPECT_EQ(whiteNear(Decode("bare.png"), P(1536), P(512)), 0);
}

TEST(MapRender, DefaultScaleFitsAndBadInputIsRefused)
{
    ScopedWorkDir dir;
    ASSERT_TRUE(kelvor::gamedata::WriteMapFile("ROOMS.MAP", TwoRooms()));
    ASSERT_EQ(Render({"ROOMS.MAP", "--output", "fit.png"}).status, 0);
    // Without --scale the width is 2048 / 2 + 1 + 2 × kMargin, so the scale chosen for this map is
    // 2 units a pixel.
    EXPECT_EQ(Decode("fit.png").width, 2048 / 2 + 1 + 2 * kMargin);

    std::vector<uint8_t> map = ReadFile("ROOMS.MAP");
    // The map without its last 10 bytes.
    kelvor::test::WriteFile("CUT.MAP", std::vector<uint8_t>(map.begin(), map.end() - 10));
    kelvor::test::WriteFile("BAD.GRP", std::string("not an archive"));
    const std::vector<uint8_t> previous = {'o', 'l', 'd'};
    // Each case gets --output out.png appended and is checked for its message, with out.png
    // expected to keep its previous contents.
    const kelvor::test::RefusedRun cases[] = {
        {"truncated map", {"CUT.MAP"}, "'CUT.MAP' is shorter than its counts require"},
        {"picture too large", {"ROOMS.MAP", "--scale", "0"}, "usage: kelvor-map"},
        {"not an archive", {"ROOMS.MAP", "--grp", "BAD.GRP"}, "'BAD.GRP' is not a GRP archive"},
        {"missing map", {"NONE.MAP"}, "'NONE.MAP': No such file"},
    };
    for (const kelvor::test::RefusedRun &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--output", "out.png"});
        kelvor::test::ExpectRefusedKeeping(Render, args, c.message, "out.png", previous);
    }

    kelvor::gamedata::MapFile wide = TwoRooms();
    // Moving one wall to x = -200000 makes the map 202,048 units wide, far beyond 8192 pixels at
    // the 4 passed as the first PlanOptions field.
    wide.walls[0].x = -200000;
    kelvor::tools::art::Image picture;
    int scale = 0;
    std::string reason;
    // RenderPlan is called directly here, without the command line, so the size check is tested on
    // its own.
    EXPECT_FALSE(RenderPlan(wide, PlanOptions{4, false, {}}, &picture, &scale, &reason));
    EXPECT_NE(reason.find("more than 8192 a side"), std::string::npos) << reason;
}
