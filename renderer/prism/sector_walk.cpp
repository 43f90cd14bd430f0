// The walk through the openings of two-sided walls (sector_walk.h).
#include "sector_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/sector_contains.h"
#include "drawing.h"

namespace kelvor::prism {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Directions are widened by this much (radians, about a pixel at 640 by 480)
// on each side of an opening, for the rounding of positions in OpenGL and
// the rasteriser's reach past exact edges.
constexpr double kWiden = 2e-3;

// Past this angle from forward (or with the view looking nearly straight up
// or down) the view's directions are taken as the whole circle.
constexpr double kWidestSide = 80.0 * kPi / 180.0;

// Sector visits allowed per walk, per sector of the map: ranges only grow,
// from a finite set of end points, so a walk ends long before this.
constexpr int64_t kVisitsPerSector = 64;

double Wrap(double a)
{
    while (a > kPi) a -= 2 * kPi;
    while (a <= -kPi) a += 2 * kPi;
    return a;
}

// Gauss-Jordan inverse of a 4 by 4 matrix (column by column); false when it
// is singular.
bool Invert(const double m[16], double out[16])
{
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1 : 0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-300) return false;
        std::swap(a[c], a[pivot]);
        const double d = a[c][c];
        for (double &v : a[c]) v /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = a[r][c + 4];
    return true;
}

// The point whose clip coordinates divide to (x, y, z), or false.
bool Unproject(const double inverse[16], double x, double y, double z, double out[3])
{
    double p[4];
    for (int r = 0; r < 4; ++r) p[r] = inverse[r] * x + inverse[4 + r] * y + inverse[8 + r] * z + inverse[12 + r];
    if (!std::isfinite(p[3]) || std::fabs(p[3]) < 1e-300) return false;
    for (int k = 0; k < 3; ++k) out[k] = p[k] / p[3];
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

double Length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Whether the sector holds the point. A viewer so near a wall that rounding
// could place it on the wrong side is too near it for the walk anyway (the
// eye is a corner of the near pyramid).
bool Contains(const MapData &map, int32_t sector, double px, double py)
{
    return common::SectorContains(map.sectors[sector], map.walls, KELVOR_MAX_WALLS, px, py);
}

// True when the viewer lies strictly behind the wall as seen from its
// sector (the interior lies on a wall's front side): then no ray crosses the
// wall from the sector into the next one, it can only meet what is drawn on
// the wall itself. Where the sector's interior cannot be found in front of
// the wall (a loop running the wrong way), false.
bool ViewerBehind(const MapData &map, int32_t sector, int32_t wall, const WalkView &view)
{
    const WallRecord &a = map.walls[wall];
    const WallRecord &b = map.walls[a.nextPoint];
    const __int128 front = static_cast<__int128>(int64_t{a.x} - view.x) * (int64_t{b.y} - view.y) -
                           static_cast<__int128>(int64_t{b.x} - view.x) * (int64_t{a.y} - view.y);
    if (front >= 0) return false;
    // Half a unit in front of the wall's middle.
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 2)) return false;
    return Contains(map, sector, (a.x + b.x) / 2.0 - dy / length / 2, (a.y + b.y) / 2.0 + dx / length / 2);
}

