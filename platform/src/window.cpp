/*
 * Wraps SDL2 video for the engine. It starts the video subsystem, falling back to the offscreen or
 * dummy driver, and creates a window that is OpenGL-capable when possible. It turns SDL events
 * into WindowEvent records and handles full screen and OpenGL contexts. Window handles are opaque
 * pointers that only this file casts back to SDL_Window. Outer geometry, which includes the
 * decorations, becomes SDL's client geometry by adding or subtracting the border sizes SDL
 * reports. VideoStart must succeed before any window is made, and an OpenGL context can only be
 * made for a window that got the OpenGL flag.
 */
#include "platform/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace kelvor::platform {
namespace {

SDL_Window *AsWindow(WindowHandle window) { return static_cast<SDL_Window *>(window); }

bool StartWithDriver(const char *driver)
{
    // A null driver leaves the current hint alone. A named driver stays set after the call, so
    // VideoStart resets it after the fallbacks.
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    return false;
}

}  // namespace

bool NoDisplayServer()
{
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // Wayland counts as reachable with an absolute socket path or with any non-empty runtime
    // directory. For example, DISPLAY unset, WAYLAND_DISPLAY "wayland-0" and no XDG_RUNTIME_DIR
    // gives true.
    bool waylandReachable = (wayland && wayland[0] == '/') || (runtime && *runtime);
    return !(x11 && *x11) && !waylandReachable;
}

bool VideoStart()
{
    // Interrupt and termination signals stay the host's: SDL would otherwise
    // turn them into a quit event that nobody acts on.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char *named = std::getenv("SDL_VIDEODRIVER");
    bool driverNamed = named && *named;
    // A driver named in SDL_VIDEODRIVER is tried even without a display. If it fails, that failure
    // is final and there is no fallback to a headless driver.
    if ((driverNamed || !NoDisplayServer()) && StartWithDriver(nullptr)) return true;
    if (driverNamed) return false;
    // No display: keep going without one, so that headless renderers work.
    bool started = StartWithDriver("offscreen") || StartWithDriver("dummy");
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return started;
}

void VideoStop() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

const char *LastVideoError() { return SDL_GetError(); }

WindowHandle CreateOutputWindow(bool fullScreen, const char *title, int width, int height)
{
    // The attributes are reset and set here because SDL reads them when the window is created.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    uint32_t flags = SDL_WINDOW_SHOWN;
    // Full screen here is a borderless window of the given size with no caption; EnterFullScreen
    // is what changes the display mode.
    if (fullScreen) flags |= SDL_WINDOW_BORDERLESS;
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    const char *caption = fullScreen ? "" : (title ? title : "");

    SDL_Window *window = SDL_CreateWindow(caption, x, y, width, height, flags | SDL_WINDOW_OPENGL);
    // Without OpenGL the window is made again as a plain one. CreateGLContext then returns null
    // for it, and GetClientSize uses the window size.
    if (!window) window = SDL_CreateWindow(caption, x, y, width, height, flags);
    if (window) {
        SDL_RaiseWindow(window);
        // Typed text arrives as text-input events (the host's console).
        SDL_StartTextInput();
    }
    return window;
}

void DestroyWindow(WindowHandle window)
{
    if (window) SDL_DestroyWindow(AsWindow(window));
}

uint32_t WindowId(WindowHandle window) { return window ? SDL_GetWindowID(AsWindow(window)) : 0; }

void ShowCursor(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

bool SetRelativeMouse(WindowHandle window, bool on)
{
    if (!window) return false;
    if (!on) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_SetWindowGrab(AsWindow(window), SDL_FALSE);
        return false;
    }
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return false;
    SDL_SetWindowGrab(AsWindow(window), SDL_TRUE);
    return SDL_GetRelativeMouseMode() == SDL_TRUE;
}

bool PollWindowEvent(WindowEvent *event)
{
    SDL_Event e;
    if (!SDL_PollEvent(&e)) return false;
    *event = WindowEvent{};
    event->kind = WindowEvent::kOther;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        event->windowId = e.window.windowID;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event->focusGained = 1;
            // Focus gain also reports kActivated, as shown and exposed do, but only focus gain
            // sets focusGained.
            [[fallthrough]];
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            event->kind = WindowEvent::kActivated;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event->kind = WindowEvent::kFocusLost;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            event->kind = WindowEvent::kCloseRequested;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        event->kind = e.type == SDL_KEYDOWN ? WindowEvent::kKeyDown : WindowEvent::kKeyUp;
        event->windowId = e.key.windowID;
        event->scancode = e.key.keysym.scancode;
        event->keycode = e.key.keysym.sym;
        event->repeat = e.key.repeat ? 1 : 0;
        break;
    case SDL_MOUSEMOTION:
        event->kind = WindowEvent::kMouseMotion;
        event->windowId = e.motion.windowID;
        event->x = e.motion.x;
        event->y = e.motion.y;
        event->dx = e.motion.xrel;
        event->dy = e.motion.yrel;
        break;
    case SDL_TEXTINPUT: {
        event->kind = WindowEvent::kTextInput;
        event->windowId = e.text.windowID;
        static_assert(sizeof event->text >= sizeof e.text.text);
        std::memcpy(event->text, e.text.text, sizeof e.text.text);
        // The static_assert lets the whole SDL buffer be copied; the last byte is then forced to
        // zero.
        event->text[sizeof event->text - 1] = 0;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        event->kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::kMouseButtonDown
                                                    : WindowEvent::kMouseButtonUp;
        event->windowId = e.button.windowID;
        event->button = e.button.button;
        event->x = e.button.x;
        event->y = e.button.y;
        break;
    case SDL_MOUSEWHEEL:
        event->kind = WindowEvent::kMouseWheel;
        event->windowId = e.wheel.windowID;
        event->x = e.wheel.x;
        event->y = e.wheel.y;
        break;
    default:
        break;
    }
    return true;
}

