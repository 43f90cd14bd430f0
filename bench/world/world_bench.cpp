// ClipMove, HitScan, CanSee and NearTag on a 4 x 4 grid of rooms (16 sectors)
// and on a 32 x 32 grid (1,024 sectors, 8,192 walls, 4,096 sprites). Both grids
// are built alike: rooms 1024 units wide, each with a pillar (8 walls) and 4
// blocking sprites, all rooms linked to their neighbours. The mover stands in
// room (1, 1) of either map, so every query sees the same neighbourhood; only
// the size of the map differs.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

#include "map_builder.h"
#include "world/world.h"

namespace {

constexpr int32_t kRoom = 1024;

std::unique_ptr<MapData> Grid(int32_t side)
{
    kelvor::gamedata::MapBuilder b;
    for (int32_t row = 0; row < side; ++row) {
        for (int32_t col = 0; col < side; ++col) {
            int32_t x0 = col * kRoom, y0 = row * kRoom;
            b.AddRoom(x0, y0, x0 + kRoom, y0 + kRoom, 0, 1000);
            b.AddInnerLoop({{x0 + 448, y0 + 448}, {x0 + 448, y0 + 576}, {x0 + 576, y0 + 576}, {x0 + 576, y0 + 448}});
        }
    }
    b.LinkSharedWalls();
    for (int32_t s = 0; s < side * side; ++s) {
        int32_t x0 = (s % side) * kRoom, y0 = (s / side) * kRoom;
        for (int32_t k = 0; k < 4; ++k) {
            int32_t i = b.AddSprite(x0 + 200 + 600 * (k & 1), y0 + 200 + 600 * (k >> 1), 1000, static_cast<int16_t>(s));
            b.Sprite(i).flags = 1;
            b.Sprite(i).clipDistance = 8;
            b.Sprite(i).lowTag = static_cast<int16_t>(k == 0 ? 1 : 0);
        }
    }
    return b.Build();
}

void TileDimensions(uint32_t, uint16_t *width, uint16_t *height)
{
    *width = 32;
    *height = 32;
}

void Attach(MapData *map)
{
    static const auto sine = [] {
        std::array<int16_t, 2048> t{};
        for (int i = 0; i < 2048; ++i)
            t[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::sin(i * M_PI / 1024.0) * 16384.0));
        return t;
    }();
    kelvor::engine::world::SetSineTable(sine.data());
    kelvor::engine::world::SetTileDimensionSource(TileDimensions);
    kelvor::engine::world::AttachMap(map);
    kelvor::engine::world::BuildSpriteSectorLists();
}

MapData *Map(int64_t side)
{
    static std::unique_ptr<MapData> small = Grid(4);
    static std::unique_ptr<MapData> large = Grid(32);
    return side == 4 ? small.get() : large.get();
}

// Room (1, 1) spans 1024..2048 in x and y; its pillar is 1472..1600.
constexpr int32_t kX = 1100, kY = 1500;

int16_t MoverSector(int64_t side) { return static_cast<int16_t>(side + 1); }

// Runs `query(sector)` from the mover's sector on the map of the benchmark's
// size, and reports the calls a second.
template <typename Query>
void MeasureQuery(benchmark::State &state, Query query)
{
    Attach(Map(state.range(0)));
    const int16_t sector = MoverSector(state.range(0));
    for (auto _ : state) query(sector);
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ClipMove(benchmark::State &state)
{
    MeasureQuery(state, [](int16_t start) {
        int32_t x = kX, y = kY, z = 15000;
        int16_t sector = start;
        int32_t hit = KELVOR_ANIMATE_ClipMove(&x, &y, &z, &sector, 96 << 14, 40 << 14, 128, 1024, 1024, 0x10001);
        benchmark::DoNotOptimize(hit);
        benchmark::DoNotOptimize(x);
    });
}

void BM_HitScan(benchmark::State &state)
{
    MeasureQuery(state, [](int16_t sector) {
        int16_t hs, hw, hp;
        int32_t hx, hy, hz = 0;
        // Slanted down: the floor is met about 1,100 units away, in the next room.
        KELVOR_ANIMATE_HitScan(kX, kY, 15000, sector, 1024, 256, 1024, &hs, &hw, &hp, &hx, &hy, &hz, 1);
        benchmark::DoNotOptimize(hs);
        benchmark::DoNotOptimize(hx);
    });
}

void BM_CanSee(benchmark::State &state)
{
    MeasureQuery(state, [](int16_t sector) {
        const int16_t target = static_cast<int16_t>(sector + 1);  // room (2, 1)
        int32_t seen = KELVOR_ANIMATE_CanSee(kX, kY, 500, sector, 2600, 1100, 500, target);
        benchmark::DoNotOptimize(seen);
    });
}

void BM_NearTag(benchmark::State &state)
{
    MeasureQuery(state, [](int16_t sector) {
        int16_t ts, tw, tp;
        int32_t td;
        KELVOR_ANIMATE_NearTag(kX, kY, 15000, sector, 0, &ts, &tw, &tp, &td, 1024, 3);
        benchmark::DoNotOptimize(tp);
        benchmark::DoNotOptimize(td);
    });
}

}  // namespace

BENCHMARK(BM_ClipMove)->Arg(4)->Arg(32);
BENCHMARK(BM_HitScan)->Arg(4)->Arg(32);
BENCHMARK(BM_CanSee)->Arg(4)->Arg(32);
BENCHMARK(BM_NearTag)->Arg(4)->Arg(32);

BENCHMARK_MAIN();
