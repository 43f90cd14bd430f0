/*
 * Helpers over sectors' wall ranges. WallRangeInTable checks that a range lies wholly inside the
 * wall table. SectorLoops::Find splits one sector's range into loops by following nextPoint,
 * keeping the walls, where each loop starts and whether it closed. WallOwnersByIndex and
 * SortedByFirstWall work over all sectors, and TwiceLoopArea sums a loop's cross products.
 */
#include "common/wall_loops.h"

#include <algorithm>

namespace kelvor::common {

bool WallRangeInTable(const SectorRecord &sector, size_t wallCount)
{
    // The sum is taken in 64 bits, so firstWall + wallCount cannot overflow.
    return sector.firstWall >= 0 && sector.wallCount > 0 &&
           int64_t{sector.firstWall} + sector.wallCount <= static_cast<int64_t>(wallCount);
}

bool SectorLoops::Find(const SectorRecord &sector, std::span<const WallRecord> walls)
{
    walls_.clear();
    // starts_ begins with 0, so loop i is walls_[starts_[i]] up to walls_[starts_[i+1]].
    starts_.assign(1, 0);
    closed_.clear();
    if (!WallRangeInTable(sector, walls.size())) return false;
    const int32_t first = sector.firstWall, end = first + sector.wallCount;
    seen_.assign(static_cast<size_t>(sector.wallCount), 0);
    for (int32_t start = first; start < end; ++start) {
        if (seen_[static_cast<size_t>(start - first)]) continue;
        int32_t w = start;
        do {
            seen_[static_cast<size_t>(w - first)] = 1;
            walls_.push_back(w);
            w = walls[static_cast<size_t>(w)].nextPoint;
        } while (w >= first && w < end && !seen_[static_cast<size_t>(w - first)]);
        starts_.push_back(static_cast<uint32_t>(walls_.size()));
        closed_.push_back(w == start ? 1 : 0);
    }
    return true;
}

bool SectorLoops::AllClosed() const
{
    return std::all_of(closed_.begin(), closed_.end(), [](uint8_t c) { return c != 0; });
}

std::vector<int32_t> WallOwnersByIndex(std::span<const SectorRecord> sectors, size_t wallCount)
{
    std::vector<int32_t> owner(wallCount, -1);
    for (size_t s = 0; s < sectors.size(); ++s) {
        const SectorRecord &sector = sectors[s];
        if (sector.firstWall < 0 || sector.wallCount <= 0) continue;
        const int64_t end = std::min<int64_t>(int64_t{sector.firstWall} + sector.wallCount, static_cast<int64_t>(wallCount));
        // The first sector by number to claim a wall keeps it; ranges running past the table are
        // clipped.
        for (int64_t w = sector.firstWall; w < end; ++w)
            if (owner[static_cast<size_t>(w)] < 0) owner[static_cast<size_t>(w)] = static_cast<int32_t>(s);
    }
    return owner;
}

std::vector<int32_t> SortedByFirstWall(std::span<const SectorRecord> sectors, size_t wallCount,
                                       std::vector<uint8_t> *ownRange)
{
    ownRange->assign(sectors.size(), 0);
    std::vector<int32_t> order;
    for (size_t s = 0; s < sectors.size(); ++s) {
        if (!WallRangeInTable(sectors[s], wallCount)) continue;
        (*ownRange)[s] = 1;
        order.push_back(static_cast<int32_t>(s));
    }
    // The order goes by firstWall alone; stable_sort keeps sector order among equal firstWall
    // values.
    auto before = [&](int32_t a, int32_t b) {
        return sectors[static_cast<size_t>(a)].firstWall < sectors[static_cast<size_t>(b)].firstWall;
    };
    // Maps written by the tools list their sectors' walls in order already.
    if (!std::is_sorted(order.begin(), order.end(), before)) std::stable_sort(order.begin(), order.end(), before);
    return order;
}

__int128 TwiceLoopArea(std::span<const WallRecord> walls, std::span<const int32_t> loop)
{
    __int128 area = 0;
    for (int32_t w : loop) {
        const WallRecord &a = walls[static_cast<size_t>(w)];
        const WallRecord &b = walls[static_cast<size_t>(a.nextPoint)];
        // Every loop wall's nextPoint must index walls, and it is not checked here. The 128-bit
        // products cannot overflow, and the sign of the sum gives the loop's direction.
        area += __int128(a.x) * b.y - __int128(b.x) * a.y;
    }
    return area;
}

}  // namespace kelvor::common
