// The MAP file's records, described once. A map file is a header, a 16-bit
// sector count and that many sector records, a 16-bit wall count and the
// walls, a 16-bit sprite count and the sprites, all little-endian. The field
// lists below are the only description of the records: the engine's loader,
// the map writer and the tools' decoder are all made from them, so a field
// cannot be read one way and written another.
//
// Heights (sector ceiling and floor, sprite z, the start z) are stored in file
// units, 16 per map z unit. MapHeights::File keeps them as the file holds them
// (tools, the editor); MapHeights::Map divides them by 16 as the engine does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/bytes.h"
#include "kelvor.h"

// F(member, bytes, sign, role): each record's fields in file order. sign is
// Signed or Unsigned; role says what the value is:
//   Height      a height in file z units (16 per map z unit, z growing downward)
//   Angle       an angle in engine units (2048 to the turn)
//   Flags       bits, each with its own meaning (KELVOR_*_ flags)
//   Tile        a tile number
//   Coordinate  a map x or y
//   Reference   what ties records together: an index into a table (next
//               point, next wall, next sector, a sprite's sector, the start's
//               sector) or a sector's wall range (first wall, wall count)
//   Number      any other value (shade, palette, panning, repeat, slope, tags)
#define KELVOR_MAP_HEADER_FIELDS(F)                                                                   \
    F(version, 4, Signed, Number) F(startX, 4, Signed, Coordinate) F(startY, 4, Signed, Coordinate)   \
    F(startZ, 4, Signed, Height) F(startAngle, 2, Signed, Angle) F(startSector, 2, Signed, Reference)

#define KELVOR_MAP_SECTOR_FIELDS(F)                                                                         \
    F(firstWall, 2, Signed, Reference) F(wallCount, 2, Signed, Reference) F(ceilingZ, 4, Signed, Height)    \
    F(floorZ, 4, Signed, Height) F(ceilingFlags, 2, Unsigned, Flags) F(floorFlags, 2, Unsigned, Flags)      \
    F(ceilingTile, 2, Signed, Tile) F(ceilingSlope, 2, Signed, Number) F(ceilingShade, 1, Signed, Number)   \
    F(ceilingPalette, 1, Unsigned, Number) F(ceilingPanX, 1, Unsigned, Number)                              \
    F(ceilingPanY, 1, Unsigned, Number) F(floorTile, 2, Signed, Tile) F(floorSlope, 2, Signed, Number)      \
    F(floorShade, 1, Signed, Number) F(floorPalette, 1, Unsigned, Number) F(floorPanX, 1, Unsigned, Number) \
    F(floorPanY, 1, Unsigned, Number) F(visibility, 1, Unsigned, Number) F(spare, 1, Unsigned, Number)      \
    F(lowTag, 2, Signed, Number) F(highTag, 2, Signed, Number) F(extra, 2, Signed, Number)

#define KELVOR_MAP_WALL_FIELDS(F)                                                                      \
    F(x, 4, Signed, Coordinate) F(y, 4, Signed, Coordinate) F(nextPoint, 2, Signed, Reference)         \
    F(nextWall, 2, Signed, Reference) F(nextSector, 2, Signed, Reference) F(flags, 2, Unsigned, Flags) \
    F(tile, 2, Signed, Tile) F(overTile, 2, Signed, Tile) F(shade, 1, Signed, Number)                  \
    F(palette, 1, Unsigned, Number) F(repeatX, 1, Unsigned, Number) F(repeatY, 1, Unsigned, Number)    \
    F(panX, 1, Unsigned, Number) F(panY, 1, Unsigned, Number) F(lowTag, 2, Signed, Number)             \
    F(highTag, 2, Signed, Number) F(extra, 2, Signed, Number)

#define KELVOR_MAP_SPRITE_FIELDS(F)                                                                    \
    F(x, 4, Signed, Coordinate) F(y, 4, Signed, Coordinate) F(z, 4, Signed, Height)                    \
    F(flags, 2, Unsigned, Flags) F(tile, 2, Signed, Tile) F(shade, 1, Signed, Number)                  \
    F(palette, 1, Unsigned, Number) F(clipDistance, 1, Unsigned, Number) F(spare, 1, Unsigned, Number) \
    F(repeatX, 1, Unsigned, Number) F(repeatY, 1, Unsigned, Number) F(offsetX, 1, Signed, Number)      \
    F(offsetY, 1, Signed, Number) F(sector, 2, Signed, Reference) F(status, 2, Signed, Number)         \
    F(angle, 2, Signed, Angle) F(owner, 2, Signed, Number) F(velocityX, 2, Signed, Number)             \
    F(velocityY, 2, Signed, Number) F(velocityZ, 2, Signed, Number) F(lowTag, 2, Signed, Number)       \
    F(highTag, 2, Signed, Number) F(extra, 2, Signed, Number)

