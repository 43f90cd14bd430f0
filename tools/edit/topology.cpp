/*
 * Edits the map's sector and wall tables while keeping every index between records consistent, and
 * answers geometric questions about sectors: their loops, wall owners, and inside tests.
 * ReplaceSectorWalls is the core rewrite; AppendSector, EraseSector and SplitWallsAtPoints all go
 * through it. It shifts every wall index and sector start after the changed range by the size
 * difference. Walls it writes have no links, and links into the old walls are cleared on both
 * sides, so the changed sectors must then go to Relink. Relink pairs walls of different sectors
 * that run between the same two points in opposite directions. CutTexture and ContinueTexture keep
 * a wall's texel size and panning continuous when it is split or aligned with others.
 */
#include "topology.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "common/sector_contains.h"
#include "common/wall_loops.h"

namespace kelvor::edit::detail {

using kelvor::tools::Box;

namespace {

// Narrows to the 16-bit index fields of the records.
int16_t I16(int64_t v) { return static_cast<int16_t>(v); }

size_t U(int64_t i) { return static_cast<size_t>(i); }

bool IsWall(const Map &map, int64_t w) { return w >= 0 && w < static_cast<int64_t>(map.walls.size()); }

// Precondition: w.nextPoint indexes the wall table.
const WallRecord &EndOf(const Map &map, const WallRecord &w) { return map.walls[U(w.nextPoint)]; }

}  // namespace

bool InsideLoop(const Loop &loop, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, n = loop.size(); i < n; ++i) {
        double x1 = loop[i].x, y1 = loop[i].y, x2 = loop[(i + 1) % n].x, y2 = loop[(i + 1) % n].y;
        // Even-odd ray cast toward +x. The straddle test skips horizontal edges, so y2 - y1 is
        // never zero. For square (0,0)-(10,10) and point (5,5), only the edge at x = 10 lies to
        // the right, giving one toggle, so the point is inside.
        if ((y1 > y) != (y2 > y) && x < x1 + (y - y1) * (x2 - x1) / (y2 - y1)) inside = !inside;
    }
    return inside;
}

bool ValidSector(const Map &map, int32_t s)
{
    // Whether the wall range fits the table is decided by WallRangeInTable.
    return s >= 0 && s < static_cast<int32_t>(map.sectors.size()) &&
           kelvor::common::WallRangeInTable(map.sectors[U(s)], map.walls.size());
}

bool SectorLoops(const Map &map, int32_t s, std::vector<Loop> *loops, std::vector<std::vector<int32_t>> *indexes)
{
    // Outputs are cleared first, so a false return leaves them empty.
    loops->clear();
    if (indexes) indexes->clear();
    kelvor::common::SectorLoops found;
    if (!ValidSector(map, s) || !found.Find(map.sectors[U(s)], map.walls) || !found.AllClosed()) return false;
    for (size_t l = 0; l < found.size(); ++l) {
        Loop loop;
        for (int32_t w : found[l]) loop.push_back(map.walls[U(w)]);
        loops->push_back(std::move(loop));
        if (indexes) indexes->emplace_back(found[l].begin(), found[l].end());
    }
    return true;
}

std::vector<int32_t> WallOwners(const Map &map) { return kelvor::common::WallOwnersByIndex(map.sectors, map.walls.size()); }

bool InsideSector(const Map &map, int32_t s, double x, double y)
{
    if (!ValidSector(map, s)) return false;
    return kelvor::common::SectorContains(map.sectors[U(s)], map.walls.data(), map.walls.size(), x, y);
}

