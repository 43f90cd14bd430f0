// The engine's millisecond tick count: a wrapping unsigned 32-bit count of a
// steady clock, which the host may replace (deterministic replays and tests).
#pragma once
#include <cstdint>

namespace kelvor::platform {

using TickSource = uint32_t (*)();

// Current tick count in milliseconds (the replacement's, when one is set).
uint32_t TickMilliseconds();

// Installs a replacement tick source; null restores the steady clock.
void SetTickSource(TickSource source);

// Sleeps the calling thread for the given number of milliseconds.
void SleepMilliseconds(uint32_t milliseconds);

}  // namespace kelvor::platform
