// Setting record fields by name on a selection.
#include <algorithm>
#include <cstring>
#include <limits>

#include "edit_map.h"
#include "fields.h"

namespace kelvor::edit {

namespace detail {

#define KELVOR_EDIT_FIELD(Record, member)                                                                         \
    Field{#member, offsetof(Record, member), sizeof(Record::member),                                           \
          std::numeric_limits<decltype(Record::member)>::is_signed}

const std::vector<Field> &Fields(Kind kind)
{
    static const std::vector<Field> sector = {
        KELVOR_EDIT_FIELD(SectorRecord, firstWall),     KELVOR_EDIT_FIELD(SectorRecord, wallCount),
        KELVOR_EDIT_FIELD(SectorRecord, ceilingZ),      KELVOR_EDIT_FIELD(SectorRecord, floorZ),
        KELVOR_EDIT_FIELD(SectorRecord, ceilingFlags),  KELVOR_EDIT_FIELD(SectorRecord, floorFlags),
        KELVOR_EDIT_FIELD(SectorRecord, ceilingTile),   KELVOR_EDIT_FIELD(SectorRecord, ceilingSlope),
        KELVOR_EDIT_FIELD(SectorRecord, ceilingShade),  KELVOR_EDIT_FIELD(SectorRecord, ceilingPalette),
        KELVOR_EDIT_FIELD(SectorRecord, ceilingPanX),   KELVOR_EDIT_FIELD(SectorRecord, ceilingPanY),
        KELVOR_EDIT_FIELD(SectorRecord, floorTile),     KELVOR_EDIT_FIELD(SectorRecord, floorSlope),
        KELVOR_EDIT_FIELD(SectorRecord, floorShade),    KELVOR_EDIT_FIELD(SectorRecord, floorPalette),
        KELVOR_EDIT_FIELD(SectorRecord, floorPanX),     KELVOR_EDIT_FIELD(SectorRecord, floorPanY),
        KELVOR_EDIT_FIELD(SectorRecord, visibility),    KELVOR_EDIT_FIELD(SectorRecord, spare),
        KELVOR_EDIT_FIELD(SectorRecord, lowTag),        KELVOR_EDIT_FIELD(SectorRecord, highTag),
        KELVOR_EDIT_FIELD(SectorRecord, extra),
    };
    static const std::vector<Field> wall = {
        KELVOR_EDIT_FIELD(WallRecord, x),        KELVOR_EDIT_FIELD(WallRecord, y),
        KELVOR_EDIT_FIELD(WallRecord, nextPoint), KELVOR_EDIT_FIELD(WallRecord, nextWall),
        KELVOR_EDIT_FIELD(WallRecord, nextSector), KELVOR_EDIT_FIELD(WallRecord, flags),
        KELVOR_EDIT_FIELD(WallRecord, tile),     KELVOR_EDIT_FIELD(WallRecord, overTile),
        KELVOR_EDIT_FIELD(WallRecord, shade),    KELVOR_EDIT_FIELD(WallRecord, palette),
        KELVOR_EDIT_FIELD(WallRecord, repeatX),  KELVOR_EDIT_FIELD(WallRecord, repeatY),
        KELVOR_EDIT_FIELD(WallRecord, panX),     KELVOR_EDIT_FIELD(WallRecord, panY),
        KELVOR_EDIT_FIELD(WallRecord, lowTag),   KELVOR_EDIT_FIELD(WallRecord, highTag),
        KELVOR_EDIT_FIELD(WallRecord, extra),
    };
    static const std::vector<Field> sprite = {
        KELVOR_EDIT_FIELD(SpriteRecord, x),         KELVOR_EDIT_FIELD(SpriteRecord, y),
        KELVOR_EDIT_FIELD(SpriteRecord, z),         KELVOR_EDIT_FIELD(SpriteRecord, flags),
        KELVOR_EDIT_FIELD(SpriteRecord, tile),      KELVOR_EDIT_FIELD(SpriteRecord, shade),
        KELVOR_EDIT_FIELD(SpriteRecord, palette),   KELVOR_EDIT_FIELD(SpriteRecord, clipDistance),
        KELVOR_EDIT_FIELD(SpriteRecord, spare),     KELVOR_EDIT_FIELD(SpriteRecord, repeatX),
        KELVOR_EDIT_FIELD(SpriteRecord, repeatY),   KELVOR_EDIT_FIELD(SpriteRecord, offsetX),
        KELVOR_EDIT_FIELD(SpriteRecord, offsetY),   KELVOR_EDIT_FIELD(SpriteRecord, sector),
        KELVOR_EDIT_FIELD(SpriteRecord, status),    KELVOR_EDIT_FIELD(SpriteRecord, angle),
        KELVOR_EDIT_FIELD(SpriteRecord, owner),     KELVOR_EDIT_FIELD(SpriteRecord, velocityX),
        KELVOR_EDIT_FIELD(SpriteRecord, velocityY), KELVOR_EDIT_FIELD(SpriteRecord, velocityZ),
        KELVOR_EDIT_FIELD(SpriteRecord, lowTag),    KELVOR_EDIT_FIELD(SpriteRecord, highTag),
        KELVOR_EDIT_FIELD(SpriteRecord, extra),
    };
    static const std::vector<Field> none;
    switch (kind) {
    case Kind::Sector: return sector;
    case Kind::Point:
    case Kind::Wall: return wall;
    case Kind::Sprite: return sprite;
    default: return none;
    }
}

#undef KELVOR_EDIT_FIELD

const Field *FindField(Kind kind, std::string_view name)
{
    for (const Field &f : Fields(kind))
        if (f.name == name) return &f;
    return nullptr;
}

bool Fits(const Field &f, int64_t v)
{
    const unsigned bits = static_cast<unsigned>(f.size * 8);
    if (f.isSigned) return v >= -(int64_t{1} << (bits - 1)) && v < (int64_t{1} << (bits - 1));
    return v >= 0 && v < (int64_t{1} << bits);
}

void Store(void *record, const Field &f, int64_t v)
{
    // Little-endian host: the low bytes of v are the field's value.
    std::memcpy(static_cast<uint8_t *>(record) + f.offset, &v, f.size);
}

}  // namespace detail

const std::vector<std::string> &FieldNames(Kind kind)
{
    static const auto names = [] {
        std::vector<std::vector<std::string>> all(5);
        for (Kind k : {Kind::Point, Kind::Wall, Kind::Sector, Kind::Sprite})
            for (const detail::Field &f : detail::Fields(k)) all[static_cast<size_t>(k)].push_back(f.name);
        return all;
    }();
    return names[static_cast<size_t>(kind)];
}

bool GetField(const Map &map, const Ref &ref, std::string_view name, int64_t *value)
{
    const detail::Field *f = detail::FindField(ref.kind, name);
    if (!f || ref.index < 0) return false;
    const size_t i = static_cast<size_t>(ref.index);
    const void *record = nullptr;
    if (ref.kind == Kind::Sector && i < map.sectors.size()) record = &map.sectors[i];
    else if (ref.kind == Kind::Sprite && i < map.sprites.size()) record = &map.sprites[i];
    else if ((ref.kind == Kind::Wall || ref.kind == Kind::Point) && i < map.walls.size()) record = &map.walls[i];
    if (!record) return false;
    // Little-endian host: the field's bytes are the low bytes of the value,
    // extended by the field's sign.
    uint64_t bits = 0;
    std::memcpy(&bits, static_cast<const uint8_t *>(record) + f->offset, f->size);
    const unsigned width = static_cast<unsigned>(f->size * 8);
    if (f->isSigned && width < 64 && (bits >> (width - 1)) & 1) bits |= ~uint64_t{0} << width;
    *value = static_cast<int64_t>(bits);
    return true;
}

}  // namespace kelvor::edit
