// Record fields by name and role, and setting them on a selection.
#include "fields.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "common/map_records.h"

namespace kelvor::edit {

namespace detail {

namespace {

// The editor's view of the record codec's field rows.
template <size_t N>
std::vector<Field> FieldsOf(const std::array<common::MapField, N> &rows)
{
    // Each codec row becomes one Field in row order, so Fields keeps the codec's order. FindField
    // and FieldAt return the first match in that order. Only MapFieldSign::Signed rows become
    // signed fields.
    std::vector<Field> fields;
    for (const common::MapField &row : rows)
        fields.push_back({row.name, row.memberOffset, row.size, row.sign == common::MapFieldSign::Signed, row.role});
    return fields;
}

}  // namespace

const std::vector<Field> &Fields(Kind kind)
{
    // Each table is built once, on the first call, and lives until the program ends, so the
    // references handed out stay valid. Point and Wall share the wall table because RecordOf
    // resolves both to the wall record.
    static const std::vector<Field> sector = FieldsOf(common::kMapSectorFields);
    static const std::vector<Field> wall = FieldsOf(common::kMapWallFields);
    static const std::vector<Field> sprite = FieldsOf(common::kMapSpriteFields);
    static const std::vector<Field> none;
    switch (kind) {
    case Kind::Sector: return sector;
    case Kind::Point:
    case Kind::Wall: return wall;
    case Kind::Sprite: return sprite;
    // Any other Kind gets the empty list, so FindField returns null for it and FieldAt aborts.
    default: return none;
    }
}

// Linear search for an exact name match; null for an unknown name or a Kind with no table.
const Field *FindField(Kind kind, std::string_view name)
{
    for (const Field &f : Fields(kind))
        if (f.name == name) return &f;
    return nullptr;
}

// Only an exact member offset matches. An offset that no row lists ends the program instead of
// returning.
const Field &FieldAt(Kind kind, size_t offset)
{
    for (const Field &f : Fields(kind))
        if (f.offset == offset) return f;
    std::abort();  // a member the record descriptions do not list
}

// A signed field of n bytes starts at -2^(8n-1): a 2-byte signed field gives -32768, and any
// unsigned field gives 0.
int64_t Least(const Field &f) { return f.isSigned ? -(int64_t{1} << (f.size * 8 - 1)) : 0; }

// A 2-byte signed field gives 32767 and a 2-byte unsigned field gives 65535.
int64_t Greatest(const Field &f) { return (int64_t{1} << (f.size * 8 - (f.isSigned ? 1 : 0))) - 1; }

// Inclusive on both ends: for a 1-byte signed field, 127 fits and 128 does not.
bool Fits(const Field &f, int64_t v) { return v >= Least(f) && v <= Greatest(f); }

int64_t Load(const void *record, const Field &f)
{
    // Little-endian host: the field's bytes are the low bytes of the value,
    // extended by the field's sign.
    uint64_t bits = 0;
    // Only size bytes are copied, into the low end of a zeroed 64-bit value, so the upper bytes
    // start at zero.
    std::memcpy(&bits, static_cast<const uint8_t *>(record) + f.offset, f.size);
    const unsigned width = static_cast<unsigned>(f.size * 8);
    // A 1-byte signed field holding 0xFF has bit 7 set, so every bit from 8 up is set and the
    // result is -1. A full 64-bit field needs no extension and would make the shift undefined.
    if (f.isSigned && width < 64 && (bits >> (width - 1)) & 1) bits |= ~uint64_t{0} << width;
    return static_cast<int64_t>(bits);
}

// Only the low size bytes of v are written, so a value outside Least..Greatest wraps: 300 stored
// in a 1-byte field reads back as 44.
void Store(void *record, const Field &f, int64_t v)
{
    // Little-endian host: the low bytes of v are the field's value.
    std::memcpy(static_cast<uint8_t *>(record) + f.offset, &v, f.size);
}

void *RecordOf(Map &map, const Ref &ref)
{
    // The lookup is done once, in the const overload. Casting away const is sound because the map
    // passed here is itself non-const.
    return const_cast<void *>(RecordOf(static_cast<const Map &>(map), ref));
}

const void *RecordOf(const Map &map, const Ref &ref)
{
    // A negative index or one past the end of the vector gives null rather than touching the
    // vectors.
    if (ref.index < 0) return nullptr;
    const size_t i = static_cast<size_t>(ref.index);
    switch (ref.kind) {
    case Kind::Sector: return i < map.sectors.size() ? &map.sectors[i] : nullptr;
    case Kind::Sprite: return i < map.sprites.size() ? &map.sprites[i] : nullptr;
    case Kind::Point:
    case Kind::Wall: return i < map.walls.size() ? &map.walls[i] : nullptr;
    default: return nullptr;
    }
}

}  // namespace detail

const std::vector<FieldInfo> &RecordFields(Kind kind)
{
    // One list per Kind, indexed by the enum's value, with five slots and four of them filled. Any
    // other kind below 5 gets an empty list. The lists are built once, on first use.
    static const auto all = [] {
        std::vector<std::vector<FieldInfo>> lists(5);
        for (Kind k : {Kind::Point, Kind::Wall, Kind::Sector, Kind::Sprite})
            for (const detail::Field &f : detail::Fields(k)) lists[static_cast<size_t>(k)].push_back({f.name, f.role});
        return lists;
    }();
    return all[static_cast<size_t>(kind)];
}

bool GetField(const Map &map, const Ref &ref, std::string_view name, int64_t *value)
{
    const detail::Field *f = detail::FindField(ref.kind, name);
    const void *record = detail::RecordOf(map, ref);
    // Both lookups run before the check, and *value is written only when the name is known and the
    // record exists; otherwise *value is left unchanged.
    if (!f || !record) return false;
    *value = detail::Load(record, *f);
    return true;
}

}  // namespace kelvor::edit
