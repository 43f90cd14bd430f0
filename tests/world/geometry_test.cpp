// Sector geometry: fixed point, point in sector, heights and slopes, sector
// search, neighbours by height, angles, segment tests and sprite lists.
#include <climits>

#include "world_fixture.h"

using kelvor::gamedata::MapBuilder;
using namespace kelvor::engine::world;
using world_test::WorldTest;

namespace {

TEST(FixedPoint, WidenShiftAndTruncate)
{
    // Arithmetic shifts round toward minus infinity; divisions truncate.
    EXPECT_EQ(MulShift(-3, 1, 1), -2);
    EXPECT_EQ(MulShift(0x40000000, 8, 4), static_cast<int32_t>(0x20000000));
    EXPECT_EQ(MulShift(0x7fffffff, 0x7fffffff, 32), 0x3fffffff);
    EXPECT_EQ(DotShift(0x40000000, 4, 0x40000000, 4, 3), static_cast<int32_t>(0x40000000));
    EXPECT_EQ(DotShift(-1, 1, 0, 0, 4), -1);
    EXPECT_EQ(DivShift(-1, 3, 1), 0);
    EXPECT_EQ(DivShift(-7, 2, 0), -3);
    EXPECT_EQ(DivShift(1, 3, 16), 21845);
    EXPECT_EQ(ScaleDiv(-7, 3, 2), -10);
    EXPECT_EQ(ScaleDiv(0x10000, 0x10000, 0x10000), 0x10000);
    // Plain products wrap in 32 bits.
    EXPECT_EQ(Mul(0x10000, 0x10000), 0);
    EXPECT_EQ(Mul(INT32_MAX, 2), -2);
    EXPECT_EQ(Sub(INT32_MIN, 1), INT32_MAX);
}

TEST(FixedPoint, DivisionsNeverFault)
{
    EXPECT_EQ(DivShift(5, 0, 16), 0);
    EXPECT_EQ(ScaleDiv(5, 6, 0), 0);
    EXPECT_EQ(ScaleDiv(INT32_MIN, 1, -1), INT32_MIN);  // 2^31 wraps to its low 32 bits
    EXPECT_EQ(DivShift(INT32_MIN, -1, 0), INT32_MIN);
    EXPECT_FALSE(DivShiftFits(1, 1, 31));
    EXPECT_TRUE(DivShiftFits(-1, 1, 31));
}

TEST(EffectiveSlopeTable, BitFifteenFoldsIntoMinus4096ToMinus1)
{
    const struct { int16_t slope; int32_t effective; } cases[] = {
        {0, 0}, {4096, 4096}, {32767, 32767}, {-1, -1}, {-4096, -4096},
        {-4097, -1}, {-8192, -4096}, {-32768, -4096}, {-100, -100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        EXPECT_EQ(EffectiveSlope(c.slope), c.effective) << c.slope;
    }
}

class GeometryTest : public WorldTest {};

TEST_F(GeometryTest, PointInSquareSectorEitherLoopDirection)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);
    b.AddSector({{0, 0}, {0, 1024}, {1024, 1024}, {1024, 0}}, 0, 100);  // reversed loop
    Attach(b);
    const struct { int32_t x, y, inside; } cases[] = {
        {512, 512, 1}, {1024, 512, 1}, {512, 1024, 1}, {1024, 1024, 1},
        {0, 512, 0}, {512, 0, 0}, {0, 0, 0}, {-1, 512, 0}, {1025, 512, 0},
    };
    for (int sector = 0; sector < 2; ++sector)
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
            EXPECT_EQ(PointInSector(c.x, c.y, sector), c.inside) << sector << " " << c.x << "," << c.y;
        }
    EXPECT_EQ(PointInSector(512, 512, -1), -1);
    EXPECT_EQ(PointInSector(512, 512, 2), -1);  // not below sectorCount
}

TEST_F(GeometryTest, PointInSectorWithInnerLoop)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);
    b.AddInnerLoop({{256, 256}, {256, 768}, {768, 768}, {768, 256}});
    Attach(b);
    EXPECT_EQ(PointInSector(100, 100, 0), 1);
    EXPECT_EQ(PointInSector(512, 512, 0), 0);  // inside the pillar
}

