// prism with a known picture: every slot is prism's own except DrawView, which
// paints four coloured quadrants and two marked corner pixels with OpenGL.
#include <GL/gl.h>
#include <dlfcn.h>

#include "kelvor.h"
#include "painter_renderer.h"

namespace {

void Fill(int x, int y, int w, int h, const PainterColour &c)
{
    glScissor(x, y, w, h);
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Paint(int32_t, int32_t, int32_t, int32_t, int32_t)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    int w = viewport[2], h = viewport[3];
    glEnable(GL_SCISSOR_TEST);
    Fill(0, 0, w / 2, h / 2, kPainterColours[0]);
    Fill(w / 2, 0, w - w / 2, h / 2, kPainterColours[1]);
    Fill(0, h / 2, w / 2, h - h / 2, kPainterColours[2]);
    Fill(w / 2, h / 2, w - w / 2, h - h / 2, kPainterColours[3]);
    Fill(0, 0, 1, 1, kPainterColours[4]);
    Fill(w - 1, h - 1, 1, 1, kPainterColours[5]);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
}

}  // namespace

extern "C" KELVOR_API void GetRendererContext(RendererContext *context)
{
    void *prism = dlopen(KELVOR_PRISM, RTLD_NOW | RTLD_LOCAL);
    auto get = prism ? reinterpret_cast<GetRendererContextFunction>(dlsym(prism, "GetRendererContext"))
                     : nullptr;
    if (!get) return;
    get(context);
    context->DrawView = Paint;
}
