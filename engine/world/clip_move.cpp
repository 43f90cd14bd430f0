// Movement clipping: moves a body by one velocity step, keeping it away from
// walls and blocking sprites and sliding it along what it hits.
//
// Every obstacle near the path becomes straight collision lines already pushed
// out by the body's radius; the body is then traced as a point against those
// lines, up to three times, each time sliding the rest of the move along the
// line it hit.
#include <cmath>

#include "world/world.h"

namespace kelvor::engine::world {

namespace {

// This base and the sprite base below are added to a wall or sprite index to form the object code
// stored with each line; ClipMove returns that code for the first hit.
constexpr int32_t kWallObject = 32768;
constexpr int32_t kSpriteObject = 49152;
// How many one-unit steps PushAwayFromLine may take. A goal projected onto the
// line needs a handful; more only happens with coordinates so large that the
// side test wraps.
constexpr int32_t kMaxPushSteps = 1 << 16;

// A line the traced point may not cross from its positive side. The side tests use the direction
// from (x1,y1) to (x2,y2).
struct ClipLine {
    int32_t x1, y1, x2, y2;
    int16_t object;
};

// The scratch tables of one move. Lines past the 512th are not kept: the
// body is then only stopped by the first 512 lines gathered.
struct ClipMoveState {
    ClipLine clipLines[kClipLineCapacity];
    int32_t clipLineCount = 0;
    int16_t hitLineHistory[4] = {};

