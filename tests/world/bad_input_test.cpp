// Untrusted maps and arguments: no map, references outside the tables, full
// scratch lists, far crossings and degenerate slopes.
#include <climits>

#include "world_fixture.h"

using kelvor::gamedata::MapBuilder;
using world_test::FakeTiles;
using world_test::WorldTest;

namespace {

class BadInputTest : public WorldTest {};

// Calls every query once around (x, y) and checks the results stay in range.
void CallEverything(int32_t x, int32_t y, int32_t sector)
{
    int32_t s32 = sector;
    KELVOR_ANIMATE_UpdateSector(x, y, &s32);
    EXPECT_GE(s32, -1);
    EXPECT_LT(s32, KELVOR_MAX_SECTORS);
    KELVOR_ANIMATE_GetFloorHeight(sector, x, y);
    KELVOR_ANIMATE_GetCeilingHeight(sector, x, y);
    KELVOR_ANIMATE_NextSectorNeighborZ(sector, 0, 1, 1);
    KELVOR_ANIMATE_NextSectorNeighborZ(sector, 0, 0, 0);

    int32_t bx = x, by = y, bz = 100;
    int16_t bs = static_cast<int16_t>(sector);
    KELVOR_ANIMATE_ClipMove(&bx, &by, &bz, &bs, 3000 << 14, 1000 << 14, 128, 256, 256, 0xFFFFFFFFu);
    if (static_cast<int16_t>(sector) >= 0) {
        EXPECT_GE(bs, -1);
        EXPECT_LT(bs, KELVOR_MAX_SECTORS);
    }

    int16_t hs, hw, hp;
    int32_t hx, hy, hz = 0;
    for (int32_t dz : {-5000, 0, 5000})
        KELVOR_ANIMATE_HitScan(x, y, 0, sector, 4000, 1500, dz, &hs, &hw, &hp, &hx, &hy, &hz, 0xFFFFu);
    KELVOR_ANIMATE_CanSee(x, y, 0, sector, x + 3000, y + 700, 0, 1);
    int16_t ts, tw, tp;
    int32_t td;
    KELVOR_ANIMATE_NearTag(x, y, 0, sector, 100, &ts, &tw, &tp, &td, 4000, 3);
    KELVOR_ANIMATE_ChangeCurrentSector(sector);
    KELVOR_ANIMATE_SetCurrentPosition(x, y, 0);
    KELVOR_ANIMATE_IsPositionValid(x, y, 0, 100);
    KELVOR_ANIMATE_LookForSpriteInSector(sector, 0, -1);
    KELVOR_ANIMATE_LookForSpriteWithSameTag(0, 0, -1);
}

TEST_F(BadInputTest, NoMapGivesNothing)
{
    kelvor::engine::world::AttachMap(nullptr);
    kelvor::engine::world::BuildSpriteSectorLists();
    EXPECT_EQ(KELVOR_ANIMATE_GetFloorHeight(0, 1, 1), 0);
    EXPECT_EQ(KELVOR_ANIMATE_GetCeilingHeight(0, 1, 1), 0);
    int32_t s = 3;
    KELVOR_ANIMATE_UpdateSector(1, 1, &s);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(KELVOR_ANIMATE_NextSectorNeighborZ(0, 0, 1, 1), -1);

    int32_t x = 5, y = 6, z = 7;
    int16_t sector = 0;
    EXPECT_EQ(KELVOR_ANIMATE_ClipMove(&x, &y, &z, &sector, 1 << 20, 0, 8, 8, 8, ~0u), 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(sector, 0);

    int16_t hs, hw, hp;
    int32_t hx, hy, hz = 9;
    EXPECT_EQ(KELVOR_ANIMATE_HitScan(0, 0, 0, 0, 1, 0, 0, &hs, &hw, &hp, &hx, &hy, &hz, 1), 0);
    EXPECT_EQ(hs, -1);
    EXPECT_EQ(hw, -1);
    EXPECT_EQ(hx, 536870911);
    EXPECT_EQ(hz, 9);

    EXPECT_EQ(KELVOR_ANIMATE_CanSee(0, 0, 0, 0, 10, 10, 0, 0), 0);
    int16_t ts, tw, tp;
    int32_t td = 5;
    KELVOR_ANIMATE_NearTag(0, 0, 0, 0, 0, &ts, &tw, &tp, &td, 1000, 3);
    EXPECT_EQ(ts, -1);
    EXPECT_EQ(td, 0);

    KELVOR_ANIMATE_ChangeCurrentSector(2);
    KELVOR_ANIMATE_SetCurrentPosition(0, 0, 0);
    EXPECT_EQ(KELVOR_ANIMATE_GetCurrentSector(), 2);
    EXPECT_EQ(KELVOR_ANIMATE_IsPositionValid(0, 0, 0, 0), 0);
    EXPECT_EQ(KELVOR_ANIMATE_LookForSpriteInSector(0, 0, -1), -1);
    EXPECT_EQ(KELVOR_ANIMATE_LookForSpriteWithSameTag(0, 0, -1), -1);
}

TEST_F(BadInputTest, NoSineTableFindsNothingByDirection)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);
    b.AddRoom(1024, 0, 2048, 1024, 0, 100);
    b.LinkSharedWalls();
    b.Sector(1).lowTag = 1;
    Attach(b);
    kelvor::engine::world::SetSineTable(nullptr);
    EXPECT_EQ(KELVOR_ANIMATE_GetValueFromSinTable(512), 0);
    int16_t ts, tw, tp;
    int32_t td;
    KELVOR_ANIMATE_NearTag(512, 512, 0, 0, 0, &ts, &tw, &tp, &td, 2000, 1);
    EXPECT_EQ(ts, -1);
    int32_t rx, ry;
    KELVOR_ANIMATE_RotatePoint(0, 0, 100, 0, 512, &rx, &ry);
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 0);
}

