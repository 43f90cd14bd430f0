// Maps of the game-data builders as the editor holds them, for the editing
// library's tests and benchmarks: encoded by the map writer and decoded by the
// library, as if opened from a file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "capacity_map.h"
#include "edit_map.h"
#include "map_builder.h"

namespace kelvor::test {

// A builder's map that does not decode is a broken fixture: said and ended.
inline kelvor::edit::Map EditMap(const std::vector<uint8_t> &bytes)
{
    kelvor::edit::Map map;
    std::string error;
    if (!kelvor::edit::DecodeMap(bytes.data(), bytes.size(), &map, &error)) {
        std::fprintf(stderr, "fixture map: %s\n", error.c_str());
        std::abort();
    }
    return map;
}

inline kelvor::edit::Map EditMap(const kelvor::gamedata::MapFile &file)
{
    return EditMap(kelvor::gamedata::EncodeMap(file));
}

// The writers' capacity map: 1,024 sectors, 8,192 walls, 4,096 sprites.
inline kelvor::edit::Map CapacityEditMap() { return EditMap(kelvor::gamedata::CapacityMap()); }

// Room A (0,0)-(1024,1024) with the start and a sprite, room B east of it,
// linked through A's wall 1 and B's wall 7; a sprite in each. Each room's
// walls run clockwise from its north-west corner (A: 0 to 3, B: 4 to 7),
// repeat 8 by 8; floors at 0, ceilings 1,024 map z units above them.
inline kelvor::edit::Map TwoRooms()
{
    kelvor::gamedata::MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, -1024, 0);
    b.AddRoom(1024, 0, 2048, 1024, -1024, 0);
    b.LinkSharedWalls();
    b.AddSprite(700, 200, 0, 0);
    b.AddSprite(1500, 500, 0, 1);
    b.SetStart(512, 512, 0, 0, 0);
    return EditMap(b.ToFile());
}

inline std::vector<uint8_t> Bytes(const kelvor::edit::Editor &e) { return kelvor::edit::EncodeMap(e.map()); }

}  // namespace kelvor::test
