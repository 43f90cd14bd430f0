// The tool window over SDL2, OpenGL and Dear ImGui's SDL2 and OpenGL2
// backends.
#include "platform/gui_window.h"


#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_opengl.h>

#include "backends/imgui_impl_opengl2.h"
#include "backends/imgui_impl_sdl.h"
#include "common/ascii.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "platform/memory.h"
#include "platform/window.h"

namespace kelvor::platform {
namespace {

// Characters travel as lower-case letters, as SDL names the letter keys.
int32_t LowerCharacter(int32_t c) { return c >= 0 && c < 128 ? kelvor::common::AsciiLower(static_cast<char>(c)) : c; }

// Keypad Enter becomes Enter, and keypad plus and minus become the characters '+' and '-'. Keys
// not handled here, by the F-key range or by the printable range give kNone, which BeginFrame
// drops.
Key KeyOf(SDL_Keycode sym, int32_t *character)
{
    *character = 0;
    switch (sym) {
    case SDLK_ESCAPE: return Key::kEscape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::kEnter;
    case SDLK_TAB: return Key::kTab;
    case SDLK_BACKSPACE: return Key::kBackspace;
    case SDLK_DELETE: return Key::kDelete;
    case SDLK_INSERT: return Key::kInsert;
    case SDLK_HOME: return Key::kHome;
    case SDLK_END: return Key::kEnd;
    case SDLK_PAGEUP: return Key::kPageUp;
    case SDLK_PAGEDOWN: return Key::kPageDown;
    case SDLK_LEFT: return Key::kLeft;
    case SDLK_RIGHT: return Key::kRight;
    case SDLK_UP: return Key::kUp;
    case SDLK_DOWN: return Key::kDown;
    case SDLK_KP_PLUS: *character = '+'; return Key::kCharacter;
    case SDLK_KP_MINUS: *character = '-'; return Key::kCharacter;
    default: break;
    }
    // F-keys map by offset: SDLK_F3 gives Key::kF1 + 2.
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<Key>(static_cast<int32_t>(Key::kF1) + (sym - SDLK_F1));
    // Keycodes 32 to 126 are printable ASCII keys whose keycode is the character itself; the 'a'
    // key gives kCharacter with 'a'.
    if (sym >= 32 && sym < 127) {
        *character = LowerCharacter(sym);
        return Key::kCharacter;
    }
    return Key::kNone;
}

// Inverse of KeyOf, for InjectKey and IsToolKey. A character key returns its lowered character as
// the keycode, so '+' maps to the main-row '+' rather than keypad plus.
SDL_Keycode SymOf(Key key, int32_t character)
{
    switch (key) {
    case Key::kCharacter: return LowerCharacter(character);
    case Key::kEscape: return SDLK_ESCAPE;
    case Key::kEnter: return SDLK_RETURN;
    case Key::kTab: return SDLK_TAB;
    case Key::kBackspace: return SDLK_BACKSPACE;
    case Key::kDelete: return SDLK_DELETE;
    case Key::kInsert: return SDLK_INSERT;
    case Key::kHome: return SDLK_HOME;
    case Key::kEnd: return SDLK_END;
    case Key::kPageUp: return SDLK_PAGEUP;
    case Key::kPageDown: return SDLK_PAGEDOWN;
    case Key::kLeft: return SDLK_LEFT;
    case Key::kRight: return SDLK_RIGHT;
    case Key::kUp: return SDLK_UP;
    case Key::kDown: return SDLK_DOWN;
    case Key::kNone: return SDLK_UNKNOWN;
    default: break;
    }
    // Keys not named above are taken as F-keys by offset: kF1 + 2 gives SDLK_F1 + 2.
    return SDLK_F1 + (static_cast<int32_t>(key) - static_cast<int32_t>(Key::kF1));
}

void SetModifiers(InputEvent *event, uint16_t mod)
{
    // KMOD_CTRL, KMOD_SHIFT and KMOD_ALT each cover the left and right keys, so either side sets
    // the flag.
    event->ctrl = (mod & KMOD_CTRL) != 0;
    event->shift = (mod & KMOD_SHIFT) != 0;
    event->alt = (mod & KMOD_ALT) != 0;
}

}  // namespace

GuiWindow::~GuiWindow() { Close(); }

bool GuiWindow::Open(const char *title, int width, int height, std::string *error)
{
    // Without a display SDL would fall back to a driver that draws nowhere,
    // and the program would wait for input that never comes.
    const char *driver = std::getenv("SDL_VIDEODRIVER");
    // An explicit SDL_VIDEODRIVER skips both display checks, so the chosen driver is used as is.
    if (!(driver && *driver) && NoDisplayServer()) {
        if (error) *error = "no display to open the window on (DISPLAY is not set and no Wayland display is reachable)";
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("cannot start the video subsystem: ") + SDL_GetError();
        return false;
    }
    // A display that is named but does not answer makes SDL fall back to a
    // driver without a screen: refused the same way.
    const char *current = SDL_GetCurrentVideoDriver();
    // Checked after SDL_Init because only then is the driver SDL actually picked known.
    if (!(driver && *driver) && current && (std::strcmp(current, "offscreen") == 0 || std::strcmp(current, "dummy") == 0)) {
        const char *display = std::getenv("DISPLAY");
        if (error)
            *error = std::string("cannot reach the display") +
                     (display && *display ? std::string(" '") + display + "'" : std::string()) +
                     ": no window system answered";
        // Each failure after SDL_Init undoes it, so a failed Open does not leave the video
        // subsystem started.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Requests OpenGL 2.1 with 8-bit colour channels, a 24-bit depth buffer and double buffering,
    // matching the OpenGL2 ImGui backend used below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window *window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!window) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        if (error) *error = std::string("cannot make an OpenGL context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    // Interval 0 means a swap does not wait for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    // A software OpenGL driver frees its per-frame buffers after each frame
    // and takes them again for the next: keep them in the process.
    KeepFreedMemoryForReuse();
    // The handles are stored only once both exist, so Close never finds a half-made window.
    window_ = window;
    context_ = context;

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;  // panel placement is the tool's, not a file's
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL2_Init();
    // imguiReady_ guards the ImGui teardown in Close and the text-field queries, which need a live
    // ImGui context.
    imguiReady_ = true;
    return true;
}

void GuiWindow::Close()
{
    // Teardown runs in reverse of Open: the ImGui backends go first, while the GL context still
    // exists, then the context, then the window.
    if (imguiReady_) {
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        imguiReady_ = false;
    }
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) {
        SDL_DestroyWindow(static_cast<SDL_Window *>(window_));
        // The subsystem is quit only along with a window, matching the SDL_Init of a successful
        // Open. The fields are then reset, so a second Close, such as the destructor's, does
        // nothing.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    context_ = nullptr;
    window_ = nullptr;
}

void GuiWindow::BeginFrame(std::vector<InputEvent> *events)
{
    events->clear();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Tool keys are kept from ImGui so the panels never react to them, yet they are still
        // reported below.
        const bool toolKey = (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && IsToolKey(e.key.keysym.sym);
        if (!toolKey) ImGui_ImplSDL2_ProcessEvent(&e);
        InputEvent event;
        switch (e.type) {
        case SDL_QUIT:
            event.kind = InputEvent::kQuit;
            break;
        case SDL_WINDOWEVENT:
            // Of the window events, only the close request is reported, as kQuit.
            if (e.window.event != SDL_WINDOWEVENT_CLOSE) continue;
            event.kind = InputEvent::kQuit;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event.kind = e.type == SDL_KEYDOWN ? InputEvent::kKeyDown : InputEvent::kKeyUp;
            event.key = KeyOf(e.key.keysym.sym, &event.character);
            // Keys KeyOf does not know are dropped.
            if (event.key == Key::kNone) continue;
            event.repeat = e.key.repeat != 0;
            SetModifiers(&event, e.key.keysym.mod);
            break;
        case SDL_MOUSEMOTION:
            event.kind = InputEvent::kMouseMove;
            // The last motion position is kept and stamped on every later event, including clicks
            // and wheel turns.
            mouseX_ = e.motion.x;
            mouseY_ = e.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::kMouseDown : InputEvent::kMouseUp;
            event.button = e.button.button;
            break;
        case SDL_MOUSEWHEEL:
            event.kind = InputEvent::kWheel;
            event.wheel = static_cast<float>(e.wheel.y);
            break;
        default:
            continue;
        }
        // Key events carry the modifiers SDL recorded with them; other events take SDL's current
        // state.
        if (event.kind != InputEvent::kKeyDown && event.kind != InputEvent::kKeyUp)
            SetModifiers(&event, static_cast<uint16_t>(SDL_GetModState()));
        event.x = mouseX_;
        event.y = mouseY_;
        events->push_back(event);
    }
    // The ImGui frame starts only after all events are fed in, so WantTextInput and
    // WantCaptureMouse below reflect this frame's input.
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const ImGuiIO &io = ImGui::GetIO();
    for (InputEvent &event : *events) {
        // Keys go to the panels only while a text field wants input and the key is not a tool key.
        // Mouse events go to them while ImGui wants the mouse, and quit never does.
        if (event.kind == InputEvent::kKeyDown || event.kind == InputEvent::kKeyUp)
            event.forPanels = io.WantTextInput && !IsToolKey(SymOf(event.key, event.character));
        else if (event.kind != InputEvent::kQuit)
            event.forPanels = io.WantCaptureMouse;
    }
    // Lets RenderPanels draw once in the coming frame.
    rendered_ = false;
}

void GuiWindow::RenderPanels()
{
    // Panels are drawn at most once per frame, so a caller may call this before EndFrame and
    // EndFrame will not draw them again.
    if (rendered_) return;
    ImGui::Render();
    int width = 0, height = 0;
    // This is the drawable size in pixels, which can exceed the window size on high-density
    // displays.
    ClientSize(&width, &height);
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    rendered_ = true;
}

void GuiWindow::Present() { SDL_GL_SwapWindow(static_cast<SDL_Window *>(window_)); }

void GuiWindow::EndFrame()
{
    RenderPanels();
    Present();
}

void GuiWindow::ClientSize(int *width, int *height) const
{
    SDL_GL_GetDrawableSize(static_cast<SDL_Window *>(window_), width, height);
}

void GuiWindow::Pointer(int32_t *x, int32_t *y) const
{
    int px = 0, py = 0;
    // Queries SDL directly, unlike mouseX_ and mouseY_, which change only as BeginFrame handles
    // motion.
    SDL_GetMouseState(&px, &py);
    *x = px;
    *y = py;
}

bool GuiWindow::IsToolKey(int32_t sym) const
{
    // Compares the keycode with each tool key's keycode from SymOf.
    return std::any_of(toolKeys_.begin(), toolKeys_.end(), [&](Key key) { return SymOf(key, 0) == sym; });
}

// False before Open succeeds and after Close.
bool GuiWindow::TextFieldActive() const { return imguiReady_ && ImGui::GetIO().WantTextInput; }

void GuiWindow::LeaveTextField()
{
    if (!imguiReady_) return;
    // Drops the active widget and window focus, so a field being edited loses the keyboard.
    ImGui::ClearActiveID();
    ImGui::SetWindowFocus(nullptr);
}

void GuiWindow::SetTitle(const std::string &title)
{
    SDL_SetWindowTitle(static_cast<SDL_Window *>(window_), title.c_str());
}

void GuiWindow::Modifiers(bool *ctrl, bool *shift, bool *alt) const
{
    const SDL_Keymod mod = SDL_GetModState();
    *ctrl = (mod & KMOD_CTRL) != 0;
    *shift = (mod & KMOD_SHIFT) != 0;
    *alt = (mod & KMOD_ALT) != 0;
}

void GuiWindow::InjectMouseMove(int32_t x, int32_t y)
{
    // Warping produces the motion event (from the X server, or at once where
    // the driver has no pointer of its own).
    SDL_WarpMouseInWindow(static_cast<SDL_Window *>(window_), x, y);
}

void GuiWindow::InjectMouseButton(int32_t button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(static_cast<SDL_Window *>(window_));
    e.button.button = static_cast<uint8_t>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    // The click lands at the last motion position BeginFrame handled.
    e.button.x = mouseX_;
    e.button.y = mouseY_;
    SDL_PushEvent(&e);
}

void GuiWindow::InjectWheel(float amount)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(static_cast<SDL_Window *>(window_));
    // The amount is truncated: 0.9 scrolls nothing and -1.5 scrolls -1.
    e.wheel.y = static_cast<int32_t>(amount);
    SDL_PushEvent(&e);
}

void GuiWindow::InjectKey(Key key, int32_t character, bool ctrl, bool shift, bool alt, bool down)
{
    uint16_t mod = KMOD_NONE;
    // Modifiers are sent as the left keys, which the combined masks in SetModifiers still
    // recognise.
    if (ctrl) mod |= KMOD_LCTRL;
    if (shift) mod |= KMOD_LSHIFT;
    if (alt) mod |= KMOD_LALT;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(static_cast<SDL_Window *>(window_));
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SymOf(key, character);
    // The scancode is looked up from the keycode, so readers of either field see the same key.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    // A printable key also types its character into a focused text field,
    // as the keyboard's text input would.
    if (down && key == Key::kCharacter && !ctrl && !alt && character > ' ' && character < 127) {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.windowID = e.key.windowID;
        // Shift upper-cases only letters: 'a' types 'A', while '1' stays '1'.
        const char typed = static_cast<char>(shift && character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character);
        // The rest of the zero-initialised text buffer ends the one-character string.
        text.text.text[0] = typed;
        SDL_PushEvent(&text);
    }
}

void GuiWindow::InjectModifiers(bool ctrl, bool shift, bool alt)
{
    uint16_t mod = KMOD_NONE;
    if (ctrl) mod |= KMOD_LCTRL;
    if (shift) mod |= KMOD_LSHIFT;
    if (alt) mod |= KMOD_LALT;
    // Sets SDL's recorded modifier state, which Modifiers reads and which BeginFrame stamps on
    // non-key events.
    SDL_SetModState(static_cast<SDL_Keymod>(mod));
}

}  // namespace kelvor::platform
