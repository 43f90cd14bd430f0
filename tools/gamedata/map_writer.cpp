#include "map_writer.h"

#include "gamedata.h"

#include <cstdio>

namespace kelvor::gamedata {

namespace {

void Put8(std::vector<uint8_t> &out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
void Put16(std::vector<uint8_t> &out, uint32_t v) { PutU16(out, static_cast<uint16_t>(v)); }
void Put32(std::vector<uint8_t> &out, uint32_t v) { PutU32(out, v); }

void PutSector(std::vector<uint8_t> &o, const SectorRecord &s)
{
    Put16(o, static_cast<uint16_t>(s.firstWall));
    Put16(o, static_cast<uint16_t>(s.wallCount));
    Put32(o, static_cast<uint32_t>(s.ceilingZ));
    Put32(o, static_cast<uint32_t>(s.floorZ));
    Put16(o, s.ceilingFlags);
    Put16(o, s.floorFlags);
    Put16(o, static_cast<uint16_t>(s.ceilingTile));
    Put16(o, static_cast<uint16_t>(s.ceilingSlope));
    Put8(o, static_cast<uint8_t>(s.ceilingShade));
    Put8(o, s.ceilingPalette);
    Put8(o, s.ceilingPanX);
    Put8(o, s.ceilingPanY);
    Put16(o, static_cast<uint16_t>(s.floorTile));
    Put16(o, static_cast<uint16_t>(s.floorSlope));
    Put8(o, static_cast<uint8_t>(s.floorShade));
    Put8(o, s.floorPalette);
    Put8(o, s.floorPanX);
    Put8(o, s.floorPanY);
    Put8(o, s.visibility);
    Put8(o, s.spare);
    Put16(o, static_cast<uint16_t>(s.lowTag));
    Put16(o, static_cast<uint16_t>(s.highTag));
    Put16(o, static_cast<uint16_t>(s.extra));
}

void PutWall(std::vector<uint8_t> &o, const WallRecord &w)
{
    Put32(o, static_cast<uint32_t>(w.x));
    Put32(o, static_cast<uint32_t>(w.y));
    Put16(o, static_cast<uint16_t>(w.nextPoint));
    Put16(o, static_cast<uint16_t>(w.nextWall));
    Put16(o, static_cast<uint16_t>(w.nextSector));
    Put16(o, w.flags);
    Put16(o, static_cast<uint16_t>(w.tile));
    Put16(o, static_cast<uint16_t>(w.overTile));
    Put8(o, static_cast<uint8_t>(w.shade));
    Put8(o, w.palette);
    Put8(o, w.repeatX);
    Put8(o, w.repeatY);
    Put8(o, w.panX);
    Put8(o, w.panY);
    Put16(o, static_cast<uint16_t>(w.lowTag));
    Put16(o, static_cast<uint16_t>(w.highTag));
    Put16(o, static_cast<uint16_t>(w.extra));
}

void PutSprite(std::vector<uint8_t> &o, const SpriteRecord &s)
{
    Put32(o, static_cast<uint32_t>(s.x));
    Put32(o, static_cast<uint32_t>(s.y));
    Put32(o, static_cast<uint32_t>(s.z));
    Put16(o, s.flags);
    Put16(o, static_cast<uint16_t>(s.tile));
    Put8(o, static_cast<uint8_t>(s.shade));
    Put8(o, s.palette);
    Put8(o, s.clipDistance);
    Put8(o, s.spare);
    Put8(o, s.repeatX);
    Put8(o, s.repeatY);
    Put8(o, static_cast<uint8_t>(s.offsetX));
    Put8(o, static_cast<uint8_t>(s.offsetY));
    Put16(o, static_cast<uint16_t>(s.sector));
    Put16(o, static_cast<uint16_t>(s.status));
    Put16(o, static_cast<uint16_t>(s.angle));
    Put16(o, static_cast<uint16_t>(s.owner));
    Put16(o, static_cast<uint16_t>(s.velocityX));
    Put16(o, static_cast<uint16_t>(s.velocityY));
    Put16(o, static_cast<uint16_t>(s.velocityZ));
    Put16(o, static_cast<uint16_t>(s.lowTag));
    Put16(o, static_cast<uint16_t>(s.highTag));
    Put16(o, static_cast<uint16_t>(s.extra));
}

class Cursor {
public:
    Cursor(const std::vector<uint8_t> &b) : b_(b) {}
    bool Has(size_t n) const { return at_ + n <= b_.size(); }
    uint32_t U8() { return b_[at_++]; }
    uint32_t U16()
    {
        uint32_t v = U8();
        return v | (U8() << 8);
    }
    uint32_t U32()
    {
        uint32_t v = U16();
        return v | (U16() << 16);
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    int8_t S8() { return static_cast<int8_t>(U8()); }

private:
    const std::vector<uint8_t> &b_;
    size_t at_ = 0;
};

}  // namespace

MapLayout LayoutOf(const MapFile &map)
{
    MapLayout l;
    l.sectorCount = 20;
    l.wallCount = 22 + 40 * map.sectors.size();
    l.spriteCount = l.wallCount + 2 + 32 * map.walls.size();
    l.end = l.spriteCount + 2 + 44 * map.sprites.size();
    return l;
}

std::vector<uint8_t> EncodeMap(const MapFile &map)
{
    std::vector<uint8_t> out;
    out.reserve(LayoutOf(map).end);
    Put32(out, static_cast<uint32_t>(map.version));
    Put32(out, static_cast<uint32_t>(map.startX));
    Put32(out, static_cast<uint32_t>(map.startY));
    Put32(out, static_cast<uint32_t>(map.startZ));
    Put16(out, static_cast<uint16_t>(map.startAngle));
    Put16(out, static_cast<uint16_t>(map.startSector));
    Put16(out, static_cast<uint32_t>(map.sectors.size()));
    for (const SectorRecord &s : map.sectors) PutSector(out, s);
    Put16(out, static_cast<uint32_t>(map.walls.size()));
    for (const WallRecord &w : map.walls) PutWall(out, w);
    Put16(out, static_cast<uint32_t>(map.sprites.size()));
    for (const SpriteRecord &s : map.sprites) PutSprite(out, s);
    return out;
}

bool WriteMapFile(const std::string &path, const MapFile &map, std::string *error)
{
    return WriteFile(path, EncodeMap(map), error);
}

bool DecodeMap(const std::vector<uint8_t> &bytes, MapFile *map)
{
    Cursor c(bytes);
    if (!c.Has(22)) return false;
    MapFile m;
    m.version = c.S32();
    m.startX = c.S32();
    m.startY = c.S32();
    m.startZ = c.S32();
    m.startAngle = c.S16();
    m.startSector = c.S16();
    uint32_t count = c.U16();
    if (!c.Has(40 * size_t{count} + 2)) return false;
    m.sectors.resize(count);
    for (SectorRecord &s : m.sectors) {
        s.firstWall = c.S16();
        s.wallCount = c.S16();
        s.ceilingZ = c.S32();
        s.floorZ = c.S32();
        s.ceilingFlags = static_cast<uint16_t>(c.U16());
        s.floorFlags = static_cast<uint16_t>(c.U16());
        s.ceilingTile = c.S16();
        s.ceilingSlope = c.S16();
        s.ceilingShade = c.S8();
        s.ceilingPalette = static_cast<uint8_t>(c.U8());
        s.ceilingPanX = static_cast<uint8_t>(c.U8());
        s.ceilingPanY = static_cast<uint8_t>(c.U8());
        s.floorTile = c.S16();
        s.floorSlope = c.S16();
        s.floorShade = c.S8();
        s.floorPalette = static_cast<uint8_t>(c.U8());
        s.floorPanX = static_cast<uint8_t>(c.U8());
        s.floorPanY = static_cast<uint8_t>(c.U8());
        s.visibility = static_cast<uint8_t>(c.U8());
        s.spare = static_cast<uint8_t>(c.U8());
        s.lowTag = c.S16();
        s.highTag = c.S16();
        s.extra = c.S16();
    }
    count = c.U16();
    if (!c.Has(32 * size_t{count} + 2)) return false;
    m.walls.resize(count);
    for (WallRecord &w : m.walls) {
        w.x = c.S32();
        w.y = c.S32();
        w.nextPoint = c.S16();
        w.nextWall = c.S16();
        w.nextSector = c.S16();
        w.flags = static_cast<uint16_t>(c.U16());
        w.tile = c.S16();
        w.overTile = c.S16();
        w.shade = c.S8();
        w.palette = static_cast<uint8_t>(c.U8());
        w.repeatX = static_cast<uint8_t>(c.U8());
        w.repeatY = static_cast<uint8_t>(c.U8());
        w.panX = static_cast<uint8_t>(c.U8());
        w.panY = static_cast<uint8_t>(c.U8());
        w.lowTag = c.S16();
        w.highTag = c.S16();
        w.extra = c.S16();
    }
    count = c.U16();
    if (!c.Has(44 * size_t{count})) return false;
    m.sprites.resize(count);
    for (SpriteRecord &s : m.sprites) {
        s.x = c.S32();
        s.y = c.S32();
        s.z = c.S32();
        s.flags = static_cast<uint16_t>(c.U16());
        s.tile = c.S16();
        s.shade = c.S8();
        s.palette = static_cast<uint8_t>(c.U8());
        s.clipDistance = static_cast<uint8_t>(c.U8());
        s.spare = static_cast<uint8_t>(c.U8());
        s.repeatX = static_cast<uint8_t>(c.U8());
        s.repeatY = static_cast<uint8_t>(c.U8());
        s.offsetX = c.S8();
        s.offsetY = c.S8();
        s.sector = c.S16();
        s.status = c.S16();
        s.angle = c.S16();
        s.owner = c.S16();
        s.velocityX = c.S16();
        s.velocityY = c.S16();
        s.velocityZ = c.S16();
        s.lowTag = c.S16();
        s.highTag = c.S16();
        s.extra = c.S16();
    }
    *map = std::move(m);
    return true;
}

}  // namespace kelvor::gamedata
