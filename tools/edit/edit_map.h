// The editing library of kelvor-edit: a map held exactly as its MAP file holds
// it, the editing operations with undo and redo, picking, grid snapping,
// validation and the file modes. No window code: the editor program is a thin
// layer over this, and the tests drive it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/map_records.h"
#include "kelvor.h"
#include "map_check.h"
#include "map_writer.h"

namespace kelvor::edit {

namespace detail {
struct Touch;
}

// ---------------------------------------------------------------------------
// The map model
// ---------------------------------------------------------------------------

// One map as its file holds it: the header and records as the map writer's
// MapFile holds them, heights (startZ, ceilingZ, floorZ, sprite z) in file z
// units, 16 to a map z unit, never divided; every other field as read; and
// the bytes after the last sprite record, kept so that an unedited map saves
// byte for byte as it was read. The tables may hold more records than the
// engine's capacities: such a map opens with its problems listed.
struct Map : kelvor::gamedata::MapFile {
    std::vector<uint8_t> trailing;
};

// The checker's view of a map (no copy).
kelvor::tools::MapView ViewOf(const Map &map);

// The file's bytes. Tables longer than 65,535 records cannot be written:
// EncodeMap is only called on maps whose counts fit (SaveMap refuses others).
std::vector<uint8_t> EncodeMap(const Map &map);
// False, with the reason, when the bytes are shorter than the counts require.
bool DecodeMap(const uint8_t *data, size_t size, Map *map, std::string *error);

// ---------------------------------------------------------------------------
// File modes
// ---------------------------------------------------------------------------

// Reads a MAP file. A map whose records are all there opens even when it is
// damaged (counts past the capacities, references outside the tables, open
// loops): its problems go to *problems (all of them). A file that cannot be
// read (missing, a directory or device, shorter than its counts) is refused:
// false with the reason in *error, naming the file. Nothing is written.
bool OpenMap(const std::string &path, Map *map, std::vector<kelvor::tools::Problem> *problems,
             std::string *error);
// Writes the map atomically: a temporary file in the same folder, flushed and
// renamed over the old one; on failure the old file is untouched and *error
// says why. Refuses maps whose tables exceed 65,535 records.
bool SaveMap(const std::string &path, const Map &map, std::string *error);
// Opens IN and saves it as OUT without edits (byte-identical for any file
// that opens). Exit status of the program mode: 0 done, 2 unusable input or
// failed write, with the message in *error.
int ResaveMap(const std::string &in, const std::string &out, std::string *error);
// The problem list of a file as text, one "FILE: problem" line each, ending
// with a count line. Exit status: 0 no problems, 1 problems, 2 unusable file.
int CheckMapFile(const std::string &path, std::string *text);

// ---------------------------------------------------------------------------
// Geometry helpers: snapping and picking
// ---------------------------------------------------------------------------

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point &) const = default;
};

// Rounds v to the nearest multiple of step (ties away from zero); a step that
// is not a power of two from 1 to 2^24 leaves v as it is.
int32_t Snap(int32_t v, int32_t step);
Point Snap(Point p, int32_t step);

// The highest-numbered sector whose loops hold p (the engine's rule), or -1.
int32_t SectorAt(const Map &map, Point p);

enum class Kind : uint8_t { None, Point, Wall, Sector, Sprite };

// A picked or selected object. For Kind::Point the index is a wall whose start
// is the point (the lowest-numbered one); for Kind::Wall the wall itself.
struct Ref {
    Kind kind = Kind::None;
    int32_t index = -1;
    bool operator==(const Ref &) const = default;
};

// What a click at p would pick, within radius map units: a point first, then
// a sprite, then a wall, then the sector under p. `kinds` limits the search
// (a bit per Kind: 1 << Kind::Point, ...); by default everything.
Ref Pick(const Map &map, Point p, int32_t radius, unsigned kinds = ~0u);

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------

// The outcome of an edit: ok, or refused with a message for the status line
// (a refused edit changes nothing).
struct Result {
    bool ok = true;
    std::string message;
    explicit operator bool() const { return ok; }
    static Result Fail(std::string why) { return Result{false, std::move(why)}; }
};

// How a drawn loop that lies inside an existing sector is used.
enum class DrawMode : uint8_t {
    Auto,             // inside a sector: an inner loop (pillar or hole); outside: a new sector
    NewSectorInside,  // inside a sector: an inner loop of it and a new sector filling it, linked
};

