#include "art_writer.h"

#include "gamedata.h"

namespace kelvor::gamedata {

std::vector<uint8_t> WriteArt(uint32_t firstTile, const std::vector<ArtTile> &tiles, uint32_t version)
{
    Bytes out;
    PutU32(out, version);
    PutU32(out, static_cast<uint32_t>(tiles.size()));
    PutU32(out, firstTile);
    PutU32(out, firstTile + static_cast<uint32_t>(tiles.size()) - 1);
    for (const ArtTile &tile : tiles) PutU16(out, tile.width);
    for (const ArtTile &tile : tiles) PutU16(out, tile.height);
    for (const ArtTile &tile : tiles) PutU32(out, tile.animation);
    for (const ArtTile &tile : tiles) {
        size_t size = static_cast<size_t>(tile.width) * tile.height;
        size_t have = tile.pixels.size() < size ? tile.pixels.size() : size;
        out.insert(out.end(), tile.pixels.begin(), tile.pixels.begin() + static_cast<long>(have));
        out.insert(out.end(), size - have, 0);
    }
    return out;
}

ArtTile PatternTile(uint16_t width, uint16_t height, uint8_t seed, uint32_t animation)
{
    ArtTile tile;
    tile.width = width;
    tile.height = height;
    tile.animation = animation;
    tile.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < tile.pixels.size(); ++i) tile.pixels[i] = static_cast<uint8_t>(seed + i);
    return tile;
}

std::vector<uint8_t> WritePalette(const std::vector<uint8_t> &rgb768, const std::vector<uint8_t> &extra)
{
    Bytes out(rgb768.begin(), rgb768.begin() + static_cast<long>(rgb768.size() < 768 ? rgb768.size() : 768));
    out.resize(768, 0);
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

std::vector<uint8_t> TestPaletteRgb()
{
    Bytes rgb;
    for (int c = 0; c < 256; ++c) {
        rgb.push_back(static_cast<uint8_t>(c & 63));
        rgb.push_back(static_cast<uint8_t>((c * 3) & 63));
        rgb.push_back(static_cast<uint8_t>((255 - c) & 63));
    }
    return rgb;
}

}  // namespace kelvor::gamedata
