// Checks a decoded map file: capacities, references between records, closed
// wall loops and the direction walls face.
#pragma once

#include <string>
#include <vector>

#include "map_writer.h"

namespace kelvor::tools {

// One line per problem found; empty for a sound map.
std::vector<std::string> CheckMap(const kelvor::gamedata::MapFile &map);

}  // namespace kelvor::tools