double SegmentDistance(double px, double py, const WallRecord &a, const WallRecord &b)
{
    const double ax = a.x - px, ay = a.y - py, dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(-(ax * dx + ay * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(ax + t * dx, ay + t * dy);
}

bool Sloped(const SectorRecord &s) { return ((s.floorFlags | s.ceilingFlags) & KELVOR_SECTOR_SLOPED) != 0; }

// How far a surface's height can lie from its height at the viewer within
// `radius` of it: a sloped surface is a plane, so its rise over `radius` in
// x and in y bounds it (plus a few units for the truncated heights).
double Spread(DrawingSource &source, const MapData &map, int32_t sector, bool ceiling, int32_t x, int32_t y,
              int32_t radius)
{
    const SectorRecord &s = map.sectors[sector];
    if (!((ceiling ? s.ceilingFlags : s.floorFlags) & KELVOR_SECTOR_SLOPED)) return 0;
    auto height = [&](int64_t px, int64_t py) {
        const int32_t cx = static_cast<int32_t>(std::min<int64_t>(px, INT32_MAX));
        const int32_t cy = static_cast<int32_t>(std::min<int64_t>(py, INT32_MAX));
        return double(ceiling ? source.CeilingHeight(map, sector, cx, cy) : source.FloorHeight(map, sector, cx, cy));
    };
    const double here = height(x, y);
    return std::hypot(height(int64_t{x} + radius, y) - here, height(x, int64_t{y} + radius) - here) + 3;
}

// True when the segment from a to b comes within `margin` of the convex hull
// of `points`: no axis among the segment's normal and the normals of the
// lines through two of the points separates them.
bool SegmentMeetsHull(const double a[2], const double b[2], const double (*points)[2], int32_t count, double margin)
{
    auto separated = [&](double nx, double ny) {
        const double length = std::hypot(nx, ny);
        if (!(length > 0)) return false;
        nx /= length, ny /= length;
        const double sa = a[0] * nx + a[1] * ny, sb = b[0] * nx + b[1] * ny;
        double low = 1e300, high = -1e300;
        for (int32_t i = 0; i < count; ++i) {
            const double p = points[i][0] * nx + points[i][1] * ny;
            low = std::min(low, p), high = std::max(high, p);
        }
        return std::max(sa, sb) + margin < low || std::min(sa, sb) - margin > high;
    };
    if (separated(b[1] - a[1], a[0] - b[0])) return false;
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j)
            if (separated(points[j][1] - points[i][1], points[i][0] - points[j][0])) return false;
    return true;
}

// Nothing the near plane could cut lies where it cuts: no wall of the
// viewer's sector reaches into the pyramid from the eye to the near face,
// and its floor and ceiling lie beyond the pyramid's lowest and highest
// points (or, without the pyramid, beyond the near radius all round).
bool ClearOfNearPlane(const MapData &map, int32_t sector, const WalkView &view, DrawingSource &source)
{
    constexpr double kMargin = 2;  // map units, for rounding in the matrices and the clipping
    const SectorRecord &s = map.sectors[sector];
    for (int32_t w = s.firstWall; w < s.firstWall + s.wallCount; ++w) {
        const WallRecord &a = map.walls[w], &b = map.walls[a.nextPoint];
        if (view.nearCorners == 0) {
            if (SegmentDistance(view.x, view.y, a, b) < view.nearRadius) return false;
            continue;
        }
        const double pa[2] = {static_cast<double>(a.x) - view.x, static_cast<double>(a.y) - view.y};
        const double pb[2] = {static_cast<double>(b.x) - view.x, static_cast<double>(b.y) - view.y};
        if (SegmentMeetsHull(pa, pb, view.nearPlan, view.nearCorners, kMargin)) return false;
    }
    const int32_t radius = static_cast<int32_t>(std::min(std::ceil(view.nearRadius), 1e9));
    const double ceiling =
        source.CeilingHeight(map, sector, view.x, view.y) + Spread(source, map, sector, true, view.x, view.y, radius);
    const double floor =
        source.FloorHeight(map, sector, view.x, view.y) - Spread(source, map, sector, false, view.x, view.y, radius);
    if (view.nearCorners == 0) return view.z - ceiling >= view.nearRadius && floor - view.z >= view.nearRadius;
    // Heights grow downward: the pyramid reaches down to z - nearLow and up
    // to z - nearHigh.
    return floor >= view.z - view.nearLow + kMargin && ceiling <= view.z - view.nearHigh - kMargin;
}

// The opening's link can be trusted: the next wall belongs to the next
// sector and runs between the same two points the other way.
bool LinkSound(const MapData &map, int32_t wall)
{
    const WallRecord &w = map.walls[wall];
    const SectorRecord &n = map.sectors[w.nextSector];
    if (w.nextWall < n.firstWall || w.nextWall >= n.firstWall + n.wallCount) return false;
    const WallRecord &p = map.walls[w.nextPoint];
    const WallRecord &back = map.walls[w.nextWall];
    const WallRecord &backEnd = map.walls[back.nextPoint];
    return back.x == p.x && back.y == p.y && backEnd.x == w.x && backEnd.y == w.y;
}

// Whether every ray that reaches this wall from inside sector s (between its
// floor and ceiling there) and is not stopped by the steps drawn on it
// arrives between the next sector's floor and ceiling. Steps are drawn with
// the sectors' flat heights, the surfaces with their slopes, so with a slope
// on either side a ray could otherwise pass under a floor or over a ceiling
// and leave the map's closed rooms. Heights grow downward; along the wall
// every height is linear, so its two ends decide.
bool StepsClose(const MapData &map, int32_t s, int32_t wall, DrawingSource &source)
{
    const WallRecord &w = map.walls[wall];
    const int32_t n = w.nextSector;
    const SectorRecord &a = map.sectors[s], &b = map.sectors[n];
    const int64_t lowFloor = std::max(a.floorZ, b.floorZ), highFloor = std::min(a.floorZ, b.floorZ);
    const int64_t lowCeiling = std::max(a.ceilingZ, b.ceilingZ), highCeiling = std::min(a.ceilingZ, b.ceilingZ);
    bool belowNext = true, aboveStep = true, belowNextCeiling = true, belowStep = true;
    for (const WallRecord *p : {&w, &map.walls[w.nextPoint]}) {
        const int64_t floorHere = source.FloorHeight(map, s, p->x, p->y);
        const int64_t floorThere = source.FloorHeight(map, n, p->x, p->y);
        const int64_t ceilingHere = source.CeilingHeight(map, s, p->x, p->y);
        const int64_t ceilingThere = source.CeilingHeight(map, n, p->x, p->y);
        // Under: the next floor lies no higher than this one, or no ray passes
        // under the lower step and the next floor lies no higher than its top.
        belowNext = belowNext && floorThere >= floorHere;
        aboveStep = aboveStep && floorHere <= lowFloor && floorThere >= highFloor;
        // Over: the same for the ceilings and the upper step.
        belowNextCeiling = belowNextCeiling && ceilingThere <= ceilingHere;
        belowStep = belowStep && ceilingHere >= highCeiling && ceilingThere <= lowCeiling;
    }
    return (belowNext || aboveStep) && (belowNextCeiling || belowStep);
}

}  // namespace

