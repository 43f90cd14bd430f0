// Synthetic input for tests that drive a window through SDL's event queue, and
// waiting for the thread that handles it. An event pushed with window id 0
// belongs to no window in particular.
#pragma once
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

namespace kelvor::test {

// Polls until the condition holds or five seconds have passed.
inline bool WaitUntil(const std::function<bool()> &condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

inline void PushKey(SDL_Scancode scancode, bool down, uint32_t windowId = 0, SDL_Keycode sym = SDLK_UNKNOWN)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    SDL_PushEvent(&event);
}

inline void PushMotion(int32_t x, int32_t y, int32_t xrel, int32_t yrel, uint32_t windowId = 0)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    SDL_PushEvent(&event);
}

// Text typed as one piece; a longer one is cut to what the event holds.
inline void PushText(const char *text, uint32_t windowId = 0)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
}

inline void PushWindowEvent(uint32_t windowId, uint8_t which)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = which;
    SDL_PushEvent(&event);
}

}  // namespace kelvor::test
