/*
 * Reports messages to the user. Every message goes to stderr first. It then goes to the installed
 * handler when there is one, and otherwise to an SDL desktop box. DesktopBoxesWanted refuses the
 * box when KELVOR_MESSAGEBOX is "stderr", when SDL_VIDEODRIVER is offscreen or dummy, or when
 * neither DISPLAY nor WAYLAND_DISPLAY is set and non-empty.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelvor::platform {
namespace {

std::atomic<MessageBoxHandler> messageBoxHandler{nullptr};

bool DesktopBoxesWanted()
{
    const char *mode = std::getenv("KELVOR_MESSAGEBOX");
    if (mode && std::strcmp(mode, "stderr") == 0) return false;
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

void ShowMessageBox(const char *title, const char *text, uint32_t flags)
{
    if (!title) title = "";
    if (!text) text = "";
    std::fprintf(stderr, "[%s] %s\n", title, text);
    std::fflush(stderr);

    if (MessageBoxHandler handler = messageBoxHandler.load(std::memory_order_acquire)) {
        handler(title, text, flags);
        return;
    }
    if (!DesktopBoxesWanted()) return;
    uint32_t sdlFlags = SDL_MESSAGEBOX_ERROR;
    // Only the information value in these bits gets its own icon. Every other value shows an error
    // box.
    if ((flags & 0xF0u) == kMessageBoxIconInformation) sdlFlags = SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(sdlFlags, title, text, nullptr);
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    messageBoxHandler.store(handler, std::memory_order_release);
}

}  // namespace kelvor::platform
