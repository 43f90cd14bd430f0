// The game-data writers produce the byte layouts the engine reads.
#include <gtest/gtest.h>

#include "gamedata.h"

using namespace kelvor::gamedata;

TEST(GameDataWriters, GrpLayoutAndRoundTrip)
{
    std::vector<GrpEntry> entries = {{"A.TXT", {1, 2, 3}}, {"TWELVECHARSX.DAT", {9}}, {"EMPTY", {}}};
    Bytes grp = WriteGrp(entries);
    // A 16-byte header, one 16-byte directory record per entry, then the 3 + 1 + 0 = 4 data bytes:
    // 68 bytes in all.
    ASSERT_EQ(grp.size(), 16u + 3 * 16 + 4);
    EXPECT_EQ(PeekU32(grp, 12), 3u);
    // Entry 1's record starts at 16 + 16 = 32, and its name is cut to twelve bytes that fill the
    // field with no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&grp[32]), 12), "TWELVECHARSX");  // no zero
    // Each record ends with its entry's size, so offset 28 holds entry 0's three bytes.
    EXPECT_EQ(PeekU32(grp, 16 + 12), 3u);
    // Data starts after the directory at 16 + 3 × 16 = 64, and entry 1 follows entry 0's three
    // bytes.
    EXPECT_EQ(GrpDataOffset(entries, 1), 64u + 3);
    EXPECT_EQ(grp[64], 1);
    EXPECT_EQ(grp[67], 9);

    std::vector<GrpEntry> back;
    ASSERT_TRUE(ReadGrp(grp, &back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].name, "TWELVECHARSX");
    EXPECT_EQ(back[0].data, entries[0].data);

    PokeU32(grp, 12, 1000);  // a count that runs past the end
    // A directory of 1000 records would need 16016 bytes, far more than the 68 present, so reading
    // must fail.
    EXPECT_FALSE(ReadGrp(grp, &back));
}

TEST(GameDataWriters, RtsAddsLeadingAndTrailingEntries)
{
    Bytes bank = WriteRts({{"ONE", {7, 7}}, {"TWO", {8}}});
    EXPECT_EQ(std::string(bank.begin(), bank.begin() + 4), "IWAD");
    // Two sounds give a count of four because the writer adds one entry before them and one after.
    EXPECT_EQ(PeekU32(bank, 4), 4u);
    uint32_t dir = RtsDirectoryOffset(bank);
    EXPECT_EQ(dir, bank.size() - 4 * 16);
    uint32_t first = PeekU32(bank, dir + 16);  // entry 1 is sound 0
    // Each directory record holds a data offset and then a size; sound 0 has two bytes.
    EXPECT_EQ(PeekU32(bank, dir + 16 + 4), 2u);
    EXPECT_EQ(bank[first], 7);
    EXPECT_EQ(bank[PeekU32(bank, dir + 32)], 8);
}

TEST(GameDataWriters, ArtLayoutIsColumnMajorAfterTheTables)
{
    Bytes art = WriteArt(10, {PatternTile(2, 3, 1, 0x12345678), PatternTile(1, 1, 42)});  // pixels 1 to 6, then 42
    EXPECT_EQ(PeekU32(art, 0), 1u);
    EXPECT_EQ(PeekU32(art, 8), 10u);
    // Offset 8 holds the first tile number and offset 12 the last: 10 + 2 - 1 = 11.
    EXPECT_EQ(PeekU32(art, 12), 11u);
    // Both widths come first from offset 16, then both heights from offset 20.
    EXPECT_EQ(PeekU16(art, 16), 2);
    EXPECT_EQ(PeekU16(art, 20), 3);
    EXPECT_EQ(PeekU32(art, 24), 0x12345678u);
    ASSERT_EQ(art.size(), ArtPixelOffset(2) + 7);
    EXPECT_EQ(art[ArtPixelOffset(2)], 1);
    EXPECT_EQ(art[ArtPixelOffset(2) + 6], 42);
}

TEST(GameDataWriters, PaletteAndTables)
{
    Bytes palette = WritePalette(TestPaletteRgb(), {0xAA, 0xBB});
    ASSERT_EQ(palette.size(), 770u);
    EXPECT_EQ(palette[3 * 255 + 2], 0);
    EXPECT_EQ(palette[769], 0xBB);

    Bytes tables = WriteTables(10);
    ASSERT_EQ(tables.size(), 4096u + 10);
    struct Case { uint32_t angle; int16_t value; };
    // The table holds 16384 × sine with 2048 steps to a turn, so 256 is an eighth turn: 16384 ×
    // 0.7071 ≈ 11585.
    for (Case c : {Case{0, 0}, Case{512, 16384}, Case{1024, 0}, Case{1536, -16384}, Case{256, 11585}}) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        EXPECT_EQ(static_cast<int16_t>(PeekU16(tables, 2 * c.angle)), c.value) << c.angle;
    }
}
