// Tile to image conversion for the texture cache: texture sizes and the RGBA
// image of a tile's palette indices.
#include <cstdint>
#include <vector>

#include "drawing.h"

namespace kelvor::prism {

int32_t PowerOfTwo(int32_t n)
{
    for (int32_t size = 2; size <= 512; size *= 2)
        if (size >= n) return size;
    return 0;
}

std::vector<uint8_t> TileImage(const TileInfo &tile, const uint8_t *palette)
{
    const size_t w = tile.width;
    const size_t h = tile.height;
    std::vector<uint8_t> image(w * h * 4, 0);
    if (!tile.pixels) return image;  // nothing fetched: fully transparent
    const uint8_t *source = tile.pixels;
    for (size_t x = 0; x < w; ++x) {
        for (size_t r = 0; r < h; ++r) {
            uint8_t index = *source++;
            uint8_t *out = &image[((h - 1 - r) * w + x) * 4];
            if (index == 255) continue;  // already transparent black
            out[0] = static_cast<uint8_t>(palette[index * 3] * 4);
            out[1] = static_cast<uint8_t>(palette[index * 3 + 1] * 4);
            out[2] = static_cast<uint8_t>(palette[index * 3 + 2] * 4);
            out[3] = 255;
        }
    }
    return image;
}

}  // namespace kelvor::prism