const char *WalkOutcomeName(WalkOutcome outcome)
{
    switch (outcome) {
    case WalkOutcome::kDecided: return "decided";
    case WalkOutcome::kNoView: return "no perspective view";
    case WalkOutcome::kViewerOutside: return "viewer outside every sector";
    case WalkOutcome::kViewerInMany: return "viewer in more than one sector";
    case WalkOutcome::kTooClose: return "a wall, floor or ceiling of the viewer's sector where the near plane cuts";
    case WalkOutcome::kNotDrawn: return "a sector the drawing leaves out";
    case WalkOutcome::kSky: return "a sky sector";
    case WalkOutcome::kReshaped: return "a sector changed since its surfaces were made";
    case WalkOutcome::kOpenLoop: return "a sector whose wall loops do not close";
    case WalkOutcome::kDamagedLink: return "a damaged link";
    case WalkOutcome::kStepGap: return "a gap at the steps between slopes";
    case WalkOutcome::kTooLong: return "too many steps";
    }
    return "?";
}

bool WalkViewFromClipSpace(const double clip[16], WalkView &view)
{
    double inverse[16];
    if (!Invert(clip, inverse)) return false;
    // The side edges of the view volume, from the near face's corners to the
    // far face's; with the eye at the origin each runs away from it.
    constexpr double kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    double nearCorner[4][3], farCorner[4][3], centre[3];
    double nearRadius = 0;
    for (int i = 0; i < 4; ++i) {
        if (!Unproject(inverse, kCorners[i][0], kCorners[i][1], -1, nearCorner[i]) ||
            !Unproject(inverse, kCorners[i][0], kCorners[i][1], 1, farCorner[i]))
            return false;
        const double *n = nearCorner[i], *f = farCorner[i];
        const double cross[3] = {n[1] * f[2] - n[2] * f[1], n[2] * f[0] - n[0] * f[2], n[0] * f[1] - n[1] * f[0]};
        const double dot = n[0] * f[0] + n[1] * f[1] + n[2] * f[2];
        const double ln = Length(n), lf = Length(f);
        if (!(ln > 0) || !(lf > ln) || dot <= 0 || Length(cross) > 1e-4 * ln * lf) return false;
        nearRadius = std::max(nearRadius, ln);
    }
    view.nearCorners = 5;
    view.nearPlan[0][0] = view.nearPlan[0][1] = 0;
    view.nearLow = view.nearHigh = 0;
    for (int i = 0; i < 4; ++i) {
        view.nearPlan[i + 1][0] = nearCorner[i][0];
        view.nearPlan[i + 1][1] = nearCorner[i][2];
        view.nearLow = std::min(view.nearLow, nearCorner[i][1]);
        view.nearHigh = std::max(view.nearHigh, nearCorner[i][1]);
    }
    if (!Unproject(inverse, 0, 0, 1, centre)) return false;
    view.nearRadius = nearRadius;
    view.fullCircle = true;
    view.forward = 0;
    view.left = view.right = 0;
    // The map plane is the first and third coordinate; the second is height.
    const double flat = std::hypot(centre[0], centre[2]);
    if (!(flat > 0.02 * Length(centre))) return true;
    view.forward = std::atan2(centre[2], centre[0]);
    double left = 0, right = 0;
    for (int i = 0; i < 4; ++i) {
        const double *f = farCorner[i];
        if (!(std::hypot(f[0], f[2]) > 0.02 * Length(f))) return true;
        const double a = Wrap(std::atan2(f[2], f[0]) - view.forward);
        if (std::fabs(a) > kWidestSide) return true;
        left = i == 0 ? a : std::min(left, a);
        right = i == 0 ? a : std::max(right, a);
    }
    view.fullCircle = false;
    view.left = left;
    view.right = right;
    return true;
}

