// Model and skin parsing: well-formed files written by the tools library come
// back as written; files whose counts, offsets or sizes lie are refused
// without reading outside the buffer (the sanitizer build checks that).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model_formats.h"
#include "model_writer.h"

namespace {

using namespace kelvor::prism;
using namespace kelvor::gamedata;

void PutI32(std::vector<uint8_t> &bytes, size_t at, int32_t value)
{
    // Writes in host byte order with no bounds check; at + 4 must not exceed the size.
    std::memcpy(&bytes[at], &value, 4);
}

// A way to damage a good file, named for the row's trace.
struct Damage {
    // Passed to SCOPED_TRACE and to each expectation, so a failure names its case.
    const char *name;
    std::function<void(std::vector<uint8_t> &)> corrupt;
};

// Each damaged copy of `good` is refused by `parse` with a reason.
template <typename Model, size_t N>
void ExpectEachRefused(const std::vector<uint8_t> &good, const Damage (&cases)[N],
                       bool (*parse)(const uint8_t *, size_t, Model &, std::string &))
{
    for (const Damage &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so damage never builds up across rows.
        std::vector<uint8_t> file = good;
        c.corrupt(file);
        Model model;
        std::string error;
        EXPECT_FALSE(parse(file.data(), file.size(), model, error)) << c.name;
        // A refusal must also give a reason; a bare false fails.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

Md3Data SmallMd3()
{
    Md3SurfaceData surface;
    surface.shaderPath = "models/ship/hull.tga";
    surface.vertices = {{0, 0, 0}, {64, 0, 0}, {0, 64, 32}};
    surface.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    surface.triangles = {{0, 1, 2}};
    // A second surface with no shader path, so the parser's zero-shader case is covered.
    Md3SurfaceData bare;
    bare.vertices = {{1, 2, 3}};
    bare.texCoords = {{0.5f, 0.5f}};
    bare.triangles = {{0, 0, 0}};
    Md3Data desc;
    desc.frameCount = 2;
    desc.tagsPerFrame = 1;
    desc.surfaces = {surface, bare};
    return desc;
}

Md2Data SmallMd2()
{
    Md2Data desc;
    desc.skinWidth = 32;
    desc.skinHeight = 16;
    desc.skins = {"skins/red.pcx"};
    desc.texCoords = {{0, 0}, {32, 0}, {0, 16}};
    desc.triangles = {{{0, 1, 2}, {0, 1, 2}}};
    desc.scale = {2, 3, 4};
    desc.translate = {-1, -2, -3};
    desc.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 20, 5}};
    desc.frameCount = 2;
    return desc;
}

TEST(Md3Parse, ReadsSurfacesShadersAndFrameZero)
{
    std::vector<uint8_t> file = WriteMd3(SmallMd3());
    Md3Model model;
    std::string error;
    // The error text is streamed, so a failed parse shows why.
    ASSERT_TRUE(ParseMd3(file.data(), file.size(), model, error)) << error;
    ASSERT_EQ(model.surfaces.size(), 2u);
    const Md3Surface &hull = model.surfaces[0];
    EXPECT_EQ(hull.shaderCount, 1);
    EXPECT_EQ(hull.shaderPath, "models/ship/hull.tga");
    ASSERT_EQ(hull.triangles.size(), 1u);
    EXPECT_EQ(hull.triangles[0], (std::array<int32_t, 3>{0, 1, 2}));
    EXPECT_EQ(hull.vertices[2], (std::array<int16_t, 3>{0, 64, 32}));
    EXPECT_FLOAT_EQ(hull.texCoords[1][0], 1.0f);
    EXPECT_EQ(model.surfaces[1].shaderCount, 0);
    EXPECT_TRUE(model.surfaces[1].shaderPath.empty());

    Md3Data empty;
    empty.frameCount = 0;
    file = WriteMd3(empty);
    // The same model object is parsed into again; an empty result shows the parser replaces old
    // surfaces rather than appending to them.
    ASSERT_TRUE(ParseMd3(file.data(), file.size(), model, error)) << error;
    EXPECT_TRUE(model.surfaces.empty());
}

TEST(Md3Parse, RefusesFilesWhoseNumbersLie)
{
    // The fixture has no frames or tags before its surface in these cases,
    // so the first surface starts at 108.
    Md3Data desc = SmallMd3();
    desc.frameCount = 0;
    desc.tagsPerFrame = 0;
    const std::vector<uint8_t> good = WriteMd3(desc);
    // Per-surface damage below is placed relative to this offset.
    const size_t surface = kMd3FirstSurfaceOffset;
    // Offsets 84, 76 and 80 hold the surface, frame and tag counts, as the row names show; surface
    // + N reaches into the first surface's header.
    const Damage cases[] = {
        {"shorter than the header", [](auto &f) { f.resize(60); }},
        {"cut inside a surface", [](auto &f) { f.resize(f.size() - 5); }},
        {"negative surface count", [](auto &f) { PutI32(f, 84, -1); }},
        {"surface count past the file", [](auto &f) { PutI32(f, 84, 3); }},
        {"surface count over capacity", [](auto &f) { PutI32(f, 84, 257); }},
        {"frames over capacity", [](auto &f) { PutI32(f, 76, 257); }},
        {"tags over capacity", [](auto &f) { PutI32(f, 76, 2); PutI32(f, 80, 513); }},
        {"frames past the file", [](auto &f) { PutI32(f, 76, 200); }},
        {"surface end below its header", [=](auto &f) { PutI32(f, surface + 104, 50); }},
        {"surface end past the file", [=](auto &f) { PutI32(f, surface + 104, 100000); }},
        {"surface data over 65536 bytes", [=](auto &f) { f.resize(surface + 108 + 65537); PutI32(f, surface + 104, 108 + 65537); }},
        {"triangle count x 12 wraps 32 bits", [=](auto &f) { PutI32(f, surface + 84, 0x15555556); }},
        {"negative triangle count", [=](auto &f) { PutI32(f, surface + 84, -3); }},
        {"vertex count past the surface", [=](auto &f) { PutI32(f, surface + 80, 1000); }},
        {"triangle offset past the surface", [=](auto &f) { PutI32(f, surface + 88, 0x7ffffff0); }},
        {"negative vertex offset", [=](auto &f) { PutI32(f, surface + 100, -8); }},
        {"triangle names a missing vertex", [=](auto &f) { PutI32(f, surface + 108 + 68 + 8, 3); }},
        {"negative vertex index", [=](auto &f) { PutI32(f, surface + 108 + 68, -1); }},
    };
    // A row whose lie the parser missed fails, because parse must return false with a reason.
    ExpectEachRefused(good, cases, ParseMd3);
}

TEST(Md2Parse, ReadsSkinsTrianglesAndFrameZero)
{
    const std::vector<uint8_t> file = WriteMd2(SmallMd2());
    Md2Model model;
    std::string error;
    ASSERT_TRUE(ParseMd2(file.data(), file.size(), model, error)) << error;
    EXPECT_EQ(model.skinWidth, 32);
    EXPECT_EQ(model.skinHeight, 16);
    ASSERT_EQ(model.skins.size(), 1u);
    EXPECT_EQ(model.skins[0], "skins/red.pcx");
    ASSERT_EQ(model.triangles.size(), 1u);
    EXPECT_EQ(model.triangles[0].vertex[2], 2);
    EXPECT_EQ(model.triangles[0].texCoord[1], 1);
    EXPECT_EQ(model.texCoords[1], (std::array<int16_t, 2>{32, 0}));
    EXPECT_EQ(model.vertices[2], (std::array<uint8_t, 3>{0, 20, 5}));
    EXPECT_FLOAT_EQ(model.scale[2], 4);
    EXPECT_FLOAT_EQ(model.translate[0], -1);
}

TEST(Md2Parse, RefusesFilesWhoseNumbersLie)
{
    const std::vector<uint8_t> good = WriteMd2(SmallMd2());
    // Besides the named offset constants, raw header positions are used. 20 holds the skin count,
    // 24 the vertex count, 28 the texture coordinate count, 56 the frame offset and 8 the skin
    // width, as the row names show. The coordinate count 0x40000001 times 4 is 0x100000004, which
    // wraps to 4. The fixture has three vertices, so index 7 is out of range. Two 0xFF bytes read
    // as the int16 -1 in either byte order.
    const Damage cases[] = {
        {"shorter than the header", [](auto &f) { f.resize(40); }},
        {"cut inside the last frame", [](auto &f) { f.resize(f.size() - 5); }},
        {"no frames", [](auto &f) { PutI32(f, kMd2FrameCountOffset, 0); }},
        {"frames over capacity", [](auto &f) { PutI32(f, kMd2FrameCountOffset, 513); }},
        {"triangles over capacity", [](auto &f) { PutI32(f, kMd2TriangleCountOffset, 4097); }},
        {"vertices over capacity", [](auto &f) { PutI32(f, 24, 2049); }},
        {"negative skin count", [](auto &f) { PutI32(f, 20, -1); }},
        {"skin count past the file", [](auto &f) { PutI32(f, 20, 100000); }},
        {"texture coordinate count x 4 wraps 32 bits", [](auto &f) { PutI32(f, 28, 0x40000001); }},
        {"triangle offset past the file", [](auto &f) { PutI32(f, kMd2TriangleOffsetOffset, 0x7ffffff8); }},
        {"negative frame offset", [](auto &f) { PutI32(f, 56, -40); }},
        {"skin width zero", [](auto &f) { PutI32(f, 8, 0); }},
        {"triangle names a missing vertex",
         [](auto &f) { int32_t at; std::memcpy(&at, &f[kMd2TriangleOffsetOffset], 4); f[at] = 7; }},
        {"triangle names a negative texture coordinate",
         [](auto &f) { int32_t at; std::memcpy(&at, &f[kMd2TriangleOffsetOffset], 4); f[at + 6] = 0xFF; f[at + 7] = 0xFF; }},
    };
    // Every row must be refused with a non-empty reason.
    ExpectEachRefused(good, cases, ParseMd2);
}

std::array<uint8_t, 768> TestPalette()
{
    std::array<uint8_t, 768> palette{};
    for (int i = 0; i < 256; ++i) {
        // Entry i is (i, 255 - i, 7), so a decoded pixel's red is its palette index.
        palette[i * 3] = static_cast<uint8_t>(i);
        palette[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        palette[i * 3 + 2] = 7;
    }
    return palette;
}

TEST(SkinDecode, PcxExpandsRunsThroughItsPalette)
{
    // Index 200 has both top bits set, so the writer must code it as a run.
    const std::vector<uint8_t> indices = {1, 1, 1, 200, 5, 5};
    // A 3 by 2 image of six indices, so the decoder must give 6 * 3 = 18 bytes.
    const std::vector<uint8_t> file = WritePcx(3, 2, indices, TestPalette());
    RgbImage image;
    std::string error;
    ASSERT_TRUE(DecodePcx(file.data(), file.size(), image, error)) << error;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    ASSERT_EQ(image.rgb.size(), 18u);
    for (size_t i = 0; i < indices.size(); ++i) {
        EXPECT_EQ(image.rgb[i * 3], indices[i]) << i;
        EXPECT_EQ(image.rgb[i * 3 + 1], 255 - indices[i]) << i;
        EXPECT_EQ(image.rgb[i * 3 + 2], 7) << i;
    }
}

TEST(SkinDecode, PcxRunPastTheImageStopsAtItsEnd)
{
    // A 2 by 1 image coded as one run of 63 pixels, then the palette.
    std::vector<uint8_t> file = WritePcx(2, 1, {9, 9}, TestPalette());
    const size_t pixels = 128;
    // The pixel data starts right after the 128-byte header, and the writer coded both pixels as
    // one run of 2 (0xC2).
    ASSERT_EQ(file[pixels], 0xC2);
    // 0xFF asks for a 63-pixel run while the image holds 2.
    file[pixels] = 0xFF;
    RgbImage image;
    std::string error;
    ASSERT_TRUE(DecodePcx(file.data(), file.size(), image, error)) << error;
    ASSERT_EQ(image.rgb.size(), 6u);
    // Byte 3 is the second pixel's red, so 9 shows the run filled the image and stopped.
    EXPECT_EQ(image.rgb[3], 9);
}

TEST(SkinDecode, RefusesBadPcxAndTga)
{
    const std::vector<uint8_t> pcx = WritePcx(3, 2, {1, 1, 1, 200, 5, 5}, TestPalette());
    // Twelve bytes make 2 by 2 pixels of 3 bytes each.
    const std::vector<uint8_t> tga = WriteTga(2, 2, std::vector<uint8_t>(12, 50));
    struct Case {
        const char *name;
        bool isPcx;
        std::function<void(std::vector<uint8_t> &)> corrupt;
    };
    // Byte 3 holds bits per pixel and 65 the plane count; 8-9 is a two-byte field set to 0xFFFF to
    // force an over-4096 width. The palette marker sits just before the last 768 bytes. For TGA,
    // byte 2 is the image type, and setting 0x80 in byte 13 sets the width's top bit.
    const Case cases[] = {
        {"pcx shorter than its header", true, [](auto &f) { f.resize(100); }},
        {"pcx not 8 bits", true, [](auto &f) { f[3] = 4; }},
        {"pcx three planes", true, [](auto &f) { f[65] = 3; }},
        {"pcx maximum below minimum", true, [](auto &f) { f[4] = 9; }},
        {"pcx over 4096 pixels wide", true, [](auto &f) { f[8] = 0xFF; f[9] = 0xFF; }},
        {"pcx pixels cut short", true, [](auto &f) { f.resize(129); }},
        {"pcx run value cut off", true, [](auto &f) { f.resize(131); }},
        {"pcx no palette marker", true, [](auto &f) { f[f.size() - 769] = 0; }},
        {"pcx palette cut short", true, [](auto &f) { f.resize(f.size() - 1); }},
        {"tga shorter than its header", false, [](auto &f) { f.resize(10); }},
        {"tga run-length coded", false, [](auto &f) { f[2] = 10; }},
        {"tga negative width", false, [](auto &f) { f[13] = 0x80; }},
        {"tga pixels past the end", false, [](auto &f) { f.resize(f.size() - 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an undamaged copy of its own format.
        std::vector<uint8_t> file = c.isPcx ? pcx : tga;
        c.corrupt(file);
        RgbImage image;
        std::string error;
        const bool ok = c.isPcx ? DecodePcx(file.data(), file.size(), image, error)
                                : DecodeTga(file.data(), file.size(), image, error);
        EXPECT_FALSE(ok) << c.name;
    }
}

TEST(SkinDecode, TgaSwapsBlueAndRed)
{
    const std::vector<uint8_t> file = WriteTga(1, 1, {10, 20, 30});
    // The 18-byte header ends at 17, so byte 18 is the first pixel's first stored byte.
    EXPECT_EQ(file[18], 30);  // stored blue first
    RgbImage image;
    std::string error;
    ASSERT_TRUE(DecodeTga(file.data(), file.size(), image, error)) << error;
    EXPECT_EQ(image.rgb, (std::vector<uint8_t>{10, 20, 30}));
}

// Each row's input turns into the row's expected text through `convert`.
template <size_t N>
void ExpectEachGives(std::string (*convert)(const std::string &),
                     const std::pair<const char *, const char *> (&cases)[N])
{
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(convert(input), expected) << input;
    }
}

TEST(SkinPaths, StayInsideTheGameDirectories)
{
    // MD3 paths keep only the last component, under ./MODELS/. A trailing separator, a bare "..",
    // or an empty input gives an empty name.
    const std::pair<const char *, const char *> md3[] = {
        {"models/ship/hull.tga", "./MODELS/hull.tga"},
        {"hull.tga", "./MODELS/hull.tga"},
        {"models\\ship\\HULL.TGA", "./MODELS/HULL.TGA"},
        {"/etc/passwd", "./MODELS/passwd"},
        {"models/..", ""},
        {"models/", ""},
        {"", ""},
    };
    ExpectEachGives(Md3SkinFileName, md3);

    // MD2 paths keep their directories with / separators. Absolute, drive-letter and ".."
    // components are refused. "..b" passes, since only a whole ".." component counts.
    const std::pair<const char *, const char *> md2[] = {
        {"skins/red.pcx", "skins/red.pcx"},
        {"skins\\red.pcx", "skins/red.pcx"},
        {"a/..b/c.pcx", "a/..b/c.pcx"},
        {"/etc/red.pcx", ""},
        {"\\red.pcx", ""},
        {"C:\\red.pcx", ""},
        {"../red.pcx", ""},
        {"skins/../../red.pcx", ""},
        {"skins\\..\\red.pcx", ""},
        {"skins/..", ""},
        {"", ""},
    };
    ExpectEachGives(Md2SkinFileName, md2);
}

TEST(ModelPaths, ExtensionChoosesTheLoader)
{
    // Only a dot in the last component counts, so "dir.d/ship" has no extension; the result is
    // upper-cased with its dot.
    const std::pair<const char *, const char *> cases[] = {
        {"ship.md3", ".MD3"}, {"SHIP.MD3", ".MD3"}, {"a/b.Md2", ".MD2"},
        {"ship.obj", ".OBJ"}, {"dir.d/ship", ""},   {"ship", ""},
    };
    ExpectEachGives(UpperExtension, cases);
}

}  // namespace