namespace kelvor::common {

enum class MapFieldSign : uint8_t { Unsigned, Signed };
enum class MapFieldRole : uint8_t { Number, Height, Angle, Flags, Tile, Coordinate, Reference };
enum class MapHeights : uint8_t { File, Map };

// A field as a table row, for code that walks the fields by name (the editor's
// properties, the tools' listings).
struct MapField {
    const char *name;
    uint8_t offset;       // in the file's record
    uint8_t size;         // bytes, the same in the file and in the record type
    MapFieldSign sign;
    MapFieldRole role;
    size_t memberOffset;  // offsetof the member in the record type
};

namespace map_records_detail {

#define KELVOR_MAP_FIELD_BYTES(member, bytes, sign, role) +(bytes)

template <typename T, size_t Bytes, MapFieldSign Sign>
constexpr void CheckField()
{
    static_assert(sizeof(T) == Bytes, "the record's member is as wide as the file's field");
    static_assert(std::is_signed_v<T> == (Sign == MapFieldSign::Signed), "the record's member has the field's sign");
}

template <typename T, size_t Bytes, MapFieldSign Sign, MapFieldRole Role>
T Load(const uint8_t *at, MapHeights heights)
{
    CheckField<T, Bytes, Sign>();
    static_assert(Role != MapFieldRole::Height || (Bytes == 4 && Sign == MapFieldSign::Signed),
                  "heights are signed 32-bit fields");
    if constexpr (Bytes == 1) {
        return static_cast<T>(at[0]);
    } else if constexpr (Bytes == 2) {
        return static_cast<T>(LoadU16(at));
    } else {
        T value = static_cast<T>(LoadU32(at));
        if constexpr (Role == MapFieldRole::Height) {
            if (heights == MapHeights::Map) value >>= 4;
        }
        return value;
    }
}

template <size_t Bytes, typename T>
void Store(uint8_t *at, T value)
{
    if constexpr (Bytes == 1) {
        at[0] = static_cast<uint8_t>(value);
    } else if constexpr (Bytes == 2) {
        StoreU16(at, static_cast<uint16_t>(value));
    } else {
        StoreU32(at, static_cast<uint32_t>(value));
    }
}

#define KELVOR_MAP_LOAD_FIELD(member, bytes, sign, role)                                                       \
    record.member = map_records_detail::Load<std::remove_reference_t<decltype(record.member)>, bytes,          \
                                             MapFieldSign::sign, MapFieldRole::role>(at, heights);             \
    at += bytes;
#define KELVOR_MAP_STORE_FIELD(member, bytes, sign, role)                                                      \
    map_records_detail::CheckField<std::remove_cvref_t<decltype(record.member)>, bytes, MapFieldSign::sign>(); \
    map_records_detail::Store<bytes>(at, record.member);                                                       \
    at += bytes;
#define KELVOR_MAP_FIELD_ROW(Record, member, bytes, sign, role)                                               \
    MapField{#member, 0, bytes, MapFieldSign::sign, MapFieldRole::role, offsetof(Record, member)},
#define KELVOR_MAP_SECTOR_ROW(member, bytes, sign, role) KELVOR_MAP_FIELD_ROW(SectorRecord, member, bytes, sign, role)
#define KELVOR_MAP_WALL_ROW(member, bytes, sign, role) KELVOR_MAP_FIELD_ROW(WallRecord, member, bytes, sign, role)
#define KELVOR_MAP_SPRITE_ROW(member, bytes, sign, role) KELVOR_MAP_FIELD_ROW(SpriteRecord, member, bytes, sign, role)

template <size_t N>
constexpr std::array<MapField, N> WithFileOffsets(std::array<MapField, N> rows)
{
    uint8_t at = 0;
    for (MapField &row : rows) {
        row.offset = at;
        at = static_cast<uint8_t>(at + row.size);
    }
    return rows;
}

}  // namespace map_records_detail

// Bytes of each part of the file.
constexpr size_t kMapHeaderBytes = 0 KELVOR_MAP_HEADER_FIELDS(KELVOR_MAP_FIELD_BYTES);  // before the sector count
constexpr size_t kMapSectorBytes = 0 KELVOR_MAP_SECTOR_FIELDS(KELVOR_MAP_FIELD_BYTES);
constexpr size_t kMapWallBytes = 0 KELVOR_MAP_WALL_FIELDS(KELVOR_MAP_FIELD_BYTES);
constexpr size_t kMapSpriteBytes = 0 KELVOR_MAP_SPRITE_FIELDS(KELVOR_MAP_FIELD_BYTES);
static_assert(kMapHeaderBytes == 20 && kMapSectorBytes == 40 && kMapWallBytes == 32 && kMapSpriteBytes == 44);

// The header's fields as they stand in any record type with members of the
// header's names (the engine's MapData, the tools' map file).
template <typename Record>
void DecodeMapHeader(const uint8_t *at, Record &record, MapHeights heights)
{
    KELVOR_MAP_HEADER_FIELDS(KELVOR_MAP_LOAD_FIELD)
}
template <typename Record>
void EncodeMapHeader(const Record &record, uint8_t *at)
{
    KELVOR_MAP_HEADER_FIELDS(KELVOR_MAP_STORE_FIELD)
}

inline void DecodeSector(const uint8_t *at, SectorRecord &record, MapHeights heights)
{
    KELVOR_MAP_SECTOR_FIELDS(KELVOR_MAP_LOAD_FIELD)
}
inline void DecodeWall(const uint8_t *at, WallRecord &record, MapHeights heights)
{
    KELVOR_MAP_WALL_FIELDS(KELVOR_MAP_LOAD_FIELD)
}
inline void DecodeSprite(const uint8_t *at, SpriteRecord &record, MapHeights heights)
{
    KELVOR_MAP_SPRITE_FIELDS(KELVOR_MAP_LOAD_FIELD)
}

// The encoders write the records' values as they stand (file units).
inline void EncodeSector(const SectorRecord &record, uint8_t *at) { KELVOR_MAP_SECTOR_FIELDS(KELVOR_MAP_STORE_FIELD) }
inline void EncodeWall(const WallRecord &record, uint8_t *at) { KELVOR_MAP_WALL_FIELDS(KELVOR_MAP_STORE_FIELD) }
inline void EncodeSprite(const SpriteRecord &record, uint8_t *at) { KELVOR_MAP_SPRITE_FIELDS(KELVOR_MAP_STORE_FIELD) }

// Where a file's parts lie, from its counts.
struct MapLayout {
    uint16_t sectorCount = 0;
    uint16_t wallCount = 0;
    uint16_t spriteCount = 0;
    size_t sectorCountAt = kMapHeaderBytes;  // offset of the 16-bit sector count
    size_t wallCountAt = 0;
    size_t spriteCountAt = 0;
    size_t end = 0;  // just after the last sprite record
};

// The most records a caller accepts; a count above its limit is refused.
struct MapLimits {
    uint32_t sectors = 0xFFFF;
    uint32_t walls = 0xFFFF;
    uint32_t sprites = 0xFFFF;
};

enum class MapLayoutFault : uint8_t { None, Short, TooManySectors, TooManyWalls, TooManySprites };

// Reads the counts of the file in data[0, size) into *layout. The fault when
// the file is shorter than its counts require or a count is over its limit
// (checked in file order: a short file is found before a later count is read).
// Bytes after the sprites are allowed.
MapLayoutFault MeasureMap(const uint8_t *data, size_t size, const MapLimits &limits, MapLayout *layout);

// Decodes the header and every record of a file MeasureMap accepted; the
// tables have room for the layout's counts.
template <typename Header>
void DecodeMapFile(const uint8_t *data, const MapLayout &layout, MapHeights heights, Header &header,
                   SectorRecord *sectors, WallRecord *walls, SpriteRecord *sprites)
{
    DecodeMapHeader(data, header, heights);
    for (size_t i = 0; i < layout.sectorCount; ++i)
        DecodeSector(data + layout.sectorCountAt + 2 + i * kMapSectorBytes, sectors[i], heights);
    for (size_t i = 0; i < layout.wallCount; ++i)
        DecodeWall(data + layout.wallCountAt + 2 + i * kMapWallBytes, walls[i], heights);
    for (size_t i = 0; i < layout.spriteCount; ++i)
        DecodeSprite(data + layout.spriteCountAt + 2 + i * kMapSpriteBytes, sprites[i], heights);
}

// The layout a file with these counts has.
MapLayout LayoutFor(size_t sectors, size_t walls, size_t sprites);

// The fields as table rows, in file order.
inline constexpr auto kMapSectorFields =
    map_records_detail::WithFileOffsets(std::array{KELVOR_MAP_SECTOR_FIELDS(KELVOR_MAP_SECTOR_ROW)});
inline constexpr auto kMapWallFields =
    map_records_detail::WithFileOffsets(std::array{KELVOR_MAP_WALL_FIELDS(KELVOR_MAP_WALL_ROW)});
inline constexpr auto kMapSpriteFields =
    map_records_detail::WithFileOffsets(std::array{KELVOR_MAP_SPRITE_FIELDS(KELVOR_MAP_SPRITE_ROW)});

}  // namespace kelvor::common
