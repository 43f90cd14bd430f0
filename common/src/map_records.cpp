/*
 * Finds where a map file's sector, wall and sprite counts and its end fall. After kMapHeaderBytes,
 * each section is a 16-bit count followed by that many fixed-size records. LayoutFor computes the
 * layout from counts in hand; MeasureMap reads it from bytes.
 */
#include "common/map_records.h"

namespace kelvor::common {

MapLayout LayoutFor(size_t sectors, size_t walls, size_t sprites)
{
    MapLayout layout;
    layout.sectorCount = static_cast<uint16_t>(sectors);
    layout.wallCount = static_cast<uint16_t>(walls);
    layout.spriteCount = static_cast<uint16_t>(sprites);
    layout.sectorCountAt = kMapHeaderBytes;
    layout.wallCountAt = layout.sectorCountAt + 2 + kMapSectorBytes * sectors;
    layout.spriteCountAt = layout.wallCountAt + 2 + kMapWallBytes * walls;
    layout.end = layout.spriteCountAt + 2 + kMapSpriteBytes * sprites;
    return layout;
}

MapLayoutFault MeasureMap(const uint8_t *data, size_t size, const MapLimits &limits, MapLayout *layout)
{
    MapLayout l;
    // Each count is checked against its limit before the next offset is derived from it. Each
    // offset is checked against size before reading there, and *layout is written only on success.
    if (size < l.sectorCountAt + 2) return MapLayoutFault::Short;
    l.sectorCount = LoadU16(data + l.sectorCountAt);
    if (l.sectorCount > limits.sectors) return MapLayoutFault::TooManySectors;
    l.wallCountAt = l.sectorCountAt + 2 + kMapSectorBytes * l.sectorCount;
    if (size < l.wallCountAt + 2) return MapLayoutFault::Short;
    l.wallCount = LoadU16(data + l.wallCountAt);
    if (l.wallCount > limits.walls) return MapLayoutFault::TooManyWalls;
    l.spriteCountAt = l.wallCountAt + 2 + kMapWallBytes * l.wallCount;
    if (size < l.spriteCountAt + 2) return MapLayoutFault::Short;
    l.spriteCount = LoadU16(data + l.spriteCountAt);
    if (l.spriteCount > limits.sprites) return MapLayoutFault::TooManySprites;
    l.end = l.spriteCountAt + 2 + kMapSpriteBytes * l.spriteCount;
    // Bytes past end are allowed here; IsMap compares end with the file size itself.
    if (size < l.end) return MapLayoutFault::Short;
    *layout = l;
    return MapLayoutFault::None;
}

}  // namespace kelvor::common
