// A tool window: one resizable window with an OpenGL 2 (fixed-function)
// context and Dear ImGui bound to it through its SDL2 and OpenGL2 backends.
// The tool sees its input as plain events in window pixels, each marked with
// whether the ImGui panels take it, and may feed synthetic input through the
// same queue (scripted sessions and tests).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kelvor::platform {

// Keys that have no character of their own; printable keys arrive as their
// layout character (lower case) with Key::kCharacter.
enum class Key : int32_t {
    kNone,
    kCharacter,
    kEscape,
    kEnter,
    kTab,
    kBackspace,
    kDelete,
    kInsert,
    kHome,
    kEnd,
    kPageUp,
    kPageDown,
    kLeft,
    kRight,
    kUp,
    kDown,
    kF1,
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kF7,
    kF8,
    kF9,
    kF10,
    kF11,
    kF12,
};

struct InputEvent {
    enum Kind : int32_t { kKeyDown, kKeyUp, kMouseMove, kMouseDown, kMouseUp, kWheel, kQuit };
    Kind kind = kQuit;
    Key key = Key::kNone;
    int32_t character = 0;  // kCharacter: the key's character, lower case
    bool ctrl = false, shift = false, alt = false;
    bool repeat = false;
    int32_t x = 0, y = 0;  // mouse position in window pixels (all mouse events)
    int32_t button = 0;    // 1 left, 2 middle, 3 right
    float wheel = 0;       // positive away from the user
    bool forPanels = false;  // the ImGui panels take it (pointer over a panel, text field active)
};

class GuiWindow {
public:
    GuiWindow() = default;
    ~GuiWindow();
    GuiWindow(const GuiWindow &) = delete;
    GuiWindow &operator=(const GuiWindow &) = delete;

    // Opens the window, its context and ImGui. False with a reason on failure.
    bool Open(const char *title, int width, int height, std::string *error);
    void Close();

    // Takes the pending input (real and synthetic) into `events`, hands it to
    // ImGui and starts an ImGui frame.
    void BeginFrame(std::vector<InputEvent> *events);
    // Draws the ImGui frame over what the tool drew and shows the picture.
    void EndFrame();
    // Draws the ImGui frame without showing it (for reading the picture back
    // before the buffers are swapped).
    void RenderPanels();
    void Present();

    void ClientSize(int *width, int *height) const;
    void SetTitle(const std::string &title);
    // The state of the modifier keys right now.
    void Modifiers(bool *ctrl, bool *shift, bool *alt) const;
    // Where the pointer is in the window right now (also before it moved).
    void Pointer(int32_t *x, int32_t *y) const;

    // Keys the panels never see: they always reach the tool (forPanels
    // false), also while a text field is being edited. Empty: every key
    // goes to the panels as usual.
    void KeepKeysFromPanels(std::vector<Key> keys) { toolKeys_ = std::move(keys); }
    // Whether a text field of the panels is being edited, and ending that
    // edit (the field loses the keyboard; what it does with its text is the
    // tool's business).
    bool TextFieldActive() const;
    void LeaveTextField();

    // Synthetic input, delivered by the next BeginFrame like real input. A
    // move also places the system pointer so that ImGui sees it there.
    void InjectMouseMove(int32_t x, int32_t y);
    void InjectMouseButton(int32_t button, bool down);
    void InjectWheel(float amount);
    // `key` with `character` for Key::kCharacter.
    void InjectKey(Key key, int32_t character, bool ctrl, bool shift, bool alt, bool down);
    // The modifier keys held for the mouse events that follow.
    void InjectModifiers(bool ctrl, bool shift, bool alt);

private:
    bool IsToolKey(int32_t sym) const;

    void *window_ = nullptr;
    void *context_ = nullptr;
    bool imguiReady_ = false;
    bool rendered_ = false;
    int32_t mouseX_ = 0, mouseY_ = 0;
    std::vector<Key> toolKeys_;
};

}  // namespace kelvor::platform
