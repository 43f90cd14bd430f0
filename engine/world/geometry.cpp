// Sector geometry: the map and sine table the queries read, the per-sector
// sprite lists, the point-in-sector test, sloped heights, the sector search,
// angles, and the segment tests the other queries share.
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/bytes.h"
#include "world/world.h"

namespace kelvor::engine::world {

namespace {

// The one shared Geometry instance: State() returns a reference to it, and the map pointer, sine
// table and sprite lists that every query reads and writes all live here.
Geometry geometry;
// The shared sector visit list returned by VisitList(); the hit scan resets it to its start sector
// and then appends neighbours to it.
SectorVisitList visitList;

constexpr const char *kTablesFile = "TABLES.DAT";
// Each sine entry is read as two bytes, so a tables file shorter than this is rejected rather than
// read past its end.
constexpr uint32_t kSineBytes = kSineEntries * 2;

}  // namespace

Geometry &State() { return geometry; }
SectorVisitList &VisitList() { return visitList; }

// The release store means a thread that loads the pointer with acquire order also sees the map
// contents written before this call.
void AttachMap(MapData *map) { geometry.worldMap.store(map, std::memory_order_release); }

// A null table zeroes every entry, so the previous table is not left in place.
void SetSineTable(const int16_t *table)
{
    if (table)
        std::memcpy(geometry.sinTable, table, sizeof geometry.sinTable);
    else
        std::memset(geometry.sinTable, 0, sizeof geometry.sinTable);
}

void SetTileDimensionSource(TileDimensionSource source) { geometry.tileDimensions = source; }

// Uses the installed source if one is set, otherwise the art module. Both sizes start at 0, so a
// source that writes nothing gives 0 by 0.
void GetTileDimensions(int32_t tile, int32_t *width, int32_t *height)
{
    uint16_t w = 0, h = 0;
    if (geometry.tileDimensions)
        geometry.tileDimensions(static_cast<uint32_t>(tile), &w, &h);
    else
        KELVOR_ART_GetTileDimensions(static_cast<uint32_t>(tile), &w, &h);
    *width = w;
    *height = h;
}

// Empties every sector list and chains all kMaxSprites slots into one free list, 0 to
// kMaxSprites-1. Each map sprite then takes the head slot, which goes into its sector's list or,
// for a sector outside the table, into no list. A Map() call made before AttachMap finds no map
// and leaves every slot free.
void BuildSpriteSectorLists()
{
    Geometry &g = geometry;
    for (int16_t &head : g.spriteSectorHead) head = -1;
    g.freeSpriteHead = 0;
    for (int32_t i = 0; i < kMaxSprites; ++i) {
        g.spriteSectorPrev[i] = static_cast<int16_t>(i - 1);
        g.spriteSectorNext[i] = static_cast<int16_t>(i + 1);
    }
    g.spriteSectorPrev[0] = -1;
    g.spriteSectorNext[kMaxSprites - 1] = -1;
    const MapData *map = Map();
    if (!map) return;

    const MapData &m = *map;
    // Each pass removes exactly one slot from the head of the free list, so sprite i gets slot i,
    // and list slots stay aligned with sprite indices.
    for (int32_t i = 0; i < SpriteCount(m); ++i) {
        int32_t sector = m.sprites[i].sector;
        if (SectorInTable(sector)) {
            InsertSpriteInSector(sector);
        } else {
            // The sprite's slot leaves the free list and joins no sector.
            int16_t k = g.freeSpriteHead;
            g.freeSpriteHead = g.spriteSectorNext[k];
            if (g.freeSpriteHead >= 0) g.spriteSectorPrev[g.freeSpriteHead] = -1;
            g.spriteSectorNext[k] = -1;
            g.spriteSectorPrev[k] = -1;
        }
    }
}

// Pops the free-list head and pushes it on the front of the sector's list. Returns the slot, or -1
// when the sector is outside the table or no slot is free.
int32_t InsertSpriteInSector(int32_t sector)
{
    Geometry &g = geometry;
    if (!SectorInTable(sector) || g.freeSpriteHead < 0) return -1;
    int16_t k = g.freeSpriteHead;
    g.freeSpriteHead = g.spriteSectorNext[k];
    if (g.freeSpriteHead >= 0) g.spriteSectorPrev[g.freeSpriteHead] = -1;
    g.spriteSectorPrev[k] = -1;
    g.spriteSectorNext[k] = g.spriteSectorHead[sector];
    // The old head's back link now points to the new slot, which keeps the list doubly linked.
    if (g.spriteSectorHead[sector] >= 0) g.spriteSectorPrev[g.spriteSectorHead[sector]] = k;
    g.spriteSectorHead[sector] = k;
    if (MapData *m = Map()) m->sprites[k].sector = static_cast<int16_t>(sector);
    return k;
}

// A crossing test that keeps only a sign bit. Each wall that straddles y with both ends on one
// side of x flips the sign of c when that side is the negative-x side. A wall that straddles x
// uses the sign of its cross product instead. Example: square (0,0)-(10,10) and point (5,5). The
// walls at x=0 and x=10 give dx -5 and 5, so c ends negative and the result is 1. For point (15,5)
// both dx values are negative, the sign flips twice, and the result is 0.
int32_t PointInSector(int32_t x, int32_t y, int32_t sector)
{
    const MapData *m = Map();
    if (!m || sector < 0 || sector >= m->sectorCount || !SectorInTable(sector)) return -1;
    const SectorRecord &s = m->sectors[sector];
    int32_t c = 0;
    for (int32_t i = 0; i < s.wallCount; ++i) {
        Segment w;
        if (!WallSegment(*m, s.firstWall + i, &w)) continue;
        int32_t dy1 = Sub(w.y1, y);
        int32_t dy2 = Sub(w.y2, y);
        // Treats an endpoint exactly at y as above it, so a vertex lying on the test line is
        // counted for one of its two walls, not both.
        if ((dy1 ^ dy2) < 0) {
            int32_t dx1 = Sub(w.x1, x);
            int32_t dx2 = Sub(w.x2, x);
            if ((dx1 ^ dx2) >= 0)
                c ^= dx1;
            else
                c ^= Sub(Mul(dx1, dy2), Mul(dx2, dy1)) ^ dy2;
        }
    }
    // Only the parity of the crossings matters, and that parity is held in the sign bit. The
    // result is -1 for a missing map or an invalid sector.
    return c < 0 ? 1 : 0;
}


void UpdateSector(int32_t x, int32_t y, int32_t *sector)
{
    const MapData *m = Map();
    if (!m) {
        *sector = -1;
        return;
    }
    // The current sector is checked by its low 16 bits; if the point is still inside, nothing
    // changes.
    if (PointInSector(x, y, Low16(*sector)) == 1) return;

    int32_t guess = *sector;
    if (guess >= 0 && guess < m->sectorCount && SectorInTable(guess)) {
        // Each neighbour is tested once: a sector whose walls all lead to the
        // same big sector (or to itself) would otherwise cost its wall count
        // times the neighbour's, up to a billion segment tests.
        std::bitset<kMaxSectors> tried;
        tried.set(static_cast<size_t>(guess));
        const SectorRecord &s = m->sectors[guess];
        for (int32_t i = 0; i < s.wallCount; ++i) {
            int32_t w = s.firstWall + i;
            if (!WallInTable(w)) continue;
            int32_t next = m->walls[w].nextSector;
            if (next < 0 || !SectorInTable(next) || tried.test(static_cast<size_t>(next))) continue;
            tried.set(static_cast<size_t>(next));
            if (PointInSector(x, y, next) == 1) {
                *sector = next;
                return;
            }
        }
    }
    // In the full scan, the highest-numbered sector wins where sectors overlap. A point in no
    // sector gives -1.
    for (int32_t s = SectorCount(*m) - 1; s >= 0; --s) {
        if (PointInSector(x, y, s) == 1) {
            *sector = s;
            return;
        }
    }
    *sector = -1;
}

namespace {

// The crossing of the line from (x1, y1) along (dx, dy) with the line from
// (x3, y3) to (x4, y4): the common denominator and the numerators of the two
// lines' parameters, in wrapping 32-bit arithmetic.
struct CrossTerms {
    int32_t bot, topt, topu;
};

// bot is the shared denominator. topt/bot is the position along the first line in direction
// lengths, and topu/bot is the position along the second line from (x3,y3).
CrossTerms Cross(int32_t x1, int32_t y1, int32_t dx, int32_t dy, int32_t x3, int32_t y3, int32_t x4, int32_t y4)
{
    int32_t x34 = Sub(x3, x4), y34 = Sub(y3, y4);
    int32_t x31 = Sub(x3, x1), y31 = Sub(y3, y1);
    return {Sub(Mul(dx, y34), Mul(dy, x34)), Sub(Mul(x31, y34), Mul(y31, x34)), Sub(Mul(dx, y31), Mul(dy, x31))};
}

}  // namespace

// Rejects crossings by sign tests on the numerators, so nothing is divided until a crossing is
// known. It accepts t >= 0 and 0 <= u < 1, and bot == 0 (parallel lines) is rejected. Example:
// start (0,0), direction (1,0), wall (2,-1)-(2,1) gives bot -2, topt -4, topu -1. Then t =
// (-4<<16)/-2 = 131072, and x = 2, y = 0.
int32_t IntersectRay(int32_t x1, int32_t y1, int32_t z1, int32_t vx, int32_t vy, int32_t vz,
                     int32_t x3, int32_t y3, int32_t x4, int32_t y4, Crossing *at)
{
    const auto [bot, topt, topu] = Cross(x1, y1, vx, vy, x3, y3, x4, y4);
    // When bot is negative, the other branch applies the same bounds with every inequality
    // reversed.
    if (bot >= 0) {
        if (bot == 0 || topt < 0 || topu < 0 || topu >= bot) return 0;
    } else {
        if (topt > 0 || topu > 0 || topu <= bot) return 0;
    }
    // A crossing 32768 or more direction lengths away has a t that does not
    // fit in 32 bits; t is kept in 64 bits so the point is still the true one.
    int64_t t = DivShiftWide(topt, bot, 16);
    *at = {Add(x1, MulShiftWide(vx, t, 16)), Add(y1, MulShiftWide(vy, t, 16)),
           Add(z1, MulShiftWide(vz, t, 16))};
    return 1;
}

// Like IntersectRay, but t must also stay below 1. The quotient with 24 fractional bits is
// therefore under 1<<24 and fits in 32 bits.
int32_t IntersectSegments(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                          int32_t x3, int32_t y3, int32_t x4, int32_t y4, Crossing *at)
{
    int32_t x21 = Sub(x2, x1), y21 = Sub(y2, y1);
    const auto [bot, topt, topu] = Cross(x1, y1, x21, y21, x3, y3, x4, y4);
    if (bot >= 0) {
        if (bot == 0 || topt < 0 || topt >= bot || topu < 0 || topu >= bot) return 0;
    } else {
        if (topt > 0 || topt <= bot || topu > 0 || topu <= bot) return 0;
    }
    int32_t t = DivShift(topt, bot, 24);
    *at = {Add(x1, MulShift(x21, t, 24)), Add(y1, MulShift(y21, t, 24)),
           Add(z1, MulShift(Sub(z2, z1), t, 24))};
    return 1;
}

// Shifts coordinates so the box around (x,y) spans 0 to r on each axis, then drops segments with
// both ends past one edge. The cross product against the centre (d,d) picks which box corner to
// test the segment's line against. The result is 1 or 2 for the centre's side of the segment when
// it touches, and 0 otherwise.
int32_t BoxTouchesSegment(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t d)
{
    int32_t r = Add(d, d);
    int32_t X1 = Sub(Add(x1, d), x), X2 = Sub(Add(x2, d), x);
    int32_t Y1 = Sub(Add(y1, d), y), Y2 = Sub(Add(y2, d), y);
    if (X1 < 0 && X2 < 0) return 0;
    if (Y1 < 0 && Y2 < 0) return 0;
    if (X1 >= r && X2 >= r) return 0;
    if (Y1 >= r && Y2 >= r) return 0;
    int32_t DX = Sub(X2, X1), DY = Sub(Y2, Y1);
    if (Mul(DX, Sub(d, Y1)) >= Mul(DY, Sub(d, X1))) {
        int32_t a = DX > 0 ? Neg(Mul(DX, Y1)) : Mul(DX, Sub(r, Y1));
        int32_t b = DY > 0 ? Mul(DY, Sub(r, X1)) : Neg(Mul(DY, X1));
        return a < b ? 1 : 0;
    }
    int32_t a = DX > 0 ? Mul(DX, Sub(r, Y1)) : Neg(Mul(DX, Y1));
    int32_t b = DY > 0 ? Neg(Mul(DY, X1)) : Mul(DY, Sub(r, X1));
    return a >= b ? 2 : 0;
}

}  // namespace kelvor::engine::world

