/*
 * Wraps the bounded common decoder and stb_image_write so that the tool handles every image as a
 * packed 8-bit RGBA buffer, and draws labels by filling each stb_easy_font quad as a solid
 * rectangle. Decoding caps each side at kMaxImageSide, and encoding produces PNG bytes in memory.
 */
#include "image.h"

#include "common/image_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop
#include <stb_image_write.h>

namespace kelvor::tools::art {

Image BlankImage(int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    // Every byte starts at zero, so a blank image is fully transparent black.
    image.rgba.assign(4 * static_cast<size_t>(width) * height, 0);
    return image;
}

bool DecodeImage(const std::vector<uint8_t> &bytes, Image *image, std::string *reason)
{
    *image = Image{};
    kelvor::common::DecodedImage decoded;
    kelvor::common::ImageLimits limits;
    limits.maxSide = kMaxImageSide;
    if (!kelvor::common::DecodeImage(bytes.data(), bytes.size(), limits, &decoded, reason)) return false;
    // The side limit of 4096 keeps these casts to int in range.
    image->width = static_cast<int>(decoded.width);
    image->height = static_cast<int>(decoded.height);
    image->rgba = std::move(decoded.rgba);
    return true;
}

std::vector<uint8_t> EncodePng(const Image &image)
{
    std::vector<uint8_t> out;
    // stb_image_write hands the PNG over in chunks, and this callback appends each chunk to the
    // vector passed as the context.
    auto append = [](void *context, void *data, int size) {
        auto *bytes = static_cast<std::vector<uint8_t> *>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
    };
    // The row stride is width * 4 because rows are packed with no padding.
    stbi_write_png_to_func(append, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4);
    return out;
}

void DrawText(Image *image, int x, int y, const std::string &text, const uint8_t rgba[4])
{
    // stb_easy_font gives quads of four vertices, 16 bytes each.
    std::vector<char> quads(270 * (text.size() + 1));
    // The return value is the number of quads, and the output stops when the buffer is full.
    int count = stb_easy_font_print(0, 0, const_cast<char *>(text.c_str()), nullptr, quads.data(),
                                    static_cast<int>(quads.size()));
    for (int q = 0; q < count; ++q) {
        // Each quad takes 64 bytes, four vertices of four floats each; v[0..1] is its first corner
        // and v[8..9] the third, which is the opposite corner.
        const float *v = reinterpret_cast<const float *>(quads.data() + 64 * q);
        int x0 = x + static_cast<int>(std::lround(v[0])), y0 = y + static_cast<int>(std::lround(v[1]));
        int x1 = x + static_cast<int>(std::lround(v[8])), y1 = y + static_cast<int>(std::lround(v[9]));
        // Both ranges are clipped to the image, so text at negative or oversized coordinates is
        // cut instead of written out of bounds.
        for (int py = std::max(y0, 0); py < std::min(y1, image->height); ++py)
            for (int px = std::max(x0, 0); px < std::min(x1, image->width); ++px) std::memcpy(image->At(px, py), rgba, 4);
    }
}

}  // namespace kelvor::tools::art
