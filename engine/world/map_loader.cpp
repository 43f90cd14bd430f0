// The MAP loader: reads a map file into the caller's MapData.
//
// The file is game data: its counts are checked against the capacities and
// against the file's length before anything is written, so a refused file
// leaves the record exactly as it was.
#include <cstdlib>
#include <cstring>

#include "common/map_records.h"
#include "world/world.h"

namespace kelvor::engine::world {

namespace {

// Checks the counts against the capacities and the length; returns null when
// the file can be read, else the reason it cannot.
const char *CheckLayout(const uint8_t *data, uint64_t size, kelvor::common::MapLayout *layout)
{
    using kelvor::common::MapLayoutFault;
    const kelvor::common::MapLimits limits{kMaxSectors, kMaxWalls, kMaxSprites};
    switch (kelvor::common::MeasureMap(data, size, limits, layout)) {
    case MapLayoutFault::None: return nullptr;
    case MapLayoutFault::Short: return "the file is shorter than its counts require";
    case MapLayoutFault::TooManySectors: return "more than 1024 sectors";
    case MapLayoutFault::TooManyWalls: return "more than 8192 walls";
    case MapLayoutFault::TooManySprites: return "more than 4096 sprites";
    }
    return "the file cannot be read";
}

}  // namespace

int32_t LoadMapBytes(const char *name, const uint8_t *data, size_t size, MapData *map)
{
    kelvor::common::MapLayout layout;
    if (const char *reason = CheckLayout(data, size, &layout)) {
        KELVOR_CONSOLE_PrintFormatted("Couldn't load map '%s': %s.\r\n", name, reason);
        return 0;
    }
    kelvor::common::DecodeMapFile(data, layout, kelvor::common::MapHeights::Map, *map, map->sectors, map->walls,
                                  map->sprites);
    map->sectorCount = layout.sectorCount;
    map->wallCount = layout.wallCount;
    map->spriteCount = layout.spriteCount;
    return 1;
}

}  // namespace kelvor::engine::world

using namespace kelvor::engine::world;

extern "C" {

KELVOR_API int32_t KELVOR_MAP_Load(const char *fileName, MapData *map)
{
    if (!fileName || !map) return 0;
    uint8_t *data = nullptr;
    uint32_t size = 0;
    if (!KELVOR_GRPMANAGER_GetFileData(fileName, &data, &size)) {
        KELVOR_CONSOLE_PrintFormatted("Couldn't load map '%s'\r\n.", fileName);
        return 0;
    }
    int32_t loaded = LoadMapBytes(fileName, data, size, map);
    std::free(data);
    return loaded;
}

}  // extern "C"
