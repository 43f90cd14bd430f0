// The editing library's building blocks over the wall tables: a sector's
// loops, replacing a sector's walls with the references of every other record
// kept right, links made from geometry, and the check of what an edit touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edit_map.h"

namespace kelvor::edit::detail {

// One loop of walls in order; each wall runs to the next one's start point and
// the last to the first's. nextPoint is made when the loop is written back.
using Loop = std::vector<WallRecord>;

// Twice the signed area: positive for an outer loop (its inside on the walls'
// front side), negative for an inner loop.
__int128 LoopArea(const Loop &loop);
// Whether (x, y) is inside the polygon of the loop (even-odd, in doubles).
bool InsideLoop(const Loop &loop, double x, double y);
// A point strictly inside a loop of positive area, next to its first wall.
void PointInside(const Loop &loop, double *x, double *y);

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

// Makes and unmakes the two-sided links of the given sectors' walls from
// geometry: a wall is linked to a wall of another sector running between the
// same points the other way.
void Relink(Map &map, const std::vector<int32_t> &sectors);

// Problems of the given sectors, their walls and the sprites in them, and of
// the map's header and capacities: what an edit is judged by.
struct LocalReport {
    int32_t count = 0;
    std::string first;
};
LocalReport CheckSectors(const Map &map, const std::vector<int32_t> &sectors);

}  // namespace kelvor::edit::detail
