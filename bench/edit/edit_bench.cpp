// The editing library on a capacity map (1,024 sectors, 8,192 walls, 4,096
// sprites; one room is taken out first where an operation adds records, since
// a full table refuses them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

#include "edit_fixtures.h"

using namespace kelvor::edit;

namespace {

// Room (i, j) of the 32 x 32 grid is sector 32 j + i with walls 8 s to 8 s + 7,
// starting at its north-west corner and running clockwise, a point in the
// middle of each side.
constexpr int32_t kMiddle = 16 * 32 + 16;
// Sector 528 = 16 x 32 + 16 is room (16, 16), so its walls start at 528 x 8 = 4224 at the
// north-west corner; kFirstWall + 1 is the north side's middle and kFirstWall + 4 the south-east
// corner.
constexpr int32_t kFirstWall = kMiddle * 8;

// The capacity map with its last room (the south-east corner) taken out.
Map WithOneRoomFree()
{
    Editor e(kelvor::test::CapacityEditMap());
    // Sector 1023 = 31 x 32 + 31 is room (31, 31), the south-east corner of the grid.
    e.DeleteSectors({1023});
    return e.map();
}

// Each iteration times one edit, then undoes it with the clock paused, so every timed edit starts
// from the map given and adding edits always find the freed room still free.
void Measure(benchmark::State &state, const Map &map, const std::function<Result(Editor &)> &edit)
{
    Editor e(map);
    for (auto _ : state) {
        Result r = edit(e);
        state.PauseTiming();
        // A refused edit ends the run with the editor's own message instead of timing later calls
        // against a map the edit never changed.
        if (!r.ok) {
            state.SkipWithError(r.message.c_str());
            break;
        }
        // Without this undo the next edit would act on an already changed map, and an adding edit
        // would find the table full from the second iteration on.
        e.Undo();
        state.ResumeTiming();
    }
}

// The freed room (31, 31), from 31 x 1024 = 31744 to 32 x 1024 = 32768: its corners and side
// middles, clockwise from the north-west as in the map's own rooms, so the new sector borders the
// rooms to its north and west.
const std::vector<Point> kFreeRoom = {{31744, 31744}, {32256, 31744}, {32768, 31744}, {32768, 32256},
                                      {32768, 32768}, {32256, 32768}, {31744, 32768}, {31744, 32256}};

void BM_EditDrawSectorBesideTwoRooms(benchmark::State &state)
{
    Measure(state, WithOneRoomFree(), [](Editor &e) { return e.DrawSector(kFreeRoom); });
}
BENCHMARK(BM_EditDrawSectorBesideTwoRooms)->Unit(benchmark::kMicrosecond);

void BM_EditDrawPillar(benchmark::State &state)
{
    Measure(state, WithOneRoomFree(), [](Editor &e) {
        // A 200-unit square inside room (16, 16), which spans 16384 to 17408, well away from its
        // walls.
        return e.DrawSector({{16600, 16600}, {16800, 16600}, {16800, 16800}, {16600, 16800}});
    });
}
BENCHMARK(BM_EditDrawPillar)->Unit(benchmark::kMicrosecond);

void BM_EditSplitSector(benchmark::State &state)
{
    // From wall 4224 (the north-west corner) to wall 4228 (the south-east corner) of room (16,
    // 16).
    Measure(state, WithOneRoomFree(), [](Editor &e) { return e.SplitSector(kMiddle, kFirstWall, kFirstWall + 4); });
}
BENCHMARK(BM_EditSplitSector)->Unit(benchmark::kMicrosecond);

void BM_EditJoinSectors(benchmark::State &state)
{
    // Room (16, 16) and its east neighbour (17, 16); no record is added, so the full map is used.
    Measure(state, kelvor::test::CapacityEditMap(), [](Editor &e) { return e.JoinSectors(kMiddle, kMiddle + 1); });
}
BENCHMARK(BM_EditJoinSectors)->Unit(benchmark::kMicrosecond);

void BM_EditMovePointOfFourRooms(benchmark::State &state)
{
    // The north-west corner of room (16, 16) lies at (16384, 16384), the point where rooms (15,
    // 15), (16, 15), (15, 16) and (16, 16) meet; it moves by (100, 60).
    Measure(state, kelvor::test::CapacityEditMap(), [](Editor &e) { return e.MovePoint(kFirstWall, {16384 + 100, 16384 + 60}); });
}
BENCHMARK(BM_EditMovePointOfFourRooms)->Unit(benchmark::kMicrosecond);

void BM_EditInsertPointOnTwoSidedWall(benchmark::State &state)
{
    // Wall 4225 runs from the north side's middle (16896) to the north-east corner (17408), so
    // 17152 is its midpoint; the room to the north, (16, 15), lies on the wall's other side.
    Measure(state, WithOneRoomFree(), [](Editor &e) { return e.InsertPoint(kFirstWall + 1, {17152, 16384}); });
}
BENCHMARK(BM_EditInsertPointOnTwoSidedWall)->Unit(benchmark::kMicrosecond);

void BM_EditDeletePointOfTwoRooms(benchmark::State &state)
{
    // The north side's middle of room (16, 16), a point that room (16, 15) has too.
    Measure(state, kelvor::test::CapacityEditMap(), [](Editor &e) { return e.DeletePoint(kFirstWall + 1); });
}
BENCHMARK(BM_EditDeletePointOfTwoRooms)->Unit(benchmark::kMicrosecond);

void BM_EditDeleteSector(benchmark::State &state)
{
    Measure(state, kelvor::test::CapacityEditMap(), [](Editor &e) { return e.DeleteSectors({kMiddle}); });
}
BENCHMARK(BM_EditDeleteSector)->Unit(benchmark::kMicrosecond);

void BM_EditPasteRoom(benchmark::State &state)
{
    Map map = WithOneRoomFree();
    // The clipboard holds room (0, 0) and is made once outside the timing; it is pasted at the
    // freed room's north-west corner.
    kelvor::edit::Clipboard clip = Editor(map).Copy({0});
    Measure(state, map, [&clip](Editor &e) { return e.Paste(clip, {31744, 31744}); });
}
BENCHMARK(BM_EditPasteRoom)->Unit(benchmark::kMicrosecond);

void BM_EditSetFieldOn16Sectors(benchmark::State &state)
{
    std::vector<Ref> selection;
    // Sectors 528 to 543: rooms (16, 16) to (31, 16), the east half of row 16.
    for (int32_t s = 0; s < 16; ++s) selection.push_back(Ref{Kind::Sector, kMiddle + s});
    Measure(state, kelvor::test::CapacityEditMap(), [&selection](Editor &e) { return e.SetField(selection, "floorZ", -4096); });
}
BENCHMARK(BM_EditSetFieldOn16Sectors)->Unit(benchmark::kMicrosecond);

void BM_EditAdjustFloorsOf16Sectors(benchmark::State &state)
{
    std::vector<Ref> selection;
    for (int32_t s = 0; s < 16; ++s) selection.push_back(Ref{Kind::Sector, kMiddle + s});
    // The surface list is worked out once, before the timing.
    const std::vector<SurfaceRef> floors = SurfacesOf(selection, false);
    Measure(state, kelvor::test::CapacityEditMap(),
            [&floors](Editor &e) { return e.AdjustSurfaces(floors, Property::Height, -1024); });
}
BENCHMARK(BM_EditAdjustFloorsOf16Sectors)->Unit(benchmark::kMicrosecond);

void BM_EditSplitAlongDrawnLine(benchmark::State &state)
{
    // The middle room's north-west corner to its south-east corner, as drawn
    // in the plan view: the sector is found from the line.
    const Map map = WithOneRoomFree();
    // The north-west and south-east corners of room (16, 16), taken from the map Measure is given;
    // the lambda reads them by reference while that map still lives.
    const WallRecord &a = map.walls[kFirstWall], &b = map.walls[kFirstWall + 4];
    Measure(state, map, [&](Editor &e) { return e.SplitAlong({{a.x, a.y}, {b.x, b.y}}); });
}
BENCHMARK(BM_EditSplitAlongDrawnLine)->Unit(benchmark::kMicrosecond);

void BM_EditAlignWallsOfARoom(benchmark::State &state)
{
    Map map = kelvor::test::CapacityEditMap();
    map.walls[kFirstWall].panX = 3;  // so that every wall after it changes
    std::vector<int32_t> walls;
    for (int32_t w = 0; w < 8; ++w) walls.push_back(kFirstWall + w);
    Measure(state, map, [&walls](Editor &e) { return e.AlignWalls(walls); });
}
BENCHMARK(BM_EditAlignWallsOfARoom)->Unit(benchmark::kMicrosecond);

void BM_EditAddSprite(benchmark::State &state)
{
    SpriteRecord s{};
    // (16500, 16500) lies inside room (16, 16).
    s.x = 16500, s.y = 16500, s.sector = -1;
    Measure(state, WithOneRoomFree(), [&s](Editor &e) { return e.AddSprite(s); });
}
BENCHMARK(BM_EditAddSprite)->Unit(benchmark::kMicrosecond);

void BM_EditUndoRedo(benchmark::State &state)
{
    Editor e(kelvor::test::CapacityEditMap());
    // One move is made first, so the history has a step; each iteration then undoes and redoes it,
    // and the map swaps between the same two states.
    e.MovePoint(kFirstWall, {16384 + 100, 16384 + 60});
    for (auto _ : state) {
        e.Undo();
        e.Redo();
    }
}
BENCHMARK(BM_EditUndoRedo)->Unit(benchmark::kMicrosecond);

void BM_EditPick(benchmark::State &state)
{
    Map map = kelvor::test::CapacityEditMap();
    // (16700, 16390) is six units south of room (16, 16)'s north wall at y = 16384.
    for (auto _ : state) benchmark::DoNotOptimize(kelvor::edit::Pick(map, {16700, 16390}, 64));
}
BENCHMARK(BM_EditPick)->Unit(benchmark::kMicrosecond);

void BM_CheckWholeMap(benchmark::State &state)
{
    Map map = kelvor::test::CapacityEditMap();
    for (auto _ : state) {
        std::vector<kelvor::tools::Problem> problems = kelvor::tools::CheckMap(kelvor::edit::ViewOf(map));
        // The capacity map is expected to have no problems; any problem found marks the run as
        // failed.
        if (!problems.empty()) state.SkipWithError("the capacity map has problems");
    }
}
BENCHMARK(BM_CheckWholeMap)->Unit(benchmark::kMillisecond);

// The process id in the name keeps runs going at the same time from writing to the same file.
std::string TempPath(const char *name) { return "/tmp/kelvor_edit_bench_" + std::to_string(::getpid()) + "_" + name; }

void BM_OpenMap(benchmark::State &state)
{
    const std::string path = TempPath("open.map");
    std::string error;
    // The file is written once, before the timing; each iteration reads it into a fresh Map.
    kelvor::edit::SaveMap(path, kelvor::test::CapacityEditMap(), &error);
    for (auto _ : state) {
        Map map;
        std::vector<kelvor::tools::Problem> problems;
        if (!kelvor::edit::OpenMap(path, &map, &problems, &error)) state.SkipWithError(error.c_str());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_OpenMap)->Unit(benchmark::kMillisecond);

void BM_SaveMap(benchmark::State &state)
{
    const std::string path = TempPath("save.map");
    Map map = kelvor::test::CapacityEditMap();
    std::string error;
    for (auto _ : state)
        if (!kelvor::edit::SaveMap(path, map, &error)) state.SkipWithError(error.c_str());
    std::remove(path.c_str());
}
BENCHMARK(BM_SaveMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
