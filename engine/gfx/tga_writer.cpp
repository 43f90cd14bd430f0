// The engine's TGA writer: an 18-byte header for an uncompressed true-colour
// image, then the caller's pixels unchanged (rows bottom-up, blue-green-red).
#include <cstdint>
#include <cstdio>

#include "kelvor.h"

extern "C" {

KELVOR_API void KELVOR_GFX_SaveImageAsTGA(const char *file, int32_t width, int32_t height,
                                          int32_t bitsPerPixel, const void *pixels)
{
    if (!file) return;
    std::FILE *out = std::fopen(file, "wb");
    if (!out) {
        KELVOR_CONSOLE_PrintFormatted("Couldn't save image '%s'\r\n", file);
        return;
    }
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = static_cast<uint8_t>(width & 0xFF);
    header[13] = static_cast<uint8_t>((width >> 8) & 0xFF);
    header[14] = static_cast<uint8_t>(height & 0xFF);
    header[15] = static_cast<uint8_t>((height >> 8) & 0xFF);
    header[16] = static_cast<uint8_t>(bitsPerPixel & 0xFF);
    bool written = std::fwrite(header, 1, sizeof header, out) == sizeof header;

    // Negative sizes describe no pixels (their product could still be positive).
    int64_t bytes = 0;
    if (width > 0 && height > 0 && bitsPerPixel > 0)
        bytes = int64_t{width} * height * (bitsPerPixel / 8);
    if (written && bytes > 0 && pixels)
        written = std::fwrite(pixels, 1, static_cast<size_t>(bytes), out) == static_cast<size_t>(bytes);
    if (std::fclose(out) != 0) written = false;
    if (!written) KELVOR_CONSOLE_PrintFormatted("Couldn't save image '%s'\r\n", file);
}

}  // extern "C"
