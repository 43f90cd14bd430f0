// The sample level made with the editing library: the committed file is what
// the library makes, it passes the checker, and the engine loads and walks it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "edit_map.h"
#include "kelvor.h"
#include "sample_level.h"
#include "tables_writer.h"
#include "test_support.h"

namespace {

TEST(SampleLevel, TheCommittedFileIsWhatTheLibraryMakesAndIsSound)
{
    kelvor::edit::Editor editor;
    std::string error;
    ASSERT_TRUE(kelvor::edit::MakeSampleLevel(&editor, &error)) << error;
    const std::vector<uint8_t> committed = kelvor::test::ReadFile(KELVOR_SAMPLE_LEVEL);
    EXPECT_EQ(kelvor::edit::EncodeMap(editor.map()), committed)
        << "the library makes a different level now: run kelvor_make_level " << KELVOR_SAMPLE_LEVEL;

    kelvor::edit::Map map;
    std::vector<kelvor::tools::Problem> problems;
    ASSERT_TRUE(kelvor::edit::OpenMap(KELVOR_SAMPLE_LEVEL, &map, &problems, &error)) << error;
    EXPECT_TRUE(problems.empty()) << kelvor::tools::Describe(problems.front());
    EXPECT_EQ(kelvor::edit::EncodeMap(map), committed);

    // What the level is meant to hold: a sky, a slope, two-sided walls, and
    // sprites of the facing, wall-aligned and floor-aligned kinds.
    bool sky = false, slope = false;
    for (const SectorRecord &s : map.sectors) {
        sky = sky || (s.ceilingFlags & 1);
        slope = slope || ((s.floorFlags & 2) && s.floorSlope != 0);
    }
    EXPECT_TRUE(sky);
    EXPECT_TRUE(slope);
    unsigned kinds = 0;
    for (const SpriteRecord &s : map.sprites) kinds |= 1u << ((s.flags >> 4) & 3);
    EXPECT_EQ(kinds, 7u);
}

class SampleLevelInEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        kelvor::test::WriteFile("TABLES.DAT", kelvor::gamedata::WriteTables(100));
        std::filesystem::copy_file(KELVOR_SAMPLE_LEVEL, "E1L2.MAP");
        host_ = std::make_unique<MapData>();
        ASSERT_TRUE(kelvor::test::StartOnMap(KELVOR_HEADLESS_RENDERER, "E1L2.MAP", host_.get()));
    }
    void TearDown() override
    {
        KELVOR_GFX_Destroy();
        KELVOR_ANIMATE_Initialize();
    }

    // Walks like the sample game's player (eye 512 above the floor, 64 units a
    // frame, steps of up to 64) from the start along an angle; the sector
    // where the walk ends.
    int16_t Walk(int32_t angle, int32_t frames, int32_t *x, int32_t *y)
    {
        *x = host_->startX;
        *y = host_->startY;
        int16_t sector = host_->startSector;
        for (int32_t i = 0; i < frames && sector >= 0; ++i) {
            int32_t z = (KELVOR_ANIMATE_GetFloorHeight(sector, *x, *y) - 512) * 16;
            KELVOR_ANIMATE_ClipMove(x, y, &z, &sector, KELVOR_ANIMATE_GetValueFromSinTable(angle + 512) * 64,
                                    KELVOR_ANIMATE_GetValueFromSinTable(angle) * 64, 128, 4 << 8, (512 - 64) << 4,
                                    1u | (1u << 16));
        }
        return sector;
    }

    kelvor::test::ScopedWorkDir dir_;
    std::unique_ptr<MapData> host_;
};

TEST_F(SampleLevelInEngine, LoadsAndWalksUpTheStairsButNotThroughTheWindow)
{
    ASSERT_EQ(host_->sectorCount, 9);
    int32_t x = 0, y = 0;
    // East: up four steps into the upper hall.
    int16_t east = Walk(0, 60, &x, &y);
    EXPECT_EQ(east, 1) << "stopped at " << x << "," << y;
    EXPECT_GT(x, 3200);
    // South: the window's sill is too high to step over.
    int16_t south = Walk(512, 60, &x, &y);
    EXPECT_EQ(south, 0) << "stopped at " << x << "," << y;
    EXPECT_LT(y, 2048);

    // The yard's floor falls away from the hall.
    int32_t yard = -1;
    KELVOR_ANIMATE_UpdateSector(1024, 3000, &yard);
    ASSERT_GE(yard, 0);
    EXPECT_GT(KELVOR_ANIMATE_GetFloorHeight(yard, 1024, 4000), KELVOR_ANIMATE_GetFloorHeight(yard, 1024, 2400));
}

}  // namespace
