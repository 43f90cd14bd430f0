// A stand-in for the engine exports prism calls back and for prism's set-up
// (configuration, screen size, working map), plus an offscreen SDL window
// with an OpenGL context set up as the renderer's Initialize leaves it. Lets
// the drawing modules draw real frames and have them read back in-process.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kelvor.h"
#include "prism.h"

namespace fake_engine {

struct Tile {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t animation = 0;
    std::vector<uint8_t> pixels;  // column by column
};

struct State {
    std::map<int32_t, Tile> tiles;
    std::array<uint8_t, 768> palette{};
    int32_t currentSector = -1;
    int32_t tileIncrement = 0;
    int32_t tileDataCalls = 0;
    std::string log;
    kelvor::prism::RendererConfig config{0, 0, 0, 0};
    int32_t screenWidth = 320;
    int32_t screenHeight = 240;
};

State &Engine();
MapData &Map();

// A tile of one palette index.
void SetSolidTile(int32_t tile, uint16_t width, uint16_t height, uint8_t index);
// A tile whose pixel at column x, row y is pixel(x, y).
void SetPatternTile(int32_t tile, uint16_t width, uint16_t height, const std::function<uint8_t(int x, int y)> &pixel);
// A palette of 6-bit ramps: entry i is (i, i * green, i * blue), each modulo 64.
void SetRampPalette(int green, int blue);

// Creates the window and context (width x height client area), sets the GL
// state and resets the tile tables. False when no context can be made.
bool OpenContext(int32_t width, int32_t height);
void CloseContext();

// Clears colour and depth and loads the identity model-view, as each frame
// starts.
void BeginFrame();

// RGBA of the pixel at (x, y) counted from the top-left of the frame just
// drawn (the back buffer).
std::array<uint8_t, 4> PixelAt(int32_t x, int32_t y);

}  // namespace fake_engine
