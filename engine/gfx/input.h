// Keyboard and mouse of the output window, as the render thread sees them in
// the window's events, offered to the host through the KELVOR_INPUT exports.
#pragma once
#include "platform/window.h"

namespace kelvor::engine::gfx::input {

// Number of key positions tracked (key numbers 0 to kKeyCount - 1).
constexpr int kKeyCount = 512;
// Key events kept for the host; when full, newer events are dropped.
constexpr int kKeyQueueCapacity = 256;

// Render thread: takes one key or mouse event of the output window.
void HandleEvent(const kelvor::platform::WindowEvent &event);

// Forgets every key, button, motion and queued event (new output window).
void Reset();

}  // namespace kelvor::engine::gfx::input
