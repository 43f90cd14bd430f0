/*
 * Fakes the engine for rendering tests: one shared State holds tiles, palette, configuration and
 * counters, and the exported callbacks and prism's set-up functions read it. OpenContext must run
 * before drawing. It makes a hidden SDL window with a current OpenGL context, records the frame
 * height and resets prism's tile tables. Then BeginFrame clears each frame, PixelAt reads the
 * unswapped back buffer, and CloseContext releases the tables before destroying the context. Tests
 * change State through Engine() and the map through Map() between these calls.
 */
#include "fake_engine.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/memory.h"

namespace fake_engine {

namespace {

// Allocated once at static initialisation and never replaced, so Map() and WorkingMap() hand out
// the same map for the whole process.
std::unique_ptr<MapData> mapData = std::make_unique<MapData>();
SDL_Window *window = nullptr;
SDL_GLContext context = nullptr;
// Kept so PixelAt can turn a top-left y into OpenGL's bottom-left row.
int32_t frameHeight = 0;

}  // namespace

State &Engine()
{
    // A function-local static, so it is built on first use and every callback and test sees the
    // same instance.
    static State state;
    return state;
}

MapData &Map()
{
    return *mapData;
}

void SetSolidTile(int32_t tile, uint16_t width, uint16_t height, uint8_t index)
{
    // operator[] creates the tile when the number is new, so this both adds and overwrites.
    Tile &t = Engine().tiles[tile];
    t.width = width;
    t.height = height;
    t.animation = 0;
    // The cast comes before the multiply; uint16_t operands would otherwise be promoted to int,
    // and 65535 * 65535 overflows a 32-bit int.
    t.pixels.assign(static_cast<size_t>(width) * height, index);
}

bool OpenContext(int32_t width, int32_t height)
{
    // Each failure returns at once and leaves what was made for CloseContext, which checks each
    // handle.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("render test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    // The process's memory behaves as under the plug-in, which sets this as
    // it starts.
    kelvor::platform::KeepFreedMemoryForReuse();
    frameHeight = height;

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 320 by 240 frame gives an aspect of 1.333. Geometry closer than 3 or farther than 2000
    // units is clipped.
    gluPerspective(45, static_cast<double>(width) / height, 3, 2000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    // Runs only after the context is current, since the tables belong to it.
    kelvor::prism::ResetTileTables();
    return true;
}

void CloseContext()
{
    if (context) {
        // Released while the context still exists, because they are GL objects of that context.
        kelvor::prism::ReleaseTileTables();
        SDL_GL_DeleteContext(context);
    }
    if (window) SDL_DestroyWindow(window);
    // Both handles are cleared, so a second call does nothing.
    context = nullptr;
    window = nullptr;
}

void BeginFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::array<uint8_t, 4> PixelAt(int32_t x, int32_t y)
{
    std::array<uint8_t, 4> rgba{};
    // Waits until all queued drawing is done, so the read sees the finished frame.
    glFinish();
    glReadBuffer(GL_BACK);
    // Flips y: on a 240-high frame, y = 0 reads GL row 239.
    glReadPixels(x, frameHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

}  // namespace fake_engine

// ---- prism's set-up, as the tests configure it ------------------------------

namespace kelvor::prism {

const RendererConfig &Config()
{
    return fake_engine::Engine().config;
}

int32_t ViewDistanceLimit()
{
    // Values other than 1 and 2 give 0.
    switch (fake_engine::Engine().config.viewDistance) {
    case 1: return 20000;
    case 2: return 10000;
    default: return 0;
    }
}

int32_t ScreenWidth()
{
    return fake_engine::Engine().screenWidth;
}

int32_t ScreenHeight()
{
    return fake_engine::Engine().screenHeight;
}

MapData &WorkingMap()
{
    return fake_engine::Map();
}

}  // namespace kelvor::prism

// ---- Engine exports prism calls back -----------------------------------------

extern "C" {

uint8_t *KELVOR_ART_GetTileData(uint32_t tile, TileInfo *info)
{
    using fake_engine::Engine;
    // Counted before the lookup, so misses count too; tests read this to see how often prism
    // fetched tiles.
    ++Engine().tileDataCalls;
    *info = TileInfo{};
    auto found = Engine().tiles.find(static_cast<int32_t>(tile));
    // An unknown tile leaves info all zero and returns null.
    if (found == Engine().tiles.end()) return nullptr;
    const fake_engine::Tile &t = found->second;
    info->width = t.width;
    info->height = t.height;
    info->animation = t.animation;
    if (!t.pixels.empty()) {
        // Each call hands back a new malloc'd copy, so prism never writes into the stored tile. A
        // tile with no pixels keeps the null pointer from the reset while still reporting its
        // size.
        info->pixels = static_cast<uint8_t *>(std::malloc(t.pixels.size()));
        std::memcpy(info->pixels, t.pixels.data(), t.pixels.size());
    }
    return info->pixels;
}

void KELVOR_ART_GetPalette(uint8_t *palette)
{
    // The caller's buffer must hold 768 bytes, three per index for 256 entries.
    std::memcpy(palette, fake_engine::Engine().palette.data(), 768);
}

int32_t KELVOR_ANIMATE_GetTileIncrement(const TileInfo *)
{
    return fake_engine::Engine().tileIncrement;
}

void KELVOR_GFX_LockMap(void) {}
void KELVOR_GFX_UnlockMap(void) {}

int32_t KELVOR_ANIMATE_GetCurrentSector(void)
{
    return fake_engine::Engine().currentSector;
}

// The engine's convention: 1536 is 0 degrees, 0 is 270.
double KELVOR_ANIMATE_TorvanToDegree(int32_t angle)
{
    // The factor is 1/2048, so 1024 maps to 0.5 * 360 - 90 = 90 degrees.
    return (1.0 - angle * 0.00048828125) * 360.0 - 90.0;
}

void KELVOR_CONSOLE_PrintFormatted(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // Text past 255 characters is cut off; the result is appended to log, where tests can check
    // what prism printed.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fake_engine::Engine().log += text;
}

}  // extern "C"
