// Requests from the host's thread to the render thread (set map, mesh for
// tile, screenshot). The sender blocks until the render thread has served its
// request; a request that cannot be served fails at once instead of waiting.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace kelvor::engine::gfx {

struct Request {
    uint32_t message = 0;  // WM_GFX_SETMAP, WM_GFX_SETMESH, WM_GFX_SCREENSHOT or an engine request
    int32_t first = 0;     // the tile number for a mesh; on or off for the relative mouse
    const void *second = nullptr;  // MeshRequest or file name
    int32_t *result = nullptr;     // where a request with an answer puts it
    bool done = false;
    bool served = false;
};

class RequestQueue {
public:
    // The render thread opens the queue once the output window exists and
    // closes it before the window goes; closing fails every waiting request.
    void Open();
    void Close();

    // Host side: queues the request and waits until it has been served.
    // Returns false when the queue is closed (no window, render thread ended).
    bool Send(Request &request);

    // Render thread side: serves at most one waiting request with the handler.
    // Returns true when one was served.
    bool ServeOne(const std::function<void(const Request &)> &handler);

private:
    std::mutex lock_;
    std::condition_variable served_;
    std::deque<Request *> waiting_;
    bool open_ = false;
};

}  // namespace kelvor::engine::gfx
