// Line of sight and the tag search: two traversals over the sectors reached
// through openings from a start sector.
#include "world/world.h"

namespace kelvor::engine::world {

namespace {

// Whether height z lies strictly between the sector's ceiling and floor at (x, y).
bool BetweenCeilingAndFloor(const MapData &m, int32_t sector, int32_t x, int32_t y, int32_t z)
{
    // The test is strict, so a point exactly on the ceiling or the floor counts as outside. Since
    // z must be above the ceiling value and below the floor value, z grows downward.
    return z > CeilingHeight(m, sector, x, y) && z < FloorHeight(m, sector, x, y);
}

// Bit 1 of search asks for a nonzero low tag and bit 2 for a nonzero high tag, so search 3 accepts
// either. For example, search 2 with lowTag 5 and highTag 0 gives false.
bool TagQualifies(int32_t search, int16_t lowTag, int16_t highTag)
{
    return ((search & 1) && lowTag != 0) || ((search & 2) && highTag != 0);
}

// Holds the state of one NearTag call, shared by every SearchWalls and SearchSprites call. The
// segment end (ex, ey, ez) starts at the full range and is pulled in by each record, so a later
// wall or sprite is taken only if it is nearer.
struct TagSearch {
    int32_t startX, startY, startZ;
    int32_t sector;
    int32_t search;
    int32_t c, s;    // direction cosine and sine
    int32_t vx, vy;  // the full search vector
    int32_t ex, ey, ez;  // the current end of the search segment
    int16_t *tagSector, *tagWall, *tagSprite;
    int32_t *hitDistance;

