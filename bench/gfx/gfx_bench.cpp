// The graphics front-end with the headless renderer: round trips of requests
// to the render thread, with the frame pacing on and off, and the cost of one
// pass of the frame loop.
//
// Run with SDL_VIDEODRIVER=offscreen (no display needed).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "kelvor.h"

namespace {

// A clock on which every pass overruns its period, so the loop never sleeps:
// each reading is a second later than the one before. Two readings per pass.
std::atomic<uint32_t> clockReadings{0};
uint32_t RacingClock() { return clockReadings.fetch_add(1) * 1000u; }

struct Session {
    explicit Session(bool paced)
    {
        if (!paced) KELVOR_SetClock(RacingClock);
        ok = KELVOR_GFX_Initialize(KELVOR_HEADLESS_RENDERER) != 0;
    }
    ~Session()
    {
        KELVOR_GFX_Destroy();
        KELVOR_SetClock(nullptr);
    }
    bool ok = false;
};

std::unique_ptr<MapData, decltype(&std::free)> SomeMap()
{
    std::unique_ptr<MapData, decltype(&std::free)> map(
        static_cast<MapData *>(std::calloc(1, sizeof(MapData))), &std::free);
    map->sectorCount = 100;
    map->wallCount = 800;
    map->spriteCount = 300;
    return map;
}

void BM_SetMapRoundTrip(benchmark::State &state)
{
    Session session(state.range(0) != 0);
    if (!session.ok) return state.SkipWithError("no output window");
    auto map = SomeMap();
    for (auto _ : state) benchmark::DoNotOptimize(KELVOR_GFX_SetMap(map.get()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * sizeof(MapData));
}
BENCHMARK(BM_SetMapRoundTrip)->ArgName("paced")->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ScreenshotRoundTrip(benchmark::State &state)
{
    Session session(false);
    if (!session.ok) return state.SkipWithError("no output window");
    auto file = (std::filesystem::temp_directory_path() / "kelvor-bench-shot.tga").string();
    for (auto _ : state) KELVOR_GFX_TakeScreenShot(file.c_str());
    std::filesystem::remove(file);
}
BENCHMARK(BM_ScreenshotRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Time of one unpaced pass of the frame loop: events, notices, the request
// queue, the status and list hand-over, and the (empty) renderer calls.
void BM_FrameLoopPass(benchmark::State &state)
{
    Session session(false);
    if (!session.ok) return state.SkipWithError("no output window");
    KELVOR_GFX_SetStatus(static_cast<int32_t>(state.range(0)));
    auto list = std::make_unique<DisplayList>();
    KELVOR_GFX_SetDisplayList(2, list.get());
    KELVOR_GFX_SetDisplayList(4, list.get());
    constexpr uint32_t kPasses = 1000;
    for (auto _ : state) {
        uint32_t start = clockReadings.load();
        while (clockReadings.load() - start < 2 * kPasses) std::this_thread::yield();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPasses);
}
BENCHMARK(BM_FrameLoopPass)->ArgName("status")->Arg(0)->Arg(7)->UseRealTime()->Unit(benchmark::kMillisecond);

// The host's side of handing over a display list while the loop runs unpaced
// and copies each new list.
void BM_SetDisplayListWhileDrawing(benchmark::State &state)
{
    Session session(false);
    if (!session.ok) return state.SkipWithError("no output window");
    KELVOR_GFX_SetStatus(7);
    auto list = std::make_unique<DisplayList>();
    list->count = 512;
    for (auto _ : state) {
        KELVOR_GFX_SetDisplayList(2, list.get());
        KELVOR_GFX_Update(1, 2, 3, 4, 5);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * sizeof(DisplayList));
}
BENCHMARK(BM_SetDisplayListWhileDrawing)->UseRealTime();

void BM_AddTileToDisplayList(benchmark::State &state)
{
    auto list = std::make_unique<DisplayList>();
    for (auto _ : state) {
        list->count = 0;
        for (int i = 0; i < KELVOR_DISPLAY_LIST_ENTRIES; ++i) KELVOR_GFX_AddTileToDisplayList(i, i, i, list.get(), -1);
        benchmark::DoNotOptimize(list->count);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * KELVOR_DISPLAY_LIST_ENTRIES);
}
BENCHMARK(BM_AddTileToDisplayList);

}  // namespace

BENCHMARK_MAIN();
