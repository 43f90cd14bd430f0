// prism's drawing at full map capacity on Mesa's software rasterizer, and
// model loading against a general-purpose model library.
//
// Run with SDL_VIDEODRIVER=offscreen. Every frame ends with glFinish, so the
// rasterizer's work is counted, not just the queuing of commands.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capacity_map.h"
#include "drawing.h"
#include "fake_engine.h"
#include "map_file.h"
#include "model_formats.h"
#include "model_writer.h"
#include "prism.h"

#ifdef RENDER_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

using fake_engine::Engine;
using fake_engine::Map;

constexpr int32_t kGrid = 32;      // 32 x 32 sectors
constexpr int32_t kCell = 1024;    // map units per sector side
constexpr int32_t kWallsPerSector = 8;

// A 32 by 32 grid of square sectors, 8 walls each (corners and side middles),
// two-sided between neighbours with floors and ceilings at varying heights so
// that steps are drawn, one-sided at the edge; 4 facing sprites per sector.
// 1024 sectors, 8192 walls, 4096 sprites: the map's full capacity.
void BuildFullMap()
{
    MapData &m = Map();
    std::memset(&m, 0, sizeof m);
    auto sectorAt = [](int32_t i, int32_t j) { return j * kGrid + i; };
    for (int32_t j = 0; j < kGrid; ++j) {
        for (int32_t i = 0; i < kGrid; ++i) {
            const int32_t s = sectorAt(i, j);
            SectorRecord &sector = m.sectors[s];
            sector.firstWall = static_cast<int16_t>(s * kWallsPerSector);
            sector.wallCount = kWallsPerSector;
            sector.floorZ = 2048 + ((i * 7 + j * 13) % 5) * 128;
            sector.ceilingZ = -2048 - ((i * 11 + j * 5) % 4) * 128;
            sector.floorTile = 2;
            sector.ceilingTile = 3;
            sector.floorShade = static_cast<int8_t>((i + j) % 8);
            const int32_t x0 = (i - kGrid / 2) * kCell, y0 = (j - kGrid / 2) * kCell;
            const int32_t h = kCell / 2;
            // Clockwise: top side left to right, right side, bottom, left.
            const int32_t points[8][2] = {{x0, y0},           {x0 + h, y0},        {x0 + kCell, y0},
                                          {x0 + kCell, y0 + h}, {x0 + kCell, y0 + kCell}, {x0 + h, y0 + kCell},
                                          {x0, y0 + kCell},   {x0, y0 + h}};
            // Neighbour across each wall: walls 0,1 up (j-1), 2,3 right, 4,5 down, 6,7 left.
            const int32_t di[4] = {0, 1, 0, -1}, dj[4] = {-1, 0, 1, 0};
            for (int32_t k = 0; k < kWallsPerSector; ++k) {
                WallRecord &w = m.walls[sector.firstWall + k];
                w.x = points[k][0];
                w.y = points[k][1];
                w.nextPoint = static_cast<int16_t>(sector.firstWall + (k + 1) % kWallsPerSector);
                w.tile = 1;
                w.repeatX = w.repeatY = 8;
                w.shade = static_cast<int8_t>(k);
                const int32_t side = k / 2;
                const int32_t ni = i + di[side], nj = j + dj[side];
                if (ni < 0 || nj < 0 || ni >= kGrid || nj >= kGrid) {
                    w.nextWall = w.nextSector = -1;
                } else {
                    const int32_t n = sectorAt(ni, nj);
                    // The neighbour's matching wall runs the other way: its
                    // side (side + 2) % 4, the other half.
                    const int32_t other = ((side + 2) % 4) * 2 + (1 - k % 2);
                    w.nextSector = static_cast<int16_t>(n);
                    w.nextWall = static_cast<int16_t>(n * kWallsPerSector + other);
                }
            }
            for (int32_t k = 0; k < 4; ++k) {
                SpriteRecord &sp = m.sprites[m.spriteCount++];
                sp.x = x0 + kCell / 4 + (k % 2) * kCell / 2;
                sp.y = y0 + kCell / 4 + (k / 2) * kCell / 2;
                sp.z = sector.floorZ;
                sp.tile = static_cast<int16_t>(5 + k % 2);
                sp.repeatX = sp.repeatY = 32;
                sp.sector = static_cast<int16_t>(s);
            }
        }
    }
    m.sectorCount = kGrid * kGrid;
    m.wallCount = kGrid * kGrid * kWallsPerSector;
}

