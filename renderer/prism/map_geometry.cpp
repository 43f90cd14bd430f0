// What drawing takes from the map's numbers alone: distances, wall owners and
// neighbours, wall texture coordinates and the box that places floor and
// ceiling textures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "drawing.h"

namespace kelvor::prism {

int64_t MapDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // The differences are taken in 64 bits, so even INT32_MIN against INT32_MAX cannot overflow.
    const int64_t dx = std::llabs(int64_t{x1} - x2);
    const int64_t dy = std::llabs(int64_t{y1} - y2);
    // Beyond 2^31 on one axis the distance is past every limit in use; the
    // squares below that fit in 63 bits with their sum.
    constexpr int64_t kLarge = int64_t{1} << 31;
    // Such distances come back as INT32_MAX, not their true value.
    if (dx >= kLarge || dy >= kLarge) return std::numeric_limits<int32_t>::max();
    const uint64_t squared = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
    // A double keeps 53 bits, so the root can be off near the top of the range. The two loops move
    // it down, then up, to the exact floor. For example, dx 3 and dy 4 give squared 25 and root 5.
    uint64_t root = static_cast<uint64_t>(std::sqrt(static_cast<double>(squared)));
    while (root > 0 && root * root > squared) --root;
    while ((root + 1) * (root + 1) <= squared) ++root;
    return static_cast<int64_t>(root);
}

bool WallIsTwoSided(const MapData &map, const WallRecord &wall)
{
    // nextSector is checked against both the table size and map.sectorCount; nextWall is checked
    // only against the table size.
    return wall.nextWall >= 0 && wall.nextWall < KELVOR_MAX_WALLS && wall.nextSector >= 0 &&
           wall.nextSector < KELVOR_MAX_SECTORS && wall.nextSector < map.sectorCount;
}

bool SectorWallsValid(const MapData &map, int32_t sector)
{
    const SectorRecord &s = map.sectors[sector];
    // Only the range and the nextPoint indices are checked; a nextPoint may lead into another
    // sector's walls.
    if (s.firstWall < 0 || s.wallCount <= 0 || s.firstWall + s.wallCount > KELVOR_MAX_WALLS) return false;
    for (int32_t w = s.firstWall; w < s.firstWall + s.wallCount; ++w) {
        int32_t next = map.walls[w].nextPoint;
        if (next < 0 || next >= KELVOR_MAX_WALLS) return false;
    }
    return true;
}

bool SectorWithinDistance(const MapData &map, int32_t sector, int32_t x, int32_t y, int32_t limit)
{
    // A zero limit returns before the sector is read. Otherwise one wall point nearer than the
    // limit is enough: with a limit of 1000, a point at 999 counts and one at 1000 does not.
    if (limit == 0) return true;
    const SectorRecord &s = map.sectors[sector];
    for (int32_t w = s.firstWall; w < s.firstWall + s.wallCount; ++w)
        if (MapDistance(map.walls[w].x, map.walls[w].y, x, y) < limit) return true;
    return false;
}

std::vector<int16_t> WallOwners(const MapData &map)
{
    // The table covers every wall index. When ranges overlap, the first sector covering a wall
    // keeps it.
    std::vector<int16_t> owners(KELVOR_MAX_WALLS, -1);
    const int32_t sectorCount = std::min<int32_t>(map.sectorCount, KELVOR_MAX_SECTORS);
    for (int32_t s = 0; s < sectorCount; ++s) {
        const SectorRecord &sector = map.sectors[s];
        if (sector.firstWall < 0 || sector.wallCount <= 0) continue;
        // A range that runs past the table is cut at its end rather than skipped.
        const int32_t end = std::min<int32_t>(sector.firstWall + sector.wallCount, KELVOR_MAX_WALLS);
        for (int32_t w = sector.firstWall; w < end; ++w)
            if (owners[w] < 0) owners[w] = static_cast<int16_t>(s);
    }
    return owners;
}

