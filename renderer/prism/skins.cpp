// Skin images for models (PCX for MD2, uncompressed TGA for MD3), the rules
// that turn a skin path stored in a model file into a file to open, and file
// reading for the model loaders.
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "format_parsing.h"
#include "common/ascii.h"
#include "model_formats.h"

namespace kelvor::prism {

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

}  // namespace

bool DecodePcx(const uint8_t *data, size_t size, RgbImage &image, std::string &error)
{
    // The image is reset first, so every failure below leaves it empty.
    image = RgbImage{};
    constexpr size_t kHeaderSize = 128;
    if (size < kHeaderSize) return Fail(error, "file shorter than its header");
    if (data[3] != 8) return Fail(error, "not 8 bits per pixel");
    if (data[65] != 1) return Fail(error, "not one colour plane");

    // The size comes from the header's inclusive corner coordinates, worked in 64 bits. For
    // example, a minimum of 0 and a maximum of 63 give 64. A maximum below the minimum gives zero
    // or less and is rejected.
    int64_t width = int64_t{LoadU16(data + 8)} - LoadU16(data + 4) + 1;
    int64_t height = int64_t{LoadU16(data + 10)} - LoadU16(data + 6) + 1;
    if (width <= 0 || height <= 0) return Fail(error, "image size not positive");
    if (width > kMaxSkinSide || height > kMaxSkinSide) return Fail(error, "image larger than 4096 pixels");

    const size_t pixelCount = static_cast<size_t>(width * height);
    std::vector<uint8_t> indices(pixelCount);
    size_t at = kHeaderSize;
    size_t filled = 0;
    while (filled < pixelCount) {
        if (at >= size) return Fail(error, "pixels past the end of the file");
        uint8_t c = data[at++];
        size_t run = 1;
        uint8_t value = c;
        // A byte with both top bits set is a run: its low six bits count repeats of the next byte.
        // 0xC0 gives a run of zero, which takes the next byte and writes nothing. Any other byte
        // is one pixel.
        if ((c & 0xC0) == 0xC0) {
            if (at >= size) return Fail(error, "pixels past the end of the file");
            run = c & 0x3F;
            value = data[at++];
        }
        // A run that passes the image's end stops there.
        if (run > pixelCount - filled) run = pixelCount - filled;
        for (size_t i = 0; i < run; ++i) indices[filled++] = value;
    }
    // A marker byte of 12 must follow the pixels, and then 768 bytes of palette. The check at 235
    // keeps `at` within `size`, so the subtraction at 237 cannot wrap.
    if (at >= size || data[at] != 12) return Fail(error, "no palette marker after the pixels");
    ++at;
    if (size - at < 768) return Fail(error, "palette past the end of the file");
    const uint8_t *palette = data + at;

    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.rgb.resize(pixelCount * 3);
    for (size_t i = 0; i < pixelCount; ++i) {
        // An index is at most 255, so the colour read ends at most at byte 767 of the palette.
        const uint8_t *colour = palette + indices[i] * 3;
        image.rgb[i * 3] = colour[0];
        image.rgb[i * 3 + 1] = colour[1];
        image.rgb[i * 3 + 2] = colour[2];
    }
    return true;
}

bool DecodeTga(const uint8_t *data, size_t size, RgbImage &image, std::string &error)
{
    // The image is reset so that a rejected file leaves it empty.
    image = RgbImage{};
    constexpr int64_t kHeaderSize = 18;
    if (static_cast<int64_t>(size) < kHeaderSize) return Fail(error, "file shorter than its header");
    if (data[2] != 2) return Fail(error, "not an uncompressed true-colour image");
    int64_t width = LoadI16(data + 12);
    int64_t height = LoadI16(data + 14);
    if (width <= 0 || height <= 0) return Fail(error, "image size not positive");
    if (!RangeFits(kHeaderSize, width * height, 3, static_cast<int64_t>(size)))
        return Fail(error, "pixels past the end of the file");

    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    const size_t bytes = static_cast<size_t>(width * height * 3);
    image.rgb.assign(data + kHeaderSize, data + kHeaderSize + bytes);
    // The file stores each pixel as blue, green, red; swapping the first and third bytes gives
    // RGB.
    for (size_t i = 0; i < bytes; i += 3) std::swap(image.rgb[i], image.rgb[i + 2]);
    return true;
}

std::string Md3SkinFileName(const std::string &shaderPath)
{
    // Only the part after the last separator is kept. For example, "models/x/skin.tga" becomes
    // "./MODELS/skin.tga". An empty result means there is no file to open.
    size_t start = 0;
    for (size_t i = 0; i < shaderPath.size(); ++i)
        if (IsSeparator(shaderPath[i])) start = i + 1;
    std::string file = shaderPath.substr(start);
    if (file.empty() || file == "." || file == "..") return {};
    return "./MODELS/" + file;
}

std::string Md2SkinFileName(const std::string &storedPath)
{
    // Absolute paths are refused: one starting with a separator, or with a drive letter and a
    // colon, such as "C:".
    if (storedPath.empty() || IsSeparator(storedPath[0])) return {};
    if (storedPath.size() >= 2 && std::isalpha(static_cast<unsigned char>(storedPath[0])) && storedPath[1] == ':')
        return {};
    std::string path = storedPath;
    for (char &c : path)
        if (c == '\\') c = '/';
    size_t partStart = 0;
    // Letting `i` reach the size handles the last part. A part that is exactly "..", as in
    // "a/../b", refuses the path.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (path.compare(partStart, i - partStart, "..") == 0 && i - partStart == 2) return {};
            partStart = i + 1;
        }
    }
    return path;
}

std::string UpperExtension(const std::string &path)
{
    size_t lastPart = 0;
    for (size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i])) lastPart = i + 1;
    size_t dot = path.rfind('.');
    // The dot must lie in the last part, so "dir.v/file" has no extension. For "skin.pcx" the
    // result is ".PCX", with the dot kept.
    if (dot == std::string::npos || dot < lastPart) return {};
    std::string extension = path.substr(dot);
    return kelvor::common::AsciiUppered(extension);
}

}  // namespace kelvor::prism
