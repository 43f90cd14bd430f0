// Helpers for the front-end tests: waiting on the render thread, and holding
// back the output window's activation with an SDL event filter.
#pragma once
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "recording_renderer.h"

namespace gfx_test {

// Polls until the condition holds or five seconds have passed.
inline bool WaitUntil(const std::function<bool()> &condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

inline std::vector<std::string> Calls()
{
    std::vector<std::string> calls;
    Recorder_Calls(&calls);
    return calls;
}

inline int CountOf(const std::vector<std::string> &calls, const std::string &call)
{
    int n = 0;
    for (const auto &c : calls) n += c == call;
    return n;
}

inline int CountFrames() { return CountOf(Calls(), "BeginFrame"); }

// While set, the output window's shown, exposed and focus events are dropped,
// so the front-end never sees its window activated.
inline std::atomic<bool> holdActivation{false};

inline int DropActivation(void *, SDL_Event *event)
{
    if (!holdActivation.load() || event->type != SDL_WINDOWEVENT) return 1;
    switch (event->window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        return 0;
    default:
        return 1;
    }
}

// Runs on the render thread once the video subsystem is up, before the window.
inline void InstallActivationFilter() { SDL_SetEventFilter(DropActivation, nullptr); }

inline void PushWindowEvent(uint32_t windowId, uint8_t which)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = which;
    SDL_PushEvent(&event);
}

}  // namespace gfx_test