TEST_F(GeometryTest, SlopedHeightsMatchWorkedValues)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 100, 100);
    MapData &m = Attach(b);
    m.sectors[0].floorFlags = 2;
    m.sectors[0].ceilingFlags = 2;
    const struct { int16_t slope; int32_t x, y, height; } cases[] = {
        {4096, 0, 512, 612}, {4096, 0, 1023, 1123}, {4096, 0, -1, 99},
        {-4096, 0, 512, -412}, {100, 0, 1000, 124}, {-100, 0, 1000, 76},
        {0, 0, 512, 100}, {-4097, 0, 512, 100},  // -1: 512 * -1 / 4096 truncates to 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        m.sectors[0].floorSlope = c.slope;
        m.sectors[0].ceilingSlope = c.slope;
        EXPECT_EQ(KELVOR_ANIMATE_GetFloorHeight(0, c.x, c.y), c.height) << c.slope;
        EXPECT_EQ(KELVOR_ANIMATE_GetCeilingHeight(0, c.x, c.y), c.height) << c.slope;
    }
    // Without bit 1 the surface is flat whatever its slope.
    m.sectors[0].floorFlags = 0;
    EXPECT_EQ(KELVOR_ANIMATE_GetFloorHeight(0, 0, 512), 100);
    // A first wall of zero length has no slope.
    m.sectors[0].floorFlags = 2;
    m.walls[1].x = 0;
    m.walls[1].y = 0;
    EXPECT_EQ(KELVOR_ANIMATE_GetFloorHeight(0, 0, 512), 100);
}

TEST_F(GeometryTest, SlopeLengthIsRoundedToSinglePrecision)
{
    // A first wall of length sqrt(2) * 1000: 4 * 1414.2135... rounded to float.
    MapBuilder b;
    b.AddSector({{0, 0}, {1000, 1000}, {0, 2000}}, 0, 0);
    MapData &m = Attach(b);
    m.sectors[0].floorFlags = 2;
    m.sectors[0].floorSlope = 32767;
    float length = static_cast<float>(4.0 * std::sqrt(2000000.0));
    int32_t j = static_cast<int32_t>((1000LL * 1500 - 1000LL * -500) >> 10);
    int32_t expected = static_cast<int32_t>(static_cast<double>(j) * 32767 / length);
    EXPECT_EQ(KELVOR_ANIMATE_GetFloorHeight(0, -500, 1500), expected);
}

TEST_F(GeometryTest, UpdateSectorGuessNeighboursThenHighestSector)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);     // 0
    b.AddRoom(1024, 0, 2048, 1024, 0, 100);  // 1, shares a wall with 0
    b.AddRoom(0, 0, 1024, 1024, 0, 100);     // 2, overlaps 0
    b.AddRoom(5000, 0, 6000, 1024, 0, 100);  // 3, apart
    b.LinkSharedWalls();
    Attach(b);
    const struct { int32_t x, y, guess, found; } cases[] = {
        {512, 512, 0, 0},       // the guess holds the point
        {1500, 512, 0, 1},      // found through the guess's neighbour
        {512, 512, -1, 2},      // full search from the highest number down
        {512, 512, 3, 2},       // a wrong guess falls through to the search
        {5500, 512, 77, 3},     // a guess outside the map
        {-9000, 512, 0, -1},    // nowhere
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        int32_t sector = c.guess;
        KELVOR_ANIMATE_UpdateSector(c.x, c.y, &sector);
        EXPECT_EQ(sector, c.found) << c.x << "," << c.y << " guess " << c.guess;
    }
}

TEST_F(GeometryTest, NextSectorNeighborZNearestAboveAndBelow)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);       // 0: the middle
    b.AddRoom(1024, 0, 2048, 1024, -10, 50);   // 1: east
    b.AddRoom(0, 1024, 1024, 2048, -20, 150);  // 2: south
    b.AddRoom(-1024, 0, 0, 1024, -30, 150);    // 3: west, same floor as 2
    b.AddRoom(0, -1024, 1024, 0, INT32_MIN, INT32_MAX);  // 4: north, extreme heights
    b.LinkSharedWalls();
    Attach(b);
    const struct { int32_t which, direction, z, found; } cases[] = {
        {1, 1, 100, 2},     // floors below 100: 150 in 2 and 3, the first wall found wins
        {1, 0, 100, 1},     // floors above 100: 50
        {1, 1, 150, -1},    // only INT32_MAX is greater, and it never wins
        {0, 0, 0, 1},       // ceilings above 0: -10 is nearest
        {0, 0, -25, 3},     // -30
        {0, 0, -30, -1},    // only INT32_MIN remains, and it never wins
        {0, 1, -25, 2},     // ceilings below -25: -20
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        EXPECT_EQ(KELVOR_ANIMATE_NextSectorNeighborZ(0, c.z, c.which, c.direction), c.found)
            << c.which << " " << c.direction << " " << c.z;
    }
}

