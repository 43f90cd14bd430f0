// Screenshots: the frame drawn last, read back from the frame buffer and
// written as a 32-bit TGA through the engine.
#include <GL/gl.h>

#include <utility>
#include <vector>

#include "setup.h"

namespace kelvor::prism {

void TakeScreenShot(const char *file)
{
    if (!file || !HasContext()) return;
    int width = 0, height = 0;
    ClientSize(&width, &height);
    if (width <= 0 || height <= 0) return;

    // Rows come bottom-up, as the TGA wants them; red and blue change places.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    KELVOR_GFX_SaveImageAsTGA(file, width, height, 32, pixels.data());
}

}  // namespace kelvor::prism