using namespace kelvor::engine::world;

extern "C" {

// A load failure or a short file is reported and leaves the current table unchanged.
KELVOR_API void KELVOR_ANIMATE_Initialize(void)
{
    uint8_t *data = nullptr;
    uint32_t size = 0;
    if (KELVOR_GRPMANAGER_GetFileData(kTablesFile, &data, &size)) {
        if (size >= kSineBytes) {
            int16_t table[kSineEntries];
            for (int32_t i = 0; i < kSineEntries; ++i)
                table[i] = kelvor::common::LoadI16(data + 2 * i);
            SetSineTable(table);
        } else {
            KELVOR_CONSOLE_PrintFormatted("'%s' is too short for the sine table.\r\n", kTablesFile);
        }
        std::free(data);
    } else {
        KELVOR_CONSOLE_PrintFormatted("Couldn't load '%s'.\r\n", kTablesFile);
    }
    // The map is attached before the lists are built because BuildSpriteSectorLists reads Map().
    AttachMap(KELVOR_GFX_GetMapAddress());
    BuildSpriteSectorLists();
}

// Sectors are taken by their low 16 bits; with no map attached the height is 0.
KELVOR_API int32_t KELVOR_ANIMATE_GetFloorHeight(int32_t sector, int32_t x, int32_t y)
{
    const MapData *m = Map();
    return m ? FloorHeight(*m, Low16(sector), x, y) : 0;
}

KELVOR_API int32_t KELVOR_ANIMATE_GetCeilingHeight(int32_t sector, int32_t x, int32_t y)
{
    const MapData *m = Map();
    return m ? CeilingHeight(*m, Low16(sector), x, y) : 0;
}

KELVOR_API void KELVOR_ANIMATE_UpdateSector(int32_t x, int32_t y, int32_t *sector)
{
    if (sector) UpdateSector(x, y, sector);
}

// Among sectors reached through this sector's walls, finds the one whose floor (which 1) or
// ceiling (anything else) is nearest strictly above (direction 1) or below z. Example: z 100 with
// neighbour floors 50, 150 and 120, looking above, gives the one at 120. Returns -1 if none
// qualifies.
KELVOR_API int32_t KELVOR_ANIMATE_NextSectorNeighborZ(int32_t sector, int32_t z, int32_t which,
                                                      int32_t direction)
{
    const MapData *m = Map();
    sector = Low16(sector);
    if (!m || !SectorInTable(sector)) return -1;
    bool floors = Low16(which) == 1;
    bool above = Low16(direction) == 1;
    // Strict comparisons mean that on equal heights the first wall's neighbour is kept.
    int32_t best = above ? INT32_MAX : INT32_MIN;
    int32_t result = -1;
    const SectorRecord &s = m->sectors[sector];
    for (int32_t i = 0; i < s.wallCount; ++i) {
        int32_t w = s.firstWall + i;
        if (!WallInTable(w)) continue;
        int32_t next = NeighbourOf(m->walls[w]);
        if (next < 0) continue;
        int32_t h = floors ? m->sectors[next].floorZ : m->sectors[next].ceilingZ;
        bool take = above ? (h > z && h < best) : (h < z && h > best);
        if (take) {
            best = h;
            result = next;
        }
    }
    return result;
}

KELVOR_API int32_t KELVOR_ANIMATE_GetValueFromSinTable(int32_t angle) { return Sine(Angle(angle)); }

KELVOR_API double KELVOR_ANIMATE_TorvanToDegree(int32_t angle)
{
    // Traced values: angle 0 gives 270.0 and angle 512 gives 180.0.
    return (1.0 - angle * 0.00048828125) * 360.0 - 90.0;
}

KELVOR_API double KELVOR_ANIMATE_TorvanToRadians(int32_t angle)
{
    // Traced value: angle 0 gives about 4.712.
    return 2.0 * (1.0 - angle * 0.00048828125) * 3.1415927 - 1.57079635;
}

KELVOR_API void KELVOR_ANIMATE_RotatePoint(int32_t pivotX, int32_t pivotY, int32_t x, int32_t y,
                                           int32_t angle, int32_t *resultX, int32_t *resultY)
{
    // With a null output nothing is written.
    if (!resultX || !resultY) return;
    // The sine and cosine are used as fractions with 14 fractional bits, matching the shift of 14
    // below. The offset is rotated with x' = dx*c - dy*s and y' = dy*c + dx*s.
    int32_t s = Sine(Angle(angle));
    int32_t c = Cosine(Angle(angle));
    int32_t dx = Sub(x, pivotX);
    int32_t dy = Sub(y, pivotY);
    *resultX = Add(pivotX, DotShift(dx, c, Neg(dy), s, 14));
    *resultY = Add(pivotY, DotShift(dy, c, dx, s, 14));
}

}  // extern "C"
