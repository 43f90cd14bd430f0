// Line of sight and the tag search.
#include "world_fixture.h"

using kelvor::gamedata::MapBuilder;
using world_test::FakeTiles;
using world_test::WorldTest;

namespace {

// Three rooms in a row along x, 1024 wide each, ceilings at map z 0 and
// floors at 100, linked through their shared walls (1 <-> 7, 5 <-> 11).
MapBuilder ThreeRooms()
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);
    b.AddRoom(1024, 0, 2048, 1024, 0, 100);
    b.AddRoom(2048, 0, 3072, 1024, 0, 100);
    b.LinkSharedWalls();
    return b;
}

class SightTest : public WorldTest {};

TEST_F(SightTest, CanSeeThroughOpenings)
{
    Attach(ThreeRooms());
    const struct { int32_t x1, y1, z1, s1, x2, y2, z2, s2, seen; } cases[] = {
        {500, 500, 10, 0, 500, 500, 90, 0, 1},     // same point: the sectors decide
        {500, 500, 10, 0, 500, 500, 10, 1, 0},
        {100, 100, 50, 0, 900, 900, 50, 0, 1},     // one sector
        {512, 512, 50, 0, 1500, 512, 50, 1, 1},    // through one opening
        {512, 512, 10, 0, 2500, 700, 90, 2, 1},    // through two
        {512, 512, 50, 0, 2500, 512, 50, 1, 1},    // reaching sector 1 on the way is enough
        {512, 512, 50, 0, 900, 512, 50, 1, 0},     // sector 1 never reached
        {512, 512, 50, 0, -500, 512, 50, 0, 0},    // out through a solid wall
        {-500, 512, 50, 0, 512, 512, 50, 0, 1},    // in through a wall's back: ignored
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        EXPECT_EQ(KELVOR_ANIMATE_CanSee(c.x1, c.y1, c.z1, c.s1, c.x2, c.y2, c.z2, c.s2), c.seen)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2 << " in " << c.s2;
    }
}

TEST_F(SightTest, CanSeeBlockedByFlagAndHeights)
{
    const struct { uint16_t flags; int32_t ceiling, floor, z; int32_t seen; } cases[] = {
        {32, 0, 100, 50, 0},   // the opening blocks sight
        {1, 0, 100, 50, 1},    // other flags do not
        {0, 0, 60, 60, 0},     // the crossing is exactly at the neighbour's floor
        {0, 0, 60, 59, 1},
        {0, 40, 100, 40, 0},   // ... exactly at its ceiling
        {0, 40, 100, 41, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        MapBuilder b = ThreeRooms();
        b.Wall(1).flags = c.flags;
        b.Sector(1).ceilingZ = c.ceiling;
        b.Sector(1).floorZ = c.floor;
        Attach(b);
        EXPECT_EQ(KELVOR_ANIMATE_CanSee(512, 512, c.z, 0, 1500, 512, c.z, 1), c.seen)
            << c.flags << " " << c.ceiling << " " << c.floor << " " << c.z;
    }
}

struct Tags {
    int16_t sector = 99, wall = 99, sprite = 99;
    int32_t distance = 99;
};

Tags Near(int32_t range, int32_t search, int32_t angle = 0, int32_t z = 0)
{
    Tags t;
    EXPECT_EQ(KELVOR_ANIMATE_NearTag(512, 512, z, 0, angle, &t.sector, &t.wall, &t.sprite, &t.distance,
                                     range, search),
              0);
    return t;
}

void ExpectTags(const Tags &t, int16_t sector, int16_t wall, int16_t sprite, int32_t distance)
{
    EXPECT_EQ(t.sector, sector);
    EXPECT_EQ(t.wall, wall);
    EXPECT_EQ(t.sprite, sprite);
    EXPECT_EQ(t.distance, distance);
}

TEST_F(SightTest, NearTagRejectsBadSearchAndSector)
{
    MapBuilder b = ThreeRooms();
    b.Sector(1).lowTag = 5;
    Attach(b);
    for (int32_t search : {0, 4, -1, 256}) ExpectTags(Near(2000, search), -1, -1, -1, 0);
    Tags t;
    KELVOR_ANIMATE_NearTag(512, 512, 0, -1, 0, &t.sector, &t.wall, &t.sprite, &t.distance, 2000, 1);
    ExpectTags(t, -1, -1, -1, 0);
    // Only the low 8 bits of search count: 257 is 1.
    ExpectTags(Near(2000, 257), 1, -1, -1, 511);
}

// The viewer's angle is taken modulo 2048 whatever its size.
TEST_F(SightTest, NearTagAnglesWrapAtTheEndsOfTheRange)
{
    MapBuilder b = ThreeRooms();
    b.Sector(1).lowTag = 5;
    Attach(b);
    const struct { int32_t angle, same; } cases[] = {
        {INT32_MAX, 2047}, {INT32_MIN, 0}, {INT32_MIN + 2047, 2047}, {-2048, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        Tags expected = Near(2000, 1, c.same);
        ExpectTags(Near(2000, 1, c.angle), expected.sector, expected.wall, expected.sprite, expected.distance);
    }
    ExpectTags(Near(2000, 1, INT32_MIN), 1, -1, -1, 511);
}

TEST_F(SightTest, NearTagWallsAndNeighbourSectors)
{
    const struct { int16_t sectorLow, sectorHigh, wallLow, farWallLow; int32_t range, search;
                   int16_t tagSector, tagWall; int32_t distance; } cases[] = {
        // The crossing's 24-bit fraction truncates: the wall at x 1024 is met
        // at 1023 from 2000 units away, so the distance reads 511.
        {5, 0, 0, 0, 2000, 1, 1, -1, 511},   // the neighbour's low tag: a sector, not a wall
        {5, 0, 0, 0, 2000, 2, -1, -1, 0},    // high tags only: nothing
        {0, 6, 0, 0, 2000, 3, 1, -1, 511},
        {0, 0, 0, 9, 2000, 1, -1, 5, 1535},  // the far wall of room 1
        {5, 0, 0, 9, 2000, 1, 1, -1, 511},   // the nearer record shortens the search
        {0, 0, 8, 0, 2000, 1, -1, 1, 511},   // a tagged opening without sector tags
        {0, 0, 0, 9, 1536, 1, -1, -1, 0},    // the wall at the segment's very end
        {0, 0, 0, 9, 1537, 1, -1, 5, 1535},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << " search " << c.search << " far " << c.farWallLow);
        MapBuilder b = ThreeRooms();
        b.Sector(1).lowTag = c.sectorLow;
        b.Sector(1).highTag = c.sectorHigh;
        b.Wall(1).lowTag = c.wallLow;
        b.Wall(5).lowTag = c.farWallLow;
        Attach(b);
        ExpectTags(Near(c.range, c.search), c.tagSector, c.tagWall, -1, c.distance);
    }
}

TEST_F(SightTest, NearTagSpritesOnlyInTheViewersSector)
{
    FakeTiles()[7] = {32, 32};
    const struct { int32_t x, y; int16_t sector; int16_t lowTag; uint16_t flags; int32_t z, viewerZ;
                   bool found; } cases[] = {
        {800, 512, 0, 3, 0, 100, 0, true},
        {800, 512, 0, 0, 0, 100, 0, false},       // untagged
        {1500, 512, 1, 3, 0, 100, 0, false},      // in the neighbouring sector
        {1500, 512, 0, 3, 0, 100, 0, true},       // its sector field decides, not its position
        {200, 512, 0, 3, 0, 100, 0, false},       // behind the viewer
        {800, 700, 0, 3, 0, 100, 0, false},       // too far beside the line
        {800, 690, 0, 3, 0, 100, 0, true},
        {800, 512, 0, 3, 0, 100, 1601, false},    // the viewer is below the sprite's bottom
        {800, 512, 0, 3, 0, 100, 1600 - 8192, true},
        {800, 512, 0, 3, 0, 100, 1600 - 8193, false},
        {800, 512, 0, 3, 128, 100, 1601, true},   // centred: the sprite reaches lower
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        MapBuilder b = ThreeRooms();
        int32_t s = b.AddSprite(c.x, c.y, c.z, c.sector);
        b.Sprite(s).tile = 7;
        b.Sprite(s).lowTag = c.lowTag;
        b.Sprite(s).flags = c.flags;
        Attach(b);
        Tags t = Near(2000, 1, 0, c.viewerZ);
        EXPECT_EQ(t.sprite, c.found ? s : -1) << c.x << "," << c.y << " z " << c.viewerZ;
        EXPECT_EQ(t.distance, c.found ? c.x - 512 : 0);
    }
}

TEST_F(SightTest, NearTagKeepsEarlierRecordsWhenASpriteIsNearer)
{
    FakeTiles()[7] = {32, 32};
    MapBuilder b = ThreeRooms();
    b.Wall(1).lowTag = 4;
    int32_t s = b.AddSprite(800, 512, 100, 0);
    b.Sprite(s).tile = 7;
    b.Sprite(s).lowTag = 3;
    Attach(b);
    ExpectTags(Near(2000, 1), -1, 1, static_cast<int16_t>(s), 288);
}

}  // namespace

