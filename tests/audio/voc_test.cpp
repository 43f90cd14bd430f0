// Decoding of VOC images: block types, rates, and images whose blocks lie.
#include <gtest/gtest.h>

#include "audio/voc.h"
#include "voc_writer.h"

using kelvor::engine::audio::ParseVoc;
using kelvor::engine::audio::VocSound;
using namespace kelvor::gamedata;

namespace {

// Gives consecutive, distinct byte values, so the order of appended samples shows; values wrap
// past 255 as uint8_t.
std::vector<uint8_t> Ramp(uint8_t first, uint32_t count)
{
    std::vector<uint8_t> v(count);
    for (uint32_t i = 0; i < count; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The rate is 16 bits wide, matching the type-9 case that keeps only the low 16 bits.
struct GoodCase {
    const char *what;
    std::vector<uint8_t> image;
    uint16_t rate;
    std::vector<uint8_t> samples;
};

TEST(ParseVoc, DecodesBlocks)
{
    // Three runs with different starts and lengths, so the expected samples reveal which blocks
    // were kept, replaced or appended.
    std::vector<uint8_t> a = Ramp(1, 5), b = Ramp(100, 7), c = Ramp(200, 3);
    std::vector<uint8_t> afterEnd = WriteVoc({VocSoundBlock(156, a)});
    afterEnd.push_back(1);  // a block after the terminator is never read
    // These bytes make a well-formed block, so the expected rate of 10000 from time constant 156
    // shows it was never read.
    afterEnd.insert(afterEnd.end(), {9, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 1, 2, 3});
    // The expected type-1 rates follow 1000000 / (256 - time constant): 166 gives 1000000 / 90 =
    // 11111, 0 gives 3906, 156 gives 10000 and 206 gives 20000.
    const GoodCase cases[] = {
        {"time constant 166", WriteVoc({VocSoundBlock(166, a)}), 11111, a},
        {"time constant 0", WriteVoc({VocSoundBlock(0, a)}), 3906, a},
        {"two type-1 blocks: appended, second block's rate",
         WriteVoc({VocSoundBlock(156, a), VocSoundBlock(206, b)}), 20000, Concat(a, b)},
        {"type 9 gives its rate", WriteVoc({VocExtendedBlock(22050, a)}), 22050, a},
        {"type 9 keeps the low 16 bits of its rate", WriteVoc({VocExtendedBlock(0x1AC44, a)}), 0xAC44, a},
        {"type 9 replaces what came before", WriteVoc({VocSoundBlock(156, a), VocExtendedBlock(8000, b)}),
         8000, b},
        {"type 1 after type 9 appends", WriteVoc({VocExtendedBlock(8000, b), VocSoundBlock(206, c)}), 20000,
         Concat(b, c)},
        {"other types are skipped",
         WriteVoc({VocOtherBlock(5, {'h', 'i', 0}), VocSoundBlock(166, a), VocOtherBlock(3, {1, 2, 3})}),
         11111, a},
        {"the terminator ends the walk", afterEnd, 10000, a},
        {"no terminator: the walk ends with the image", WriteVoc({VocSoundBlock(166, a)}, false), 11111, a},
        {"a block with no samples", WriteVoc({VocSoundBlock(166, {})}), 11111, {}},
    };
    // Each good image must parse fully and match both rate and samples exactly.
    for (const GoodCase &t : cases) {
        SCOPED_TRACE(t.what);
        VocSound sound;
        ASSERT_TRUE(ParseVoc(t.image.data(), static_cast<uint32_t>(t.image.size()), &sound));
        EXPECT_EQ(sound.sampleRate, t.rate);
        EXPECT_EQ(sound.samples, t.samples);
    }
}

// The first-block offset sits in bytes 20 and 21, low byte first, which is why writing 29 into
// byte 20 alone is enough.
TEST(ParseVoc, FirstBlockOffsetIsRead)
{
    // The header's own offset decides where the blocks start, not a fixed 26.
    std::vector<uint8_t> image = WriteVoc({VocSoundBlock(166, Ramp(1, 4))});
    // Three filler bytes after the 26-byte header; since the offset becomes 26 + 3 = 29, they are
    // skipped and not read as a block.
    image.insert(image.begin() + 26, {0xEE, 0xEE, 0xEE});
    image[20] = 29;
    VocSound sound;
    ASSERT_TRUE(ParseVoc(image.data(), static_cast<uint32_t>(image.size()), &sound));
    EXPECT_EQ(sound.samples, Ramp(1, 4));

    // Together these bytes give offset 0x7FFF, far beyond the image; the parse still succeeds with
    // no samples rather than failing.
    image[20] = 0xFF;  // past the end: no blocks at all
    image[21] = 0x7F;
    ASSERT_TRUE(ParseVoc(image.data(), static_cast<uint32_t>(image.size()), &sound));
    EXPECT_TRUE(sound.samples.empty());
}

// Every image here must be refused; none may yield a partial sound.
TEST(ParseVoc, RefusesBlocksThatRunPastTheEnd)
{
    std::vector<uint8_t> a = Ramp(1, 8);
    VocBlock tooLong = VocSoundBlock(166, a);
    // With no terminator written, a declared size one more than the body ends exactly one byte
    // past the image.
    tooLong.declaredSize = static_cast<uint32_t>(tooLong.body.size() + 1);
    VocBlock huge = VocSoundBlock(166, a);
    // The largest size a three-byte field holds, following a valid block, so the walk must refuse
    // the image after that first block.
    huge.declaredSize = 0xFFFFFF;
    // A type-1 block with only its time-constant byte.
    VocBlock shortType1 = VocOtherBlock(1, {166});
    VocBlock shortType9 = VocOtherBlock(9, {0x11, 0x2B, 0, 0, 8, 1, 0, 0, 0, 0, 0});
    std::vector<uint8_t> headerCut = WriteVoc({VocSoundBlock(166, a)}, false);
    // A type byte and two of the three size bytes, so the block header ends with the image.
    headerCut.insert(headerCut.end(), {1, 10, 0});  // a block whose size field is cut off
    const struct {
        const char *what;
        std::vector<uint8_t> image;
    } cases[] = {
        {"body one byte past the end", WriteVoc({tooLong}, false)},
        {"size of 16 MB in a small image", WriteVoc({VocSoundBlock(166, a), huge})},
        {"block header cut off", headerCut},
        {"type 1 without its packing byte", WriteVoc({shortType1})},
        {"type 9 shorter than its fields", WriteVoc({shortType9})},
        {"image shorter than its header", std::vector<uint8_t>(21, 0)},
        {"empty image", {}},
    };
    // The case of 21 zero bytes ends one byte short of the two-byte block offset at bytes 20 and
    // 21.
    for (const auto &t : cases) {
        SCOPED_TRACE(t.what);
        // An exact-size copy, so that a read past the end is caught by the sanitizers.
        std::vector<uint8_t> exact(t.image.begin(), t.image.end());
        VocSound sound;
        EXPECT_FALSE(ParseVoc(exact.data(), static_cast<uint32_t>(exact.size()), &sound));
    }
}

}  // namespace
