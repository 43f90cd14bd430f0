// The output window: video subsystem, one window with an optional OpenGL
// context, its events, placement and full-screen display modes. Windows and
// contexts are handed around as opaque pointers (the renderer receives the
// window this way); every call about a window is made on the thread that
// started the video subsystem, except where noted.
#pragma once
#include <cstdint>

namespace kelvor::platform {

using WindowHandle = void *;
using GLContextHandle = void *;

// Starts the video subsystem on the calling thread. When no driver is named
// (SDL_VIDEODRIVER unset) and no display can be opened, falls back to an
// off-screen driver so that windows still exist without a desktop.
bool VideoStart();
void VideoStop();
// True when no display server can be reached: no X display named, and no
// runtime folder in which a Wayland server's socket could be (probing Wayland
// then only prints an error of the Wayland library's own).
bool NoDisplayServer();
// Text of the last video failure, for messages.
const char *LastVideoError();

// Creates the output window, shown: decorated with the title, or borderless
// and covering the display. The window asks for an OpenGL-capable surface
// (RGBA 8 bits each, depth 24 or more, double buffered) and falls back to a
// plain window where OpenGL is not available. Null on failure.
WindowHandle CreateOutputWindow(bool fullScreen, const char *title, int width, int height);
void DestroyWindow(WindowHandle window);
// The window's non-zero id (what identifies it to the host).
uint32_t WindowId(WindowHandle window);
void ShowCursor(bool shown);

// Grabs the mouse in the window and switches the mouse to relative motion
// (on), or lets it go (off). True when the window holds the mouse; false where
// grabbing is not possible (an off-screen driver, no window), in which case
// motion keeps coming as absolute positions.
bool SetRelativeMouse(WindowHandle window, bool on);

struct WindowEvent {
    enum Kind : int32_t {
        kNone,
        kActivated,       // shown, exposed or focused (focused sets focusGained)
        kCloseRequested,  // the close box or the window manager's close
        kKeyDown,
        kKeyUp,
        kMouseMotion,
        kMouseButtonDown,
        kMouseButtonUp,
        kMouseWheel,
        kFocusLost,       // the window lost the keyboard focus
        kTextInput,       // text typed in the window (UTF-8 in text)
        kOther,
    };
    Kind kind = kNone;
    uint32_t windowId = 0;
    int32_t scancode = 0;  // keys: USB usage id of the key's position
    int32_t keycode = 0;   // keys: layout symbol (the character for printable keys)
    int32_t repeat = 0;    // keys: 1 for auto-repeat
    int32_t x = 0, y = 0;  // mouse: position in the window; wheel: amounts
    int32_t dx = 0, dy = 0;
    int32_t button = 0;    // 1 left, 2 middle, 3 right, ...
    int32_t focusGained = 0;  // activation: 1 when the window took the focus
    char text[32] = {};       // text input: zero-terminated UTF-8
};

// Takes one pending event; false when there is none.
bool PollWindowEvent(WindowEvent *event);

// Placement. "Outer" sizes and positions include the window's decorations.
void PlaceWindowOuter(WindowHandle window, int x, int y, int width, int height);
void MoveWindowOuter(WindowHandle window, int x, int y);
void GetWindowOuterSize(WindowHandle window, int *width, int *height);
void GetClientSize(WindowHandle window, int *width, int *height);
// Size of the display that holds the window, in its desktop mode.
bool GetDisplaySize(WindowHandle window, int *width, int *height);
void RaiseWindow(WindowHandle window);

// Switches the display to the closest mode of the given size, at the given
// depth where it is offered, and makes the window cover it. False on failure.
bool EnterFullScreen(WindowHandle window, int width, int height, int bitsPerPixel);
// Returns the display to its desktop mode (null: nothing to restore). False on
// failure.
bool LeaveFullScreen(WindowHandle window);

// OpenGL contexts on an output window.
GLContextHandle CreateGLContext(WindowHandle window);
bool MakeGLCurrent(WindowHandle window, GLContextHandle context);
void DeleteGLContext(GLContextHandle context);
void SwapGLWindow(WindowHandle window);

}  // namespace kelvor::platform
