// The render thread: owns the video subsystem, the output window and its
// events; each pass serves at most one request, draws once the window has been
// activated, and paces itself to the adaptive frame period.
#include <cstring>

#include "gfx/frontend.h"
#include "gfx/input.h"
#include "gfx/music_notice.h"
#include "platform/clock.h"

namespace kelvor::engine::gfx {
namespace {

constexpr int32_t kLargestWindow = 16384;

void SignalStart(FrontEnd &fe)
{
    std::lock_guard<std::mutex> guard(fe.startLock);
    fe.startSignal.notify_all();
}

void EndThread(FrontEnd &fe)
{
    fe.renderThreadId.store(std::thread::id());
    fe.threadEnded.store(true);
    SignalStart(fe);
}

void HandleEvent(FrontEnd &fe, const kelvor::platform::WindowEvent &event)
{
    using Kind = kelvor::platform::WindowEvent::Kind;
    uint32_t ours = fe.outputWindow.load();
    switch (event.kind) {
    case Kind::kActivated:
        if (event.windowId == ours) fe.drawingEnabled.store(true);
        input::HandleEvent(event, fe.window);
        break;
    case Kind::kCloseRequested: {
        if (event.windowId != ours) break;
        SystemCommandCallback callback;
        uintptr_t context;
        {
            std::lock_guard<std::mutex> guard(fe.shared);
            callback = fe.systemCommandCallback;
            context = fe.systemCommandContext;
        }
        // Without a handler the close request is ignored, as the window
        // belongs to the host's game.
        if (callback) callback(KELVOR_SYSCMD_CLOSE, context);
        break;
    }
    default:
        input::HandleEvent(event, fe.window);
        break;
    }
}

// Copies what the host last stored, so the renderer never reads a list or a
// view while the host rewrites it.
void TakeFrameInputs(FrontEnd &fe, uint8_t status, ViewParameters &view)
{
    std::lock_guard<std::mutex> guard(fe.shared);
    view = fe.view;
    if ((status & GFX_LIST_BACK) && fe.drawBackVersion != fe.listBack.version) {
        std::memcpy(&fe.drawBack, &fe.listBack.list, sizeof(DisplayList));
        fe.drawBackVersion = fe.listBack.version;
    }
    if ((status & GFX_LIST_FRONT) && fe.drawFrontVersion != fe.listFront.version) {
        std::memcpy(&fe.drawFront, &fe.listFront.list, sizeof(DisplayList));
        fe.drawFrontVersion = fe.listFront.version;
    }
}

void DrawFrame(FrontEnd &fe)
{
    RendererContext &r = fe.renderer;
    uint8_t status = fe.gfxStatus.load();
    ViewParameters view{};
    TakeFrameInputs(fe, status, view);
    if (r.BeginFrame) r.BeginFrame();
    if ((status & GFX_VIEW) && r.DrawView) r.DrawView(view.x, view.z, view.y, view.pitch, view.angle);
    if ((status & GFX_LIST_BACK) && r.DrawDisplayList) r.DrawDisplayList(&fe.drawBack);
    if ((status & GFX_LIST_FRONT) && r.DrawDisplayList) r.DrawDisplayList(&fe.drawFront);
}

void RunFrameLoop(FrontEnd &fe)
{
    do {
        uint32_t t0 = kelvor::platform::TickMilliseconds();

        kelvor::platform::WindowEvent event;
        while (kelvor::platform::PollWindowEvent(&event)) HandleEvent(fe, event);
        DeliverMusicNotices();
        fe.requests.ServeOne(ServeRequest);

        if (fe.drawingEnabled.load()) DrawFrame(fe);

        uint32_t t = kelvor::platform::TickMilliseconds();
        PacingStep step = PaceFrame(t0, t, fe.frameMillis.load());
        if (step.sleepMillis > 0) kelvor::platform::SleepMilliseconds(step.sleepMillis);
        fe.frameMillis.store(step.nextPeriod);
    } while (!fe.quitRequested.load());
}

}  // namespace

void ServeRequest(const Request &request)
{
    FrontEnd &fe = State();
    RendererContext &r = fe.renderer;
    switch (request.kind) {
    case RequestKind::SetMap:
        if (r.SetMap) r.SetMap(&fe.mapCopy);
        fe.mapTaken.store(true);
        break;
    case RequestKind::SetMesh:
        if (r.SetMeshForTile) r.SetMeshForTile(request.tile, request.path, request.scale);
        break;
    case RequestKind::Screenshot:
        if (r.TakeScreenShot) r.TakeScreenShot(request.path);
        break;
    case RequestKind::RelativeMouse: {
        int32_t grabbed = input::SetRelativeMouse(fe.window, request.on);
        if (request.result) *request.result = grabbed;
        break;
    }
    }
}

void RenderThreadMain()
{
    FrontEnd &fe = State();
    fe.renderThreadId.store(std::this_thread::get_id());
    if (!kelvor::platform::VideoStart()) {
        EndThread(fe);
        return;
    }

    bool fullScreen = fe.renderer.IsFullScreen && fe.renderer.IsFullScreen() != 0;
    // The window starts at the renderer's screen size where it reports one,
    // so that drawing surfaces fixed at creation (off-screen ones) fit the
    // size the renderer's Initialize then gives the window.
    int width = kOutputWindowWidth;
    int height = kOutputWindowHeight;
    if (fe.renderer.GetScreenWidth && fe.renderer.GetScreenHeight) {
        int32_t w = fe.renderer.GetScreenWidth();
        int32_t h = fe.renderer.GetScreenHeight();
        if (w > 0 && h > 0 && w <= kLargestWindow && h <= kLargestWindow) {
            width = w;
            height = h;
        }
    }
    fe.window = kelvor::platform::CreateOutputWindow(fullScreen, kOutputWindowTitle, width, height);
    if (!fe.window) {
        kelvor::platform::VideoStop();
        EndThread(fe);
        return;
    }
    if (fe.renderer.Initialize) fe.renderer.Initialize(fe.window);

    input::Reset();
    fe.requests.Open();
    OpenMusicNotices();
    fe.outputWindow.store(kelvor::platform::WindowId(fe.window));
    kelvor::platform::ShowCursor(false);
    SignalStart(fe);

    if (!fe.quitRequested.load()) RunFrameLoop(fe);

    // The window goes: nothing more can be asked of it, and the renderer
    // releases what it holds while its context is still current here.
    fe.requests.Close();
    CloseMusicNotices();
    fe.outputWindow.store(0);
    if (fe.renderer.Shutdown) fe.renderer.Shutdown();
    kelvor::platform::ShowCursor(true);
    kelvor::platform::DestroyWindow(fe.window);
    fe.window = nullptr;
    kelvor::platform::VideoStop();
    EndThread(fe);
}

}  // namespace kelvor::engine::gfx
