// The shared map topology: each way of walking a sector's loops keeps the
// renderer's, the editor's and the checker's rules on damaged sectors, each
// owner rule gives walls of overlapping ranges to its own sector, and a
// loop's area has the sign of its facing.
#include "common/wall_loops.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kelvor::common::SectorLoops;

struct P {
    int32_t x, y;
};

// Walls at the corners of a square each, with the given nextPoints.
std::vector<WallRecord> Walls(const std::vector<int16_t> &nextPoints)
{
    std::vector<WallRecord> walls;
    for (size_t i = 0; i < nextPoints.size(); ++i) {
        WallRecord w{};
        w.x = static_cast<int32_t>(i % 4 == 1 || i % 4 == 2 ? 100 : 0);
        w.y = static_cast<int32_t>(i % 4 >= 2 ? 100 : 0);
        w.nextPoint = nextPoints[i];
        walls.push_back(w);
    }
    return walls;
}

SectorRecord Range(int16_t first, int16_t count)
{
    SectorRecord s{};
    s.firstWall = first;
    s.wallCount = count;
    return s;
}

TEST(WallLoops, EachWalkKeepsItsRuleOnDamagedSectors)
{
    const struct {
        const char *name;
        std::vector<int16_t> nextPoints;
        SectorRecord sector;
        std::vector<int32_t> drawing;  // the walls the drawing order visits
        bool drawingCloses;
        std::vector<int32_t> chain;  // the first chain
        std::vector<std::vector<int32_t>> loops;
        std::vector<bool> closed;
    } cases[] = {
        {"two closed loops and a wall leading out of the range",
         {1, 2, 3, 0, 5, 6, 4, 20},
         Range(0, 8),
         {0, 1, 2, 3, 4, 5, 6, 7},
         false,
         {0, 1, 2, 3, 0, 1, 2, 3},
         {{0, 1, 2, 3}, {4, 5, 6}, {7}},
         {true, true, false}},
        {"a chain that runs back into itself",
         {1, 2, 1, 0},
         Range(0, 4),
         {0, 1, 2, 1},
         false,
         {0, 1, 2, 1},
         {{0, 1, 2}, {3}},
         {false, false}},
        {"sound, starting past the table's first walls",
         {0, 0, 3, 4, 2},
         Range(2, 3),
         {2, 3, 4},
         true,
         {2, 3, 4},
         {{2, 3, 4}},
         {true}},
        {"a next point outside the table", {1, -7, 0}, Range(0, 3), {0, 1}, false, {0, 1}, {{0, 1}, {2}},
         {false, false}},
        {"a range past the table's end", {1, 0}, Range(0, 3), {0, 1}, false, {0, 1, 0}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<WallRecord> walls = Walls(c.nextPoints);
        std::vector<int32_t> drawing;
        const bool closes = kelvor::common::WalkDrawingOrder(c.sector, walls, [&](int32_t w) {
            drawing.push_back(w);
            // The drawing stops at a wall whose next point is not in the table.
            return walls[static_cast<size_t>(w)].nextPoint >= 0 &&
                   walls[static_cast<size_t>(w)].nextPoint < static_cast<int32_t>(walls.size());
        });
        EXPECT_EQ(drawing, c.drawing);
        EXPECT_EQ(closes, c.drawingCloses);

        std::vector<int32_t> chain;
        kelvor::common::WalkFirstChain(c.sector, walls, [&](int32_t w) { chain.push_back(w); });
        EXPECT_EQ(chain, c.chain);

        SectorLoops loops;
        EXPECT_EQ(loops.Find(c.sector, walls), !c.loops.empty());
        ASSERT_EQ(loops.size(), c.loops.size());
        for (size_t i = 0; i < loops.size(); ++i) {
            EXPECT_EQ(std::vector<int32_t>(loops[i].begin(), loops[i].end()), c.loops[i]) << "loop " << i;
            EXPECT_EQ(loops.closed(i), c.closed[i]) << "loop " << i;
        }
    }
}

TEST(WallLoops, OwnersByIndexAndByClaimsDifferOnlyWhereRangesOverlap)
{
    // A: walls 0-3; B: 2-5, overlapping A; C: no range; D: 5 on, past the
    // table's 8 walls; E: 6-7, sound.
    const std::vector<SectorRecord> sectors = {Range(0, 4), Range(2, 4), Range(-1, 3), Range(5, 100), Range(6, 2)};
    EXPECT_EQ(kelvor::common::WallOwnersByIndex(sectors, 8), (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 3, 3}));

    std::vector<int32_t> owner;
    std::vector<uint8_t> ownRange;
    std::vector<std::vector<int32_t>> overlapping;
    kelvor::common::ClaimWallsInRangeOrder(sectors, 8, &owner, &ownRange, [&](int32_t s, int32_t first, int32_t by) {
        overlapping.push_back({s, first, by});
    });
    EXPECT_EQ(owner, (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 4, 4}));
    EXPECT_EQ(ownRange, (std::vector<uint8_t>{1, 0, 0, 0, 1}));
    EXPECT_EQ(overlapping, (std::vector<std::vector<int32_t>>{{1, 2, 0}}));
}

TEST(WallLoops, AreaIsPositiveForAnOuterLoop)
{
    // Clockwise on the screen (y down): an outer loop.
    const std::vector<P> outer = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_EQ(kelvor::common::TwiceLoopArea(outer), 20000);
    const std::vector<P> inner = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    EXPECT_EQ(kelvor::common::TwiceLoopArea(inner), -20000);
    const std::vector<WallRecord> walls = Walls({1, 2, 3, 0});
    const std::vector<int32_t> loop = {0, 1, 2, 3};
    EXPECT_EQ(kelvor::common::TwiceLoopArea(walls, loop), 20000);
    // Far corners: exact where 64 bits would overflow.
    const std::vector<P> huge = {{-2147483647, -2147483647}, {2147483647, -2147483647}, {2147483647, 2147483647}};
    EXPECT_EQ(kelvor::common::TwiceLoopArea(huge), __int128(4294967294) * 4294967294);

    double x = 0, y = 0;
    kelvor::common::PointInsideLoop(outer, &x, &y);
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 100);
    EXPECT_GT(y, 0);
    EXPECT_LT(y, 100);
}

}  // namespace
