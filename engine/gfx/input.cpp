#include "gfx/input.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "kelvor.h"

namespace kelvor::engine::gfx::input {
namespace {

struct KeyEvent {
    int32_t scancode;
    int32_t keycode;
    int32_t pressed;
};

struct InputState {
    std::array<std::atomic<uint8_t>, kKeyCount> keys{};
    std::mutex lock;  // guards the mouse and the key event ring
    int32_t mouseX = 0, mouseY = 0;
    uint32_t buttons = 0;
    int32_t motionX = 0, motionY = 0;
    int32_t wheel = 0;
    std::array<KeyEvent, kKeyQueueCapacity> ring{};
    int first = 0;
    int count = 0;
};

InputState &State()
{
    static InputState state;
    return state;
}

void QueueKey(InputState &state, const kelvor::platform::WindowEvent &event, int32_t pressed)
{
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.count == kKeyQueueCapacity) return;
    state.ring[(state.first + state.count) % kKeyQueueCapacity] = {event.scancode, event.keycode, pressed};
    ++state.count;
}

uint32_t ButtonBit(int32_t button)
{
    return button >= 1 && button <= 32 ? 1u << (button - 1) : 0u;
}

}  // namespace

void HandleEvent(const kelvor::platform::WindowEvent &event)
{
    InputState &state = State();
    using Kind = kelvor::platform::WindowEvent::Kind;
    switch (event.kind) {
    case Kind::kKeyDown:
    case Kind::kKeyUp: {
        int32_t pressed = event.kind == Kind::kKeyDown ? 1 : 0;
        if (event.scancode >= 0 && event.scancode < kKeyCount)
            state.keys[static_cast<size_t>(event.scancode)].store(static_cast<uint8_t>(pressed));
        QueueKey(state, event, pressed);
        break;
    }
    case Kind::kMouseMotion: {
        std::lock_guard<std::mutex> guard(state.lock);
        state.mouseX = event.x;
        state.mouseY = event.y;
        state.motionX += event.dx;
        state.motionY += event.dy;
        break;
    }
    case Kind::kMouseButtonDown:
    case Kind::kMouseButtonUp: {
        std::lock_guard<std::mutex> guard(state.lock);
        state.mouseX = event.x;
        state.mouseY = event.y;
        if (event.kind == Kind::kMouseButtonDown)
            state.buttons |= ButtonBit(event.button);
        else
            state.buttons &= ~ButtonBit(event.button);
        break;
    }
    case Kind::kMouseWheel: {
        std::lock_guard<std::mutex> guard(state.lock);
        state.wheel += event.y;
        break;
    }
    default:
        break;
    }
}

void Reset()
{
    InputState &state = State();
    for (auto &key : state.keys) key.store(0);
    std::lock_guard<std::mutex> guard(state.lock);
    state.mouseX = state.mouseY = 0;
    state.buttons = 0;
    state.motionX = state.motionY = 0;
    state.wheel = 0;
    state.first = state.count = 0;
}

}  // namespace kelvor::engine::gfx::input

using kelvor::engine::gfx::input::State;

extern "C" {

KELVOR_API int32_t KELVOR_INPUT_IsKeyDown(int32_t scancode)
{
    if (scancode < 0 || scancode >= kelvor::engine::gfx::input::kKeyCount) return 0;
    return State().keys[static_cast<size_t>(scancode)].load();
}

KELVOR_API int32_t KELVOR_INPUT_GetKeyEvent(int32_t *scancode, int32_t *keycode, int32_t *pressed)
{
    auto &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.count == 0) return 0;
    const auto &event = state.ring[static_cast<size_t>(state.first)];
    if (scancode) *scancode = event.scancode;
    if (keycode) *keycode = event.keycode;
    if (pressed) *pressed = event.pressed;
    state.first = (state.first + 1) % kelvor::engine::gfx::input::kKeyQueueCapacity;
    --state.count;
    return 1;
}

KELVOR_API uint32_t KELVOR_INPUT_GetMouseState(int32_t *x, int32_t *y)
{
    auto &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (x) *x = state.mouseX;
    if (y) *y = state.mouseY;
    return state.buttons;
}

KELVOR_API void KELVOR_INPUT_GetMouseMotion(int32_t *dx, int32_t *dy, int32_t *wheel)
{
    auto &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (dx) *dx = state.motionX;
    if (dy) *dy = state.motionY;
    if (wheel) *wheel = state.wheel;
    state.motionX = state.motionY = state.wheel = 0;
}

KELVOR_API void KELVOR_INPUT_Clear(void) { kelvor::engine::gfx::input::Reset(); }

}  // extern "C"
