// kelvor-art: palette mapping, importing images into tiles, exporting them and
// the inputs it must refuse.
#include <gtest/gtest.h>

#include <filesystem>

#include "art_tool.h"
#include "art_writer.h"
#include "image.h"
#include "palette_map.h"
#include "test_support.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using namespace kelvor::tools::art;
using kelvor::test::ReadFile;
using kelvor::test::ScopedWorkDir;
using kelvor::test::ToolResult;

namespace {

// Runs the tool's Run entry point in-process through RunTool; the result's status, out and err are
// what every test below checks.
ToolResult Art(const std::vector<std::string> &args) { return kelvor::test::RunTool(kelvor::tools::art::Run, args); }

// A palette of 6-bit colours: entry i is (i % 64, (i / 4) % 64, (i * 7) % 64),
// with entry 9 a copy of entry 5 and entry 255 pure red (the only red).
Palette TestPalette()
{
    // Channel values stay within 0 to 63, so entry 4, for instance, is (4, 1, 28).
    Palette palette;
    for (int i = 0; i < 256; ++i) {
        palette.rgb[3 * i] = static_cast<uint8_t>(i % 64);
        palette.rgb[3 * i + 1] = static_cast<uint8_t>((i / 4) % 64);
        palette.rgb[3 * i + 2] = static_cast<uint8_t>((i * 7) % 64);
    }
    // Offsets 27 to 29 are entry 9 and 15 to 17 are entry 5, so the mapper sees two identical
    // entries and must break the tie.
    for (int c = 0; c < 3; ++c) palette.rgb[27 + c] = palette.rgb[15 + c];
    // Offset 765 is entry 255, the index a transparent pixel maps to; making it pure red lets the
    // mapper tests show that opaque red never lands there.
    palette.rgb[765] = 63, palette.rgb[766] = 0, palette.rgb[767] = 0;
    return palette;
}

// The 768 raw bytes, three per entry, are what the tests write as PALETTE.DAT and compare after a
// palette round trip.
std::vector<uint8_t> PaletteBytes(const Palette &palette) { return {palette.rgb.begin(), palette.rgb.end()}; }

// An image whose pixel (x, y) is palette colour index(x, y), 255 transparent.
Image IndexedImage(const Palette &palette, int width, int height, int (*index)(int x, int y))
{
    // Pixels whose index is 255 keep whatever BlankImage gave them, and the round-trip test
    // expects those to import as tile index 255.
    Image image = BlankImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int i = index(x, y);
            uint8_t *pixel = image.At(x, y);
            if (i == 255) continue;
            pixel[0] = palette.Red(i), pixel[1] = palette.Green(i), pixel[2] = palette.Blue(i), pixel[3] = 255;
        }
    return image;
}

// EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT; on failure
// an empty ArtFile comes back and the callers' ASSERT on the tile count stops the test.
kelvor::gamedata::ArtFile ReadArtFile(const std::string &path)
{
    kelvor::gamedata::ArtFile art;
    std::string reason;
    EXPECT_TRUE(kelvor::gamedata::ReadArt(ReadFile(path), &art, &reason)) << reason;
    return art;
}

}  // namespace

// Each case gives an RGB triple and the index it must map to; SCOPED_TRACE names the case that
// fails.
TEST(PaletteMapper, MapsColoursByTable)
{
    PaletteMapper mapper(TestPalette());
    const Palette &p = mapper.palette();
    struct Case {
        const char *name;
        uint8_t r, g, b;
        int expected;
    } cases[] = {
        {"exact colour of entry 0", p.Red(0), p.Green(0), p.Blue(0), 0},
        {"exact colour of entry 200", p.Red(200), p.Green(200), p.Blue(200), 200},
        {"entry 9 equals entry 5: the lower wins", p.Red(9), p.Green(9), p.Blue(9), 5},
        {"one step off entry 130 in the unused low bits", static_cast<uint8_t>(p.Red(130) + 3), p.Green(130),
         static_cast<uint8_t>(p.Blue(130) + 2), 130},
        {"a colour a little off entry 77", static_cast<uint8_t>(p.Red(77) + 5), static_cast<uint8_t>(p.Green(77) - 4),
         p.Blue(77), 77},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapper.Map(c.r, c.g, c.b), c.expected);
    }
    // Only entry 255 is pure red; opaque red must still avoid it.
    EXPECT_NE(mapper.Map(252, 0, 0), kTransparentIndex);
    EXPECT_NE(mapper.Map(255, 0, 0), kTransparentIndex);
}

