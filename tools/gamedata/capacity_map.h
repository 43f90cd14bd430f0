// A map that fills every table to the engine's capacities: 1,024 sectors in a
// 32 x 32 grid of square rooms with a point in the middle of each side (8,192
// walls, every inner wall two-sided) and 4 sprites in each room (4,096).
// Heights in file units. For tests and benchmarks of whole-map work.
#pragma once

#include "map_writer.h"

namespace kelvor::gamedata {

MapFile CapacityMap();

}  // namespace kelvor::gamedata
