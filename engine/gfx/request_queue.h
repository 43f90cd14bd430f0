// Requests from the host's thread to the render thread (set map, mesh for
// tile, screenshot, relative mouse). The sender blocks until the render thread
// has served its request; a request that cannot be served fails at once
// instead of waiting.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace kelvor::engine::gfx {

// What the render thread is asked to do; each kind reads its own fields of
// the Request.
enum class RequestKind : uint8_t {
    SetMap,         // hand the front-end's map copy to the renderer
    SetMesh,        // a model for a tile: tile, path, scale
    Screenshot,     // write the picture to the file named by path
    RelativeMouse,  // grab the mouse (on) or let it go; whether it is held goes to result
};

struct Request {
    RequestKind kind = RequestKind::SetMap;
    int32_t tile = 0;
    const char *path = nullptr;  // lives on the sender's stack: the sender waits
    float scale = 1.0f;
    bool on = false;
    int32_t *result = nullptr;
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
