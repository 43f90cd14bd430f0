// A small builder for maps: rooms and polygon sectors, inner loops, shared
// walls linked with nextWall/nextSector, slopes and sprites, in map units.
//
// Loops are given in the order that puts the sector's inside on each wall's
// front side: an outer loop runs clockwise on the screen (y grows downward),
// e.g. (0,0) (1024,0) (1024,1024) (0,1024); an inner loop (a pillar or hole)
// runs the other way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map_writer.h"

namespace kelvor::gamedata {

struct Point {
    int32_t x;
    int32_t y;
};

class MapBuilder {
public:
    // A sector bounded by one outer loop; heights in map z units (z grows
    // downward, so ceilingZ < floorZ). Returns the sector's index.
    int32_t AddSector(const std::vector<Point> &loop, int32_t ceilingZ, int32_t floorZ);
    // An axis-aligned room from (x0, y0) to (x1, y1), x0 < x1 and y0 < y1.
    int32_t AddRoom(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t ceilingZ, int32_t floorZ);
    // Adds an inner loop to the last sector added. Returns its first wall.
    int32_t AddInnerLoop(const std::vector<Point> &loop);
    // Links every pair of walls of different sectors that run between the
    // same two points in opposite directions (nextWall and nextSector).
    void LinkSharedWalls();

    void SetFloorSlope(int32_t sector, int16_t slope);
    void SetCeilingSlope(int32_t sector, int16_t slope);

    // A sprite at (x, y, z) in the given sector, with tile 0, repeat 64 x 64,
    // no flags. Returns its index.
    int32_t AddSprite(int32_t x, int32_t y, int32_t z, int16_t sector);

    SectorRecord &Sector(int32_t i) { return sectors_[static_cast<size_t>(i)]; }
    WallRecord &Wall(int32_t i) { return walls_[static_cast<size_t>(i)]; }
    SpriteRecord &Sprite(int32_t i) { return sprites_[static_cast<size_t>(i)]; }
    int32_t SectorCount() const { return static_cast<int32_t>(sectors_.size()); }
    int32_t WallCount() const { return static_cast<int32_t>(walls_.size()); }
    int32_t SpriteCount() const { return static_cast<int32_t>(sprites_.size()); }
    // The index of the wall of sector s that starts at (x, y), or -1.
    int32_t WallAt(int32_t sector, int32_t x, int32_t y) const;

    void SetStart(int32_t x, int32_t y, int32_t z, int16_t angle, int16_t sector);

    // The map in memory (heights in map z units); entries past the counts are zero.
    std::unique_ptr<MapData> Build() const;
    // Copies the map into an existing record (for a fixed live map).
    void BuildInto(MapData *map) const;
    // The map as a file (heights multiplied by 16 into file z units).
    MapFile ToFile() const;

private:
    int32_t AddLoop(const std::vector<Point> &loop);

    std::vector<SectorRecord> sectors_;
    std::vector<WallRecord> walls_;
    std::vector<SpriteRecord> sprites_;
    int32_t startX_ = 0, startY_ = 0, startZ_ = 0;
    int16_t startAngle_ = 0, startSector_ = 0;
};

}  // namespace kelvor::gamedata
