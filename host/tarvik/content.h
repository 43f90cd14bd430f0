// The sample game's content, made on the spot with the game-data writers:
// palette, sine table, tiles, one level, scripts, sounds and music, packed
// into "TARVIK.GRP" and the sound bank "TARVIK.RTS".
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

enum Tile : int16_t {
    kTileBrick = 0,
    kTileFloor = 1,
    kTileCeiling = 2,
    kTileSky = 3,
    kTileDoor = 4,
    kTileLamp = 5,
    kTileScreen = 6,  // 6 to 9: an animated screen
    kTileEnemy = 10,
    kTileCrate = 11,
    kTileConsoleBack = 12,
    kTileCount = 13,
    kFontBase = 256,  // the glyph of character c is tile kFontBase + c
};

// Sector numbers and tags of the sample level.
enum : int16_t {
    kSectorHall = 0,
    kSectorCorridor = 1,
    kSectorDoor = 2,
    kSectorCourtyard = 3,
    kDoorTag = 1,
};

constexpr int32_t kDoorOpenCeiling = -768;  // map z units
constexpr int32_t kEyeHeight = 512;         // map z units above the floor

// Writes TARVIK.GRP and TARVIK.RTS into directory. False (with a reason) when
// a file cannot be written.
bool WriteSampleGame(const std::string &directory, std::string *error);

}  // namespace tarvik
