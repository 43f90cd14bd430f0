// Real frames drawn by prism's drawing modules through Mesa's software
// rasterizer in an offscreen window, with test-built tiles, palette, map and
// models, read back and checked at chosen pixels.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "drawing.h"
#include "fake_engine.h"
#include "frame_colours.h"
#include "model_writer.h"
#include "prism.h"
#include "reference_pictures.h"
#include "test_support.h"

namespace {

using fake_engine::Engine;
using fake_engine::Map;
using fake_engine::PixelAt;
using namespace render_test;

// Tile numbers.
enum : int16_t { tWall = 1, tFloor = 2, tCeiling = 3, tSky = 4, tSpriteA = 5, tSpriteB = 6, tPanel = 7,
                 tHalfClear = 8, tClear = 9, tModel = 20 };

class Frames : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine() = fake_engine::State{};
        for (size_t i = 0; i < std::size(kColours); ++i) std::memcpy(&Engine().palette[i * 3], kColours[i], 3);
        for (int16_t tile : {tWall, tFloor, tCeiling, tSky, tSpriteA, tSpriteB, tPanel})
            fake_engine::SetSolidTile(tile, tile == tPanel ? 16 : 64, tile == tPanel ? 16 : 64,
                                      static_cast<uint8_t>(tile));
        fake_engine::SetSolidTile(tClear, 64, 64, 255);
        // Left half of the columns transparent, right half sprite A.
        fake_engine::SetSolidTile(tHalfClear, 64, 64, kSpriteA);
        std::fill_n(Engine().tiles[tHalfClear].pixels.begin(), 32 * 64, 255);
        std::memset(&Map(), 0, sizeof(MapData));
        ASSERT_TRUE(fake_engine::OpenContext(320, 240)) << "no OpenGL context";
    }
    void TearDown() override { fake_engine::CloseContext(); }

    // A sector from wall loops (each a list of points); walls one-sided.
    int32_t AddSector(const std::vector<std::vector<std::pair<int32_t, int32_t>>> &loops, int32_t ceilingZ,
                      int32_t floorZ)
    {
        MapData &m = Map();
        const int32_t s = m.sectorCount++;
        SectorRecord &sector = m.sectors[s];
        sector.firstWall = static_cast<int16_t>(m.wallCount);
        sector.ceilingZ = ceilingZ;
        sector.floorZ = floorZ;
        sector.ceilingTile = tCeiling;
        sector.floorTile = tFloor;
        for (const auto &loop : loops) {
            const int32_t first = m.wallCount;
            for (size_t i = 0; i < loop.size(); ++i) {
                WallRecord &w = m.walls[m.wallCount];
                w.x = loop[i].first;
                w.y = loop[i].second;
                w.nextPoint = static_cast<int16_t>(i + 1 < loop.size() ? m.wallCount + 1 : first);
                w.nextWall = w.nextSector = -1;
                w.tile = tWall;
                w.repeatX = w.repeatY = 8;
                ++m.wallCount;
            }
        }
        sector.wallCount = static_cast<int16_t>(m.wallCount - sector.firstWall);
        return s;
    }

    static std::vector<std::pair<int32_t, int32_t>> Square(int32_t half)
    {
        return {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    }

    SpriteRecord &AddSprite(int32_t x, int32_t y, int32_t z, int16_t tile, uint16_t flags = 0)
    {
        return AppendSprite(Map(), x, y, z, tile, flags);
    }

    // One frame of the 3D view from the middle of the room, looking toward -y
    // (angle 1536, which the engine turns into 0 degrees).
    void Frame(int32_t pitch = 0, int32_t x = 0, int32_t y = 0)
    {
        fake_engine::BeginFrame();
        kelvor::prism::DrawView(x, 0, y, pitch, kAhead);
    }
};

