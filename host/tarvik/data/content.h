// The sample game's content: tile numbers, tags and places the game and its
// content generator share, and the generator itself.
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
    kTileBeacon = 13,  // drawn as a model
    kTileExit = 14,    // 14 to 15: the exit pad's pulsing floor
    kTileCount = 16,
    kFontBase = 256,  // the glyph of character c is tile kFontBase + c
};

// Sector numbers and tags of the sample level.
enum : int16_t {
    kSectorHall = 0,
    kSectorCorridor = 1,
    kSectorDoor = 2,
    kSectorCourtyard = 3,
    kDoorTag = 1,  // a sector's low tag: a door that "use" opens
    kExitTag = 2,  // a sector's low tag: the level's exit
};

// The first level, the one the autopilot knows its way through.
inline constexpr const char *kFirstLevel = "E1L1.MAP";

// The exit pad of the first level, where the autopilot heads last.
constexpr int32_t kExitX = 9216;
constexpr int32_t kExitY = -256;

// The beacon model and its skin, loose files of the data folder.
inline constexpr const char *kBeaconModel = "models/BEACON.MD2";
inline constexpr const char *kBeaconSkin = "models/BEACON.PCX";
constexpr float kBeaconScale = 4.0f;

// What the game plays and shows by itself, besides what the scripts ask for.
constexpr int32_t kSoundFire = 1;                          // RTS sound number, played when the player fires
inline constexpr const char *kDoorSound = "DOOR.VOC";     // played when a door starts to open
inline constexpr const char *kMusic = "MUSIC.MID";        // played from the start, looping
constexpr int32_t kQuoteDoorOpened = 1;                    // the script's quote shown when a door has opened

constexpr int32_t kDoorOpenCeiling = -768;  // map z units above the door's floor
constexpr int32_t kEyeHeight = 512;         // map z units above the floor

// Writes the content no tool makes into directory. False (with a reason) when
// a file cannot be written.
bool WriteSampleGame(const std::string &directory, std::string *error);

}  // namespace tarvik
