#include "common/wall_ranges.h"

#include <iterator>
#include <map>

namespace kelvor::common {

std::vector<WallRange> CheckWallRanges(const SectorRecord *sectors, size_t sectorCount, size_t wallCount)
{
    std::vector<WallRange> result(sectorCount);
    // The ranges kept so far, by first wall: first -> (end, sector). They do
    // not overlap, so only the neighbours of a new range can touch it.
    std::map<int64_t, std::pair<int64_t, int32_t>> kept;
    for (size_t s = 0; s < sectorCount; ++s) {
        int64_t first = sectors[s].firstWall, end = first + sectors[s].wallCount;
        WallRange &range = result[s];
        if (sectors[s].wallCount <= 0) {
            range.fault = WallRangeFault::kEmpty;
            continue;
        }
        if (first < 0 || end > static_cast<int64_t>(wallCount)) {
            range.fault = WallRangeFault::kOutside;
            continue;
        }
        auto after = kept.lower_bound(first);
        if (after != kept.end() && after->first < end) {
            range.fault = WallRangeFault::kShared;
            range.sharedWith = after->second.second;
            continue;
        }
        if (after != kept.begin() && std::prev(after)->second.first > first) {
            range.fault = WallRangeFault::kShared;
            range.sharedWith = std::prev(after)->second.second;
            continue;
        }
        kept.emplace(first, std::make_pair(end, static_cast<int32_t>(s)));
    }
    return result;
}

}  // namespace kelvor::common