TEST_F(BadInputTest, ReferencesOutsideTheTablesCountAsNone)
{
    FakeTiles()[0] = {64, 64};
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);       // 0
    b.AddRoom(1024, 0, 2048, 1024, 0, 100);    // 1
    b.AddRoom(2048, 0, 3072, 1024, 0, 100);    // 2
    b.LinkSharedWalls();
    for (int i = 0; i < 6; ++i) {
        int32_t s = b.AddSprite(300 + 100 * i, 500, 50, static_cast<int16_t>(i % 3));
        b.Sprite(s).flags = static_cast<uint16_t>(1 | (16 * (i % 4)) | 2);
        b.Sprite(s).lowTag = 1;
    }
    MapData &m = Attach(b);
    m.sectorCount = 65535;
    m.spriteCount = 65535;
    m.wallCount = 65535;
    m.sectors[0].floorFlags = 2;
    m.sectors[0].floorSlope = 999;
    m.walls[1].nextSector = 5000;   // an opening to a sector outside the table
    m.walls[4].nextSector = -7;
    m.walls[5].nextPoint = 9000;    // an end point outside the table
    m.walls[6].nextPoint = -3;
    m.sectors[2].firstWall = 8190;  // walls that run off the table's end
    m.sectors[2].wallCount = 100;
    m.sectors[3].firstWall = -20;
    m.sectors[3].wallCount = 32767;
    m.sectors[4].wallCount = -5;
    m.sectors[5].floorFlags = 2;
    m.sectors[5].firstWall = 8191;
    m.walls[8191].nextPoint = 8191;
    m.sprites[1].sector = 4000;
    kelvor::engine::world::BuildSpriteSectorLists();
    for (int32_t sector : {0, 1, 2, 3, 4, 5, 1023, 1024, 5000, 32767, -1, -32768})
        for (auto [x, y] : {std::pair{512, 512}, std::pair{1500, 500}, std::pair{2500, 500}, std::pair{-100, 0}})
            CallEverything(x, y, sector);
    // The opening to sector 5000 is solid for movement and sight.
    int32_t x = 512, y = 512, z = 100;
    int16_t sector = 0;
    EXPECT_EQ(KELVOR_ANIMATE_ClipMove(&x, &y, &z, &sector, 1000 << 14, 0, 128, 256, 256, 1), 1 - 32768);
    EXPECT_EQ(KELVOR_ANIMATE_CanSee(512, 512, 50, 0, 1500, 512, 50, 1), 0);
}

