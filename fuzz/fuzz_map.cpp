// Loads arbitrary bytes as a MAP file (from memory), makes the result the
// live map and runs the geometry queries on it. The last bytes of the input
// also choose the query arguments and may overwrite the counts, as a host
// writing the live map freely could.
#include <cmath>
#include <cstring>
#include <memory>

#include "fuzz_common.h"
#include "world/world.h"

namespace {

const int16_t *SineTable()
{
    static int16_t table[2048];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 2048; ++i)
            table[i] = static_cast<int16_t>(std::lround(std::sin(i * 3.14159265358979323846 / 1024.0) * 16384.0));
        ready = true;
    }
    return table;
}

// Every tile is 64 x 64 except tile 1, which has no size.
void TileSizes(uint32_t tile, uint16_t *width, uint16_t *height)
{
    *width = tile == 1 ? 0 : 64;
    *height = tile == 1 ? 0 : 64;
}

// Reads the arguments from the end of the input, zeros once it runs out.
class Tail {
public:
    Tail(const uint8_t *data, size_t size) : data_(data), left_(size) {}
    int32_t I32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return static_cast<int32_t>(v);
    }
    int32_t Small(int32_t range) { return static_cast<int32_t>(Byte()) % range; }
    uint8_t Byte() { return left_ ? data_[--left_] : 0; }

private:
    const uint8_t *data_;
    size_t left_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::EnterWorkDir();
    static std::unique_ptr<MapData> map(new MapData());
    std::memset(map.get(), 0, sizeof *map);
    if (!kelvor::engine::world::LoadMapBytes("FUZZ.MAP", data, size, map.get())) {
        KELVOR_CONSOLE_Clear();
        return 0;
    }
    KELVOR_CONSOLE_Clear();

    Tail tail(data, size);
    uint8_t lies = tail.Byte();
    if (lies & 1) map->sectorCount = static_cast<uint16_t>(tail.I32());
    if (lies & 2) map->wallCount = static_cast<uint16_t>(tail.I32());
    if (lies & 4) map->spriteCount = static_cast<uint16_t>(tail.I32());

    kelvor::engine::world::SetSineTable(SineTable());
    kelvor::engine::world::SetTileDimensionSource(TileSizes);
    kelvor::engine::world::AttachMap(map.get());
    kelvor::engine::world::BuildSpriteSectorLists();

    const int32_t x = map->startX, y = map->startY, z = map->startZ;
    const int32_t sector = map->startSector;
    int32_t found = sector;
    KELVOR_ANIMATE_UpdateSector(x, y, &found);
    KELVOR_ANIMATE_GetFloorHeight(sector, x, y);
    KELVOR_ANIMATE_GetCeilingHeight(sector, x, y);
    KELVOR_ANIMATE_NextSectorNeighborZ(sector, z, tail.Small(2), tail.Small(2));

    int32_t mx = x, my = y, mz = z;
    int16_t ms = static_cast<int16_t>(sector);
    int32_t moveX = tail.I32(), moveY = tail.I32();
    int32_t wallDistance = tail.Small(1024), ceiling = tail.I32() % 4096, floor = tail.I32() % 4096;
    KELVOR_ANIMATE_ClipMove(&mx, &my, &mz, &ms, moveX, moveY, wallDistance, ceiling, floor,
                            static_cast<uint32_t>(tail.I32()));

    int16_t hs, hw, hp;
    int32_t hx, hy, hz = 0;
    int32_t dx = tail.I32(), dy = tail.I32(), dz = tail.I32();
    KELVOR_ANIMATE_HitScan(x, y, z, sector, dx, dy, dz, &hs, &hw, &hp, &hx, &hy, &hz,
                           static_cast<uint32_t>(tail.I32()));

    int32_t tx = tail.I32(), ty = tail.I32(), tz = tail.I32();
    int32_t toSector = tail.Small(64) - 1;
    KELVOR_ANIMATE_CanSee(x, y, z, sector, tx, ty, tz, toSector);

    int16_t ts, tw, tp;
    int32_t td;
    KELVOR_ANIMATE_NearTag(x, y, z, sector, tail.I32(), &ts, &tw, &tp, &td, tail.I32() % 65536,
                           tail.Small(8));

    KELVOR_ANIMATE_ChangeCurrentSector(sector);
    KELVOR_ANIMATE_SetCurrentPosition(x, y, z);
    KELVOR_ANIMATE_IsPositionValid(x, y, z, tail.I32());
    KELVOR_ANIMATE_LookForSpriteInSector(sector, tail.Small(4), -1);
    KELVOR_ANIMATE_LookForSpriteWithSameTag(tail.Small(4), tail.Small(4), -1);

    kelvor::engine::world::AttachMap(nullptr);
    kelvor::engine::world::BuildSpriteSectorLists();
    return 0;
}
