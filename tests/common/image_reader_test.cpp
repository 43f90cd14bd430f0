// The bounded image reader: sizes from the header checked before decoding,
// and data that inflates past what the header's size needs stopped early.
#include <gtest/gtest.h>

#include "common/image_reader.h"
#include "crafted_png.h"

namespace {

using kelvor::common::DecodedImage;
using kelvor::common::DecodeImage;
using kelvor::common::ImageLimits;
using kelvor::test::CraftedPng;
using kelvor::test::PngRowBytes;

std::vector<uint8_t> Gif(uint16_t width, uint16_t height)
{
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    out.insert(out.end(), {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(height),
                           static_cast<uint8_t>(height >> 8), 0, 0, 0, ';'});
    return out;
}

std::vector<uint8_t> Bmp(int32_t width, int32_t height)
{
    std::vector<uint8_t> out(54, 0);
    out[0] = 'B', out[1] = 'M', out[14] = 40;
    for (int i = 0; i < 4; ++i) {
        out[18 + i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (8 * i));
        out[22 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
    }
    return out;
}

}  // namespace

TEST(ImageReader, DecodesAWellMadeImageAtItsHeadersSize)
{
    std::vector<uint8_t> png = CraftedPng(3, 2, PngRowBytes(3, 2));
    DecodedImage image;
    std::string reason;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), {}, &image, &reason)) << reason;
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.rgba, std::vector<uint8_t>(3 * 2 * 4, 0));
}

TEST(ImageReader, RefusesWhatTheHeaderOrTheDataGetWrong)
{
    std::vector<uint8_t> whole = CraftedPng(64, 64, PngRowBytes(64, 64));
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        uint32_t maxSide;
        const char *reason;
    } cases[] = {
        {"1 x 1 inflating to 16 MiB", CraftedPng(1, 1, 16u << 20), 4096,
         "its image data inflates to more than its size of 1x1 pixels needs"},
        {"60000 x 60000 over a few bytes", CraftedPng(60000, 60000, 10), 4096,
         "its size is 60000x60000 pixels, more than the 4096x4096 that can be read (64 MiB)"},
        {"0 x 0 PNG", CraftedPng(0, 0, 10), 4096, "its size is 0x0 pixels: an image needs at least 1 pixel a side"},
        {"GIF of 0 x 5", Gif(0, 5), 4096, "its size is 0x5 pixels"},
        {"BMP of 5000 x -3 (rows from the top)", Bmp(5000, -3), 4096, "its size is 5000x3 pixels, more than"},
        {"a limit of the caller's", CraftedPng(3, 2, PngRowBytes(3, 2)), 2,
         "its size is 3x2 pixels, more than the 2x2 that can be read (0 MiB)"},
        {"data for half the rows", CraftedPng(64, 64, PngRowBytes(64, 32)), 4096, "it is damaged ("},
        {"cut after the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 40), 4096, "it is damaged ("},
        {"PNG signature and nothing else", std::vector<uint8_t>(whole.begin(), whole.begin() + 8), 4096,
         "its PNG header is missing"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, 4096, "it is not an image that can be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        std::string reason;
        ImageLimits limits;
        limits.maxSide = c.maxSide;
        EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), limits, &image, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_TRUE(image.rgba.empty());
    }
}
