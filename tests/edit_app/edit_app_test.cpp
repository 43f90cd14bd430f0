// kelvor-edit's window pieces that need no window: scripted input, the plan
// camera, the 3D camera's rays with surface picking, the conversion of the
// editor's map for prism's drawing, and reading fields by name.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "camera_walk.h"
#include "edit_map.h"
#include "input_script.h"
#include "plan_view.h"
#include "surface_pick.h"
#include "view3d.h"

namespace {

using kelvor::edit::Kind;
using kelvor::platform::Key;
using namespace kelvor::tools;

TEST(InputScript, ParsesEachCommandIntoFrameSteps)
{
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ParseInputScript("# comment\n\nclick 10 20 right\nkey ctrl+shift+Z\nkey pagedown\nkey f5\n"
                                 "drag 1 2 3 4\nhold shift\nwheel -2\nwait 3\nscreenshot a.png\nquit\n",
                                 "s", &steps, &error))
        << error;
    // click: move, wait, down, up.
    ASSERT_EQ(steps.size(), 4u + 1 + 1 + 1 + 6 + 1 + 1 + 1 + 1 + 1);
    EXPECT_EQ(steps[0].kind, ScriptStep::kMove);
    EXPECT_EQ(steps[0].x, 10);
    EXPECT_EQ(steps[2].kind, ScriptStep::kButton);
    EXPECT_EQ(steps[2].button, 3);
    EXPECT_TRUE(steps[2].down);
    EXPECT_FALSE(steps[3].down);
    EXPECT_EQ(steps[4].chord.key, Key::kCharacter);
    EXPECT_EQ(steps[4].chord.character, 'z');
    EXPECT_TRUE(steps[4].chord.ctrl && steps[4].chord.shift && !steps[4].chord.alt);
    EXPECT_EQ(steps[5].chord.key, Key::kPageDown);
    EXPECT_EQ(steps[6].chord.key, Key::kF5);
    // drag: move, wait, down, move, wait, up (left button).
    EXPECT_EQ(steps[7 + 3].x, 3);
    EXPECT_EQ(steps[7 + 5].button, 1);
    EXPECT_FALSE(steps[7 + 5].down);
    EXPECT_TRUE(steps[13].chord.shift);
    EXPECT_EQ(steps[14].count, -2);
    EXPECT_EQ(steps[15].count, 3);
    EXPECT_EQ(steps[16].file, "a.png");
    EXPECT_EQ(steps[17].kind, ScriptStep::kQuit);

    // type: a key a character, upper case with Shift, a space as "space".
    steps.clear();
    ASSERT_TRUE(ParseInputScript("type aB /\n", "s", &steps, &error)) << error;
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1].chord.character, 'b');
    EXPECT_TRUE(steps[1].chord.shift && !steps[0].chord.shift);
    EXPECT_EQ(steps[2].chord.character, ' ');
    EXPECT_EQ(steps[3].chord.character, '/');
}