    // The body and the box around its path.
    int32_t x = 0, y = 0, z = 0;
    // cx, cy is the middle of the path, and rad is the half-size of the square box around it that
    // limits what is gathered.
    int32_t cx = 0, cy = 0, rad = 0;
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t gx = 0, gy = 0;
    // wallDistance is the radius that pushes the lines out; the clearances widen the vertical
    // tests against floors, ceilings and sprites.
    int32_t wallDistance = 0, ceilingClearance = 0, floorClearance = 0;
};

// One scratch state is shared by every call; each call sets its fields and resets the line count
// before gathering.
ClipMoveState clip;

void AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t object)
{
    if (clip.clipLineCount >= kClipLineCapacity) return;
    // The object code is cut to 16 bits when it is stored.
    clip.clipLines[clip.clipLineCount++] = {x1, y1, x2, y2, static_cast<int16_t>(static_cast<uint16_t>(object))};
}

bool WallBlocks(const MapData &m, int32_t sector, const WallRecord &wall, const Segment &w,
                uint32_t wallMask)
{
    int32_t next = NeighbourOf(wall);
    // A wall with no sector behind it, or one whose flags match the wall half of the clip mask,
    // always blocks.
    if (next < 0 || (wall.flags & wallMask)) return true;

    Crossing p;
    // Heights are compared where the path crosses the wall, or at the body's start when the ray
    // does not cross it.
    if (!IntersectRay(clip.x, clip.y, 0, clip.gx, clip.gy, 0, w.x1, w.y1, w.x2, w.y2, &p))
        p = {clip.x, clip.y, 0};
    const SectorRecord &other = m.sectors[next];

    // Heights are multiplied by 16, the same scale the comparisons with z use.
    int32_t f1 = Mul(16, FloorHeight(m, sector, p.x, p.y));
    int32_t f2 = Mul(16, FloorHeight(m, next, p.x, p.y));
    // Blocks when the far floor is more than 256 below the near one in value, is not parallax, and
    // z is at least f2 - floorClearance + 1.
    if (f2 < Sub(f1, 256) && !(other.floorFlags & KELVOR_SECTOR_PARALLAX) &&
        clip.z >= Add(Sub(f2, clip.floorClearance), 1))
        return true;

    int32_t c1 = Mul(16, CeilingHeight(m, sector, p.x, p.y));
    int32_t c2 = Mul(16, CeilingHeight(m, next, p.x, p.y));
    // The same test for ceilings: the far ceiling is more than 256 above the near one in value, is
    // not parallax, and z is at most c2 + ceilingClearance - 1.
    return c2 > Add(c1, 256) && !(other.ceilingFlags & KELVOR_SECTOR_PARALLAX) &&
           clip.z <= Sub(Add(c2, clip.ceilingClearance), 1);
}

void GatherWalls(const MapData &m, int32_t sector, uint32_t wallMask)
{
    const SectorRecord &s = m.sectors[sector];
    for (int32_t i = 0; i < s.wallCount; ++i) {
        int32_t index = s.firstWall + i;
        Segment w;
        if (!WallSegment(m, index, &w)) continue;
        // Skips walls that lie wholly outside the box on either axis.
        if (w.x1 < clip.xmin && w.x2 < clip.xmin) continue;
        if (w.x1 > clip.xmax && w.x2 > clip.xmax) continue;
        if (w.y1 < clip.ymin && w.y2 < clip.ymin) continue;
        if (w.y1 > clip.ymax && w.y2 > clip.ymax) continue;

        int32_t dx = Sub(w.x2, w.x1), dy = Sub(w.y2, w.y1);
        // Skips walls the body is behind, judged by the sign of the cross product taken from the
        // wall's start.
        if (Mul(dx, Sub(clip.y, w.y1)) < Mul(Sub(clip.x, w.x1), dy)) continue;  // behind it
        int32_t ka = Mul(dx, Sub(dx > 0 ? clip.ymin : clip.ymax, w.y1));
        int32_t kb = Mul(dy, Sub(dy > 0 ? clip.xmax : clip.xmin, w.x1));
        // Tests the box corner that lies furthest toward the wall's back; if even that corner is
        // on the front side, the box never reaches the wall.
        if (ka >= kb) continue;  // the whole box is on its front side

        const WallRecord &wall = m.walls[index];
        if (!WallBlocks(m, sector, wall, w, wallMask)) {
            // A passable wall queues the sector behind it, so the loop in ClipMove gathers that
            // sector too; AppendUnique keeps each sector to one entry.
            VisitList().AppendUnique(wall.nextSector);
            continue;
        }
        int32_t object = kWallObject + index;
        // A blocking wall becomes five lines. At each end it gets a vertical and a horizontal cap
        // of half-length wallDistance, placed on the side facing the move, and the wall itself is
        // shifted outward by wallDistance on both axes.
        int32_t wd = clip.wallDistance;
        int32_t b = clip.gx < 0 ? Neg(wd) : wd;
        AddLine(Sub(w.x1, b), Sub(w.y1, b), Sub(w.x1, b), Add(w.y1, b), object);
        AddLine(Sub(w.x2, b), Sub(w.y2, b), Sub(w.x2, b), Add(w.y2, b), object);
        b = clip.gy < 0 ? Neg(wd) : wd;
        AddLine(Add(w.x1, b), Sub(w.y1, b), Sub(w.x1, b), Sub(w.y1, b), object);
        AddLine(Add(w.x2, b), Sub(w.y2, b), Sub(w.x2, b), Sub(w.y2, b), object);
        int32_t ox = dy > 0 ? Neg(wd) : wd;
        int32_t oy = dx < 0 ? Neg(wd) : wd;
        AddLine(Add(w.x1, ox), Add(w.y1, oy), Add(w.x2, ox), Add(w.y2, oy), object);
    }
}

void AddFacingSprite(const SpriteRecord &sp, int32_t object, int32_t daz, int32_t k)
{
    if (!(clip.xmin <= sp.x && sp.x <= clip.xmax && clip.ymin <= sp.y && sp.y <= clip.ymax)) return;
    // z must lie strictly inside the sprite's span from daz - k to daz, widened by the two
    // clearances.
    if (!(Sub(Sub(daz, k), clip.floorClearance) < clip.z && clip.z < Add(daz, clip.ceilingClearance)))
        return;
    // The sprite becomes two lines, one vertical and one horizontal, each with half-length
    // wallDistance + 4 * clipDistance and placed on the side facing the move.
    int32_t reach = Add(clip.wallDistance, 4 * sp.clipDistance);
    int32_t b = clip.gx < 0 ? Neg(reach) : reach;
    AddLine(Sub(sp.x, b), Sub(sp.y, b), Sub(sp.x, b), Add(sp.y, b), object);
    b = clip.gy < 0 ? Neg(reach) : reach;
    AddLine(Add(sp.x, b), Sub(sp.y, b), Sub(sp.x, b), Sub(sp.y, b), object);
}

void AddWallSprite(const SpriteRecord &sp, int32_t object, int32_t daz, int32_t k, int32_t width)
{
    if (!(Sub(Sub(daz, k), clip.floorClearance) < clip.z && clip.z < Add(daz, clip.ceilingClearance)))
        return;
    uint32_t a = Angle(sp.angle);
    int32_t xoff = (sp.flags & KELVOR_SPRITE_FLIP_X) ? -sp.offsetX : sp.offsetX;
    int32_t ux = Sine(a) * sp.repeatX;
    int32_t uy = Sine(a - kQuarterTurn) * sp.repeatX;
    // The endpoints follow from the angle, repeatX and width, shifted by offsetX, whose sign
    // FLIP_X turns over.
    int32_t middle = (width >> 1) + xoff;
    int32_t x1 = Sub(sp.x, MulShift(ux, middle, 16));
    int32_t x2 = Add(x1, MulShift(ux, width, 16));
    int32_t y1 = Sub(sp.y, MulShift(uy, middle, 16));
    int32_t y2 = Add(y1, MulShift(uy, width, 16));
    // A sprite segment that does not touch the box around the path adds nothing.
    if (BoxTouchesSegment(clip.cx, clip.cy, x1, y1, x2, y2, clip.rad) == 0) return;

    int32_t dax = MulShift(Sine(a + 768u), clip.wallDistance, 14);
    int32_t day = MulShift(Sine(a + 256u), clip.wallDistance, 14);
    int32_t x = clip.x, y = clip.y;
    // The body's side of the sprite picks the face that gets a line. A one-sided sprite seen from
    // its back adds nothing.
    if (Mul(Sub(x1, x), Sub(y2, y)) >= Mul(Sub(x2, x), Sub(y1, y))) {
        AddLine(Add(x1, dax), Add(y1, day), Add(x2, day), Sub(y2, dax), object);
    } else {
        if (sp.flags & KELVOR_SPRITE_ONE_SIDED) return;  // seen from behind
        AddLine(Sub(x2, dax), Sub(y2, day), Sub(x1, day), Add(y1, dax), object);
    }
    // If the body lies past one end of the sprite (a negative dot product along it), a cap line is
    // added across that end too.
    if (Add(Mul(Sub(x2, x1), Sub(x, x1)), Mul(Sub(y2, y1), Sub(y, y1))) < 0)
        AddLine(Sub(x1, day), Add(y1, dax), Add(x1, dax), Add(y1, day), object);
    else if (Add(Mul(Sub(x1, x2), Sub(x, x2)), Mul(Sub(y1, y2), Sub(y, y2))) < 0)
        AddLine(Add(x2, day), Sub(y2, dax), Sub(x2, dax), Sub(y2, day), object);
}

void AddFloorSprite(const SpriteRecord &sp, int32_t object, int32_t sz, int32_t width, int32_t height)
{
    int32_t z = clip.z;
    if (!(Sub(sz, clip.floorClearance) < z && z < Add(sz, clip.ceilingClearance))) return;
    // A one-sided floor sprite adds nothing when z > sz if it is unflipped, or when z <= sz if
    // FLIP_Y is set.
    if ((sp.flags & KELVOR_SPRITE_ONE_SIDED) && (z > sz) == ((sp.flags & KELVOR_SPRITE_FLIP_Y) == 0)) return;

    uint32_t a = Angle(sp.angle);
    int32_t xoff = (sp.flags & KELVOR_SPRITE_FLIP_X) ? -sp.offsetX : sp.offsetX;
    int32_t yoff = (sp.flags & KELVOR_SPRITE_FLIP_Y) ? -sp.offsetY : sp.offsetY;
    int32_t c = Cosine(a), s = Sine(a);
    int32_t dax = ((width >> 1) + xoff) * sp.repeatX;
    int32_t day = ((height >> 1) + yoff) * sp.repeatY;
    int32_t rx[4], ry[4];
    // rx/ry are the four corners of the rotated rectangle: corner 0 is offset from the sprite by
    // half its size plus the offsets, corner 1 lies along the width, and corners 2 and 3 lie along
    // the height.
    rx[0] = Add(sp.x, DotShift(s, dax, c, day, 16));
    ry[0] = Add(sp.y, DotShift(s, day, -c, dax, 16));
    int32_t l = sp.repeatX * width;
    rx[1] = Sub(rx[0], MulShift(s, l, 16));
    ry[1] = Add(ry[0], MulShift(c, l, 16));
    l = sp.repeatY * height;
    rx[2] = Sub(rx[1], MulShift(c, l, 16));
    rx[3] = Sub(rx[0], MulShift(c, l, 16));
    ry[2] = Sub(ry[1], MulShift(s, l, 16));
    ry[3] = Sub(ry[0], MulShift(s, l, 16));

    int32_t x = clip.x, y = clip.y;
    auto front = [&](int i, int j) {
        return Mul(Sub(rx[i], x), Sub(ry[j], y)) < Mul(Sub(rx[j], x), Sub(ry[i], y));
    };
    auto touches = [&](int i, int j) {
        return BoxTouchesSegment(clip.cx, clip.cy, rx[i], ry[i], rx[j], ry[j], clip.rad) != 0;
    };
    // Of each pair of opposite edges, only the edge the body faces adds a line, pushed out by the
    // same offsets, and only when it touches the box.
    if (front(0, 1)) {
        if (touches(1, 0)) AddLine(Sub(rx[1], day), Add(ry[1], dax), Add(rx[0], dax), Add(ry[0], day), object);
    } else if (front(2, 3)) {
        if (touches(3, 2)) AddLine(Add(rx[3], day), Sub(ry[3], dax), Sub(rx[2], dax), Sub(ry[2], day), object);
    }
    if (front(1, 2)) {
        if (touches(2, 1)) AddLine(Sub(rx[2], dax), Sub(ry[2], day), Sub(rx[1], day), Add(ry[1], dax), object);
    } else if (front(3, 0)) {
        if (touches(0, 3)) AddLine(Add(rx[0], dax), Add(ry[0], day), Add(rx[3], day), Sub(ry[3], dax), object);
    }
}

void GatherSprites(const MapData &m, int32_t sector, uint32_t spriteMask)
{
    const Geometry &g = State();
    int32_t steps = 0;
    // The step cap ends the walk of the sector's sprite chain even if the chain loops.
    for (int32_t k = g.spriteSectorHead[sector]; k >= 0 && steps < kMaxSprites;
         k = g.spriteSectorNext[k], ++steps) {
        const SpriteRecord &sp = m.sprites[k];
        if (!(sp.flags & spriteMask)) continue;
        int32_t width, height;
        GetTileDimensions(sp.tile, &width, &height);
        int32_t sz = Mul(16, sp.z);
        // k4 is the sprite's height on the z scale; a z-centred sprite moves daz down by half of
        // it.
        int32_t k4 = height * sp.repeatY * 4;
        int32_t daz = (sp.flags & KELVOR_SPRITE_Z_CENTRED) ? Add(sz, k4 >> 1) : sz;
        int32_t object = kSpriteObject + k;
        // Sprite kinds other than these three add nothing.
        switch (sp.flags & KELVOR_SPRITE_KIND_MASK) {
        case KELVOR_SPRITE_KIND_FACING: AddFacingSprite(sp, object, daz, k4); break;
        case KELVOR_SPRITE_KIND_WALL: AddWallSprite(sp, object, daz, k4, width); break;
        case KELVOR_SPRITE_KIND_FLOOR: AddFloorSprite(sp, object, sz, width, height); break;
        default: break;
        }
    }
}

// Cuts the segment from (x3,y3) to (*x4,*y4) at the nearest crossing line (by Manhattan distance),
// newest line first, and returns that line's index or -1 when no line is crossed.
int32_t TraceClipLines(int32_t x3, int32_t y3, int32_t *x4, int32_t *y4)
{
    int32_t hit = -1;
    for (int32_t i = clip.clipLineCount - 1; i >= 0; --i) {
        const ClipLine &l = clip.clipLines[i];
        int32_t x21 = Sub(l.x2, l.x1), y21 = Sub(l.y2, l.y1);
        int32_t topu = Sub(Mul(x21, Sub(y3, l.y1)), Mul(Sub(x3, l.x1), y21));
        // A line counts only if the start is strictly on its positive side, the end is on or past
        // it, and the path separates the line's two endpoints.
        if (topu <= 0) continue;
        if (Mul(x21, Sub(*y4, l.y1)) > Mul(Sub(*x4, l.x1), y21)) continue;
        int32_t x43 = Sub(*x4, x3), y43 = Sub(*y4, y3);
        if (Mul(x43, Sub(l.y1, y3)) > Mul(Sub(l.x1, x3), y43)) continue;
        if (Mul(x43, Sub(l.y2, y3)) <= Mul(Sub(l.x2, x3), y43)) continue;
        int32_t bot = Sub(Mul(x43, y21), Mul(x21, y43));
        if (bot == 0) continue;

        int32_t nx = 0, ny = 0;
        int32_t tries = 0;
        // Steps the crossing fraction back one unit at a time until the point is on the start's
        // side, so the body stops short of the line. After 256 failed tries the end is pinned to
        // the start and that line is returned at once.
        for (; tries < 256; ++tries) {
            nx = Add(x3, ScaleDiv(x43, topu, bot));
            ny = Add(y3, ScaleDiv(y43, topu, bot));
            topu = Sub(topu, 1);
            if (Mul(x21, Sub(ny, l.y1)) > Mul(Sub(nx, l.x1), y21)) break;
        }
        if (tries == 256) {
            *x4 = x3;
            *y4 = y3;
            return i;
        }
        // Only a crossing nearer than the current end replaces it, so the nearest hit wins.
        if (Manhattan(nx, ny, x3, y3) < Manhattan(*x4, *y4, x3, y3)) {
            *x4 = nx;
            *y4 = ny;
            hit = i;
        }
    }
    return hit;
}

int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }

