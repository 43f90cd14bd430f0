// What makes prism a renderer plug-in: its prepared context, the About box and
// the configuration dialog.
#include <cstdio>
#include <cstring>

#include "config.h"
#include "platform/message_box.h"
#include "platform/terminal_dialog.h"
#include "setup.h"

namespace kelvor::prism {
namespace {

void DrawViewSlot(int32_t x, int32_t z, int32_t y, int32_t pitch, int32_t angle)
{
    DrawView(x, z, y, pitch, angle);
}
void DrawDisplayListSlot(DisplayList *list) { DrawDisplayList(list); }
void SetMeshForTileSlot(int32_t tile, const char *path, float scale) { SetMeshForTile(tile, path, scale); }

RendererContext Prepared()
{
    RendererContext context{};
    context.Initialize = Initialize;
    context.Configure = Configure;
    context.ShowAbout = ShowAbout;
    context.Shutdown = Shutdown;
    context.DrawView = DrawViewSlot;
    context.SetMap = SetMap;
    context.BeginFrame = BeginFrame;
    context.DrawDisplayList = DrawDisplayListSlot;
    context.GetMapAddress = GetMapAddress;
    context.IsFullScreen = IsFullScreen;
    context.GetScreenWidth = GetScreenWidth;
    context.GetScreenHeight = GetScreenHeight;
    context.SetMeshForTile = SetMeshForTileSlot;
    context.TakeScreenShot = TakeScreenShot;
    std::snprintf(context.name, sizeof context.name, "%s", "OpenGL Renderer");
    std::snprintf(context.vendor, sizeof context.vendor, "%s", "Vantrel");
    std::snprintf(context.version, sizeof context.version, "%s", "v0.02");
    return context;
}

}  // namespace

int32_t Configure()
{
    if (kelvor::platform::TerminalIsInteractive()) return ConfigureWith(stdin, stdout);
    // Without a terminal to ask, the dialog closes as Cancel at once.
    LoadConfig();
    return 0;
}

int32_t ShowAbout()
{
    kelvor::platform::ShowMessageBox("About",
                             "OpenGL Renderer v0.02\n"
                             "by the Vantrel team\n"
                             "A renderer for the KELVOR engine.",
                             kelvor::platform::kMessageBoxIconInformation);
    return 1;
}

}  // namespace kelvor::prism

extern "C" KELVOR_API void GetRendererContext(RendererContext *context)
{
    static const RendererContext prepared = kelvor::prism::Prepared();
    if (context) std::memcpy(context, &prepared, sizeof(RendererContext));
}
