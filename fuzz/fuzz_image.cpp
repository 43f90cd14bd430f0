// Feeds arbitrary bytes to the bounded image reader that kelvor-art (and
// prism's replacement art) reads images with, under a small side limit so
// that inputs stay quick.
#include <cstdint>
#include <string>

#include "common/image_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvor::common::ImageLimits limits;
    limits.maxSide = 512;
    kelvor::common::DecodedImage image;
    std::string reason;
    kelvor::common::DecodeImage(data, size, limits, &image, &reason);
    return 0;
}