// Sectors, with their walls and the sprites in them, cut out for pasting.
struct Clipboard {
    std::vector<SectorRecord> sectors;           // firstWall relative to walls below
    std::vector<WallRecord> walls;               // nextPoint relative; links cleared
    std::vector<SpriteRecord> sprites;           // sector relative to sectors above
    bool empty() const { return sectors.empty(); }
};

// ---------------------------------------------------------------------------
// Defaults for new records
// ---------------------------------------------------------------------------

// A sector drawn neither inside nor beside another (those take its heights)
// is this many map z units tall, floor at 0: the sample game's player sees
// from 512 above the floor and keeps 64 below the ceiling, and 768 leaves it
// room to spare without making a hall of every first room.
constexpr int32_t kNewSectorHeight = 768;

// A new sprite as the editor places one: at `at`, height z in file units,
// repeat 4 (its tile shown at its pixel size: one map unit, and one map z
// unit, to the texel, as a wall of square texels at repeat y 8 shows it),
// clip distance 32, facing angle 0, its sector found when it is added.
SpriteRecord NewSprite(Point at, int32_t z);

// The repeats that make a wall's texels square: a wall of length L map units
// shows repeatX * 8 texels across it, and repeatY / 8 texels per map z unit
// up it, whatever its tile's size. repeatX becomes L * repeatY / 64 (rounded,
// at least 1); where that passes 255, repeatY is lowered as far as needed
// for the texels to stay square (a wall longer than 2,040 at repeat y 8). A
// repeatY of 0 counts as 8. `end` is where the wall ends (its nextPoint's
// start).
void FitRepeat(WallRecord *wall, Point end);

// ---------------------------------------------------------------------------
// Record fields
// ---------------------------------------------------------------------------

// What a field's value is, from the record descriptions (common/map_records.h):
// a height in file units, an angle, flags, a tile, a coordinate, a reference
// to other records, or a plain number.
using FieldRole = kelvor::common::MapFieldRole;

struct FieldInfo {
    std::string name;  // as in the record types, e.g. "floorZ", "nextWall", "clipDistance"
    FieldRole role;
};

// The fields of each record in file order (Point and Wall: the wall record),
// for SetField and the properties panel.
const std::vector<FieldInfo> &RecordFields(Kind kind);
// The value of a field (named as in RecordFields) of the object `ref` names,
// sign-extended; false when its record has no such field or the object is
// not in the map.
bool GetField(const Map &map, const Ref &ref, std::string_view field, int64_t *value);

// ---------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------

// What the 3D view shows: a sector's floor or ceiling, a wall, the upper or
// lower step of a two-sided wall (where the sector behind it has a lower
// ceiling or a higher floor), a sprite.
enum class Surface : uint8_t { None, Floor, Ceiling, Wall, UpperStep, LowerStep, Sprite };

struct SurfaceRef {
    Surface surface = Surface::None;
    int32_t index = -1;   // sector (floor, ceiling), wall (wall and steps) or sprite
    int32_t sector = -1;  // a wall: the sector it is seen from (-1: the one owning it)
    bool operator==(const SurfaceRef &) const = default;
};

// What the status line calls a surface: "floor", "upper step", ... ("nothing"
// for None).
const char *SurfaceName(Surface surface);
// The object a surface belongs to: a floor's or ceiling's sector, the wall of
// a wall or step, the sprite.
Ref RecordOf(const SurfaceRef &surface);
// A selection as surfaces: a sector as its floor (its ceiling when
// `ceilings`), a wall or point as its wall, a sprite as itself.
std::vector<SurfaceRef> SurfacesOf(const std::vector<Ref> &selection, bool ceilings);

// What AdjustSurfaces and SetSurfaces change, and the field each is of each
// surface:
//   Height   floorZ / ceilingZ (file units); a wall: floorZ of the sector it
//            is seen from; an upper (lower) step: ceilingZ (floorZ) of the
//            sector behind it; a sprite: z
//   Slope    floorSlope / ceilingSlope, the sloped flag set for a slope other
//            than 0 and cleared for 0
//   Shade, Palette, PanX, PanY, RepeatX, RepeatY, Tile: the surface's own
//            (a floor or ceiling has no repeat, a sprite no panning; a step
//            shows its wall's tile)
enum class Property : uint8_t { Height, Slope, Shade, Palette, PanX, PanY, RepeatX, RepeatY, Tile };

