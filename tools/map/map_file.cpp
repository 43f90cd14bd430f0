#include "map_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace kelvor::tools {

namespace {

// The whole of a regular file. Directories, FIFOs and devices are refused
// before they are opened, so nothing blocks or reads without end.
bool ReadRegularFile(const std::string &path, std::vector<uint8_t> *bytes, std::string *error)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec) {
        *error = "'" + path + "': " + ec.message();
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        *error = "'" + path + "': not a regular file";
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) {
        *error = "'" + path + "': cannot be read";
        return false;
    }
    bytes->resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char *>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    bytes->resize(static_cast<size_t>(in.gcount()));
    return true;
}

}  // namespace

bool ReadMapFile(const std::string &path, MapFileRecords *map, std::string *error)
{
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, &bytes, error)) return false;
    if (!kelvor::gamedata::DecodeMap(bytes, &map->records)) {
        *error = "'" + path + "' is shorter than its counts require (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    map->fileSize = bytes.size();
    map->trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(kelvor::gamedata::LayoutOf(map->records).end),
                         bytes.end());
    return true;
}

MapView ViewOf(const kelvor::gamedata::MapFile &map)
{
    return MapView{map.startSector, map.sectors, map.walls, map.sprites};
}

}  // namespace kelvor::tools
