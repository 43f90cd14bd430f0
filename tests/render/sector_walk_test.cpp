// The walk through the openings of two-sided walls on small hand-made maps,
// and the view's directions taken from the drawing's matrices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drawing_source.h"
#include "map_builder.h"
#include "sector_walk.h"

namespace {

using kelvor::prism::SectorWalk;
using kelvor::prism::WalkOutcome;
using kelvor::prism::WalkView;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

// Heights by the engine's rule; nothing else is asked of the source.
class Source : public kelvor::prism::DrawingSource {
public:
    void CopyMap(MapData &) override {}
    int32_t CurrentSector() override { return -1; }
    void GetTileData(int32_t, TileInfo &) override {}
    void GetPalette(uint8_t *) override {}
    int32_t ViewDistanceLimit() override { return limit; }
    int32_t limit = 0;
};

// Sectors of the map below.
enum : int32_t { kRoom = 0, kUpperDoor, kLowerDoor, kMiddleRoom, kFarDoor, kFarRoom, kClosedRoom };

// Rooms 512 high seen from above (y grows downward):
//
//   kRoom 0..1024 | two doorways | kMiddleRoom 1088..2112 | doorway | kFarRoom 2176..3200
//   kClosedRoom below kRoom, 64 apart, with no way in.
//
// From (300, 500) the far doorway (y 900 to 1000) lies in line with the lower
// doorway (y 600 to 800) only, so the far room is seen through that one.
std::unique_ptr<MapData> Rooms()
{
    kelvor::gamedata::MapBuilder b;
    b.AddSector({{0, 0}, {1024, 0}, {1024, 200}, {1024, 400}, {1024, 600}, {1024, 800}, {1024, 1024}, {0, 1024}},
                -512, 0);
    b.AddRoom(1024, 200, 1088, 400, -448, 0);
    b.AddRoom(1024, 600, 1088, 800, -512, 16);
    b.AddSector({{1088, 0}, {2112, 0}, {2112, 900}, {2112, 1000}, {2112, 1024}, {1088, 1024}, {1088, 800},
                 {1088, 600}, {1088, 400}, {1088, 200}},
                -512, 0);
    b.AddRoom(2112, 900, 2176, 1000, -512, 0);
    b.AddSector({{2176, 0}, {3200, 0}, {3200, 1024}, {2176, 1024}, {2176, 1000}, {2176, 900}}, -512, 0);
    b.AddRoom(0, 1088, 1024, 2112, -512, 0);
    b.LinkSharedWalls();
    return b.Build();
}

WalkView Looking(double forwardDegrees, double halfRangeDegrees, int32_t x = 300, int32_t y = 500, int32_t z = -256)
{
    WalkView v;
    v.x = x, v.y = y, v.z = z;
    v.forward = forwardDegrees * kDegree;
    v.left = -halfRangeDegrees * kDegree;
    v.right = halfRangeDegrees * kDegree;
    v.fullCircle = false;
    v.nearRadius = 60;
    return v;
}

// The view with its near pyramid in place of the ball all round: a level
// view's near face 48 ahead, 26 to either side, 20 up and down.
WalkView WithNearPyramid(WalkView v)
{
    const double c = std::cos(v.forward), s = std::sin(v.forward);
    const double face[4][2] = {{48, -26}, {48, 26}, {48, 26}, {48, -26}};
    v.nearCorners = 5;
    v.nearPlan[0][0] = v.nearPlan[0][1] = 0;
    for (int i = 0; i < 4; ++i) {
        v.nearPlan[i + 1][0] = c * face[i][0] - s * face[i][1];
        v.nearPlan[i + 1][1] = s * face[i][0] + c * face[i][1];
    }
    v.nearLow = -20, v.nearHigh = 20;
    return v;
}

WalkView AllAround()
{
    WalkView v = Looking(0, 0);
    v.fullCircle = true;
    return v;
}

// The wall of `sector` that starts at (x, y).
int32_t WallAt(const MapData &m, int32_t sector, int32_t x, int32_t y)
{
    const SectorRecord &s = m.sectors[sector];
    for (int32_t w = s.firstWall; w < s.firstWall + s.wallCount; ++w)
        if (m.walls[w].x == x && m.walls[w].y == y) return w;
    return -1;
}

struct Case {
    const char *name;
    WalkView view;
    std::function<void(MapData &, Source &)> change;  // after the map is prepared, as a host would
    WalkOutcome outcome;
    std::set<int32_t> reached;  // when decided: exactly these
    bool byTheHost = false;     // the change comes after the map was prepared
    int32_t prepared = kClosedRoom + 1;  // sectors with surfaces
};

TEST(SectorWalk, ReachesWhatTheOpeningsLetThrough)
{
    auto none = [](MapData &, Source &) {};
    const std::set<int32_t> throughBoth = {kRoom, kUpperDoor, kLowerDoor, kMiddleRoom, kFarDoor, kFarRoom};
    const std::vector<Case> cases = {
        {"through both doorways, and the far room through the lower one", Looking(0, 40), none,
         WalkOutcome::kDecided, throughBoth},
        {"only the upper doorway in view: the far room is not reached", Looking(-15, 6), none,
         WalkOutcome::kDecided, {kRoom, kUpperDoor, kMiddleRoom}},
        {"facing away from the doorways", Looking(180, 40), none, WalkOutcome::kDecided, {kRoom}},
        {"a narrow view between the doorways", Looking(0, 5), none, WalkOutcome::kDecided, {kRoom}},
        {"all around: the closed room stays out", AllAround(), none, WalkOutcome::kDecided, throughBoth},
        {"from the middle room, back through the doorways", Looking(180, 40, 1600, 500), none,
         WalkOutcome::kDecided, {kRoom, kUpperDoor, kLowerDoor, kMiddleRoom}},
        {"from the middle room, a doorway behind whose wall crosses the line behind the viewer",
         Looking(0, 40, 1600, 700), none, WalkOutcome::kDecided, {kMiddleRoom, kFarDoor, kFarRoom}},
        {"viewer outside every sector", Looking(0, 40, -500, 500), none, WalkOutcome::kViewerOutside, {}},
        {"viewer in the gap between two rooms", Looking(0, 40, 1056, 100), none, WalkOutcome::kViewerOutside, {}},
        {"viewer near a wall", Looking(0, 40, 40, 500), none, WalkOutcome::kTooClose, {}},
        {"viewer near the floor", Looking(0, 40, 300, 500, -30), none, WalkOutcome::kTooClose, {}},
        {"viewer near the ceiling", Looking(0, 40, 300, 500, -480), none, WalkOutcome::kTooClose, {}},
        {"viewer where a sloped floor rises within the near radius", Looking(0, 40, 300, 500, -195),
         [](MapData &m, Source &) {
             m.sectors[kRoom].floorFlags |= KELVOR_SECTOR_SLOPED;
             m.sectors[kRoom].floorSlope = -1024;
         },
         WalkOutcome::kTooClose, {}},
        {"a wall behind the viewer, nearer than the near radius but out of the near pyramid",
         WithNearPyramid(Looking(0, 40, 40, 500)), none, WalkOutcome::kDecided, throughBoth},
        {"a wall ahead reaching into the near pyramid", WithNearPyramid(Looking(0, 40, 990, 100)), none,
         WalkOutcome::kTooClose, {}},
        {"a wall beside the viewer reaching into the near pyramid", WithNearPyramid(Looking(0, 40, 500, 20)), none,
         WalkOutcome::kTooClose, {}},
        {"the floor below the near pyramid, nearer than the near radius",
         WithNearPyramid(Looking(0, 40, 300, 500, -40)), none, WalkOutcome::kDecided, throughBoth},
        {"the floor reaching into the near pyramid", WithNearPyramid(Looking(0, 40, 300, 500, -15)), none,
         WalkOutcome::kTooClose, {}},
        {"viewer in a sky sector", Looking(0, 40), [](MapData &m, Source &) { m.sectors[kRoom].ceilingFlags |= 1; },
         WalkOutcome::kSky, {}},
        {"a sky sector reached", Looking(0, 40), [](MapData &m, Source &) { m.sectors[kFarRoom].floorFlags |= 1; },
         WalkOutcome::kSky, {}},
        {"a sky sector out of reach", Looking(180, 40),
         [](MapData &m, Source &) { m.sectors[kFarRoom].floorFlags |= 1; }, WalkOutcome::kDecided, {kRoom}},
        {"viewer in two sectors at once", Looking(0, 40),
         [](MapData &m, Source &) {
             const SectorRecord &s = m.sectors[kClosedRoom];
             for (int32_t w = s.firstWall; w < s.firstWall + s.wallCount; ++w) m.walls[w].y -= 1088;
         },
         WalkOutcome::kViewerInMany, {}},
        {"a link that does not lead back", Looking(0, 40),
         [](MapData &m, Source &) {
             m.walls[WallAt(m, kFarDoor, 2176, 900)].nextWall = static_cast<int16_t>(m.sectors[kFarRoom].firstWall);
         },
         WalkOutcome::kDamagedLink, {}},
        {"a link into a wall of another sector", Looking(0, 40),
         [](MapData &m, Source &) {
             m.walls[WallAt(m, kFarDoor, 2176, 900)].nextWall = static_cast<int16_t>(m.sectors[kClosedRoom].firstWall);
         },
         WalkOutcome::kDamagedLink, {}},
        {"a sector moved since it was prepared", Looking(0, 40),
         [](MapData &m, Source &) { m.sectors[kMiddleRoom].floorZ += 16; }, WalkOutcome::kReshaped, {}, true},
        {"a wall moved since it was prepared", Looking(0, 40),
         [](MapData &m, Source &) { m.walls[WallAt(m, kFarRoom, 3200, 0)].x += 100; }, WalkOutcome::kReshaped, {},
         true},
        {"a sector changed out of reach", Looking(180, 40),
         [](MapData &m, Source &) { m.sectors[kMiddleRoom].floorZ += 16; }, WalkOutcome::kDecided, {kRoom}, true},
        {"a sector beyond the viewing distance", Looking(0, 40), [](MapData &, Source &s) { s.limit = 1500; },
         WalkOutcome::kNotDrawn, {}},
        {"a sector without surfaces", Looking(0, 40), none, WalkOutcome::kNotDrawn, {}, false, kFarRoom},
        {"a sector without surfaces out of reach", Looking(180, 40), none, WalkOutcome::kDecided, {kRoom}, false,
         kFarRoom},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MapData> map = Rooms();
        Source source;
        SectorWalk walk;
        if (!c.byTheHost) c.change(*map, source);
        walk.Prepare(*map);
        if (c.byTheHost) c.change(*map, source);
        EXPECT_EQ(walk.Run(*map, c.prepared, c.view, source), c.outcome == WalkOutcome::kDecided);
        EXPECT_EQ(kelvor::prism::WalkOutcomeName(walk.Outcome()),
                  std::string(kelvor::prism::WalkOutcomeName(c.outcome)));
        if (c.outcome != WalkOutcome::kDecided) {
            EXPECT_FALSE(walk.LeftOut(kClosedRoom));
            continue;
        }
        for (int32_t s = 0; s < c.prepared; ++s) {
            EXPECT_EQ(walk.Reached(s), c.reached.count(s) == 1) << "sector " << s;
            EXPECT_EQ(walk.LeftOut(s), c.reached.count(s) == 0) << "sector " << s;
        }
    }
}

// A wall loop the drawing cannot close is found when the walk reaches it, not
// before: the map is prepared with it.
TEST(SectorWalk, OpenWallLoopIsFoundWhenReached)
{
    std::unique_ptr<MapData> map = Rooms();
    const SectorRecord &far = map->sectors[kFarRoom];
    map->walls[far.firstWall + far.wallCount - 1].nextPoint = static_cast<int16_t>(far.firstWall + 1);
    Source source;
    SectorWalk walk;
    walk.Prepare(*map);
    EXPECT_FALSE(walk.Run(*map, map->sectorCount, Looking(0, 40), source));
    EXPECT_EQ(walk.Outcome(), WalkOutcome::kOpenLoop);
    EXPECT_TRUE(walk.Run(*map, map->sectorCount, Looking(180, 40), source));
}

// Between a flat doorway and a sloped room the steps (drawn with flat
// heights) close the opening only where the room's floor does not rise above
// the doorway's: otherwise a ray could pass under the room's floor.
TEST(SectorWalk, SlopedFloorBeyondAnOpening)
{
    for (const int16_t slope : {int16_t{512}, int16_t{-512}}) {
        SCOPED_TRACE(slope);
        std::unique_ptr<MapData> map = Rooms();
        SectorRecord &middle = map->sectors[kMiddleRoom];
        middle.floorFlags |= KELVOR_SECTOR_SLOPED;
        middle.floorSlope = slope;
        Source source;
        SectorWalk walk;
        walk.Prepare(*map);
        // Heights grow downward: a floor above the doorway's (0) at the
        // doorway leaves a gap under the step.
        const bool rises = source.FloorHeight(*map, kMiddleRoom, 1088, 300) < 0;
        EXPECT_NE(source.FloorHeight(*map, kMiddleRoom, 1088, 300), 0);
        EXPECT_EQ(walk.Run(*map, map->sectorCount, Looking(-15, 6), source), !rises);
        EXPECT_EQ(walk.Outcome(), rises ? WalkOutcome::kStepGap : WalkOutcome::kDecided);
    }
}

// Which directions pass a wall, in degrees relative to forward.
TEST(SectorWalk, DirectionsThroughAWall)
{
    using kelvor::prism::Directions;
    struct Row {
        const char *name;
        Directions range;
        double a1, a2;
        bool passes;
        Directions expected;  // before widening
    };
    const Directions all{0, 0, true};
    const double nan = std::nan("");
    const std::vector<Row> rows = {
        {"a wall across the view", {-30, 30}, 10, -10, true, {-10, 10}},
        {"a wall beside the view", {-30, 30}, 40, 60, false, {}},
        {"a wall over one side of the view", {-30, 30}, 20, 60, true, {20, 30}},
        {"a wall across the seam behind the viewer", {-30, 30}, 150, -150, false, {}},
        {"a wall across the seam reaching round into the view", {-30, 30}, 170, -20, true, {-30, -20}},
        {"a wall across the seam reaching round on both sides", {-100, 100}, 95, -95, true, {-100, 100}},
        {"all directions, a wall", all, -10, 10, true, {-10, 10}},
        {"all directions, a wall across the seam", all, 150, -150, true, all},
        {"all directions, a wall whose widening passes the seam", all, 179.99, 170, true, all},
        {"a wall with an end at the viewer", {-30, 30}, nan, 10, true, {-30, 30}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Directions range = row.range;
        range.low *= kDegree, range.high *= kDegree;
        Directions pass;
        ASSERT_EQ(kelvor::prism::DirectionsThrough(range, row.a1 * kDegree, row.a2 * kDegree, pass), row.passes);
        if (!row.passes) continue;
        ASSERT_EQ(pass.all, row.expected.all);
        if (pass.all) continue;
        // Widened by less than a fifth of a degree, never narrowed.
        EXPECT_LE(pass.low, row.expected.low * kDegree);
        EXPECT_GT(pass.low, (row.expected.low - 0.2) * kDegree);
        EXPECT_GE(pass.high, row.expected.high * kDegree);
        EXPECT_LT(pass.high, (row.expected.high + 0.2) * kDegree);
    }
}

// ---- The view from the drawing's matrices -------------------------------------

using Matrix = std::array<double, 16>;  // column by column

Matrix Multiply(const Matrix &a, const Matrix &b)
{
    Matrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
    return m;
}

Matrix Perspective(double fovY, double aspect, double zNear, double zFar)
{
    const double f = 1 / std::tan(fovY * kDegree / 2);
    Matrix m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1;
    m[14] = 2 * zFar * zNear / (zNear - zFar);
    return m;
}

Matrix Rotation(double degrees, int axis)
{
    const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    Matrix m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int i = axis == 0 ? 1 : 0, j = axis == 2 ? 1 : 2;  // the plane turned
    const double turn = axis == 1 ? -s : s;  // about y the turn runs from z to x
    m[i * 4 + i] = c, m[j * 4 + j] = c;
    m[i * 4 + j] = turn, m[j * 4 + i] = -turn;
    return m;
}

// Projection times model-view as the drawing sets them for a view at 640 by
// 480 with the given pitch and heading (degrees).
Matrix ViewMatrix(double pitch, double heading)
{
    Matrix scale{0.0625, 0, 0, 0, 0, 0.0625, 0, 0, 0, 0, 0.07, 0, 0, 0, 0, 1};
    return Multiply(Perspective(45, 640.0 / 480.0, 3, 2000),
                    Multiply(Rotation(pitch, 0), Multiply(Rotation(-heading, 1), scale)));
}

TEST(SectorWalk, ViewFromTheMatrices)
{
    WalkView view;
    // Level, heading 0: the eye looks along -z, which is map -y.
    ASSERT_TRUE(kelvor::prism::WalkViewFromClipSpace(ViewMatrix(0, 0).data(), view));
    EXPECT_FALSE(view.fullCircle);
    EXPECT_NEAR(view.forward, -kPi / 2, 1e-9);
    EXPECT_NEAR(view.left, -view.right, 1e-9);
    EXPECT_GT(view.right, 25 * kDegree);
    EXPECT_LT(view.right, 40 * kDegree);
    EXPECT_GT(view.nearRadius, 50);
    EXPECT_LT(view.nearRadius, 70);
    // The near pyramid: the eye and the near face ahead (map -y), as high
    // above the eye as below, all within the near radius.
    ASSERT_EQ(view.nearCorners, 5);
    EXPECT_NEAR(view.nearLow, -view.nearHigh, 1e-6);
    EXPECT_GT(view.nearHigh, 5);
    for (int i = 1; i < 5; ++i) {
        EXPECT_LT(view.nearPlan[i][1], -30) << i;
        EXPECT_LE(std::hypot(view.nearPlan[i][0], view.nearPlan[i][1]), view.nearRadius) << i;
    }

    // Turned a quarter: map -x.
    ASSERT_TRUE(kelvor::prism::WalkViewFromClipSpace(ViewMatrix(20, 90).data(), view));
    EXPECT_FALSE(view.fullCircle);
    EXPECT_NEAR(std::fabs(view.forward), kPi, 1e-9);

    // Looking steeply down: the view's sides reach all around.
    ASSERT_TRUE(kelvor::prism::WalkViewFromClipSpace(ViewMatrix(85, 30).data(), view));
    EXPECT_TRUE(view.fullCircle);

    // Not a perspective from the origin: an orthographic view, and a
    // perspective moved away from the viewer.
    Matrix ortho{1.0 / 320, 0, 0, 0, 0, 1.0 / 240, 0, 0, 0, 0, -0.001, 0, 0, 0, 0, 1};
    EXPECT_FALSE(kelvor::prism::WalkViewFromClipSpace(ortho.data(), view));
    Matrix moved = ViewMatrix(0, 0);
    const Matrix shift{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    moved = Multiply(moved, shift);
    EXPECT_FALSE(kelvor::prism::WalkViewFromClipSpace(moved.data(), view));
}

}  // namespace
