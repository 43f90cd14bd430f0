// Floor and ceiling heights of a sector at a point, slopes included: one pure
// function of a map record. The engine's height queries apply it to the live
// map; the renderer applies it to its own per-pass copy, so drawing never
// reads the live map for a height.
#pragma once

#include <cstdint>

#include "kelvor.h"

namespace kelvor::common {

// The slope the height rule uses: a value with bit 15 set folds into -4096 ..
// -1 (-(((NOT slope) AND 4095) + 1)); 0 .. 32767 stay as they are.
int32_t EffectiveSlope(int16_t slope);

// Height in map z units of the floor (ceiling) of `sector` at (x, y). A flat
// surface (flags bit 1 clear) gives floorZ (ceilingZ); a sloped one changes by
// one z unit per map unit of distance from its first wall's line for a slope
// of 4096, with products in 64 bits and the change truncated toward zero. A
// first wall of zero length, or whose points lie outside the wall table,
// leaves the surface flat. A sector outside the table gives 0.
int32_t FloorHeight(const MapData &map, int32_t sector, int32_t x, int32_t y);
int32_t CeilingHeight(const MapData &map, int32_t sector, int32_t x, int32_t y);

}  // namespace kelvor::common
