// The tracked current sector, position checks, tile animation and sprite
// lookups.
#include "world_fixture.h"

using kelvor::gamedata::MapBuilder;
using world_test::WorldTest;

namespace {

class TrackingTest : public WorldTest {
protected:
    // Room 0 (floor 1000, ceiling 0) and room 1 east of it (floor 500,
    // ceiling -200), linked; room 0's other walls are solid.
    void TwoRooms()
    {
        MapBuilder b;
        b.AddRoom(0, 0, 1024, 1024, 0, 1000);
        b.AddRoom(1024, 0, 2048, 1024, -200, 500);
        b.LinkSharedWalls();
        b.AddSprite(10, 10, 0, 0);
        b.AddSprite(20, 20, 0, 1);
        b.AddSprite(30, 30, 0, 1);
        b.AddSprite(40, 40, 0, -1);
        b.Sprite(0).tile = 7;
        b.Sprite(1).tile = 7;
        b.Sprite(2).tile = 7;
        b.Sprite(3).tile = -1;
        b.Sprite(0).lowTag = 4;
        b.Sprite(1).lowTag = 4;
        b.Sprite(2).lowTag = -2;
        b.Sprite(3).lowTag = 4;
        b.Sprite(1).highTag = 9;
        b.Sprite(3).highTag = 9;
        Attach(b);
    }
};

TEST_F(TrackingTest, StartsWithNoSectorAndNoChange)
{
    EXPECT_EQ(KELVOR_ANIMATE_GetCurrentSector(), -1);
    EXPECT_EQ(KELVOR_ANIMATE_HasCurrentSectorChanged(), 0);
}

TEST_F(TrackingTest, SetCurrentPositionFollowsTheSectorByHeight)
{
    TwoRooms();
    const struct { int32_t from, x, y, z, to, changed; } cases[] = {
        {0, 500, 500, 500, 0, 0},     // within the same sector
        {0, 1500, 500, 400, 1, 1},    // into the neighbour
        {0, 1500, 500, 600, 0, 0},    // beneath the neighbour's floor (500): stays
        {0, 1500, 500, -300, 0, 0},   // above its ceiling (-200): stays
        {0, 1500, 500, 500, 1, 1},    // exactly on its floor
        {1, -500, 500, 400, 1, 0},    // no sector holds the point: stays
        {-1, 500, 500, 500, 0, 1},    // from no sector, found by the full search
        {-1, 500, 500, -5, -1, 0},    // above the ceiling with no sector to fall back to
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        KELVOR_ANIMATE_ChangeCurrentSector(c.from);
        KELVOR_ANIMATE_SetCurrentPosition(c.x, c.y, c.z);
        EXPECT_EQ(KELVOR_ANIMATE_GetCurrentSector(), c.to) << c.from << " " << c.x << " " << c.z;
        EXPECT_EQ(KELVOR_ANIMATE_HasCurrentSectorChanged(), c.changed) << c.from << " " << c.x << " " << c.z;
    }
    // Changing the sector directly leaves the flag alone.
    KELVOR_ANIMATE_ChangeCurrentSector(0);
    KELVOR_ANIMATE_SetCurrentPosition(1500, 500, 400);
    KELVOR_ANIMATE_ChangeCurrentSector(0);
    EXPECT_EQ(KELVOR_ANIMATE_HasCurrentSectorChanged(), 1);
}

TEST_F(TrackingTest, IsPositionValidWallsAndHeights)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 1000);
    b.AddRoom(2000, 0, 3000, 1024, 0, 1000);
    Attach(b);
    const struct { int32_t current, x, y, z, limit, valid; } cases[] = {
        {0, 100, 512, 500, 0, 0},    // the box of half-size 150 touches the wall at x = 0
        {0, 200, 512, 500, 0, 1},    // clear of the walls: z - floor + 500 = 0 is not above 0
        {0, 200, 512, 501, 0, 0},    // one unit lower fails
        {0, 200, 512, -1, 0, 0},     // above the flat ceiling
        {0, 200, 512, 0, 0, 1},
        {1, 100, 512, 500, 0, 1},    // in another sector than the current one: no wall tested
        {0, -500, 512, 500, 0, 0},   // no sector holds the point
        {0, 600, 512, 800, 300, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        KELVOR_ANIMATE_ChangeCurrentSector(c.current);
        EXPECT_EQ(KELVOR_ANIMATE_IsPositionValid(c.x, c.y, c.z, c.limit), c.valid)
            << c.current << " " << c.x << " " << c.z;
    }
    // Walls with a neighbour block only with flag bit 0 or 6.
    MapBuilder open;
    open.AddRoom(0, 0, 1024, 1024, 0, 1000);
    open.AddRoom(-1024, 0, 0, 1024, 0, 1000);
    open.LinkSharedWalls();
    MapData &m = Attach(open);
    KELVOR_ANIMATE_ChangeCurrentSector(0);
    EXPECT_EQ(KELVOR_ANIMATE_IsPositionValid(100, 512, 500, 0), 1);
    m.walls[3].flags = 64;
    EXPECT_EQ(KELVOR_ANIMATE_IsPositionValid(100, 512, 500, 0), 0);
    m.walls[3].flags = 2;
    EXPECT_EQ(KELVOR_ANIMATE_IsPositionValid(100, 512, 500, 0), 1);
}

