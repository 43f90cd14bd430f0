// Hit scan: traces a ray from a point through the map and reports the nearest
// ceiling, floor or wall it meets. Sprites are not tested.
#include <cmath>

#include "world/world.h"

namespace kelvor::engine::world {

namespace {

// Both hit x and y start here, so the first crossing found is compared against a far point.
constexpr int32_t kFarAway = 536870911;

struct Ray {
    int32_t x, y, z;
    int32_t dx, dy, dz;
};

// Holds the caller's output pointers. Tests write straight through them, and each later test
// compares against that best hit so far.
struct HitScanResult {
    int16_t *sector;
    int16_t *wall;
    int16_t *sprite;
    int32_t *x;
    int32_t *y;
    int32_t *z;
};

// Strict comparison: a later crossing at equal distance does not replace the earlier one.
bool Nearer(const Ray &ray, int32_t x, int32_t y, const HitScanResult &hit)
{
    return Manhattan(x, y, ray.x, ray.y) < Manhattan(*hit.x, *hit.y, ray.x, ray.y);
}

// The point where the ray meets the flat plane at height planeZ (file units),
// for a ceiling (above the start) or a floor (below it).
bool FlatSurface(const Ray &ray, int32_t planeZ, bool ceiling, Crossing *p)
{
    // Requiring (|k|>>1) < |dz| keeps the quotient (k<<30)/dz in 32 bits, so only planes within
    // about two direction lengths are found. Example: k -100, dz -1000 gives t = 107374182, which
    // moves the ray a tenth of its direction.
    int32_t k = Sub(planeZ, ray.z);
    if (ceiling) {
        if (!(ray.dz < 0 && ray.z >= planeZ)) return false;
        if (!((Abs(k) >> 1) < Neg(ray.dz))) return false;
    } else {
        if (!(ray.dz > 0 && ray.z <= planeZ)) return false;
        if (!((Abs(k) >> 1) < ray.dz)) return false;
    }
    int32_t t = DivShift(k, ray.dz, 30);
    *p = {Add(ray.x, MulShift(ray.dx, t, 30)), Add(ray.y, MulShift(ray.dy, t, 30)), planeZ};
    return true;
}

// The point where the ray meets a sloped surface. A surface whose first wall
// has zero length has no plane and is tested as flat; one so steep that its
// slope step does not fit in 32 bits yields nothing.
bool SlopedSurface(const MapData &m, const SectorRecord &s, const Ray &ray, bool ceiling,
                   Crossing *p)
{
    // Sector heights are multiplied by 16 to compare with ray z, the same as in TestWalls.
    int32_t planeZ = Mul(16, ceiling ? s.ceilingZ : s.floorZ);
    Segment first;
    if (!WallSegment(m, s.firstWall, &first)) return FlatSurface(ray, planeZ, ceiling, p);
    int32_t dx = Sub(first.x2, first.x1), dy = Sub(first.y2, first.y1);
    uint32_t squared = static_cast<uint32_t>(Add(Mul(dx, dx), Mul(dy, dy)));
    int32_t length = static_cast<int32_t>(std::sqrt(static_cast<double>(squared)));
    if (length == 0) return FlatSurface(ray, planeZ, ceiling, p);

    // A slope step that does not fit in 32 bits gives no crossing.
    int32_t slope = EffectiveSlope(ceiling ? s.ceilingSlope : s.floorSlope);
    if (!DivShiftFits(slope, length, 17)) return false;
    int32_t i = DivShift(slope, length, 17);
    int32_t ax = Mul(dx, i), ay = Mul(dy, i);
    // j is the ray's z rate minus the plane's rise along the ray. When j is zero the ray runs
    // parallel to the plane.
    int32_t j = Sub(Shl(ray.dz, 8), DotShift(ax, ray.dy, Neg(ay), ray.dx, 15));
    if (j == 0) return false;
    int32_t k = Add(Shl(Sub(planeZ, ray.z), 8),
                    DotShift(ax, Sub(ray.y, first.y1), Neg(ay), Sub(ray.x, first.x1), 15));
    // A sign difference would put the crossing behind the start. The size check is the same 32-bit
    // bound as in FlatSurface.
    if ((k ^ j) < 0 || !((Abs(k) >> 1) < Abs(j))) return false;
    int32_t t = DivShift(k, j, 30);
    *p = {Add(ray.x, MulShift(ray.dx, t, 30)), Add(ray.y, MulShift(ray.dy, t, 30)),
          Add(ray.z, MulShift(ray.dz, t, 30))};
    return true;
}

void TestSurface(const MapData &m, int32_t sector, const Ray &ray, bool ceiling,
                 const HitScanResult &hit)
{
    const SectorRecord &s = m.sectors[sector];
    uint16_t flags = ceiling ? s.ceilingFlags : s.floorFlags;
    Crossing p;
    bool crossed = (flags & KELVOR_SECTOR_SLOPED) ? SlopedSurface(m, s, ray, ceiling, &p)
                               : FlatSurface(ray, Mul(16, ceiling ? s.ceilingZ : s.floorZ), ceiling, &p);
    // A crossing of the plane outside this sector's outline is ignored.
    if (!crossed || !Nearer(ray, p.x, p.y, hit) || PointInSector(p.x, p.y, sector) != 1) return;
    *hit.sector = static_cast<int16_t>(sector);
    *hit.wall = -1;
    *hit.sprite = -1;
    *hit.x = p.x;
    *hit.y = p.y;
    *hit.z = p.z;
}

// Keeps the nearest wall crossing. A wall stops the ray when it has no neighbour, matches the
// mask, or the crossing lies outside the opening. Otherwise the neighbour is queued for scanning.
void TestWalls(const MapData &m, int32_t sector, const Ray &ray, uint32_t wallMask,
               const HitScanResult &hit)
{
    const SectorRecord &s = m.sectors[sector];
    for (int32_t n = 0; n < s.wallCount; ++n) {
        int32_t index = s.firstWall + n;
        Segment w;
        if (!WallSegment(m, index, &w)) continue;
        if (Mul(Sub(w.x1, ray.x), Sub(w.y2, ray.y)) < Mul(Sub(w.x2, ray.x), Sub(w.y1, ray.y)))
            continue;  // the start is behind it
        Crossing i;
        if (!IntersectRay(ray.x, ray.y, ray.z, ray.dx, ray.dy, ray.dz, w.x1, w.y1, w.x2, w.y2, &i))
            continue;
        if (!Nearer(ray, i.x, i.y, hit)) continue;

        const WallRecord &wall = m.walls[index];
        int32_t next = NeighbourOf(wall);
        // The ray passes only strictly between the neighbour's ceiling and floor heights at the
        // crossing point.
        bool stops = next < 0 || (wall.flags & wallMask) ||
                     i.z <= Mul(16, CeilingHeight(m, next, i.x, i.y)) ||
                     i.z >= Mul(16, FloorHeight(m, next, i.x, i.y));
        if (stops) {
            *hit.sector = static_cast<int16_t>(sector);
            *hit.wall = static_cast<int16_t>(index);
            *hit.sprite = -1;
            *hit.x = i.x;
            *hit.y = i.y;
            *hit.z = i.z;
        } else {
            // AppendUnique keeps each sector from being scanned more than once.
            VisitList().AppendUnique(next);
        }
    }
}

}  // namespace

}  // namespace kelvor::engine::world