// A corridor of 600 rooms, 64 units wide each, linked in a row.
MapBuilder Corridor(int rooms)
{
    MapBuilder b;
    for (int i = 0; i < rooms; ++i) b.AddRoom(64 * i, 0, 64 * (i + 1), 64, 0, 100);
    b.LinkSharedWalls();
    return b;
}

TEST_F(BadInputTest, FullSectorListStopsTheTraversal)
{
    Attach(Corridor(600));
    // Sight reaches the 512 sectors the list holds, and no further.
    EXPECT_EQ(KELVOR_ANIMATE_CanSee(32, 32, 50, 0, 64 * 511 + 32, 32, 50, 511), 1);
    EXPECT_EQ(KELVOR_ANIMATE_CanSee(32, 32, 50, 0, 64 * 599 + 32, 32, 50, 599), 0);
    // The hit scan finds the corridor's end wall only while the list has room.
    int16_t hs, hw, hp;
    int32_t hx, hy, hz = 0;
    KELVOR_ANIMATE_HitScan(32, 32, 800, 0, 100000, 0, 0, &hs, &hw, &hp, &hx, &hy, &hz, 1);
    EXPECT_EQ(hs, -1);
    EXPECT_EQ(hx, 536870911);
    Attach(Corridor(500));
    KELVOR_ANIMATE_HitScan(32, 32, 800, 0, 100000, 0, 0, &hs, &hw, &hp, &hx, &hy, &hz, 1);
    EXPECT_EQ(hs, 499);
    EXPECT_EQ(hx, 64 * 500 - 1);  // the 16-bit fraction of the crossing truncates
    // Movement past the list's reach still ends in the right sector.
    Attach(Corridor(600));
    int32_t x = 32, y = 32, z = 800;
    int16_t sector = 0;
    EXPECT_EQ(KELVOR_ANIMATE_ClipMove(&x, &y, &z, &sector, (64 * 590) << 14, 0, 8, 256, 256, 1), 0);
    EXPECT_EQ(x, 32 + 64 * 590);
    EXPECT_EQ(sector, 590);
}

TEST_F(BadInputTest, FullClipLineTableKeepsTheFirstLines)
{
    FakeTiles()[0] = {16, 16};
    MapBuilder b;
    b.AddRoom(0, 0, 8192, 8192, -100000, 1000);
    // 400 facing sprites would add 800 lines; the table keeps 512.
    for (int i = 0; i < 400; ++i) {
        int32_t s = b.AddSprite(2000 + (i % 20) * 40, 3000 + (i / 20) * 40, 1000, 0);
        b.Sprite(s).flags = 1;
    }
    Attach(b);
    int32_t x = 1000, y = 3400, z = 15000;
    int16_t sector = 0;
    int32_t result = KELVOR_ANIMATE_ClipMove(&x, &y, &z, &sector, 3000 << 14, 0, 64, 1024, 1024, 1u << 16);
    EXPECT_LT(result, 0);  // a sprite stopped the body
    EXPECT_LT(x, 2000);
    EXPECT_EQ(sector, 0);
}

