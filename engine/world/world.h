// The world module's internal interface: the map and sine table that every
// geometry query reads, the per-sector sprite lists, the shared sector list of
// the traversals, and the primitives the queries are built from.
//
// The live map is written freely by the host, so every index read from it is
// checked against the tables before use: a sector, wall or sprite reference
// outside its table counts as none.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/sector_heights.h"
#include "kelvor.h"
#include "world/fixed_point.h"

namespace kelvor::engine::world {

constexpr int32_t kMaxSectors = KELVOR_MAX_SECTORS;
constexpr int32_t kMaxWalls = KELVOR_MAX_WALLS;
constexpr int32_t kMaxSprites = KELVOR_MAX_SPRITES;
constexpr int32_t kSineEntries = 2048;
constexpr int32_t kVisitCapacity = 512;
constexpr int32_t kClipLineCapacity = 512;

// Where the geometry reads tile sizes (sprites' extents). The default asks the
// engine's tile art.
using TileDimensionSource = void (*)(uint32_t tile, uint16_t *width, uint16_t *height);

// What KELVOR_ANIMATE_Initialize sets up, and the per-sector sprite lists.
struct Geometry {
    // The render thread asks for heights while the host's thread may attach
    // a map: the pointer is one atomic value.
    std::atomic<MapData *> worldMap{nullptr};
    // All zeros until TABLES.DAT has been read: every direction is then the
    // zero vector, and the queries that look along one find nothing.
    int16_t sinTable[kSineEntries] = {};
    int16_t spriteSectorHead[kMaxSectors] = {};
    int16_t spriteSectorNext[kMaxSprites] = {};
    int16_t spriteSectorPrev[kMaxSprites] = {};
    int16_t freeSpriteHead = -1;
    TileDimensionSource tileDimensions = nullptr;
};

Geometry &State();

// The sectors reached by a traversal. Appending to a full list does nothing:
// the traversal then covers the first 512 sectors it reached.
struct SectorVisitList {
    int32_t entries[kVisitCapacity];
    int32_t count = 0;

    void Reset(int32_t first)
    {
        entries[0] = first;
        count = 1;
    }
    bool Contains(int32_t sector) const
    {
        for (int32_t i = count - 1; i >= 0; --i)
            if (entries[i] == sector) return true;
        return false;
    }
    void AppendUnique(int32_t sector)
    {
        if (count < kVisitCapacity && !Contains(sector)) entries[count++] = sector;
    }
};

SectorVisitList &VisitList();

// --- set-up (KELVOR_ANIMATE_Initialize uses these; white-box tests call them
//     directly instead of going through the front-end and TABLES.DAT) ---
void AttachMap(MapData *map);
// Reads a MAP file's bytes into the record (what KELVOR_MAP_Load does once it
// has the file's contents); `name` is only used in the console messages.
// Returns 1, or 0 with the record unchanged when the bytes are refused.
int32_t LoadMapBytes(const char *name, const uint8_t *data, size_t size, MapData *map);
void SetSineTable(const int16_t *table);  // null clears the table to zeros
void BuildSpriteSectorLists();
void SetTileDimensionSource(TileDimensionSource source);  // null restores the tile art
void GetTileDimensions(int32_t tile, int32_t *width, int32_t *height);

// --- checked access to the live map ---
inline MapData *Map() { return State().worldMap.load(std::memory_order_acquire); }
inline bool SectorInTable(int32_t s) { return s >= 0 && s < kMaxSectors; }
inline bool WallInTable(int32_t w) { return w >= 0 && w < kMaxWalls; }
inline int32_t SectorCount(const MapData &m) { return m.sectorCount < kMaxSectors ? m.sectorCount : kMaxSectors; }
inline int32_t SpriteCount(const MapData &m) { return m.spriteCount < kMaxSprites ? m.spriteCount : kMaxSprites; }
// The sector record for a reference, or null when none.
inline const SectorRecord *SectorAt(const MapData &m, int32_t s) { return SectorInTable(s) ? &m.sectors[s] : nullptr; }

// One wall as a segment: its own point and the point of its nextPoint.
struct Segment {
    int32_t x1, y1, x2, y2;
};
// Fills the segment of wall w; false when w or its nextPoint is outside the table.
inline bool WallSegment(const MapData &m, int32_t w, Segment *seg)
{
    if (!WallInTable(w)) return false;
    const WallRecord &wall = m.walls[w];
    if (!WallInTable(wall.nextPoint)) return false;
    const WallRecord &next = m.walls[wall.nextPoint];
    *seg = {wall.x, wall.y, next.x, next.y};
    return true;
}
// The sector's neighbour through wall w, or -1 when none or outside the table.
inline int32_t NeighbourOf(const WallRecord &wall) { return SectorInTable(wall.nextSector) ? wall.nextSector : -1; }

// The 16-bit value of a sector number argument.
inline int32_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// Angles count 2048 to a turn and are summed in unsigned arithmetic, which
// wraps: any 32-bit angle, the largest included, finds its table entry, and
// adding a quarter turn never overflows.
constexpr uint32_t kQuarterTurn = 512;
inline uint32_t Angle(int32_t angle) { return static_cast<uint32_t>(angle); }
inline int32_t Sine(uint32_t angle) { return State().sinTable[angle & (kSineEntries - 1)]; }
inline int32_t Cosine(uint32_t angle) { return Sine(angle + kQuarterTurn); }

// --- primitives ---
int32_t PointInSector(int32_t x, int32_t y, int32_t sector);
// Heights come from the one function the renderer applies to its map copy.
using common::CeilingHeight;
using common::EffectiveSlope;
using common::FloorHeight;
void UpdateSector(int32_t x, int32_t y, int32_t *sector);

struct Crossing {
    int32_t x, y, z;
};
int32_t IntersectRay(int32_t x1, int32_t y1, int32_t z1, int32_t vx, int32_t vy, int32_t vz,
                     int32_t x3, int32_t y3, int32_t x4, int32_t y4, Crossing *at);
int32_t IntersectSegments(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                          int32_t x3, int32_t y3, int32_t x4, int32_t y4, Crossing *at);
int32_t BoxTouchesSegment(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t d);
int32_t InsertSpriteInSector(int32_t sector);

// Manhattan distance |x - x0| + |y - y0| in 32-bit arithmetic.
inline int32_t Manhattan(int32_t x, int32_t y, int32_t x0, int32_t y0)
{
    return static_cast<int32_t>(static_cast<uint32_t>(Abs(static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(x0)))) +
                                static_cast<uint32_t>(Abs(static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(y0)))));
}

}  // namespace kelvor::engine::world
