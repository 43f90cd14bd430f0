// Tile art and the palette.
#include <cstring>

#include "frame/art.h"
#include "frame_fixture.h"

using namespace frame_test;
using namespace kelvor::gamedata;
namespace fs = std::filesystem;

namespace {

// Fixture for the art tests; TearDown frees the loaded art before the base teardown drops the
// message box handler and search directory, so no tiles carry over into the next test.
class ArtTest : public FrameTest {
protected:
    void TearDown() override
    {
        KELVOR_ART_Destroy();
        FrameTest::TearDown();
    }
    // Fetches one tile and returns a copy of its width times height pixels. It also checks that
    // the returned pointer matches info->pixels and is non-null, even for an empty tile, and frees
    // it with std::free because the caller owns the buffer.
    static std::vector<uint8_t> Pixels(uint32_t tile, TileInfo *info)
    {
        uint8_t *pixels = KELVOR_ART_GetTileData(tile, info);
        EXPECT_EQ(pixels, info->pixels);
        EXPECT_NE(pixels, nullptr);
        std::vector<uint8_t> copy(pixels, pixels + static_cast<size_t>(info->width) * info->height);
        std::free(pixels);
        return copy;
    }
    // Builds n pattern tiles whose sizes cycle: widths 1 to 5 and heights 2 to 4. The animation
    // word is i in its top byte ORed with 0x42; for example, i = 6 gives a 2x2 tile with fill seed
    // + 6 and animation 0x06000042.
    static std::vector<ArtTile> Tiles(int n, uint8_t seed)
    {
        std::vector<ArtTile> tiles;
        for (int i = 0; i < n; ++i)
            tiles.push_back(PatternTile(static_cast<uint16_t>(1 + i % 5), static_cast<uint16_t>(2 + i % 3),
                                        static_cast<uint8_t>(seed + i), static_cast<uint32_t>(i) << 24 | 0x42));
        return tiles;
    }
};

TEST_F(ArtTest, LoadsFilesInOrderUntilTheFirstMissingOne)
{
    std::vector<ArtTile> first = Tiles(256, 10);
    // Replaces tile 5 with a known 2x3 tile, so its exact pixel bytes and animation word can be
    // checked.
    first[5] = PatternTile(2, 3, 1, 0x0A0000C3);  // pixels 1 to 6
    std::vector<GrpEntry> entries = {{"TILES000.ART", WriteArt(0, first)},
                                     {"TILES001.ART", WriteArt(256, Tiles(256, 90))},
                                     {"TILES004.ART", WriteArt(600, Tiles(1, 1))},
                                     {"PALETTE.DAT", WritePalette(TestPaletteRgb(), {9, 9, 9})}};
    ASSERT_EQ(Start(entries), 1);
    // Written after Start, yet Initialize still finds it, so art files are looked up when
    // Initialize runs.
    WriteFile("TILES002.ART", WriteArt(512, {PatternTile(3, 3, 200)}));  // loose, beside the archive
    ASSERT_EQ(KELVOR_ART_Initialize(), 1);
    EXPECT_NE(Log().find("Loading Art... (this may take a while)\r\n"), std::string::npos);

    TileInfo info;
    EXPECT_EQ(Pixels(5, &info), std::vector<uint8_t>({1, 2, 3, 4, 5, 6}));  // column by column
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.animation, 0x0A0000C3u);
    // Checks both ends of each file's 256-tile range: 0 and 255 from TILES000, and 256 to 511 from
    // TILES001, which starts at 256.
    for (uint32_t tile : {0u, 255u, 256u, 300u, 511u}) {
        ArtTile expected = tile < 256 ? first[tile] : Tiles(256, 90)[tile - 256];
        EXPECT_EQ(Pixels(tile, &info), expected.pixels) << tile;
        EXPECT_EQ(info.animation, expected.animation) << tile;
    }
    // Tile 512 comes from the loose TILES002.ART, so loading continues from the archive into the
    // directory.
    EXPECT_EQ(Pixels(512, &info), PatternTile(3, 3, 200).pixels);
    // TILES003.ART is missing, so TILES004.ART is never read.
    uint16_t width = 9, height = 9;
    // The sizes start at 9 so that a zero result proves the call wrote them.
    KELVOR_ART_GetTileDimensions(600, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // A tile no file defines, and numbers beyond the table, are empty.
    for (uint32_t tile : {513u, 9215u, 9216u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(Pixels(tile, &info).empty());
        // Adding the three fields checks that width, height and animation are all zero at once.
        EXPECT_EQ(info.width + info.height + info.animation, 0u);
    }

    uint8_t palette[768];
    KELVOR_ART_GetPalette(palette);
    EXPECT_EQ(std::vector<uint8_t>(palette, palette + 768), TestPaletteRgb());

    // After Destroy the sizes stay readable.
    KELVOR_ART_Destroy();
    // Tile 5 still reports its 2x3 size after Destroy.
    KELVOR_ART_GetTileDimensions(5, &width, &height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 3);
}

TEST_F(ArtTest, NoArtAtAllStillReadsThePalette)
{
    // The archive holds no TILES files, yet Initialize still succeeds and reads the palette.
    ASSERT_EQ(Start({{"PALETTE.DAT", WritePalette(TestPaletteRgb())}}), 1);
    ASSERT_EQ(KELVOR_ART_Initialize(), 1);
    uint8_t palette[768];
    KELVOR_ART_GetPalette(palette);
    EXPECT_EQ(palette[767], TestPaletteRgb()[767]);
}

TEST_F(ArtTest, MissingOrShortPaletteIsBlackAndReported)
{
    struct Case {
        const char *what;
        bool present;
        size_t size;
        const char *report;
    };
    const Case cases[] = {
        {"missing", false, 0, "Couldn't find 'PALETTE.DAT'; the palette is black.\r\n"},
        {"short", true, 300, "'PALETTE.DAT' holds only 300 of 768 bytes; the rest of the palette is black.\r\n"},
        {"empty", true, 0, "'PALETTE.DAT' holds only 0 of 768 bytes; the rest of the palette is black.\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a small valid art file, so only the palette entry differs between cases.
        std::vector<GrpEntry> entries = {{"TILES000.ART", WriteArt(0, Tiles(3, 0))}};
        Bytes rgb = TestPaletteRgb();
        // Stores just the first c.size bytes of the palette, or no entry at all when the file
        // should be missing.
        if (c.present) entries.push_back({"PALETTE.DAT", Bytes(rgb.begin(), rgb.begin() + c.size)});
        ASSERT_EQ(Start(entries), 1);
        ASSERT_EQ(KELVOR_ART_Initialize(), 1);
        EXPECT_NE(Log().find(c.report), std::string::npos) << Log();
        uint8_t palette[768];
        // Fills the buffer with 0xEE so that a zero afterwards proves GetPalette wrote black and
        // did not leave the buffer untouched.
        std::memset(palette, 0xEE, sizeof palette);
        KELVOR_ART_GetPalette(palette);
        // Bytes below the stored size must match the file and the rest must be zero; for the short
        // case, bytes 0 to 299 come from the file and 300 to 767 are black.
        for (size_t i = 0; i < 768; ++i) ASSERT_EQ(palette[i], i < c.size ? rgb[i] : 0) << i;
        // Destroy runs inside the loop because TearDown only runs once, after the last case.
        KELVOR_ART_Destroy();
    }
}

TEST_F(ArtTest, BadFilesAreRefusedAndEarlierFilesStay)
{
    struct Case {
        const char *what;
        Bytes second;             // TILES001.ART
        int32_t result;
        const char *report;       // console line, or null for none
    };
    // The extra argument builds the wrong-version case. That file is refused without any "Art
    // file" console line.
    Bytes wrongVersion = WriteArt(10, Tiles(2, 0), 2);
    Bytes shortHeader = WriteArt(10, Tiles(2, 0));
    // Cut to 12 bytes, the header ends too early.
    shortHeader.resize(12);
    Bytes tablesCut = WriteArt(10, Tiles(4, 0));
    // Cut to 30 bytes, the header survives but the tile tables do not.
    tablesCut.resize(30);
    Bytes hugeCount = WriteArt(10, Tiles(2, 0));
    // Offset 12 holds the last tile number (see the cases below), so 0x7FFFFFFF asks for far more
    // tile entries than the file holds.
    PokeU32(hugeCount, 12, 0x7FFFFFFF);
    Bytes pixelsCut = WriteArt(10, Tiles(4, 0));
    // Dropping one byte leaves the headers whole but the final tile's pixels one byte short.
    pixelsCut.pop_back();
    Bytes backwards = WriteArt(10, Tiles(2, 0));
    // A last tile of 5 with a first tile of 10 puts the end before the start.
    PokeU32(backwards, 12, 5);
    const Case cases[] = {
        {"wrong version", wrongVersion, 0, nullptr},
        {"header cut", shortHeader, 0, "Art file 'TILES001.ART' is damaged: its header runs past its end.\r\n"},
        {"tables cut", tablesCut, 0, "Art file 'TILES001.ART' is damaged: its header runs past its end.\r\n"},
        {"count beyond the file", hugeCount, 0, "Art file 'TILES001.ART' is damaged: its header runs past its end.\r\n"},
        {"pixels cut", pixelsCut, 0, "Art file 'TILES001.ART' is damaged: its pixels run past its end.\r\n"},
        {"last before first", backwards, 0,
         "Art file 'TILES001.ART' is damaged: its last tile comes before its first.\r\n"},
        {"empty file", {}, 0, "Art file 'TILES001.ART' is damaged: its header runs past its end.\r\n"},
        {"no tiles (last = first - 1)", WriteArt(10, {}), 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Start({{"TILES000.ART", WriteArt(0, {PatternTile(2, 2, 7)})},
                         {"TILES001.ART", c.second},
                         {"TILES002.ART", WriteArt(20, {PatternTile(1, 1, 3)})},
                         {"PALETTE.DAT", WritePalette(TestPaletteRgb())}}),
                  1);
        // Remembers the log length so that only the lines printed by Initialize are inspected.
        size_t before = Log().size();
        EXPECT_EQ(KELVOR_ART_Initialize(), c.result);
        std::string printed = Log().substr(before);
        if (c.report) EXPECT_NE(printed.find(c.report), std::string::npos) << printed;
        else EXPECT_EQ(printed.find("Art file"), std::string::npos) << printed;
        TileInfo info;
        EXPECT_EQ(Pixels(0, &info), PatternTile(2, 2, 7).pixels);  // the earlier file stays
        uint16_t width = 0, height = 0;
        // Tile 10 is the first tile of TILES001; it is empty even in the accepted zero-tile case.
        KELVOR_ART_GetTileDimensions(10, &width, &height);
        EXPECT_EQ(width, 0);  // nothing of the refused file was stored
        KELVOR_ART_GetTileDimensions(20, &width, &height);
        // TILES002's tile 20 is 1x1, so its width is 1 exactly when loading went on and 0 when it
        // stopped; that is why it can be compared with the result.
        EXPECT_EQ(width, c.result);  // the files after a refused one are not read
        uint8_t palette[768];
        KELVOR_ART_GetPalette(palette);
        // Byte 1 of the palette is nonzero only when loading got as far as reading PALETTE.DAT.
        EXPECT_EQ(palette[1], c.result ? TestPaletteRgb()[1] : 0);  // palette not read on failure
        KELVOR_ART_Destroy();
    }
}

TEST_F(ArtTest, TileNumbersOutsideTheTableAreNeverStored)
{
    // 9214 with four tiles covers 9214 to 9217, so 9216 and 9217 are dropped. A start of
    // 0xFFFFFFFF with two tiles covers -1 and 0.
    ASSERT_EQ(Start({{"TILES000.ART", WriteArt(9214, Tiles(4, 50))},
                     {"TILES001.ART", WriteArt(0xFFFFFFFF, Tiles(2, 80))},  // tiles -1 and 0
                     {"PALETTE.DAT", WritePalette(TestPaletteRgb())}}),
              1);
    ASSERT_EQ(KELVOR_ART_Initialize(), 1);
    EXPECT_NE(Log().find("Art file 'TILES000.ART' has tiles outside 0 to 9215; they are left out.\r\n"),
              std::string::npos);
    TileInfo info;
    // The tiles of TILES000 that fit in the table keep their own pixels.
    EXPECT_EQ(Pixels(9214, &info), Tiles(4, 50)[0].pixels);
    EXPECT_EQ(Pixels(9215, &info), Tiles(4, 50)[1].pixels);
    EXPECT_EQ(Pixels(0, &info), Tiles(2, 80)[1].pixels);  // its pixels follow tile -1's
}

TEST_F(ArtTest, ExtraBytesAfterAFilesPixelsDoNotShiftLaterFiles)
{
    // Three bytes after the last tile's pixels must be ignored, not treated as damage.
    Bytes padded = WriteArt(0, Tiles(3, 1));
    padded.insert(padded.end(), {0xAA, 0xBB, 0xCC});
    ASSERT_EQ(Start({{"TILES000.ART", padded}, {"TILES001.ART", WriteArt(3, Tiles(2, 60))}}), 1);
    ASSERT_EQ(KELVOR_ART_Initialize(), 1);
    TileInfo info;
    // Tile 4 is the second tile of TILES001, which starts at 3, and it arrives intact.
    EXPECT_EQ(Pixels(4, &info), Tiles(2, 60)[1].pixels);
}

TEST_F(ArtTest, LaterFileReplacesAnEarlierTile)
{
    // TILES001 starts at tile 1 with a single 4x4 tile, so it overwrites only tile 1 of TILES000.
    ASSERT_EQ(Start({{"TILES000.ART", WriteArt(0, Tiles(3, 1))}, {"TILES001.ART", WriteArt(1, {PatternTile(4, 4, 99)})}}),
              1);
    ASSERT_EQ(KELVOR_ART_Initialize(), 1);
    TileInfo info;
    EXPECT_EQ(Pixels(1, &info), PatternTile(4, 4, 99).pixels);
    // Tile 2 of the earlier file is untouched.
    EXPECT_EQ(Pixels(2, &info), Tiles(3, 1)[2].pixels);
}

// The loader that takes bytes from memory (the fuzzer's way in) answers as
// the files do: same result, same console lines, same tiles and palette.
TEST_F(ArtTest, BytesInMemoryLoadAsTheSameFiles)
{
    Bytes good = WriteArt(0, Tiles(5, 20));
    Bytes pixelsCut = good;
    pixelsCut.pop_back();
    Bytes outside = WriteArt(9214, Tiles(4, 50));
    const struct {
        const char *what;
        Bytes art;
        Bytes palette;  // empty: no PALETTE.DAT
    } cases[] = {
        {"good", good, WritePalette(TestPaletteRgb())},
        {"pixels cut", pixelsCut, WritePalette(TestPaletteRgb())},
        {"tiles outside the table", outside, WritePalette(TestPaletteRgb())},
        {"short palette", good, Bytes(100, 7)},
        {"no palette", good, {}},
        {"empty file", {}, WritePalette(TestPaletteRgb())},
    };
    struct Loaded {
        int32_t result;
        std::string printed;
        std::vector<std::vector<uint8_t>> tiles;
        std::vector<uint8_t> palette;
    };
    // Reads tiles 0, 4, 9214 and 9215 with each width appended, plus the palette. It then destroys
    // the art so the next load starts from an empty table.
    auto collect = [](int32_t result, std::string printed) {
        Loaded loaded{result, std::move(printed), {}, std::vector<uint8_t>(768)};
        for (uint32_t tile : {0u, 4u, 9214u, 9215u}) {
            TileInfo info;
            loaded.tiles.push_back(Pixels(tile, &info));
            loaded.tiles.back().push_back(static_cast<uint8_t>(info.width));
        }
        KELVOR_ART_GetPalette(loaded.palette.data());
        KELVOR_ART_Destroy();
        return loaded;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The case's bytes go in as TILES000.ART, and PALETTE.DAT is added only when the case has
        // palette bytes.
        std::vector<GrpEntry> entries = {{"TILES000.ART", c.art}};
        if (!c.palette.empty()) entries.push_back({"PALETTE.DAT", c.palette});
        ASSERT_EQ(Start(entries), 1);
        size_t before = Log().size();
        int32_t result = KELVOR_ART_Initialize();
        // The file loader starts with its own line; the rest must match.
        std::string printed = Log().substr(before);
        // Drops everything up to and including the first CRLF.
        printed.erase(0, printed.find("\r\n") + 2);
        Loaded fromFiles = collect(result, printed);

        before = Log().size();
        // A null palette pointer stands for a missing PALETTE.DAT, matching the file case that
        // adds no entry.
        result = kelvor::engine::art::LoadArtBytes(c.art.data(), c.art.size(),
                                                   c.palette.empty() ? nullptr : c.palette.data(), c.palette.size());
        Loaded fromMemory = collect(result, Log().substr(before));
        EXPECT_EQ(fromMemory.result, fromFiles.result);
        EXPECT_EQ(fromMemory.printed, fromFiles.printed);
        EXPECT_EQ(fromMemory.tiles, fromFiles.tiles);
        EXPECT_EQ(fromMemory.palette, fromFiles.palette);
    }
}

}  // namespace
