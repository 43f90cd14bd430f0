// prism's drawing library fed by a source that is not the engine, as the
// level editor feeds it: this test links the library alone (no engine, no
// plug-in), so it also shows that the library needs nothing else.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "drawing_source.h"

namespace {

// One square room 2048 on a side around the origin, floor 0, ceiling -512,
// its four walls showing `wallTile`. Tile t is a 64 x 64 tile of palette
// index t; colour t is (t * 20, 0, 63 - t * 20) in 6 bits.
class RoomSource : public kelvor::prism::DrawingSource {
public:
    std::unique_ptr<MapData> map = std::make_unique<MapData>();
    int copies = 0;

    RoomSource()
    {
        MapData &m = *map;
        std::memset(&m, 0, sizeof m);
        m.sectorCount = 1;
        m.wallCount = 4;
        m.sectors[0].firstWall = 0;
        m.sectors[0].wallCount = 4;
        m.sectors[0].ceilingZ = -512;
        m.sectors[0].floorZ = 0;
        m.sectors[0].floorTile = 3;
        m.sectors[0].ceilingTile = 3;
        const int32_t points[4][2] = {{-1024, -1024}, {1024, -1024}, {1024, 1024}, {-1024, 1024}};
        for (int w = 0; w < 4; ++w) {
            WallRecord &wall = m.walls[w];
            wall.x = points[w][0];
            wall.y = points[w][1];
            wall.nextPoint = static_cast<int16_t>((w + 1) % 4);
            wall.nextWall = -1;
            wall.nextSector = -1;
            wall.tile = 1;
            wall.repeatX = 8;
            wall.repeatY = 8;
        }
    }

    void CopyMap(MapData &out) override
    {
        ++copies;
        std::memcpy(&out, map.get(), sizeof(MapData));
    }
    int32_t FloorHeight(const MapData &m, int32_t sector, int32_t, int32_t) override { return m.sectors[sector].floorZ; }
    int32_t CeilingHeight(const MapData &m, int32_t sector, int32_t, int32_t) override
    {
        return m.sectors[sector].ceilingZ;
    }
    int32_t CurrentSector() override { return 0; }
    void GetTileData(int32_t tile, TileInfo &info) override
    {
        info = TileInfo{};
        if (tile < 1 || tile > 3) return;
        info.width = info.height = 64;
        info.pixels = static_cast<uint8_t *>(std::malloc(64 * 64));
        std::memset(info.pixels, tile, 64 * 64);
    }
    void GetPalette(uint8_t palette[768]) override
    {
        std::memset(palette, 0, 768);
        for (int t = 1; t <= 3; ++t) {
            palette[t * 3] = static_cast<uint8_t>(t * 20);
            palette[t * 3 + 2] = static_cast<uint8_t>(63 - t * 20);
        }
    }
};

class DrawingSourceTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;
    SDL_Window *window = nullptr;
    SDL_GLContext context = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window = SDL_CreateWindow("drawing source", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        kelvor::prism::SetStartState(kSize, kSize);
        kelvor::prism::SetDrawingSource(&source);
        kelvor::prism::StartDrawing();
    }
    void TearDown() override
    {
        if (context) {
            kelvor::prism::StopDrawing();
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
    }

    std::array<uint8_t, 4> CentreOfFrame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        kelvor::prism::DrawView(0, -256, 0, 0, 1536);  // middle height, looking toward -y
        std::array<uint8_t, 4> rgba{};
        glFinish();
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    RoomSource source;
};

TEST_F(DrawingSourceTest, DrawsTheSourcesMapAsItIsAtEachPass)
{
    kelvor::prism::PrepareMap(*source.map);
    const std::array<uint8_t, 4> first = CentreOfFrame();
    EXPECT_EQ(source.copies, 1);
    EXPECT_EQ(first[0], 80);  // colour 1: 6-bit 20, 0, 43
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(first[2], 172);

    // A tile changed in the source's map shows in the next pass without a
    // new PrepareMap: the pass draws from the copy it takes.
    for (int w = 0; w < 4; ++w) source.map->walls[w].tile = 2;
    const std::array<uint8_t, 4> second = CentreOfFrame();
    EXPECT_EQ(source.copies, 2);
    EXPECT_EQ(second[0], 160);  // colour 2: 6-bit 40, 0, 23
    EXPECT_EQ(second[2], 92);
}

}  // namespace
