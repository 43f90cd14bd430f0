// The engine's TGA writer: an 18-byte header for an uncompressed true-colour
// image, then the caller's pixels unchanged (rows bottom-up, blue-green-red).
#include <cstdint>

#include "common/bytes.h"
#include "kelvor.h"
#include "platform/atomic_file.h"

extern "C" {

KELVOR_API void KELVOR_GFX_SaveImageAsTGA(const char *file, int32_t width, int32_t height,
                                          int32_t bitsPerPixel, const void *pixels)
{
    if (!file) return;
    uint8_t header[18] = {};
    header[2] = 2;
    kelvor::common::StoreU16(header + 12, static_cast<uint16_t>(width));
    kelvor::common::StoreU16(header + 14, static_cast<uint16_t>(height));
    header[16] = static_cast<uint8_t>(bitsPerPixel & 0xFF);

    // Negative sizes describe no pixels (their product could still be positive).
    int64_t bytes = 0;
    if (width > 0 && height > 0 && bitsPerPixel > 0)
        bytes = int64_t{width} * height * (bitsPerPixel / 8);

    // An existing image is replaced only by a complete one.
    kelvor::platform::AtomicFile out;
    bool written = out.Open(file, nullptr);
    if (written) {
        out.Write(header, sizeof header);
        if (bytes > 0 && pixels) out.Write(pixels, static_cast<size_t>(bytes));
        written = out.Commit(nullptr);
    }
    if (!written) KELVOR_CONSOLE_PrintFormatted("Couldn't save image '%s'\r\n", file);
}

}  // extern "C"
