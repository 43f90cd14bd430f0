#include "map_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <numeric>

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
    Int128 v = Int128(int64_t{bx} - ax) * (int64_t{cy} - ay) - Int128(int64_t{by} - ay) * (int64_t{cx} - ax);
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Twice the signed area of a loop; positive when, with y growing downward,
// the loop runs clockwise on the screen (its inside on the walls' front side).
Int128 LoopArea(std::span<const WallRecord> walls, const std::vector<int32_t> &loop)
{
    Int128 area = 0;
    for (int32_t w : loop) {
        const WallRecord &a = walls[static_cast<size_t>(w)];
        const WallRecord &b = walls[static_cast<size_t>(a.nextPoint)];
        area += Int128(a.x) * b.y - Int128(b.x) * a.y;
    }
    return area;
}

class Checker {
public:
    Checker(const MapView &map, const std::function<void(const Problem &)> &found)
        : m_(map), found_(found), sectors_(static_cast<int32_t>(map.sectors.size())),
          walls_(static_cast<int32_t>(map.walls.size()))
    {
    }

    void Run()
    {
        Header();
        Sectors();
        Walls();
        Loops();
        Crossings();
        Sprites();
    }

private:
    void Add(ProblemKind kind, int64_t a = 0, int64_t b = 0, int64_t c = 0)
    {
        found_(Problem{kind, static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c)});
    }
    static size_t U(int32_t i) { return static_cast<size_t>(i); }
    const WallRecord &Wall(int32_t w) const { return m_.walls[static_cast<size_t>(w)]; }
    bool IsWall(int64_t w) const { return w >= 0 && w < walls_; }

    void Header()
    {
        if (sectors_ > KELVOR_MAX_SECTORS) Add(ProblemKind::TooManySectors, sectors_, KELVOR_MAX_SECTORS);
        if (walls_ > KELVOR_MAX_WALLS) Add(ProblemKind::TooManyWalls, walls_, KELVOR_MAX_WALLS);
        const int64_t sprites = static_cast<int64_t>(m_.sprites.size());
        if (sprites > KELVOR_MAX_SPRITES) Add(ProblemKind::TooManySprites, sprites, KELVOR_MAX_SPRITES);
        if (m_.startSector < 0 || m_.startSector >= sectors_) Add(ProblemKind::StartSector, m_.startSector);
    }

    // Wall ranges and who owns each wall. Sectors whose ranges overlap an
    // earlier range are reported once each and own only the walls past it.
    void Sectors()
    {
        owner_.assign(static_cast<size_t>(walls_), -1);
        sound_.assign(static_cast<size_t>(sectors_), 0);
        std::vector<int32_t> order;
        for (int32_t s = 0; s < sectors_; ++s) {
            const SectorRecord &sec = m_.sectors[static_cast<size_t>(s)];
            if (sec.wallCount < 3) Add(ProblemKind::FewWalls, s, sec.wallCount);
            if (sec.firstWall < 0 || sec.wallCount < 0 || sec.firstWall + sec.wallCount > walls_) {
                Add(ProblemKind::WallRange, s, sec.firstWall, sec.wallCount);
                continue;
            }
            if (sec.wallCount > 0) order.push_back(s);
        }
        auto first = [this](int32_t s) { return int32_t{m_.sectors[static_cast<size_t>(s)].firstWall}; };
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return first(a) < first(b); });
        int32_t reach = 0;  // end of the walls claimed so far
        int32_t reachOwner = -1;
        for (int32_t s : order) {
            const SectorRecord &sec = m_.sectors[static_cast<size_t>(s)];
            int32_t end = sec.firstWall + sec.wallCount;
            if (sec.firstWall < reach) {
                Add(ProblemKind::SharedWalls, s, sec.firstWall, reachOwner);
            } else {
                sound_[static_cast<size_t>(s)] = 1;
            }
            for (int32_t w = std::max<int32_t>(sec.firstWall, reach); w < end; ++w) owner_[static_cast<size_t>(w)] = s;
            if (end > reach) {
                reach = end;
                reachOwner = s;
            }
        }
        for (int32_t w = 0; w < walls_;) {
            if (owner_[static_cast<size_t>(w)] >= 0) {
                ++w;
                continue;
            }
            int32_t run = w;
            while (w < walls_ && owner_[static_cast<size_t>(w)] < 0) ++w;
            Add(ProblemKind::OrphanWalls, run, w - 1);
        }
    }

    void Walls()
    {
        for (int32_t w = 0; w < walls_; ++w) {
            const WallRecord &wall = Wall(w);
            int32_t s = owner_[static_cast<size_t>(w)];
            if (!IsWall(wall.nextPoint)) {
                Add(ProblemKind::NextPointRange, w, wall.nextPoint);
            } else {
                if (s >= 0 && owner_[static_cast<size_t>(wall.nextPoint)] != s)
                    Add(ProblemKind::NextPointSector, w, wall.nextPoint);
                const WallRecord &end = Wall(wall.nextPoint);
                if (end.x == wall.x && end.y == wall.y) Add(ProblemKind::ZeroLength, w);
            }
            if (wall.nextSector < -1 || wall.nextSector >= sectors_)
                Add(ProblemKind::NextSectorRange, w, wall.nextSector);
            if (wall.nextWall < -1 || wall.nextWall >= walls_) {
                Add(ProblemKind::NextWallRange, w, wall.nextWall);
            } else if ((wall.nextWall < 0) != (wall.nextSector < 0)) {
                Add(ProblemKind::LinkDisagrees, w, wall.nextWall, wall.nextSector);
            } else if (wall.nextWall >= 0) {
                const WallRecord &other = Wall(wall.nextWall);
                if (other.nextWall != w) Add(ProblemKind::LinkNotBack, w, wall.nextWall);
                if (owner_[static_cast<size_t>(wall.nextWall)] != wall.nextSector)
                    Add(ProblemKind::LinkWrongSector, w, wall.nextWall, wall.nextSector);
                if (IsWall(wall.nextPoint) && IsWall(other.nextPoint)) {
                    const WallRecord &end = Wall(wall.nextPoint);
                    const WallRecord &otherEnd = Wall(other.nextPoint);
                    if (other.x != end.x || other.y != end.y || otherEnd.x != wall.x || otherEnd.y != wall.y)
                        Add(ProblemKind::LinkPoints, w, wall.nextWall);
                }
            }
        }
    }

    // From each sector's walls, follow nextPoint until the chain closes. Only
    // sectors with a range of their own: every wall is followed once.
    void Loops()
    {
        std::vector<uint8_t> seen(static_cast<size_t>(walls_), 0);
        std::vector<int32_t> loop;
        for (int32_t s = 0; s < sectors_; ++s) {
            if (!sound_[static_cast<size_t>(s)]) continue;
            const SectorRecord &sec = m_.sectors[static_cast<size_t>(s)];
            const int32_t begin = sec.firstWall, end = sec.firstWall + sec.wallCount;
            bool firstLoop = true;
            for (int32_t start = begin; start < end; ++start) {
                if (seen[static_cast<size_t>(start)]) continue;
                loop.clear();
                int32_t w = start;
                bool closed = false;
                while (w >= begin && w < end && !seen[static_cast<size_t>(w)]) {
                    seen[static_cast<size_t>(w)] = 1;
                    loop.push_back(w);
                    w = Wall(w).nextPoint;
                    if (w == start) {
                        closed = true;
                        break;
                    }
                }
                if (!closed) {
                    Add(ProblemKind::OpenLoop, s, start);
                } else {
                    Int128 area = LoopArea(m_.walls, loop);
                    if (firstLoop && area <= 0)
                        Add(ProblemKind::OuterLoopFacing, s, start);
                    else if (!firstLoop && area >= 0)
                        Add(ProblemKind::InnerLoopFacing, s, start);
                }
                firstLoop = false;
            }
        }
    }

    // Walls whose insides cross (touching at ends and running along each
    // other do not count): a sweep over x, pairs reported as found.
    void Crossings()
    {
        struct Segment {
            int32_t x1, y1, x2, y2;
            int32_t minX, maxX, minY, maxY;
            int32_t wall;
        };
        std::vector<Segment> segs;
        segs.reserve(static_cast<size_t>(walls_));
        for (int32_t w = 0; w < walls_; ++w) {
            const WallRecord &a = Wall(w);
            if (!IsWall(a.nextPoint)) continue;
            const WallRecord &b = Wall(a.nextPoint);
            if (a.x == b.x && a.y == b.y) continue;
            segs.push_back({a.x, a.y, b.x, b.y, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y),
                            std::max(a.y, b.y), w});
        }
        std::sort(segs.begin(), segs.end(), [](const Segment &a, const Segment &b) {
            return a.minX != b.minX ? a.minX < b.minX : a.wall < b.wall;
        });
        std::vector<uint32_t> active;  // indexes into segs whose maxX reaches the sweep line
        int64_t tests = 0;
        // Each wall is named in at most one reported crossing unless it is
        // the other's first: every crossing wall is reported, and the report
        // stays linear in the map however many pairs cross.
        std::vector<uint8_t> crossing(static_cast<size_t>(walls_), 0);
        for (size_t i = 0; i < segs.size(); ++i) {
            const Segment &s = segs[i];
            size_t keep = 0;
            for (uint32_t j : active) {
                const Segment &t = segs[j];
                if (t.maxX < s.minX) continue;
                active[keep++] = j;
                if (++tests > kMaxCrossingTests) {
                    Add(ProblemKind::CrossingsUnchecked, static_cast<int64_t>(segs.size() - i));
                    return;
                }
                if (t.maxY < s.minY || t.minY > s.maxY) continue;
                if (!Cross(s, t) || (crossing[U(s.wall)] && crossing[U(t.wall)])) continue;
                crossing[U(s.wall)] = crossing[U(t.wall)] = 1;
                Add(ProblemKind::WallsCross, std::min(s.wall, t.wall), std::max(s.wall, t.wall));
            }
            active.resize(keep);
            active.push_back(static_cast<uint32_t>(i));
        }
    }

    template <class Segment> static bool Cross(const Segment &s, const Segment &t)
    {
        return SegmentsCross(s.x1, s.y1, s.x2, s.y2, t.x1, t.y1, t.x2, t.y2);
    }

    void Sprites()
    {
        for (size_t i = 0; i < m_.sprites.size(); ++i) {
            int16_t s = m_.sprites[i].sector;
            if (s < 0 || s >= sectors_) Add(ProblemKind::SpriteSector, static_cast<int64_t>(i), s);
        }
    }

    const MapView &m_;
    const std::function<void(const Problem &)> &found_;
    const int32_t sectors_;
    const int32_t walls_;
    std::vector<int32_t> owner_;
    std::vector<uint8_t> sound_;  // sectors with a wall range of their own
};

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

}  // namespace

bool SegmentsCross(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4)
{
    int o1 = Orientation(x1, y1, x2, y2, x3, y3);
    int o2 = Orientation(x1, y1, x2, y2, x4, y4);
    int o3 = Orientation(x3, y3, x4, y4, x1, y1);
    int o4 = Orientation(x3, y3, x4, y4, x2, y2);
    return o1 * o2 < 0 && o3 * o4 < 0;
}

ProblemObject ObjectOf(const Problem &p)
{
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
        return Format("sector %d: walls %d to %d are outside the wall table", p.a, p.b, p.b + p.c - 1);
    case ProblemKind::SharedWalls:
        return Format("sector %d: its walls from wall %d on also belong to sector %d", p.a, p.b, p.c);
    case ProblemKind::OrphanWalls:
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
        "crossings not checked",
    };
    static_assert(sizeof names / sizeof names[0] == static_cast<size_t>(ProblemKind::Count));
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

}  // namespace kelvor::tools
