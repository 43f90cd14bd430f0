// A map that fills every table to the engine's capacities: 1,024 sectors in a
// 32 x 32 grid of square rooms with a point in the middle of each side (8,192
// walls, every inner wall two-sided) and 4 sprites in each room (4,096).
// Heights in file units. For tests and benchmarks of whole-map work.
#pragma once

#include <cstdint>

#include "map_writer.h"

namespace kelvor::gamedata {

MapFile CapacityMap();

// Square rooms in a grid, `room` map units wide and `gap` apart (solid in
// between), joined through the gaps by doorway sectors `door` wide in the
// middle of a side, at random among neighbouring rooms. A doorway's floor is
// the higher of its rooms' and its ceiling 128 below the lower one, so it
// has steps on both sides. Every room may get a square pillar (an inner
// loop); sprites of every kind are spread over the rooms, far enough from
// their walls that none reaches out of its room. Heights in file units.
struct RoomsLayout {
    int32_t side = 20;         // rooms per row and per column
    int32_t doorways = 624;    // at most 2 x side x (side - 1)
    bool pillars = true;
    int32_t sprites = 4096;
    uint32_t seed = 1;
    int32_t room = 1024, gap = 64, door = 256;
};
MapFile RoomsMap(const RoomsLayout &layout);

// The rooms at the engine's capacities: 400 rooms and 624 doorways (1,024
// sectors), 8,192 walls with the pillars, 4,096 sprites.
MapFile CapacityRoomsMap();

}  // namespace kelvor::gamedata