bool DirectionsThrough(const Directions &range, double a1, double a2, Directions &pass)
{
    if (std::isnan(a1) || std::isnan(a2)) {
        pass = range;
        return true;
    }
    const double low = std::min(a1, a2), high = std::max(a1, a2);
    if (high - low <= kPi) {
        // From low to high, widened.
        if (range.all) {
            pass = low - kWiden < -kPi || high + kWiden > kPi ? Directions{0, 0, true}
                                                               : Directions{low - kWiden, high + kWiden, false};
            return true;
        }
        pass = Directions{std::max(low - kWiden, range.low), std::min(high + kWiden, range.high), false};
        return pass.low <= pass.high;
    }
    // Across the seam: from high (widened) up to pi, and from -pi up to low
    // (widened).
    if (range.all) {
        pass = range;
        return true;
    }
    const bool upperPiece = range.high >= high - kWiden, lowerPiece = range.low <= low + kWiden;
    if (!upperPiece && !lowerPiece) return false;
    pass.all = false;
    pass.low = lowerPiece ? range.low : std::max(range.low, high - kWiden);
    pass.high = upperPiece ? range.high : std::min(range.high, low + kWiden);
    return true;
}

void SectorWalk::Prepare(const MapData &map)
{
    shapes_.resize(KELVOR_MAX_SECTORS);
    corners_.resize(KELVOR_MAX_WALLS);
    for (int32_t s = 0; s < KELVOR_MAX_SECTORS; ++s) {
        const SectorRecord &r = map.sectors[s];
        shapes_[s] = Shape{r.firstWall, r.wallCount, r.ceilingZ, r.floorZ,
                           static_cast<uint16_t>(r.ceilingFlags & KELVOR_SECTOR_SLOPED),
                           static_cast<uint16_t>(r.floorFlags & KELVOR_SECTOR_SLOPED), r.ceilingSlope, r.floorSlope};
    }
    for (int32_t w = 0; w < KELVOR_MAX_WALLS; ++w)
        corners_[w] = Corner{map.walls[w].x, map.walls[w].y, map.walls[w].nextPoint};
}

