/*
 * Supplies millisecond ticks and sleeps. Ticks come from the installed TickSource when one is set,
 * and otherwise from the steady clock cut to 32 bits, so they wrap about every 49.7 days.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kelvor::platform {
namespace {

std::atomic<TickSource> tickSource{nullptr};

uint32_t SteadyTicks()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms);
}

}  // namespace

uint32_t TickMilliseconds()
{
    TickSource source = tickSource.load(std::memory_order_acquire);
    return source ? source() : SteadyTicks();
}

// Passing nullptr returns TickMilliseconds to the steady clock.
void SetTickSource(TickSource source) { tickSource.store(source, std::memory_order_release); }

void SleepMilliseconds(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace kelvor::platform