// Walks the point one unit at a time, alternating axes, until it is strictly
// on the line's open side. False when that takes more than kMaxPushSteps.
bool PushAwayFromLine(int32_t *x, int32_t *y, const ClipLine &l)
{
    int32_t dx = Sub(l.x2, l.x1), dy = Sub(l.y2, l.y1);
    int32_t ox = Sign(Neg(dy)), oy = Sign(dx);
    // The steps alternate between the axes, starting with y when |dx| <= |dy|.
    bool first = Abs(dx) <= Abs(dy);
    for (int32_t step = 0; step <= kMaxPushSteps; ++step) {
        if (Mul(dx, Sub(*y, l.y1)) > Mul(Sub(*x, l.x1), dy)) return true;
        if (first)
            *y = Add(*y, oy);
        else
            *x = Add(*x, ox);
        first = !first;
    }
    return false;
}

// The sector is stored in 16 bits.
void StoreSector(int16_t *sector, int32_t value) { *sector = static_cast<int16_t>(value); }

// Prefers the first visited sector that contains the point. Otherwise it tries every sector
// containing the point, from the highest index down, and takes at once one whose ceiling is at or
// below z and whose floor is at or above z in value. Failing that, it keeps the sector with z
// nearest its ceiling or floor; the result is -1 when no sector contains the point.
void FindFinalSector(const MapData &m, int32_t x, int32_t y, int32_t z, int16_t *sector)
{
    const SectorVisitList &visits = VisitList();
    for (int32_t i = 0; i < visits.count; ++i) {
        if (PointInSector(x, y, Low16(visits.entries[i])) == 1) {
            StoreSector(sector, visits.entries[i]);
            return;
        }
    }
    StoreSector(sector, -1);
    int32_t best = INT32_MAX;
    for (int32_t j = SectorCount(m) - 1; j >= 0; --j) {
        if (PointInSector(x, y, j) != 1) continue;
        int32_t t = Sub(Mul(16, CeilingHeight(m, j, x, y)), z);
        if (t > 0) {
            if (t < best) {
                StoreSector(sector, j);
                best = t;
            }
            continue;
        }
        t = Sub(z, Mul(16, FloorHeight(m, j, x, y)));
        if (t <= 0) {
            StoreSector(sector, j);
            return;
        }
        if (t < best) {
            StoreSector(sector, j);
            best = t;
        }
    }
}

}  // namespace

}  // namespace kelvor::engine::world

