// The MAP loader: reads a map file into the caller's MapData.
//
// The file is game data: its counts are checked against the capacities and
// against the file's length before anything is written, so a refused file
// leaves the record exactly as it was.
#include <cstdlib>
#include <cstring>

#include "world/world.h"

namespace kelvor::engine::world {

namespace {

constexpr uint32_t kHeaderBytes = 22;  // up to and including the sector count
constexpr uint32_t kSectorBytes = 40;
constexpr uint32_t kWallBytes = 32;
constexpr uint32_t kSpriteBytes = 44;

// Little-endian reads from a buffer whose length has already been checked.
class Reader {
public:
    explicit Reader(const uint8_t *at) : at_(at) {}
    uint8_t U8() { return *at_++; }
    int8_t S8() { return static_cast<int8_t>(U8()); }
    uint16_t U16()
    {
        uint16_t v = static_cast<uint16_t>(at_[0] | (at_[1] << 8));
        at_ += 2;
        return v;
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    int32_t S32()
    {
        uint32_t v = static_cast<uint32_t>(at_[0]) | (static_cast<uint32_t>(at_[1]) << 8) |
                     (static_cast<uint32_t>(at_[2]) << 16) | (static_cast<uint32_t>(at_[3]) << 24);
        at_ += 4;
        return static_cast<int32_t>(v);
    }

private:
    const uint8_t *at_;
};

uint16_t CountAt(const uint8_t *data, uint64_t offset)
{
    return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
}

// Checks the counts against the capacities and the length; returns null when
// the file can be read, else the reason it cannot.
const char *CheckLayout(const uint8_t *data, uint64_t size)
{
    const char *shortFile = "the file is shorter than its counts require";
    if (size < kHeaderBytes) return shortFile;
    uint64_t sectors = CountAt(data, 20);
    if (sectors > static_cast<uint64_t>(kMaxSectors)) return "more than 1024 sectors";
    uint64_t at = kHeaderBytes + kSectorBytes * sectors;
    if (size < at + 2) return shortFile;
    uint64_t walls = CountAt(data, at);
    if (walls > static_cast<uint64_t>(kMaxWalls)) return "more than 8192 walls";
    at += 2 + kWallBytes * walls;
    if (size < at + 2) return shortFile;
    uint64_t sprites = CountAt(data, at);
    if (sprites > static_cast<uint64_t>(kMaxSprites)) return "more than 4096 sprites";
    at += 2 + kSpriteBytes * sprites;
    if (size < at) return shortFile;
    return nullptr;
}

void ReadSector(Reader &r, SectorRecord &s)
{
    s.firstWall = r.S16();
    s.wallCount = r.S16();
    s.ceilingZ = r.S32() >> 4;
    s.floorZ = r.S32() >> 4;
    s.ceilingFlags = r.U16();
    s.floorFlags = r.U16();
    s.ceilingTile = r.S16();
    s.ceilingSlope = r.S16();
    s.ceilingShade = r.S8();
    s.ceilingPalette = r.U8();
    s.ceilingPanX = r.U8();
    s.ceilingPanY = r.U8();
    s.floorTile = r.S16();
    s.floorSlope = r.S16();
    s.floorShade = r.S8();
    s.floorPalette = r.U8();
    s.floorPanX = r.U8();
    s.floorPanY = r.U8();
    s.visibility = r.U8();
    s.spare = r.U8();
    s.lowTag = r.S16();
    s.highTag = r.S16();
    s.extra = r.S16();
}

void ReadWall(Reader &r, WallRecord &w)
{
    w.x = r.S32();
    w.y = r.S32();
    w.nextPoint = r.S16();
    w.nextWall = r.S16();
    w.nextSector = r.S16();
    w.flags = r.U16();
    w.tile = r.S16();
    w.overTile = r.S16();
    w.shade = r.S8();
    w.palette = r.U8();
    w.repeatX = r.U8();
    w.repeatY = r.U8();
    w.panX = r.U8();
    w.panY = r.U8();
    w.lowTag = r.S16();
    w.highTag = r.S16();
    w.extra = r.S16();
}

void ReadSprite(Reader &r, SpriteRecord &s)
{
    s.x = r.S32();
    s.y = r.S32();
    s.z = r.S32() >> 4;
    s.flags = r.U16();
    s.tile = r.S16();
    s.shade = r.S8();
    s.palette = r.U8();
    s.clipDistance = r.U8();
    s.spare = r.U8();
    s.repeatX = r.U8();
    s.repeatY = r.U8();
    s.offsetX = r.S8();
    s.offsetY = r.S8();
    s.sector = r.S16();
    s.status = r.S16();
    s.angle = r.S16();
    s.owner = r.S16();
    s.velocityX = r.S16();
    s.velocityY = r.S16();
    s.velocityZ = r.S16();
    s.lowTag = r.S16();
    s.highTag = r.S16();
    s.extra = r.S16();
}

}  // namespace

}  // namespace kelvor::engine::world

using namespace kelvor::engine::world;

extern "C" {

KELVOR_API int32_t KELVOR_MAP_Load(const char *fileName, MapData *map)
{
    if (!fileName || !map) return 0;
    uint8_t *data = nullptr;
    uint32_t size = 0;
    if (!KELVOR_GRPMANAGER_GetFileData(fileName, &data, &size)) {
        KELVOR_CONSOLE_PrintFormatted("Couldn't load map '%s'\r\n.", fileName);
        return 0;
    }
    if (const char *reason = CheckLayout(data, size)) {
        KELVOR_CONSOLE_PrintFormatted("Couldn't load map '%s': %s.\r\n", fileName, reason);
        std::free(data);
        return 0;
    }

    Reader r(data);
    map->version = r.S32();
    map->startX = r.S32();
    map->startY = r.S32();
    map->startZ = r.S32() >> 4;
    map->startAngle = r.S16();
    map->startSector = r.S16();
    map->sectorCount = r.U16();
    for (uint32_t i = 0; i < map->sectorCount; ++i) ReadSector(r, map->sectors[i]);
    map->wallCount = r.U16();
    for (uint32_t i = 0; i < map->wallCount; ++i) ReadWall(r, map->walls[i]);
    map->spriteCount = r.U16();
    for (uint32_t i = 0; i < map->spriteCount; ++i) ReadSprite(r, map->sprites[i]);

    std::free(data);
    return 1;
}

}  // extern "C"
