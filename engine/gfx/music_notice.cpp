// Placeholder until the render thread's event queue exists: with no output
// window, notices are dropped.
#include "gfx/music_notice.h"

#include <atomic>

namespace kelvor::gfx {
namespace {
std::atomic<MusicNoticeHandler> noticeHandler{nullptr};
}

void SetMusicNoticeHandler(MusicNoticeHandler handler) { noticeHandler.store(handler); }

bool PostMusicNotice(int32_t, int32_t) { return false; }

}  // namespace kelvor::gfx
