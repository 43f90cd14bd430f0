/*
 * Checks a map's records and reports each problem through a callback as a Problem record, which
 * Describe, KindName and ObjectOf turn into a line of text, a short name or the kind of object it
 * names. A Checker holds the map view, the callback and per-run state: the owning sector of each
 * wall and which sectors own their range (both filled by Claims), the loops of the sector last
 * examined, and which sectors were already reported as overlapped. Run checks the whole map in a
 * fixed order, and RunFor checks only the chosen sectors and their surroundings. Claims must run
 * before Orphans, Wall and Neighbourhood, because those read the wall owners it fills.
 */
#include "map_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <numeric>

#include "common/sector_contains.h"
#include "common/wall_loops.h"

namespace kelvor::tools {

namespace {

// Past this many segment pair tests the crossing test stops and says so: a
// hostile map of long walls spanning the whole plan would otherwise take
// quadratic time.
constexpr int64_t kMaxCrossingTests = 20'000'000;

using Int128 = __int128;

// Sign of the cross product (b - a) x (c - a): 1 left, -1 right, 0 collinear.
int Orientation(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy)
{
    // The differences of 32-bit coordinates need 33 bits and their products 66, so the cross
    // product is taken in 128 bits and stays exact. For example, a=(0,0), b=(2,0), c=(1,1) gives
    // 2*1 - 0*1 = 2, so the result is 1 and c lies left of a→b.
    Int128 v = Int128(int64_t{bx} - ax) * (int64_t{cy} - ay) - Int128(int64_t{by} - ay) * (int64_t{cx} - ax);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Holds the map and the callback by reference, so both must outlive it; in CheckMap and
// CheckSectors the Checker lives for a single statement.
class Checker {
public:
    Checker(const MapView &map, const std::function<void(const Problem &)> &found)
        : m_(map), found_(found), sectors_(static_cast<int32_t>(map.sectors.size())),
          walls_(static_cast<int32_t>(map.walls.size()))
    {
    }

    // The order of steps matters. Range reports bad ranges, then Claims fills owner_ and
    // ownRange_, which Orphans and Wall read. Loops is walked only for sectors with a range of
    // their own.
    void Run()
    {
        Header();
        for (int32_t s = 0; s < sectors_; ++s) Range(s);
        // In the whole-map check, every sector whose range overlaps an earlier one is reported.
        Claims([](int32_t) { return true; });
        Orphans();
        for (int32_t w = 0; w < walls_; ++w) Wall(w);
        for (int32_t s = 0; s < sectors_; ++s)
            if (ownRange_[U(s)]) Loops(s);
        Crossings();
        // Sprites still runs when Crossings stopped early at its test limit, because that return
        // leaves only Crossings.
        Sprites();
    }

    // The checks of CheckSectors, for the sorted, distinct sectors given.
    void RunFor(std::span<const int32_t> sectors)
    {
        // Header runs first, so capacity and start-sector problems are reported even for an empty
        // sector list.
        Header();
        if (sectors.empty()) return;
        // The binary search relies on the sorted, distinct list that CheckSectors builds.
        auto touched = [&sectors](int32_t s) { return std::binary_search(sectors.begin(), sectors.end(), s); };
        // Claims covers the whole map so that every wall's owner is right, but shared walls are
        // reported only for the given sectors.
        Claims(touched);
        // The nearby walls are gathered once for all the given sectors and then filtered again per
        // sector in Neighbourhood.
        std::vector<int32_t> near = WallsNear(sectors);
        // This is a box per owning sector, used to reject the point-in-sector test cheaply. A
        // sector owning no wall keeps the default box with min above max, so Holds is false for
        // every point.
        std::vector<Box> sectorBox(U(sectors_));
        for (int32_t q = 0; q < walls_; ++q)
            if (owner_[U(q)] >= 0) sectorBox[U(owner_[U(q)])].Add(Wall_(q).x, Wall_(q).y);
        for (int32_t s : sectors) {
            // Indexes outside the sector table are skipped here.
            if (s < 0 || s >= sectors_) continue;
            Range(s);
            const SectorRecord &sec = Sector(s);
            // A range outside the table has already been reported by Range, and its walls cannot
            // be indexed.
            if (!common::WallRangeInTable(sec, U(walls_))) continue;
            for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w) Wall(w);
            // Neighbourhood runs only when every loop closes, since it reads loops_[0], just found
            // by Loops, as the outer loop.
            if (Loops(s)) Neighbourhood(s, near, sectorBox);
        }
    }

private:
    void Add(ProblemKind kind, int64_t a = 0, int64_t b = 0, int64_t c = 0)
    {
        found_(Problem{kind, static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c)});
    }
    static size_t U(int32_t i) { return static_cast<size_t>(i); }
    const WallRecord &Wall_(int32_t w) const { return m_.walls[U(w)]; }
    const SectorRecord &Sector(int32_t s) const { return m_.sectors[U(s)]; }
    // Takes int64_t so that any link field can be range-tested before it is used as an index.
    bool IsWall(int64_t w) const { return w >= 0 && w < walls_; }