void SectorWalk::NewStamp()
{
    if (reachedStamp_.empty()) {
        reachedStamp_.assign(KELVOR_MAX_SECTORS, 0);
        validStamp_.assign(KELVOR_MAX_SECTORS, 0);
        range_.assign(KELVOR_MAX_SECTORS, Directions{});
        queued_.assign(KELVOR_MAX_SECTORS, 0);
        queue_.assign(KELVOR_MAX_SECTORS, 0);
        reached_.reserve(KELVOR_MAX_SECTORS);
        azimuthStamp_.assign(KELVOR_MAX_WALLS, 0);
        azimuth_.assign(KELVOR_MAX_WALLS, 0);
        seenStamp_.assign(KELVOR_MAX_WALLS, 0);
    }
    if (++stamp_ == 0) {
        std::fill(reachedStamp_.begin(), reachedStamp_.end(), 0);
        std::fill(validStamp_.begin(), validStamp_.end(), 0);
        std::fill(azimuthStamp_.begin(), azimuthStamp_.end(), 0);
        std::fill(seenStamp_.begin(), seenStamp_.end(), 0);
        stamp_ = 1;
    }
    std::fill(queued_.begin(), queued_.end(), 0);
}

// A sector the walk may enter: drawn today (walls valid, within the viewing
// distance, surfaces made), closed (no sky surface, every loop of its walls
// closed and drawn once), and still of the shape its surfaces were made from.
WalkOutcome SectorWalk::Walkable(const MapData &map, int32_t sector, int32_t sectorCount, const WalkView &view,
                                 DrawingSource &source)
{
    if (sector < 0 || sector >= sectorCount || !SectorWallsValid(map, sector) ||
        !SectorWithinDistance(map, sector, view.x, view.y, source.ViewDistanceLimit()) ||
        static_cast<size_t>(sector) >= shapes_.size())
        return WalkOutcome::kNotDrawn;
    const SectorRecord &s = map.sectors[sector];
    if ((s.ceilingFlags | s.floorFlags) & KELVOR_SECTOR_PARALLAX) return WalkOutcome::kSky;
    const Shape &shape = shapes_[sector];
    if (shape.firstWall != s.firstWall || shape.wallCount != s.wallCount || shape.ceilingZ != s.ceilingZ ||
        shape.floorZ != s.floorZ || shape.ceilingFlags != (s.ceilingFlags & KELVOR_SECTOR_SLOPED) ||
        shape.floorFlags != (s.floorFlags & KELVOR_SECTOR_SLOPED) || shape.ceilingSlope != s.ceilingSlope ||
        shape.floorSlope != s.floorSlope)
        return WalkOutcome::kReshaped;
    const int32_t first = s.firstWall, end = s.firstWall + s.wallCount;
    for (int32_t w = first; w < end; ++w) {
        const WallRecord &wall = map.walls[w];
        const Corner &c = corners_[w];
        if (c.x != wall.x || c.y != wall.y || c.nextPoint != wall.nextPoint) return WalkOutcome::kReshaped;
        if (wall.nextPoint < first || wall.nextPoint >= end) return WalkOutcome::kOpenLoop;
    }
    // Follow the loops as the drawing does; each wall must come once, and
    // each loop close on its first wall.
    int32_t w = first, loopStart = first;
    bool closed = false;
    for (int32_t i = 0; i < s.wallCount; ++i) {
        if (w >= end || seenStamp_[w] == stamp_) return WalkOutcome::kOpenLoop;
        seenStamp_[w] = stamp_;
        const int32_t remembered = w;
        w = map.walls[w].nextPoint;
        closed = w == loopStart;
        if (closed) {
            w = remembered + 1;
            loopStart = w;
        }
    }
    return closed ? WalkOutcome::kDecided : WalkOutcome::kOpenLoop;
}

double SectorWalk::Azimuth(const MapData &map, int32_t wall, const WalkView &view)
{
    if (azimuthStamp_[wall] != stamp_) {
        azimuthStamp_[wall] = stamp_;
        const double dx = static_cast<double>(map.walls[wall].x) - view.x, dy = static_cast<double>(map.walls[wall].y) - view.y;
        azimuth_[wall] = dx == 0 && dy == 0 ? NAN : Wrap(std::atan2(dy, dx) - view.forward);
    }
    return azimuth_[wall];
}