using namespace kelvor::engine::world;

extern "C" {

KELVOR_API int32_t KELVOR_ANIMATE_ClipMove(int32_t *x, int32_t *y, int32_t *z, int16_t *sector,
                                           int32_t moveX, int32_t moveY, int32_t wallDistance,
                                           int32_t ceilingClearance, int32_t floorClearance,
                                           uint32_t clipMask)
{
    const MapData *map = Map();
    // Missing map or outputs, no move, or a negative sector returns 0 and changes nothing.
    if (!map || !x || !y || !z || !sector) return 0;
    if ((moveX == 0 && moveY == 0) || *sector < 0) return 0;
    const MapData &m = *map;

    // The move is in 1/16384 units; shifting right by 14 rounds toward minus infinity, so 40000
    // gives 2 and -1 gives -1.
    int32_t goalX = Add(*x, moveX >> 14);
    int32_t goalY = Add(*y, moveY >> 14);
    clip.x = *x;
    clip.y = *y;
    clip.z = *z;
    clip.gx = Sub(goalX, *x);
    clip.gy = Sub(goalY, *y);
    clip.cx = Add(*x, goalX) >> 1;
    clip.cy = Add(*y, goalY) >> 1;
    clip.wallDistance = wallDistance;
    clip.ceilingClearance = ceilingClearance;
    clip.floorClearance = floorClearance;

    // The squared length wraps in 32 bits; a wrapped (negative) sum is read
    // as the unsigned value it holds, and the radius is kept within 32 bits.
    int32_t squared = Add(Mul(clip.gx, clip.gx), Mul(clip.gy, clip.gy));
    // The box half-size is the move's length plus wallDistance plus 1032. For example, a move of
    // (3,4) with wallDistance 128 gives 5 + 128 + 1032 = 1165.
    double radius = std::sqrt(static_cast<double>(static_cast<uint32_t>(squared))) + wallDistance + 1032;
    radius = std::fmax(std::fmin(radius, 2147483647.0), -2147483648.0);
    clip.rad = static_cast<int32_t>(radius);
    clip.xmin = Sub(clip.cx, clip.rad);
    clip.xmax = Add(clip.cx, clip.rad);
    clip.ymin = Sub(clip.cy, clip.rad);
    clip.ymax = Add(clip.cy, clip.rad);

    // The low 16 bits of the clip mask test wall flags and the high 16 bits test sprite flags.
    uint32_t wallMask = clipMask & 65535;
    uint32_t spriteMask = clipMask >> 16;
    clip.clipLineCount = 0;
    SectorVisitList &visits = VisitList();
    // The visit list starts with the body's sector. GatherWalls appends neighbours, and the loop
    // below reads count afresh each pass, so those neighbours are gathered too.
    visits.Reset(*sector);

    for (int32_t i = 0; i < visits.count; ++i) {
        int32_t s = visits.entries[i];
        if (!SectorInTable(s)) continue;
        GatherWalls(m, s, wallMask);
        GatherSprites(m, s, spriteMask);
    }

    int32_t result = 0;
    int32_t firstX = moveX, firstY = moveY;
    int32_t px = *x, py = *y;
    // Up to three traces. The first hit's object becomes the result, and each later hit only
    // redirects the slide.
    int32_t cnt = 3;
    int32_t hit;
    do {
        // Each pass traces from the current point toward the current goal; ix, iy is cut back to
        // the nearest hit.
        int32_t ix = goalX, iy = goalY;
        hit = TraceClipLines(px, py, &ix, &iy);
        if (hit >= 0) {
            const ClipLine &l = clip.clipLines[hit];
            int32_t lx = Sub(l.x2, l.x1), ly = Sub(l.y2, l.y1);
            int32_t q = Add(Mul(lx, lx), Mul(ly, ly));
            if (q > 0) {
                // Projects the rest of the move onto the hit line to slide along it, with i as a
                // 20-bit fraction of the line's length. For example, a line of (100,0) and a
                // remainder of (30,40) give t 3000 and q 10000, so i is 314572 and the goal
                // becomes ix + 30, iy. i stays 0 when |t| >> 11 is at least q.
                int32_t t = Add(Mul(Sub(goalX, ix), lx), Mul(Sub(goalY, iy), ly));
                int32_t i = (Abs(t) >> 11) < q ? DivShift(t, q, 20) : 0;
                goalX = Add(ix, MulShift(lx, i, 20));
                goalY = Add(iy, MulShift(ly, i, 20));
            }
            // Compares the original move's direction along this line with each line hit earlier in
            // this call. Opposite signs mean the slide would turn back between them, so the body
            // stays at its last point.
            int32_t d1 = DotShift(lx, firstX, ly, firstY, 6);
            for (int32_t j = cnt + 1; j <= 3; ++j) {
                const ClipLine &earlier = clip.clipLines[clip.hitLineHistory[j]];
                int32_t d2 = DotShift(Sub(earlier.x2, earlier.x1), firstX,
                                      Sub(earlier.y2, earlier.y1), firstY, 6);
                if ((d1 ^ d2) < 0) {
                    // Wedged between two lines leaning against the move.
                    *x = px;
                    *y = py;
                    int32_t found = *sector;
                    UpdateSector(px, py, &found);
                    StoreSector(sector, found);
                    return result;
                }
            }
            // A push that cannot reach the open side abandons the slide.
            if (!PushAwayFromLine(&goalX, &goalY, l)) {
                goalX = ix;
                goalY = iy;
            }
            // Converts the rest of the slide back to 1/16384 units for the next pass and for the
            // loop's test.
            moveX = Shl(Sub(goalX, ix), 14);
            moveY = Shl(Sub(goalY, iy), 14);
            if (cnt == 3) result = l.object;
            clip.hitLineHistory[cnt] = static_cast<int16_t>(hit);
        }
        --cnt;
        px = ix;
        py = iy;
    } while ((moveX != 0 || moveY != 0) && hit >= 0 && cnt > 0);

    *x = px;
    *y = py;
    // The final sector is found from the visited sectors first, then from the whole map.
    FindFinalSector(m, px, py, *z, sector);
    return result;
}

}  // extern "C"