TEST_F(GeometryTest, AnglesAndRotation)
{
    const struct { int32_t angle; double degrees; } degrees[] = {
        {0, 270.0}, {512, 180.0}, {1024, 90.0}, {1536, 0.0}, {2048, -90.0},
    };
    for (const auto &c : degrees) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &degrees[0]);
        EXPECT_EQ(KELVOR_ANIMATE_TorvanToDegree(c.angle), c.degrees);
    }
    EXPECT_EQ(KELVOR_ANIMATE_TorvanToRadians(1536), 0.0);
    EXPECT_NEAR(KELVOR_ANIMATE_TorvanToRadians(0), 4.71238905, 1e-12);

    const struct { int32_t angle, value; } sines[] = {
        {0, 0}, {512, 16384}, {1536, -16384}, {-512, -16384}, {2048 + 256, 11585}, {1024, 0},
    };
    for (const auto &c : sines) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &sines[0]);
        EXPECT_EQ(KELVOR_ANIMATE_GetValueFromSinTable(c.angle), c.value) << c.angle;
    }

    const struct { int32_t px, py, x, y, angle, rx, ry; } turns[] = {
        {0, 0, 100, 0, 512, 0, 100},
        {0, 0, 100, 0, 1024, -100, 0},
        {0, 0, 100, 0, 256, 70, 70},
        {10, 20, 110, 20, 512, 10, 120},
        {0, 0, 100, 0, -512, 0, -100},
    };
    for (const auto &c : turns) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &turns[0]);
        int32_t rx = 0, ry = 0;
        KELVOR_ANIMATE_RotatePoint(c.px, c.py, c.x, c.y, c.angle, &rx, &ry);
        EXPECT_EQ(rx, c.rx) << c.angle;
        EXPECT_EQ(ry, c.ry) << c.angle;
    }

    // Every 32-bit angle is its turn modulo 2048, at the ends of the range too
    // (where adding the cosine's quarter turn must wrap, not overflow).
    const struct { int32_t angle, same; } wraps[] = {
        {INT32_MAX, 2047}, {INT32_MAX - 511, 1536}, {INT32_MIN, 0}, {INT32_MIN + 1, 1}, {-1, 2047},
    };
    for (const auto &c : wraps) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(KELVOR_ANIMATE_GetValueFromSinTable(c.angle), KELVOR_ANIMATE_GetValueFromSinTable(c.same));
        int32_t rx = 0, ry = 0, sameX = 1, sameY = 1;
        KELVOR_ANIMATE_RotatePoint(0, 0, 1000, 300, c.angle, &rx, &ry);
        KELVOR_ANIMATE_RotatePoint(0, 0, 1000, 300, c.same, &sameX, &sameY);
        EXPECT_EQ(rx, sameX);
        EXPECT_EQ(ry, sameY);
    }
}

TEST(SegmentTests, IntersectRayIncludesStartExcludesEnd)
{
    const struct { int32_t x1, y1, vx, vy, x3, y3, x4, y4, hit, ix, iy; } cases[] = {
        {0, 0, 100, 0, 50, -10, 50, 10, 1, 50, 0},
        {0, 0, 100, 0, 50, 10, 50, -10, 1, 50, 0},    // either direction of the wall
        {0, 0, 100, 0, 50, 0, 50, 10, 1, 50, 0},      // at the wall's start point
        {0, 0, 100, 0, 50, -10, 50, 0, 0, 0, 0},      // at its end point: none
        {50, 0, 100, 0, 50, -10, 50, 10, 1, 50, 0},   // at the ray's own start
        {60, 0, 100, 0, 50, -10, 50, 10, 0, 0, 0},    // behind the start
        {0, 0, 100, 0, 0, 5, 100, 5, 0, 0, 0},        // parallel
        {0, 0, 100, 0, 500, -10, 500, 10, 1, 500, 0}, // beyond the direction's length
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        Crossing at{};
        EXPECT_EQ(IntersectRay(c.x1, c.y1, 7, c.vx, c.vy, 0, c.x3, c.y3, c.x4, c.y4, &at), c.hit);
        if (c.hit) {
            EXPECT_EQ(at.x, c.ix);
            EXPECT_EQ(at.y, c.iy);
            EXPECT_EQ(at.z, 7);
        }
    }
}

