/*
 * Tests whether a point lies in a sector by even-odd ray casting, each wall being an edge from its
 * point to its nextPoint's.
 */
#include "common/sector_contains.h"

#include <algorithm>

namespace kelvor::common {

bool SectorContains(const SectorRecord &sector, const WallRecord *walls, size_t wallCount, double x, double y)
{
    const int64_t count = static_cast<int64_t>(wallCount);
    const int64_t first = std::max<int64_t>(sector.firstWall, 0);
    // The range is clipped to the table, and walls whose nextPoint is outside are skipped.
    const int64_t end = std::min<int64_t>(int64_t{sector.firstWall} + sector.wallCount, count);
    bool inside = false;
    for (int64_t w = first; w < end; ++w) {
        const WallRecord &a = walls[w];
        if (a.nextPoint < 0 || a.nextPoint >= count) continue;
        const WallRecord &b = walls[a.nextPoint];
        const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
        // Horizontal edges fail the first test, so y2 - y1 is never zero. Edge (0,0)-(0,10) and
        // point (-1,5): -1 < 0 toggles.
        if ((y1 > y) != (y2 > y) && x < x1 + (y - y1) * (x2 - x1) / (y2 - y1)) inside = !inside;
    }
    return inside;
}

}  // namespace kelvor::common
