// The graphics front-end's state: the bound renderer, the render thread and
// what the host's thread and the render thread share. Scalars the two threads
// share are atomics; the view, the display lists and the system-command
// handler are copied in and out under one short lock.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "gfx/frame_pacing.h"
#include "gfx/request_queue.h"
#include "kelvor.h"
#include "platform/window.h"

namespace kelvor::engine::gfx {

constexpr const char *kOutputWindowTitle = "KELVOR Output Window";
// The output window templates' 186 by 95 dialog units at 8 points, in pixels;
// the renderer's Initialize then sizes the window for its resolution.
constexpr int kOutputWindowWidth = 279;
constexpr int kOutputWindowHeight = 154;

struct ViewParameters {
    int32_t x, z, y, pitch, angle;
};

// A display list as the host last handed it over, with a change count so that
// the render thread copies it only when it changed.
struct SharedList {
    DisplayList list{};
    uint32_t version = 0;
};

struct FrontEnd {
    RendererContext renderer{};
    bool bound = false;

    std::thread renderThread;
    std::atomic<std::thread::id> renderThreadId{};
    kelvor::platform::WindowHandle window = nullptr;  // render thread only
    std::atomic<uint32_t> outputWindow{0};
    std::atomic<bool> quitRequested{false};
    std::atomic<bool> drawingEnabled{false};
    std::atomic<bool> threadEnded{true};
    std::mutex startLock;               // signals "window up or thread ended"
    std::condition_variable startSignal;

    std::atomic<uint8_t> gfxStatus{0};
    std::atomic<uint32_t> frameMillis{kBaseFrameMillis};

    // Written by the host's thread, read by the render thread.
    std::mutex shared;
    ViewParameters view{};
    SharedList listBack;   // number 4
    SharedList listFront;  // number 2
    SystemCommandCallback systemCommandCallback = nullptr;
    uintptr_t systemCommandContext = 0;

    // The render thread's own copies, read while drawing.
    DisplayList drawBack{};
    DisplayList drawFront{};
    uint32_t drawBackVersion = 0;
    uint32_t drawFrontVersion = 0;

    // The live map's lock (KELVOR_GFX_LockMap): the host's grouped writes
    // against the renderer's per-pass copy. `liveMapLocked` lets an unlock
    // without a lock (taken before a renderer was bound) do nothing.
    std::mutex liveMap;
    std::atomic<bool> liveMapLocked{false};

    // Requests; the map copy carries one host map at a time across.
    std::mutex hostMap;
    MapData mapCopy{};
    std::atomic<bool> mapTaken{true};
    RequestQueue requests;
};

FrontEnd &State();

// The render thread's body: window, frame loop, clean-up.
void RenderThreadMain();

// Serves one request with the renderer (render thread, or a request made on
// the render thread itself).
void ServeRequest(const Request &request);

}  // namespace kelvor::engine::gfx