    void Header()
    {
        if (sectors_ > KELVOR_MAX_SECTORS) Add(ProblemKind::TooManySectors, sectors_, KELVOR_MAX_SECTORS);
        if (walls_ > KELVOR_MAX_WALLS) Add(ProblemKind::TooManyWalls, walls_, KELVOR_MAX_WALLS);
        const int64_t sprites = static_cast<int64_t>(m_.sprites.size());
        if (sprites > KELVOR_MAX_SPRITES) Add(ProblemKind::TooManySprites, sprites, KELVOR_MAX_SPRITES);
        // startSector is signed, so a negative value is possible and is reported like one past the
        // end.
        if (m_.startSector < 0 || m_.startSector >= sectors_) Add(ProblemKind::StartSector, m_.startSector);
    }

    // Both problems can be reported for one sector. For example, firstWall 10 with wallCount 2 in
    // an 11-wall table gives FewWalls (2 < 3) and WallRange (12 > 11).
    void Range(int32_t s)
    {
        const SectorRecord &sec = Sector(s);
        if (sec.wallCount < 3) Add(ProblemKind::FewWalls, s, sec.wallCount);
        if (sec.firstWall < 0 || sec.wallCount < 0 || sec.firstWall + sec.wallCount > walls_)
            Add(ProblemKind::WallRange, s, sec.firstWall, sec.wallCount);
    }

    // Who owns each wall. Sectors whose ranges overlap an earlier range are
    // reported (those `report` accepts) and own only the walls past it.
    template <typename Report>
    void Claims(Report &&report)
    {
        // The callback receives the sector, the first wall it shares and the earlier sector owning
        // it, which become SharedWalls' a, b and c.
        common::ClaimWallsInRangeOrder(m_.sectors, U(walls_), &owner_, &ownRange_,
                                       [&](int32_t s, int32_t first, int32_t by) {
                                           if (report(s)) Add(ProblemKind::SharedWalls, s, first, by);
                                       });
    }

    // Reports each maximal run of unowned walls once. For example, owners [0,-1,-1,0,-1] give the
    // runs 1 to 2 and 4 to 4, so a large unclaimed block is a single problem.
    void Orphans()
    {
        for (int32_t w = 0; w < walls_;) {
            if (owner_[U(w)] >= 0) {
                ++w;
                continue;
            }
            int32_t run = w;
            while (w < walls_ && owner_[U(w)] < 0) ++w;
            Add(ProblemKind::OrphanWalls, run, w - 1);
        }
    }

    // Each link is used as an index only after its range test passes, so a bad nextPoint or
    // nextWall never reads outside the wall table.
    void Wall(int32_t w)
    {
        const WallRecord &wall = Wall_(w);
        int32_t s = owner_[U(w)];
        if (!IsWall(wall.nextPoint)) {
            Add(ProblemKind::NextPointRange, w, wall.nextPoint);
        } else {
            // An unowned wall (negative owner) skips the same-sector test, because Orphans already
            // reports it.
            if (s >= 0 && owner_[U(wall.nextPoint)] != s) Add(ProblemKind::NextPointSector, w, wall.nextPoint);
            const WallRecord &end = Wall_(wall.nextPoint);
            if (end.x == wall.x && end.y == wall.y) Add(ProblemKind::ZeroLength, w);
        }
        if (wall.nextSector < -1 || wall.nextSector >= sectors_) Add(ProblemKind::NextSectorRange, w, wall.nextSector);
        if (wall.nextWall < -1 || wall.nextWall >= walls_) {
            Add(ProblemKind::NextWallRange, w, wall.nextWall);
        } else if ((wall.nextWall < 0) != (wall.nextSector < 0)) {
            Add(ProblemKind::LinkDisagrees, w, wall.nextWall, wall.nextSector);
        } else if (wall.nextWall >= 0) {
            const WallRecord &other = Wall_(wall.nextWall);
            if (other.nextWall != w) Add(ProblemKind::LinkNotBack, w, wall.nextWall);
            // The linked wall must be owned by the sector this wall names as its next sector.
            if (owner_[U(wall.nextWall)] != wall.nextSector)
                Add(ProblemKind::LinkWrongSector, w, wall.nextWall, wall.nextSector);
            // The reverse wall must run from this wall's end back to its start. For example, a
            // wall (0,0)→(64,0) must pair with a wall starting at (64,0) whose next point is
            // (0,0).
            if (IsWall(wall.nextPoint) && IsWall(other.nextPoint)) {
                const WallRecord &end = Wall_(wall.nextPoint);
                const WallRecord &otherEnd = Wall_(other.nextPoint);
                if (other.x != end.x || other.y != end.y || otherEnd.x != wall.x || otherEnd.y != wall.y)
                    Add(ProblemKind::LinkPoints, w, wall.nextWall);
            }
        }
    }

