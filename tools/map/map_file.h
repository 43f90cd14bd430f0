// Reading a MAP file for the tools: the whole file, refused with a reason when
// it is not a readable regular file or is shorter than its counts require.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "map_check.h"
#include "map_writer.h"

namespace kelvor::tools {

struct MapFileRecords {
    kelvor::gamedata::MapFile records;  // heights in file units
    size_t fileSize = 0;
    std::vector<uint8_t> trailing; // bytes after the last sprite record
};

// False with "'NAME': reason" in *error when the file cannot be used.
bool ReadMapFile(const std::string &path, MapFileRecords *map, std::string *error);

MapView ViewOf(const kelvor::gamedata::MapFile &map);

}  // namespace kelvor::tools
