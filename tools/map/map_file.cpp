/*
 * Loads a map file for the tools: it reads the file whole, checks that it is a map file, decodes
 * its records and keeps any bytes that follow them. ViewOf then exposes the decoded records to the
 * checker.
 */
#include "map_file.h"

#include <vector>

#include "common/file_kinds.h"
#include "platform/read_file.h"

namespace kelvor::tools {

bool ReadMapFile(const std::string &path, MapFileRecords *map, std::string *error)
{
    std::vector<uint8_t> bytes;
    if (!kelvor::platform::ReadRegularFile(path, &bytes, error)) return false;
    if (!kelvor::common::IsKind(kelvor::common::FileKind::MapFile, bytes, bytes.size())) {
        *error = "'" + path + "' is not a map file";
        return false;
    }
    if (!kelvor::gamedata::DecodeMap(bytes, &map->records)) {
        *error = "'" + path + "' is shorter than its counts require (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    map->fileSize = bytes.size();
    // LayoutOf gives where the decoded records end, and every byte past that point goes to
    // trailing.
    map->trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(kelvor::gamedata::LayoutOf(map->records).end),
                         bytes.end());
    return true;
}

MapView ViewOf(const kelvor::gamedata::MapFile &map)
{
    return MapView{map.startSector, map.sectors, map.walls, map.sprites};
}

}  // namespace kelvor::tools
