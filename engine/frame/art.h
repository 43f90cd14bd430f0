// Tile art and the palette (KELVOR_ART_Initialize reads them from the game's
// files; this entry point takes bytes already in memory).
#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvor::engine::art {

// Loads one ART file's bytes as the only art, and the palette's bytes (null:
// no PALETTE.DAT), the way KELVOR_ART_Initialize loads TILES000.ART and
// PALETTE.DAT from files. Returns 1, or 0 when the art is refused.
int32_t LoadArtBytes(const uint8_t *tiles, size_t tilesSize, const uint8_t *palette, size_t paletteSize);

}  // namespace kelvor::engine::art