TEST(InputScript, NamesTheLineOfTheFirstFault)
{
    const struct {
        const char *text;
        int line;  // counted with the blank and comment lines
        const char *fault;
    } cases[] = {
        {"wait 1\nclick 10\n", 2, "expected click X Y"},
        {"key ctrl+nosuchkey\n", 1, "unknown key 'ctrl+nosuchkey'"},
        {"click 1 2 thumb\n", 1, "unknown button 'thumb'"},
        {"wait -1\n", 1, "expected wait N"},
        {"hold meta\n", 1, "unknown modifier 'meta'"},
        {"wait 1\n\n# a comment\nfly 1 2\n", 4, "unknown command 'fly'"},
        {"move 1 2x\n", 1, "expected move X Y"},
        {"type a\tb\n", 1, "cannot type '\t'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, "s", &steps, &error));
        EXPECT_EQ(error, "s:" + std::to_string(c.line) + ": " + c.fault);
    }
}

TEST(PlanCamera, ZoomKeepsThePointUnderThePointerAndGridLinesStayApart)
{
    PlanCamera camera;
    camera.centerX = 100;
    camera.centerY = -50;
    camera.scale = 0.5;
    double x = 0, y = 0, sx = 0, sy = 0;
    camera.ToMap(200, 100, &x, &y);
    camera.ZoomAt(200, 100, 3);
    camera.ToScreen(x, y, &sx, &sy);
    EXPECT_NEAR(sx, 200, 1e-9);
    EXPECT_NEAR(sy, 100, 1e-9);

    const struct {
        int32_t step;
        double scale;
        int32_t visible;
    } cases[] = {{64, 0.25, 64}, {64, 0.0625, 128}, {1, 1.0 / 1024, 8192}, {256, 16, 256}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(VisibleGridStep(c.step, c.scale, 8), c.visible);
    }
}

// Two rooms side by side, x -1024..0 and 0..1024, y -1024..1024; the east one
// has its floor 64 map z units higher. Default heights: ceiling -1024, floor 0
// (map z units).
std::unique_ptr<kelvor::edit::Editor> TwoRooms()
{
    auto editor = std::make_unique<kelvor::edit::Editor>();
    int32_t west = -1, east = -1;
    EXPECT_TRUE(editor->DrawSector({{-1024, -1024}, {0, -1024}, {0, 1024}, {-1024, 1024}}, kelvor::edit::DrawMode::Auto, &west));
    EXPECT_TRUE(editor->DrawSector({{0, -1024}, {1024, -1024}, {1024, 1024}, {0, 1024}}, kelvor::edit::DrawMode::Auto, &east));
    EXPECT_TRUE(editor->SetField({{Kind::Sector, east}}, "floorZ", -64 * 16));
    return editor;
}

// Level floors and ceilings at the sectors' heights, in map z units.
HeightFunction FlatHeights(const kelvor::edit::Map &map)
{
    return [&map](int32_t sector, bool ceiling, double, double) {
        return (ceiling ? map.sectors[sector].ceilingZ : map.sectors[sector].floorZ) / 16.0;
    };
}

TEST(SurfacePick, TheRayThroughAPixelMeetsWhatTheViewShows)
{
    const auto editor = TwoRooms();
    const auto &map = editor->map();
    const int32_t east = kelvor::edit::SectorAt(map, {512, 0});
    const int32_t west = kelvor::edit::SectorAt(map, {-512, 0});
    ASSERT_GE(east, 0);
    const HeightFunction height = FlatHeights(map);
    auto tileSize = [](int32_t, int32_t *w, int32_t *h) { *w = *h = 0; };

    // Angle 0 looks along +x, 512 along +y; positive pitch looks down.
    const struct {
        const char *name;
        Camera3D camera;  // x, y, z, angle, pitch
        double px, py;    // pixel of a 640 x 480 view
        Surface surface;
        int32_t sector;  // where the ray was, for the expected index below
    } cases[] = {
        {"level, west to east: the lower step of the shared wall", {-512, 0, -20, 0, 0}, 320, 240, Surface::LowerStep, west},
        {"level, high up: through the opening onto the far east wall", {-512, 0, -500, 0, 0}, 320, 240, Surface::Wall, east},
        {"straight down", {-512, 0, -500, 0, 89}, 320, 240, Surface::Floor, west},
        {"straight up", {-512, 0, -500, 0, -89}, 320, 240, Surface::Ceiling, west},
        {"west wall behind", {-512, 0, -500, 1024, 0}, 320, 240, Surface::Wall, west},
        {"looking up at the far wall's top", {-512, 0, -500, 0, 0}, 320, 0, Surface::Ceiling, -2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SurfaceHit hit = PickSurface(map, ViewRay(c.camera, 640, 480, c.px, c.py), height, tileSize);
        EXPECT_EQ(hit.surface, c.surface);
        if (c.sector >= -1) {
            EXPECT_EQ(hit.sector, c.sector);
        }
        if (c.surface == Surface::Floor || c.surface == Surface::Ceiling) {
            EXPECT_EQ(hit.index, hit.sector);
        }
    }
}

TEST(SurfacePick, ASlopedFloorIsMetWhereItRisesToTheRay)
{
    const auto editor = TwoRooms();
    const auto &map = editor->map();
    const int32_t west = kelvor::edit::SectorAt(map, {-512, 0});
    // The west floor rises eastwards by 1 z unit per 10 map units from its
    // west wall (x -1024): at x -704 it is at -32.
    auto height = [&](int32_t sector, bool ceiling, double x, double) {
        if (ceiling) return map.sectors[sector].ceilingZ / 16.0;
        return sector == west ? -(x + 1024) / 10 : map.sectors[sector].floorZ / 16.0;
    };
    auto tileSize = [](int32_t, int32_t *w, int32_t *h) { *w = *h = 0; };
    Camera3D camera;
    camera.x = -960;
    camera.z = -32;
    const Ray ray = ViewRay(camera, 640, 480, 320, 240);
    const SurfaceHit hit = PickSurface(map, ray, height, tileSize);
    EXPECT_EQ(hit.surface, Surface::Floor);
    EXPECT_EQ(hit.index, west);
    EXPECT_NEAR(ray.x + ray.dx * hit.t, -704, 0.5);
}

TEST(SurfacePick, SpritesAreMetWhereTheDrawingPutsThem)
{
    auto editor = TwoRooms();
    // A facing sprite 256 units ahead of a camera at (-768, 0) looking east,
    // a wall sprite turned across that line further on, and a flat one on
    // the floor below: tiles 32 x 32, repeats 8 (half width 32, height 64).
    auto add = [&](int32_t x, uint16_t flags, int16_t angle) {
        SpriteRecord sprite{};
        sprite.x = x;
        sprite.sector = -1;
        sprite.tile = 1;
        sprite.repeatX = sprite.repeatY = 8;
        sprite.flags = flags;
        sprite.angle = angle;
        int32_t created = -1;
        EXPECT_TRUE(editor->AddSprite(sprite, &created));
        return created;
    };
    const int32_t facing = add(-512, 0, 0);
    const int32_t wall = add(-256, 0x10, 0);
    const auto &map = editor->map();
    const HeightFunction height = FlatHeights(map);
    auto tileSize = [](int32_t, int32_t *w, int32_t *h) { *w = *h = 32; };
    // The east room's floor is 64 above the west one's: a ray at z -32 that
    // passes both sprites meets the lower step of the shared wall.
    const struct {
        const char *name;
        Camera3D camera;  // x, y, z, angle, looking level
        Surface surface;
        int32_t index;
    } cases[] = {
        {"the facing sprite ahead", {-768, 0, -32, 0}, Surface::Sprite, facing},
        {"off its middle, within its half width", {-768, 20, -32, 0}, Surface::Sprite, facing},
        {"past it: the wall sprite", {-400, 20, -32, 0}, Surface::Sprite, wall},
        {"above both", {-768, 0, -100, 0}, Surface::Wall, -1},
        {"beside both", {-768, 100, -32, 0}, Surface::LowerStep, -1},
        {"looking away", {-768, 0, -32, 1024}, Surface::Wall, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SurfaceHit hit = PickSurface(map, ViewRay(c.camera, 640, 480, 320, 240), height, tileSize);
        EXPECT_EQ(hit.surface, c.surface);
        if (c.index >= 0) {
            EXPECT_EQ(hit.index, c.index);
        }
    }
}

TEST(SurfacePick, TheCentreRayFollowsTheHeading)
{
    const struct {
        double angle, pitch;
        double dx, dy, dz;
    } cases[] = {{0, 0, 1, 0, 0}, {512, 0, 0, 1, 0}, {1024, 0, -1, 0, 0}, {1536, 0, 0, -1, 0}, {0, 90, 0, 0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        Camera3D camera;
        camera.angle = c.angle;
        camera.pitch = c.pitch;
        const Ray ray = ViewRay(camera, 640, 480, 320, 240);
        const double length = std::sqrt(ray.dx * ray.dx + ray.dy * ray.dy + ray.dz * ray.dz);
        EXPECT_NEAR(ray.dx / length, c.dx, 1e-9);
        EXPECT_NEAR(ray.dy / length, c.dy, 1e-9);
        EXPECT_NEAR(ray.dz / length, c.dz, 1e-9);
        // Moving forward goes the way the level view looks, whatever the pitch.
        if (c.pitch == 0) {
            camera.Move(10, 0, 0);
            EXPECT_NEAR(camera.x, 10 * c.dx, 1e-9);
            EXPECT_NEAR(camera.y, 10 * c.dy, 1e-9);
        }
    }
}

// The camera walks as the game's player: through openings onto floors at
// most 64 map z units higher, stopped 128 units before walls that block,
// its eye 512 above the floor under it; outside the map it moves freely.
TEST(CameraWalk, StopsAtWallsThatBlockAndFollowsTheFloor)
{
    const struct {
        const char *name;
        int32_t eastFloor;   // map z units (the west floor is 0)
        bool blocking;       // the shared wall flagged as blocking (both sides)
        double startX, dx;   // the walk: 40 steps of dx along y = 0
        double endX;         // where it ends (within 2 units)
        double eye;          // its eye's height then
    } cases[] = {
        {"up a step into the east room, to its far wall", -64, false, -512, 64, 1024 - 128, -64 - 512},
        {"a step too high", -65, false, -512, 64, -128, -512},
        {"the opening flagged as blocking", 0, true, -512, 64, -128, -512},
        {"down from the east room to the west wall", -64, false, 512, -64, -1024 + 128, -512},
        {"outside the map: free", 0, false, 1500, 64, 1500 + 40 * 64, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto editor = TwoRooms();
        const int32_t east = kelvor::edit::SectorAt(editor->map(), {512, 0});
        ASSERT_TRUE(editor->SetField({{Kind::Sector, east}}, "floorZ", c.eastFloor * 16));
        if (c.blocking) {
            std::vector<kelvor::edit::Ref> shared;
            for (int32_t w = 0; w < static_cast<int32_t>(editor->map().walls.size()); ++w)
                if (editor->map().walls[w].nextWall >= 0) shared.push_back({Kind::Wall, w});
            ASSERT_EQ(shared.size(), 2u);
            ASSERT_TRUE(editor->SetField(shared, "flags", KELVOR_WALL_BLOCKING));
        }
        CameraWalk walk;
        walk.Update(editor->map(), 1);
        Camera3D camera;
        camera.x = c.startX;
        for (int i = 0; i < 40; ++i) walk.Walk(&camera, c.dx, 0);
        EXPECT_NEAR(camera.x, c.endX, 2);
        EXPECT_NEAR(camera.y, 0, 1e-9);
        EXPECT_DOUBLE_EQ(camera.z, c.eye);
    }
}

TEST(ToMapData, HeightsShiftRightByFourAndTablesStopAtTheCapacities)
{
    kelvor::edit::Map map;
    map.startZ = -17;
    map.sectors.resize(KELVOR_MAX_SECTORS + 5);
    map.sectors[0].ceilingZ = -1;
    map.sectors[0].floorZ = 31;
    map.sprites.resize(1);
    map.sprites[0].z = -16;
    auto data = std::make_unique<MapData>();
    ToMapData(map, data.get());
    EXPECT_EQ(data->startZ, -2);
    EXPECT_EQ(data->sectors[0].ceilingZ, -1);
    EXPECT_EQ(data->sectors[0].floorZ, 1);
    EXPECT_EQ(data->sprites[0].z, -1);
    EXPECT_EQ(data->sectorCount, KELVOR_MAX_SECTORS);
    EXPECT_EQ(data->spriteCount, 1);
}

TEST(GetField, ReadsEveryWidthWithItsSign)
{
    kelvor::edit::Map map;
    map.sectors.resize(1);
    map.walls.resize(1);
    map.sprites.resize(1);
    map.sectors[0].floorShade = -5;
    map.sectors[0].floorPalette = 200;
    map.sectors[0].ceilingZ = -123456;
    map.walls[0].flags = 0xFFFF;
    map.walls[0].nextWall = -1;
    map.sprites[0].offsetX = -128;
    const struct {
        Kind kind;
        const char *field;
        int64_t value;
    } cases[] = {
        {Kind::Sector, "floorShade", -5},  {Kind::Sector, "floorPalette", 200}, {Kind::Sector, "ceilingZ", -123456},
        {Kind::Wall, "flags", 0xFFFF},     {Kind::Point, "nextWall", -1},       {Kind::Sprite, "offsetX", -128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        int64_t value = 0;
        EXPECT_TRUE(kelvor::edit::GetField(map, {c.kind, 0}, c.field, &value));
        EXPECT_EQ(value, c.value);
    }
    int64_t value = 0;
    EXPECT_FALSE(kelvor::edit::GetField(map, {Kind::Sector, 1}, "floorZ", &value)) << "no such sector";
    EXPECT_FALSE(kelvor::edit::GetField(map, {Kind::Sector, 0}, "nextPoint", &value)) << "a wall's field";
    EXPECT_FALSE(kelvor::edit::GetField(map, {Kind::None, 0}, "x", &value));
}

}  // namespace