// Index 255 is left out because it is the transparent index, not a colour the mapper may return
// for an opaque pixel.
TEST(PaletteMapper, EveryExactColourMapsToItself)
{
    Palette palette = TestPalette();
    PaletteMapper mapper(palette);
    for (int i = 0; i < 255; ++i) {
        // The inner loop below replaces this with the lowest earlier entry of the same colour; for
        // i = 9 that is j = 5, because entry 9 was copied from entry 5.
        int expected = i == 9 ? 5 : i;
        // Entries repeat where i % 64 and (i / 4) % 64 and (i * 7) % 64 agree.
        for (int j = 0; j < i; ++j)
            if (palette.Red(j) == palette.Red(i) && palette.Green(j) == palette.Green(i) &&
                palette.Blue(j) == palette.Blue(i)) {
                expected = j;
                break;
            }
        ASSERT_EQ(mapper.Map(palette.Red(i), palette.Green(i), palette.Blue(i)), expected) << "entry " << i;
    }
}

// Pixel 0 has alpha 127 and pixel 1 has 128, so the test pins the transparency threshold between
// them; all other pixels are opaque.
TEST(PaletteMapper, AlphaDecidesTransparencyAndDitherKeepsItsMix)
{
    Palette palette = TestPalette();
    PaletteMapper mapper(palette);
    // A flat colour halfway between entries 0 (black) and 4 (4,1,28 in 6 bits).
    const int w = 16, h = 16;
    std::vector<uint8_t> rgba(4 * w * h);
    for (int i = 0; i < w * h; ++i) {
        rgba[4 * i] = static_cast<uint8_t>(palette.Red(4) / 2);
        rgba[4 * i + 1] = static_cast<uint8_t>(palette.Green(4) / 2);
        rgba[4 * i + 2] = static_cast<uint8_t>(palette.Blue(4) / 2);
        // The colour is half of entry 4's channels, so it lies between two entries: without
        // dithering one index is used, and with either dithering method more than one.
        rgba[4 * i + 3] = i == 0 ? 127 : i == 1 ? 128 : 255;
    }
    struct Case {
        const char *name;
        Dither dither;
        bool mixes;
    } cases[] = {{"none", Dither::None, false}, {"ordered", Dither::Ordered, true}, {"diffusion", Dither::Diffusion, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> indices(w * h);
        mapper.MapImage(rgba.data(), w, h, c.dither, indices.data());
        EXPECT_EQ(indices[0], kTransparentIndex);
        EXPECT_NE(indices[1], kTransparentIndex);
        std::set<uint8_t> used(indices.begin() + 1, indices.end());
        EXPECT_EQ(used.count(kTransparentIndex), 0u);
        EXPECT_EQ(used.size() > 1, c.mixes);
    }
}

// Imports two images as tiles 7 and 8, exports them both as separate PNGs and as one sheet, and
// requires every opaque and transparent pixel to come back unchanged.
TEST(ArtTool, ImportExportRoundTripIsPixelIdentical)
{
    ScopedWorkDir dir;
    Palette palette = TestPalette();
    kelvor::test::WriteFile("PALETTE.DAT", PaletteBytes(palette));
    // 3 x 2: distinct colours, one transparent pixel; a second 5 x 4 image.
    Image small = IndexedImage(palette, 3, 2, [](int x, int y) { return x == 2 && y == 1 ? 255 : 10 * x + y + 1; });
    // (x * 37 + y * 11) % 250 never reaches 255, so the large image has no transparent pixel.
    Image large = IndexedImage(palette, 5, 4, [](int x, int y) { return (x * 37 + y * 11) % 250; });
    kelvor::test::WriteFile("small.png", EncodePng(small));
    kelvor::test::WriteFile("large.png", EncodePng(large));

    ToolResult imported = Art({"import", "--palette", "PALETTE.DAT", "--output", "T.ART", "--first", "7", "small.png",
                               "large.png"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    kelvor::gamedata::ArtFile art = ReadArtFile("T.ART");
    EXPECT_EQ(art.firstTile, 7u);
    ASSERT_EQ(art.tiles.size(), 2u);
    // Column by column: (0,0) (0,1) (1,0) (1,1) (2,0) (2,1).
    EXPECT_EQ(art.tiles[0].pixels, (std::vector<uint8_t>{1, 2, 11, 12, 21, 255}));

    ToolResult exported = Art({"export", "--palette", "PALETTE.DAT", "--output", "out", "T.ART"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Exported file names carry the tile number padded to four digits, so --first 7 gives tile0007
    // and tile0008.
    for (auto [file, original] : {std::pair{"out/tile0007.png", &small}, std::pair{"out/tile0008.png", &large}}) {
        SCOPED_TRACE(file);
        Image back;
        std::string reason;
        ASSERT_TRUE(DecodeImage(ReadFile(file), &back, &reason)) << reason;
        EXPECT_EQ(back.width, original->width);
        EXPECT_EQ(back.rgba, original->rgba);
    }

    ToolResult sheet = Art({"export", "--palette", "PALETTE.DAT", "--sheet", "sheet.png", "T.ART"});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    Image contact;
    std::string reason;
    ASSERT_TRUE(DecodeImage(ReadFile("sheet.png"), &contact, &reason)) << reason;
    // Both tiles must fit across the sheet, and the first tile's top-left pixel is expected at (2,
    // 2) of the sheet.
    EXPECT_GE(contact.width, 3 + 5);
    EXPECT_EQ(std::vector<uint8_t>(contact.At(2, 2), contact.At(2, 2) + 4),
              std::vector<uint8_t>(small.At(0, 0), small.At(0, 0) + 4));
}

// Cuts a sheet into cells with animation settings, then checks that --update replaces and adds
// tiles in an existing file and that list reports the result.
TEST(ArtTool, SheetCellsAnimationAndUpdate)
{
    ScopedWorkDir dir;
    Palette palette = TestPalette();
    kelvor::test::WriteFile("PALETTE.DAT", PaletteBytes(palette));
    // A 4 x 2 sheet of 2 x 1 cells: cell k (row by row) is colour 100 + k.
    Image sheet = IndexedImage(palette, 4, 2, [](int x, int y) { return 100 + y * 2 + x / 2; });
    kelvor::test::WriteFile("sheet.png", EncodePng(sheet));
    kelvor::test::WriteFile("one.png", EncodePng(IndexedImage(palette, 1, 1, [](int, int) { return 42; })));

    ToolResult cut = Art({"import", "--palette", "PALETTE.DAT", "--output", "T.ART", "--grid", "2x1", "--first", "3",
                          "--frames", "3", "--animation", "forward", "--speed", "5", "--offset", "-2,7", "sheet.png"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    kelvor::gamedata::ArtFile art = ReadArtFile("T.ART");
    ASSERT_EQ(art.tiles.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(art.tiles[k].width, 2);
        EXPECT_EQ(art.tiles[k].pixels, std::vector<uint8_t>(2, static_cast<uint8_t>(100 + k)));
        Animation a = AnimationOf(art.tiles[k].animation);
        EXPECT_EQ(a.offsetX, -2);
        EXPECT_EQ(a.offsetY, 7);
        // Frames, type and speed are set only on the first tile of the run, while the offset is
        // set on every tile.
        EXPECT_EQ(a.frames, k == 0 ? 3 : 0);
        EXPECT_EQ(a.type, k == 0 ? 2 : 0);
        EXPECT_EQ(a.speed, k == 0 ? 5 : 0);
    }
    // The packed word holds frames in the low 6 bits, the animation type in bits 6 and 7 (forward
    // is 2), offset x as a byte (-2 is 0xFE), offset y in the next byte and speed in the top byte.
    EXPECT_EQ(art.tiles[0].animation, 3u | 2u << 6 | 0xFEu << 8 | 7u << 16 | 5u << 24);

    // --update replaces tile 4 and adds tile 9, keeping 3, 5 and 6.
    ASSERT_EQ(Art({"import", "--palette", "PALETTE.DAT", "--output", "T.ART", "--update", "--first", "4", "one.png"}).status, 0);
    ASSERT_EQ(Art({"import", "--palette", "PALETTE.DAT", "--output", "T.ART", "--update", "--first", "9", "one.png"}).status, 0);
    // Tile 4 now holds colour 42, tiles 7 and 8 exist with no pixels (width 0), and tile 9 holds
    // 42, so the file spans 3 to 9, or seven tiles.
    art = ReadArtFile("T.ART");
    EXPECT_EQ(art.firstTile, 3u);
    ASSERT_EQ(art.tiles.size(), 7u);
    EXPECT_EQ(art.tiles[0].pixels, std::vector<uint8_t>(2, 100));
    EXPECT_EQ(art.tiles[1].pixels, std::vector<uint8_t>{42});
    EXPECT_EQ(art.tiles[3].pixels, std::vector<uint8_t>(2, 103));
    EXPECT_EQ(art.tiles[4].width, 0);
    EXPECT_EQ(art.tiles[6].pixels, std::vector<uint8_t>{42});

    ToolResult listed = Art({"list", "T.ART"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("    3     2x1     3 frames forward speed 5, offset -2,7  T.ART"), std::string::npos)
        << listed.out;
    // Five tiles have pixels: 3, 4, 5, 6 and 9.
    EXPECT_NE(listed.out.find("T.ART: tiles 3 to 9, 5 with pixels"), std::string::npos) << listed.out;
}

// Exporting the palette as a swatch image or as a GIMP palette and importing it again must give
// back the same 768 bytes.
TEST(ArtTool, PaletteSwatchAndGimpFileRoundTrip)
{
    ScopedWorkDir dir;
    Palette palette = TestPalette();
    kelvor::test::WriteFile("PALETTE.DAT", PaletteBytes(palette));
    for (const char *format : {"swatch.png", "colours.gpl"}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(Art({"palette", "export", "--output", format, "PALETTE.DAT"}).status, 0);
        ToolResult back = Art({"palette", "import", "--output", "AGAIN.DAT", format});
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(ReadFile("AGAIN.DAT"), PaletteBytes(palette));
    }
}

// A GIMP palette serves as --palette as PALETTE.DAT does (every index
// kept), and --update makes a file that is not there yet.
TEST(ArtTool, GimpPaletteImportsAndUpdateMakesANewFile)
{
    ScopedWorkDir dir;
    Palette palette = TestPalette();
    kelvor::test::WriteFile("PALETTE.DAT", PaletteBytes(palette));
    // Every index from 0 to 255 appears once, so both imports must map every colour alike, and
    // index 255 must come out transparent both times.
    kelvor::test::WriteFile("all.png", EncodePng(IndexedImage(palette, 16, 16, [](int x, int y) { return y * 16 + x; })));
    ASSERT_EQ(Art({"palette", "export", "--output", "colours.gpl", "PALETTE.DAT"}).status, 0);
    ASSERT_EQ(Art({"import", "--palette", "PALETTE.DAT", "--output", "A.ART", "--first", "2", "all.png"}).status, 0);
    ToolResult gimp = Art({"import", "--palette", "colours.gpl", "--output", "B.ART", "--update", "--first", "2", "all.png"});
    ASSERT_EQ(gimp.status, 0) << gimp.err;
    // B.ART did not exist before --update, yet it must match A.ART byte for byte.
    EXPECT_EQ(ReadFile("B.ART"), ReadFile("A.ART"));
}

TEST(ArtTool, RefusesUnusableInputAndLeavesTheOutputAlone)
{
    ScopedWorkDir dir;
    Palette palette = TestPalette();
    kelvor::test::WriteFile("PALETTE.DAT", PaletteBytes(palette));
    kelvor::test::WriteFile("short.DAT", std::vector<uint8_t>(700, 1));
    std::vector<uint8_t> png = EncodePng(IndexedImage(palette, 8, 8, [](int x, int) { return x; }));
    kelvor::test::WriteFile("good.png", png);
    kelvor::test::WriteFile("truncated.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    kelvor::test::WriteFile("text.png", std::string("not an image at all"));
    kelvor::test::WriteFile("wide.png", EncodePng(BlankImage(4097, 1)));
    // A PNG header claiming 0 x 0 pixels.
    std::vector<uint8_t> zero = png;
    // Bytes 16 to 23 are the width and height in the header chunk, after the 8-byte signature and
    // the chunk's length and type.
    std::fill(zero.begin() + 16, zero.begin() + 24, 0);
    kelvor::test::WriteFile("zero.png", zero);
    fs::create_directory("folder.png");
    std::vector<uint8_t> art = kelvor::gamedata::WriteArt(0, {kelvor::gamedata::PatternTile(4, 4, 0)});
    // With the last three bytes cut off, the 4 x 4 tile's pixel data runs past the end of the
    // file.
    kelvor::test::WriteFile("damaged.ART", std::vector<uint8_t>(art.begin(), art.end() - 3));
    const std::vector<uint8_t> previous = {'o', 'l', 'd'};

    // good.png is 8 x 8, so a 3x3 grid does not divide it, and a 4x8 grid gives two cells,
    // numbered 9215 and 9216, the second past the last tile number.
    const kelvor::test::RefusedRun cases[] = {
        {"truncated image", {"truncated.png"}, "'truncated.png' cannot be used"},
        {"not an image", {"text.png"}, "'text.png' cannot be used: it is not an image"},
        {"over 4096 a side", {"wide.png"}, "its size is 4097x1 pixels, more than the 4096x4096 that can be read (64 MiB)"},
        {"zero size", {"zero.png"}, "'zero.png' cannot be used: its size is 0x0 pixels"},
        {"a folder", {"folder.png"}, "'folder.png' is a folder"},
        {"missing image", {"missing.png"}, "cannot open 'missing.png'"},
        {"palette too short", {"--palette", "short.DAT", "good.png"}, "'short.DAT' is not a palette: it holds 700 bytes"},
        {"grid that does not divide", {"--grid", "3x3", "good.png"}, "not a whole number of 3x3 cells"},
        {"tiles past 9215", {"--first", "9215", "--grid", "4x8", "good.png"}, "run past the last tile number 9215"},
    };
    for (const kelvor::test::RefusedRun &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"import", "--output", "OUT.ART"};
        // A case that names its own palette replaces the default one instead of giving --palette
        // twice.
        if (std::find(c.args.begin(), c.args.end(), "--palette") == c.args.end())
            args.insert(args.end(), {"--palette", "PALETTE.DAT"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Each case is checked against its expected message, with OUT.ART and the bytes "old" as
        // the output file to keep.
        kelvor::test::ExpectRefusedKeeping(Art, args, c.message, "OUT.ART", previous);
    }

    ToolResult update = Art({"import", "--palette", "PALETTE.DAT", "--output", "damaged.ART", "--update", "good.png"});
    EXPECT_EQ(update.status, 2);
    EXPECT_NE(update.err.find("'damaged.ART' is damaged: the pixels of tile 0 run past its end"), std::string::npos)
        << update.err;
    // The refused update must leave the damaged file at its cut length.
    EXPECT_EQ(ReadFile("damaged.ART").size(), art.size() - 3);

    ToolResult option = Art({"import", "--palette", "PALETTE.DAT", "--output", "OUT.ART", "--dither", "fancy", "good.png"});
    EXPECT_EQ(option.status, 2);
    // An unknown --dither value gives status 2 and the usage text.
    EXPECT_NE(option.err.find("usage: kelvor-art"), std::string::npos);
}
