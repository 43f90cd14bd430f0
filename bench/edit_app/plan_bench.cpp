// kelvor-edit's plan view at full map capacity (1,024 sectors, 8,192 walls,
// 4,096 sprites), the whole map in a 1280 x 720 window: a redraw while map
// and view stay as they are (the pointer moves, the highlight changes: the
// kept picture and the highlights), one while panning (the whole map drawn
// from its kept shapes every frame), and one after an edit (shapes rebuilt:
// tessellation). Each reports the whole process's CPU time per frame
// (process_cpu_ms: the drawing thread and the rasteriser's threads) beside
// the drawing thread's own. Without a display it draws off screen
// (SDL_VIDEODRIVER=offscreen).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "edit_fixtures.h"
#include "plan_view.h"
#include "platform/gui_window.h"

namespace {

using kelvor::edit::Map;

struct Fixture {
    kelvor::platform::GuiWindow window;
    Map map = kelvor::test::CapacityEditMap();
    kelvor::tools::PlanView view;
    kelvor::tools::PlanCamera camera;
    kelvor::tools::PlanOverlay overlay;
    bool ready = false;

    Fixture()
    {
        std::string error;
        ready = window.Open("plan bench", 1280, 720, &error);
        if (!ready) std::fprintf(stderr, "plan bench: %s\n", error.c_str());
        int width = 0, height = 0;
        if (ready) window.ClientSize(&width, &height);
        camera.width = width;
        camera.height = height;
        int32_t minX = map.walls[0].x, maxX = minX, minY = map.walls[0].y, maxY = minY;
        for (const WallRecord &w : map.walls) {
            minX = std::min(minX, w.x), maxX = std::max(maxX, w.x);
            minY = std::min(minY, w.y), maxY = std::max(maxY, w.y);
        }
        camera.Fit(minX, minY, maxX, maxY);
        // A hovered sector and a few selected ones, as while editing.
        overlay.hover = {kelvor::edit::Kind::Sector, 500};
        for (int32_t s = 0; s < 8; ++s) overlay.selection.push_back({kelvor::edit::Kind::Sector, s * 3});
    }
};

// CPU time of the whole process (the drawing thread and the rasteriser's
// threads), in milliseconds.
double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Reports the process CPU time per frame beside the benchmark's own CPU
// column (which counts the drawing thread only).
class ProcessCpu {
public:
    explicit ProcessCpu(benchmark::State &state) : state_(state), start_(ProcessCpuMs()) {}
    ~ProcessCpu()
    {
        state_.counters["process_cpu_ms"] =
            benchmark::Counter(ProcessCpuMs() - start_, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State &state_;
    double start_;
};

Fixture &Shared()
{
    static Fixture fixture;
    return fixture;
}

// Draws a frame per iteration, `change` altering the view or the map
// before each; the first frame (shapes made for the map) is not counted.
template <typename Change>
void DrawFrames(benchmark::State &state, Change change)
{
    Fixture &f = Shared();
    if (!f.ready) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    f.view.Draw(f.map, f.camera, 64, f.overlay);
    glFinish();
    ProcessCpu cpu(state);
    for (auto _ : state) {
        change(f);
        f.view.Draw(f.map, f.camera, 64, f.overlay);
        glFinish();
    }
}

// The pointer moves over another sector every frame.
void BM_PlanRedraw(benchmark::State &state)
{
    int32_t hovered = 0;
    DrawFrames(state, [&](Fixture &f) { f.overlay.hover = {kelvor::edit::Kind::Sector, hovered++ % 1024}; });
}
BENCHMARK(BM_PlanRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Panning: the camera moves a pixel every frame, so the whole map is drawn.
void BM_PlanRedrawPanning(benchmark::State &state)
{
    DrawFrames(state, [](Fixture &f) { f.camera.PanPixels(1, 0); });
}
BENCHMARK(BM_PlanRedrawPanning)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlanRedrawAfterEdit(benchmark::State &state)
{
    DrawFrames(state, [](Fixture &f) { f.view.Invalidate(); });
}
BENCHMARK(BM_PlanRedrawAfterEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
