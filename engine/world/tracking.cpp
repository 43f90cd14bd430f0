// The tracked current sector, position checks, the tile animation clock and
// the sprite lookups.
#include <atomic>

#include "platform/clock.h"
#include "world/world.h"

namespace kelvor::engine::world {

namespace {

// The render thread reads the current sector while the host's thread moves
// it: one atomic 32-bit value.
struct Tracking {
    // -1 until ChangeCurrentSector or SetCurrentPosition stores a value.
    std::atomic<int32_t> currentSector{-1};
    // Written only by SetCurrentPosition: 1 when its last full run moved the current sector, else
    // 0.
    int32_t currentSectorChanged = 0;
};

Tracking tracking;

constexpr int32_t kPositionBox = 150;
// A wall carrying either flag blocks a position just as a wall with no neighbour does.
constexpr uint16_t kWallBlocksPosition = KELVOR_WALL_BLOCKING | KELVOR_WALL_BLOCKS_SHOTS;

}  // namespace

}  // namespace kelvor::engine::world

using namespace kelvor::engine::world;

extern "C" {

KELVOR_API void KELVOR_ANIMATE_ChangeCurrentSector(int32_t sector)
{
    // The value is stored unchecked and the changed flag is left alone. Readers test the value
    // with SectorInTable.
    tracking.currentSector.store(sector, std::memory_order_relaxed);
}

KELVOR_API int32_t KELVOR_ANIMATE_HasCurrentSectorChanged(void) { return tracking.currentSectorChanged; }

KELVOR_API int32_t KELVOR_ANIMATE_GetCurrentSector(void)
{
    return tracking.currentSector.load(std::memory_order_relaxed);
}

// When no sector holds the point, or the fallback is a current sector that
// is none, the current sector stays as it was and the changed flag is 0.
KELVOR_API void KELVOR_ANIMATE_SetCurrentPosition(int32_t x, int32_t y, int32_t z)
{
    const MapData *m = Map();
    int32_t current = tracking.currentSector.load(std::memory_order_relaxed);
    int32_t s = current;
    // The search starts from the current sector.
    if (m) UpdateSector(x, y, &s);
    if (!m || !SectorInTable(s)) {
        tracking.currentSectorChanged = 0;
        return;
    }
    // A point above the found sector's ceiling keeps the current sector.
    if (CeilingHeight(*m, s, x, y) > z) s = current;
    if (!SectorInTable(s)) {
        tracking.currentSectorChanged = 0;
        return;
    }
    // A point below the floor also keeps the current sector.
    int32_t found = FloorHeight(*m, s, x, y) < z ? current : s;
    tracking.currentSectorChanged = found != current ? 1 : 0;
    tracking.currentSector.store(found, std::memory_order_relaxed);
}

KELVOR_API int32_t KELVOR_ANIMATE_IsPositionValid(int32_t x, int32_t y, int32_t z, int32_t limit)
{
    const MapData *map = Map();
    if (!map) return 0;
    const MapData &m = *map;
    int32_t current = tracking.currentSector.load(std::memory_order_relaxed);
    int32_t s = current;
    UpdateSector(x, y, &s);
    if (!SectorInTable(s)) return 0;
    const SectorRecord &rec = m.sectors[s];

    // Only the loop of the first wall is walked, following nextPoint.
    if (s == current) {
        int32_t w = rec.firstWall;
        for (int32_t n = 0; n < rec.wallCount; ++n) {
            // At most wallCount links are followed, stopping at the first index outside the table.
            if (!WallInTable(w)) break;
            const WallRecord &wall = m.walls[w];
            if (!WallInTable(wall.nextPoint)) break;
            // Walls are checked only when the point is still in the current sector.
            if (NeighbourOf(wall) < 0 || (wall.flags & kWallBlocksPosition)) {
                const WallRecord &next = m.walls[wall.nextPoint];
                if (BoxTouchesSegment(x, y, wall.x, wall.y, next.x, next.y, kPositionBox) != 0) return 0;
            }
            w = wall.nextPoint;
        }
    }
    // z may be at most limit - 500 past the floor. For a floor of 1000 and limit 0, z must be 500
    // or less.
    if (Add(Sub(z, FloorHeight(m, s, x, y)), 500) > limit) return 0;
    // This compares against the stored ceilingZ, not the sloped CeilingHeight.
    return z >= rec.ceilingZ ? 1 : 0;
}

KELVOR_API int32_t KELVOR_ANIMATE_GetTileIncrement(const TileInfo *tile)
{
    if (!tile) return 0;
    uint32_t a = tile->animation;
    // The low 6 bits give n, bits 6–7 give the mode, and bits 24–27 halve the tick count per step.
    uint32_t n = a & 63;
    if (n == 0) return 0;
    uint32_t t = (kelvor::platform::TickMilliseconds() / 18) >> ((a >> 24) & 15);
    switch (a & 192) {
    case 64: {
        // Mode 64 goes up and back: with n = 3 it gives 0, 1, 2, 3, 2, 1.
        uint32_t r = t % (2 * n);
        return static_cast<int32_t>(r < n ? r : 2 * n - r);
    }
    // Mode 128 counts 0 to n, and mode 192 counts 0 to -n.
    case 128: return static_cast<int32_t>(t % (n + 1));
    case 192: return -static_cast<int32_t>(t % (n + 1));
    default: return 0;
    }
}

KELVOR_API int32_t KELVOR_ANIMATE_LookForSpriteInSector(int32_t sector, int32_t tile, int32_t lowTag)
{
    const MapData *m = Map();
    if (!m) return -1;
    for (int32_t i = 0; i < SpriteCount(*m); ++i) {
        const SpriteRecord &sp = m->sprites[i];
        // The fields are compared as 16-bit unsigned values, so a negative sector or tile never
        // matches.
        if (static_cast<uint16_t>(sp.sector) != sector || static_cast<uint16_t>(sp.tile) != tile) continue;
        // A lowTag of -1 accepts any low tag.
        if (lowTag != -1 && static_cast<uint16_t>(sp.lowTag) != lowTag) continue;
        return i;
    }
    return -1;
}

KELVOR_API int32_t KELVOR_ANIMATE_LookForSpriteWithSameTag(int32_t lowTag, int32_t highTag, int32_t skip)
{
    const MapData *m = Map();
    if (!m) return -1;
    for (int32_t i = 0; i < SpriteCount(*m); ++i) {
        const SpriteRecord &sp = m->sprites[i];
        // The first match in index order is returned. skip excludes one index, and -1 excludes
        // none.
        if (static_cast<uint16_t>(sp.lowTag) == lowTag && static_cast<uint16_t>(sp.highTag) == highTag &&
            i != skip)
            return i;
    }
    return -1;
}

}  // extern "C"