void ReplaceSectorWalls(Map &map, int32_t s, const std::vector<Loop> &loops)
{
    // Precondition: s indexes a sector; it is read without a check.
    SectorRecord &sec = map.sectors[U(s)];
    const int32_t first = sec.firstWall, oldEnd = first + sec.wallCount;
    int32_t newCount = 0;
    for (const Loop &l : loops) newCount += static_cast<int32_t>(l.size());
    const int32_t delta = newCount - sec.wallCount;

    // References are fixed before the table is resized, while indexes still have their old values.
    // With the old range 10..13 and 6 new walls (delta +2), a nextWall of 20 becomes 22, and a
    // nextWall of 12 becomes -1 together with its nextSector.
    for (int32_t w = 0; w < static_cast<int32_t>(map.walls.size()); ++w) {
        if (w >= first && w < oldEnd) continue;
        WallRecord &wall = map.walls[U(w)];
        if (wall.nextWall >= first && wall.nextWall < oldEnd) {
            wall.nextWall = -1;
            wall.nextSector = -1;
        } else if (wall.nextWall >= oldEnd) {
            wall.nextWall = I16(wall.nextWall + delta);
        }
        if (wall.nextPoint >= oldEnd) wall.nextPoint = I16(wall.nextPoint + delta);
    }
    // Only sectors starting at or after the old end move, since their walls shift by delta.
    for (int32_t t = 0; t < static_cast<int32_t>(map.sectors.size()); ++t)
        if (t != s && map.sectors[U(t)].firstWall >= oldEnd)
            map.sectors[U(t)].firstWall = I16(map.sectors[U(t)].firstWall + delta);
    // Growing inserts blank walls at the old end; shrinking erases the range's tail. Either way
    // the range becomes first .. first + newCount.
    if (delta > 0)
        map.walls.insert(map.walls.begin() + oldEnd, U(delta), WallRecord{});
    else if (delta < 0)
        map.walls.erase(map.walls.begin() + (oldEnd + delta), map.walls.begin() + oldEnd);

    int32_t at = first;
    for (const Loop &loop : loops) {
        const int32_t base = at, n = static_cast<int32_t>(loop.size());
        for (int32_t i = 0; i < n; ++i) {
            WallRecord wall = loop[U(i)];
            // Each loop closes on itself. Three walls written at base 10 get nextPoint 11, 12 and
            // 10.
            wall.nextPoint = I16(base + (i + 1) % n);
            wall.nextWall = -1;
            wall.nextSector = -1;
            map.walls[U(at++)] = wall;
        }
    }
    map.sectors[U(s)].wallCount = I16(newCount);
}

int32_t AppendSector(Map &map, const SectorRecord &record, const std::vector<Loop> &loops)
{
    // The new range starts at the table's end and is empty, so ReplaceSectorWalls has nothing to
    // shift and only appends.
    SectorRecord sec = record;
    sec.firstWall = I16(static_cast<int64_t>(map.walls.size()));
    sec.wallCount = 0;
    map.sectors.push_back(sec);
    const int32_t s = static_cast<int32_t>(map.sectors.size()) - 1;
    ReplaceSectorWalls(map, s, loops);
    return s;
}

void EraseSector(Map &map, int32_t s)
{
    // The sector record is erased even when its range is invalid, so s must index a sector.
    if (ValidSector(map, s)) ReplaceSectorWalls(map, s, {});
    std::erase_if(map.sprites, [s](const SpriteRecord &sp) { return sp.sector == s; });
    map.sectors.erase(map.sectors.begin() + s);
    // This also clears nextSector references to the erased sector that ReplaceSectorWalls left,
    // then renumbers later sectors down by one.
    for (WallRecord &w : map.walls) {
        if (w.nextSector == s) {
            w.nextSector = -1;
            w.nextWall = -1;
        } else if (w.nextSector > s) {
            w.nextSector = I16(w.nextSector - 1);
        }
    }
    for (SpriteRecord &sp : map.sprites)
        if (sp.sector > s) sp.sector = I16(sp.sector - 1);
    if (map.startSector == s)
        map.startSector = -1;
    else if (map.startSector > s)
        map.startSector = I16(map.startSector - 1);
}

namespace {

// Whether p lies on the segment a-b strictly between its ends; *t receives
// how far along (the dot product with b - a).
bool InsideEdge(Point a, Point b, Point p, double *t)
{
    // Ends are excluded. t is the unnormalized projection, used only to order points along the
    // edge: a=(0,0), b=(10,0), p=(4,0) gives 40.
    if (p == a || p == b || !kelvor::tools::PointOnSegment(a.x, a.y, b.x, b.y, p.x, p.y)) return false;
    *t = (double(p.x) - a.x) * (double(b.x) - a.x) + (double(p.y) - a.y) * (double(b.y) - a.y);
    return true;
}

}  // namespace

