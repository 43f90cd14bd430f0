// The geometry through the public path: the map loaded from a file, handed to
// the headless renderer, and read back from its working copy after
// KELVOR_ANIMATE_Initialize.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gamedata.h"
#include "kelvor.h"
#include "map_builder.h"
#include "test_support.h"

using kelvor::gamedata::MapBuilder;

namespace {

class PublicPathTest : public ::testing::Test {
protected:
    void SetUp() override { KELVOR_CONSOLE_Clear(); }
    void TearDown() override
    {
        KELVOR_GFX_Destroy();
        KELVOR_ANIMATE_Initialize();  // forget the renderer's map
    }
    std::string Log() const { return KELVOR_CONSOLE_GetLogText(); }

    // Two linked rooms, a tagged neighbour and a blocking sprite in room 1.
    MapData *LoadLevel()
    {
        kelvor::test::WriteFile("TABLES.DAT", kelvor::gamedata::WriteTables(100));
        MapBuilder b;
        b.AddRoom(0, 0, 1024, 1024, 0, 100);
        b.AddRoom(1024, 0, 2048, 1024, 0, 100);
        b.LinkSharedWalls();
        b.Sector(1).lowTag = 12;
        int32_t s = b.AddSprite(1600, 512, 100, 1);
        b.Sprite(s).flags = 1;
        b.Sprite(s).clipDistance = 16;
        b.SetStart(512, 512, 50, 0, 0);
        EXPECT_TRUE(kelvor::gamedata::WriteMapFile("level.map", b.ToFile()));
        host_ = std::make_unique<MapData>();
        EXPECT_TRUE(kelvor::test::StartOnMap(KELVOR_HEADLESS_RENDERER, "level.map", host_.get()));
        return KELVOR_GFX_GetMapAddress();
    }

    kelvor::test::ScopedWorkDir dir_;
    std::unique_ptr<MapData> host_;
};

TEST_F(PublicPathTest, WithoutRendererOrTablesEverythingIsNothing)
{
    KELVOR_ANIMATE_Initialize();
    EXPECT_NE(Log().find("Couldn't load 'TABLES.DAT'.\r\n"), std::string::npos) << Log();
    int32_t sector = 0;
    KELVOR_ANIMATE_UpdateSector(10, 10, &sector);
    EXPECT_EQ(sector, -1);
    EXPECT_EQ(KELVOR_ANIMATE_GetFloorHeight(0, 10, 10), 0);
    EXPECT_EQ(KELVOR_ANIMATE_GetValueFromSinTable(512), 0);
    EXPECT_EQ(KELVOR_ANIMATE_CanSee(0, 0, 0, 0, 5, 5, 0, 0), 0);

    kelvor::test::WriteFile("TABLES.DAT", std::vector<uint8_t>(4095, 1));
    KELVOR_ANIMATE_Initialize();
    EXPECT_NE(Log().find("'TABLES.DAT' is too short for the sine table.\r\n"), std::string::npos) << Log();
    EXPECT_EQ(KELVOR_ANIMATE_GetValueFromSinTable(512), 0);
}

TEST_F(PublicPathTest, QueriesReadTheRenderersWorkingMap)
{
    MapData *live = LoadLevel();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(KELVOR_ANIMATE_GetValueFromSinTable(512), 16384);
    EXPECT_EQ(KELVOR_ANIMATE_GetValueFromSinTable(256), 11585);

    int32_t sector = 0;
    KELVOR_ANIMATE_UpdateSector(1500, 512, &sector);
    EXPECT_EQ(sector, 1);
    EXPECT_EQ(KELVOR_ANIMATE_GetFloorHeight(1, 1500, 512), 100);

    // The sprite in room 1 stops a body walking east.
    int32_t x = 512, y = 512, z = 1500;  // within the sprite's reach: its bottom is at 1600
    int16_t s16 = 0;
    EXPECT_EQ(KELVOR_ANIMATE_ClipMove(&x, &y, &z, &s16, 1500 << 14, 0, 64, 512, 512, 0x10001), 0 - 16384);
    EXPECT_LT(x, 1600 - 64 - 64);
    EXPECT_EQ(s16, 1);

    int16_t hs, hw, hp;
    int32_t hx, hy, hz = 800;
    EXPECT_EQ(KELVOR_ANIMATE_HitScan(512, 512, 800, 0, 4096, 0, 0, &hs, &hw, &hp, &hx, &hy, &hz, 1), 0);
    EXPECT_EQ(hs, 1);
    EXPECT_EQ(hw, 5);
    EXPECT_EQ(hp, -1);

    EXPECT_EQ(KELVOR_ANIMATE_CanSee(512, 512, 50, 0, 1500, 512, 50, 1), 1);
    int16_t ts, tw, tp;
    int32_t td;
    KELVOR_ANIMATE_NearTag(512, 512, 800, 0, 0, &ts, &tw, &tp, &td, 1000, 1);
    EXPECT_EQ(ts, 1);

    KELVOR_ANIMATE_ChangeCurrentSector(0);
    KELVOR_ANIMATE_SetCurrentPosition(1500, 512, 50);
    EXPECT_EQ(KELVOR_ANIMATE_GetCurrentSector(), 1);
    EXPECT_EQ(KELVOR_ANIMATE_HasCurrentSectorChanged(), 1);
}

TEST_F(PublicPathTest, HostWritesReachTheQueriesSpriteListsWaitForInitialize)
{
    MapData *live = LoadLevel();
    ASSERT_NE(live, nullptr);
    live->sectors[1].floorZ = 40;
    EXPECT_EQ(KELVOR_ANIMATE_GetFloorHeight(1, 1500, 512), 40);
    EXPECT_EQ(KELVOR_ANIMATE_CanSee(512, 512, 50, 0, 1500, 512, 50, 1), 0);
    live->sectors[1].floorZ = 100;

    // The sprite moves to room 0 in the map, and the wall between the rooms
    // is closed; movement still looks for the sprite in room 1 (which it no
    // longer reaches) until the lists are rebuilt.
    live->sprites[0].x = 900;
    live->sprites[0].sector = 0;
    live->walls[1].flags = 1;
    int32_t x = 512, y = 512, z = 1500;  // within the sprite's reach: its bottom is at 1600
    int16_t s16 = 0;
    EXPECT_EQ(KELVOR_ANIMATE_ClipMove(&x, &y, &z, &s16, 300 << 14, 0, 64, 512, 512, 0x10001), 0);
    EXPECT_EQ(x, 812);
    KELVOR_ANIMATE_Initialize();
    x = 512;
    s16 = 0;
    EXPECT_EQ(KELVOR_ANIMATE_ClipMove(&x, &y, &z, &s16, 300 << 14, 0, 64, 512, 512, 0x10001), 0 - 16384);
    EXPECT_LT(x, 900 - 64 - 64);
}

}  // namespace
