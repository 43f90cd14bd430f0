// Set-up of the output window and its OpenGL context, the per-frame present
// and clear, shut-down, and the configuration queries.
#include <GL/gl.h>
#include <GL/glu.h>

#include <atomic>

#include "config.h"
#include "platform/memory.h"
#include "platform/window.h"
#include "setup.h"

namespace kelvor::prism {
namespace {

struct Display {
    kelvor::platform::WindowHandle window = nullptr;
    kelvor::platform::GLContextHandle context = nullptr;
    bool switched = false;  // the display mode was changed for full screen
    std::atomic<int32_t> width{0};  // 0 until Initialize: the table's entry then
    std::atomic<int32_t> height{0};
};

Display &Screen()
{
    static Display display;
    return display;
}

}  // namespace

int32_t ScreenWidth()
{
    int32_t width = Screen().width.load();
    return width ? width : kResolutions[Config().resolution].width;
}

int32_t ScreenHeight()
{
    int32_t height = Screen().height.load();
    return height ? height : kResolutions[Config().resolution].height;
}

bool HasContext() { return Screen().context != nullptr; }

void ClientSize(int *width, int *height) { kelvor::platform::GetClientSize(Screen().window, width, height); }

int32_t Initialize(void *window)
{
    Display &screen = Screen();
    // Mesa's software rasteriser frees and takes back much of a frame's
    // memory every frame; kept in the process, a full map draws in a fraction
    // of the time.
    kelvor::platform::KeepFreedMemoryForReuse();
    LoadConfig();
    const Resolution &resolution = kResolutions[Config().resolution];
    screen.width.store(resolution.width);
    screen.height.store(resolution.height);
    screen.window = window;

    kelvor::platform::PlaceWindowOuter(window, 0, 0, resolution.width, resolution.height);
    kelvor::platform::RaiseWindow(window);

    screen.context = kelvor::platform::CreateGLContext(window);
    if (!screen.context || !kelvor::platform::MakeGLCurrent(window, screen.context)) {
        KELVOR_CONSOLE_PrintFormatted("OpenGL Renderer: no OpenGL context (%s)\r\n",
                                      kelvor::platform::LastVideoError());
        kelvor::platform::DeleteGLContext(screen.context);
        screen.context = nullptr;
    }

    if (Config().fullScreen) {
        screen.switched = kelvor::platform::EnterFullScreen(window, resolution.width, resolution.height, 16);
        if (!screen.switched)
            KELVOR_CONSOLE_PrintFormatted("OpenGL Renderer: couldn't switch to %s full screen (%s)\r\n",
                                          resolution.text, kelvor::platform::LastVideoError());
    } else {
        int displayWidth = 0, displayHeight = 0, windowWidth = 0, windowHeight = 0;
        if (kelvor::platform::GetDisplaySize(window, &displayWidth, &displayHeight)) {
            kelvor::platform::GetWindowOuterSize(window, &windowWidth, &windowHeight);
            kelvor::platform::MoveWindowOuter(window, (displayWidth - windowWidth) / 2,
                                      (displayHeight - windowHeight) / 2);
        }
    }

    if (screen.context) {
        int width = 0, height = 0;
        ClientSize(&width, &height);
        SetStartState(width, height);
    }
    ResetTileTables();
    return 1;
}

void BeginFrame()
{
    Display &screen = Screen();
    if (!screen.context) return;
    // The last frame is drawn to the end before it is shown. Where showing it
    // does not wait for the drawing (an off-screen surface), frames would
    // otherwise be queued faster than the software rasterizer draws them,
    // and the driver's memory grew with every frame: 195 to 471 MB over
    // 100,000 frames, against a steady 130 MB with this wait.
    glFinish();
    kelvor::platform::SwapGLWindow(screen.window);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int32_t Shutdown()
{
    Display &screen = Screen();
    ReleaseTileTables();
    if (screen.context) {
        kelvor::platform::MakeGLCurrent(screen.window, nullptr);
        kelvor::platform::DeleteGLContext(screen.context);
        screen.context = nullptr;
    }
    // The display goes back to its desktop mode; 0 says it did (or had
    // nothing to restore), -1 that it failed.
    bool restored = true;
    if (screen.switched) {
        restored = kelvor::platform::LeaveFullScreen(screen.window);
        screen.switched = false;
    }
    screen.window = nullptr;
    return restored ? 0 : -1;
}

int32_t IsFullScreen()
{
    LoadConfig();
    return Config().fullScreen;
}

int32_t GetScreenWidth()
{
    LoadConfig();
    return kResolutions[Config().resolution].width;
}

int32_t GetScreenHeight()
{
    LoadConfig();
    return kResolutions[Config().resolution].height;
}

}  // namespace kelvor::prism
