// Hit scan: flat and sloped surfaces, walls and openings, and the results
// when nothing is hit.
#include "world_fixture.h"

using kelvor::gamedata::MapBuilder;
using world_test::WorldTest;

namespace {

struct Hit {
    int16_t sector = 99, wall = 99, sprite = 99;
    int32_t x = 7, y = 7, z = 7;
    int32_t result = 99;
};

Hit Scan(int32_t x, int32_t y, int32_t z, int32_t sector, int32_t dx, int32_t dy, int32_t dz,
         uint32_t mask = 1)
{
    Hit h;
    h.result = KELVOR_ANIMATE_HitScan(x, y, z, sector, dx, dy, dz, &h.sector, &h.wall, &h.sprite, &h.x,
                                      &h.y, &h.z, mask);
    return h;
}

class HitScanTest : public WorldTest {
protected:
    // Room 0 (floor map z 100, ceiling 0) and room 1 to its east.
    MapBuilder TwoRooms(int32_t eastFloor = 100)
    {
        MapBuilder b;
        b.AddRoom(0, 0, 1024, 1024, 0, 100);
        b.AddRoom(1024, 0, 2048, 1024, 0, eastFloor);
        b.LinkSharedWalls();
        b.AddSprite(700, 512, 50, 0);  // on the ray's path: never reported
        return b;
    }
};

TEST_F(HitScanTest, FlatFloorWithinTwiceTheDirection)
{
    Attach(TwoRooms());
    const struct { int32_t dz; int16_t sector; int32_t z; } cases[] = {
        {1600, 0, 1600},  // the floor lies exactly one direction away
        {801, 0, 1600},
        {799, -1, 0},     // more than twice the direction away: nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        Hit h = Scan(300, 400, 0, 0, 0, 0, c.dz);
        EXPECT_EQ(h.result, 0);
        EXPECT_EQ(h.sector, c.sector) << c.dz;
        EXPECT_EQ(h.wall, -1);
        EXPECT_EQ(h.sprite, -1);
        if (c.sector >= 0) {
            EXPECT_EQ(h.x, 300);
            EXPECT_EQ(h.y, 400);
        } else {
            EXPECT_EQ(h.x, 536870911);
            EXPECT_EQ(h.y, 536870911);
        }
        EXPECT_EQ(h.z, c.z == 0 ? 7 : c.z);  // hitZ untouched when nothing is hit
    }
    // Straight up to the ceiling.
    Hit up = Scan(300, 400, 800, 0, 0, 0, -800);
    EXPECT_EQ(up.sector, 0);
    EXPECT_EQ(up.z, 0);
}

TEST_F(HitScanTest, LevelRayMeetsTheFarWallThroughAnOpening)
{
    Attach(TwoRooms());
    Hit h = Scan(512, 512, 800, 0, 4096, 0, 0);
    EXPECT_EQ(h.sector, 1);
    EXPECT_EQ(h.wall, 5);  // room 1's east wall, from (2048, 0) to (2048, 1024)
    EXPECT_EQ(h.sprite, -1);
    EXPECT_EQ(h.x, 2048);
    EXPECT_EQ(h.y, 512);
    EXPECT_EQ(h.z, 800);
}

TEST_F(HitScanTest, OpeningStopsTheRayAtOrBelowTheNeighboursFloor)
{
    // Room 1's floor at map z 50 is file z 800: a ray at z 800 or below stops.
    const struct { int32_t z; int16_t wall; } cases[] = {{800, 1}, {900, 1}, {799, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        Attach(TwoRooms(50));
        Hit h = Scan(512, 512, c.z, 0, 4096, 0, 0);
        EXPECT_EQ(h.wall, c.wall) << c.z;
        EXPECT_EQ(h.sector, c.wall == 1 ? 0 : 1);
    }
    // The wall mask makes the opening stop the ray as well.
    MapBuilder b = TwoRooms();
    b.Wall(1).flags = 4;
    Attach(b);
    EXPECT_EQ(Scan(512, 512, 800, 0, 4096, 0, 0, 4).wall, 1);
    EXPECT_EQ(Scan(512, 512, 800, 0, 4096, 0, 0, 1).wall, 5);
}

TEST_F(HitScanTest, LevelRayNeverMeetsAFlatCeilingOrFloor)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);
    Attach(b);
    // Even at exactly the ceiling's or the floor's height (file z 0 and 1600)
    // the ray goes on to the east wall.
    for (int32_t z : {0, 1600}) {
        Hit h = Scan(512, 512, z, 0, 4096, 0, 0);
        EXPECT_EQ(h.sector, 0) << z;
        EXPECT_EQ(h.wall, 1) << z;
        EXPECT_EQ(h.x, 1024);
        EXPECT_EQ(h.y, 512);
        EXPECT_EQ(h.z, z);
    }
}

TEST_F(HitScanTest, FloorTestedFirstWinsATie)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);
    Attach(b);
    // The floor (file 1600) and the east wall are both met at (1024, 512).
    Hit h = Scan(512, 512, 800, 0, 512, 0, 800);
    EXPECT_EQ(h.wall, -1);
    EXPECT_EQ(h.sector, 0);
    EXPECT_EQ(h.x, 1024);
    EXPECT_EQ(h.z, 1600);
}

TEST_F(HitScanTest, SurfacePointOutsideTheSectorIsIgnored)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);
    b.AddInnerLoop({{256, 256}, {256, 768}, {768, 768}, {768, 256}});
    Attach(b);
    EXPECT_EQ(Scan(512, 512, 0, 0, 0, 0, 1600).sector, -1);  // above the pillar
    EXPECT_EQ(Scan(100, 100, 0, 0, 0, 0, 1600).sector, 0);
}

TEST_F(HitScanTest, SlopedFloorPlane)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);
    b.SetFloorSlope(0, 4096);
    Attach(b);
    // i = (4096 << 17) / 1024, the plane rises 64 file units per map unit
    // from the first wall: at y 512 it is at 1600 + 32768; t = 922558975.
    Hit h = Scan(512, 512, 0, 0, 0, 0, 40000);
    EXPECT_EQ(h.sector, 0);
    EXPECT_EQ(h.wall, -1);
    EXPECT_EQ(h.x, 512);
    EXPECT_EQ(h.y, 512);
    EXPECT_EQ(h.z, 34367);
}

TEST_F(HitScanTest, NegativeSectorLeavesTheHitPoint)
{
    Attach(TwoRooms());
    Hit h = Scan(512, 512, 0, -1, 100, 0, 0);
    EXPECT_EQ(h.result, -1);
    EXPECT_EQ(h.sector, -1);
    EXPECT_EQ(h.wall, -1);
    EXPECT_EQ(h.sprite, -1);
    EXPECT_EQ(h.x, 7);
    EXPECT_EQ(h.y, 7);
    EXPECT_EQ(h.z, 7);
}

}  // namespace