bool SectorWalk::Reach(int32_t sector, const Directions &range)
{
    Directions &r = range_[sector];
    bool grew = false;
    if (reachedStamp_[sector] != stamp_) {
        reachedStamp_[sector] = stamp_;
        reached_.push_back(static_cast<int16_t>(sector));
        r = range;
        grew = true;
    } else if (!r.all && range.all) {
        r.all = true;
        grew = true;
    } else if (!r.all && (range.low < r.low || range.high > r.high)) {
        r.low = std::min(r.low, range.low);
        r.high = std::max(r.high, range.high);
        grew = true;
    }
    return grew;
}

bool SectorWalk::Finish(WalkOutcome outcome)
{
    outcome_ = outcome;
    return outcome == WalkOutcome::kDecided;
}

bool SectorWalk::Run(const MapData &map, int32_t sectorCount, const WalkView &view, DrawingSource &source)
{
    steps_ = 0;
    NewStamp();
    reached_.clear();
    const int32_t count = std::clamp<int32_t>(sectorCount, 0, KELVOR_MAX_SECTORS);
    count_ = count;

    // The viewer's sector, tested against every sector's walls: exactly one
    // must hold the viewer.
    int32_t home = -1;
    for (int32_t s = 0; s < count; ++s) {
        if (!SectorWallsValid(map, s)) continue;
        validStamp_[s] = stamp_;
        if (!Contains(map, s, view.x, view.y)) continue;
        if (home >= 0) return Finish(WalkOutcome::kViewerInMany);
        home = s;
    }
    if (home < 0) return Finish(WalkOutcome::kViewerOutside);
    if (const WalkOutcome o = Walkable(map, home, count, view, source); o != WalkOutcome::kDecided) return Finish(o);
    if (!ClearOfNearPlane(map, home, view, source)) return Finish(WalkOutcome::kTooClose);

    size_t head = 0, size = 0;
    auto enqueue = [&](int32_t s) {
        if (queued_[s]) return;
        queued_[s] = 1;
        queue_[(head + size++) % queue_.size()] = static_cast<int16_t>(s);
    };
    Reach(home, Directions{view.left, view.right, view.fullCircle});
    enqueue(home);
    const int64_t maxSteps = kVisitsPerSector * std::max<int32_t>(count, 1);
    while (size > 0) {
        if (++steps_ > maxSteps) return Finish(WalkOutcome::kTooLong);
        const int32_t s = queue_[head];
        head = (head + 1) % queue_.size();
        --size;
        queued_[s] = 0;
        const Directions range = range_[s];
        const SectorRecord &sector = map.sectors[s];
        for (int32_t w = sector.firstWall; w < sector.firstWall + sector.wallCount; ++w) {
            const WallRecord &wall = map.walls[w];
            if (!WallIsTwoSided(map, wall)) continue;
            Directions pass;
            if (!DirectionsThrough(range, Azimuth(map, w, view), Azimuth(map, wall.nextPoint, view), pass)) continue;
            const int32_t n = wall.nextSector;
            if (reachedStamp_[n] != stamp_)
                if (const WalkOutcome o = Walkable(map, n, count, view, source); o != WalkOutcome::kDecided)
                    return Finish(o);
            if (!LinkSound(map, w)) return Finish(WalkOutcome::kDamagedLink);
            if ((Sloped(sector) || Sloped(map.sectors[n])) && !ViewerBehind(map, s, w, view) &&
                !StepsClose(map, s, w, source))
                return Finish(WalkOutcome::kStepGap);
            if (Reach(n, pass)) enqueue(n);
        }
    }
    return Finish(WalkOutcome::kDecided);
}

bool SectorWalk::LeftOut(int32_t sector) const
{
    return Decided() && sector >= 0 && sector < count_ && validStamp_[sector] == stamp_ && !Reached(sector);
}

}  // namespace kelvor::prism
