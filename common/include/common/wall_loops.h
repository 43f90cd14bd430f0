// A sector's walls as loops, the sector owning each wall, and a loop's area:
// the map topology the renderer, the editor and the map checker share. Each
// way of walking a loop that one of them relies on is offered here as it is,
// so that damaged maps (open loops, walls outside the table, ranges that
// overlap) are drawn, edited and reported as before.
//
// Every function takes the wall table as a span: the renderer passes its whole
// fixed-size table, the tools the walls the file holds. Nothing reads outside
// it, whatever the records say.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "kelvor.h"

namespace kelvor::common {

// Whether the sector's wall range [firstWall, firstWall + wallCount) is not
// empty and lies inside a table of `wallCount` walls.
bool WallRangeInTable(const SectorRecord &sector, size_t wallCount);

// The drawing order: from the sector's first wall, `wallCount` steps along
// nextPoint; a step that comes back to the first wall of the current loop goes
// on with the wall after the one that closed it (the next loop begins there).
// visit(wall) is called for each wall reached, which lies in the table; it
// returns false to stop. The walk also stops at a wall outside the table.
// Returns true when all wallCount walls were visited and the last one closed
// its loop.
template <typename Visit>
bool WalkDrawingOrder(const SectorRecord &sector, std::span<const WallRecord> walls, Visit &&visit)
{
    const int64_t size = static_cast<int64_t>(walls.size());
    int32_t w = sector.firstWall, loopStart = sector.firstWall;
    bool closed = false;
    for (int32_t i = 0; i < sector.wallCount; ++i) {
        if (w < 0 || w >= size || !visit(w)) return false;
        const int32_t remembered = w;
        w = walls[static_cast<size_t>(w)].nextPoint;
        closed = w == loopStart;
        if (closed) {
            w = remembered + 1;
            loopStart = w;
        }
    }
    return closed;
}

// The chain from the sector's first wall: `wallCount` steps along nextPoint,
// never jumping to another loop (a sector's outline as its first loop gives
// it). visit(wall) for each wall reached in the table; stops at one outside.
template <typename Visit>
void WalkFirstChain(const SectorRecord &sector, std::span<const WallRecord> walls, Visit &&visit)
{
    const int64_t size = static_cast<int64_t>(walls.size());
    int32_t w = sector.firstWall;
    for (int32_t i = 0; i < sector.wallCount && w >= 0 && w < size; ++i) {
        visit(w);
        w = walls[static_cast<size_t>(w)].nextPoint;
    }
}

// A sector's loops as its wall range holds them: from each wall of the range
// not reached yet, in index order, nextPoint is followed while it stays within
// the range and leads to a wall not reached yet. A loop is closed when the
// nextPoint of its last wall is its first wall; a damaged sector's broken
// chains are loops too, open ones. The buffers are kept from call to call.
class SectorLoops {
public:
    // Finds the loops of a sector whose range lies in the table; false, with
    // no loops, when it does not (WallRangeInTable).
    bool Find(const SectorRecord &sector, std::span<const WallRecord> walls);