    // The loops of a sector whose range lies in the table: each must close,
    // the first face inward and the others outward. True when every loop
    // closes.
    bool Loops(int32_t s)
    {
        // Find replaces loops_ with this sector's loops. Neighbourhood reads loops_[0] afterwards,
        // so Loops must not run for another sector in between.
        loops_.Find(Sector(s), m_.walls);
        for (size_t i = 0; i < loops_.size(); ++i) {
            const std::span<const int32_t> loop = loops_[i];
            if (!loops_.closed(i)) {
                Add(ProblemKind::OpenLoop, s, loop[0]);
                continue;
            }
            // The sign of the doubled area gives the facing: the first loop must be positive and
            // every later loop negative. A zero area counts as wrong for either.
            const Int128 area = common::TwiceLoopArea(m_.walls, loop);
            if (i == 0 && area <= 0)
                Add(ProblemKind::OuterLoopFacing, s, loop[0]);
            else if (i > 0 && area >= 0)
                Add(ProblemKind::InnerLoopFacing, s, loop[0]);
        }
        return loops_.AllClosed();
    }

    // Walls of the map (with their end in the table) within the box around
    // the given sectors' walls.
    std::vector<int32_t> WallsNear(std::span<const int32_t> sectors) const
    {
        // One box around all the given sectors' walls. Walls without a valid next point are left
        // out of the result because they have no segment.
        Box all;
        for (int32_t s : sectors) {
            if (s < 0 || s >= sectors_ || !common::WallRangeInTable(Sector(s), U(walls_))) continue;
            const SectorRecord &sec = Sector(s);
            for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w) all.Add(Wall_(w).x, Wall_(w).y);
        }
        std::vector<int32_t> near;
        for (int32_t q = 0; q < walls_; ++q) {
            const WallRecord &c = Wall_(q);
            if (!IsWall(c.nextPoint)) continue;
            if (all.Meets(WallBox(q))) near.push_back(q);
        }
        return near;
    }

    // The caller must make sure the wall's nextPoint is a valid wall index.
    Box WallBox(int32_t w) const
    {
        Box box;
        box.Add(Wall_(w).x, Wall_(w).y);
        box.Add(Wall_(Wall_(w).nextPoint).x, Wall_(Wall_(w).nextPoint).y);
        return box;
    }

    // The range test comes first, so SectorContains never walks walls past the table.
    bool Inside(int32_t s, double x, double y) const
    {
        return common::WallRangeInTable(Sector(s), U(walls_)) &&
               common::SectorContains(Sector(s), m_.walls.data(), m_.walls.size(), x, y);
    }

