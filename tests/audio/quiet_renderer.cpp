// A renderer plug-in that draws nothing: it lets the music tests run the real
// output window, whose event queue carries the music notices.
#include <cstdio>

#include "kelvor.h"

namespace {

int32_t Initialize(void *) { return 1; }
int32_t Shutdown(void) { return 1; }
MapData *GetMapAddress(void)
{
    static MapData store{};
    return &store;
}
int32_t IsFullScreen(void) { return 0; }
int32_t ScreenWidth(void) { return 320; }
int32_t ScreenHeight(void) { return 240; }

}  // namespace

extern "C" KELVOR_API void GetRendererContext(RendererContext *context)
{
    RendererContext prepared{};
    prepared.Initialize = Initialize;
    prepared.Shutdown = Shutdown;
    prepared.GetMapAddress = GetMapAddress;
    prepared.IsFullScreen = IsFullScreen;
    prepared.GetScreenWidth = ScreenWidth;
    prepared.GetScreenHeight = ScreenHeight;
    std::snprintf(prepared.name, sizeof prepared.name, "Quiet Renderer");
    *context = prepared;
}
