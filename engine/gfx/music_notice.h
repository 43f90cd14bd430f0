// Music notices travel through the output window's event queue: the music
// player posts "completed" (code 1) when a piece ends, and the render thread
// hands each notice to the installed handler on its own thread.
#pragma once
#include <cstdint>

namespace kelvor::engine::gfx {

using MusicNoticeHandler = void (*)(int32_t code, int32_t device);

// Installs the handler that the render thread calls for each notice.
void SetMusicNoticeHandler(MusicNoticeHandler handler);

// Queues a notice for the output window. Returns false when there is no output
// window to receive it (the notice is then dropped). Safe from any thread.
bool PostMusicNotice(int32_t code, int32_t device);

// For the render thread: notices are accepted from when the output window
// exists until it goes (closing drops what is still queued), and each pass
// hands every queued notice to the handler.
void OpenMusicNotices();
void CloseMusicNotices();
void DeliverMusicNotices();

}  // namespace kelvor::engine::gfx