// The record and field a property of a surface is; false when the surface has
// no such property or is not in the map.
bool PropertyField(const Map &map, const SurfaceRef &surface, Property property, Ref *record, std::string *field);

// A surface's look, for copying to others: its tile, shade and palette, and
// the panning (floors, ceilings, walls) and repeat (walls, sprites) it has.
struct SurfaceStyle {
    int16_t tile = 0;
    int8_t shade = 0;
    uint8_t palette = 0;
    bool hasPanning = false;
    uint8_t panX = 0, panY = 0;
    bool hasRepeat = false;
    uint8_t repeatX = 0, repeatY = 0;
    bool operator==(const SurfaceStyle &) const = default;
};
// The style of a surface; false when the surface is not in the map.
bool CopyStyle(const Map &map, const SurfaceRef &surface, SurfaceStyle *style);

// The width in texels of a tile (the art's), for aligning textures; null, or
// a width of 0 or less, counts as 256, which is exact for widths that are
// powers of two.
using TileWidthFunction = std::function<int32_t(int32_t tile)>;

// ---------------------------------------------------------------------------
// Splitting lines
// ---------------------------------------------------------------------------

// A line drawn from one point of a sector to another (the points between
// bending it) splits that sector: the highest-numbered sector with a wall
// starting at each end of the line and with the middle of the line's first
// piece inside it. False when no sector is so; the split itself may still be
// refused (SplitSector says why).
struct SplitLine {
    int32_t sector = -1;
    int32_t wallA = -1, wallB = -1;  // walls of the sector starting at the line's ends
};
bool FindSplitLine(const Map &map, const std::vector<Point> &line, SplitLine *split);

// The map being edited, with its undo history. Every edit either applies
// whole (links made and unmade, what it touched validated) and can be undone
// to the exact previous bytes, or is refused and changes nothing. An edit is
// refused when it would add problems to what it touches (crossing walls, a
// loop of fewer than 3 walls, a table at its capacity, a wall of no length,
// a sector overlapping another); on a damaged map, edits that do not add
// problems are allowed, so the map can be repaired.
class Editor {
public:
    Editor();
    explicit Editor(Map map);
    ~Editor();
    Editor(const Editor &) = delete;
    Editor &operator=(const Editor &) = delete;

    const Map &map() const { return map_; }
    // A new document: the history is cleared and the map counts as saved.
    void Reset(Map map);
    // Whether the map differs from what was last saved (or opened).
    bool Modified() const;
    void MarkSaved();

