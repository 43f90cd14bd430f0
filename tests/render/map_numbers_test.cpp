// The drawing's pure numbers: texture sizes, tile images, distances, sprite
// ordering, wall texture coordinates and the floor texture box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing.h"

namespace {

using namespace kelvor::prism;

// PowerOfTwo rounds up to the next power of two, with 2 as the least result; sizes past 512 give
// 0, as the 513 and 1024 cases show.
TEST(TextureSize, PowerOfTwo)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {64, 64}, {65, 128},
                                                 {200, 256}, {320, 512}, {512, 512}, {513, 0}, {1024, 0}};
    for (const auto &[n, size] : cases) {
        SCOPED_TRACE(std::to_string(n));
        EXPECT_EQ(PowerOfTwo(n), size) << n;
    }
}

// TileImage turns column-major palette indices into RGBA rows, bottom row first, multiplying each
// palette byte by 4 in eight bits and mapping index 255 to all-zero RGBA.
TEST(TileImageTest, BottomRowFirstPaletteTimesFourAndTransparentIndex)
{
    // 2 wide, 3 tall, stored column by column from the top.
    uint8_t pixels[6] = {1, 2, 255, 3, 4, 5};
    TileInfo tile{2, 3, 0, pixels};
    uint8_t palette[768] = {};
    // Palette entries 0 to 5 only; the rest of the table stays zero.
    const uint8_t colours[][3] = {{0, 0, 0}, {63, 1, 2}, {10, 20, 30}, {64, 65, 0}, {5, 5, 5}, {1, 1, 1}};
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c) palette[i * 3 + c] = colours[i][c];

    const std::vector<uint8_t> image = TileImage(tile, palette);
    ASSERT_EQ(image.size(), 2u * 3u * 4u);
    // Start of the RGBA quad for column x of image row `row`, which is two pixels wide.
    auto at = [&](int x, int row) { return &image[(row * 2 + x) * 4]; };
    // The tile's top-left pixel (index 1) lands in the last image row, column 0;
    // 63 x 4 = 252, and 64 x 4 wraps to 0.
    EXPECT_EQ(std::vector<uint8_t>(at(0, 2), at(0, 2) + 4), (std::vector<uint8_t>{252, 4, 8, 255}));
    // Index 3 is {64, 65, 0}: 256 and 260 wrap to 0 and 4.
    EXPECT_EQ(std::vector<uint8_t>(at(1, 2), at(1, 2) + 4), (std::vector<uint8_t>{0, 4, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(at(0, 1), at(0, 1) + 4), (std::vector<uint8_t>{40, 80, 120, 255}));
    // The tile's bottom-left pixel is index 255, so even its alpha is 0.
    EXPECT_EQ(std::vector<uint8_t>(at(0, 0), at(0, 0) + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(at(1, 0), at(1, 0) + 4), (std::vector<uint8_t>{4, 4, 4, 255}));

    std::vector<uint8_t> clear(6, 255);
    TileInfo transparent{2, 3, 0, clear.data()};
    // A tile that is transparent everywhere gives an image of zero bytes only.
    for (uint8_t byte : TileImage(transparent, palette)) EXPECT_EQ(byte, 0);
}

// Distances are cut to whole units rather than rounded, and the case spanning nearly the whole
// int32 range in both axes expects INT32_MAX rather than a wrapped value.
TEST(Distance, WholeUnitsWithoutOverflow)
{
    EXPECT_EQ(MapDistance(0, 0, 3, 4), 5);
    EXPECT_EQ(MapDistance(0, 0, 9999, 0), 9999);
    EXPECT_EQ(MapDistance(0, 0, 7071, 7071), 9999);  // 9999.7
    EXPECT_EQ(MapDistance(-2000000000, 0, 2000000000, 0), INT32_MAX);
    EXPECT_EQ(MapDistance(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), INT32_MAX);
    EXPECT_EQ(MapDistance(0, 0, 2000000000, 2000000000), 2828427124);
}

// Sprites are appended at spriteCount; each record is reset to its defaults so only x, y and flags
// differ between sprites.
struct SpriteMap {
    std::unique_ptr<MapData> map = std::make_unique<MapData>();
    void Add(int32_t x, int32_t y, uint16_t flags = 0)
    {
        SpriteRecord &s = map->sprites[map->spriteCount++];
        s = SpriteRecord{};
        s.x = x;
        s.y = y;
        s.flags = flags;
    }
};

// The viewer stands at the origin and every sprite has y 0, so each sprite's distance is its x;
// Order writes the drawing order as sprite indices, farthest first.
TEST(SpriteOrdering, FarthestFirstAndSameDistanceSecondFirst)
{
    SpriteOrder order;
    order.Allocate();
    std::vector<int16_t> out;
    struct Case {
        const char *name;
        std::vector<std::pair<int32_t, uint16_t>> sprites;  // x (view at origin), flags
        int32_t limit;
        std::vector<int16_t> expected;
    };
    // Ties put the later index first ({2, 1, 0} for 500, 500, 700); flags 0x10 and 0x30 leave a
    // sprite out; a limit of 10000 drops the sprite at 10000 but keeps the one at 9999.
    const Case cases[] = {
        {"500, 500, 700", {{500, 0}, {500, 0}, {700, 0}}, 0, {2, 1, 0}},
        {"both at 900", {{900, 0}, {900, 0}, {100, 0}}, 0, {1, 0, 2}},
        {"aligned sprites left out", {{300, 0x10}, {200, 0}, {100, 0x30}}, 0, {1}},
        {"Close leaves out 10000", {{10000, 0}, {9999, 0}}, 10000, {1}},
        {"four at one distance all kept", {{50, 0}, {50, 0}, {50, 0}, {50, 0}}, 0, {3, 2, 1, 0}},
        {"beyond the last bucket drawn first", {{70000, 0}, {100, 0}, {2000000000, 0}}, 0, {2, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SpriteMap m;
        for (const auto &[x, flags] : c.sprites) m.Add(x, 0, flags);
        // The same `out` vector is reused across cases, so each case's exact match also shows that
        // Order replaces its contents.
        order.Order(*m.map, 0, 0, c.limit, out);
        EXPECT_EQ(out, c.expected) << c.name;
    }

    // Every sprite at the greatest distance: the table has room for all.
    SpriteMap full;
    while (full.map->spriteCount < KELVOR_MAX_SPRITES) full.Add(3000000, 0);
    order.Order(*full.map, 0, 0, 0, out);
    EXPECT_EQ(out.size(), static_cast<size_t>(KELVOR_MAX_SPRITES));

    // Once released, the order yields an empty list even for a full map.
    order.Release();
    order.Order(*full.map, 0, 0, 0, out);
    EXPECT_TRUE(out.empty());
}

// Tile size lookup handed to ComputeWallTexCoords in place of real art.
TileSize Sizes(int32_t tile)
{
    switch (tile) {
    case 1: return {64, 32};
    case 2: return {0, 0};  // no size: must not divide by zero
    default: return {16, 16};
    }
}

TEST(WallCoords, PansRepeatsFlipsAndSteps)
{
    // Wall points are left at their defaults; the expected u values depend only on pan, repeat and
    // tile width.
    auto map = std::make_unique<MapData>();
    map->sectorCount = 2;
    map->wallCount = 8;
    map->sectors[0] = SectorRecord{};
    map->sectors[0].firstWall = 0;
    map->sectors[0].wallCount = 4;
    map->sectors[0].ceilingZ = -1024;  // 64 units above the floor
    map->sectors[0].floorZ = 0;
    map->sectors[1].firstWall = 4;
    map->sectors[1].wallCount = 4;
    map->sectors[1].ceilingZ = -512;
    map->sectors[1].floorZ = -256;
    for (int w = 0; w < 8; ++w) {
        map->walls[w] = WallRecord{};
        map->walls[w].nextWall = map->walls[w].nextSector = -1;
        map->walls[w].tile = 1;
        map->walls[w].repeatX = 8;
        map->walls[w].repeatY = 8;
    }
    WallRecord &plain = map->walls[0];
    // panX 16 over the 64-wide tile gives u0 0.25; repeatX 8 adds one whole tile width, giving u1
    // 1.25.
    plain.panX = 16;
    plain.panY = 40;  // 40 mod 32 = 8
    WallRecord &mirrored = map->walls[1];
    // Flag 8 mirrors the wall, so u runs from 1 back to 0.
    mirrored.flags = 8;
    WallRecord &portal = map->walls[2];
    portal.nextWall = 4;
    portal.nextSector = 1;
    portal.flags = 256;
    WallRecord &halfPortal = map->walls[3];
    halfPortal.nextSector = 1;  // nextWall stays -1: one-sided
    map->walls[5].tile = 2;

    // Room for KELVOR_MAX_WALLS entries, indexed by wall number.
    std::vector<WallTexCoords> tc(KELVOR_MAX_WALLS);
    ComputeWallTexCoords(*map, Sizes, tc.data());
    EXPECT_FLOAT_EQ(tc[0].u0, 0.25f);
    EXPECT_FLOAT_EQ(tc[0].u1, 1.25f);
    EXPECT_FLOAT_EQ(tc[0].vMainTop, 8.0f);
    EXPECT_FLOAT_EQ(tc[0].vMainBottom, 8.0f - 2.0f);  // -64 / 32
    EXPECT_FLOAT_EQ(tc[1].u0, 1.0f);
    EXPECT_FLOAT_EQ(tc[1].u1, 0.0f);
    // Upper step: (-1024 - -512) / 16 = -32 units; lower: (-256 - 0) / 16 = -16.
    EXPECT_FLOAT_EQ(tc[2].vUpperTop, -1.0f);
    EXPECT_FLOAT_EQ(tc[2].vUpperBottom, 0.0f);
    EXPECT_FLOAT_EQ(tc[2].vLowerTop, -0.5f);
    EXPECT_FLOAT_EQ(tc[2].vLowerBottom, 0.0f);
    EXPECT_FLOAT_EQ(tc[2].vMainTop, 0.0f);  // never exchanged
    // A wall with nextSector but no nextWall gets no upper step.
    EXPECT_FLOAT_EQ(tc[3].vUpperTop, 0.0f);
    EXPECT_FLOAT_EQ(tc[3].vUpperBottom, 0.0f);
    // Tile 2 has zero size; its coordinates must still be finite numbers.
    EXPECT_TRUE(std::isfinite(tc[5].u1));
    EXPECT_TRUE(std::isfinite(tc[5].vMainBottom));

    // Two-sided needs a nextWall and a nextSector below sectorCount.
    EXPECT_TRUE(WallIsTwoSided(*map, portal));
    EXPECT_FALSE(WallIsTwoSided(*map, halfPortal));
    portal.nextSector = 5;  // beyond sectorCount
    EXPECT_FALSE(WallIsTwoSided(*map, portal));
}

// An outer loop of four walls and an inner square loop, in one sector of eight walls.
TEST(SurfaceBoxTest, FollowsTheFirstLoopAndChecksWalls)
{
    auto map = std::make_unique<MapData>();
    map->sectorCount = 1;
    map->sectors[0].firstWall = 0;
    map->sectors[0].wallCount = 8;
    const int32_t points[8][2] = {{-100, -50}, {300, -50}, {300, 200}, {-100, 200},
                                  {0, 0},      {10, 0},    {10, 10},   {0, 10}};
    for (int w = 0; w < 8; ++w) {
        map->walls[w].x = points[w][0];
        map->walls[w].y = points[w][1];
        // Each fourth wall links back to its loop's first, closing both loops.
        map->walls[w].nextPoint = static_cast<int16_t>(w % 4 == 3 ? w - 3 : w + 1);
    }
    // The box spans the outer loop's extremes.
    const SurfaceBox box = SectorSurfaceBox(*map, 0);
    EXPECT_EQ(box.minX, -100);
    EXPECT_EQ(box.minY, -50);
    EXPECT_EQ(box.maxX, 300);
    EXPECT_EQ(box.maxY, 200);
    EXPECT_TRUE(SectorWallsValid(*map, 0));

    // A negative link, a first wall of 8190 and one of -1 each fail the check.
    map->walls[6].nextPoint = -5;
    EXPECT_FALSE(SectorWallsValid(*map, 0));
    map->walls[6].nextPoint = 7;
    map->sectors[0].firstWall = 8190;
    EXPECT_FALSE(SectorWallsValid(*map, 0));
    map->sectors[0].firstWall = -1;
    EXPECT_FALSE(SectorWallsValid(*map, 0));
}

}  // namespace
