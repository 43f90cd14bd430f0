// The graphic console: the console log laid out as tiles over a background,
// in a coordinate space chosen from the renderer's screen size.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "art_writer.h"
#include "gamedata.h"
#include "kelvor.h"
#include "recording_renderer.h"
#include "test_support.h"

namespace {

using Placed = std::tuple<int32_t, int32_t, int32_t>;  // tile, x, y

constexpr uint32_t kFontBase = 100;
constexpr uint32_t kBackground = 1;      // 64 by 64
constexpr uint32_t kEmptyBackground = 2;  // 0 by 0

// Art with the background tiles and a font whose glyphs are 8 wide (the
// letter W is 11 wide).
void WriteArt()
{
    std::vector<kelvor::gamedata::ArtTile> tiles(kFontBase + 256);
    tiles[kBackground] = kelvor::gamedata::PatternTile(64, 64, 1);
    for (uint32_t b = 0; b < 256; ++b) tiles[kFontBase + b] = kelvor::gamedata::PatternTile(8, 8, 2);
    tiles[kFontBase + 'W'] = kelvor::gamedata::PatternTile(11, 8, 3);
    kelvor::gamedata::WriteFile("TILES000.ART", kelvor::gamedata::WriteArt(0, tiles));
}

class GraphicConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteArt();
        ASSERT_EQ(KELVOR_ART_Initialize(), 1);
        ASSERT_NE(KELVOR_GFX_Initialize(KELVOR_RECORDING_RENDERER), 0);
        KELVOR_CONSOLE_Clear();
    }
    void TearDown() override
    {
        KELVOR_GFX_Destroy();
        KELVOR_ART_Destroy();
    }

    std::vector<Placed> Layout(uint32_t background, int32_t *result = nullptr)
    {
        KELVOR_CONSOLE_SetGraphicConsoleParams(kFontBase, background);
        std::memset(list_.get(), 0x77, sizeof(DisplayList));
        int32_t length = KELVOR_CONSOLE_GetGraphicConsole(list_.get());
        if (result) *result = length;
        std::vector<Placed> placed;
        for (int32_t i = 0; i < list_->count && i < KELVOR_DISPLAY_LIST_ENTRIES; ++i) {
            const DisplayListEntry &e = list_->entries[i];
            EXPECT_EQ(e.kind, DL_TILE);
            for (int w = 3; w < 16; ++w) EXPECT_EQ(e.data[w], 0);
            placed.push_back({e.data[2], e.data[0], e.data[1]});
        }
        return placed;
    }

    kelvor::test::ScopedWorkDir dir_;
    std::unique_ptr<DisplayList> list_ = std::make_unique<DisplayList>();
};

TEST_F(GraphicConsoleTest, SpaceAndBackgroundFollowTheScreenSize)
{
    struct Case {
        int32_t screenWidth, screenHeight;
        int32_t width, height, rows, columns;
    };
    const Case cases[] = {
        {800, 600, 400, 300, 2, 7},    // halved: two rows of seven
        {640, 400, 640, 400, 3, 11},   // both halving conditions must hold
        {600, 480, 600, 480, 3, 10},
        {640, 480, 320, 240, 1, 6},
        {1280, 1024, 640, 512, 4, 11},
        // Sizes are divided rounding down: a width of -10 gives -1 + 1 = no
        // columns, a height of -200 no rows.
        {-10, 600, -10, 600, 4, 0},
        {800, -200, 800, -200, 0, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenWidth << "x" << c.screenHeight);
        Recorder_SetScreenSize(c.screenWidth, c.screenHeight);
        auto placed = Layout(kBackground);
        EXPECT_EQ(list_->width, c.width);
        EXPECT_EQ(list_->height, c.height);
        std::vector<Placed> expected;
        for (int32_t r = 0; r < c.rows; ++r)
            for (int32_t col = 0; col < c.columns; ++col) expected.push_back({kBackground, col * 64, r * 64});
        EXPECT_EQ(placed, expected);
    }
}

TEST_F(GraphicConsoleTest, TextFollowsTheBackgroundInLogOrder)
{
    Recorder_SetScreenSize(800, 600);
    KELVOR_CONSOLE_PrintFormatted("A B\r\nC");
    KELVOR_CONSOLE_PrintFormatted("\r\nW\xE9");
    int32_t result = 0;
    auto placed = Layout(kBackground, &result);
    EXPECT_EQ(result, 10);
    ASSERT_EQ(placed.size(), 14u + 5u);
    std::vector<Placed> text(placed.begin() + 14, placed.end());
    std::vector<Placed> expected = {
        {kFontBase + 'A', 0, 0},
        {kFontBase + 'B', 13, 0},
        {kFontBase + 'C', 0, 8},
        {kFontBase + 'W', 0, 16},
        {kFontBase + 0xE9, 11, 16},  // bytes are taken unsigned
    };
    EXPECT_EQ(text, expected);
}

TEST_F(GraphicConsoleTest, ListNeverPassesItsEntriesAndBadInputIsHarmless)
{
    Recorder_SetScreenSize(800, 600);
    std::string line(200, 'x');
    for (int i = 0; i < 4; ++i) KELVOR_CONSOLE_PrintFormatted("%s\r\n", line.c_str());
    int32_t result = 0;
    auto placed = Layout(kBackground, &result);
    EXPECT_EQ(result, 4 * 202);
    EXPECT_EQ(list_->count, KELVOR_DISPLAY_LIST_ENTRIES);
    ASSERT_EQ(placed.size(), 512u);
    // The first 498 letters after the 14 background tiles: two whole lines,
    // then 98 letters of the third.
    EXPECT_EQ(placed.back(), (Placed{kFontBase + 'x', 97 * 8, 16}));

    // A background tile without a size gives no background.
    KELVOR_CONSOLE_Clear();
    KELVOR_CONSOLE_PrintFormatted("A");
    EXPECT_EQ(Layout(kEmptyBackground), (std::vector<Placed>{{kFontBase + 'A', 0, 0}}));
    EXPECT_EQ(KELVOR_CONSOLE_GetGraphicConsole(nullptr), 1);
}

}  // namespace