    // The distance is the dot product of the hit's offset with (c, s), shifted down 14 bits.
    // Moving the segment end to the hit makes later IntersectSegments tests reject crossings
    // beyond it.
    void Record(int32_t x, int32_t y, int32_t z)
    {
        *hitDistance = DotShift(Sub(x, startX), c, Sub(y, startY), s, 14);
        ex = x;
        ey = y;
        ez = z;
    }
};

// Returns whether anything was recorded.
bool SearchWalls(const MapData &m, int32_t sector, TagSearch &q)
{
    bool recorded = false;
    const SectorRecord &rec = m.sectors[sector];
    for (int32_t n = 0; n < rec.wallCount; ++n) {
        int32_t index = rec.firstWall + n;
        Segment w;
        if (!WallSegment(m, index, &w)) continue;
        const WallRecord &wall = m.walls[index];
        int32_t next = NeighbourOf(wall);
        // good is a bit set: 1 when the neighbour sector qualifies and 2 when the wall itself
        // does. A value of 3 records both.
        int32_t good = 0;
        if (next >= 0 && TagQualifies(q.search, m.sectors[next].lowTag, m.sectors[next].highTag))
            good = 1;
        if (TagQualifies(q.search, wall.lowTag, wall.highTag)) good += 2;
        // A wall that has no qualifying tag and no neighbour can neither be recorded nor lead to
        // another sector.
        if (good == 0 && next < 0) continue;
        // The cross product of the two endpoint offsets must be non-negative. A start lying on the
        // wall's line therefore still passes.
        if (Mul(Sub(w.x1, q.startX), Sub(w.y2, q.startY)) < Mul(Sub(w.x2, q.startX), Sub(w.y1, q.startY)))
            continue;  // the viewer is behind it

        Crossing i;
        // The wall is tested against the current, possibly shortened, segment, so a crossing
        // behind the last record is rejected.
        if (!IntersectSegments(q.startX, q.startY, q.startZ, q.ex, q.ey, q.ez, w.x1, w.y1, w.x2,
                               w.y2, &i))
            continue;
        if (good != 0) {
            if (good & 1) *q.tagSector = static_cast<int16_t>(next);
            if (good & 2) *q.tagWall = static_cast<int16_t>(index);
            q.Record(i.x, i.y, i.z);
            recorded = true;
        }
        // The neighbour is queued whether or not this wall was recorded. AppendUnique drops
        // repeats.
        if (next >= 0) VisitList().AppendUnique(next);
    }
    return recorded;
}

// Tagged sprites of the viewer's own sector, looked at after the walls of
// each sector reached. A scan changes nothing unless a wall was recorded since
// the previous one (each sprite it records is strictly nearer than the last
// record), so only those scans are run. A wall's record is usually nearer, but
// not always: the 32-bit distance sum wraps for a segment more than 2^31 long.
void SearchSprites(const MapData &m, TagSearch &q)
{
    // bot is the squared length of the search vector. It is 0 when the range is 0 or the sine
    // table is all zeros, and then no sprite is taken.
    int32_t bot = Add(Mul(q.vx, q.vx), Mul(q.vy, q.vy));
    // Both sides are compared as 16-bit unsigned values.
    uint16_t home = static_cast<uint16_t>(q.sector);
    for (int32_t index = 0; index < SpriteCount(m); ++index) {
        const SpriteRecord &sp = m.sprites[index];
        if (static_cast<uint16_t>(sp.sector) != home) continue;
        if (!TagQualifies(q.search, sp.lowTag, sp.highTag)) continue;
        int32_t width, height;
        GetTileDimensions(sp.tile, &width, &height);
        // topt is the projection of the sprite's offset onto the search vector. It is positive
        // only for sprites ahead of the start.
        int32_t topt = Add(Mul(q.vx, Sub(sp.x, q.startX)), Mul(q.vy, Sub(sp.y, q.startY)));
        if (topt <= 0 || bot == 0) continue;

        int32_t iz = q.startZ;
        int32_t hh = height * sp.repeatY;
        int32_t sz = Mul(16, sp.z);
        // The sprite spans 16*z - 4*hh up to 16*z. Centring shifts the span down by 2*hh. With
        // height 64, repeatY 1 and z 0, a centred sprite spans -128 to 128.
        if (sp.flags & KELVOR_SPRITE_Z_CENTRED) sz = Add(sz, 2 * hh);
        if (!(Sub(sz, 4 * hh) <= iz && iz <= sz)) continue;

        // topu is the perpendicular component. offx and offy rebuild the offset from the line,
        // which must satisfy offx² + offy² ≤ ww²>>7. For ww 64 that limit is 4096>>7 = 32.
        int32_t topu = Sub(Mul(q.vx, Sub(sp.y, q.startY)), Mul(q.vy, Sub(sp.x, q.startX)));
        int32_t offx = ScaleDiv(q.vx, topu, bot);
        int32_t offy = ScaleDiv(q.vy, topu, bot);
        int32_t ww = width * sp.repeatX;
        if (Add(Mul(offx, offx), Mul(offy, offy)) > (Mul(ww, ww) >> 7)) continue;

        int32_t ix = Add(q.startX, ScaleDiv(q.vx, topt, bot));
        int32_t iy = Add(q.startY, ScaleDiv(q.vy, topt, bot));
        // The hit must be strictly nearer than the segment end by Manhattan distance, so at equal
        // distance the earlier record stands.
        if (!(Manhattan(ix, iy, q.startX, q.startY) < Manhattan(q.ex, q.ey, q.startX, q.startY)))
            continue;
        *q.tagSprite = static_cast<int16_t>(index);
        // Sprite hits are recorded at the start height.
        q.Record(ix, iy, iz);
    }
}

}  // namespace

}  // namespace kelvor::engine::world

using namespace kelvor::engine::world;

