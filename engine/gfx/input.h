// Keyboard and mouse of the output window, as the render thread sees them in
// the window's events, offered to the host through the KELVOR_INPUT exports.
#pragma once
#include "platform/window.h"

namespace kelvor::engine::gfx::input {

// Number of key positions tracked (key numbers 0 to kKeyCount - 1).
constexpr int kKeyCount = 512;
// Key events kept for the host; when full, newer events are dropped.
constexpr int kKeyQueueCapacity = 256;

// Typed text kept for the host until it reads it; more is dropped.
constexpr int kTextCapacity = 4096;

// Render thread: takes one key, mouse, text or focus event of the output
// window. Focus changes release the relative mouse and take it again.
void HandleEvent(const kelvor::platform::WindowEvent &event, kelvor::platform::WindowHandle window);

// Render thread: switches relative mouse motion on or off for the window.
// Returns 1 when the window holds the mouse, 0 otherwise (motion is then
// still reported as deltas, worked out from the pointer's positions).
int32_t SetRelativeMouse(kelvor::platform::WindowHandle window, bool on);

// Forgets every key, button, motion, typed text and queued event, keeping the
// relative mouse mode (KELVOR_INPUT_Clear).
void Clear();
// Clear, and relative mode off (new output window).
void Reset();

}  // namespace kelvor::engine::gfx::input
