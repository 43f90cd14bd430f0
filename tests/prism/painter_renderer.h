// The picture the painter renderer draws for DrawView, in OpenGL's window
// coordinates (origin bottom-left): quadrants bottom-left, bottom-right,
// top-left, top-right, then the bottom-left and top-right pixels.
#pragma once
#include <cstdint>

struct PainterColour {
    uint8_t r, g, b, a;
};

inline constexpr PainterColour kPainterColours[6] = {
    {200, 10, 60, 255}, {20, 220, 90, 255}, {70, 40, 250, 255},
    {255, 255, 0, 255}, {1, 2, 3, 255},     {250, 128, 7, 255},
};

inline PainterColour PainterPixel(int x, int y, int w, int h)
{
    if (x == 0 && y == 0) return kPainterColours[4];
    if (x == w - 1 && y == h - 1) return kPainterColours[5];
    return kPainterColours[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
}
