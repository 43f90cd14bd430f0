// A renderer plug-in that keeps the contract and the map store and draws
// nothing: for dedicated servers, tools and tests that must run without a
// display or OpenGL. Its screen is 640 by 480; a screenshot is a black frame.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/renderer_slots.h"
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

// The plug-in's slots.
struct Slots {
    static int32_t Initialize(void *) { return 1; }
    static int32_t Configure() { return 0; }
    static int32_t ShowAbout() { return 0; }
    static int32_t Shutdown() { return 0; }
    static void DrawView(int32_t, int32_t, int32_t, int32_t, int32_t) {}
    static void SetMap(MapData *map)
    {
        if (map) std::memcpy(&Renderer().mapWork, map, sizeof(MapData));
    }
    static void BeginFrame() {}
    static void DrawDisplayList(DisplayList *) {}
    static MapData *GetMapAddress() { return &Renderer().mapWork; }
    static int32_t IsFullScreen() { return 0; }
    static int32_t GetScreenWidth() { return kScreenWidth; }
    static int32_t GetScreenHeight() { return kScreenHeight; }
    static void SetMeshForTile(int32_t, const char *, float) {}
    static void TakeScreenShot(const char *file)
    {
        std::vector<uint8_t> black(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4, 0);
        KELVOR_GFX_SaveImageAsTGA(file, kScreenWidth, kScreenHeight, 32, black.data());
    }
};

}  // namespace

extern "C" KELVOR_API void GetRendererContext(RendererContext *context)
{
    static const RendererContext prepared =
        kelvor::common::MakeRendererContext<Slots>("Headless Renderer", "Vantrel", "v0.02");
    if (context) std::memcpy(context, &prepared, sizeof(RendererContext));
}
