// The surfaces of the 3D view and their properties: which record field each
// property of each surface is, stepping and setting them, copying a
// surface's look to others, and the textures of walls (square texels,
// alignment along runs).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "edit_map.h"
#include "fields.h"
#include "topology.h"

namespace kelvor::edit {

using detail::Field;
using detail::Touch;

namespace {

// Narrows an index that has already been range-checked to a table subscript.
size_t U(int64_t i) { return static_cast<size_t>(i); }

// Marks a property the surface does not have; no real field offset reaches the largest size_t.
constexpr size_t kNone = std::numeric_limits<size_t>::max();

// The member each property is of a floor, a ceiling, a wall and a sprite
// (kNone: the surface has no such property). A wall's height is its sector's
// floor, a step's its neighbour's floor or ceiling (Target below).
struct Members {
    size_t floor, ceiling, wall, sprite;
};
// Rows are indexed by the numeric value of Property, so their order must follow the enum; the
// static_assert below checks only the count, not the order.
constexpr Members kMembers[] = {
    // Height
    {offsetof(SectorRecord, floorZ), offsetof(SectorRecord, ceilingZ), kNone, offsetof(SpriteRecord, z)},
    // Slope
    {offsetof(SectorRecord, floorSlope), offsetof(SectorRecord, ceilingSlope), kNone, kNone},
    // Shade
    {offsetof(SectorRecord, floorShade), offsetof(SectorRecord, ceilingShade), offsetof(WallRecord, shade),
     offsetof(SpriteRecord, shade)},
    // Palette
    {offsetof(SectorRecord, floorPalette), offsetof(SectorRecord, ceilingPalette), offsetof(WallRecord, palette),
     offsetof(SpriteRecord, palette)},
    // PanX, PanY
    {offsetof(SectorRecord, floorPanX), offsetof(SectorRecord, ceilingPanX), offsetof(WallRecord, panX), kNone},
    {offsetof(SectorRecord, floorPanY), offsetof(SectorRecord, ceilingPanY), offsetof(WallRecord, panY), kNone},
    // RepeatX, RepeatY
    {kNone, kNone, offsetof(WallRecord, repeatX), offsetof(SpriteRecord, repeatX)},
    {kNone, kNone, offsetof(WallRecord, repeatY), offsetof(SpriteRecord, repeatY)},
    // Tile
    {offsetof(SectorRecord, floorTile), offsetof(SectorRecord, ceilingTile), offsetof(WallRecord, tile),
     offsetof(SpriteRecord, tile)},
};
static_assert(std::size(kMembers) == static_cast<size_t>(Property::Tile) + 1);

// Indexed by the property's value with no bounds check, so the names must stay in the enum's
// order, like kMembers.
const char *PropertyName(Property p)
{
    static const char *const names[] = {"height", "slope", "shade", "palette", "panning x",
                                        "panning y", "repeat x", "repeat y", "tile"};
    return names[static_cast<size_t>(p)];
}

// Tests for a negative value before the unsigned cast, so -1 is rejected instead of wrapping to a
// huge index.
bool InTable(int64_t i, size_t size) { return i >= 0 && U(i) < size; }

// The lowest-numbered sector whose wall range holds the wall (-1: none).
int32_t OwnerOf(const Map &map, int32_t wall)
{
    for (size_t s = 0; s < map.sectors.size(); ++s) {
        const SectorRecord &sector = map.sectors[s];
        // Sectors with an unset start or an empty range never claim a wall, and the first match
        // wins when ranges overlap.
        if (sector.firstWall >= 0 && sector.wallCount > 0 && wall >= sector.firstWall &&
            wall < sector.firstWall + sector.wallCount)
            return static_cast<int32_t>(s);
    }
    return -1;
}

// A property of a surface as a record field.
struct Target {
    Ref record;
    const Field *field = nullptr;
    // Orders by kind, index, then field offset, so a std::set keeps one entry when two surfaces
    // land on one field. For example, a wall's Height and a lower step facing the same sector both
    // reach that sector's floorZ. Both field pointers must be set, so only targets filled by
    // Resolve are compared.
    bool operator<(const Target &o) const
    {
        return std::tie(record.kind, record.index, field->offset) < std::tie(o.record.kind, o.record.index, o.field->offset);
    }
};

// Fails, leaving *target untouched, when the index is outside its table, the surface kind is not
// one handled here, the step has no neighbour, or the property's member is kNone for that surface.
bool Resolve(const Map &map, const SurfaceRef &surface, Property property, Target *target)
{
    const Members &m = kMembers[static_cast<size_t>(property)];
    Ref record;
    size_t member = kNone;
    switch (surface.surface) {
    case Surface::Floor:
    case Surface::Ceiling:
        if (!InTable(surface.index, map.sectors.size())) return false;
        record = {Kind::Sector, surface.index};
        member = surface.surface == Surface::Floor ? m.floor : m.ceiling;
        break;
    case Surface::Wall:
    case Surface::UpperStep:
    case Surface::LowerStep: {
        if (!InTable(surface.index, map.walls.size())) return false;
        // Steps share their wall record, so a step's shade, tile or panning is the wall's own
        // field.
        if (property != Property::Height) {
            record = {Kind::Wall, surface.index};
            member = m.wall;
            break;
        }
        // A wall moves the floor of the sector it is seen from, a step the
        // neighbour's floor or ceiling.
        const WallRecord &wall = map.walls[U(surface.index)];
        // A step uses the neighbour sector. A plain wall uses the sector it was seen from when
        // that is given, and otherwise the lowest-numbered sector whose range holds it. For
        // example, wall 12 with sector -1 and sector 3 spanning walls 10 to 15 moves sector 3's
        // floorZ. A one-sided wall's step has nextSector -1 and fails the table check.
        const int32_t sector = surface.surface != Surface::Wall ? wall.nextSector
                               : surface.sector >= 0           ? surface.sector
                                                               : OwnerOf(map, surface.index);
        if (!InTable(sector, map.sectors.size())) return false;
        record = {Kind::Sector, sector};
        // This branch bypasses the kNone that kMembers gives walls for Height. An upper step moves
        // the neighbour's ceilingZ; a lower step and a wall move floorZ.
        member = surface.surface == Surface::UpperStep ? offsetof(SectorRecord, ceilingZ) : offsetof(SectorRecord, floorZ);
        break;
    }
    case Surface::Sprite:
        if (!InTable(surface.index, map.sprites.size())) return false;
        record = {Kind::Sprite, surface.index};
        member = m.sprite;
        break;
    default: return false;
    }
    if (member == kNone) return false;
    *target = Target{record, &detail::FieldAt(record.kind, member)};
    return true;
}

// The fields a property of the surfaces is, each once, in a fixed order.
std::vector<Target> Targets(const Map &map, const std::vector<SurfaceRef> &surfaces, Property property)
{
    // The set removes duplicates and sorts, so the order does not depend on the selection's order;
    // surfaces that do not resolve are dropped without an error.
    std::set<Target> found;
    for (const SurfaceRef &s : surfaces) {
        Target t;
        if (Resolve(map, s, property, &t)) found.insert(t);
    }
    return std::vector<Target>(found.begin(), found.end());
}

std::string NoSuchProperty(const std::vector<SurfaceRef> &surfaces, Property property)
{
    if (surfaces.empty()) return "nothing selected";
    // Only the first surface's kind is named, even in a mixed selection.
    return std::string("no ") + PropertyName(property) + " on this " + SurfaceName(surfaces.front().surface);
}

// A slope shows only with its sector's sloped flag: set with the slope.
void StoreSloped(Map &m, const Target &t, int64_t slope)
{
    // Slope resolves only to floor and ceiling fields of sector records, so the index is a sector.
    // The field's offset picks the matching flags word.
    SectorRecord &sector = m.sectors[U(t.record.index)];
    uint16_t &flags = t.field->offset == offsetof(SectorRecord, floorSlope) ? sector.floorFlags : sector.ceilingFlags;
    // A nonzero slope sets the sloped flag and zero clears it, so flag and slope stay in step.
    flags = static_cast<uint16_t>(slope != 0 ? flags | KELVOR_SECTOR_SLOPED : flags & ~KELVOR_SECTOR_SLOPED);
}

// Writes the values to their fields in one edit.
Result StoreAll(Map &m, Touch &t, const std::vector<std::pair<Target, int64_t>> &values, Property property)
{
    // Storing values changes no shape, so the walls need no relinking.
    t.relink = false;
    for (const auto &[target, value] : values) {
        detail::Store(detail::RecordOf(m, target.record), *target.field, value);
        // Callers that pass any other property, as PasteStyle does with Tile, get no flag
        // handling.
        if (property == Property::Slope) StoreSloped(m, target, value);
    }
    return Result{};
}

bool ValidWall(const Map &map, int32_t w)
{
    // Also requires nextPoint to be in the table, because EndOf indexes it without a check.
    return InTable(w, map.walls.size()) && InTable(map.walls[U(w)].nextPoint, map.walls.size());
}

// Precondition: ValidWall(map, w).
const WallRecord &EndOf(const Map &map, int32_t w) { return map.walls[U(map.walls[U(w)].nextPoint)]; }

Point PointOf(const WallRecord &w) { return Point{w.x, w.y}; }

}  // namespace

const char *SurfaceName(Surface s)
{
    static const char *const names[] = {"nothing", "floor", "ceiling", "wall", "upper step", "lower step", "sprite"};
    // A value past the table gives "nothing" instead of reading beyond it; the names follow the
    // order of Surface.
    return static_cast<size_t>(s) < std::size(names) ? names[static_cast<size_t>(s)] : "nothing";
}

// Both step kinds map to the wall record itself. This differs from Resolve, where a step's height
// maps to the neighbour sector.
Ref RecordOf(const SurfaceRef &surface)
{
    switch (surface.surface) {
    case Surface::Floor:
    case Surface::Ceiling: return Ref{Kind::Sector, surface.index};
    case Surface::Sprite: return Ref{Kind::Sprite, surface.index};
    case Surface::None: return Ref{};
    default: return Ref{Kind::Wall, surface.index};
    }
}

// A selected point becomes the wall at the same index. Kinds other than sector, wall, point and
// sprite are dropped, and `ceilings` chooses which sector surface to use.
std::vector<SurfaceRef> SurfacesOf(const std::vector<Ref> &selection, bool ceilings)
{
    std::vector<SurfaceRef> out;
    for (const Ref &r : selection) {
        if (r.kind == Kind::Sector) out.push_back({ceilings ? Surface::Ceiling : Surface::Floor, r.index});
        else if (r.kind == Kind::Wall || r.kind == Kind::Point) out.push_back({Surface::Wall, r.index});
        else if (r.kind == Kind::Sprite) out.push_back({Surface::Sprite, r.index});
    }
    return out;
}

bool PropertyField(const Map &map, const SurfaceRef &surface, Property property, Ref *record, std::string *field)
{
    Target t;
    if (!Resolve(map, surface, property, &t)) return false;
    // Either output pointer may be null to skip that output.
    if (record) *record = t.record;
    if (field) *field = t.field->name;
    return true;
}

bool CopyStyle(const Map &map, const SurfaceRef &surface, SurfaceStyle *style)
{
    // Tile, shade and palette are required. Every surface kind in kMembers has them, so this fails
    // only on a surface that does not resolve.
    Target tile, shade, palette;
    if (!Resolve(map, surface, Property::Tile, &tile) || !Resolve(map, surface, Property::Shade, &shade) ||
        !Resolve(map, surface, Property::Palette, &palette))
        return false;
    auto value = [&map](const Target &t) { return detail::Load(detail::RecordOf(map, t.record), *t.field); };
    SurfaceStyle s;
    s.tile = static_cast<int16_t>(value(tile));
    s.shade = static_cast<int8_t>(value(shade));
    s.palette = static_cast<uint8_t>(value(palette));
    Target x, y;
    // Panning resolves for floors, ceilings and walls, and repeat for walls and sprites. x and y
    // are reused, each read right after it resolves.
    s.hasPanning = Resolve(map, surface, Property::PanX, &x) && Resolve(map, surface, Property::PanY, &y);
    if (s.hasPanning) s.panX = static_cast<uint8_t>(value(x)), s.panY = static_cast<uint8_t>(value(y));
    s.hasRepeat = Resolve(map, surface, Property::RepeatX, &x) && Resolve(map, surface, Property::RepeatY, &y);
    if (s.hasRepeat) s.repeatX = static_cast<uint8_t>(value(x)), s.repeatY = static_cast<uint8_t>(value(y));
    *style = s;
    return true;
}

Result Editor::AdjustSurfaces(const std::vector<SurfaceRef> &surfaces, Property property, int64_t step)
{
    const std::vector<Target> targets = Targets(map_, surfaces, property);
    if (targets.empty()) return Result::Fail(NoSuchProperty(surfaces, property));
    const bool wraps = property == Property::PanX || property == Property::PanY;
    std::vector<std::pair<Target, int64_t>> values;
    for (const Target &t : targets) {
        const Field &f = *t.field;
        const int64_t was = detail::Load(detail::RecordOf(map_, t.record), f);
        int64_t next = was + step;
        if (wraps) {
            // Panning wraps within the field's range. With a 0..255 field, 250 + 10 = 260 gives 4.
            // 3 - 10 = -7 has a C++ remainder of -7, and adding span before the second % gives
            // 249.
            const int64_t span = detail::Greatest(f) - detail::Least(f) + 1;
            next = ((next - detail::Least(f)) % span + span) % span + detail::Least(f);
        } else {
            // Tile is clamped to the engine's tile count instead of the field's own range; other
            // properties clamp to their field's range.
            const int64_t least = property == Property::Tile ? 0 : detail::Least(f);
            const int64_t greatest = property == Property::Tile ? KELVOR_MAX_TILES - 1 : detail::Greatest(f);
            next = std::clamp(next, least, greatest);
        }
        // Fields that do not change are left out; if none change, the whole step fails as being at
        // its limit.
        if (next != was) values.emplace_back(t, next);
    }
    if (values.empty()) return Result::Fail(std::string(PropertyName(property)) + ": at its limit");
    const std::string name = std::string("adjust ") + PropertyName(property);
    return Apply(name.c_str(), [&](Map &m, Touch &t) { return StoreAll(m, t, values, property); });
}

Result Editor::SetSurfaces(const std::vector<SurfaceRef> &surfaces, Property property, int64_t value)
{
    const std::vector<Target> targets = Targets(map_, surfaces, property);
    if (targets.empty()) return Result::Fail(NoSuchProperty(surfaces, property));
    std::vector<std::pair<Target, int64_t>> values;
    for (const Target &t : targets) {
        // Every target is checked before anything is stored, so one field that cannot hold the
        // value fails the whole set.
        if (!detail::Fits(*t.field, value)) return Result::Fail(t.field->name + " cannot hold " + std::to_string(value));
        values.emplace_back(t, value);
    }
    const std::string name = std::string("set ") + PropertyName(property);
    return Apply(name.c_str(), [&](Map &m, Touch &t) { return StoreAll(m, t, values, property); });
}

Result Editor::PasteStyle(const std::vector<SurfaceRef> &surfaces, const SurfaceStyle &style)
{
    std::vector<std::pair<Property, int64_t>> properties = {
        {Property::Tile, style.tile}, {Property::Shade, style.shade}, {Property::Palette, style.palette}};
    // Panning and repeat are pasted only when the copied surface had them.
    if (style.hasPanning) properties.insert(properties.end(), {{Property::PanX, style.panX}, {Property::PanY, style.panY}});
    if (style.hasRepeat)
        properties.insert(properties.end(), {{Property::RepeatX, style.repeatX}, {Property::RepeatY, style.repeatY}});
    std::vector<std::pair<Target, int64_t>> values;
    for (const auto &[property, value] : properties)
        for (const Target &t : Targets(map_, surfaces, property)) values.emplace_back(t, value);
    if (values.empty()) return Result::Fail(surfaces.empty() ? "nothing selected" : "nothing there takes a style");
    // Tile is passed only so that StoreAll does no slope-flag handling; each value already carries
    // its own target.
    return Apply("paste style", [&](Map &m, Touch &t) { return StoreAll(m, t, values, Property::Tile); });
}

Result Editor::FitWallRepeats(const std::vector<int32_t> &walls)
{
    if (walls.empty()) return Result::Fail("no wall selected");
    // All walls are checked before the edit starts, so a bad index fails with nothing changed.
    for (int32_t w : walls)
        if (!ValidWall(map_, w)) return Result::Fail("wall " + std::to_string(w) + " has no end point");
    return Apply("fit repeats", [&](Map &m, Touch &t) -> Result {
        t.relink = false;
        for (int32_t w : walls) FitRepeat(&m.walls[U(w)], PointOf(EndOf(m, w)));
        return Result{};
    });
}

Result Editor::AlignWalls(const std::vector<int32_t> &walls, const TileWidthFunction &tileWidth)
{
    // The set removes duplicates and sorts, which makes the lowest index the start of a loop
    // chosen whole.
    std::set<int32_t> chosen(walls.begin(), walls.end());
    if (chosen.empty()) return Result::Fail("no wall selected");
    for (int32_t w : chosen)
        if (!ValidWall(map_, w)) return Result::Fail("wall " + std::to_string(w) + " has no end point");
    // Runs: each starts at a wall that no chosen wall leads to (or, around a
    // loop chosen whole, at its lowest-numbered wall) and follows nextPoint
    // through the chosen walls.
    std::set<int32_t> led;
    // `led` holds the chosen walls that another chosen wall's nextPoint reaches; a chosen wall not
    // in it starts a run.
    for (int32_t w : chosen)
        if (chosen.count(map_.walls[U(w)].nextPoint)) led.insert(map_.walls[U(w)].nextPoint);
    std::vector<std::vector<int32_t>> runs;
    std::set<int32_t> placed;
    // The first pass starts runs only at walls with no chosen predecessor. The second pass takes
    // what is still unplaced, such as a whole chosen loop, starting at its lowest index.
    for (bool loops : {false, true})
        for (int32_t start : chosen) {
            if (placed.count(start) || (!loops && led.count(start))) continue;
            std::vector<int32_t> run;
            // The walk stops at a wall that is unchosen or already placed, so a loop ends on
            // returning to its start and no wall is in two runs.
            for (int32_t w = start; chosen.count(w) && !placed.count(w); w = map_.walls[U(w)].nextPoint) {
                placed.insert(w);
                run.push_back(w);
            }
            runs.push_back(std::move(run));
        }
    // A run of one wall is left unchanged. Longer runs need their first wall to have length,
    // because the texel rate divides by it.
    for (const std::vector<int32_t> &run : runs)
        if (run.size() > 1 && detail::Length(map_.walls[U(run[0])], EndOf(map_, run[0])) == 0)
            return Result::Fail("wall " + std::to_string(run[0]) + " has no length");
    return Apply("align walls", [&](Map &m, Touch &t) -> Result {
        t.relink = false;
        for (const std::vector<int32_t> &run : runs) {
            // The first wall is copied and left as it is; it sets the texel size and panning that
            // the rest of the run continues.
            const WallRecord first = m.walls[U(run[0])];
            // Repeat x gives 8 texels per unit of repeat across the first wall, and a repeat of 0
            // counts as 1. For example, repeat 16 over length 512 gives 8 * 16 / 512 = 0.25 texels
            // a unit.
            const double texelsPerUnit = 8.0 * std::max<int>(first.repeatX, 1) / detail::Length(first, EndOf(m, run[0]));
            // Each later wall continues where the previous one ended. At 0.25 texels a unit, a
            // second wall of length 256 gets repeat round(256 * 0.25 / 8) = 8 and panning
            // first.panX + 128 modulo the width.
            double offset = detail::Length(first, EndOf(m, run[0]));
            for (size_t i = 1; i < run.size(); ++i) {
                WallRecord &wall = m.walls[U(run[i])];
                const double length = detail::Length(wall, EndOf(m, run[i]));
                // Without a tileWidth function, 0 is passed, which makes ContinueTexture wrap
                // panning at 256.
                detail::ContinueTexture(&wall, length, first, texelsPerUnit, offset, tileWidth ? tileWidth(wall.tile) : 0);
                offset += length;
            }
        }
        return Result{};
    });
}

}  // namespace kelvor::edit