extern "C" {

// Walks the sectors breadth-first through the openings the segment crosses. It returns 1 only when
// sector2 ends up in the visit list.
KELVOR_API int32_t KELVOR_ANIMATE_CanSee(int32_t x1, int32_t y1, int32_t z1, int32_t sector1,
                                         int32_t x2, int32_t y2, int32_t z2, int32_t sector2)
{
    sector1 = Low16(sector1);
    sector2 = Low16(sector2);
    // With equal x and y there is no segment to cross, so z is ignored and only the sectors
    // decide.
    if (x1 == x2 && y1 == y2) return sector1 == sector2 ? 1 : 0;
    const MapData *map = Map();
    if (!map) return 0;
    const MapData &m = *map;

    int32_t x21 = Sub(x2, x1), y21 = Sub(y2, y1), z21 = Sub(z2, z1);
    SectorVisitList &visits = VisitList();
    visits.Reset(sector1);
    for (int32_t v = 0; v < visits.count; ++v) {
        int32_t sector = visits.entries[v];
        if (!SectorInTable(sector)) continue;
        const SectorRecord &rec = m.sectors[sector];
        for (int32_t n = 0; n < rec.wallCount; ++n) {
            int32_t index = rec.firstWall + n;
            Segment w;
            if (!WallSegment(m, index, &w)) continue;
            int32_t x31 = Sub(w.x1, x1), y31 = Sub(w.y1, y1);
            int32_t x34 = Sub(w.x1, w.x2), y34 = Sub(w.y1, w.y2);
            int32_t bot = Sub(Mul(y21, x34), Mul(x21, y34));
            // Parallel walls and walls crossed from their back side have bot ≤ 0 and are skipped.
            if (bot <= 0) continue;
            int32_t t = Sub(Mul(y21, x31), Mul(x21, y31));
            // The unsigned compare covers 0 ≤ t < bot in one test. For example, t = -1 becomes
            // 4294967295, which is at least bot.
            if (static_cast<uint32_t>(t) >= static_cast<uint32_t>(bot)) continue;
            int32_t u = Sub(Mul(y31, x34), Mul(x31, y34));
            if (static_cast<uint32_t>(u) >= static_cast<uint32_t>(bot)) continue;

            const WallRecord &wall = m.walls[index];
            int32_t next = NeighbourOf(wall);
            // Any crossed wall without a neighbour, or flagged as blocking sight, returns 0 at
            // once, even when sector2 has already been queued.
            if (next < 0 || (wall.flags & KELVOR_WALL_BLOCKS_SIGHT)) return 0;
            // f is u/bot as a 24-bit fraction. For u = 50 and bot = 100, f is 2^23, so X = x1 +
            // x21/2.
            int32_t f = DivShift(u, bot, 24);
            int32_t X = Add(x1, MulShift(x21, f, 24));
            int32_t Y = Add(y1, MulShift(y21, f, 24));
            int32_t Z = Add(z1, MulShift(z21, f, 24));
            if (!BetweenCeilingAndFloor(m, sector, X, Y, Z)) return 0;
            // The crossing point must lie within the height gap of both sectors.
            if (!BetweenCeilingAndFloor(m, next, X, Y, Z)) return 0;
            visits.AppendUnique(next);
        }
    }
    return visits.Contains(sector2) ? 1 : 0;
}

KELVOR_API int32_t KELVOR_ANIMATE_NearTag(int32_t startX, int32_t startY, int32_t startZ,
                                          int32_t sector, int32_t angle, int16_t *tagSector,
                                          int16_t *tagWall, int16_t *tagSprite,
                                          int32_t *hitDistance, int32_t range, int32_t search)
{
    // When any output is null, the function returns without writing anything.
    if (!tagSector || !tagWall || !tagSprite || !hitDistance) return 0;
    *tagSector = -1;
    *tagWall = -1;
    *tagSprite = -1;
    *hitDistance = 0;
    sector = Low16(sector);
    // Only the low byte of search counts, read as signed. For example, 258 becomes 2, while 255
    // becomes -1 and is refused.
    search = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(search)));
    if (sector < 0 || search < 1 || search > 3) return 0;
    const MapData *map = Map();
    if (!map || !SectorInTable(sector)) return 0;
    const MapData &m = *map;

    TagSearch q{};
    q.startX = startX;
    q.startY = startY;
    q.startZ = startZ;
    q.sector = sector;
    q.search = search;
    q.c = Cosine(Angle(angle));
    q.s = Sine(Angle(angle));
    // The search vector is the direction scaled by range.
    q.vx = MulShift(q.c, range, 14);
    q.vy = MulShift(q.s, range, 14);
    q.ex = Add(startX, q.vx);
    q.ey = Add(startY, q.vy);
    q.ez = 0;
    q.tagSector = tagSector;
    q.tagWall = tagWall;
    q.tagSprite = tagSprite;
    q.hitDistance = hitDistance;

    SectorVisitList &visits = VisitList();
    visits.Reset(sector);
    for (int32_t v = 0; v < visits.count; ++v) {
        int32_t s = visits.entries[v];
        bool recorded = SearchWalls(m, s, q);
        // recorded describes only the walls of this sector. The sprite scan always runs after the
        // first sector.
        if (v == 0 || recorded) SearchSprites(m, q);
    }
    // The result is returned only through the four outputs.
    return 0;
}

}  // extern "C"
