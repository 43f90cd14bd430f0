// The map checker of kelvor-map, kelvor-edit --check, the editor's problem
// list and the editor's judgement of each edit: capacities, references
// between records, wall ranges, closed wall loops, the direction walls face,
// two-sided links, crossing walls and (for the sectors an edit touched)
// sectors overlapping others. Problems are records; their text is made from
// them. The whole-map check reports every problem, in time and memory linear
// in the map (plus a sort for the crossing test): damage that spreads over
// many walls (sectors claiming the same walls) is one problem per sector, not
// one per wall.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kelvor.h"

namespace kelvor::tools {

// The records of a map file, heights as in the file (the checker needs none).
struct MapView {
    int16_t startSector = 0;
    std::span<const SectorRecord> sectors;
    std::span<const WallRecord> walls;
    std::span<const SpriteRecord> sprites;
};

enum class ProblemKind : uint8_t {
    TooManySectors,     // a: count, b: capacity
    TooManyWalls,
    TooManySprites,
    StartSector,        // a: start sector
    FewWalls,           // a: sector, b: its wall count
    WallRange,          // a: sector, b: first wall, c: wall count
    SharedWalls,        // a: sector, b: first wall it shares, c: the earlier sector owning it
    OrphanWalls,        // a: first wall, b: last wall of a run that belongs to no sector
    NextPointRange,     // a: wall, b: next point
    NextPointSector,    // a: wall, b: next point in another sector
    NextSectorRange,    // a: wall, b: next sector
    NextWallRange,      // a: wall, b: next wall
    LinkDisagrees,      // a: wall, b: next wall, c: next sector
    LinkNotBack,        // a: wall, b: next wall
    LinkWrongSector,    // a: wall, b: next wall, c: next sector
    LinkPoints,         // a: wall, b: next wall
    OpenLoop,           // a: sector, b: first wall of the loop
    OuterLoopFacing,    // a: sector, b: first wall of the loop
    InnerLoopFacing,    // a: sector, b: first wall of the loop
    ZeroLength,         // a: wall
    WallsCross,         // a: wall, b: the other wall (each crossing wall in one report at least)
    SpriteSector,       // a: sprite, b: its sector
    CrossingsUnchecked, // a: walls left out of the crossing test (too many overlap)
    SectorsOverlap,     // a: sector, b: the other sector (CheckSectors only)
    Count
};

// What a problem is about, for "go to" in the editor.
enum class ProblemObject : uint8_t { Map, Sector, Wall, Sprite };

struct Problem {
    ProblemKind kind;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    bool operator==(const Problem &) const = default;
};

// The object a problem names (its index is problem.a, except for Map).
ProblemObject ObjectOf(const Problem &p);
// One line of text, e.g. "wall 2: next point 900 is outside the wall table".
std::string Describe(const Problem &p);
// A short name of a kind, e.g. "next point outside" (for counts).
const char *KindName(ProblemKind kind);

// Whether the segments (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4) cross at a
// point inside both (touching at an end or running along each other is not
// crossing). Exact for any 32-bit coordinates.
bool SegmentsCross(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
// An axis-aligned box of map points, for quick rejections.
struct Box {
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    void Add(int32_t x, int32_t y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    bool Holds(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
    bool Meets(const Box &o) const { return o.maxX >= minX && o.minX <= maxX && o.maxY >= minY && o.minY <= maxY; }
};

// Whether (px, py) lies on the segment (x1, y1)-(x2, y2), ends included. Exact.
bool PointOnSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py);

// Calls `found` once per problem, in a fixed order (header, sectors, walls,
// loops, crossings, sprites).
void CheckMap(const MapView &map, const std::function<void(const Problem &)> &found);
// Every problem, in the same order.
std::vector<Problem> CheckMap(const MapView &map);

// The problems an edit is judged by: the capacities and the start's sector,
// and of the given sectors (each once, in increasing order) their wall
// ranges, loops, walls and links as CheckMap finds them, walls of the map
// that cross theirs, and other sectors they overlap (a wall of one starting
// inside the other, or a point inside one lying inside the other). Walls
// touching at points or running along each other do not count. In time
// linear in the map plus the sectors' walls times the walls near them.
std::vector<Problem> CheckSectors(const MapView &map, std::span<const int32_t> sectors);

}  // namespace kelvor::tools
