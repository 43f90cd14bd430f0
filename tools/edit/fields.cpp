// Setting record fields by name on a selection.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "common/map_records.h"
#include "edit_map.h"
#include "fields.h"

namespace kelvor::edit {

namespace detail {

namespace {

// The editor's view of the record codec's field rows: where each member lives
// in the record type, how wide it is, and whether it holds signed values.
template <size_t N>
std::vector<Field> FieldsOf(const std::array<common::MapField, N> &rows)
{
    std::vector<Field> fields;
    for (const common::MapField &row : rows)
        fields.push_back({row.name, row.memberOffset, row.size, row.sign != common::MapFieldSign::Unsigned});
    return fields;
}

}  // namespace

const std::vector<Field> &Fields(Kind kind)
{
    static const std::vector<Field> sector = FieldsOf(common::kMapSectorFields);
    static const std::vector<Field> wall = FieldsOf(common::kMapWallFields);
    static const std::vector<Field> sprite = FieldsOf(common::kMapSpriteFields);
    static const std::vector<Field> none;
    switch (kind) {
    case Kind::Sector: return sector;
    case Kind::Point:
    case Kind::Wall: return wall;
    case Kind::Sprite: return sprite;
    default: return none;
    }
}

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
