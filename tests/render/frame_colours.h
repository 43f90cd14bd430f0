// What the frame tests share: the palette their tiles are painted from, the
// colours expected on screen, the tolerance of a pixel check, and sprites put
// into a map by hand.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

#include "kelvor.h"

namespace render_test {

using Rgb = std::array<int, 3>;

constexpr int32_t kAhead = 1536;  // the engine's angle for 0 degrees: looking toward -y

// Palette indices and their 6-bit colours.
enum : uint8_t { kWall = 1, kFloor = 2, kCeiling = 3, kSky = 4, kSpriteA = 5, kSpriteB = 6, kPanel = 7, kWhite = 8 };
inline const uint8_t kColours[][3] = {{0, 0, 0},   {40, 32, 20}, {10, 40, 10}, {10, 10, 40}, {0, 40, 63},
                                      {63, 0, 63}, {63, 63, 0},  {20, 50, 60}, {63, 63, 63}};

// The 8-bit colour of a palette index drawn at the given brightness.
inline Rgb Colour(uint8_t index, float brightness = 1.0f)
{
    return {static_cast<int>(kColours[index][0] * 4 * brightness), static_cast<int>(kColours[index][1] * 4 * brightness),
            static_cast<int>(kColours[index][2] * 4 * brightness)};
}

// A pixel (red, green, blue first) within `tolerance` of the expected colour
// in each component.
template <typename Pixel>
::testing::AssertionResult Near(const Pixel &pixel, const Rgb &expected, int tolerance = 6)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(static_cast<int>(pixel[c]) - expected[c]) > tolerance)
            return ::testing::AssertionFailure() << "pixel " << static_cast<int>(pixel[0]) << ","
                                                 << static_cast<int>(pixel[1]) << "," << static_cast<int>(pixel[2])
                                                 << " expected " << expected[0] << "," << expected[1] << ","
                                                 << expected[2];
    return ::testing::AssertionSuccess();
}

// Appends a sprite of the tile at (x, y, z) to the map's list, 32 by 32
// repeats and every other field zero.
inline SpriteRecord &AppendSprite(MapData &map, int32_t x, int32_t y, int32_t z, int16_t tile, uint16_t flags = 0)
{
    SpriteRecord &s = map.sprites[map.spriteCount++];
    s = SpriteRecord{};
    s.x = x;
    s.y = y;
    s.z = z;
    s.tile = tile;
    s.flags = flags;
    s.repeatX = s.repeatY = 32;
    return s;
}

}  // namespace render_test
