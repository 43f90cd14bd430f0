// The KELVOR_GFX exports that bind the renderer, run the render thread and
// carry the host's requests to it.
#include "gfx/frontend.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "frame/startup.h"
#include "gfx/renderer_contract.h"
#include "platform/library.h"

namespace kelvor::engine::gfx {
namespace {

// KELVOR_GFX_Initialize waits this often, this long each, for the window.
constexpr int kWindowWaits = 101;
constexpr auto kWindowWait = std::chrono::milliseconds(100);

bool OnRenderThread(const FrontEnd &fe)
{
    return fe.renderThreadId.load() == std::this_thread::get_id();
}

// Sends a request to the render thread and waits until it has been served.
// A request made on the render thread itself (from a renderer or a
// system-command handler) is served at once, as a message sent to one's own
// window is: waiting for a later pass of the same thread would never end.
bool SendRequest(FrontEnd &fe, Request &request)
{
    if (OnRenderThread(fe)) {
        if (fe.outputWindow.load() == 0) return false;
        ServeRequest(request);
        return true;
    }
    return fe.requests.Send(request);
}

// Waits until the render thread has made its window or has ended.
// A host may return from main (or call exit) while the render thread runs.
// This exit handler stops and joins it first, so that the thread neither
// outlives the renderer's and the engine's own data nor ends the process
// through a joinable std::thread being destroyed. Registered when the first
// render thread starts, it runs before the destructors of everything made
// earlier (the front-end's state, the renderer's start-up state).
void StopRenderThreadAtExit()
{
    FrontEnd &fe = State();
    if (!fe.renderThread.joinable()) return;
    fe.quitRequested.store(true);
    // exit called on the render thread itself (from a system-command
    // handler): it cannot wait for itself, and ends with the process.
    if (OnRenderThread(fe))
        fe.renderThread.detach();
    else
        fe.renderThread.join();
}

uint32_t WaitForOutputWindow(FrontEnd &fe)
{
    std::unique_lock<std::mutex> guard(fe.startLock);
    for (int wait = 0; wait < kWindowWaits; ++wait) {
        fe.startSignal.wait_for(guard, kWindowWait,
                                [&] { return fe.outputWindow.load() != 0 || fe.threadEnded.load(); });
        if (fe.outputWindow.load() != 0) return fe.outputWindow.load();
        if (fe.threadEnded.load()) break;
    }
    return 0;
}

}  // namespace

FrontEnd &State()
{
    static FrontEnd frontEnd;
    return frontEnd;
}

}  // namespace kelvor::engine::gfx

using kelvor::engine::gfx::FrontEnd;
using kelvor::engine::gfx::Request;
using kelvor::engine::gfx::State;

