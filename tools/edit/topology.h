// The editing library's building blocks over the wall tables: a sector's
// loops, replacing a sector's walls with the references of every other record
// kept right, and links made from geometry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "edit_map.h"

namespace kelvor::edit::detail {

// One loop of walls in order; each wall runs to the next one's start point and
// the last to the first's. nextPoint is made when the loop is written back.
using Loop = std::vector<WallRecord>;

// Whether (x, y) is inside the polygon of the loop (even-odd, in doubles).
bool InsideLoop(const Loop &loop, double x, double y);

bool ValidSector(const Map &map, int32_t s);
// The sector's loops, the one holding its first wall first. False when the
// sector's walls do not form closed loops inside its range.
// *indexes, when given, receives the wall index of each loop entry.
bool SectorLoops(const Map &map, int32_t s, std::vector<Loop> *loops,
                 std::vector<std::vector<int32_t>> *indexes = nullptr);
// The sector owning each wall (-1 for none), from the sectors' ranges.
std::vector<int32_t> WallOwners(const Map &map);
// Whether (x, y) is inside the sector's area (its loops, even-odd).
bool InsideSector(const Map &map, int32_t s, double x, double y);

// Replaces the walls of sector s with the given loops (outer first). Links of
// its old walls are cleared on both sides; every index into the wall table
// elsewhere is moved with the walls. The new walls have no links.
void ReplaceSectorWalls(Map &map, int32_t s, const std::vector<Loop> &loops);
// Appends a sector with the given loops; returns its index.
int32_t AppendSector(Map &map, const SectorRecord &record, const std::vector<Loop> &loops);
// Removes a sector, its walls and its sprites; references to it become -1 and
// later indexes move down.
void EraseSector(Map &map, int32_t s);

// The loop through `points` with every point of the map that lies inside one
// of its edges added to that edge, in order along it.
std::vector<Point> WithMapPointsOnEdges(const Map &map, const std::vector<Point> &points);
// Adds each of `points` that lies inside a wall of the map to that wall's
// loop (and so to the wall on its other side); the sectors changed are added
// to *sectors.
void SplitWallsAtPoints(Map &map, const std::vector<Point> &points, std::vector<int32_t> *sectors);

// Cuts a wall's texture along with the wall: pieces[0] is the wall as it was
// (its start and look), the other pieces start at the points it was cut at,
// in order, and `end` is where the wall ended. Each piece keeps the wall's
// texel size (repeat x in proportion to its length) and continues its
// texture (panning x from where the piece starts along the wall).
void CutTexture(std::span<WallRecord> pieces, Point end);

// Gives `wall`, `length` map units long, the texture of `from` running at
// texelsPerUnit texels a map unit, continued `offset` map units past the
// start of `from`: repeat x for its length, panning x from the offset
// (modulo the tile's width, then 256), repeat y and panning y of `from`.
void ContinueTexture(WallRecord *wall, double length, const WallRecord &from, double texelsPerUnit, double offset,
                     int32_t tileWidth);

// The length of the wall from a to b.
double Length(const WallRecord &a, const WallRecord &b);

// What an edit touched: sectors of the map before it (to judge what problems
// were there already) and of the map after it (relinked and checked).
struct Touch {
    std::vector<int32_t> before;
    std::vector<int32_t> after;
    bool relink = true;  // false when the edit sets links by hand or changes no shape
};

// Makes and unmakes the two-sided links of the given sectors' walls from
// geometry: a wall is linked to a wall of another sector running between the
// same points the other way.
void Relink(Map &map, const std::vector<int32_t> &sectors);

}  // namespace kelvor::edit::detail