void PlaceWindowOuter(WindowHandle window, int x, int y, int width, int height)
{
    if (!window) return;
    // Example: an outer 800 by 600 with borders top 30, left 5, bottom 5 and right 5 gives a 790
    // by 565 client placed at x + 5, y + 30. Client sizes below 1 are clamped to 1. Borders that
    // SDL cannot report stay 0.
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(AsWindow(window), &top, &left, &bottom, &right);
    int clientWidth = width - left - right;
    int clientHeight = height - top - bottom;
    SDL_SetWindowSize(AsWindow(window), clientWidth > 0 ? clientWidth : 1,
                      clientHeight > 0 ? clientHeight : 1);
    SDL_SetWindowPosition(AsWindow(window), x + left, y + top);
}

void MoveWindowOuter(WindowHandle window, int x, int y)
{
    if (!window) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(AsWindow(window), &top, &left, &bottom, &right);
    SDL_SetWindowPosition(AsWindow(window), x + left, y + top);
}

void GetWindowOuterSize(WindowHandle window, int *width, int *height)
{
    int w = 0, h = 0;
    if (window) {
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowSize(AsWindow(window), &w, &h);
        SDL_GetWindowBordersSize(AsWindow(window), &top, &left, &bottom, &right);
        // Adds the borders back, the inverse of PlaceWindowOuter.
        w += left + right;
        h += top + bottom;
    }
    if (width) *width = w;
    if (height) *height = h;
}

void GetClientSize(WindowHandle window, int *width, int *height)
{
    int w = 0, h = 0;
    if (window) {
        // An OpenGL window reports its drawable size in pixels, which can differ from the window
        // size on high-density displays.
        if (SDL_GetWindowFlags(AsWindow(window)) & SDL_WINDOW_OPENGL)
            SDL_GL_GetDrawableSize(AsWindow(window), &w, &h);
        else
            SDL_GetWindowSize(AsWindow(window), &w, &h);
    }
    if (width) *width = w;
    if (height) *height = h;
}

bool GetDisplaySize(WindowHandle window, int *width, int *height)
{
    // Without a window the first display is used. A failing index or mode query returns false and
    // leaves the outputs untouched.
    int display = window ? SDL_GetWindowDisplayIndex(AsWindow(window)) : 0;
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) return false;
    if (width) *width = mode.w;
    if (height) *height = mode.h;
    return true;
}

void RaiseWindow(WindowHandle window)
{
    if (window) SDL_RaiseWindow(AsWindow(window));
}

bool EnterFullScreen(WindowHandle window, int width, int height, int bitsPerPixel)
{
    if (!window) return false;
    int display = SDL_GetWindowDisplayIndex(AsWindow(window));
    if (display < 0) display = 0;
    // Prefer a mode of the asked depth; fall back to the closest of any depth.
    SDL_DisplayMode chosen{};
    bool found = false;
    // The loop stops at the first mode that matches the size and depth exactly.
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n && !found; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
        if (mode.w == width && mode.h == height &&
            static_cast<int>(SDL_BITSPERPIXEL(mode.format)) == bitsPerPixel) {
            chosen = mode;
            found = true;
        }
    }
    if (!found) {
        // Otherwise SDL picks the mode closest to the size, with format and refresh rate left
        // open.
        SDL_DisplayMode wanted{};
        wanted.w = width;
        wanted.h = height;
        found = SDL_GetClosestDisplayMode(display, &wanted, &chosen) != nullptr;
    }
    if (!found) return false;
    // The mode is set before the switch, so the switch uses the chosen mode rather than the
    // desktop one.
    if (SDL_SetWindowDisplayMode(AsWindow(window), &chosen) != 0) return false;
    return SDL_SetWindowFullscreen(AsWindow(window), SDL_WINDOW_FULLSCREEN) == 0;
}

bool LeaveFullScreen(WindowHandle window)
{
    if (!window) return true;
    // No window, or a window not in full screen, counts as already left.
    if (!(SDL_GetWindowFlags(AsWindow(window)) & SDL_WINDOW_FULLSCREEN)) return true;
    return SDL_SetWindowFullscreen(AsWindow(window), 0) == 0;
}

GLContextHandle CreateGLContext(WindowHandle window)
{
    // Null for a window created without OpenGL.
    if (!window || !(SDL_GetWindowFlags(AsWindow(window)) & SDL_WINDOW_OPENGL)) return nullptr;
    return SDL_GL_CreateContext(AsWindow(window));
}

bool MakeGLCurrent(WindowHandle window, GLContextHandle context)
{
    return SDL_GL_MakeCurrent(AsWindow(window), static_cast<SDL_GLContext>(context)) == 0;
}

void DeleteGLContext(GLContextHandle context)
{
    if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void SwapGLWindow(WindowHandle window)
{
    if (window) SDL_GL_SwapWindow(AsWindow(window));
}

}  // namespace kelvor::platform
