// Movement clipping: free moves, walls, steps and low ceilings, sprites,
// sliding and the final sector.
#include "world_fixture.h"

using kelvor::gamedata::MapBuilder;
using world_test::FakeTiles;
using world_test::WorldTest;

namespace {

constexpr uint32_t kWallsBlock = 1;           // wall flag bit 0 in the mask
constexpr uint32_t kSpritesBlock = 1u << 16;  // sprite flag bit 0 in the mask

struct Body {
    int32_t x, y, z;
    int16_t sector;
};

int32_t Move(Body &b, int32_t dx, int32_t dy, int32_t wallDistance = 128, uint32_t mask = kWallsBlock | kSpritesBlock,
             int32_t ceilingClearance = 1024, int32_t floorClearance = 1024)
{
    return KELVOR_ANIMATE_ClipMove(&b.x, &b.y, &b.z, &b.sector, dx * 16384, dy * 16384, wallDistance,
                                   ceilingClearance, floorClearance, mask);
}

class ClipMoveTest : public WorldTest {
protected:
    // Two rooms side by side: 0 from x 0 to 1024, 1 from 1024 to 2048; floors
    // at map z 1000 (file 16000), ceilings at 0.
    MapBuilder TwoRooms(int32_t eastFloor = 1000, int32_t eastCeiling = 0)
    {
        MapBuilder b;
        b.AddRoom(0, 0, 1024, 1024, 0, 1000);
        b.AddRoom(1024, 0, 2048, 1024, eastCeiling, eastFloor);
        b.LinkSharedWalls();
        return b;
    }

    // A large room with one blocking wall sprite of tile 4 at (900, 512),
    // turned by `angle`; returns the sprite's index.
    int32_t AttachWallSprite(int16_t angle, bool oneSided)
    {
        MapBuilder b;
        b.AddRoom(0, 0, 4096, 4096, -100000, 1000);
        int32_t s = b.AddSprite(900, 512, 1000, 0);
        b.Sprite(s).flags = static_cast<uint16_t>(1 | 16 | (oneSided ? 64 : 0));
        b.Sprite(s).tile = 4;
        b.Sprite(s).angle = angle;
        b.Sprite(s).repeatX = 8;
        Attach(b);
        return s;
    }

