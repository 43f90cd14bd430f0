// Images in through the bounded image reader (common/image_reader.h) and out
// through stb_image_write: PNG, JPEG, BMP, TGA, GIF and PSD in, PNG out. Every image is handled as 8-bit RGBA rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::tools::art {

// Larger images are refused before they are decoded.
constexpr int kMaxImageSide = 4096;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, row by row

    uint8_t *At(int x, int y) { return &rgba[4 * (static_cast<size_t>(y) * width + x)]; }
    const uint8_t *At(int x, int y) const { return &rgba[4 * (static_cast<size_t>(y) * width + x)]; }
};

Image BlankImage(int width, int height);

// Decodes an image file's bytes. False with a reason when they are not an
// image that can be read, are damaged, have a side of 0 or above 4096, or
// their data would need more memory than their size.
bool DecodeImage(const std::vector<uint8_t> &bytes, Image *image, std::string *reason);

// The bytes of a PNG file of the image.
std::vector<uint8_t> EncodePng(const Image &image);

// Writes text into the image with stb_easy_font's small built-in font, its
// top left corner at (x, y), in the given colour; what falls outside is cut.
void DrawText(Image *image, int x, int y, const std::string &text, const uint8_t rgba[4]);

}  // namespace kelvor::tools::art
