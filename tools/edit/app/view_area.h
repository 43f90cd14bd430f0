// The part of the window a view uses.
#pragma once

#include <cstdint>

namespace kelvor::tools {

// In window pixels from the top left, with the window's height (OpenGL counts
// rows from the bottom).
struct ViewArea {
    int32_t left = 0, top = 0, width = 1, height = 1;
    int32_t windowHeight = 1;
    bool Holds(int32_t x, int32_t y) const { return x >= left && y >= top && x < left + width && y < top + height; }
    // The lower left corner in OpenGL's window coordinates.
    int32_t GlBottom() const { return windowHeight - top - height; }
};

}  // namespace kelvor::tools