void SetUpEngine()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    Engine() = fake_engine::State{};
    fake_engine::SetRampPalette(3, 7);
    // Patterned 64 by 64 tiles; sprite tiles with a transparent border.
    for (int32_t tile = 0; tile <= 15; ++tile) {
        const bool sprite = tile == 5 || tile == 6 || tile >= 10;
        fake_engine::SetPatternTile(tile, 64, 64, [&](int x, int y) {
            const bool border = sprite && (x < 8 || x >= 56 || y < 4);
            return border ? 255 : static_cast<uint8_t>((x ^ y) + tile * 16);
        });
    }
    Engine().config = kelvor::prism::RendererConfig{2, 0, 0, 0};  // 640x480, windowed, "Full", no mip-maps
    Engine().screenWidth = 640;
    Engine().screenHeight = 480;
    if (!fake_engine::OpenContext(640, 480)) std::abort();
    BuildFullMap();
    kelvor::prism::PrepareMap();
}

// View from a corner of the grid, looking across it diagonally, so every
// sector and sprite lies in front of the viewer.
void DrawFrame(int32_t angle, bool fromTheMiddle = false)
{
    fake_engine::BeginFrame();
    if (fromTheMiddle)
        kelvor::prism::DrawView(kCell / 2, 0, kCell / 2, 0, angle);
    else
        kelvor::prism::DrawView(-(kGrid / 2) * kCell + 300, 0, (kGrid / 2) * kCell - 300, 0, angle);
    glFinish();
}

// How many sectors the fast drawing drew in the last frame: those the walk
// reached, or all of them where it could not decide.
void CountDrawnSectors(benchmark::State &state)
{
    const kelvor::prism::SectorWalk &walk = kelvor::prism::PassSectorWalk();
    state.counters["drawn"] = walk.Decided() ? static_cast<double>(walk.ReachedSectors().size()) : Map().sectorCount;
}

