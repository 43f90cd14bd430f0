// ART tile files and PALETTE.DAT.
// ART: version 1, tile count, first and last tile number, then the widths
// (16-bit), heights (16-bit) and animation words (32-bit) of the tiles first
// to last, then every tile's pixels, column by column, one after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::gamedata {

struct ArtTile {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t animation = 0;
    std::vector<uint8_t> pixels;  // width * height bytes, column-major; padded or cut to fit
};

// Builds an ART file whose tiles are firstTile, firstTile + 1, ... The pixel
// section holds exactly width * height bytes per tile.
std::vector<uint8_t> WriteArt(uint32_t firstTile, const std::vector<ArtTile> &tiles, uint32_t version = 1);

// An ART file as read: its tiles firstTile, firstTile + 1, ... in order.
struct ArtFile {
    uint32_t firstTile = 0;
    std::vector<ArtTile> tiles;
};

// Reads an ART file's bytes, checking everything a reader must trust: the
// version is 1, the tile range is within 0..9215 (an empty range is allowed),
// and the tables and every tile's pixels lie inside the file. False with a
// short reason ("its pixels run past its end") when the file is damaged.
bool ReadArt(const std::vector<uint8_t> &bytes, ArtFile *art, std::string *reason);

// A tile of the given size whose pixels are (seed + i) & 0xFF for i = 0, 1, ...
ArtTile PatternTile(uint16_t width, uint16_t height, uint8_t seed, uint32_t animation = 0);

// Offset of the pixel section in an ART file of n tiles.
inline uint64_t ArtPixelOffset(uint64_t tileCount) { return 16 + 8 * tileCount; }

// PALETTE.DAT: the 768 palette bytes (256 colours of red, green, blue, each
// 0..63) followed by any extra bytes.
std::vector<uint8_t> WritePalette(const std::vector<uint8_t> &rgb768, const std::vector<uint8_t> &extra = {});

// A palette whose colour c is (c & 63, (c * 3) & 63, (255 - c) & 63).
std::vector<uint8_t> TestPaletteRgb();

}  // namespace kelvor::gamedata
