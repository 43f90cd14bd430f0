/*
 * Collects sector, wall and sprite records in map units and hands them out as an in-memory MapData
 * or a MapFile. Each sector's walls form one contiguous run starting at its firstWall. AddSector
 * appends an outer loop, and AddInnerLoop appends more walls to the run of the sector added last.
 * LinkSharedWalls pairs only walls that already exist, so it belongs after the last sector is
 * added.
 */
#include "map_builder.h"

#include <cstring>
#include <map>
#include <tuple>

namespace kelvor::gamedata {

int32_t MapBuilder::AddLoop(const std::vector<Point> &loop)
{
    int32_t first = WallCount();
    int32_t n = static_cast<int32_t>(loop.size());
    for (int32_t i = 0; i < n; ++i) {
        WallRecord w{};
        w.x = loop[static_cast<size_t>(i)].x;
        w.y = loop[static_cast<size_t>(i)].y;
        // nextPoint wraps to the loop's first wall: a four-point loop starting at wall 10 gets 11,
        // 12, 13, 10.
        w.nextPoint = static_cast<int16_t>(first + (i + 1) % n);
        // Walls start unlinked; LinkSharedWalls fills these fields in.
        w.nextWall = -1;
        w.nextSector = -1;
        w.repeatX = 8;
        w.repeatY = 8;
        walls_.push_back(w);
    }
    return first;
}

int32_t MapBuilder::AddSector(const std::vector<Point> &loop, int32_t ceilingZ, int32_t floorZ)
{
    SectorRecord s{};
    // firstWall is the wall count before the loop is added, so the sector's walls are contiguous.
    s.firstWall = static_cast<int16_t>(AddLoop(loop));
    s.wallCount = static_cast<int16_t>(loop.size());
    s.ceilingZ = ceilingZ;
    s.floorZ = floorZ;
    sectors_.push_back(s);
    return SectorCount() - 1;
}

int32_t MapBuilder::AddRoom(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ceilingZ,
                            int32_t floorZ)
{
    return AddSector({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, ceilingZ, floorZ);
}

int32_t MapBuilder::AddInnerLoop(const std::vector<Point> &loop)
{
    int32_t first = AddLoop(loop);
    // Holds only while the inner loop's walls directly follow the last sector's run, that is,
    // before another AddSector.
    sectors_.back().wallCount = static_cast<int16_t>(sectors_.back().wallCount + loop.size());
    return first;
}

void MapBuilder::LinkSharedWalls()
{
    // Walls by (start, end) point, with their sector.
    std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, std::pair<int32_t, int32_t>> byEnds;
    for (int32_t s = 0; s < SectorCount(); ++s) {
        const SectorRecord &sec = sectors_[static_cast<size_t>(s)];
        for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w) {
            const WallRecord &a = walls_[static_cast<size_t>(w)];
            const WallRecord &b = walls_[static_cast<size_t>(a.nextPoint)];
            // Keyed by directed edge; if two walls run the same way between the same points, the
            // later one wins.
            byEnds[{a.x, a.y, b.x, b.y}] = {w, s};
        }
    }
    for (int32_t s = 0; s < SectorCount(); ++s) {
        const SectorRecord &sec = sectors_[static_cast<size_t>(s)];
        for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w) {
            WallRecord &a = walls_[static_cast<size_t>(w)];
            const WallRecord &b = walls_[static_cast<size_t>(a.nextPoint)];
            // The neighbour is a wall running the other way between the same two points. A match
            // in the same sector is skipped. Walls with no match keep their earlier values, and
            // calling this again gives the same links.
            auto it = byEnds.find({b.x, b.y, a.x, a.y});
            if (it == byEnds.end() || it->second.second == s) continue;
            a.nextWall = static_cast<int16_t>(it->second.first);
            a.nextSector = static_cast<int16_t>(it->second.second);
        }
    }
}

void MapBuilder::SetFloorSlope(int32_t sector, int16_t slope)
{
    Sector(sector).floorSlope = slope;
    // The flag is set even for a slope of 0.
    Sector(sector).floorFlags |= KELVOR_SECTOR_SLOPED;
}

void MapBuilder::SetCeilingSlope(int32_t sector, int16_t slope)
{
    Sector(sector).ceilingSlope = slope;
    Sector(sector).ceilingFlags |= KELVOR_SECTOR_SLOPED;
}

int32_t MapBuilder::AddSprite(int32_t x, int32_t y, int32_t z, int16_t sector)
{
    SpriteRecord s{};
    s.x = x;
    s.y = y;
    s.z = z;
    s.sector = sector;
    s.repeatX = 64;
    s.repeatY = 64;
    s.owner = -1;
    sprites_.push_back(s);
    return SpriteCount() - 1;
}

int32_t MapBuilder::WallAt(int32_t sector, int32_t x, int32_t y) const
{
    const SectorRecord &sec = sectors_[static_cast<size_t>(sector)];
    // Inner-loop walls are searched too, and the first match wins.
    for (int32_t w = sec.firstWall; w < sec.firstWall + sec.wallCount; ++w)
        if (walls_[static_cast<size_t>(w)].x == x && walls_[static_cast<size_t>(w)].y == y) return w;
    return -1;
}

void MapBuilder::SetStart(int32_t x, int32_t y, int32_t z, int16_t angle, int16_t sector)
{
    startX_ = x;
    startY_ = y;
    startZ_ = z;
    startAngle_ = angle;
    startSector_ = sector;
}

void MapBuilder::BuildInto(MapData *map) const
{
    // Zeroes the whole record, so entries past the copied ones and any field not set below stay
    // zero.
    std::memset(map, 0, sizeof *map);
    map->version = 7;
    map->startX = startX_;
    map->startY = startY_;
    map->startZ = startZ_;
    map->startAngle = startAngle_;
    map->startSector = startSector_;
    map->sectorCount = static_cast<uint16_t>(sectors_.size());
    map->wallCount = static_cast<uint16_t>(walls_.size());
    map->spriteCount = static_cast<uint16_t>(sprites_.size());
    // Copies stop at the record's fixed capacities.
    for (size_t i = 0; i < sectors_.size() && i < KELVOR_MAX_SECTORS; ++i) map->sectors[i] = sectors_[i];
    for (size_t i = 0; i < walls_.size() && i < KELVOR_MAX_WALLS; ++i) map->walls[i] = walls_[i];
    for (size_t i = 0; i < sprites_.size() && i < KELVOR_MAX_SPRITES; ++i) map->sprites[i] = sprites_[i];
}

std::unique_ptr<MapData> MapBuilder::Build() const
{
    auto map = std::make_unique<MapData>();
    BuildInto(map.get());
    return map;
}

MapFile MapBuilder::ToFile() const
{
    MapFile f;
    f.startX = startX_;
    f.startY = startY_;
    // Only heights scale by 16: x, y and the wall records stay in map units, so a floorZ of 32
    // becomes 512.
    f.startZ = startZ_ * 16;
    f.startAngle = startAngle_;
    f.startSector = startSector_;
    f.sectors = sectors_;
    for (SectorRecord &s : f.sectors) {
        s.ceilingZ *= 16;
        s.floorZ *= 16;
    }
    f.walls = walls_;
    f.sprites = sprites_;
    for (SpriteRecord &s : f.sprites) s.z *= 16;
    return f;
}

}  // namespace kelvor::gamedata