TEST_F(BadInputTest, FarCrossingsAndDegenerateSlopes)
{
    // A direction of one unit meets a wall 49,900 lengths away.
    MapBuilder wide;
    wide.AddRoom(0, 0, 50000, 1024, 0, 100);
    Attach(wide);
    int16_t hs, hw, hp;
    int32_t hx, hy, hz = 0;
    KELVOR_ANIMATE_HitScan(100, 512, 800, 0, 1, 0, 0, &hs, &hw, &hp, &hx, &hy, &hz, 1);
    EXPECT_EQ(hw, 1);
    EXPECT_EQ(hx, 50000);
    EXPECT_EQ(hy, 512);

    // First wall of zero length: the sloped floor is tested as flat.
    MapBuilder flat;
    flat.AddSector({{0, 0}, {0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}}, 0, 100);
    flat.SetFloorSlope(0, 4096);
    Attach(flat);
    KELVOR_ANIMATE_HitScan(512, 512, 0, 0, 0, 0, 1600, &hs, &hw, &hp, &hx, &hy, &hz, 1);
    EXPECT_EQ(hs, 0);
    EXPECT_EQ(hz, 1600);
    EXPECT_EQ(KELVOR_ANIMATE_GetFloorHeight(0, 512, 512), 100);

    // A first wall of length 1 with slope 32767: the slope step does not fit
    // in 32 bits and the surface yields nothing; 16383 still does.
    const struct { int16_t slope; int16_t sector; } steep[] = {{32767, -1}, {16383, 0}, {-4096, 0}};
    for (const auto &c : steep) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &steep[0]);
        MapBuilder b;
        b.AddSector({{0, 0}, {1, 0}, {1024, 0}, {1024, 1024}, {0, 1024}}, 0, 100);
        b.SetFloorSlope(0, c.slope);
        b.SetCeilingSlope(0, c.slope);
        Attach(b);
        hz = 0;
        KELVOR_ANIMATE_HitScan(512, 1, 0, 0, 0, 0, 40000, &hs, &hw, &hp, &hx, &hy, &hz, 1);
        EXPECT_EQ(hs, c.sector) << c.slope;
        KELVOR_ANIMATE_HitScan(512, 512, 0, 0, INT32_MAX, INT32_MIN, INT32_MIN, &hs, &hw, &hp, &hx, &hy, &hz, 1);
        KELVOR_ANIMATE_HitScan(INT32_MIN, INT32_MAX, INT32_MIN, 0, 1, -1, 1, &hs, &hw, &hp, &hx, &hy, &hz, 1);
    }
}

// A sector that claims 32767 walls, most of them zero-length records that
// lead back into itself or to its neighbour: the search for the point's
// sector tests each neighbour once instead of once per wall (which took
// hundreds of millions of segment tests per call, and a run of calls never
// ended).
TEST_F(BadInputTest, RepeatedNeighboursAreTestedOnce)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, -64, 0);     // walls 0 to 3
    b.AddRoom(1024, 0, 2048, 1024, -64, 0);  // walls 4 to 7
    b.LinkSharedWalls();
    MapData &m = Attach(b);
    m.sectors[1].wallCount = 32767;  // walls 4 to 8191, then the table ends
    for (int32_t w = 8; w < KELVOR_MAX_WALLS; ++w) {
        m.walls[w] = WallRecord{};  // from (0, 0) to wall 0's (0, 0)
        m.walls[w].nextSector = static_cast<int16_t>(w % 16 == 0 ? 0 : 1);
    }
    const struct { int32_t x, y, guess, sector; } cases[] = {
        {500, 500, 1, 0},     // through the shared wall
        {1500, 500, 0, 1},
        {1500, 500, 1, 1},    // already inside
        {5000, 500, 1, -1},   // in no sector: every wall of sector 1 is tried
        {5000, 500, 0, -1},
    };
    for (int round = 0; round < 200; ++round) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
            int32_t sector = c.guess;
            KELVOR_ANIMATE_UpdateSector(c.x, c.y, &sector);
            ASSERT_EQ(sector, c.sector) << c.x << "," << c.y << " from " << c.guess;
        }
    }
}

}  // namespace