    // Drawing. Points in map units, in drawing order (either direction: the
    // winding is made right). Points of the map lying on the new edges join
    // the loop and new points lying on existing walls cut them, so walls
    // drawn against walls are linked. *created receives the new sector, or
    // -1 when the loop became an inner loop. A new sector takes the record of
    // the sector it is drawn inside (NewSectorInside) or beside (the first
    // whose walls meet its points), flat and without tags; drawn apart, the
    // look of the last sector with floor 0 and kNewSectorHeight. The new walls
    // take the look of that sector's first wall, with square texels.
    Result DrawSector(const std::vector<Point> &points, DrawMode mode = DrawMode::Auto,
                      int32_t *created = nullptr);
    // Splits a sector along a line from the start point of wallA to that of
    // wallB (two points of its outer loop), straight or through the points
    // `via` in order; the part after wallA along the loop keeps the sector,
    // the rest becomes a new sector (*created) with the sprites in it.
    Result SplitSector(int32_t sector, int32_t wallA, int32_t wallB, int32_t *created = nullptr,
                       const std::vector<Point> &via = {});
    // Joins two sectors that share at least one two-sided wall into the lower-
    // numbered one; the shared walls go, the other's sprites move over.
    Result JoinSectors(int32_t a, int32_t b);
    // Moves a point: every wall of the map that starts where `wall` starts.
    Result MovePoint(int32_t wall, Point to);
    // Splits the sector a drawn line splits (FindSplitLine) along it, as
    // SplitSector does with the line's inner points as `via`. Refused when
    // the line splits no sector.
    Result SplitAlong(const std::vector<Point> &line, int32_t *created = nullptr);
    // Inserts a point at `at` into a wall (and into the wall on its other
    // side): the wall becomes two walls meeting there. `at` is normally on
    // the wall; a point off it bends the wall, which is refused only if it
    // makes walls cross. It must not be one of the wall's ends. The two
    // pieces keep the wall's texel size and the second continues the first's
    // texture (repeat x in proportion to each piece's length, panning from
    // where the first piece ends).
    Result InsertPoint(int32_t wall, Point at);
    // Inserts a point into a wall at the point of the wall nearest `near`
    // (rounded to whole map units); refused when that is one of its ends.
    Result InsertPointNear(int32_t wall, Point near);
    // Deletes a point from every loop that passes through it.
    Result DeletePoint(int32_t wall);
    // Deletes a wall: a two-sided wall joins its two sectors; a one-sided
    // wall goes from its loop (its start point leaves that loop).
    Result DeleteWall(int32_t wall);
    // Deletes sectors with their walls and sprites; neighbours' walls become
    // one-sided.
    Result DeleteSectors(std::vector<int32_t> sectors);
    // Sprites. A sprite whose sector is -1 gets the sector under it.
    Result AddSprite(SpriteRecord sprite, int32_t *created = nullptr);
    Result MoveSprite(int32_t sprite, Point to, int32_t z);
    Result DeleteSprites(std::vector<int32_t> sprites);
    // The player start (z in file units), its sector found from (x, y).
    Result SetStart(Point at, int32_t z, int16_t angle);
    // Sets one field on every selected object of the field's record kind
    // (Kind::Point and Kind::Wall select walls). Values must fit the field.
    Result SetField(const std::vector<Ref> &selection, std::string_view field, int64_t value);
    // Moves a property of each surface by `step` from its own value (heights
    // in file units): one edit and one undo step whatever the surfaces are.
    // A field that two surfaces share moves once. Panning wraps around (the
    // texture repeats); other values stop at the field's limits (a tile at 0).
    // Surfaces without the property are passed over; refused when none has
    // it, or when every value is at its limit.
    Result AdjustSurfaces(const std::vector<SurfaceRef> &surfaces, Property property, int64_t step);
    // Sets a property of each surface to `value` (one edit, one undo step);
    // refused when the value does not fit the field or no surface has it.
    Result SetSurfaces(const std::vector<SurfaceRef> &surfaces, Property property, int64_t value);
    // Gives each surface the copied style's tile, shade and palette, and its
    // panning and repeat where both have them. One edit, one undo step.
    Result PasteStyle(const std::vector<SurfaceRef> &surfaces, const SurfaceStyle &style);
    // Gives each wall the repeats that make its texels square (FitRepeat).
    Result FitWallRepeats(const std::vector<int32_t> &walls);
    // Aligns the texture along runs of the walls: the walls are taken in runs
    // that follow their loops (a wall's run goes on with the wall starting
    // where it ends when that is one of the walls too). Each wall of a run
    // after its first gets the first wall's texel size (repeat x in
    // proportion to its length, the first's repeat y and panning y) and the
    // panning x that continues the first wall's texture from the length of
    // the run before it. One edit, one undo step.
    Result AlignWalls(const std::vector<int32_t> &walls, const TileWidthFunction &tileWidth = nullptr);

    // Copy and paste of sectors with their sprites.
    Clipboard Copy(const std::vector<int32_t> &sectors) const;
    // Pastes moved by offset; *first receives the first new sector.
    Result Paste(const Clipboard &clip, Point offset, int32_t *first = nullptr);

    bool CanUndo() const;
    bool CanRedo() const;
    Result Undo();
    Result Redo();
    // Name of the edit that Undo/Redo would take back or do again ("" if none).
    std::string UndoName() const;
    std::string RedoName() const;

    // Every problem of the map (the checker kelvor-map uses).
    std::vector<kelvor::tools::Problem> Check() const;

private:
    struct History;
    // Runs op on a copy of the map; keeps the copy (relinked, checked) as one
    // undo step unless op refuses or the check finds more problems in what
    // it touched than there were.
    Result Apply(const char *name, const std::function<Result(Map &, detail::Touch &)> &op);

    Map map_;
    std::unique_ptr<History> history_;
};

}  // namespace kelvor::edit
