// Whether a map point lies inside a sector: the even-odd rule over the
// sector's walls (inner loops included), each wall running from its point to
// its nextPoint's. The renderer finds the viewer's sector with it, the editor
// tells which sector a point falls in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelvor.h"

namespace kelvor::common {

// `walls` is the whole wall table of `wallCount` records; walls of the
// sector's range outside the table, and walls whose nextPoint is, count as
// no crossing. A point exactly on a wall may count either way.
bool SectorContains(const SectorRecord &sector, const WallRecord *walls, size_t wallCount, double x, double y);

}  // namespace kelvor::common
