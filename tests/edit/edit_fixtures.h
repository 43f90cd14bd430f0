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

}  // namespace kelvor::test
