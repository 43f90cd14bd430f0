#include "gfx/request_queue.h"

namespace kelvor::engine::gfx {

void RequestQueue::Open()
{
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
}

void RequestQueue::Close()
{
    std::lock_guard<std::mutex> guard(lock_);
    open_ = false;
    for (Request *request : waiting_) request->done = true;
    waiting_.clear();
    served_.notify_all();
}

bool RequestQueue::Send(Request &request)
{
    std::unique_lock<std::mutex> guard(lock_);
    if (!open_) return false;
    request.done = false;
    request.served = false;
    waiting_.push_back(&request);
    served_.wait(guard, [&] { return request.done; });
    return request.served;
}

bool RequestQueue::ServeOne(const std::function<void(const Request &)> &handler)
{
    Request *request = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (waiting_.empty()) return false;
        request = waiting_.front();
        waiting_.pop_front();
    }
    // The sender stays blocked meanwhile, so whatever the request points to
    // (a map copy, a file name on the sender's stack) stays alive.
    handler(*request);
    std::lock_guard<std::mutex> guard(lock_);
    request->served = true;
    request->done = true;
    served_.notify_all();
    return true;
}

}  // namespace kelvor::engine::gfx
