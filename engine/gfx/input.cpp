/*
 * Keeps the output window's keyboard and mouse state in one process-wide InputState, fed by
 * HandleEvent on the render thread and drained by the KELVOR_INPUT exports on the host's thread.
 * Per-key down flags are atomics read without the lock; mouse position, buttons, accumulated
 * motion and wheel, typed text and the key event ring sit under one mutex. Readers take what they
 * return: motion and wheel are zeroed, text is erased as it is copied, and key events are popped
 * oldest first. SetRelativeMouse, Clear and activation restart relative motion so the next reading
 * does not jump.
 */
#include "gfx/input.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "kelvor.h"

namespace kelvor::engine::gfx::input {
namespace {

struct KeyEvent {
    int32_t scancode;
    int32_t keycode;
    int32_t pressed;
};

struct InputState {
    // One flag per scancode, 1 while held; atomics, so KELVOR_INPUT_IsKeyDown reads them without
    // the lock.
    std::array<std::atomic<uint8_t>, kKeyCount> keys{};
    std::mutex lock;  // guards the mouse and the key event ring
    int32_t mouseX = 0, mouseY = 0;
    uint32_t buttons = 0;
    int32_t motionX = 0, motionY = 0;
    int32_t wheel = 0;
    // Relative mouse: asked for by the host; grabbed when the window holds
    // the mouse. Without the grab, deltas come from successive positions and
    // the first position after a change only sets the starting point; with
    // it, the first relative reading after a change is dropped, as it may
    // carry the pointer's jump to where the grab holds it.
    bool relativeWanted = false;
    bool grabbed = false;
    bool haveLastPosition = false;
    int32_t lastX = 0, lastY = 0;
    bool skipNextRelative = false;
    std::string text;
    // A ring: the oldest event is at first, the next free slot at (first + count) modulo the
    // capacity; with first 250 and count 10 the next lands in slot 4.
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
    // A full ring drops the new event, so unread older events are kept instead.
    if (state.count == kKeyQueueCapacity) return;
    state.ring[(state.first + state.count) % kKeyQueueCapacity] = {event.scancode, event.keycode, pressed};
    ++state.count;
}

// The next reading sets the starting point (the pointer may be anywhere).
void RestartFromHere(InputState &state)
{
    // Covers both relative paths: the ungrabbed one takes its next position as a start, the
    // grabbed one drops its next delta.
    state.haveLastPosition = false;
    state.skipNextRelative = true;
}

// Starts relative motion afresh: nothing read before counts either.
void RestartRelative(InputState &state)
{
    // Motion not yet read is dropped too, so readings from the old mode never add to the new.
    state.motionX = state.motionY = 0;
    RestartFromHere(state);
}

void AddMotion(InputState &state, const kelvor::platform::WindowEvent &event)
{
    // The absolute position is kept in every mode, for KELVOR_INPUT_GetMouseState.
    state.mouseX = event.x;
    state.mouseY = event.y;
    if (!state.relativeWanted) {
        state.motionX += event.dx;
        state.motionY += event.dy;
    } else if (state.grabbed) {
        if (state.skipNextRelative) {
            state.skipNextRelative = false;
            return;
        }
        state.motionX += event.dx;
        state.motionY += event.dy;
    } else {
        // The first position after a restart only sets the start; then positions 100 and 104 add 4
        // to motionX.
        if (state.haveLastPosition) {
            state.motionX += event.x - state.lastX;
            state.motionY += event.y - state.lastY;
        }
        state.lastX = event.x;
        state.lastY = event.y;
        state.haveLastPosition = true;
    }
}

// Appends typed text up to the capacity, never splitting a character.
void AddText(InputState &state, const char *text)
{
    size_t length = std::strlen(text);
    // Bytes left; zero once the text is full, which drops the whole new text.
    size_t room = static_cast<size_t>(kTextCapacity) - state.text.size();
    if (length > room) {
        // The cut backs off over UTF-8 continuation bytes (10xxxxxx) at the first uncopied byte:
        // with room 2 and a three-byte character after one ASCII byte, length falls from 2 to 1.
        length = room;
        while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) --length;
    }
    state.text.append(text, length);
}

uint32_t ButtonBit(int32_t button)
{
    // Button n sets bit n - 1, so button 3 is value 4; numbers outside 1 to 32 give 0 and leave
    // buttons unchanged.
    return button >= 1 && button <= 32 ? 1u << (button - 1) : 0u;
}

}  // namespace

