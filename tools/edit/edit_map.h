// The editing library of kelvor-edit: a map held exactly as its MAP file holds
// it, the editing operations with undo and redo, picking, grid snapping,
// validation and the file modes. No window code: the editor program is a thin
// layer over this, and the tests drive it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kelvor.h"
#include "map_check.h"
#include "map_writer.h"

namespace kelvor::edit {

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

// A new sprite as the editor places one: at `at`, height z in file units,
// full size (repeat 64), clip distance 32, facing angle 0, its sector found
// when it is added.
SpriteRecord NewSprite(Point at, int32_t z);

// Names of the fields of each record, as in the record types (e.g. "floorZ",
// "nextWall", "clipDistance"), for SetField and the property panel.
const std::vector<std::string> &FieldNames(Kind kind);
// The value of a field (named as in FieldNames) of the object `ref` names,
// sign-extended; false when its record has no such field or the object is
// not in the map.
bool GetField(const Map &map, const Ref &ref, std::string_view field, int64_t *value);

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
    // -1 when the loop became an inner loop.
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
    // Inserts a point at `at` into a wall (and into the wall on its other
    // side): the wall becomes two walls meeting there. `at` is normally on
    // the wall; a point off it bends the wall, which is refused only if it
    // makes walls cross. It must not be one of the wall's ends.
    Result InsertPoint(int32_t wall, Point at);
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
    // Sets the slope of sectors' floors or ceilings together with the sloped
    // flag (2 in floorFlags or ceilingFlags) that makes it show: set for a
    // slope other than 0, cleared for 0. One edit, one undo step.
    Result SetSlope(const std::vector<int32_t> &sectors, bool ceiling, int64_t slope);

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
    template <class Op> Result Apply(const char *name, Op &&op);

    Map map_;
    std::unique_ptr<History> history_;
};

}  // namespace kelvor::edit