    // Crossings of the walls of sector s (whose loops close, in loops_) with
    // the walls near it, and the sectors it overlaps: a wall of another
    // sector starting inside it (not on its walls), or a point just inside
    // its outer loop lying inside another sector.
    void Neighbourhood(int32_t s, const std::vector<int32_t> &near, const std::vector<Box> &sectorBox)
    {
        const SectorRecord &sec = Sector(s);
        const int32_t first = sec.firstWall, end = first + sec.wallCount;
        Box box;
        for (int32_t w = first; w < end; ++w) box.Add(Wall_(w).x, Wall_(w).y);
        // The flags are reset for each examined sector, so each other sector is reported as
        // overlapped at most once per checked sector.
        overlapped_.assign(U(sectors_), 0);
        for (int32_t q : near) {
            const WallRecord &c = Wall_(q);
            const WallRecord &d = Wall_(c.nextPoint);
            // A cheap box rejection comes before the per-wall segment tests.
            if (!box.Meets(WallBox(q))) continue;
            for (int32_t w = first; w < end; ++w) {
                if (w == q) continue;
                const WallRecord &a = Wall_(w);
                const WallRecord &b = Wall_(a.nextPoint);
                // The break reports at most one crossing per nearby wall for this sector.
                if (SegmentsCross(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y)) {
                    Add(ProblemKind::WallsCross, w, q);
                    break;
                }
            }
            const int32_t t = owner_[U(q)];
            // Only walls of other owned sectors that are not yet reported, and whose start lies in
            // s's box, go on to the overlap test.
            if (t < 0 || t == s || overlapped_[U(t)] || !box.Holds(c.x, c.y)) continue;
            bool onBoundary = false;
            for (int32_t w = first; w < end && !onBoundary; ++w) {
                const WallRecord &a = Wall_(w);
                const WallRecord &b = Wall_(a.nextPoint);
                // A start point on s's boundary does not count as inside, so neighbours sharing a
                // wall or a vertex are not reported as overlapping.
                onBoundary = PointOnSegment(a.x, a.y, b.x, b.y, c.x, c.y);
            }
            if (!onBoundary && Inside(s, c.x, c.y)) {
                overlapped_[U(t)] = 1;
                Add(ProblemKind::SectorsOverlap, s, t);
            }
        }
        // The second test finds a sector lying wholly inside another, where no wall of either
        // starts inside the other: a point just inside s's outer loop is tested against every
        // other sector.
        std::vector<WallRecord> outer;
        for (int32_t w : loops_[0]) outer.push_back(Wall_(w));
        double px, py;
        common::PointInsideLoop(outer, &px, &py);
        // When that point is not inside s, for instance because it falls in an inner loop's hole,
        // the test is skipped.
        if (!Inside(s, px, py)) return;
        for (int32_t t = 0; t < sectors_; ++t) {
            // The box test rejects most sectors before the costlier SectorContains.
            if (t == s || overlapped_[U(t)] || !sectorBox[U(t)].Holds(px, py) || !Inside(t, px, py)) continue;
            overlapped_[U(t)] = 1;
            Add(ProblemKind::SectorsOverlap, s, t);
        }
    }

    // Walls whose insides cross (touching at ends and running along each
    // other do not count): a sweep over x, pairs reported as found.
    void Crossings()
    {
        // Bounds are precomputed so the sweep compares only integers.
        struct Segment {
            int32_t x1, y1, x2, y2;
            int32_t minX, maxX, minY, maxY;
            int32_t wall;
        };
        std::vector<Segment> segs;
        segs.reserve(U(walls_));
        for (int32_t w = 0; w < walls_; ++w) {
            const WallRecord &a = Wall_(w);
            if (!IsWall(a.nextPoint)) continue;
            const WallRecord &b = Wall_(a.nextPoint);
            // Zero-length walls are left out here; Wall reports them as ZeroLength.
            if (a.x == b.x && a.y == b.y) continue;
            segs.push_back({a.x, a.y, b.x, b.y, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y),
                            std::max(a.y, b.y), w});
        }
        // Sorted by left edge, with ties broken by wall number, so the reports come in the same
        // order every run.
        std::sort(segs.begin(), segs.end(), [](const Segment &a, const Segment &b) {
            return a.minX != b.minX ? a.minX < b.minX : a.wall < b.wall;
        });
        std::vector<uint32_t> active;  // indexes into segs whose maxX reaches the sweep line
        int64_t tests = 0;
        // Each wall is named in at most one reported crossing unless it is
        // the other's first: every crossing wall is reported, and the report
        // stays linear in the map however many pairs cross.
        std::vector<uint8_t> crossing(U(walls_), 0);
        for (size_t i = 0; i < segs.size(); ++i) {
            const Segment &s = segs[i];
            // active is compacted in place. A segment ending left of s.minX can meet neither s nor
            // any later segment, because later segments start no further left.
            size_t keep = 0;
            for (uint32_t j : active) {
                const Segment &t = segs[j];
                if (t.maxX < s.minX) continue;
                active[keep++] = j;
                // Only pairs overlapping in x count toward the limit. On stopping, the segments
                // not yet swept are reported: 100 segments stopped at i=40 gives 60.
                if (++tests > kMaxCrossingTests) {
                    Add(ProblemKind::CrossingsUnchecked, static_cast<int64_t>(segs.size() - i));
                    return;
                }
                if (t.maxY < s.minY || t.minY > s.maxY) continue;
                // A pair is skipped only when both walls already appear in a report. Each report
                // therefore names at least one new wall, so there are never more reports than
                // walls.
                if (!Cross(s, t) || (crossing[U(s.wall)] && crossing[U(t.wall)])) continue;
                crossing[U(s.wall)] = crossing[U(t.wall)] = 1;
                // The lower wall number comes first, so each pair has one fixed form.
                Add(ProblemKind::WallsCross, std::min(s.wall, t.wall), std::max(s.wall, t.wall));
            }
            active.resize(keep);
            active.push_back(static_cast<uint32_t>(i));
        }
    }

    // A template because Segment is local to Crossings.
    template <class Segment> static bool Cross(const Segment &s, const Segment &t)
    {
        return SegmentsCross(s.x1, s.y1, s.x2, s.y2, t.x1, t.y1, t.x2, t.y2);
    }

    void Sprites()
    {
        for (size_t i = 0; i < m_.sprites.size(); ++i) {
            int16_t s = m_.sprites[i].sector;
            // The sector field is signed, so negative sectors are reported too.
            if (s < 0 || s >= sectors_) Add(ProblemKind::SpriteSector, static_cast<int64_t>(i), s);
        }
    }

    const MapView &m_;
    const std::function<void(const Problem &)> &found_;
    const int32_t sectors_;
    const int32_t walls_;
    // The owning sector of each wall, negative when no sector owns it; filled by Claims.
    std::vector<int32_t> owner_;
    std::vector<uint8_t> ownRange_;  // sectors with a wall range of their own
    // The loops of the sector last passed to Loops.
    common::SectorLoops loops_;
    // A per-sector flag marking sectors already reported as overlapping the sector Neighbourhood
    // is examining.
    std::vector<uint8_t> overlapped_;
};

