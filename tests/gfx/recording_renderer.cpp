/*
 * A test renderer plug-in that writes each slot call as a string into one process-wide Recorder,
 * and lets tests set its screen size, full-screen flag, hooks and per-frame clock costs.
 * GetRendererContext gives the engine a context built from the static functions of Slots. The
 * engine calls those slots, while the test thread reads the log through Recorder_Calls and changes
 * settings through the Recorder_ setters. The mutex guards calls, costs and nextCost; the settings
 * that tests change while frames run are atomics. BeginFrame moves the fake clock forward by the
 * next scripted cost, and tests read the clock through Recorder_Tick.
 */
#include "recording_renderer.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/renderer_slots.h"
#include "kelvor.h"

namespace {

struct Recorder {
    std::mutex lock;
    std::vector<std::string> calls;
    // Each BeginFrame uses one cost, at index nextCost; once they run out, frames cost nothing.
    std::vector<uint32_t> costs;
    size_t nextCost = 0;
    MapData map{};
    // The fake tick count starts at 100000 and only moves forward in BeginFrame.
    std::atomic<uint32_t> clock{100000};
    std::atomic<int32_t> fullScreen{0};
    std::atomic<int32_t> screenWidth{800};
    std::atomic<int32_t> screenHeight{600};
    std::atomic<RecorderHook> beforeWindow{nullptr};
    std::atomic<RecorderHook> beginFrame{nullptr};
    std::atomic<void *> window{nullptr};
    // Set by Initialize and compared by Shutdown, so the log shows whether both ran on the same
    // thread.
    std::thread::id renderThread;
};

// The function-local static is built on first use, and every slot and export shares this one
// instance.
Recorder &R()
{
    static Recorder recorder;
    return recorder;
}

void Log(const std::string &call)
{
    std::lock_guard<std::mutex> guard(R().lock);
    R().calls.push_back(call);
}

// The plug-in's slots: each logs its call.
struct Slots {
    static int32_t Initialize(void *window)
    {
        R().window.store(window);
        R().renderThread = std::this_thread::get_id();
        Log("Initialize");
        return 1;
    }
    static int32_t Configure() { Log("Configure"); return 0; }
    static int32_t ShowAbout() { Log("ShowAbout"); return 0; }
    static int32_t Shutdown()
    {
        Log(std::this_thread::get_id() == R().renderThread ? "Shutdown on render thread"
                                                          : "Shutdown on another thread");
        // Returns 42, a value different from the other slots' results, so the engine's handling of
        // it can be checked.
        return 42;
    }
    static void DrawView(int32_t x, int32_t z, int32_t y, int32_t pitch, int32_t angle)
    {
        char text[96];
        std::snprintf(text, sizeof text, "DrawView %d %d %d %d %d", x, z, y, pitch, angle);
        Log(text);
    }
    static void SetMap(MapData *map)
    {
        std::memcpy(&R().map, map, sizeof(MapData));
        Log("SetMap");
    }
    static void BeginFrame()
    {
        uint32_t cost = 0;
        {
            std::lock_guard<std::mutex> guard(R().lock);
            if (R().nextCost < R().costs.size()) cost = R().costs[R().nextCost++];
        }
        // The hook runs outside the lock, because a hook that logs or reads the calls would
        // deadlock on the non-recursive mutex.
        if (RecorderHook hook = R().beginFrame.load()) hook();
        R().clock.fetch_add(cost);
        Log("BeginFrame");
    }
    static void DrawDisplayList(DisplayList *list)
    {
        Log("DrawDisplayList " + std::to_string(list->width));
    }
    static MapData *GetMapAddress() { return &R().map; }
    static int32_t IsFullScreen()
    {
        // The before-window hook runs ahead of the full-screen query, so a test can act before the
        // window exists.
        if (RecorderHook hook = R().beforeWindow.load()) hook();
        Log("IsFullScreen");
        return R().fullScreen.load();
    }
    static int32_t GetScreenWidth() { return R().screenWidth.load(); }
    static int32_t GetScreenHeight() { return R().screenHeight.load(); }
    static void SetMeshForTile(int32_t tile, const char *path, float scale)
    {
        char text[320];
        // snprintf cuts a long path to fit the 320-byte buffer rather than overflowing it.
        std::snprintf(text, sizeof text, "SetMeshForTile %d %s %.2f", tile, path, static_cast<double>(scale));
        Log(text);
    }
    static void TakeScreenShot(const char *file) { Log(std::string("TakeScreenShot ") + file); }
};

}  // namespace

extern "C" {

KELVOR_API void GetRendererContext(RendererContext *context)
{
    *context = kelvor::common::MakeRendererContext<Slots>("Recording Renderer", "", "");
}

KELVOR_API void Recorder_Calls(std::vector<std::string> *out)
{
    std::lock_guard<std::mutex> guard(R().lock);
    *out = R().calls;
}

KELVOR_API void Recorder_Clear()
{
    std::lock_guard<std::mutex> guard(R().lock);
    R().calls.clear();
}

KELVOR_API void Recorder_SetFullScreen(int32_t fullScreen) { R().fullScreen.store(fullScreen); }
KELVOR_API void Recorder_SetScreenSize(int32_t width, int32_t height)
{
    R().screenWidth.store(width);
    R().screenHeight.store(height);
}
KELVOR_API void Recorder_SetBeforeWindowHook(RecorderHook hook) { R().beforeWindow.store(hook); }
KELVOR_API void Recorder_SetBeginFrameHook(RecorderHook hook) { R().beginFrame.store(hook); }

KELVOR_API void Recorder_ScriptPassCosts(const uint32_t *costs, int32_t count)
{
    std::lock_guard<std::mutex> guard(R().lock);
    // The scripted costs are copied, and consumption starts over from the first one; count must
    // not be negative.
    R().costs.assign(costs, costs + count);
    R().nextCost = 0;
}

KELVOR_API uint32_t Recorder_Tick() { return R().clock.load(); }
KELVOR_API void *Recorder_Window() { return R().window.load(); }

}  // extern "C"