extern "C" {

KELVOR_API int32_t KELVOR_GFX_Initialize(const char *rendererFileName)
{
    FrontEnd &fe = State();
    // One render thread at a time: a second start before KELVOR_GFX_Destroy
    // would have two threads drive one renderer.
    if (fe.renderThread.joinable() && fe.threadEnded.load()) fe.renderThread.join();
    if (fe.renderThread.joinable()) return 0;

    kelvor::platform::LibraryHandle library = kelvor::platform::OpenSharedLibrary(rendererFileName);
    if (!library) {
        KELVOR_CONSOLE_PrintFormatted("Couldn't load the renderer '%s': %s\r\n",
                                      rendererFileName ? rendererFileName : "", kelvor::platform::LastLibraryError());
        return 0;
    }
    auto getContext = reinterpret_cast<GetRendererContextFunction>(
        kelvor::platform::FindSymbol(library, KELVOR_RENDERER_ENTRY_NAME));
    if (!getContext) {
        KELVOR_CONSOLE_PrintFormatted("Couldn't load the renderer '%s': it has no %s export\r\n", rendererFileName,
                                      KELVOR_RENDERER_ENTRY_NAME);
        return 0;
    }

    RendererContext context{};
    getContext(&context);
    fe.renderer = context;
    fe.bound = true;

    fe.quitRequested.store(false);
    fe.drawingEnabled.store(false);
    fe.outputWindow.store(0);
    fe.threadEnded.store(false);
    fe.frameMillis.store(kelvor::engine::gfx::kBaseFrameMillis);
    fe.renderThread = std::thread(kelvor::engine::gfx::RenderThreadMain);
    static const bool stopsAtExit = std::atexit(kelvor::engine::gfx::StopRenderThreadAtExit) == 0;
    (void)stopsAtExit;

    uint32_t window = fe.outputWindow.load();
    if (window != 0) return static_cast<int32_t>(window);
    window = kelvor::engine::gfx::WaitForOutputWindow(fe);
    if (window == 0) {
        kelvor::engine::FormattedMessageBox("KELVOR", kelvor::engine::kIconStop, "%s",
                                    "A problem occured when trying to initialize the renderer.");
        window = fe.outputWindow.load();
    }
    return static_cast<int32_t>(window);
}

KELVOR_API int32_t KELVOR_GFX_Update(int32_t x, int32_t z, int32_t y, int32_t pitch, int32_t angle)
{
    FrontEnd &fe = State();
    {
        std::lock_guard<std::mutex> guard(fe.shared);
        fe.view = {x, z, y, pitch, angle};
    }
    return static_cast<int32_t>(fe.frameMillis.load());
}

KELVOR_API int32_t KELVOR_GFX_Destroy(void)
{
    FrontEnd &fe = State();
    if (!fe.bound) return 0;
    fe.quitRequested.store(true);
    // Called from the render thread (a system-command handler): the loop ends
    // after this pass; the host's own Destroy later joins it.
    if (kelvor::engine::gfx::OnRenderThread(fe)) return 0;
    if (fe.renderThread.joinable()) fe.renderThread.join();
    return fe.renderer.Shutdown ? fe.renderer.Shutdown() : 0;
}

KELVOR_API int32_t KELVOR_GFX_SetMap(const MapData *map)
{
    FrontEnd &fe = State();
    if (!map) return 0;
    if (kelvor::engine::gfx::OnRenderThread(fe)) {
        // Served here and now; the front-end's copy may be carrying a host's
        // map that waits for this thread, so the renderer gets its own.
        if (fe.outputWindow.load() == 0 || !fe.renderer.SetMap) return 0;
        auto copy = std::make_unique<MapData>(*map);
        fe.renderer.SetMap(copy.get());
        return 1;
    }
    std::lock_guard<std::mutex> one(fe.hostMap);
    fe.mapTaken.store(false);
    std::memcpy(&fe.mapCopy, map, sizeof(MapData));
    Request request;
    request.kind = kelvor::engine::gfx::RequestKind::SetMap;
    kelvor::engine::gfx::SendRequest(fe, request);
    return fe.mapTaken.load() ? 1 : 0;
}

KELVOR_API int32_t KELVOR_GFX_SetMeshForTile(int32_t tile, const char *path, float scale)
{
    FrontEnd &fe = State();
    if (!path) return 0;
    Request request;
    request.kind = kelvor::engine::gfx::RequestKind::SetMesh;
    request.tile = tile;
    request.path = path;
    request.scale = scale;
    kelvor::engine::gfx::SendRequest(fe, request);
    return 0;
}

KELVOR_API int32_t KELVOR_GFX_TakeScreenShot(const char *file)
{
    FrontEnd &fe = State();
    if (!file) return 0;
    Request request;
    request.kind = kelvor::engine::gfx::RequestKind::Screenshot;
    request.path = file;
    kelvor::engine::gfx::SendRequest(fe, request);
    return 0;
}

// The grab is made on the render thread, which owns the window and its events.
KELVOR_API int32_t KELVOR_INPUT_SetRelativeMouse(int32_t on)
{
    FrontEnd &fe = State();
    int32_t grabbed = 0;
    Request request;
    request.kind = kelvor::engine::gfx::RequestKind::RelativeMouse;
    request.on = on != 0;
    request.result = &grabbed;
    kelvor::engine::gfx::SendRequest(fe, request);
    return grabbed;
}

KELVOR_API void KELVOR_GFX_SetStatus(int32_t status)
{
    State().gfxStatus.store(static_cast<uint8_t>(status & 0xFF));
}

KELVOR_API void KELVOR_GFX_SetSystemCommandCallback(SystemCommandCallback callback, uintptr_t context)
{
    FrontEnd &fe = State();
    std::lock_guard<std::mutex> guard(fe.shared);
    fe.systemCommandCallback = callback;
    fe.systemCommandContext = context;
}

KELVOR_API int32_t KELVOR_GFX_GetScreenWidth(void)
{
    FrontEnd &fe = State();
    return fe.bound && fe.renderer.GetScreenWidth ? fe.renderer.GetScreenWidth() : 0;
}

KELVOR_API int32_t KELVOR_GFX_GetScreenHeight(void)
{
    FrontEnd &fe = State();
    return fe.bound && fe.renderer.GetScreenHeight ? fe.renderer.GetScreenHeight() : 0;
}

KELVOR_API MapData *KELVOR_GFX_GetMapAddress(void)
{
    FrontEnd &fe = State();
    return fe.bound && fe.renderer.GetMapAddress ? fe.renderer.GetMapAddress() : nullptr;
}

KELVOR_API void KELVOR_GFX_LockMap(void)
{
    FrontEnd &fe = State();
    if (!fe.bound) return;
    fe.liveMap.lock();
    fe.liveMapLocked.store(true);
}

KELVOR_API void KELVOR_GFX_UnlockMap(void)
{
    FrontEnd &fe = State();
    if (!fe.liveMapLocked.exchange(false)) return;
    fe.liveMap.unlock();
}

}  // extern "C"