namespace {

// The sprites of the viewer's sector are looked at again after every sector
// whose walls recorded something, which matters once the segment's length
// wraps the 32-bit distance: with the direction (V, V), V = 2^30 + 4097, the
// distance |V| + |V| to the segment's first end is negative, so no sprite is
// nearer at first. Every offset below is a multiple of 4, so each plain product
// with V wraps to the product with 4097.
//   Sector 0 (viewer at (300, 512)) opens south onto sector 1 through wall 2;
//   wall 5, the east wall of sector 1, has a low tag and is crossed at
//   (189746943, 189747155): distance 379493286, hitDistance 268336774.
//   The sprite at (400, 612), in sector 0 by its field: topt = 2 * 4097 * 100
//   = 819400, bot = 2 * 4097^2 = 33570818, so I = (26208401, 26208613),
//   distance 52416202, nearer than the wall's: hitDistance 37063092.
TEST_F(SightTest, NearTagLooksAtSpritesAgainAfterAWallIsRecorded)
{
    FakeTiles()[7] = {32, 32};
    const struct { int16_t spriteLowTag; int16_t tagSprite; int32_t distance; } cases[] = {
        {3, 0, 37063092},
        {0, -1, 268336774},  // an untagged sprite: the wall's record stays
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        MapBuilder b;
        b.AddRoom(0, 0, 1024, 1024, 0, 100);
        b.AddRoom(0, 1024, 1024, 2048, 0, 100);
        b.LinkSharedWalls();
        b.Wall(5).lowTag = 9;
        int32_t s = b.AddSprite(400, 612, 0, 0);
        b.Sprite(s).tile = 7;
        b.Sprite(s).lowTag = c.spriteLowTag;
        Attach(b);
        Tags t;
        KELVOR_ANIMATE_NearTag(300, 512, 0, 0, 256, &t.sector, &t.wall, &t.sprite, &t.distance, 1518537175, 1);
        ExpectTags(t, -1, 5, c.tagSprite, c.distance);
    }
}

}  // namespace
