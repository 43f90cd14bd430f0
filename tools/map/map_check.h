// The map checker shared by kelvor-map and the editor: capacities, references
// between records, wall ranges, closed wall loops, the direction walls face,
// two-sided links and crossing walls. It reports every problem, in time and
// memory linear in the map (plus a sort for the crossing test): damage that
// spreads over many walls (sectors claiming the same walls) is one problem
// per sector, not one per wall.
#pragma once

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

// Calls `found` once per problem, in a fixed order (header, sectors, walls,
// loops, crossings, sprites).
void CheckMap(const MapView &map, const std::function<void(const Problem &)> &found);
// Every problem, in the same order.
std::vector<Problem> CheckMap(const MapView &map);

}  // namespace kelvor::tools
