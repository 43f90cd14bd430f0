// prism drawing through the engine: tiles and palette loaded by the engine's
// tile art from files the test writes, a map from the map builder handed over
// with KELVOR_GFX_SetMap, heights and the current sector from the engine's
// geometry, frames drawn by the render thread and read back from screenshots
// taken with KELVOR_GFX_TakeScreenShot.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "art_writer.h"
#include "frame_colours.h"
#include "kelvor.h"
#include "map_builder.h"
#include "model_writer.h"
#include "tables_writer.h"
#include "test_support.h"

namespace {

using kelvor::test::ReadFile;
using kelvor::test::WriteFile;
namespace fs = std::filesystem;

using namespace render_test;

// Tile numbers.
enum : int16_t { tWall = 1, tFloor = 2, tCeiling = 3, tSky = 4, tSpriteA = 5, tSpriteB = 6, tPanel = 7,
                 tHalfClear = 8, tModel = 9 };

struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> tga;
    // Red, green, blue at (x, y) from the top-left; the file's rows go up.
    Rgb At(int x, int y) const
    {
        const uint8_t *p = &tga[18 + (static_cast<size_t>(height - 1 - y) * width + x) * 4];
        return {p[2], p[1], p[0]};
    }
};

kelvor::gamedata::ArtTile Solid(uint16_t w, uint16_t h, uint8_t index)
{
    kelvor::gamedata::ArtTile tile;
    tile.width = w;
    tile.height = h;
    tile.pixels.assign(static_cast<size_t>(w) * h, index);
    return tile;
}

class EngineFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("KELVOR_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);  // defaults: 320 by 240, "Full"
        std::vector<uint8_t> palette(768, 0);
        for (size_t i = 0; i < std::size(kColours); ++i) std::memcpy(&palette[i * 3], kColours[i], 3);
        WriteFile("PALETTE.DAT", kelvor::gamedata::WritePalette(palette));
        WriteFile("TABLES.DAT", kelvor::gamedata::WriteTables());
        std::vector<kelvor::gamedata::ArtTile> tiles = {Solid(8, 8, 0),       Solid(64, 64, kWall),  Solid(64, 64, kFloor),
                                                   Solid(64, 64, kCeiling), Solid(64, 64, kSky), Solid(64, 64, kSpriteA),
                                                   Solid(64, 64, kSpriteB), Solid(16, 16, kPanel), Solid(64, 64, kSpriteA),
                                                   Solid(16, 16, kPanel)};
        // Left half of tile 8's columns transparent.
        std::fill_n(tiles[tHalfClear].pixels.begin(), 32 * 64, 255);
        WriteFile("TILES000.ART", kelvor::gamedata::WriteArt(0, tiles));
        ASSERT_EQ(KELVOR_ART_Initialize(), 1) << KELVOR_CONSOLE_GetLogText();
        ASSERT_NE(KELVOR_GFX_Initialize(KELVOR_PRISM), 0);
        KELVOR_ANIMATE_Initialize();
    }
    void TearDown() override { KELVOR_GFX_Destroy(); }

    // A 4000-unit square room, 2000 units from floor to ceiling, with a
    // 400-unit pillar in the middle whose walls lead to a sector of the same
    // heights that draws nothing (parallax floor and ceiling).
    void SetMap()
    {
        kelvor::gamedata::MapBuilder b;
        const int32_t room = b.AddRoom(-2000, -2000, 2000, 2000, -1000, 1000);
        b.AddInnerLoop({{-200, -200}, {-200, 200}, {200, 200}, {200, -200}});
        const int32_t pillar = b.AddRoom(-200, -200, 200, 200, -1000, 1000);
        b.LinkSharedWalls();
        for (int32_t w = 0; w < b.WallCount(); ++w) {
            b.Wall(w).tile = tWall;
            b.Wall(w).repeatX = b.Wall(w).repeatY = 8;
        }
        for (int32_t s : {room, pillar}) {
            b.Sector(s).floorTile = tFloor;
            b.Sector(s).ceilingTile = tCeiling;
        }
        b.Sector(pillar).floorFlags = b.Sector(pillar).ceilingFlags = 1;
        std::unique_ptr<MapData> map = b.Build();
        ASSERT_EQ(KELVOR_GFX_SetMap(map.get()), 1);
        KELVOR_ANIMATE_Initialize();
        live_ = KELVOR_GFX_GetMapAddress();
        ASSERT_NE(live_, nullptr);
    }

    SpriteRecord &AddSprite(int32_t x, int32_t y, int32_t z, int16_t tile)
    {
        return AppendSprite(*live_, x, y, z, tile);
    }

    // A frame drawn with everything set so far, as a screenshot.
    Shot Take()
    {
        // Each request is served at the start of a pass: between two of them
        // at least one whole frame is drawn.
        KELVOR_GFX_TakeScreenShot("warm-up.tga");
        KELVOR_GFX_TakeScreenShot("warm-up.tga");
        KELVOR_GFX_TakeScreenShot("shot.tga");
        Shot shot;
        shot.tga = ReadFile("shot.tga");
        EXPECT_GE(shot.tga.size(), 18u);
        if (shot.tga.size() < 18) return shot;
        shot.width = shot.tga[12] | shot.tga[13] << 8;
        shot.height = shot.tga[14] | shot.tga[15] << 8;
        EXPECT_EQ(shot.tga.size(), 18u + static_cast<size_t>(shot.width) * shot.height * 4);
        return shot;
    }

    kelvor::test::ScopedWorkDir dir_;
    MapData *live_ = nullptr;
};

