#include "topology.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <set>

#include "common/sector_contains.h"

namespace kelvor::edit::detail {

namespace {

int16_t I16(int64_t v) { return static_cast<int16_t>(v); }

size_t U(int64_t i) { return static_cast<size_t>(i); }

bool IsWall(const Map &map, int64_t w) { return w >= 0 && w < static_cast<int64_t>(map.walls.size()); }

const WallRecord &EndOf(const Map &map, const WallRecord &w) { return map.walls[U(w.nextPoint)]; }

// Whether (px, py) lies on the segment (x1, y1)-(x2, y2), ends included.
bool OnSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py)
{
    __int128 cross = __int128(int64_t{x2} - x1) * (int64_t{py} - y1) - __int128(int64_t{y2} - y1) * (int64_t{px} - x1);
    if (cross != 0) return false;
    return px >= std::min(x1, x2) && px <= std::max(x1, x2) && py >= std::min(y1, y2) && py <= std::max(y1, y2);
}

struct Box {
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    void Add(int32_t x, int32_t y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    bool Holds(int32_t x, int32_t y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
    bool Meets(const Box &o) const { return o.maxX >= minX && o.minX <= maxX && o.maxY >= minY && o.minY <= maxY; }
};

class Report {
public:
    explicit Report(LocalReport *r) : r_(r) {}
    void Add(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (r_->count++ > 0) return;
        char line[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        r_->first = line;
    }

private:
    LocalReport *r_;
};

}  // namespace

__int128 LoopArea(const Loop &loop)
{
    __int128 area = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
        const WallRecord &a = loop[i];
        const WallRecord &b = loop[(i + 1) % loop.size()];
        area += __int128(a.x) * b.y - __int128(b.x) * a.y;
    }
    return area;
}

bool InsideLoop(const Loop &loop, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, n = loop.size(); i < n; ++i) {
        double x1 = loop[i].x, y1 = loop[i].y, x2 = loop[(i + 1) % n].x, y2 = loop[(i + 1) % n].y;
        if ((y1 > y) != (y2 > y) && x < x1 + (y - y1) * (x2 - x1) / (y2 - y1)) inside = !inside;
    }
    return inside;
}

void PointInside(const Loop &loop, double *x, double *y)
{
    // The middle of the longest wall, moved a little toward the front side
    // (the inside of a loop of positive area).
    size_t best = 0;
    double bestLength = -1;
    for (size_t i = 0; i < loop.size(); ++i) {
        const WallRecord &a = loop[i], &b = loop[(i + 1) % loop.size()];
        double l = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        if (l > bestLength) bestLength = l, best = i;
    }
    const WallRecord &a = loop[best], &b = loop[(best + 1) % loop.size()];
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double l = std::max(bestLength, 1e-9);
    // With y growing downward the front side of (dx, dy) is (-dy, dx).
    *x = (double(a.x) + b.x) / 2 - dy / l * 0.25;
    *y = (double(a.y) + b.y) / 2 + dx / l * 0.25;
}

bool ValidSector(const Map &map, int32_t s)
{
    if (s < 0 || s >= static_cast<int32_t>(map.sectors.size())) return false;
    const SectorRecord &sec = map.sectors[U(s)];
    return sec.firstWall >= 0 && sec.wallCount > 0 &&
           int64_t{sec.firstWall} + sec.wallCount <= static_cast<int64_t>(map.walls.size());
}

bool SectorLoops(const Map &map, int32_t s, std::vector<Loop> *loops, std::vector<std::vector<int32_t>> *indexes)
{
    loops->clear();
    if (indexes) indexes->clear();
    if (!ValidSector(map, s)) return false;
    const int32_t first = map.sectors[U(s)].firstWall, end = first + map.sectors[U(s)].wallCount;
    std::vector<uint8_t> seen(U(end - first), 0);
    for (int32_t start = first; start < end; ++start) {
        if (seen[U(start - first)]) continue;
        Loop loop;
        std::vector<int32_t> index;
        int32_t w = start;
        do {
            if (w < first || w >= end || seen[U(w - first)]) return false;
            seen[U(w - first)] = 1;
            loop.push_back(map.walls[U(w)]);
            index.push_back(w);
            w = map.walls[U(w)].nextPoint;
        } while (w != start);
        loops->push_back(std::move(loop));
        if (indexes) indexes->push_back(std::move(index));
    }
    return true;
}

std::vector<int32_t> WallOwners(const Map &map)
{
    std::vector<int32_t> owner(map.walls.size(), -1);
    for (int32_t s = 0; s < static_cast<int32_t>(map.sectors.size()); ++s) {
        if (!ValidSector(map, s)) continue;
        const SectorRecord &sec = map.sectors[U(s)];
        for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w)
            if (owner[U(w)] < 0) owner[U(w)] = s;
    }
    return owner;
}