TEST_F(Frames, WallAheadShowsItsTileTimesItsShade)
{
    AddSector({Square(2000)}, -1000, 1000);
    kelvor::prism::PrepareMap();
    struct Case {
        int8_t shade;
        uint8_t palette;
        Rgb expected;
    };
    const Rgb full = Colour(kWall);
    const Case cases[] = {
        {0, 0, full},
        {14, 0, Colour(kWall, 0.5f)},
        {28, 0, {0, 0, 0}},
        {40, 0, {0, 0, 0}},
        {-10, 0, full},  // brighter than 1 is limited to 1
        {0, 21, {full[0], 0, 0}},
        {0, 2, {full[0], 0, 0}},
        {0, 23, {full[0], full[1], 0}},
        {14, 21, {full[0] / 2, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("shade " + std::to_string(c.shade) + ", palette " + std::to_string(c.palette));
        // Shade and palette are read each frame: no new SetMap needed.
        for (int w = 0; w < 4; ++w) {
            Map().walls[w].shade = c.shade;
            Map().walls[w].palette = c.palette;
        }
        Frame();
        EXPECT_TRUE(Near(PixelAt(160, 120), c.expected)) << "shade " << int(c.shade) << " palette " << int(c.palette);
    }
}

TEST_F(Frames, CloseViewingDistanceLeavesOutFarSectors)
{
    // A small room ahead whose nearest wall points are 9,999 or 10,000 units
    // away (the integer part of the distance); the viewer stands outside it.
    struct Case {
        int32_t viewDistance;
        int32_t nearY;
        bool drawn;
    };
    const Case cases[] = {{2, 9999, true}, {2, 10000, false}, {0, 10000, true}, {1, 19999, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE("view distance " + std::to_string(c.viewDistance) + ", wall at " + std::to_string(c.nearY));
        std::memset(&Map(), 0, sizeof(MapData));
        AddSector({{{-100, -c.nearY - 400}, {100, -c.nearY - 400}, {100, -c.nearY}, {-100, -c.nearY}}}, -6000, 6000);
        Engine().config.viewDistance = c.viewDistance;
        kelvor::prism::PrepareMap();
        Frame();
        EXPECT_TRUE(Near(PixelAt(160, 120), c.drawn ? Colour(kWall) : Rgb{0, 0, 0}))
            << "distance index " << c.viewDistance << " at " << c.nearY;
    }
}

TEST_F(Frames, DamagedMapsDrawWithoutHarm)
{
    // Maps of random bytes: counts past the capacities, wall ranges and links
    // outside the map, tile numbers outside the art. Preparing and drawing
    // them must stay within the records (the sanitizer build checks it).
    for (uint32_t seed : {1u, 77u, 4242u}) {
        uint32_t state = seed;
        auto *bytes = reinterpret_cast<uint8_t *>(&Map());
        for (size_t i = 0; i < sizeof(MapData); ++i) {
            state = state * 1664525u + 1013904223u;
            bytes[i] = static_cast<uint8_t>(state >> 24);
        }
        // Also a sector whose walls are in range but whose loop leads away.
        Map().sectors[0].firstWall = 10;
        Map().sectors[0].wallCount = 3;
        for (int w = 10; w < 13; ++w) Map().walls[w].nextPoint = static_cast<int16_t>(500 + w);
        Map().walls[512].nextPoint = -7;
        kelvor::prism::PrepareMap();
        Map().spriteCount = 64;  // random sprites are screen-sized: keep the frame short
        Frame();
        Frame(45, 123456, -98765);
    }
}

TEST_F(Frames, FloorTileRepeatsEvery16TimesItsSize)
{
    // A 64 by 64 floor tile, left half one colour and right half another,
    // repeats every 1,024 map units from the room's least x. Looking straight
    // down, the middle of the screen is at the viewer's x.
    fake_engine::SetSolidTile(tFloor, 64, 64, kFloor);
    std::fill(Engine().tiles[tFloor].pixels.begin() + 32 * 64, Engine().tiles[tFloor].pixels.end(), kSpriteB);
    AddSector({Square(2000)}, -1000, 1000);
    kelvor::prism::PrepareMap();
    // Near the halves' border, so that counting from 0 instead of the least
    // x (48 units off a repetition) would give the other colour.
    const std::pair<int32_t, uint8_t> cases[] = {
        {-2000 + 500, kFloor}, {-2000 + 560, kSpriteB}, {-2000 + 1024 + 500, kFloor}, {-2000 + 1024 + 1000, kSpriteB}};
    for (const auto &[x, colour] : cases) {
        SCOPED_TRACE("x " + std::to_string(x));
        Frame(90, x, 0);
        EXPECT_TRUE(Near(PixelAt(160, 120), Colour(colour))) << "x " << x;
    }
}

TEST_F(Frames, PillarLoopCutsAHoleInTheFloor)
{
    // Looking straight down at the middle of a room, with and without an
    // inner loop there. The pillar's walls lead to a sector of the same
    // heights with nothing to draw, so only the hole can show.
    for (bool pillar : {false, true}) {
        std::memset(&Map(), 0, sizeof(MapData));
        if (pillar) {
            const int32_t room = AddSector({Square(2000), Square(200)}, -1000, 1000);
            const int32_t inside = AddSector({Square(200)}, -1000, 1000);
            Map().sectors[inside].floorFlags = 1;
            Map().sectors[inside].ceilingFlags = 1;
            for (int w = 4; w < 8; ++w) {
                Map().walls[w].nextSector = static_cast<int16_t>(inside);
                Map().walls[w].nextWall = static_cast<int16_t>(w + 4);
                Map().walls[w + 4].nextSector = static_cast<int16_t>(room);
                Map().walls[w + 4].nextWall = static_cast<int16_t>(w);
            }
        } else {
            AddSector({Square(2000)}, -1000, 1000);
        }
        kelvor::prism::PrepareMap();
        Frame(90);
        const Rgb floor = Colour(kFloor);
        EXPECT_TRUE(Near(PixelAt(160, 120), pillar ? Rgb{0, 0, 0} : floor)) << (pillar ? "pillar" : "plain");
        EXPECT_TRUE(Near(PixelAt(10, 10), floor)) << (pillar ? "pillar" : "plain");
    }
}

TEST_F(Frames, SkyShowsUnderAParallaxCeiling)
{
    const int32_t room = AddSector({Square(2000)}, -1000, 1000);
    kelvor::prism::PrepareMap();

    // A plain ceiling overhead first.
    Frame(-80);
    EXPECT_TRUE(Near(PixelAt(160, 120), Colour(kCeiling)));

    Map().sectors[room].ceilingTile = tSky;
    Map().sectors[room].ceilingFlags = 1;
    Engine().currentSector = room;
    Frame(-80);  // the parallax ceiling names the sky for the next frame
    Frame(-80);
    EXPECT_TRUE(Near(PixelAt(160, 120), Colour(kSky)));
    EXPECT_TRUE(Near(PixelAt(10, 10), Colour(kSky)));
    // The floor is still drawn below.
    Frame(80);
    EXPECT_TRUE(Near(PixelAt(160, 120), Colour(kFloor)));
}

TEST_F(Frames, FacingSpritesDrawBackToFront)
{
    // The nearer sprite's left half is transparent: the farther one must
    // already be drawn there, whichever order the map lists them in.
    for (bool nearFirst : {true, false}) {
        std::memset(&Map(), 0, sizeof(MapData));
        AddSector({Square(4000)}, -2000, 2000);
        kelvor::prism::PrepareMap();
        // Added after the map was taken, as a host does through the map's
        // address: their textures are built while drawing.
        if (nearFirst) AddSprite(0, -1000, 300, tHalfClear);
        AddSprite(0, -1400, 300, tSpriteB);
        if (!nearFirst) AddSprite(0, -1000, 300, tHalfClear);
        Frame();
        EXPECT_TRUE(Near(PixelAt(130, 120), Colour(kSpriteB))) << (nearFirst ? "near first" : "near second");
        EXPECT_TRUE(Near(PixelAt(190, 120), Colour(kSpriteA))) << (nearFirst ? "near first" : "near second");
    }
}

TEST_F(Frames, SpriteTransparentIndexShowsTheWallBehind)
{
    AddSector({Square(2000)}, -1000, 1000);
    AddSprite(0, -1000, 300, tHalfClear);
    SpriteRecord &hidden = AddSprite(0, -800, 300, tSpriteB);
    hidden.flags = 0x8000;  // never drawn
    AddSprite(0, -700, 300, -1);
    kelvor::prism::PrepareMap();
    Frame();
    EXPECT_TRUE(Near(PixelAt(130, 120), Colour(kWall)));
    EXPECT_TRUE(Near(PixelAt(190, 120), Colour(kSpriteA)));
}

TEST_F(Frames, SpritesTurnByTheirFlags)
{
    // A sprite straight ahead at eye level: facing ones always show their
    // face, wall-aligned ones show it at angles 1536 and 512 (0 and 180
    // degrees) and only their edge at 1024 and 0, flat ones lie in the eye's
    // plane and show an edge.
    struct Case {
        uint16_t flags;
        int16_t angle;
        bool faceShows;
    };
    const Case cases[] = {{0, 1536, true},     {0, 1024, true},     {0x30, 1024, true},
                          {0x10, 1536, true},  {0x10, 1024, false}, {0x10, 512, true},
                          {0x10, 0, false},    {0x20, 1536, false}, {0x20, 1024, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + ", angle " + std::to_string(c.angle));
        std::memset(&Map(), 0, sizeof(MapData));
        AddSector({Square(2000)}, -1000, 1000);
        SpriteRecord &s = AddSprite(0, -1000, 256, tSpriteB);
        s.flags = c.flags;
        s.angle = c.angle;
        kelvor::prism::PrepareMap();
        Frame();
        EXPECT_TRUE(Near(PixelAt(160, 110), c.faceShows ? Colour(kSpriteB) : Colour(kWall)))
            << "flags " << c.flags << " angle " << c.angle;
    }

    // Lying flat below the eye, the sprite shows from above.
    std::memset(&Map(), 0, sizeof(MapData));
    AddSector({Square(2000)}, -1000, 1000);
    SpriteRecord &flat = AddSprite(0, -1000, 300, tSpriteB);
    flat.flags = 0x20;
    flat.angle = 1536;  // its far edge on its position, its length toward the viewer
    kelvor::prism::PrepareMap();
    Frame(20);
    EXPECT_TRUE(Near(PixelAt(160, 120), Colour(kSpriteB)));
}

DisplayList *NewList(int32_t width, int32_t height)
{
    auto *list = static_cast<DisplayList *>(std::calloc(1, sizeof(DisplayList)));
    list->width = width;
    list->height = height;
    return list;
}

DisplayListEntry &Add(DisplayList *list, int32_t kind)
{
    DisplayListEntry &e = list->entries[list->count++];
    e.kind = kind;
    return e;
}

void AddFill(DisplayList *list, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    DisplayListEntry &e = Add(list, DL_FILL);
    const uint8_t rgba[4] = {r, g, b, a};
    std::memcpy(&e.data[0], rgba, 4);
}

void AddTile(DisplayList *list, int32_t x, int32_t y, int32_t tile)
{
    DisplayListEntry &e = Add(list, DL_TILE);
    e.data[0] = x;
    e.data[1] = y;
    e.data[2] = tile;
}

TEST_F(Frames, OverlayTilesAndFills)
{
    struct Case {
        const char *name;
        int32_t width, height;
        void (*build)(DisplayList *);
        std::vector<std::pair<std::pair<int, int>, Rgb>> checks;
    };
    const Rgb panel = Colour(kPanel);
    const Case cases[] = {
        {"tile at 0,0 of 320 by 200 is top-left", 320, 200, [](DisplayList *l) { AddTile(l, 0, 0, tPanel); },
         {{{2, 2}, panel}, {{14, 17}, panel}, {{2, 24}, {0, 0, 0}}, {{24, 2}, {0, 0, 0}}}},
        {"tile -1 and unknown kinds draw nothing", 320, 200,
         [](DisplayList *l) { AddTile(l, 0, 0, -1); Add(l, 2); Add(l, DL_EMPTY); },
         {{{2, 2}, {0, 0, 0}}}},
        {"fill with alpha 128 halves the brightness", 320, 200,
         [](DisplayList *l) { AddFill(l, 255, 255, 255, 255); AddFill(l, 0, 0, 0, 128); },
         {{{160, 120}, {127, 127, 127}}, {{1, 1}, {127, 127, 127}}}},
        {"screen-size list fills the screen", -1, 77, [](DisplayList *l) { AddFill(l, 0, 255, 0, 255); },
         {{{160, 120}, {0, 255, 0}}, {{318, 238}, {0, 255, 0}}}},
        {"null image ends the list", 320, 200,
         [](DisplayList *l) {
             AddFill(l, 255, 255, 255, 255);
             KELVOR_DL_SetImagePixels(&Add(l, DL_IMAGE), nullptr);
             AddFill(l, 255, 0, 0, 255);
         },
         {{{160, 120}, {255, 255, 255}}}},
        {"count 0 draws nothing", 320, 200,
         [](DisplayList *l) { AddFill(l, 255, 255, 255, 255); l->count = 0; }, {{{160, 120}, {0, 0, 0}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DisplayList *list = NewList(c.width, c.height);
        c.build(list);
        fake_engine::BeginFrame();
        kelvor::prism::DrawDisplayList(list);
        for (const auto &[at, colour] : c.checks)
            EXPECT_TRUE(Near(PixelAt(at.first, at.second), colour)) << c.name << " at " << at.first << "," << at.second;
        std::free(list);
    }
}

TEST_F(Frames, OverlayImageAndStateLeftAsFound)
{
    // A 64 by 50 list space: an image of that size, red above green.
    std::vector<uint8_t> pixels(64 * 50 * 4);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t *p = &pixels[(y * 64 + x) * 4];
            p[0] = y < 25 ? 255 : 0;
            p[1] = y < 25 ? 0 : 255;
            p[3] = 255;
        }
    DisplayList *list = NewList(64, 50);
    DisplayListEntry &image = Add(list, DL_IMAGE);
    image.data[0] = 0;
    image.data[1] = 150;  // the image's flip height is 200 whatever the list's
    KELVOR_DL_SetImagePixels(&image, pixels.data());

    fake_engine::BeginFrame();
    GLdouble before[16], after[16];
    glMatrixMode(GL_MODELVIEW);
    glTranslated(1, 2, 3);
    glGetDoublev(GL_MODELVIEW_MATRIX, before);
    GLint depthBefore = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthBefore);
    kelvor::prism::DrawDisplayList(list);
    glGetDoublev(GL_MODELVIEW_MATRIX, after);
    GLint depthAfter = 0, mode = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depthAfter);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(depthBefore, depthAfter);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // List y 150..175 is red (240 - 150 x 240 / 50 ... the list spans the
    // window: list y 0..50 maps to screen rows 0..240, flipped about 200).
    // Image rows land at list y from 200 - 150 = 50 down to 0: the whole list.
    EXPECT_TRUE(Near(PixelAt(160, 40), {255, 0, 0}, 40));
    EXPECT_TRUE(Near(PixelAt(160, 200), {0, 255, 0}, 40));
    std::free(list);
}

std::vector<std::array<int16_t, 3>> CubeCorners(int16_t h)
{
    std::vector<std::array<int16_t, 3>> v;
    for (int i = 0; i < 8; ++i)
        v.push_back({static_cast<int16_t>(i & 1 ? h : -h), static_cast<int16_t>(i & 2 ? h : -h),
                     static_cast<int16_t>(i & 4 ? h : -h)});
    return v;
}

const std::array<int32_t, 3> kCubeTriangles[12] = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                                   {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};

std::vector<uint8_t> CubeMd3(const std::string &shader)
{
    kelvor::gamedata::Md3SurfaceData surface;
    surface.shaderPath = shader;
    surface.vertices = CubeCorners(3000);
    surface.texCoords.assign(8, {0.5f, 0.5f});
    surface.triangles.assign(std::begin(kCubeTriangles), std::end(kCubeTriangles));
    kelvor::gamedata::Md3Data desc;
    desc.surfaces = {surface};
    return kelvor::gamedata::WriteMd3(desc);
}

std::vector<uint8_t> CubeMd2(const std::string &skin)
{
    kelvor::gamedata::Md2Data desc;
    desc.skinWidth = desc.skinHeight = 4;
    desc.skins = {skin};
    desc.texCoords = {{2, 2}};
    for (const auto &t : kCubeTriangles)
        desc.triangles.push_back({{static_cast<uint16_t>(t[0]), static_cast<uint16_t>(t[1]), static_cast<uint16_t>(t[2])},
                                  {0, 0, 0}});
    for (const auto &c : CubeCorners(1))
        desc.vertices.push_back({static_cast<uint8_t>(c[0] > 0 ? 255 : 0), static_cast<uint8_t>(c[1] > 0 ? 255 : 0),
                                 static_cast<uint8_t>(c[2] > 0 ? 255 : 0)});
    // Bytes 0..255 become -500..500 at scale 1 (the translation is not
    // scaled).
    desc.scale = {1000.0f / 255, 1000.0f / 255, 1000.0f / 255};
    desc.translate = {-500, -500, -500};
    return kelvor::gamedata::WriteMd2(desc);
}

std::array<uint8_t, 768> SkinPalette(uint8_t r, uint8_t g, uint8_t b)
{
    std::array<uint8_t, 768> palette{};
    palette[3] = r;
    palette[4] = g;
    palette[5] = b;
    return palette;
}

class Models : public Frames {
protected:
    void SetUp() override
    {
        Frames::SetUp();
        std::filesystem::create_directories("MODELS");
        std::filesystem::create_directories("skins");
        kelvor::test::WriteFile("MODELS/green.tga", kelvor::gamedata::WriteTga(2, 2, {0, 200, 0, 0, 200, 0, 0, 200, 0, 0, 200, 0}));
        kelvor::test::WriteFile("skins/blue.pcx", kelvor::gamedata::WritePcx(2, 2, {1, 1, 1, 1}, SkinPalette(0, 0, 200)));
        kelvor::test::WriteFile("cube.md3", CubeMd3("models/cube/green.tga"));
        kelvor::test::WriteFile("cube.md2", CubeMd2("skins/blue.pcx"));
        AddSector({Square(4000)}, -2000, 2000);
        AddSprite(0, -1000, 0, tModel);
        kelvor::prism::PrepareMap();
    }

    // Centre of the sprite in the view, and the overlay model's place.
    std::array<uint8_t, 4> SpritePixel()
    {
        Frame();
        return PixelAt(160, 120);
    }
    std::array<uint8_t, 4> OverlayPixel()
    {
        DisplayList *list = NewList(320, 200);
        AddTile(list, 0, 0, tModel);
        fake_engine::BeginFrame();
        kelvor::prism::DrawDisplayList(list);
        std::free(list);
        return PixelAt(315, 188);
    }

    kelvor::test::ScopedWorkDir dir;
};

TEST_F(Models, ATileWithAModelDrawsTheModel)
{
    struct Case {
        const char *path;
        float scale;
        Rgb colour;
    };
    const Case cases[] = {
        {"cube.md3", 1.0f / 6, {0, 200, 0}},
        {"cube.md2", 1.0f, {0, 0, 200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        kelvor::prism::SetMeshForTile(tModel, c.path, c.scale);
        ASSERT_NE(kelvor::prism::TileModel(tModel), 0u) << c.path << Engine().log;
        EXPECT_TRUE(Near(SpritePixel(), c.colour)) << c.path;
        EXPECT_TRUE(Near(OverlayPixel(), c.colour)) << c.path;
    }
    EXPECT_TRUE(Engine().log.empty()) << Engine().log;
}

// A model among the sprites: the drawing draws the sprites gathered before
// it, then the model, then the rest (from client memory, since the buffer
// already went to this pass's first group), as the stored picture shows them.
TEST_F(Models, SpritesBeforeAndAfterAModel)
{
    ForgetTheSky();
    kelvor::prism::PrepareMap();
    kelvor::prism::SetMeshForTile(tModel, "cube.md3", 1.0f / 6);
    AddSprite(-400, -1600, 0, tSpriteA);  // farther than the model: before it
    AddSprite(300, -1500, 0, tSpriteB);
    AddSprite(-250, -500, 0, tSpriteA);  // nearer: after it
    AddSprite(250, -600, 0, tSpriteB);
    const auto picture = [this] {
        // The stored picture was drawn by the display-list drawing.
        kelvor::prism::UseFastDrawing(!WritingReferencePictures());
        Frame();
        kelvor::prism::UseFastDrawing(true);
        return ReadFrame(320, 240);
    };
    const Picture drawn = picture();
    CheckReferencePicture("model-sprites", drawn, "sprites before and after a model");
    Map().spriteCount -= 2;
    EXPECT_GT(DifferingPixels(picture(), drawn), 0) << "the sprites after the model do not show";
}

TEST_F(Models, ExtensionAndReplacement)
{
    std::filesystem::copy_file("cube.md3", "CUBE2.MD3");
    struct Case {
        const char *path;
        bool replaces;
    };
    const Case cases[] = {{"cube.md3", true}, {"CUBE2.MD3", true}, {"cube.obj", false}, {"cube", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const uint32_t before = kelvor::prism::TileModel(tModel);
        kelvor::prism::SetMeshForTile(tModel, c.path, 1.0f / 6);
        EXPECT_EQ(kelvor::prism::TileModel(tModel) != before, c.replaces) << c.path;
    }
    kelvor::prism::SetMeshForTile(-1, "cube.md3", 1);
    kelvor::prism::SetMeshForTile(KELVOR_MAX_TILES, "cube.md3", 1);
}

TEST_F(Models, BadModelKeepsTheEarlierOneAndNamesTheFile)
{
    kelvor::prism::SetMeshForTile(tModel, "cube.md3", 1.0f / 6);
    const uint32_t good = kelvor::prism::TileModel(tModel);
    ASSERT_NE(good, 0u);

    std::vector<uint8_t> lying = CubeMd3("models/cube/green.tga");
    const int32_t huge = 0x15555556;
    // The first surface follows the header and one 56-byte frame.
    std::memcpy(&lying[108 + 56 + 84], &huge, 4);
    kelvor::test::WriteFile("lying.md3", lying);
    std::vector<uint8_t> cut = CubeMd2("skins/blue.pcx");
    cut.resize(cut.size() / 2);
    kelvor::test::WriteFile("cut.md2", cut);

    for (const char *path : {"missing.md3", "lying.md3", "cut.md2", "missing.md2"}) {
        SCOPED_TRACE(path);
        Engine().log.clear();
        kelvor::prism::SetMeshForTile(tModel, path, 1.0f / 6);
        EXPECT_EQ(kelvor::prism::TileModel(tModel), good) << path;
        EXPECT_NE(Engine().log.find(path), std::string::npos) << path << ": " << Engine().log;
    }
    EXPECT_TRUE(Near(SpritePixel(), {0, 200, 0}));
}

TEST_F(Models, BadSkinLeavesTheSurfaceUntextured)
{
    kelvor::test::WriteFile("MODELS/rle.tga", [] {
        auto tga = kelvor::gamedata::WriteTga(2, 2, std::vector<uint8_t>(12, 99));
        tga[2] = 10;
        return tga;
    }());
    kelvor::test::WriteFile("noskin.md3", CubeMd3("models/none/absent.tga"));
    kelvor::test::WriteFile("rleskin.md3", CubeMd3("x/rle.tga"));
    kelvor::test::WriteFile("escape.md2", CubeMd2("../skins/blue.pcx"));
    struct Case {
        const char *path;
        const char *named;
        float scale;
    };
    // MD2 models bind the last MD2 skin loaded: none yet in this process
    // state, so the model shows in the drawing colour (white).
    const Case cases[] = {{"noskin.md3", "absent.tga", 1.0f / 6},
                          {"rleskin.md3", "rle.tga", 1.0f / 6},
                          {"escape.md2", "../skins/blue.pcx", 1.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        Engine().log.clear();
        kelvor::prism::SetMeshForTile(tModel, c.path, c.scale);
        ASSERT_NE(kelvor::prism::TileModel(tModel), 0u) << c.path;
        EXPECT_NE(Engine().log.find(c.named), std::string::npos) << c.path << ": " << Engine().log;
        EXPECT_TRUE(Near(SpritePixel(), {252, 252, 252}, 8)) << c.path;
    }
}

TEST_F(Frames, TextureCacheSizesAndAnimation)
{
    struct Case {
        int32_t tile;
        uint16_t w, h;
        GLint textureW, textureH;
    };
    const Case cases[] = {{30, 64, 64, 64, 64}, {31, 320, 200, 512, 256}, {32, 3, 1, 4, 2},
                          {33, 0, 5, 2, 2},     {34, 600, 8, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE("tile " + std::to_string(c.tile));
        fake_engine::SetSolidTile(c.tile, c.w, c.h, kWall);
        kelvor::prism::EnsureTile(c.tile);
        ASSERT_NE(kelvor::prism::TileTexture(c.tile), 0u);
        glBindTexture(GL_TEXTURE_2D, kelvor::prism::TileTexture(c.tile));
        GLint w = -1, h = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        EXPECT_EQ(w, c.textureW) << c.tile;
        EXPECT_EQ(h, c.textureH) << c.tile;
    }

    // A second use fetches nothing; an animated tile shows tile + increment.
    const int32_t calls = Engine().tileDataCalls;
    kelvor::prism::EnsureTile(30);
    EXPECT_EQ(Engine().tileDataCalls, calls);
    Engine().tiles[40].animation = 0x40;
    fake_engine::SetSolidTile(42, 8, 8, kWall);
    Engine().tiles[40].width = 8;
    Engine().tileIncrement = 2;
    EXPECT_EQ(kelvor::prism::ResolveTile(40), 42);
    EXPECT_NE(kelvor::prism::TileTexture(42), 0u);
    Engine().tileIncrement = -100;  // before tile 0: the tile itself
    EXPECT_EQ(kelvor::prism::ResolveTile(40), 40);
    EXPECT_EQ(kelvor::prism::ResolveTile(-5), -5);
    EXPECT_EQ(kelvor::prism::TileTexture(-5), 0u);
}

}  // namespace
