/*
 * Encodes and decodes ART tile files, and builds PALETTE.DAT bytes along with fixed test tiles and
 * a test palette. WriteArt lays out the header, the three per-tile tables and the pixels in the
 * order ArtPixelOffset assumes. ReadArt walks that same layout back and checks each bound before
 * it touches the bytes. PatternTile and TestPaletteRgb give tests predictable contents to write
 * and compare.
 */
#include "art_writer.h"

#include "gamedata.h"

namespace kelvor::gamedata {

std::vector<uint8_t> WriteArt(uint32_t firstTile, const std::vector<ArtTile> &tiles, uint32_t version)
{
    Bytes out;
    PutU32(out, version);
    PutU32(out, static_cast<uint32_t>(tiles.size()));
    PutU32(out, firstTile);
    // With no tiles this stores firstTile - 1. For firstTile 0 that wraps to 0xFFFFFFFF, which
    // ReadArt reads as -1 and so as an empty range.
    PutU32(out, firstTile + static_cast<uint32_t>(tiles.size()) - 1);
    for (const ArtTile &tile : tiles) PutU16(out, tile.width);
    for (const ArtTile &tile : tiles) PutU16(out, tile.height);
    for (const ArtTile &tile : tiles) PutU32(out, tile.animation);
    for (const ArtTile &tile : tiles) {
        // Each tile's pixel block is exactly width * height bytes: extra pixels are cut and
        // missing ones are padded with zeros, so the next tile starts where a reader expects it.
        size_t size = static_cast<size_t>(tile.width) * tile.height;
        size_t have = tile.pixels.size() < size ? tile.pixels.size() : size;
        out.insert(out.end(), tile.pixels.begin(), tile.pixels.begin() + static_cast<long>(have));
        out.insert(out.end(), size - have, 0);
    }
    return out;
}

bool ReadArt(const std::vector<uint8_t> &bytes, ArtFile *art, std::string *reason)
{
    const uint64_t kTileLimit = 9216;
    *art = ArtFile{};
    if (bytes.size() < 16) {
        *reason = "it is shorter than an ART header";
        return false;
    }
    if (PeekU32(bytes, 0) != 1) {
        *reason = "its version is " + std::to_string(PeekU32(bytes, 0)) + ", not 1";
        return false;
    }
    // The count at offset 4 is not read; the tile count comes from first and last. They are read
    // as signed, so a wrapped last tile such as 0xFFFFFFFF becomes -1.
    int64_t first = static_cast<int32_t>(PeekU32(bytes, 8));
    int64_t last = static_cast<int32_t>(PeekU32(bytes, 12));
    int64_t count = last - first + 1;
    // An empty range (last = first - 1, count 0) passes whatever last is. First 3 and last 1 give
    // count -1 and are rejected; first 0 and last 9215 give 9216 tiles.
    if (count < 0 || first < 0 || (count > 0 && static_cast<uint64_t>(last) >= kTileLimit)) {
        *reason = "its tile range " + std::to_string(first) + " to " + std::to_string(last) + " is not within 0 to 9215";
        return false;
    }
    // Count is at most 9216 here, so 16 + 8 * count cannot overflow. Checking it against the size
    // covers all three tables the loop below reads.
    uint64_t offset = ArtPixelOffset(static_cast<uint64_t>(count));
    if (offset > bytes.size()) {
        *reason = "its tile tables run past its end";
        return false;
    }
    art->firstTile = static_cast<uint32_t>(first);
    art->tiles.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < art->tiles.size(); ++i) {
        ArtTile &tile = art->tiles[i];
        tile.width = PeekU16(bytes, 16 + 2 * i);
        tile.height = PeekU16(bytes, 16 + 2 * art->tiles.size() + 2 * i);
        tile.animation = PeekU32(bytes, 16 + 4 * art->tiles.size() + 4 * i);
        uint64_t size = static_cast<uint64_t>(tile.width) * tile.height;
        // Offset never exceeds bytes.size() at this point, so the subtraction does not wrap.
        if (size > bytes.size() - offset) {
            *reason = "the pixels of tile " + std::to_string(first + static_cast<int64_t>(i)) + " run past its end";
            *art = ArtFile{};
            return false;
        }
        tile.pixels.assign(bytes.begin() + static_cast<long>(offset), bytes.begin() + static_cast<long>(offset + size));
        offset += size;
    }
    return true;
}

ArtTile PatternTile(uint16_t width, uint16_t height, uint8_t seed, uint32_t animation)
{
    ArtTile tile;
    tile.width = width;
    tile.height = height;
    tile.animation = animation;
    tile.pixels.resize(static_cast<size_t>(width) * height);
    // The uint8_t cast wraps, so a seed of 250 gives 250, 251, ... 255, 0, 1.
    for (size_t i = 0; i < tile.pixels.size(); ++i) tile.pixels[i] = static_cast<uint8_t>(seed + i);
    return tile;
}

std::vector<uint8_t> WritePalette(const std::vector<uint8_t> &rgb768, const std::vector<uint8_t> &extra)
{
    // Takes at most 768 colour bytes and zero-pads a shorter input to 768, so the extra bytes
    // always start at offset 768.
    Bytes out(rgb768.begin(), rgb768.begin() + static_cast<long>(rgb768.size() < 768 ? rgb768.size() : 768));
    out.resize(768, 0);
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

std::vector<uint8_t> TestPaletteRgb()
{
    Bytes rgb;
    for (int c = 0; c < 256; ++c) {
        // Masking with 63 keeps each component in the 0..63 range of the palette format.
        rgb.push_back(static_cast<uint8_t>(c & 63));
        rgb.push_back(static_cast<uint8_t>((c * 3) & 63));
        rgb.push_back(static_cast<uint8_t>((255 - c) & 63));
    }
    return rgb;
}

}  // namespace kelvor::gamedata
