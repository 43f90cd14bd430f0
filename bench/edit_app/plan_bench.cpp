// kelvor-edit's plan view at full map capacity (1,024 sectors, 8,192 walls,
// 4,096 sprites), the whole map in a 1280 x 720 window: a redraw with the
// shapes kept from the last frame (the pointer moves, the highlight changes),
// one while panning, and one after an edit (shapes rebuilt: tessellation).
// Without a display it draws off screen (SDL_VIDEODRIVER=offscreen).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "edit_map.h"
#include "plan_view.h"
#include "platform/gui_window.h"

namespace {

using kelvor::edit::Map;

// 32 x 32 square rooms of 1024 units, 8 walls each (corners and side
// middles), linked to their neighbours; floors at five heights and shades;
// four sprites per room, one of each kind, at four angles.
Map CapacityMap()
{
    constexpr int32_t kSide = 32, kCell = 1024, kWalls = 8;
    Map map;
    map.sectors.resize(kSide * kSide);
    map.walls.resize(kSide * kSide * kWalls);
    for (int32_t j = 0; j < kSide; ++j)
        for (int32_t i = 0; i < kSide; ++i) {
            const int32_t s = j * kSide + i;
            SectorRecord &sector = map.sectors[s];
            sector.firstWall = static_cast<int16_t>(s * kWalls);
            sector.wallCount = kWalls;
            sector.ceilingZ = -16384;
            sector.floorZ = ((i + 2 * j) % 5) * 1024;
            sector.floorShade = static_cast<int8_t>((i * 3 + j) % 20);
            const int32_t x = i * kCell, y = j * kCell, h = kCell / 2;
            const int32_t corners[kWalls][2] = {{x, y},         {x + h, y},         {x + kCell, y}, {x + kCell, y + h},
                                                {x + kCell, y + kCell}, {x + h, y + kCell}, {x, y + kCell}, {x, y + h}};
            const int32_t step[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // neighbour across each side
            for (int32_t k = 0; k < kWalls; ++k) {
                WallRecord &wall = map.walls[s * kWalls + k];
                wall.x = corners[k][0];
                wall.y = corners[k][1];
                wall.nextPoint = static_cast<int16_t>(s * kWalls + (k + 1) % kWalls);
                wall.repeatX = wall.repeatY = 8;
                const int32_t ni = i + step[k / 2][0], nj = j + step[k / 2][1];
                wall.nextWall = wall.nextSector = -1;
                if (ni >= 0 && nj >= 0 && ni < kSide && nj < kSide) {
                    const int32_t n = nj * kSide + ni;
                    wall.nextSector = static_cast<int16_t>(n);
                    wall.nextWall = static_cast<int16_t>(n * kWalls + ((k / 2 + 2) % 4) * 2 + (1 - k % 2));
                }
            }
            for (int32_t k = 0; k < 4; ++k) {
                SpriteRecord sprite{};
                sprite.x = x + kCell / 4 + (k % 2) * h;
                sprite.y = y + kCell / 4 + (k / 2) * h;
                sprite.z = sector.floorZ;
                sprite.flags = static_cast<uint16_t>(k << 4);
                sprite.angle = static_cast<int16_t>(k * 512);
                sprite.sector = static_cast<int16_t>(s);
                map.sprites.push_back(sprite);
            }
        }
    return map;
}

struct Fixture {
    kelvor::platform::GuiWindow window;
    Map map = CapacityMap();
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
        camera.Fit(0, 0, 32 * 1024, 32 * 1024);
        // A hovered sector and a few selected ones, as while editing.
        overlay.hover = {kelvor::edit::Kind::Sector, 500};
        for (int32_t s = 0; s < 8; ++s) overlay.selection.push_back({kelvor::edit::Kind::Sector, s * 3});
    }
};

Fixture &Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_PlanRedraw(benchmark::State &state)
{
    Fixture &f = Shared();
    if (!f.ready) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    f.view.Draw(f.map, f.camera, 64, f.overlay);
    glFinish();
    int32_t hovered = 0;
    for (auto _ : state) {
        f.overlay.hover = {kelvor::edit::Kind::Sector, hovered++ % 1024};
        f.view.Draw(f.map, f.camera, 64, f.overlay);
        glFinish();
    }
}
BENCHMARK(BM_PlanRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Panning: the camera moves a pixel every frame, so the whole map is drawn.
void BM_PlanRedrawPanning(benchmark::State &state)
{
    Fixture &f = Shared();
    if (!f.ready) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    for (auto _ : state) {
        f.camera.PanPixels(1, 0);
        f.view.Draw(f.map, f.camera, 64, f.overlay);
        glFinish();
    }
}
BENCHMARK(BM_PlanRedrawPanning)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlanRedrawAfterEdit(benchmark::State &state)
{
    Fixture &f = Shared();
    if (!f.ready) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    for (auto _ : state) {
        f.view.Invalidate();
        f.view.Draw(f.map, f.camera, 64, f.overlay);
        glFinish();
    }
}
BENCHMARK(BM_PlanRedrawAfterEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
