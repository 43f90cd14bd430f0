// MAP files: the header, then the sector, wall and sprite records, all
// little-endian. Heights in a MapFile are file z units (16 per map z unit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kelvor.h"

namespace kelvor::gamedata {

struct MapFile {
    int32_t version = 7;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t startZ = 0;  // file z units
    int16_t startAngle = 0;
    int16_t startSector = 0;
    std::vector<SectorRecord> sectors;  // ceilingZ and floorZ in file z units
    std::vector<WallRecord> walls;
    std::vector<SpriteRecord> sprites;  // z in file z units
};

// Byte offsets of a file's parts, for patching counts or cutting files short.
struct MapLayout {
    size_t sectorCount;  // offset of the 16-bit sector count
    size_t wallCount;
    size_t spriteCount;
    size_t end;          // total length
};
MapLayout LayoutOf(const MapFile &map);

// The file's bytes; the counts are the vectors' sizes (taken modulo 65536).
std::vector<uint8_t> EncodeMap(const MapFile &map);
// Writes EncodeMap(map) to path as WriteFile does: false (old file untouched,
// message in error) when the file cannot be written.
bool WriteMapFile(const std::string &path, const MapFile &map, std::string *error = nullptr);

// Decodes a map file without the engine (for tools): false when the file is
// shorter than its counts require. Heights stay in file units.
bool DecodeMap(const std::vector<uint8_t> &bytes, MapFile *map);

}  // namespace kelvor::gamedata
