// A renderer plug-in that keeps the contract and the map store and draws
// nothing: for dedicated servers, tools and tests that must run without a
// display or OpenGL. Its screen is 640 by 480; a screenshot is a black frame.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kelvor.h"

namespace {

constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

struct HeadlessRenderer {
    MapData mapWork{};
};

HeadlessRenderer &Renderer()
{
    static HeadlessRenderer renderer;
    return renderer;
}

int32_t Initialize(void *) { return 1; }
int32_t Configure() { return 0; }
int32_t ShowAbout() { return 0; }
int32_t Shutdown() { return 0; }
void DrawView(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void SetMap(MapData *map)
{
    if (map) std::memcpy(&Renderer().mapWork, map, sizeof(MapData));
}
void BeginFrame() {}
void DrawDisplayList(DisplayList *) {}
MapData *GetMapAddress() { return &Renderer().mapWork; }
int32_t IsFullScreen() { return 0; }
int32_t GetScreenWidth() { return kScreenWidth; }
int32_t GetScreenHeight() { return kScreenHeight; }
void SetMeshForTile(int32_t, const char *, float) {}
void TakeScreenShot(const char *file)
{
    std::vector<uint8_t> black(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4, 0);
    KELVOR_GFX_SaveImageAsTGA(file, kScreenWidth, kScreenHeight, 32, black.data());
}

RendererContext Prepared()
{
    RendererContext context{};
    context.Initialize = Initialize;
    context.Configure = Configure;
    context.ShowAbout = ShowAbout;
    context.Shutdown = Shutdown;
    context.DrawView = DrawView;
    context.SetMap = SetMap;
    context.BeginFrame = BeginFrame;
    context.DrawDisplayList = DrawDisplayList;
    context.GetMapAddress = GetMapAddress;
    context.IsFullScreen = IsFullScreen;
    context.GetScreenWidth = GetScreenWidth;
    context.GetScreenHeight = GetScreenHeight;
    context.SetMeshForTile = SetMeshForTile;
    context.TakeScreenShot = TakeScreenShot;
    std::snprintf(context.name, sizeof context.name, "%s", "Headless Renderer");
    std::snprintf(context.vendor, sizeof context.vendor, "%s", "Vantrel");
    std::snprintf(context.version, sizeof context.version, "%s", "v0.02");
    return context;
}

}  // namespace

extern "C" KELVOR_API void GetRendererContext(RendererContext *context)
{
    static const RendererContext prepared = Prepared();
    if (context) std::memcpy(context, &prepared, sizeof(RendererContext));
}
