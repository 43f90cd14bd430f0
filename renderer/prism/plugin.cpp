// What makes prism a renderer plug-in: its prepared context, the About box and
// the configuration dialog.
#include <cstdio>
#include <cstring>

#include "common/renderer_slots.h"
#include "config.h"
#include "platform/message_box.h"
#include "platform/terminal_dialog.h"
#include "setup.h"

namespace kelvor::prism {
namespace {

// The plug-in's slots under their contract names.
struct Slots {
    // Each member points to the prism function of the same name. The whole struct is passed as a
    // type to MakeRendererContext in GetRendererContext.
    static constexpr auto Initialize = &kelvor::prism::Initialize;
    static constexpr auto Configure = &kelvor::prism::Configure;
    static constexpr auto ShowAbout = &kelvor::prism::ShowAbout;
    static constexpr auto Shutdown = &kelvor::prism::Shutdown;
    static constexpr auto DrawView = &kelvor::prism::DrawView;
    static constexpr auto SetMap = &kelvor::prism::SetMap;
    static constexpr auto BeginFrame = &kelvor::prism::BeginFrame;
    static constexpr auto DrawDisplayList = &kelvor::prism::DrawDisplayList;
    static constexpr auto GetMapAddress = &kelvor::prism::GetMapAddress;
    static constexpr auto IsFullScreen = &kelvor::prism::IsFullScreen;
    static constexpr auto GetScreenWidth = &kelvor::prism::GetScreenWidth;
    static constexpr auto GetScreenHeight = &kelvor::prism::GetScreenHeight;
    static constexpr auto SetMeshForTile = &kelvor::prism::SetMeshForTile;
    static constexpr auto TakeScreenShot = &kelvor::prism::TakeScreenShot;
};

}  // namespace

// With an interactive terminal, the dialog runs over stdin and stdout and its result is returned.
// Otherwise the stored settings are reloaded and 0 is returned.
int32_t Configure()
{
    if (kelvor::platform::TerminalIsInteractive()) return ConfigureWith(stdin, stdout);
    // Without a terminal to ask, the dialog closes as Cancel at once.
    LoadConfig();
    return 0;
}

// Shows an information message box, then returns 1.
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

// Exported with C linkage. The context is built once, on the first call, and then copied into the
// caller's struct. A null pointer is ignored.
extern "C" KELVOR_API void GetRendererContext(RendererContext *context)
{
    static const RendererContext prepared =
        kelvor::common::MakeRendererContext<kelvor::prism::Slots>("OpenGL Renderer", "Vantrel", "v0.02");
    if (context) std::memcpy(context, &prepared, sizeof(RendererContext));
}
