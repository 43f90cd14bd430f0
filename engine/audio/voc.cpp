/*
 * Decodes a VOC image by walking its chain of typed blocks. ParseVoc resets the output first and
 * may leave partial samples when it returns false, so callers discard the sound on failure.
 */
#include "audio/voc.h"

#include "common/bytes.h"

namespace kelvor::engine::audio {
namespace {

constexpr uint32_t kFirstBlockField = 20;

}  // namespace

bool ParseVoc(const uint8_t *image, uint32_t size, VocSound *sound)
{
    *sound = VocSound{};
    // Bytes 20 and 21 must exist to read the first block's offset.
    if (!image || size < kFirstBlockField + 2) return false;
    uint32_t position = kelvor::common::LoadU16(image + kFirstBlockField);
    while (position < size) {
        uint8_t type = image[position];
        if (type == 0) break;
        if (size - position < 4) return false;
        // A 24-bit length: the block's four bytes less its type.
        uint32_t bodySize = kelvor::common::LoadU32(image + position) >> 8;
        uint32_t body = position + 4;
        // Compared against the remaining bytes, so body + bodySize cannot overflow.
        if (bodySize > size - body) return false;
        const uint8_t *data = image + body;
        switch (type) {
        case 1:
            if (bodySize < 2) return false;
            // data[0] is at most 255, so the divisor is never zero; a time constant of 156 gives
            // 1000000 / 100 = 10000 Hz.
            sound->sampleRate = static_cast<uint16_t>(1000000u / (256u - data[0]));
            sound->samples.insert(sound->samples.end(), data + 2, data + bodySize);
            break;
        case 9:
            if (bodySize < 12) return false;
            sound->sampleRate = kelvor::common::LoadU16(data);
            // The 12 header bytes are skipped, and any samples from earlier blocks are dropped.
            sound->samples.assign(data + 12, data + bodySize);
            break;
        default:
            break;
        }
        position = body + bodySize;
    }
    return true;
}

}  // namespace kelvor::engine::audio
