// Helpers for the front-end tests: the recorder's calls, and holding back the
// output window's activation with an SDL event filter.
#pragma once
#include <SDL.h>

#include <atomic>
#include <string>
#include <vector>

#include "recording_renderer.h"
#include "sdl_events.h"

namespace gfx_test {

using kelvor::test::PushWindowEvent;
using kelvor::test::WaitUntil;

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

}  // namespace gfx_test
