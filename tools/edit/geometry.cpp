// Snapping to the grid, the sector under a point, and picking.
#include <cstdlib>
#include <limits>

#include "edit_map.h"
#include "topology.h"

namespace kelvor::edit {

namespace {

size_t U(int64_t i) { return static_cast<size_t>(i); }

// The engine's point-in-sector rule (32-bit wrapping arithmetic): whether
// (x, y) is inside sector s.
bool EngineInside(const Map &map, int32_t s, int32_t x, int32_t y)
{
    // An invalid sector is never inside, and the check comes before its wall range is read.
    if (!detail::ValidSector(map, s)) return false;
    const SectorRecord &sec = map.sectors[U(s)];
    uint32_t c = 0;
    for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w) {
        const WallRecord &a = map.walls[U(w)];
        // A wall whose nextPoint is out of range has no edge, so it is skipped instead of indexing
        // past the walls.
        if (a.nextPoint < 0 || U(a.nextPoint) >= map.walls.size()) continue;
        const WallRecord &b = map.walls[U(a.nextPoint)];
        uint32_t dy1 = uint32_t(a.y) - uint32_t(y), dy2 = uint32_t(b.y) - uint32_t(y);
        // The sign bit of dy1 ^ dy2 is set only when a and b lie on opposite sides of the
        // horizontal line through y. A point exactly at y counts on the non-negative side, so an
        // edge touching that line at one end is counted once, not twice.
        if (static_cast<int32_t>(dy1 ^ dy2) >= 0) continue;
        uint32_t dx1 = uint32_t(a.x) - uint32_t(x), dx2 = uint32_t(b.x) - uint32_t(x);
        // When both ends lie on one side in x, c takes dx1's sign bit, which is set only when the
        // edge lies left of the point. Otherwise the sign of the cross product decides which side
        // the crossing is on; XOR with dy2 makes it mean the same for edges going up or down.
        if (static_cast<int32_t>(dx1 ^ dx2) >= 0)
            c ^= dx1;
        else
            c ^= (dx1 * dy2 - dx2 * dy1) ^ dy2;
    }
    // Each crossing to the left flips c's sign bit, so an odd number of crossings leaves it set,
    // which means inside.
    return static_cast<int32_t>(c) < 0;
}

int64_t Square(int64_t v) { return v * v; }

// Squared distance from p to the segment a-b, in doubles.
double SegmentDistance2(Point p, const WallRecord &a, const WallRecord &b)
{
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double len2 = dx * dx + dy * dy;
    // t is p's projection onto a-b as a fraction of its length, clamped to 0..1 so that the
    // nearest point stays on the segment. A zero-length wall gives t = 0, which is the distance to
    // a.
    double t = len2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

// kinds is a bit mask in which bit k stands for the Kind with value k.
bool Wants(unsigned kinds, Kind k) { return (kinds >> static_cast<unsigned>(k)) & 1u; }

}  // namespace

int32_t Snap(int32_t v, int32_t step)
{
    // A step that is not a power of two from 2 to 2^24 leaves v unchanged: 0, 1 and 48 all do
    // nothing.
    if (step <= 1 || step > (1 << 24) || (step & (step - 1)) != 0) return v;
    int64_t half = step / 2;
    // Rounds to the nearest multiple, with halves going away from zero, symmetrically about zero.
    // With step 16: 8 gives 16, -8 gives -16, and 7 gives 0.
    int64_t r = v >= 0 ? (int64_t{v} + half) / step * step : -((-int64_t{v} + half) / step * step);
    // Rounding near the int32 limits can pass them, so the result steps back one multiple and
    // stays representable.
    if (r > std::numeric_limits<int32_t>::max()) r -= step;
    if (r < std::numeric_limits<int32_t>::min()) r += step;
    return static_cast<int32_t>(r);
}

Point Snap(Point p, int32_t step) { return Point{Snap(p.x, step), Snap(p.y, step)}; }

int32_t SectorAt(const Map &map, Point p)
{
    // Sectors are tried from the highest index down, so where sectors overlap the higher-numbered
    // one wins.
    for (int32_t s = static_cast<int32_t>(map.sectors.size()) - 1; s >= 0; --s)
        if (EngineInside(map, s, p.x, p.y)) return s;
    return -1;
}

bool FindSplitLine(const Map &map, const std::vector<Point> &line, SplitLine *split)
{
    // A split line needs at least two points and distinct ends.
    if (line.size() < 2 || line.front() == line.back()) return false;
    // The midpoint of the line's first segment must lie inside the sector. This rules out a line
    // that joins two of its points but runs outside it.
    const double midX = (double(line[0].x) + line[1].x) / 2, midY = (double(line[0].y) + line[1].y) / 2;
    for (int32_t s = static_cast<int32_t>(map.sectors.size()) - 1; s >= 0; --s) {
        if (!detail::ValidSector(map, s)) continue;
        const SectorRecord &sector = map.sectors[U(s)];
        SplitLine found{s, -1, -1};
        // Scanning backward lets later assignments overwrite earlier ones, so if a point occurs
        // twice in the sector, the lowest-numbered wall there is kept.
        for (int32_t w = sector.firstWall + sector.wallCount - 1; w >= sector.firstWall; --w) {
            const Point p{map.walls[U(w)].x, map.walls[U(w)].y};
            if (p == line.front()) found.wallA = w;
            if (p == line.back()) found.wallB = w;
        }
        if (found.wallA < 0 || found.wallB < 0 || !detail::InsideSector(map, s, midX, midY)) continue;
        // split may be null when the caller only asks whether a split line exists.
        if (split) *split = found;
        return true;
    }
    return false;
}

Ref Pick(const Map &map, Point p, int32_t radius, unsigned kinds)
{
    // The radius is squared in 64 bits, so distance comparisons stay exact integers without
    // overflow.
    const int64_t r2 = Square(radius);
    // The lowest-numbered of the nearest records within the radius, or -1.
    auto nearest = [&p, r2](const auto &records) {
        // best starts one beyond r2, so a record exactly at the radius still counts. The strict <
        // keeps the lowest index among equal distances.
        int64_t best = r2 + 1;
        int32_t pick = -1;
        for (size_t i = 0; i < records.size(); ++i) {
            int64_t d = Square(int64_t{records[i].x} - p.x) + Square(int64_t{records[i].y} - p.y);
            if (d < best) best = d, pick = static_cast<int32_t>(i);
        }
        return pick;
    };
    // Kinds are tried in the fixed order points, sprites, walls, sectors. The first kind with any
    // hit wins, even when a later kind is nearer.
    if (Wants(kinds, Kind::Point))
        if (int32_t w = nearest(map.walls); w >= 0) return Ref{Kind::Point, w};
    if (Wants(kinds, Kind::Sprite))
        if (int32_t i = nearest(map.sprites); i >= 0) return Ref{Kind::Sprite, i};
    if (Wants(kinds, Kind::Wall)) {
        // The extra 0.5 admits a wall exactly at the radius.
        double best = double(r2) + 0.5;
        int32_t pick = -1;
        bool pickFront = false;
        for (size_t w = 0; w < map.walls.size(); ++w) {
            const WallRecord &a = map.walls[w];
            if (a.nextPoint < 0 || U(a.nextPoint) >= map.walls.size()) continue;
            const WallRecord &b = map.walls[U(a.nextPoint)];
            double d = SegmentDistance2(p, a, b);
            // Of two walls on one line (a two-sided wall), the one whose
            // front side holds p: the side of the sector being pointed into.
            bool front = (double(a.x) - p.x) * (double(b.y) - p.y) >= (double(b.x) - p.x) * (double(a.y) - p.y);
            // On a tie in distance, a front-side wall replaces a back-side one found earlier;
            // otherwise the lowest index is kept.
            if (d < best || (d == best && front && !pickFront)) best = d, pick = static_cast<int32_t>(w), pickFront = front;
        }
        if (pick >= 0) return Ref{Kind::Wall, pick};
    }
    if (Wants(kinds, Kind::Sector)) {
        int32_t s = SectorAt(map, p);
        if (s >= 0) return Ref{Kind::Sector, s};
    }
    return Ref{};
}

}  // namespace kelvor::edit