void HandleEvent(const kelvor::platform::WindowEvent &event, kelvor::platform::WindowHandle window)
{
    InputState &state = State();
    using Kind = kelvor::platform::WindowEvent::Kind;
    switch (event.kind) {
    case Kind::kKeyDown:
    case Kind::kKeyUp: {
        int32_t pressed = event.kind == Kind::kKeyDown ? 1 : 0;
        // Out-of-range scancodes get no down flag but are still queued as events.
        if (event.scancode >= 0 && event.scancode < kKeyCount)
            state.keys[static_cast<size_t>(event.scancode)].store(static_cast<uint8_t>(pressed));
        QueueKey(state, event, pressed);
        break;
    }
    case Kind::kMouseMotion: {
        std::lock_guard<std::mutex> guard(state.lock);
        AddMotion(state, event);
        break;
    }
    case Kind::kTextInput: {
        std::lock_guard<std::mutex> guard(state.lock);
        AddText(state, event.text);
        break;
    }
    case Kind::kFocusLost: {
        std::lock_guard<std::mutex> guard(state.lock);
        // relativeWanted stays, so the next activation can grab the mouse again.
        if (state.relativeWanted && state.grabbed) {
            kelvor::platform::SetRelativeMouse(window, false);
            state.grabbed = false;
        }
        break;
    }
    case Kind::kActivated: {
        if (!event.focusGained) break;
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.relativeWanted && !state.grabbed) {
            state.grabbed = kelvor::platform::SetRelativeMouse(window, true);
            // Motion already gathered is kept; only the jump caused by the new grab is kept out.
            RestartFromHere(state);
        }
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
        // Wheel steps add up until the host reads them.
        state.wheel += event.y;
        break;
    }
    default:
        break;
    }
}

int32_t SetRelativeMouse(kelvor::platform::WindowHandle window, bool on)
{
    InputState &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.relativeWanted = on;
    // grabbed is what the platform reports, which may be false when on is true; motion then comes
    // from successive positions.
    state.grabbed = kelvor::platform::SetRelativeMouse(window, on);
    RestartRelative(state);
    return state.grabbed ? 1 : 0;
}

void Clear()
{
    InputState &state = State();
    // The key flags are atomics and are cleared before the lock is taken.
    for (auto &key : state.keys) key.store(0);
    std::lock_guard<std::mutex> guard(state.lock);
    state.mouseX = state.mouseY = 0;
    state.buttons = 0;
    state.wheel = 0;
    state.text.clear();
    state.first = state.count = 0;
    // The relative mode the host asked for stays; the next reading does not
    // jump from where the pointer was before.
    RestartRelative(state);
}

void Reset()
{
    Clear();
    InputState &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Clear has already restarted motion, and with both flags false AddMotion uses the platform's
    // deltas as they come.
    state.relativeWanted = state.grabbed = false;
}

}  // namespace kelvor::engine::gfx::input

using kelvor::engine::gfx::input::State;

extern "C" {

KELVOR_API int32_t KELVOR_INPUT_IsKeyDown(int32_t scancode)
{
    if (scancode < 0 || scancode >= kelvor::engine::gfx::input::kKeyCount) return 0;
    // Gives 1 while the key is down, 0 otherwise or for an out-of-range number.
    return State().keys[static_cast<size_t>(scancode)].load();
}

KELVOR_API int32_t KELVOR_INPUT_GetKeyEvent(int32_t *scancode, int32_t *keycode, int32_t *pressed)
{
    auto &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // With nothing queued, the outputs are left as they were.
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
    // Zeroed on read, so each call returns what gathered since the previous call.
    state.motionX = state.motionY = state.wheel = 0;
}

KELVOR_API int32_t KELVOR_INPUT_GetText(char *buffer, int32_t capacity)
{
    if (!buffer || capacity <= 0) return 0;
    auto &state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // One byte is kept for the terminator; a capacity of 1 returns an empty string and leaves the
    // text queued.
    size_t length = std::min(state.text.size(), static_cast<size_t>(capacity) - 1);
    // What does not fit stays for the next call, cut between characters.
    if (length < state.text.size())
        while (length > 0 && (static_cast<uint8_t>(state.text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(buffer, state.text.data(), length);
    buffer[length] = 0;
    // Only what was copied is erased; the rest waits for the next call.
    state.text.erase(0, length);
    return static_cast<int32_t>(length);
}

KELVOR_API void KELVOR_INPUT_Clear(void) { kelvor::engine::gfx::input::Clear(); }

}  // extern "C"
