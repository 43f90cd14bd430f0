// Which sectors have a range of walls of their own. A map may let many
// sectors claim the same walls (the engine accepts it); code that walks every
// sector's walls, such as a fill or a tessellation, walks only the sectors
// whose range is their own, so that its work follows the number of walls and
// not the number of claims on them. The first sector (by number) to claim a
// wall keeps it. Used by kelvor-map render; prism's map preparation may use
// it the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kelvor.h"

namespace kelvor::common {

enum class WallRangeFault : uint8_t {
    kNone,       // the range is the sector's own
    kEmpty,      // no walls (a count of 0 or less)
    kOutside,    // it starts before wall 0 or runs past the wall table
    kShared,     // it shares walls with the range of a sector before it
};

struct WallRange {
    WallRangeFault fault = WallRangeFault::kNone;
    int32_t sharedWith = -1;  // for kShared: a sector before it whose walls it claims
};

// One entry per sector, in O(sectors x log sectors).
std::vector<WallRange> CheckWallRanges(const SectorRecord *sectors, size_t sectorCount, size_t wallCount);

}  // namespace kelvor::common
