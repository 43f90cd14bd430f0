// The render loop's adaptive frame period.
#pragma once
#include <cstdint>

namespace kelvor::engine::gfx {

// The period starts here and never drops below it (about 59 frames a second).
constexpr uint32_t kBaseFrameMillis = 17;

struct PacingStep {
    uint32_t sleepMillis;  // rest of the period to sleep out
    uint32_t nextPeriod;   // frame period for the next pass
};

// One pass began at tick t0 and ended at tick t with period p. A pass that ran
// over its period grows the period by 1 ms and does not sleep; an early pass
// sleeps out the rest and shrinks the period by 1 ms, down to the base period.
// The elapsed time is taken modulo 2^32, so the tick count's wrap is harmless.
PacingStep PaceFrame(uint32_t t0, uint32_t t, uint32_t p);

}  // namespace kelvor::engine::gfx
