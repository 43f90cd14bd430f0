// Decoding of VOC (Creative Voice) sound images into 8-bit mono samples.
#pragma once
#include <cstdint>
#include <vector>

namespace kelvor::engine::audio {

struct VocSound {
    uint16_t sampleRate = 0;
    std::vector<uint8_t> samples;  // the sample bytes; their count is the sound's length

    uint32_t length() const { return static_cast<uint32_t>(samples.size()); }
};

// Walks the blocks of a VOC image from the offset stored at byte 20: type 1
// appends its samples at the rate of its time constant, type 9 replaces them
// with its own at its stated rate, type 0 ends the walk, other types are
// skipped. Returns false when the image is too short for its header or a
// block's header or body runs past the end of the image (nothing outside the
// image is read).
bool ParseVoc(const uint8_t *image, uint32_t size, VocSound *sound);

}  // namespace kelvor::engine::audio