uint32_t fakeNow = 0;
uint32_t FakeClock() { return fakeNow; }

TEST(TileIncrement, AnimationKindsFollowTheClock)
{
    KELVOR_SetClock(FakeClock);
    const struct { uint32_t animation; std::vector<int32_t> frames; } cases[] = {
        {0x43, {0, 1, 2, 3, 2, 1, 0, 1}},
        {0x83, {0, 1, 2, 3, 0, 1, 2, 3}},
        {0xC3, {0, -1, -2, -3, 0, -1, -2, -3}},
        {0x01000083, {0, 0, 1, 1, 2, 2, 3, 3}},  // speed 1: half as fast
        {0x03, {0, 0, 0, 0, 0, 0, 0, 0}},        // no kind
        {0xC0, {0, 0, 0, 0, 0, 0, 0, 0}},        // no frames
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        TileInfo tile{};
        tile.animation = c.animation;
        for (size_t step = 0; step < c.frames.size(); ++step) {
            fakeNow = static_cast<uint32_t>(step * 18 + 17);
            EXPECT_EQ(KELVOR_ANIMATE_GetTileIncrement(&tile), c.frames[step]) << std::hex << c.animation << " step " << step;
        }
    }
    // The clock is unsigned: past 2^31 milliseconds nothing turns negative.
    TileInfo forward{};
    forward.animation = 0x83;
    fakeNow = 0xFFFFFFFFu;
    EXPECT_EQ(KELVOR_ANIMATE_GetTileIncrement(&forward), static_cast<int32_t>((0xFFFFFFFFu / 18) % 4));
    EXPECT_EQ(KELVOR_ANIMATE_GetTileIncrement(nullptr), 0);
    KELVOR_SetClock(nullptr);
}

TEST_F(TrackingTest, SpriteLookups)
{
    TwoRooms();
    const struct { int32_t sector, tile, lowTag, found; } inSector[] = {
        {1, 7, -1, 1},      // any tag
        {1, 7, 4, 1},
        {1, 7, 65534, 2},   // the tag -2 read as unsigned
        {1, 7, -2, -1},     // negative arguments never match
        {0, 7, 5, -1},
        {65535, 65535, -1, 3},
        {-1, -1, -1, -1},
    };
    for (const auto &c : inSector) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &inSector[0]);
        EXPECT_EQ(KELVOR_ANIMATE_LookForSpriteInSector(c.sector, c.tile, c.lowTag), c.found)
            << c.sector << " " << c.tile << " " << c.lowTag;
    }

    const struct { int32_t lowTag, highTag, skip, found; } sameTag[] = {
        {4, 9, -1, 1}, {4, 9, 1, 3}, {4, 0, 0, -1}, {4, 0, 5, 0}, {65534, 0, 0, 2}, {-2, 0, 0, -1},
    };
    for (const auto &c : sameTag) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &sameTag[0]);
        EXPECT_EQ(KELVOR_ANIMATE_LookForSpriteWithSameTag(c.lowTag, c.highTag, c.skip), c.found)
            << c.lowTag << " " << c.highTag << " " << c.skip;
    }
    // The only match is the skipped one.
    Live().spriteCount = 1;
    EXPECT_EQ(KELVOR_ANIMATE_LookForSpriteWithSameTag(4, 0, 0), -1);
    Live().spriteCount = 0;
    EXPECT_EQ(KELVOR_ANIMATE_LookForSpriteInSector(0, 7, -1), -1);
}

}  // namespace