// Parts of the frame: 0 everything; 1 without sprites; 2 sprites alone (every
// sector's floor and ceiling parallax, which leaves out its surfaces and walls).
void BM_DrawViewFullMap(benchmark::State &state)
{
    SetUpEngine();
    MapData &m = Map();
    const uint16_t sprites = m.spriteCount;
    const int64_t parts = state.range(0);
    if (parts == 1) m.spriteCount = 0;
    if (parts == 2)
        for (int32_t s = 0; s < m.sectorCount; ++s) m.sectors[s].floorFlags = m.sectors[s].ceilingFlags = 1;
    for (auto _ : state) DrawFrame(1792);  // -45 degrees: toward +x, -y
    CountDrawnSectors(state);
    m.spriteCount = sprites;
    for (int32_t s = 0; s < m.sectorCount; ++s) m.sectors[s].floorFlags = m.sectors[s].ceilingFlags = 0;
    state.counters["sectors"] = parts == 2 ? 0 : m.sectorCount;
    state.counters["walls"] = parts == 2 ? 0 : m.wallCount;
    state.counters["sprites"] = parts == 1 ? 0 : sprites;
    state.SetLabel(reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
}
BENCHMARK(BM_DrawViewFullMap)->ArgName("parts")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The frames below come in pairs: the fast drawing (the default) under the
// plain name, the current one (the drawing as it was before the fast one,
// kept behind prism's internal switch) with "CurrentDrawing" added, in the
// same run so that the two stay comparable.
void RunBothWays(benchmark::State &state, bool current, void (*frame)())
{
    kelvor::prism::UseFastDrawing(!current);
    for (auto _ : state) frame();
    if (!current) CountDrawnSectors(state);
    kelvor::prism::UseFastDrawing(true);
}

// The capacity frame of BM_DrawViewFullMap/parts:0 drawn the current way.
void BM_DrawViewFullMapCurrentDrawing(benchmark::State &state)
{
    SetUpEngine();
    RunBothWays(state, true, [] { DrawFrame(1792); });
}
BENCHMARK(BM_DrawViewFullMapCurrentDrawing)->Unit(benchmark::kMillisecond);

// The same map from a sector in the middle of the grid, looking along it:
// every sector is still drawn (all lie within the viewing distance), but half
// of them are behind the viewer.
void BM_DrawViewFullMapFromTheMiddle(benchmark::State &state)
{
    SetUpEngine();
    RunBothWays(state, false, [] { DrawFrame(1536, true); });
}
BENCHMARK(BM_DrawViewFullMapFromTheMiddle)->Unit(benchmark::kMillisecond);

void BM_DrawViewFullMapFromTheMiddleCurrentDrawing(benchmark::State &state)
{
    SetUpEngine();
    RunBothWays(state, true, [] { DrawFrame(1536, true); });
}
BENCHMARK(BM_DrawViewFullMapFromTheMiddleCurrentDrawing)->Unit(benchmark::kMillisecond);

// The capacity frame with the rasterizer's share removed: a 1 by 1 viewport
// keeps every call but draws almost no pixels.
void DrawFrameNoPixels()
{
    glViewport(0, 0, 1, 1);
    DrawFrame(1792);
    glViewport(0, 0, 640, 480);
}

void BM_DrawViewFullMapNoPixels(benchmark::State &state)
{
    SetUpEngine();
    RunBothWays(state, false, DrawFrameNoPixels);
}
BENCHMARK(BM_DrawViewFullMapNoPixels)->Unit(benchmark::kMillisecond);

void BM_DrawViewFullMapNoPixelsCurrentDrawing(benchmark::State &state)
{
    SetUpEngine();
    RunBothWays(state, true, DrawFrameNoPixels);
}
BENCHMARK(BM_DrawViewFullMapNoPixelsCurrentDrawing)->Unit(benchmark::kMillisecond);

// The capacity frame while the host moves the floors of 64 sectors every frame
// (doors and lifts on a busy level), each between its own height and 64 units
// above: the fast drawing makes the wall quads of those sectors and of their
// neighbours again and keeps the rest. Against the frames above, where nothing
// changes, it shows what the remaking costs.
void ChangingFloors(benchmark::State &state, void (*frame)())
{
    SetUpEngine();
    MapData &m = Map();
    const std::vector<SectorRecord> saved(m.sectors, m.sectors + m.sectorCount);
    int32_t step = 0;
    for (auto _ : state) {
        for (int32_t k = 0; k < 64; ++k) {
            const size_t s = static_cast<size_t>((k * 16 + step % 16) % m.sectorCount);
            m.sectors[s].floorZ = m.sectors[s].floorZ == saved[s].floorZ ? saved[s].floorZ - 64 : saved[s].floorZ;
        }
        ++step;
        frame();
    }
    std::copy(saved.begin(), saved.end(), m.sectors);
}

void BM_DrawViewFullMapChangingFloors(benchmark::State &state)
{
    ChangingFloors(state, [] { DrawFrame(1792); });
}
BENCHMARK(BM_DrawViewFullMapChangingFloors)->Unit(benchmark::kMillisecond);

void BM_DrawViewFullMapChangingFloorsNoPixels(benchmark::State &state) { ChangingFloors(state, DrawFrameNoPixels); }
BENCHMARK(BM_DrawViewFullMapChangingFloorsNoPixels)->Unit(benchmark::kMillisecond);

// Frames of another map (heights in file units) from one view, drawn one way
// or the other; the capacity map comes back afterwards.
struct FileView {
    int32_t x, z, y, pitch, angle;
};

// The map file into the live map, prepared; returns the map it replaced.
std::unique_ptr<MapData> PutMapFile(const kelvor::gamedata::MapFile &f)
{
    MapData &m = Map();
    auto saved = std::make_unique<MapData>(m);
    std::memset(&m, 0, sizeof m);
    m.sectorCount = static_cast<uint16_t>(f.sectors.size());
    m.wallCount = static_cast<uint16_t>(f.walls.size());
    m.spriteCount = static_cast<uint16_t>(f.sprites.size());
    std::copy(f.sectors.begin(), f.sectors.end(), m.sectors);
    std::copy(f.walls.begin(), f.walls.end(), m.walls);
    std::copy(f.sprites.begin(), f.sprites.end(), m.sprites);
    for (int32_t i = 0; i < m.sectorCount; ++i) m.sectors[i].ceilingZ /= 16, m.sectors[i].floorZ /= 16;
    for (int32_t i = 0; i < m.spriteCount; ++i) m.sprites[i].z /= 16;
    kelvor::prism::PrepareMap();
    return saved;
}

void PutBack(const MapData &saved)
{
    Map() = saved;
    kelvor::prism::PrepareMap();
}

void DrawMapFile(benchmark::State &state, bool current, const kelvor::gamedata::MapFile &f, const FileView &view)
{
    const auto saved = PutMapFile(f);
    static FileView v;
    v = view;
    RunBothWays(state, current, [] {
        fake_engine::BeginFrame();
        kelvor::prism::DrawView(v.x, v.z, v.y, v.pitch, v.angle);
        glFinish();
    });
    PutBack(*saved);
}

// The sample game's levels from their start, with the benchmark's patterned
// tiles in place of the game's art (the same numbers of tiles and draws).
void DrawSampleGame(benchmark::State &state, bool current)
{
    SetUpEngine();
    const char *path = state.range(0) == 1 ? TARVIK_LEVEL1 : TARVIK_LEVEL2;
    kelvor::tools::MapFileRecords file;
    std::string error;
    if (!kelvor::tools::ReadMapFile(path, &file, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const kelvor::gamedata::MapFile &f = file.records;
    DrawMapFile(state, current, f, {f.startX, f.startZ / 16 - 512, f.startY, 0, f.startAngle});
}

void BM_DrawViewSampleGame(benchmark::State &state) { DrawSampleGame(state, false); }
BENCHMARK(BM_DrawViewSampleGame)->ArgName("level")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DrawViewSampleGameCurrentDrawing(benchmark::State &state) { DrawSampleGame(state, true); }
BENCHMARK(BM_DrawViewSampleGameCurrentDrawing)->ArgName("level")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A map of the same capacities made of rooms behind solid walls, joined by
// doorways (400 rooms with a pillar each, 624 doorways: 1,024 sectors, 8,192
// walls, 4,096 sprites), seen from the first room of a row whose doorways all
// line up, looking along the row: 20 rooms and 19 doorways can be seen, the
// walls hide the rest.
FileView RoomsView()
{
    const kelvor::gamedata::RoomsLayout layout;
    return {200, -300, 10 * (layout.room + layout.gap) + layout.room / 2, 0, 0};
}

void DrawRooms(benchmark::State &state, bool current)
{
    SetUpEngine();
    static const kelvor::gamedata::MapFile rooms = kelvor::gamedata::CapacityRoomsMap();
    DrawMapFile(state, current, rooms, RoomsView());
}

void BM_DrawViewFullMapRooms(benchmark::State &state) { DrawRooms(state, false); }
BENCHMARK(BM_DrawViewFullMapRooms)->Unit(benchmark::kMillisecond);

void BM_DrawViewFullMapRoomsCurrentDrawing(benchmark::State &state) { DrawRooms(state, true); }
BENCHMARK(BM_DrawViewFullMapRoomsCurrentDrawing)->Unit(benchmark::kMillisecond);

// The walk alone, as the fast drawing runs it each frame: on the open
// capacity grid from its corner (it reaches every sector in view) and along
// the row of rooms.
void BM_SectorWalk(benchmark::State &state)
{
    SetUpEngine();
    const bool rooms = state.range(0) == 1;
    const auto saved = rooms ? PutMapFile(kelvor::gamedata::CapacityRoomsMap()) : nullptr;
    const MapData &m = Map();
    const FileView from = rooms ? RoomsView() : FileView{-(kGrid / 2) * kCell + 300, 0, (kGrid / 2) * kCell - 300, 0, 1792};
    // The matrices as a frame leaves them.
    fake_engine::BeginFrame();
    kelvor::prism::DrawView(from.x, from.z, from.y, from.pitch, from.angle);
    kelvor::prism::ClipSpace clip;
    clip.Load();
    kelvor::prism::WalkView view;
    if (!kelvor::prism::WalkViewFromClipSpace(clip.m, view)) state.SkipWithError("no view");
    view.x = from.x, view.y = from.y, view.z = from.z;
    kelvor::prism::SectorWalk walk;
    walk.Prepare(m);
    for (auto _ : state) benchmark::DoNotOptimize(walk.Run(m, m.sectorCount, view, kelvor::prism::Source()));
    state.counters["reached"] = walk.Decided() ? static_cast<double>(walk.ReachedSectors().size()) : -1;
    state.counters["visits"] = static_cast<double>(walk.Steps());
    if (saved) PutBack(*saved);
}
BENCHMARK(BM_SectorWalk)->ArgName("rooms")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PrepareFullMap(benchmark::State &state)
{
    SetUpEngine();
    for (auto _ : state) {
        kelvor::prism::PrepareMap();
        glFinish();
    }
}
BENCHMARK(BM_PrepareFullMap)->Unit(benchmark::kMillisecond);

// ---- Model loading ------------------------------------------------------------

// An MD3 of one surface filling its 65,536-byte store (1,500 vertices, 3,000
// triangles) and an MD2 at the format's capacity of 2,048 vertices and 4,096
// triangles with 10 frames.
std::vector<uint8_t> LargeMd3()
{
    kelvor::gamedata::Md3SurfaceData surface;
    for (int i = 0; i < 1500; ++i) {
        surface.vertices.push_back({static_cast<int16_t>(i % 50 * 64), static_cast<int16_t>(i / 50 * 64),
                                    static_cast<int16_t>((i * 37) % 512)});
        surface.texCoords.push_back({(i % 50) / 50.0f, (i / 50) / 30.0f});
    }
    for (int t = 0; t < 3000; ++t) surface.triangles.push_back({t % 1500, (t + 1) % 1500, (t + 51) % 1500});
    kelvor::gamedata::Md3Data desc;
    desc.frameCount = 1;
    desc.surfaces = {surface};
    return kelvor::gamedata::WriteMd3(desc);
}

std::vector<uint8_t> LargeMd2()
{
    kelvor::gamedata::Md2Data desc;
    desc.skinWidth = desc.skinHeight = 256;
    for (int i = 0; i < 2048; ++i) {
        desc.vertices.push_back({static_cast<uint8_t>(i % 64 * 4), static_cast<uint8_t>(i / 64 * 8),
                                 static_cast<uint8_t>((i * 37) % 256)});
        desc.texCoords.push_back({static_cast<int16_t>(i % 64 * 4), static_cast<int16_t>(i / 64 * 8)});
    }
    for (int t = 0; t < 4096; ++t)
        desc.triangles.push_back({{static_cast<uint16_t>(t % 2048), static_cast<uint16_t>((t + 1) % 2048),
                                   static_cast<uint16_t>((t + 65) % 2048)},
                                  {static_cast<int16_t>(t % 2048), static_cast<int16_t>((t + 1) % 2048),
                                   static_cast<int16_t>((t + 65) % 2048)}});
    desc.frameCount = 10;
    return kelvor::gamedata::WriteMd2(desc);
}

const std::vector<uint8_t> &ModelBytes(bool md3)
{
    static const std::vector<uint8_t> md3Bytes = LargeMd3();
    static const std::vector<uint8_t> md2Bytes = LargeMd2();
    return md3 ? md3Bytes : md2Bytes;
}

// Parses the MD3 or MD2 file of ModelBytes with `parse`.
template <typename Model>
void ParseModel(benchmark::State &state, bool md3,
                bool (*parse)(const uint8_t *, size_t, Model &, std::string &))
{
    const auto &bytes = ModelBytes(md3);
    for (auto _ : state) {
        Model model;
        std::string error;
        if (!parse(bytes.data(), bytes.size(), model, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(model);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_ParseMd3(benchmark::State &state) { ParseModel(state, true, kelvor::prism::ParseMd3); }
BENCHMARK(BM_ParseMd3)->Unit(benchmark::kMicrosecond);

void BM_ParseMd2(benchmark::State &state) { ParseModel(state, false, kelvor::prism::ParseMd2); }
BENCHMARK(BM_ParseMd2)->Unit(benchmark::kMicrosecond);

// The whole SetMeshForTile: file read, checks, display list compiled.
void BM_SetMeshForTile(benchmark::State &state)
{
    SetUpEngine();
    const bool md3 = state.range(0) != 0;
    const std::string path = std::filesystem::temp_directory_path() / (md3 ? "render_bench.md3" : "render_bench.md2");
    const auto &bytes = ModelBytes(md3);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    for (auto _ : state) {
        kelvor::prism::SetMeshForTile(100, path.c_str(), 1.0f);
        glFinish();
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SetMeshForTile)->ArgName("md3")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

#ifdef RENDER_BENCH_ASSIMP
void AssimpRead(benchmark::State &state, bool md3)
{
    const auto &bytes = ModelBytes(md3);
    Assimp::Importer importer;
    for (auto _ : state) {
        const aiScene *scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, md3 ? "md3" : "md2");
        if (!scene) state.SkipWithError(importer.GetErrorString());
        benchmark::DoNotOptimize(scene);
        importer.FreeScene();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_AssimpMd3(benchmark::State &state) { AssimpRead(state, true); }
void BM_AssimpMd2(benchmark::State &state) { AssimpRead(state, false); }
BENCHMARK(BM_AssimpMd3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssimpMd2)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