TEST_F(EngineFrames, WorldSurfacesWallsSkyAndSprites)
{
    SetMap();
    KELVOR_GFX_SetStatus(GFX_VIEW);
    const Rgb wall = Colour(kWall);
    struct Case {
        const char *name;
        std::function<void(MapData &)> change;
        int32_t pitch;
        int32_t viewX;  // 0 stands over the pillar's hole, 1000 beside it
        std::vector<std::pair<std::array<int, 2>, Rgb>> checks;
    };
    auto shadeWalls = [](MapData &m, int8_t shade, uint8_t palette) {
        for (int w = 0; w < 4; ++w) {
            m.walls[w].shade = shade;
            m.walls[w].palette = palette;
        }
    };
    const Case cases[] = {
        {"wall ahead in its tile's colour", [&](MapData &m) { shadeWalls(m, 0, 0); }, 0, 0, {{{160, 120}, wall}}},
        {"shade 14 is half as bright", [&](MapData &m) { shadeWalls(m, 14, 0); }, 0, 0,
         {{{160, 120}, Colour(kWall, 0.5f)}}},
        {"palette 21 is red", [&](MapData &m) { shadeWalls(m, 0, 21); }, 0, 0, {{{160, 120}, {wall[0], 0, 0}}}},
        {"the pillar's loop is a hole in the floor", [&](MapData &m) { shadeWalls(m, 0, 0); }, 90, 0,
         {{{160, 120}, {0, 0, 0}}, {{10, 10}, Colour(kFloor)}}},
        {"a plain ceiling overhead", [](MapData &) {}, -80, 1000, {{{160, 120}, Colour(kCeiling)}}},
        {"the sky under a parallax ceiling",
         [](MapData &m) {
             m.sectors[0].ceilingFlags = 1;
             m.sectors[0].ceilingTile = tSky;
             KELVOR_ANIMATE_ChangeCurrentSector(0);
         },
         -80, 1000, {{{160, 120}, Colour(kSky)}, {{10, 10}, Colour(kSky)}}},
        {"the nearer of two facing sprites in front, index 255 see-through",
         [this](MapData &) {
             AddSprite(0, -1000, 300, tHalfClear);  // listed first, drawn last
             AddSprite(0, -1400, 300, tSpriteB);
         },
         0, 0, {{{130, 120}, Colour(kSpriteB)}, {{190, 120}, Colour(kSpriteA)}, {{20, 120}, wall}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The host's writes to the live map, under the map lock.
        KELVOR_GFX_LockMap();
        c.change(*live_);
        KELVOR_GFX_UnlockMap();
        KELVOR_GFX_Update(c.viewX, 0, 0, c.pitch, kAhead);
        const Shot shot = Take();
        ASSERT_EQ(shot.width, 320) << c.name;
        for (const auto &[at, colour] : c.checks)
            EXPECT_TRUE(Near(shot.At(at[0], at[1]), colour)) << c.name << " at " << at[0] << "," << at[1];
    }
}

// The host moves a sprite, a door-like floor and the wall shades under the
// map lock while the render thread draws from its per-pass copies; the last
// state written is the one drawn. Under the thread sanitizer this is the
// race check of the live map.
TEST_F(EngineFrames, HostWritesUnderTheMapLockWhileFramesAreDrawn)
{
    SetMap();
    KELVOR_GFX_SetStatus(GFX_VIEW);
    KELVOR_GFX_LockMap();
    AddSprite(0, -1000, 300, tSpriteB);
    KELVOR_GFX_UnlockMap();
    for (int32_t i = 0; i < 200; ++i) {
        KELVOR_GFX_LockMap();
        live_->sprites[0].x = (i % 40) * 20;
        live_->sectors[0].floorZ = 1000 - (i % 50) * 4;
        for (int w = 0; w < 4; ++w) live_->walls[w].shade = static_cast<int8_t>(i % 20);
        KELVOR_GFX_UnlockMap();
        KELVOR_GFX_Update(0, 0, 0, 0, kAhead);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    KELVOR_GFX_LockMap();
    live_->spriteCount = 0;
    live_->sectors[0].floorZ = 1000;
    for (int w = 0; w < 4; ++w) live_->walls[w].shade = 0;
    KELVOR_GFX_UnlockMap();
    const Shot shot = Take();
    ASSERT_EQ(shot.width, 320);
    EXPECT_TRUE(Near(shot.At(160, 120), Colour(kWall)));
}

TEST_F(EngineFrames, OverlayListsAndModels)
{
    SetMap();
    // A green cube model for tile 9, with its skin in the models directory.
    fs::create_directories("MODELS");
    WriteFile("MODELS/green.tga", kelvor::gamedata::WriteTga(2, 2, {0, 200, 0, 0, 200, 0, 0, 200, 0, 0, 200, 0}));
    kelvor::gamedata::Md3SurfaceData cube;
    cube.shaderPath = "models/cube/green.tga";
    for (int i = 0; i < 8; ++i)
        cube.vertices.push_back({static_cast<int16_t>(i & 1 ? 3000 : -3000), static_cast<int16_t>(i & 2 ? 3000 : -3000),
                                 static_cast<int16_t>(i & 4 ? 3000 : -3000)});
    cube.texCoords.assign(8, {0.5f, 0.5f});
    cube.triangles = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                      {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};
    kelvor::gamedata::Md3Data desc;
    desc.surfaces = {cube};
    WriteFile("cube.md3", kelvor::gamedata::WriteMd3(desc));
    KELVOR_GFX_SetMeshForTile(tModel, "cube.md3", 1.0f / 6);

    auto list = std::make_unique<DisplayList>();
    struct Case {
        const char *name;
        int32_t status;
        std::function<void(DisplayList &)> build;
        std::vector<std::pair<std::array<int, 2>, Rgb>> checks;
    };
    auto entry = [](DisplayList &l, int32_t kind) -> DisplayListEntry & {
        DisplayListEntry &e = l.entries[l.count++];
        e = DisplayListEntry{};
        e.kind = kind;
        return e;
    };
    auto fill = [&](DisplayList &l, uint32_t rgbaBytes) { std::memcpy(&entry(l, DL_FILL).data[0], &rgbaBytes, 4); };
    const Rgb panel = Colour(kPanel);
    const Case cases[] = {
        {"a tile at 0,0 of a 320 by 200 list is at the top-left", GFX_LIST_FRONT,
         [&](DisplayList &l) { KELVOR_GFX_AddTileToDisplayList(tPanel, 0, 0, &l, -1); },
         {{{2, 2}, panel}, {{14, 17}, panel}, {{2, 24}, {0, 0, 0}}, {{24, 2}, {0, 0, 0}}}},
        {"a fill with alpha 128 halves the brightness", GFX_LIST_FRONT,
         [&](DisplayList &l) {
             fill(l, 0xFFFFFFFFu);
             fill(l, 0x80000000u);  // bytes 0, 0, 0, 128
         },
         {{{160, 120}, {127, 127, 127}}}},
        {"a tile with a model draws the model in the overlay", GFX_LIST_FRONT,
         [&](DisplayList &l) { KELVOR_GFX_AddTileToDisplayList(tModel, 0, 0, &l, -1); },
         {{{315, 188}, {0, 200, 0}}, {{2, 2}, {0, 0, 0}}}},
        {"a sprite with a model draws the model", GFX_VIEW,
         [this](DisplayList &) {
             live_->spriteCount = 0;
             AddSprite(0, -1800, 0, tModel);
         },
         {{{160, 120}, {0, 200, 0}}, {{20, 120}, Colour(kWall)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(list.get(), 0, sizeof(DisplayList));
        list->width = 320;
        list->height = 200;
        KELVOR_GFX_LockMap();  // one case moves the live map's sprites
        c.build(*list);
        KELVOR_GFX_UnlockMap();
        KELVOR_GFX_SetDisplayList(2, list.get());
        KELVOR_GFX_Update(0, 0, 0, 0, kAhead);
        KELVOR_GFX_SetStatus(c.status);
        const Shot shot = Take();
        ASSERT_EQ(shot.width, 320) << c.name;
        for (const auto &[at, colour] : c.checks)
            EXPECT_TRUE(Near(shot.At(at[0], at[1]), colour)) << c.name << " at " << at[0] << "," << at[1];
    }
}

}  // namespace
