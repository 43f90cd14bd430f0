#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop
#include <stb_image.h>
#include <stb_image_write.h>

namespace kelvor::tools::art {

Image BlankImage(int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(4 * static_cast<size_t>(width) * height, 0);
    return image;
}

bool DecodeImage(const std::vector<uint8_t> &bytes, Image *image, std::string *reason)
{
    *image = Image{};
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        *reason = "it is too large to be read";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    int size = static_cast<int>(bytes.size());
    if (!stbi_info_from_memory(bytes.data(), size, &width, &height, &channels)) {
        *reason = std::string("it is not an image that can be read (") + stbi_failure_reason() + ")";
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        *reason = "its size " + std::to_string(width) + "x" + std::to_string(height) +
                  " is outside 1 to 4096 pixels a side";
        return false;
    }
    uint8_t *pixels = stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4);
    if (!pixels) {
        *reason = std::string("it is damaged (") + stbi_failure_reason() + ")";
        return false;
    }
    image->width = width;
    image->height = height;
    image->rgba.assign(pixels, pixels + 4 * static_cast<size_t>(width) * height);
    stbi_image_free(pixels);
    return true;
}

std::vector<uint8_t> EncodePng(const Image &image)
{
    std::vector<uint8_t> out;
    auto append = [](void *context, void *data, int size) {
        auto *bytes = static_cast<std::vector<uint8_t> *>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
    };
    stbi_write_png_to_func(append, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4);
    return out;
}

void DrawText(Image *image, int x, int y, const std::string &text, const uint8_t rgba[4])
{
    // stb_easy_font gives quads of four vertices, 16 bytes each.
    std::vector<char> quads(270 * (text.size() + 1));
    int count = stb_easy_font_print(0, 0, const_cast<char *>(text.c_str()), nullptr, quads.data(),
                                    static_cast<int>(quads.size()));
    for (int q = 0; q < count; ++q) {
        const float *v = reinterpret_cast<const float *>(quads.data() + 64 * q);
        int x0 = x + static_cast<int>(std::lround(v[0])), y0 = y + static_cast<int>(std::lround(v[1]));
        int x1 = x + static_cast<int>(std::lround(v[8])), y1 = y + static_cast<int>(std::lround(v[9]));
        for (int py = std::max(y0, 0); py < std::min(y1, image->height); ++py)
            for (int px = std::max(x0, 0); px < std::min(x1, image->width); ++px) std::memcpy(image->At(px, py), rgba, 4);
    }
}

}  // namespace kelvor::tools::art
