/*
 * Turns one render pass's start and end ticks into its sleep time and the next frame period.
 */
#include "gfx/frame_pacing.h"

namespace kelvor::engine::gfx {

PacingStep PaceFrame(uint32_t t0, uint32_t t, uint32_t p)
{
    uint32_t elapsed = t - t0;
    if (elapsed > p) return {0, p + 1};
    return {p - elapsed, p == kBaseFrameMillis ? p : p - 1};
}

}  // namespace kelvor::engine::gfx