bool InsideSector(const Map &map, int32_t s, double x, double y)
{
    if (!ValidSector(map, s)) return false;
    return kelvor::common::SectorContains(map.sectors[U(s)], map.walls.data(), map.walls.size(), x, y);
}

void ReplaceSectorWalls(Map &map, int32_t s, const std::vector<Loop> &loops)
{
    SectorRecord &sec = map.sectors[U(s)];
    const int32_t first = sec.firstWall, oldEnd = first + sec.wallCount;
    int32_t newCount = 0;
    for (const Loop &l : loops) newCount += static_cast<int32_t>(l.size());
    const int32_t delta = newCount - sec.wallCount;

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
    for (int32_t t = 0; t < static_cast<int32_t>(map.sectors.size()); ++t)
        if (t != s && map.sectors[U(t)].firstWall >= oldEnd)
            map.sectors[U(t)].firstWall = I16(map.sectors[U(t)].firstWall + delta);
    if (delta > 0)
        map.walls.insert(map.walls.begin() + oldEnd, U(delta), WallRecord{});
    else if (delta < 0)
        map.walls.erase(map.walls.begin() + (oldEnd + delta), map.walls.begin() + oldEnd);

    int32_t at = first;
    for (const Loop &loop : loops) {
        const int32_t base = at, n = static_cast<int32_t>(loop.size());
        for (int32_t i = 0; i < n; ++i) {
            WallRecord wall = loop[U(i)];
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
    if (ValidSector(map, s)) ReplaceSectorWalls(map, s, {});
    std::erase_if(map.sprites, [s](const SpriteRecord &sp) { return sp.sector == s; });
    map.sectors.erase(map.sectors.begin() + s);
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
    if (p == a || p == b || !OnSegment(a.x, a.y, b.x, b.y, p.x, p.y)) return false;
    *t = (double(p.x) - a.x) * (double(b.x) - a.x) + (double(p.y) - a.y) * (double(b.y) - a.y);
    return true;
}

}  // namespace

std::vector<Point> WithMapPointsOnEdges(const Map &map, const std::vector<Point> &points)
{
    std::vector<Point> out;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point a = points[i], b = points[(i + 1) % points.size()];
        out.push_back(a);
        std::vector<std::pair<double, Point>> on;
        Box edge;
        edge.Add(a.x, a.y);
        edge.Add(b.x, b.y);
        for (const WallRecord &w : map.walls) {
            double t;
            Point p{w.x, w.y};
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
    for (Point p : points) near.Add(p.x, p.y);
    const std::vector<int32_t> owner = WallOwners(map);
    std::set<int32_t> hit;
    for (size_t w = 0; w < map.walls.size(); ++w) {
        const WallRecord &a = map.walls[w];
        if (owner[w] < 0 || !IsWall(map, a.nextPoint)) continue;
        const WallRecord &b = EndOf(map, a);
        Box wb;
        wb.Add(a.x, a.y);
        wb.Add(b.x, b.y);
        if (!wb.Meets(near)) continue;
        double t;
        for (Point p : points)
            if (InsideEdge(Point{a.x, a.y}, Point{b.x, b.y}, p, &t)) {
                hit.insert(owner[w]);
                break;
            }
    }
    for (int32_t s : hit) {
        std::vector<Loop> loops;
        if (!SectorLoops(map, s, &loops)) continue;
        bool changed = false;
        for (Loop &loop : loops) {
            Loop out;
            for (size_t i = 0; i < loop.size(); ++i) {
                const WallRecord &wa = loop[i], &wb = loop[(i + 1) % loop.size()];
                out.push_back(wa);
                std::vector<std::pair<double, Point>> on;
                for (Point p : points) {
                    double t;
                    if (InsideEdge(Point{wa.x, wa.y}, Point{wb.x, wb.y}, p, &t)) on.emplace_back(t, p);
                }
                std::sort(on.begin(), on.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
                for (size_t k = 0; k < on.size(); ++k) {
                    if (k > 0 && on[k].second == on[k - 1].second) continue;
                    WallRecord piece = wa;
                    piece.x = on[k].second.x;
                    piece.y = on[k].second.y;
                    out.push_back(piece);
                    changed = true;
                }
            }
            loop = std::move(out);
        }
        if (!changed) continue;
        ReplaceSectorWalls(map, s, loops);
        sectors->push_back(s);
    }
}

void Relink(Map &map, const std::vector<int32_t> &sectors)
{
    const std::vector<int32_t> owner = WallOwners(map);
    std::vector<int32_t> touched;
    for (int32_t s : sectors) {
        if (!ValidSector(map, s)) continue;
        const SectorRecord &sec = map.sectors[U(s)];
        for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w) touched.push_back(w);
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int32_t w : touched) {
        WallRecord &wall = map.walls[U(w)];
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
        auto it = std::lower_bound(candidates.begin(), candidates.end(), std::pair(Key(b.x, b.y), INT32_MIN));
        for (; it != candidates.end() && it->first == Key(b.x, b.y); ++it) {
            const int32_t q = it->second;
            const WallRecord &c = map.walls[U(q)];
            if (owner[U(q)] < 0 || owner[U(q)] == owner[U(w)] || !IsWall(map, c.nextPoint)) continue;
            const WallRecord &d = EndOf(map, c);
            if (d.x == a.x && d.y == a.y && (c.nextWall < 0 || c.nextWall == w)) return q;
        }
        return -1;
    };
    for (int32_t w : touched) {
        if (owner[U(w)] < 0 || !IsWall(map, map.walls[U(w)].nextPoint) || map.walls[U(w)].nextWall >= 0) continue;
        int32_t q = partner(w);
        if (q < 0) continue;
        map.walls[U(w)].nextWall = I16(q);
        map.walls[U(w)].nextSector = I16(owner[U(q)]);
        map.walls[U(q)].nextWall = I16(w);
        map.walls[U(q)].nextSector = I16(owner[U(w)]);
    }
}

LocalReport CheckSectors(const Map &map, const std::vector<int32_t> &sectorList)
{
    LocalReport result;
    Report r(&result);
    const int32_t sectorCount = static_cast<int32_t>(map.sectors.size());
    if (map.sectors.size() > KELVOR_MAX_SECTORS) r.Add("the sector table is full (%d sectors)", KELVOR_MAX_SECTORS);
    if (map.walls.size() > KELVOR_MAX_WALLS) r.Add("the wall table is full (%d walls)", KELVOR_MAX_WALLS);
    if (map.sprites.size() > KELVOR_MAX_SPRITES) r.Add("the sprite table is full (%d sprites)", KELVOR_MAX_SPRITES);
    if (map.startSector < 0 || map.startSector >= sectorCount)
        r.Add("the player start is in no sector (sector %d)", map.startSector);

    std::set<int32_t> sectors(sectorList.begin(), sectorList.end());
    if (sectors.empty()) return result;
    const std::vector<int32_t> owner = WallOwners(map);
    // Walls near the touched sectors (within the box around them all), and
    // each sector's box: what the crossing and overlap tests look at.
    Box all;
    for (int32_t s : sectors) {
        if (!ValidSector(map, s)) continue;
        const SectorRecord &sec = map.sectors[U(s)];
        for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w) all.Add(map.walls[U(w)].x, map.walls[U(w)].y);
    }
    std::vector<int32_t> near;
    std::vector<Box> sectorBox(map.sectors.size());
    for (int32_t q = 0; q < static_cast<int32_t>(map.walls.size()); ++q) {
        const WallRecord &c = map.walls[U(q)];
        if (owner[U(q)] >= 0) sectorBox[U(owner[U(q)])].Add(c.x, c.y);
        if (!IsWall(map, c.nextPoint)) continue;
        const WallRecord &d = EndOf(map, c);
        Box qb;
        qb.Add(c.x, c.y);
        qb.Add(d.x, d.y);
        if (all.Meets(qb)) near.push_back(q);
    }
    std::vector<uint8_t> overlapped(map.sectors.size(), 0);
    std::vector<Loop> loops;
    for (int32_t s : sectors) {
        if (s < 0 || s >= sectorCount) continue;
        const SectorRecord &sec = map.sectors[U(s)];
        if (!ValidSector(map, s)) {
            r.Add("sector %d: its walls are outside the wall table", s);
            continue;
        }
        if (!SectorLoops(map, s, &loops, nullptr)) {
            r.Add("sector %d: its walls do not form closed loops", s);
            continue;
        }
        Box box;
        for (size_t i = 0; i < loops.size(); ++i) {
            if (loops[i].size() < 3) r.Add("sector %d: a loop of fewer than 3 walls", s);
            __int128 area = LoopArea(loops[i]);
            if (i == 0 && area <= 0) r.Add("sector %d: its outer loop faces the wrong way", s);
            if (i > 0 && area >= 0) r.Add("sector %d: an inner loop faces the wrong way or lies outside", s);
            for (const WallRecord &w : loops[i]) box.Add(w.x, w.y);
        }
        for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w) {
            const WallRecord &a = map.walls[U(w)];
            const WallRecord &b = EndOf(map, a);
            if (a.x == b.x && a.y == b.y) r.Add("wall %d has no length", w);
            if (a.nextWall >= 0 || a.nextSector >= 0) {
                bool ok = IsWall(map, a.nextWall) && map.walls[U(a.nextWall)].nextWall == w &&
                          owner[U(a.nextWall)] == a.nextSector;
                if (ok) {
                    const WallRecord &c = map.walls[U(a.nextWall)];
                    ok = IsWall(map, c.nextPoint) && c.x == b.x && c.y == b.y && EndOf(map, c).x == a.x &&
                         EndOf(map, c).y == a.y;
                }
                if (!ok) r.Add("wall %d: its two-sided link is wrong", w);
            }
        }
        // Crossings with every wall near the sector; walls of other sectors
        // that start inside it; its inside within another sector.
        std::fill(overlapped.begin(), overlapped.end(), 0);
        for (int32_t q : near) {
            const WallRecord &c = map.walls[U(q)];
            const WallRecord &d = EndOf(map, c);
            Box qb;
            qb.Add(c.x, c.y);
            qb.Add(d.x, d.y);
            if (!box.Meets(qb)) continue;
            for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w) {
                if (w == q) continue;
                const WallRecord &a = map.walls[U(w)];
                const WallRecord &b = EndOf(map, a);
                if (kelvor::tools::SegmentsCross(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y)) {
                    r.Add("wall %d would cross wall %d", w, q);
                    break;
                }
            }
            const int32_t t = owner[U(q)];
            if (t < 0 || t == s || overlapped[U(t)] || !box.Holds(c.x, c.y)) continue;
            bool onBoundary = false;
            for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount && !onBoundary; ++w) {
                const WallRecord &a = map.walls[U(w)];
                onBoundary = OnSegment(a.x, a.y, EndOf(map, a).x, EndOf(map, a).y, c.x, c.y);
            }
            if (!onBoundary && InsideSector(map, s, c.x, c.y)) {
                overlapped[U(t)] = 1;
                r.Add("sector %d would overlap sector %d", s, t);
            }
        }
        double px, py;
        PointInside(loops[0], &px, &py);
        if (InsideSector(map, s, px, py)) {
            for (int32_t t = 0; t < sectorCount; ++t) {
                const Box &tb = sectorBox[U(t)];
                if (t == s || overlapped[U(t)] || !(px >= tb.minX && px <= tb.maxX && py >= tb.minY && py <= tb.maxY) ||
                    !InsideSector(map, t, px, py))
                    continue;
                overlapped[U(t)] = 1;
                r.Add("sector %d would overlap sector %d", s, t);
            }
        }
    }
    return result;
}

}  // namespace kelvor::edit::detail