std::vector<Point> WithMapPointsOnEdges(const Map &map, const std::vector<Point> &points)
{
    std::vector<Point> out;
    for (size_t i = 0; i < points.size(); ++i) {
        // The last point's edge runs back to the first point, closing the loop.
        const Point a = points[i], b = points[(i + 1) % points.size()];
        out.push_back(a);
        std::vector<std::pair<double, Point>> on;
        Box edge;
        edge.Add(a.x, a.y);
        edge.Add(b.x, b.y);
        for (const WallRecord &w : map.walls) {
            double t;
            Point p{w.x, w.y};
            // The box test cheaply rejects wall points far from the edge before the exact segment
            // test.
            if (edge.Holds(p.x, p.y) && InsideEdge(a, b, p, &t)) on.emplace_back(t, p);
        }
        std::sort(on.begin(), on.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
        for (size_t k = 0; k < on.size(); ++k)
            if (k == 0 || !(on[k].second == on[k - 1].second)) out.push_back(on[k].second);
    }
    return out;
}

void SplitWallsAtPoints(Map &map, const std::vector<Point> &points, std::vector<int32_t> *sectors)
{
    // The sectors with a wall that one of the points lies inside.
    Box near;
    // One box around all the points lets walls far from every point skip the per-point tests.
    for (Point p : points) near.Add(p.x, p.y);
    const std::vector<int32_t> owner = WallOwners(map);
    std::set<int32_t> hit;
    for (size_t w = 0; w < map.walls.size(); ++w) {
        const WallRecord &a = map.walls[w];
        // Walls outside every sector range, or with an invalid end, are not considered.
        if (owner[w] < 0 || !IsWall(map, a.nextPoint)) continue;
        const WallRecord &b = EndOf(map, a);
        Box wb;
        wb.Add(a.x, a.y);
        wb.Add(b.x, b.y);
        if (!wb.Meets(near)) continue;
        double t;
        for (Point p : points)
            if (InsideEdge(Point{a.x, a.y}, Point{b.x, b.y}, p, &t)) {
                // A wall with a point inside it and the wall on its other side are owned by
                // different sectors, so both owners get cut.
                hit.insert(owner[w]);
                break;
            }
    }
    for (int32_t s : hit) {
        std::vector<Loop> loops;
        // A sector whose walls do not form closed loops is left unchanged.
        if (!SectorLoops(map, s, &loops)) continue;
        bool changed = false;
        for (Loop &loop : loops) {
            Loop out;
            for (size_t i = 0; i < loop.size(); ++i) {
                const WallRecord &wa = loop[i], &wb = loop[(i + 1) % loop.size()];
                const size_t first = out.size();
                out.push_back(wa);
                std::vector<std::pair<double, Point>> on;
                for (Point p : points) {
                    double t;
                    if (InsideEdge(Point{wa.x, wa.y}, Point{wb.x, wb.y}, p, &t)) on.emplace_back(t, p);
                }
                std::sort(on.begin(), on.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
                for (size_t k = 0; k < on.size(); ++k) {
                    if (k > 0 && on[k].second == on[k - 1].second) continue;
                    // Each piece copies the wall it was cut from, keeping its look;
                    // ReplaceSectorWalls later resets its links and nextPoint.
                    WallRecord piece = wa;
                    piece.x = on[k].second.x;
                    piece.y = on[k].second.y;
                    out.push_back(piece);
                    changed = true;
                }
                // The span covers the original wall and its new pieces; with no cut, it holds one
                // wall and CutTexture returns at once.
                CutTexture(std::span<WallRecord>(out).subspan(first), Point{wb.x, wb.y});
            }
            loop = std::move(out);
        }
        // Only sectors actually cut are rewritten and reported to the caller for relinking.
        if (!changed) continue;
        ReplaceSectorWalls(map, s, loops);
        sectors->push_back(s);
    }
}

double Length(const WallRecord &a, const WallRecord &b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

void ContinueTexture(WallRecord *wall, double length, const WallRecord &from, double texelsPerUnit, double offset,
                     int32_t tileWidth)
{
    // Without a known width, panning wraps at 256.
    const int64_t width = tileWidth > 0 ? tileWidth : 256;
    // Repeat is the piece's texels divided by 8, rounded and kept within 1..255.
    wall->repeatX = static_cast<uint8_t>(std::clamp<int64_t>(std::llround(length * texelsPerUnit / 8), 1, 255));
    const int64_t pan = (from.panX + std::llround(offset * texelsPerUnit)) % width;
    // Adding width before the second % keeps a negative remainder in range. With width 64, panX 10
    // and 100 texels of offset, the result is 110 % 64 = 46.
    wall->panX = static_cast<uint8_t>((pan + width) % width);
    wall->repeatY = from.repeatY;
    wall->panY = from.panY;
}

void CutTexture(std::span<WallRecord> pieces, Point end)
{
    if (pieces.size() < 2) return;
    const WallRecord whole = pieces[0];
    WallRecord last = whole;
    last.x = end.x;
    last.y = end.y;
    const double length = Length(whole, last);
    // With zero length or zero repeat there is no texel rate, so the pieces keep the wall's
    // texture unchanged.
    if (length == 0 || whole.repeatX == 0) return;
    const double texelsPerUnit = 8.0 * whole.repeatX / length;
    double offset = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        // Each piece runs to the next piece's start and the last one to `end`. A wall of length
        // 100 with repeat 10 gives 0.8 texels a unit. Cut at 40, it yields repeats 4 and 6, and
        // the second piece's panning moves on by 32.
        const WallRecord &next = k + 1 < pieces.size() ? pieces[k + 1] : last;
        const double pieceLength = Length(pieces[k], next);
        ContinueTexture(&pieces[k], pieceLength, whole, texelsPerUnit, offset, 0);
        offset += pieceLength;
    }
}

void Relink(Map &map, const std::vector<int32_t> &sectors)
{
    const std::vector<int32_t> owner = WallOwners(map);
    std::vector<int32_t> touched;
    for (int32_t s : sectors) {
        if (!ValidSector(map, s)) continue;
        const SectorRecord &sec = map.sectors[U(s)];
        // Walls in two sectors' ranges are listed twice; the sort and unique below keep one of
        // each.
        for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w) touched.push_back(w);
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int32_t w : touched) {
        WallRecord &wall = map.walls[U(w)];
        // The other side is cleared only when it links back to this wall, so a link it holds
        // elsewhere stays.
        if (IsWall(map, wall.nextWall) && map.walls[U(wall.nextWall)].nextWall == w) {
            map.walls[U(wall.nextWall)].nextWall = -1;
            map.walls[U(wall.nextWall)].nextSector = -1;
        }
        wall.nextWall = -1;
        wall.nextSector = -1;
    }

    // One pass over the table finds every wall that starts where a touched
    // wall ends: the candidates for its other side.
    using Key = std::pair<int32_t, int32_t>;
    // Only the end points of touched walls are wanted; walls starting at one of them are the
    // candidates, sorted so that partner can search them.
    std::vector<Key> wanted;
    for (int32_t w : touched) {
        const WallRecord &a = map.walls[U(w)];
        if (IsWall(map, a.nextPoint)) wanted.emplace_back(EndOf(map, a).x, EndOf(map, a).y);
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<std::pair<Key, int32_t>> candidates;
    for (int32_t q = 0; q < static_cast<int32_t>(map.walls.size()); ++q) {
        Key k(map.walls[U(q)].x, map.walls[U(q)].y);
        if (std::binary_search(wanted.begin(), wanted.end(), k)) candidates.emplace_back(k, q);
    }
    std::sort(candidates.begin(), candidates.end());
    auto partner = [&](int32_t w) -> int32_t {
        const WallRecord &a = map.walls[U(w)];
        const WallRecord &b = EndOf(map, a);
        // INT32_MIN as the second member makes lower_bound land on the first candidate at that
        // point.
        auto it = std::lower_bound(candidates.begin(), candidates.end(), std::pair(Key(b.x, b.y), INT32_MIN));
        for (; it != candidates.end() && it->first == Key(b.x, b.y); ++it) {
            const int32_t q = it->second;
            const WallRecord &c = map.walls[U(q)];
            // A partner belongs to another sector, has a valid end, runs back to this wall's
            // start, and is unlinked or already linked to this wall; the lowest index that
            // qualifies wins.
            if (owner[U(q)] < 0 || owner[U(q)] == owner[U(w)] || !IsWall(map, c.nextPoint)) continue;
            const WallRecord &d = EndOf(map, c);
            if (d.x == a.x && d.y == a.y && (c.nextWall < 0 || c.nextWall == w)) return q;
        }
        return -1;
    };
    for (int32_t w : touched) {
        // A wall already linked earlier in this loop, as the partner of a lower touched wall, is
        // skipped.
        if (owner[U(w)] < 0 || !IsWall(map, map.walls[U(w)].nextPoint) || map.walls[U(w)].nextWall >= 0) continue;
        int32_t q = partner(w);
        if (q < 0) continue;
        // Both sides are linked together, and each side's nextSector is the other wall's owner.
        map.walls[U(w)].nextWall = I16(q);
        map.walls[U(w)].nextSector = I16(owner[U(q)]);
        map.walls[U(q)].nextWall = I16(w);
        map.walls[U(q)].nextSector = I16(owner[U(w)]);
    }
}

}  // namespace kelvor::edit::detail
