// VOC (Creative Voice) sound images: a 20-byte identification text, the 16-bit
// offset of the first block, the version words, then blocks of one type byte,
// a 24-bit body size and the body, ended by a type-0 byte.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvor::gamedata {

struct VocBlock {
    uint8_t type = 0;
    std::vector<uint8_t> body;
    // The size written into the block's header; the body's real size when
    // unset. Set it to make a block that claims more (or fewer) bytes.
    std::optional<uint32_t> declaredSize;
};

// A type-1 block: time constant, packing 0, then the 8-bit samples.
VocBlock VocSoundBlock(uint8_t timeConstant, const std::vector<uint8_t> &samples);
// A type-9 block: the rate (32-bit), 8 bits, 1 channel, format 0, reserved
// bytes, then the samples.
VocBlock VocExtendedBlock(uint32_t sampleRate, const std::vector<uint8_t> &samples);
// A block of any other type with the given body.
VocBlock VocOtherBlock(uint8_t type, const std::vector<uint8_t> &body);

// The header is 26 bytes and the first block follows it. The terminator byte
// is added when asked for.
std::vector<uint8_t> WriteVoc(const std::vector<VocBlock> &blocks, bool terminator = true);

// A whole VOC image of one type-9 block at the given rate.
std::vector<uint8_t> SimpleVoc(uint32_t sampleRate, const std::vector<uint8_t> &samples);

// count 8-bit samples of a square wave of the given half-period, swinging
// between 0x40 and 0xC0 around the silent value 0x80.
std::vector<uint8_t> SquareWave(uint32_t count, uint32_t halfPeriod = 8);

}  // namespace kelvor::gamedata