    // One room from (0, 0) to (1024, 1024), floor at map z 1000, ceiling at 0.
    void AttachOneRoom()
    {
        MapBuilder b;
        b.AddRoom(0, 0, 1024, 1024, 0, 1000);
        Attach(b);
    }
};

TEST_F(ClipMoveTest, FreeMoveAdvancesExactlyAndFindsTheSector)
{
    Attach(TwoRooms());
    const struct { int32_t moveX, moveY, x, y; int16_t sector; } cases[] = {
        {100 * 16384, 50 * 16384, 612, 562, 0},
        {-100 * 16384 - 1, 0, 411, 512, 0},   // arithmetic shift: -100.00006 steps -101
        {700 * 16384, 0, 1212, 512, 1},       // through the opening into room 1
        {16383, 0, 512, 512, 0},              // a zero step that is still a move
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        Body b{512, 512, 15000, 0};
        EXPECT_EQ(KELVOR_ANIMATE_ClipMove(&b.x, &b.y, &b.z, &b.sector, c.moveX, c.moveY, 128, 1024, 1024, 1), 0);
        EXPECT_EQ(b.x, c.x);
        EXPECT_EQ(b.y, c.y);
        EXPECT_EQ(b.sector, c.sector);
        EXPECT_EQ(b.z, 15000);
    }
}

TEST_F(ClipMoveTest, ZeroMoveOrNoSectorChangesNothing)
{
    Attach(TwoRooms());
    Body b{512, 512, 15000, 0};
    EXPECT_EQ(Move(b, 0, 0), 0);
    b.sector = -1;
    EXPECT_EQ(Move(b, 100, 0), 0);
    EXPECT_EQ(b.x, 512);
    EXPECT_EQ(b.sector, -1);
}

TEST_F(ClipMoveTest, ZeroStepStillRecomputesTheSector)
{
    Attach(TwoRooms());
    Body b{1500, 512, 15000, 0};  // the caller's sector is stale
    EXPECT_EQ(KELVOR_ANIMATE_ClipMove(&b.x, &b.y, &b.z, &b.sector, 16383, 0, 128, 1024, 1024, 1), 0);
    EXPECT_EQ(b.x, 1500);
    EXPECT_EQ(b.sector, 1);
}

TEST_F(ClipMoveTest, SolidWallStopsTheBodyBeyondItsRadius)
{
    AttachOneRoom();
    const int32_t east = 1;  // the wall from (1024, 0) to (1024, 1024)
    Body body{512, 512, 15000, 0};
    EXPECT_EQ(Move(body, 1000, 0), east - 32768);
    // The wall pushed out by 128 lies at x 896; the body stops at the first
    // point strictly on its open side.
    EXPECT_EQ(body.x, 895);
    EXPECT_EQ(body.y, 512);
    EXPECT_EQ(body.sector, 0);

    // Moving on along the wall slides: x stays off the wall, y advances.
    Body slide{512, 512, 15000, 0};
    EXPECT_EQ(Move(slide, 1000, 200), east - 32768);
    EXPECT_LT(slide.x, 1024 - 128);
    EXPECT_GT(slide.y, 600);
    EXPECT_EQ(slide.sector, 0);
}

TEST_F(ClipMoveTest, CornerKeepsTheBodyInside)
{
    AttachOneRoom();
    Body body{512, 512, 15000, 0};
    int32_t hit = Move(body, 2000, 2000);
    EXPECT_TRUE(hit == 1 - 32768 || hit == 2 - 32768) << hit;
    EXPECT_LT(body.x, 1024 - 128);
    EXPECT_LT(body.y, 1024 - 128);
    EXPECT_EQ(body.sector, 0);
}

TEST_F(ClipMoveTest, StepsAndLowCeilings)
{
    // Room 0's floor is at file z 16000; the body reaches 1024 below z.
    const struct { int32_t eastFloor, eastCeiling, z; uint16_t floorFlags, ceilingFlags; bool blocked; } cases[] = {
        {984, 0, 15000, 0, 0, false},     // 256 file units higher: a step it climbs
        {983, 0, 15000, 0, 0, true},      // 272 higher, and z >= f2 - 1024 + 1
        {983, 0, 14704, 0, 0, false},     // z = f2 - 1024: the body is above the step
        {983, 0, 14705, 0, 0, true},      // z = f2 - 1024 + 1
        {500, 0, 15000, 1, 0, false},     // floor bit 0: never a step
        {1000, 930, 15000, 0, 0, true},   // ceiling 930 * 16 = 14880 > 256 lower, z <= c2 + 1024 - 1
        {1000, 16, 15000, 0, 0, false},   // 256 lower: passes
        {1000, 930, 15000, 0, 1, false},  // ceiling bit 0: never low
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        MapBuilder b = TwoRooms(c.eastFloor, c.eastCeiling);
        b.Sector(1).floorFlags = c.floorFlags;
        b.Sector(1).ceilingFlags = c.ceilingFlags;
        Attach(b);
        Body body{512, 512, c.z, 0};
        int32_t result = Move(body, 1000, 0);
        if (c.blocked) {
            EXPECT_EQ(result, 1 - 32768) << c.eastFloor << " " << c.eastCeiling << " " << c.z;
            EXPECT_LT(body.x, 1024 - 128);
            EXPECT_EQ(body.sector, 0);
        } else {
            EXPECT_EQ(result, 0) << c.eastFloor << " " << c.eastCeiling << " " << c.z;
            EXPECT_EQ(body.x, 1512);
            EXPECT_EQ(body.sector, 1);
        }
    }
}

TEST_F(ClipMoveTest, WallMaskMakesAnOpeningBlock)
{
    MapBuilder b = TwoRooms();
    b.Wall(1).flags = 64;
    Attach(b);
    Body open{512, 512, 15000, 0};
    EXPECT_EQ(Move(open, 1000, 0, 128, 1), 0);
    EXPECT_EQ(open.sector, 1);
    Body shut{512, 512, 15000, 0};
    EXPECT_EQ(Move(shut, 1000, 0, 128, 64), 1 - 32768);
    EXPECT_EQ(shut.sector, 0);
}

TEST_F(ClipMoveTest, FacingSpritesBlockByMaskKindAndHeight)
{
    FakeTiles()[3] = {32, 32};  // at repeat 1: 32 x 1 x 4 = 128 file units tall
    const struct { uint16_t flags; int32_t spriteZ; uint32_t mask; bool blocked; } cases[] = {
        {1, 1000, kSpritesBlock, true},
        {1, 1000, kWallsBlock, false},         // the mask names no sprite bit
        {2, 1000, kSpritesBlock, false},       // the sprite's flags miss the mask
        {1 | 48, 1000, kSpritesBlock, false},  // kind 48 never collides
        {1, 100, kSpritesBlock, false},        // the sprite's bottom is far above the body's head
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        MapBuilder b;
        b.AddRoom(0, 0, 4096, 4096, -100000, 1000);
        int32_t s = b.AddSprite(900, 512, c.spriteZ, 0);
        b.Sprite(s).flags = c.flags;
        b.Sprite(s).tile = 3;
        b.Sprite(s).clipDistance = 16;
        b.Sprite(s).repeatY = 1;
        Attach(b);
        Body body{512, 512, 15000, 0};
        int32_t result = Move(body, 1000, 0, 128, c.mask);
        if (c.blocked) {
            EXPECT_EQ(result, s - 16384) << c.flags;
            EXPECT_LT(body.x, 900 - 128 - 64);
        } else {
            EXPECT_EQ(result, 0) << c.flags;
            EXPECT_EQ(body.x, 1512);
        }
    }
}

TEST_F(ClipMoveTest, OneSidedWallSpriteSeenFromBehindAddsNoLines)
{
    FakeTiles()[4] = {64, 64};
    // A wall sprite across the path at x = 900: at angle 0 its segment runs
    // from (900, 576) to (900, 448) and the body at x 512 is behind it; at
    // angle 1024 it runs the other way and the body is in front.
    const struct { int16_t angle; bool oneSided, blocked; } cases[] = {
        {1024, false, true}, {1024, true, true}, {0, false, true}, {0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        const int32_t s = AttachWallSprite(c.angle, c.oneSided);
        Body body{512, 512, 15000, 0};
        int32_t result = Move(body, 1000, 0);
        if (c.blocked) {
            EXPECT_EQ(result, s - 16384) << c.angle << " " << c.oneSided;
            EXPECT_LT(body.x, 900);
        } else {
            EXPECT_EQ(result, 0) << c.angle;
            EXPECT_EQ(body.x, 1512);
        }
    }
}

TEST_F(ClipMoveTest, WallSpriteEndCapOnlyWhenTheSpriteCollides)
{
    FakeTiles()[4] = {64, 64};
    // The wall sprite of the test above at angle 0, from (900, 576) to
    // (900, 448), approached from behind and beyond its first end: the body at
    // (850, 800) moves 500 up. With radius 128, dax = day = 11585 * 128 >> 14
    // = 90, so the end cap at (900, 576) runs from (810, 666) to (990, 666).
    // The trace meets it at y 666, which is on the line, and takes the next
    // fraction down: y = 800 + trunc(-500 * 24119 / 90000) = 667. A one-sided
    // sprite seen from behind adds no lines at all, its end caps included.
    const struct { bool oneSided; int32_t y; bool blocked; } cases[] = {
        {false, 667, true},
        {true, 300, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        const int32_t s = AttachWallSprite(0, c.oneSided);
        Body body{850, 800, 15000, 0};
        EXPECT_EQ(Move(body, 0, -500), c.blocked ? s - 16384 : 0) << c.oneSided;
        EXPECT_EQ(body.x, 850);
        EXPECT_EQ(body.y, c.y) << c.oneSided;
        EXPECT_EQ(body.sector, 0);
    }
}

TEST_F(ClipMoveTest, FloorSpriteBlocksOnlyAtItsHeightAndSide)
{
    FakeTiles()[5] = {64, 64};
    // A flat sprite at map z 900 (file 14400): a 16-unit square around
    // (1200, 512), whose collision lines are offset by its extents (32).
    const struct { uint16_t flags; int32_t z; bool blocked; } cases[] = {
        {1 | 32, 14000, true},          // the body's span holds the sprite's height
        {1 | 32, 14400 - 1024, false},  // z = sz - floorClearance: not above it
        {1 | 32 | 64, 14000, true},     // one-sided, bit 3 clear: bodies above collide
        {1 | 32 | 64, 14800, false},    // ... bodies below do not
        {1 | 32 | 64 | 8, 14800, true},
        {1 | 32 | 64 | 8, 14000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        MapBuilder b;
        b.AddRoom(0, 0, 4096, 4096, -100000, 1000);
        int32_t s = b.AddSprite(1200, 512, 900, 0);
        b.Sprite(s).flags = c.flags;
        b.Sprite(s).tile = 5;
        b.Sprite(s).repeatX = 1;
        b.Sprite(s).repeatY = 1;
        Attach(b);
        Body body{512, 480, c.z, 0};
        int32_t result = Move(body, 1000, 0);
        if (c.blocked) {
            // The slanted line facing the body deflects it.
            EXPECT_EQ(result, s - 16384) << c.flags << " " << c.z;
            EXPECT_LT(body.x, 1512);
            EXPECT_LT(body.y, 480);
        } else {
            EXPECT_EQ(result, 0) << c.flags << " " << c.z;
            EXPECT_EQ(body.x, 1512);
        }
    }
}

TEST_F(ClipMoveTest, FinalSectorPrefersTheSectorThatHoldsTheBodysHeight)
{
    // Room 0's west wall opens onto room 3, far away; the body ends in the
    // ground of rooms 1 and 2, which no traversal visited, so the final
    // search picks by height.
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 1000);          // 0: where the body starts
    b.AddRoom(-5000, 0, -4000, 1024, 0, 1000);     // 1: file z 0 to 16000
    b.AddRoom(-5000, 0, -4000, 1024, 2000, 3000);  // 2: file z 32000 to 48000
    b.AddRoom(10000, 0, 11000, 1024, 0, 1000);     // 3
    MapData &m = Attach(b);
    m.walls[3].nextSector = 3;
    const struct { int32_t z; int16_t sector; } cases[] = {
        {40000, 2},  // between 2's ceiling and floor
        {100, 1},    // between 1's
        {20000, 1},  // between the rooms: 1's floor (4000 away) beats 2's ceiling (12000)
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        Body body{512, 512, c.z, 0};
        Move(body, -5000, 0, 1, kWallsBlock, 16, 16);
        EXPECT_EQ(body.x, -4488);
        EXPECT_EQ(body.sector, c.sector) << c.z;
    }
}

}  // namespace