// The attribute lets the compiler check the arguments against the format string.
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    // Text longer than the 256-byte buffer is cut short, and vsnprintf still ends it with a null.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

}  // namespace

// Each segment's ends must lie strictly on opposite sides of the other segment's line, so any zero
// orientation (touching or collinear) gives false. For example, (0,0)-(2,2) and (0,2)-(2,0) give
// o1=1, o2=-1, o3=-1, o4=1, so they cross.
bool SegmentsCross(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4)
{
    int o1 = Orientation(x1, y1, x2, y2, x3, y3);
    int o2 = Orientation(x1, y1, x2, y2, x4, y4);
    int o3 = Orientation(x3, y3, x4, y4, x1, y1);
    int o4 = Orientation(x3, y3, x4, y4, x2, y2);
    return o1 * o2 < 0 && o3 * o4 < 0;
}

bool PointOnSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py)
{
    // The point must be collinear first, and then within the segment's bounding box, ends
    // included.
    if (Orientation(x1, y1, x2, y2, px, py) != 0) return false;
    return px >= std::min(x1, x2) && px <= std::max(x1, x2) && py >= std::min(y1, y2) && py <= std::max(y1, y2);
}

ProblemObject ObjectOf(const Problem &p)
{
    // Map-level kinds name no object index, and Count is grouped with them. Every kind not listed
    // falls to Wall.
    switch (p.kind) {
    case ProblemKind::TooManySectors:
    case ProblemKind::TooManyWalls:
    case ProblemKind::TooManySprites:
    case ProblemKind::StartSector:
    case ProblemKind::CrossingsUnchecked:
    case ProblemKind::Count: return ProblemObject::Map;
    case ProblemKind::FewWalls:
    case ProblemKind::WallRange:
    case ProblemKind::SharedWalls:
    case ProblemKind::OpenLoop:
    case ProblemKind::OuterLoopFacing:
    case ProblemKind::InnerLoopFacing: return ProblemObject::Sector;
    case ProblemKind::SpriteSector: return ProblemObject::Sprite;
    case ProblemKind::SectorsOverlap: return ProblemObject::Sector;
    default: return ProblemObject::Wall;
    }
}