void ComputeWallTexCoords(const MapData &map, TileSizeLookup tileSize, WallTexCoords *out)
{
    const std::vector<int16_t> owners = WallOwners(map);
    // Entries of `out` past wallCount are left as they were.
    const int32_t wallCount = std::min<int32_t>(map.wallCount, KELVOR_MAX_WALLS);
    for (int32_t w = 0; w < wallCount; ++w) {
        const WallRecord &wall = map.walls[w];
        WallTexCoords &tc = out[w];
        // Cleared so that unowned and one-sided walls keep zeros in the v values they skip.
        tc = WallTexCoords{};
        // A tile without size would divide by zero; one texel keeps the
        // numbers finite.
        TileSize size = tileSize(wall.tile);
        const float tw = static_cast<float>(std::max(1, size.width));
        const int32_t th = std::max(1, size.height);

        // u spans repeatX * 8 texels from panX, in tile widths. With width 64, panX 16 and repeatX
        // 8, u0 is 0.25 and u1 is 1.25.
        tc.u0 = wall.panX / tw;
        tc.u1 = tc.u0 + wall.repeatX * 8 / tw;
        if (wall.flags & KELVOR_WALL_FLIP_X) std::swap(tc.u0, tc.u1);

        if (owners[w] < 0) continue;
        const SectorRecord &sector = map.sectors[owners[w]];
        // panY is reduced modulo the tile height; a negative panY stays negative under %.
        const float vStart = static_cast<float>(wall.panY % th);
        const float repeatY = wall.repeatY / 8.0f;
        // The difference is taken in 64 bits and divided by 16. A difference of 1024 gives h 64;
        // with tile height 64 and repeatY 8 (scale 1.0), the main part spans one texture height.
        const float h = static_cast<float>(int64_t{sector.ceilingZ} - sector.floorZ) / 16.0f;
        tc.vMainTop = vStart;
        tc.vMainBottom = tc.vMainTop + h / th * repeatY;

        if (!WallIsTwoSided(map, wall)) continue;
        const SectorRecord &next = map.sectors[wall.nextSector];
        // The upper part runs from this sector's ceiling to the neighbour's, and the lower part
        // from the neighbour's floor to this floor. Both start at vStart.
        const float hu = static_cast<float>(int64_t{sector.ceilingZ} - next.ceilingZ) / 16.0f;
        const float hl = static_cast<float>(int64_t{next.floorZ} - sector.floorZ) / 16.0f;
        tc.vUpperTop = vStart;
        tc.vUpperBottom = tc.vUpperTop + hu / th * repeatY;
        tc.vLowerTop = vStart;
        tc.vLowerBottom = tc.vLowerTop + hl / th * repeatY;
        // This flag swaps both step parts but leaves the main part as it is.
        if (wall.flags & KELVOR_WALL_FLIP_STEPS) {
            std::swap(tc.vUpperTop, tc.vUpperBottom);
            std::swap(tc.vLowerTop, tc.vLowerBottom);
        }
    }
}

SurfaceBox SectorSurfaceBox(const MapData &map, int32_t sector)
{
    const SectorRecord &s = map.sectors[sector];
    SurfaceBox box{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                   std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    // Follows nextPoint from firstWall for at most wallCount points and stops at an index outside
    // the table. A chain that closes early revisits points, which leaves the box unchanged.
    int32_t w = s.firstWall;
    for (int32_t i = 0; i < s.wallCount && w >= 0 && w < KELVOR_MAX_WALLS; ++i) {
        const WallRecord &wall = map.walls[w];
        box.minX = std::min(box.minX, wall.x);
        box.minY = std::min(box.minY, wall.y);
        box.maxX = std::max(box.maxX, wall.x);
        box.maxY = std::max(box.maxY, wall.y);
        w = wall.nextPoint;
    }
    // When no point was visited (no walls, or a bad first index), min stays above max, and the box
    // becomes all zeros.
    if (box.minX > box.maxX) box = SurfaceBox{0, 0, 0, 0};
    return box;
}

}  // namespace kelvor::prism
