// Reading image files (PNG, JPEG, BMP, TGA, GIF, PSD) with their memory
// bounded by the picture they describe, not by what their data claims. The
// size in the header is checked against the caller's limit before anything is
// decoded, and every allocation of the decoder counts against a budget made
// from that size: a PNG whose compressed data inflates to far more than its
// header's size needs is stopped there, instead of being inflated to the end.
// Nothing here throws; it may be called on any thread.
//
//   kelvor::common::DecodedImage image;
//   std::string reason;
//   if (!kelvor::common::DecodeImage(bytes.data(), bytes.size(), {}, &image, &reason))
//       report("'" + path + "' cannot be used: " + reason);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::common {

struct ImageLimits {
    // The longest side read. 4096 x 4096 pixels are 64 MiB as 8-bit RGBA;
    // decoding needs a few times that at most.
    uint32_t maxSide = 4096;
};

struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows from the top
};

// The size an image file's header gives, without decoding its pixels. False
// with a reason when the bytes are no image this reads. A size of 0 is
// returned as it stands (DecodeImage refuses it).
bool ReadImageSize(const uint8_t *bytes, size_t size, uint32_t *width, uint32_t *height, std::string *reason);

// Decodes an image into 8-bit RGBA. False with a reason that can follow
// "'FILE' cannot be used: " when the bytes are no image, its size is 0 or
// above limits.maxSide a side ("its size is 60000x60000 pixels, more than the
// 4096x4096 that can be read (64 MiB)"), its data is damaged, or decoding
// would need more memory than its size allows.
bool DecodeImage(const uint8_t *bytes, size_t size, const ImageLimits &limits, DecodedImage *image,
                 std::string *reason);

}  // namespace kelvor::common