std::string Describe(const Problem &p)
{
    switch (p.kind) {
    case ProblemKind::TooManySectors: return Format("%d sectors: more than %d", p.a, p.b);
    case ProblemKind::TooManyWalls: return Format("%d walls: more than %d", p.a, p.b);
    case ProblemKind::TooManySprites: return Format("%d sprites: more than %d", p.a, p.b);
    case ProblemKind::StartSector: return Format("start sector %d is not a sector of the map", p.a);
    case ProblemKind::FewWalls: return Format("sector %d: %d walls, fewer than 3", p.a, p.b);
    case ProblemKind::WallRange:
        // The last wall is b + c - 1. For example, first wall 10 and count 5 read as "walls 10 to
        // 14".
        return Format("sector %d: walls %d to %d are outside the wall table", p.a, p.b, p.b + p.c - 1);
    case ProblemKind::SharedWalls:
        return Format("sector %d: its walls from wall %d on also belong to sector %d", p.a, p.b, p.c);
    case ProblemKind::OrphanWalls:
        // A one-wall run gets the singular form.
        return p.a == p.b ? Format("wall %d belongs to no sector", p.a)
                          : Format("walls %d to %d belong to no sector", p.a, p.b);
    case ProblemKind::NextPointRange: return Format("wall %d: next point %d is outside the wall table", p.a, p.b);
    case ProblemKind::NextPointSector: return Format("wall %d: next point %d belongs to another sector", p.a, p.b);
    case ProblemKind::NextSectorRange:
        return Format("wall %d: next sector %d is outside the sector table", p.a, p.b);
    case ProblemKind::NextWallRange: return Format("wall %d: next wall %d is outside the wall table", p.a, p.b);
    case ProblemKind::LinkDisagrees:
        return Format("wall %d: next wall %d and next sector %d disagree", p.a, p.b, p.c);
    case ProblemKind::LinkNotBack: return Format("wall %d: its next wall %d does not lead back", p.a, p.b);
    case ProblemKind::LinkWrongSector:
        return Format("wall %d: next wall %d is not in next sector %d", p.a, p.b, p.c);
    case ProblemKind::LinkPoints:
        return Format("wall %d: next wall %d does not run between the same points the other way", p.a, p.b);
    case ProblemKind::OpenLoop: return Format("sector %d: the wall loop from wall %d does not close", p.a, p.b);
    case ProblemKind::OuterLoopFacing:
        return Format("sector %d: the outer loop from wall %d faces the wrong way", p.a, p.b);
    case ProblemKind::InnerLoopFacing:
        return Format("sector %d: the inner loop from wall %d faces the wrong way", p.a, p.b);
    case ProblemKind::ZeroLength: return Format("wall %d: has no length (its end is its start)", p.a);
    case ProblemKind::WallsCross: return Format("wall %d: crosses wall %d", p.a, p.b);
    case ProblemKind::SpriteSector: return Format("sprite %d: sector %d is not a sector of the map", p.a, p.b);
    case ProblemKind::CrossingsUnchecked:
        return Format("crossing walls: too many walls overlap; %d walls were not checked", p.a);
    case ProblemKind::SectorsOverlap: return Format("sector %d: overlaps sector %d", p.a, p.b);
    case ProblemKind::Count: break;
    }
    return "unknown problem";
}

const char *KindName(ProblemKind kind)
{
    static const char *const names[] = {
        "too many sectors", "too many walls", "too many sprites", "start sector", "fewer than 3 walls",
        "wall range outside", "walls shared by sectors", "walls of no sector", "next point outside",
        "next point in another sector", "next sector outside", "next wall outside", "link disagrees",
        "link does not lead back", "link to the wrong sector", "link between other points", "open loop",
        "outer loop facing", "inner loop facing", "wall of no length", "crossing walls", "sprite sector",
        "crossings not checked", "overlapping sectors",
    };
    // This checks only that there is one name per kind; the names must also follow the enum's
    // order.
    static_assert(sizeof names / sizeof names[0] == static_cast<size_t>(ProblemKind::Count));
    // Out-of-range kinds get a fixed name instead of reading past the table.
    if (kind >= ProblemKind::Count) return "unknown";
    return names[static_cast<size_t>(kind)];
}

void CheckMap(const MapView &map, const std::function<void(const Problem &)> &found)
{
    Checker(map, found).Run();
}

std::vector<Problem> CheckMap(const MapView &map)
{
    std::vector<Problem> all;
    CheckMap(map, [&all](const Problem &p) { all.push_back(p); });
    return all;
}

std::vector<Problem> CheckSectors(const MapView &map, std::span<const int32_t> sectors)
{
    // Sorted and made distinct for RunFor's binary search and its "each once" rule. For example,
    // {5,2,5} becomes {2,5}.
    std::vector<int32_t> sorted(sectors.begin(), sectors.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<Problem> all;
    // A named std::function, because Checker keeps a reference to it for its whole life.
    const std::function<void(const Problem &)> found = [&all](const Problem &p) { all.push_back(p); };
    Checker(map, found).RunFor(sorted);
    return all;
}

}  // namespace kelvor::tools