using namespace kelvor::engine::world;

extern "C" {

// Returns -1 for a null output or a negative start sector, and 0 otherwise. The sprite output is
// always -1.
KELVOR_API int32_t KELVOR_ANIMATE_HitScan(int32_t startX, int32_t startY, int32_t startZ,
                                          int32_t sector, int32_t dirX, int32_t dirY, int32_t dirZ,
                                          int16_t *hitSector, int16_t *hitWall, int16_t *hitSprite,
                                          int32_t *hitX, int32_t *hitY, int32_t *hitZ,
                                          uint32_t clipMask)
{
    if (!hitSector || !hitWall || !hitSprite || !hitX || !hitY || !hitZ) return -1;
    *hitSector = -1;
    *hitWall = -1;
    *hitSprite = -1;
    sector = Low16(sector);
    // A negative sector returns before hit x and y are set.
    if (sector < 0) return -1;
    *hitX = kFarAway;
    *hitY = kFarAway;
    const MapData *map = Map();
    if (!map) return 0;

    const Ray ray{startX, startY, startZ, dirX, dirY, dirZ};
    const HitScanResult hit{hitSector, hitWall, hitSprite, hitX, hitY, hitZ};
    // Only the low 16 bits of clipMask are tested against wall flags.
    uint32_t wallMask = clipMask & 65535;
    SectorVisitList &visits = VisitList();
    visits.Reset(sector);
    // count is read again on each pass, so sectors appended by TestWalls are scanned in the order
    // they were queued.
    for (int32_t v = 0; v < visits.count; ++v) {
        int32_t s = visits.entries[v];
        if (!SectorInTable(s)) continue;
        TestSurface(*map, s, ray, true, hit);
        TestSurface(*map, s, ray, false, hit);
        TestWalls(*map, s, ray, wallMask, hit);
    }
    return 0;
}

}  // extern "C"
