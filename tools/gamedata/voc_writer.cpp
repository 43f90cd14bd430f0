/*
 * Builds VOC sound images for tests. The three block builders fill a VocBlock's type and body.
 * WriteVoc puts the 26-byte header first and writes each block's type and size ahead of its body,
 * and SimpleVoc and SquareWave give a ready one-block image and its samples.
 */
#include "voc_writer.h"

#include "gamedata.h"

#include <cstring>

namespace kelvor::gamedata {

VocBlock VocSoundBlock(uint8_t timeConstant, const std::vector<uint8_t> &samples)
{
    VocBlock block;
    block.type = 1;
    // Two body bytes come before the samples, so the block size is the sample count + 2.
    block.body = {timeConstant, 0};
    block.body.insert(block.body.end(), samples.begin(), samples.end());
    return block;
}

VocBlock VocExtendedBlock(uint32_t sampleRate, const std::vector<uint8_t> &samples)
{
    VocBlock block;
    block.type = 9;
    // Rate, 8 bits a sample, one channel, unsigned 8-bit format, four reserved bytes.
    block.body.reserve(12 + samples.size());
    PutU32(block.body, sampleRate);
    // Twelve body bytes precede the samples: four of rate, then these eight.
    for (uint8_t byte : {8, 1, 0, 0, 0, 0, 0, 0}) block.body.push_back(byte);
    block.body.insert(block.body.end(), samples.begin(), samples.end());
    return block;
}

VocBlock VocOtherBlock(uint8_t type, const std::vector<uint8_t> &body)
{
    VocBlock block;
    block.type = type;
    block.body = body;
    return block;
}

std::vector<uint8_t> WriteVoc(const std::vector<VocBlock> &blocks, bool terminator)
{
    static const char kIdentification[] = "Creative Voice File\x1A";
    std::vector<uint8_t> image(kIdentification, kIdentification + 20);
    const uint16_t firstBlock = 26;
    const uint16_t version = 0x010A;
    // Example: ~0x010A is 0xFEF5, and adding 0x1234 gives 0x1129 in 16 bits.
    const uint16_t check = static_cast<uint16_t>(~version + 0x1234);
    for (uint16_t word : {firstBlock, version, check}) PutU16(image, word);
    for (const VocBlock &block : blocks) {
        uint32_t size = block.declaredSize.value_or(static_cast<uint32_t>(block.body.size()));
        // The type, then a 24-bit length.
        PutU32(image, block.type | (size << 8));
        image.insert(image.end(), block.body.begin(), block.body.end());
    }
    if (terminator) image.push_back(0);
    return image;
}

std::vector<uint8_t> SimpleVoc(uint32_t sampleRate, const std::vector<uint8_t> &samples)
{
    return WriteVoc({VocExtendedBlock(sampleRate, samples)});
}

std::vector<uint8_t> SquareWave(uint32_t count, uint32_t halfPeriod)
{
    std::vector<uint8_t> samples(count);
    for (uint32_t i = 0; i < count; ++i)
        samples[i] = (i / (halfPeriod ? halfPeriod : 1)) % 2 ? 0xC0 : 0x40;
    return samples;
}

}  // namespace kelvor::gamedata
