/*
 * Holds music notices posted from any thread in one process-wide queue until the render thread
 * hands them to the installed handler. Posting succeeds only between OpenMusicNotices and
 * CloseMusicNotices, and both empty the queue, so notices never carry over from one output window
 * to the next. DeliverMusicNotices swaps the whole queue out under the lock and calls the handler
 * outside it.
 */
#include "gfx/music_notice.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace kelvor::engine::gfx {
namespace {

struct Notice {
    int32_t code;
    int32_t device;
};

struct NoticeQueue {
    // Atomic, so the handler can be installed from any thread while the render thread delivers.
    std::atomic<MusicNoticeHandler> handler{nullptr};
    std::mutex lock;
    std::vector<Notice> queued;
    bool open = false;
};

NoticeQueue &Queue()
{
    static NoticeQueue queue;
    return queue;
}

}  // namespace

void SetMusicNoticeHandler(MusicNoticeHandler handler) { Queue().handler.store(handler); }

bool PostMusicNotice(int32_t code, int32_t device)
{
    NoticeQueue &queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    if (!queue.open) return false;
    queue.queued.push_back({code, device});
    return true;
}

void OpenMusicNotices()
{
    NoticeQueue &queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.queued.clear();
    queue.open = true;
}

void CloseMusicNotices()
{
    NoticeQueue &queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.open = false;
    queue.queued.clear();
}

void DeliverMusicNotices()
{
    NoticeQueue &queue = Queue();
    std::vector<Notice> taken;
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        taken.swap(queue.queued);
    }
    // The handler runs without the lock, so it may post the next notice.
    MusicNoticeHandler handler = queue.handler.load();
    // With no handler installed, the taken notices are dropped, not kept.
    if (!handler) return;
    for (const Notice &notice : taken) handler(notice.code, notice.device);
}

}  // namespace kelvor::engine::gfx
