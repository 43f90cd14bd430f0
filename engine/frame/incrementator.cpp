// Value incrementators: host integers moved toward a limit in real time.
#include <cstdlib>
#include <thread>

#include "kelvor.h"
#include "platform/clock.h"

namespace kelvor::engine::incrementator {
namespace {

constexpr int32_t kSlots = KELVOR_MAX_INCREMENTATORS;

struct Incrementator {
    int32_t *target;
    int32_t rate;
    int32_t limit;
    int32_t active;
    IncrementatorDone onDone;
    uintptr_t onDoneArg;
};

struct IncrementatorTable {
    Incrementator *slots = nullptr;  // kSlots entries while initialised
    int32_t inUse = 0;
    uint32_t lastUpdateTick = 0;
};

IncrementatorTable table;

bool ValidSlot(int32_t slot) { return table.slots && slot >= 0 && slot < kSlots; }

// Moves every incrementator in use by `elapsed` milliseconds.
void Step(int32_t elapsed)
{
    int32_t toVisit = table.inUse;
    for (int32_t i = 0; i < kSlots && toVisit > 0; ++i) {
        Incrementator &slot = table.slots[i];
        if (!slot.active) continue;
        --toVisit;
        // 32-bit arithmetic that wraps around.
        uint32_t moved = static_cast<uint32_t>(*slot.target) +
                         static_cast<uint32_t>(elapsed) * static_cast<uint32_t>(slot.rate);
        int32_t value = static_cast<int32_t>(moved);
        *slot.target = value;
        bool passed = slot.rate < 0 ? value < slot.limit : value > slot.limit;
        if (!passed) continue;
        *slot.target = slot.limit;
        if (slot.onDone) slot.onDone(slot.onDoneArg);
        slot = Incrementator{};
        --table.inUse;
    }
}

}  // namespace
}  // namespace kelvor::engine::incrementator

using kelvor::engine::incrementator::table;

extern "C" {

KELVOR_API void KELVOR_INCREMENTATOR_Initialize(void)
{
    using namespace kelvor::engine::incrementator;
    if (!table.slots) table.slots = static_cast<Incrementator *>(std::calloc(kSlots, sizeof(Incrementator)));
    else for (int32_t i = 0; i < kSlots; ++i) table.slots[i] = Incrementator{};
    // A fresh start: no slot in use and no update yet.
    table.inUse = 0;
    table.lastUpdateTick = 0;
}

KELVOR_API void KELVOR_INCREMENTATOR_Destroy(void)
{
    std::free(table.slots);
    table.slots = nullptr;
    table.inUse = 0;
    table.lastUpdateTick = 0;
}

KELVOR_API int32_t KELVOR_INCREMENTATOR_Add(int32_t *target, int32_t rate, int32_t limit, IncrementatorDone onDone,
                                            uintptr_t onDoneArg)
{
    using namespace kelvor::engine::incrementator;
    // Without a table, or without a value to move, there is nothing to add.
    if (!table.slots || !target) return -1;
    for (int32_t i = 0; i < kSlots; ++i) {
        Incrementator &slot = table.slots[i];
        if (slot.active) continue;
        slot = Incrementator{target, rate, limit, 1, onDone, onDoneArg};
        ++table.inUse;
        return i;
    }
    return -1;
}

KELVOR_API void KELVOR_INCREMENTATOR_Update(void)
{
    using namespace kelvor::engine::incrementator;
    if (!table.slots) return;
    if (table.lastUpdateTick == 0) table.lastUpdateTick = kelvor::platform::TickMilliseconds();
    // Wait for the next millisecond tick.
    int32_t elapsed;
    while ((elapsed = static_cast<int32_t>(kelvor::platform::TickMilliseconds() - table.lastUpdateTick)) < 1)
        std::this_thread::yield();
    Step(elapsed);
    // A fresh reading: time spent stepping and in callbacks is not counted
    // toward the next update.
    table.lastUpdateTick = kelvor::platform::TickMilliseconds();
}

KELVOR_API void KELVOR_INCREMENTATOR_SetMaxValue(int32_t slot, int32_t limit)
{
    using namespace kelvor::engine::incrementator;
    if (ValidSlot(slot)) table.slots[slot].limit = limit;
}

KELVOR_API int32_t KELVOR_INCREMENTATOR_IsIncrementDead(int32_t slot)
{
    using namespace kelvor::engine::incrementator;
    if (!ValidSlot(slot)) return 1;
    return table.slots[slot].target == nullptr ? 1 : 0;
}

}  // extern "C"