    size_t size() const { return closed_.size(); }
    bool empty() const { return closed_.empty(); }
    // The wall indexes of loop i, in walking order.
    std::span<const int32_t> operator[](size_t i) const
    {
        return std::span<const int32_t>(walls_).subspan(starts_[i], starts_[i + 1] - starts_[i]);
    }
    bool closed(size_t i) const { return closed_[i] != 0; }
    bool AllClosed() const;

private:
    std::vector<int32_t> walls_;   // every loop's walls, one loop after another
    std::vector<uint32_t> starts_; // where each loop begins in walls_, and the end
    std::vector<uint8_t> closed_;
    std::vector<uint8_t> seen_;    // by wall of the range
};

// Which sector owns each wall of a table of `wallCount` walls (-1: none).
// The lowest-numbered sector whose range holds the wall; the part of a range
// inside the table counts, a range with a negative start or no walls none.
std::vector<int32_t> WallOwnersByIndex(std::span<const SectorRecord> sectors, size_t wallCount);

// Who claims each wall when the ranges are taken in order of their first wall
// (ties: lower sector first), each sound range (inside the table, not empty)
// claiming its walls past those already claimed. A sector whose range starts
// among walls claimed before is reported by overlapping(sector, its first
// wall, the sector owning the walls claimed furthest so far); it owns only the
// walls past them and has no range of its own (*ownRange 0). *ownRange gets 1
// for each sector with a sound range claimed whole.
template <typename Overlapping>
void ClaimWallsInRangeOrder(std::span<const SectorRecord> sectors, size_t wallCount, std::vector<int32_t> *owner,
                            std::vector<uint8_t> *ownRange, Overlapping &&overlapping);

// Twice the signed area of the polygon through the points (x, y) in order:
// positive when, with y growing downward, it runs clockwise on the screen (an
// outer loop, its inside on the walls' front side), negative for an inner
// loop. Exact for any 32-bit coordinates.
template <typename Points>
__int128 TwiceLoopArea(const Points &points)
{
    __int128 area = 0;
    const size_t n = std::size(points);
    for (size_t i = 0; i < n; ++i) {
        const auto &a = points[i];
        const auto &b = points[(i + 1) % n];
        area += __int128(a.x) * b.y - __int128(b.x) * a.y;
    }
    return area;
}
// The same for a loop of wall indexes, each wall running to its nextPoint's
// start (which must lie in the table).
__int128 TwiceLoopArea(std::span<const WallRecord> walls, std::span<const int32_t> loop);

// A point strictly inside a loop of positive area (TwiceLoopArea), next to
// the middle of its longest wall: a quarter of a map unit into the wall's
// front side.
template <typename Points>
void PointInsideLoop(const Points &points, double *x, double *y)
{
    const size_t n = std::size(points);
    size_t best = 0;
    double bestLength = -1;
    for (size_t i = 0; i < n; ++i) {
        const auto &a = points[i];
        const auto &b = points[(i + 1) % n];
        const double l = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        if (l > bestLength) bestLength = l, best = i;
    }
    const auto &a = points[best];
    const auto &b = points[(best + 1) % n];
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double l = bestLength > 1e-9 ? bestLength : 1e-9;
    // With y growing downward the front side of (dx, dy) is (-dy, dx).
    *x = (double(a.x) + b.x) / 2 - dy / l * 0.25;
    *y = (double(a.y) + b.y) / 2 + dx / l * 0.25;
}

// ---------------------------------------------------------------------------

std::vector<int32_t> SortedByFirstWall(std::span<const SectorRecord> sectors, size_t wallCount,
                                       std::vector<uint8_t> *ownRange);

template <typename Overlapping>
void ClaimWallsInRangeOrder(std::span<const SectorRecord> sectors, size_t wallCount, std::vector<int32_t> *owner,
                            std::vector<uint8_t> *ownRange, Overlapping &&overlapping)
{
    owner->assign(wallCount, -1);
    const std::vector<int32_t> order = SortedByFirstWall(sectors, wallCount, ownRange);
    int32_t reach = 0;  // end of the walls claimed so far
    int32_t reachOwner = -1;
    for (int32_t s : order) {
        const SectorRecord &sec = sectors[static_cast<size_t>(s)];
        const int32_t end = sec.firstWall + sec.wallCount;
        if (sec.firstWall < reach) {
            (*ownRange)[static_cast<size_t>(s)] = 0;
            overlapping(s, int32_t{sec.firstWall}, reachOwner);
        }
        for (int32_t w = sec.firstWall > reach ? sec.firstWall : reach; w < end; ++w) (*owner)[static_cast<size_t>(w)] = s;
        if (end > reach) {
            reach = end;
            reachOwner = s;
        }
    }
}

}  // namespace kelvor::common
