// Screenshots: the frame drawn last, read back from the frame buffer and
// written as a 32-bit TGA through the engine.
#include <GL/gl.h>

#include <utility>
#include <vector>

#include "kelvor.h"
#include "setup.h"

namespace kelvor::prism {

void TakeScreenShot(const char *file)
{
    if (!file) return;
    int width = 0, height = 0;
    if (HasContext()) ClientSize(&width, &height);
    if (width <= 0 || height <= 0) {
        // Nothing to read back: said in the log as a failed write would be.
        KELVOR_CONSOLE_PrintFormatted("Couldn't save image '%s': no picture to save\r\n", file);
        return;
    }

    // Rows come bottom-up, as the TGA wants them; red and blue change places.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
    KELVOR_GFX_SaveImageAsTGA(file, width, height, 32, pixels.data());
}

}  // namespace kelvor::prism