TEST(SegmentTests, IntersectRayFarCrossingIsReportedTrue)
{
    // 40,000 direction lengths away: the 16-bit fraction overflows 32 bits,
    // and the crossing is still found where it is.
    Crossing at{};
    ASSERT_EQ(IntersectRay(0, 0, 0, 1, 0, 2, 40000, -10, 40000, 10, &at), 1);
    EXPECT_EQ(at.x, 40000);
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(at.z, 80000);
    // Huge coordinates wrap without faulting.
    EXPECT_NO_FATAL_FAILURE(IntersectRay(INT32_MIN, INT32_MAX, 0, 1, -1, 1, INT32_MAX, INT32_MIN, INT32_MIN, 0, &at));
}

TEST(SegmentTests, IntersectSegmentsExcludesSegmentEnd)
{
    const struct { int32_t x2, hit, ix, iz; } cases[] = {
        {100, 1, 50, 50},  // the crossing interpolates z
        {50, 0, 0, 0},     // ends exactly on the wall
        {40, 0, 0, 0},     // stops short
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        Crossing at{};
        EXPECT_EQ(IntersectSegments(0, 0, 0, c.x2, 0, c.x2, 50, -10, 50, 10, &at), c.hit) << c.x2;
        if (c.hit) {
            EXPECT_EQ(at.x, c.ix);
            EXPECT_EQ(at.y, 0);
            EXPECT_EQ(at.z, c.iz);
        }
    }
}

TEST(SegmentTests, BoxTouchesSegmentFrontBackClear)
{
    const struct { int32_t x1, y1, x2, y2, result; } cases[] = {
        {100, 5, -100, 5, 1},     // centre on the front side
        {-100, 5, 100, 5, 2},     // from the back
        {100, 10, -100, 10, 0},   // on the box's edge: clear
        {100, 9, -100, 9, 1},
        {100, 30, -100, 30, 0},   // far above
        {20, 100, 20, -100, 0},   // beside it
        {-5, -5, 5, 5, 1},        // a short diagonal through the centre (front by the >= rule)
        {100, -100, 100, 100, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        EXPECT_EQ(BoxTouchesSegment(0, 0, c.x1, c.y1, c.x2, c.y2, 10), c.result)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST_F(GeometryTest, SpriteSectorListsTakeSlotsInOrder)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);
    b.AddRoom(1024, 0, 2048, 1024, 0, 100);
    b.AddSprite(1, 1, 0, 0);
    b.AddSprite(2, 2, 0, 1);
    b.AddSprite(3, 3, 0, -1);     // in no list
    b.AddSprite(4, 4, 0, 0);
    b.AddSprite(5, 5, 0, 5000);   // outside the table: in no list
    MapData &m = Attach(b);
    const Geometry &g = State();
    EXPECT_EQ(g.spriteSectorHead[0], 3);
    EXPECT_EQ(g.spriteSectorNext[3], 0);
    EXPECT_EQ(g.spriteSectorPrev[0], 3);
    EXPECT_EQ(g.spriteSectorNext[0], -1);
    EXPECT_EQ(g.spriteSectorHead[1], 1);
    EXPECT_EQ(g.spriteSectorHead[2], -1);
    EXPECT_EQ(g.freeSpriteHead, 5);
    EXPECT_EQ(InsertSpriteInSector(1), 5);
    EXPECT_EQ(m.sprites[5].sector, 1);
    EXPECT_EQ(g.spriteSectorHead[1], 5);
    EXPECT_EQ(g.spriteSectorPrev[1], 5);
    EXPECT_EQ(InsertSpriteInSector(-1), -1);
    EXPECT_EQ(InsertSpriteInSector(1024), -1);
}

TEST_F(GeometryTest, SpriteListsRunOutOfSlots)
{
    MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, 0, 100);
    MapData &m = Attach(b);
    m.spriteCount = KELVOR_MAX_SPRITES;
    for (int i = 0; i < KELVOR_MAX_SPRITES; ++i) m.sprites[i].sector = 0;
    BuildSpriteSectorLists();
    EXPECT_EQ(State().freeSpriteHead, -1);
    EXPECT_EQ(State().spriteSectorHead[0], KELVOR_MAX_SPRITES - 1);
    EXPECT_EQ(InsertSpriteInSector(0), -1);
}

}  // namespace
