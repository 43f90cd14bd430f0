// The public graphics exports with the headless renderer: the map store and
// requests through a real render thread, display-list helpers, the TGA writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "kelvor.h"
#include "test_support.h"
#include "write_faults.h"

namespace {

using kelvor::test::ReadFile;
using kelvor::test::ScopedWorkDir;

// Narrows each int to a byte, so headers can be written as plain literals; a value above 255 keeps
// only its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// First in the file: it checks a process in which no renderer was ever
// started, which holds only while no other test has run before it in the same
// process.
TEST(GfxWithoutRenderer, OnlyTheStoringExportsWork)
{
    // With no renderer, Update still returns 17 for these arguments, and SetStatus and
    // SetDisplayList (even with a null list) accept input without failing.
    EXPECT_EQ(KELVOR_GFX_Update(1, 2, 3, 4, 5), 17);
    KELVOR_GFX_SetStatus(7);
    DisplayList list{};
    KELVOR_GFX_SetDisplayList(2, &list);
    KELVOR_GFX_SetDisplayList(2, nullptr);
    EXPECT_EQ(KELVOR_GFX_GetScreenWidth(), 0);
    EXPECT_EQ(KELVOR_GFX_GetScreenHeight(), 0);
    EXPECT_EQ(KELVOR_GFX_GetMapAddress(), nullptr);
    EXPECT_EQ(KELVOR_GFX_SetMap(nullptr), 0);
    // Getters report zero sizes and no map, and SetMap and TakeScreenShot both return 0.
    EXPECT_EQ(KELVOR_GFX_TakeScreenShot("x.tga"), 0);
    // Without a renderer both calls do nothing: a second lock would block.
    KELVOR_GFX_LockMap();
    KELVOR_GFX_LockMap();
    KELVOR_GFX_UnlockMap();
    KELVOR_GFX_UnlockMap();
    // Destroy also returns 0 when nothing was ever started.
    EXPECT_EQ(KELVOR_GFX_Destroy(), 0);
}

TEST(HeadlessRenderer, KeepsTheContractAndTheMapStore)
{
    ScopedWorkDir dir;
    ASSERT_NE(KELVOR_GFX_Initialize(KELVOR_HEADLESS_RENDERER), 0);
    MapData *address = KELVOR_GFX_GetMapAddress();
    ASSERT_NE(address, nullptr);
    // A fresh headless store holds an empty map, and the renderer reports a 640 by 480 screen.
    EXPECT_EQ(address->sectorCount, 0);
    EXPECT_EQ(address->wallCount, 0);
    EXPECT_EQ(address->spriteCount, 0);
    EXPECT_EQ(KELVOR_GFX_GetScreenWidth(), 640);
    EXPECT_EQ(KELVOR_GFX_GetScreenHeight(), 480);

    // MapData is large, so it goes on the heap; calloc zeroes every byte, which keeps the
    // whole-struct memcmp below exact.
    std::unique_ptr<MapData, decltype(&std::free)> map(
        static_cast<MapData *>(std::calloc(1, sizeof(MapData))), &std::free);
    map->sectorCount = 2;
    map->wallCount = 8;
    // Setting a late sprite makes the comparison check the far end of the struct, not just the
    // counts.
    map->sprites[4095].x = 12345;
    EXPECT_EQ(KELVOR_GFX_SetMap(map.get()), 1);
    // SetMap copies into the existing store, so the address handed out earlier stays valid.
    EXPECT_EQ(KELVOR_GFX_GetMapAddress(), address);
    EXPECT_EQ(std::memcmp(address, map.get(), sizeof(MapData)), 0);

    KELVOR_GFX_SetStatus(7);
    EXPECT_EQ(KELVOR_GFX_TakeScreenShot("black.tga"), 0);
    auto shot = ReadFile("black.tga");
    ASSERT_EQ(shot.size(), 18u + 640 * 480 * 4);
    // TGA header bytes 12 to 17 hold width and height little-endian and then the bit depth: 640 is
    // 0x0280, 480 is 0x01E0, 32 bits, descriptor 0.
    EXPECT_EQ(std::vector<uint8_t>(shot.begin() + 12, shot.begin() + 18),
              Bytes({0x80, 0x02, 0xE0, 0x01, 0x20, 0x00}));
    EXPECT_EQ(KELVOR_GFX_Destroy(), 0);
    // After Destroy the store is gone, and SetMap returns 0.
    EXPECT_EQ(KELVOR_GFX_SetMap(map.get()), 0);
}

TEST(HeadlessRenderer, RunsWithoutADisplayOrANamedVideoDriver)
{
    kelvor::test::ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    kelvor::test::ScopedEnv display("DISPLAY", nullptr);
    kelvor::test::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ASSERT_NE(KELVOR_GFX_Initialize(KELVOR_HEADLESS_RENDERER), 0);
    std::unique_ptr<MapData, decltype(&std::free)> map(
        static_cast<MapData *>(std::calloc(1, sizeof(MapData))), &std::free);
    EXPECT_EQ(KELVOR_GFX_SetMap(map.get()), 1);
    EXPECT_EQ(KELVOR_GFX_Destroy(), 0);
}

TEST(SaveImageAsTGA, WritesTheHeaderAndThePixelsUnchanged)
{
    ScopedWorkDir dir;
    struct Case {
        int32_t width, height, bits;
        std::vector<uint8_t> header12to17;
        size_t pixelBytes;
    };
    const Case cases[] = {
        {640, 480, 32, Bytes({0x80, 0x02, 0xE0, 0x01, 0x20, 0x00}), 1228800},
        {3, 2, 24, Bytes({3, 0, 2, 0, 24, 0}), 18},
        {5, 1, 15, Bytes({5, 0, 1, 0, 15, 0}), 5},  // 15 / 8 truncates to 1 byte each
        {-5, 2, 32, Bytes({0xFB, 0xFF, 2, 0, 32, 0}), 0},
        {70000, 1, 8, Bytes({0x70, 0x11, 1, 0, 8, 0}), 70000},  // low 16 bits in the header
        {4, 4, 4, Bytes({4, 0, 4, 0, 4, 0}), 0},
    };
    std::vector<uint8_t> pixels(1228800);
    // The pattern i * 7 + 1 makes a shifted or reordered copy fail the comparison.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
        KELVOR_GFX_SaveImageAsTGA("out.tga", c.width, c.height, c.bits, pixels.data());
        auto file = ReadFile("out.tga");
        ASSERT_EQ(file.size(), 18 + c.pixelBytes);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 12),
                  Bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 12, file.begin() + 18), c.header12to17);
        EXPECT_TRUE(std::equal(file.begin() + 18, file.end(), pixels.begin()));
    }
}

TEST(SaveImageAsTGA, UnwritableFileIsReportedOnTheConsole)
{
    ScopedWorkDir dir;
    KELVOR_CONSOLE_Clear();
    KELVOR_GFX_SaveImageAsTGA("no-such-dir/shot.tga", 2, 2, 32, nullptr);
    KELVOR_GFX_SaveImageAsTGA(nullptr, 2, 2, 32, nullptr);
    // The null-name call adds nothing to the log; only the unwritable path is reported.
    EXPECT_STREQ(KELVOR_CONSOLE_GetLogText(), "Couldn't save image 'no-such-dir/shot.tga'\r\n");
    // A null pixel pointer writes the header alone.
    KELVOR_GFX_SaveImageAsTGA("empty.tga", 2, 2, 32, nullptr);
    EXPECT_EQ(ReadFile("empty.tga").size(), 18u);
}

TEST(SaveImageAsTGA, AFailedWriteKeepsTheOldImageAndIsReported)
{
    ScopedWorkDir dir;
    // Makes an existing 18-byte file to check that it survives.
    KELVOR_GFX_SaveImageAsTGA("shot.tga", 2, 2, 32, nullptr);
    std::vector<uint8_t> old = ReadFile("shot.tga");
    std::vector<uint8_t> pixels(640 * 480 * 4, 0x55);
    // The size cap of 100000 bytes makes the 1228818-byte write fail partway through; the lambda's
    // 0 or 1 comes back as status.
    int status = kelvor::test::RunWithFileSizeLimit(100000, [&] {
        KELVOR_CONSOLE_Clear();
        KELVOR_GFX_SaveImageAsTGA("shot.tga", 640, 480, 32, pixels.data());
        return std::string(KELVOR_CONSOLE_GetLogText()) == "Couldn't save image 'shot.tga'\r\n" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    // The failed write leaves the earlier file byte for byte as it was.
    EXPECT_EQ(ReadFile("shot.tga"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "no temporary file is left";
}

TEST(AddTileToDisplayList, AppendsOrWritesTheGivenEntry)
{
    struct Case {
        int32_t count, index;
        int32_t result, countAfter;
    };
    const Case cases[] = {
        {3, -1, 3, 4},    // append: entry 3, count grows
        {3, 7, 7, 3},     // a given index leaves count alone
        {0, -1, 0, 1},
        {511, -1, 511, 512},
        {512, -1, -1, 512},  // full: nothing written
        {3, 512, -1, 3},
        {3, -2, -1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.index);
        auto list = std::make_unique<DisplayList>();
        // Filling with 0x5A makes any byte the call did not write easy to spot.
        std::memset(list.get(), 0x5A, sizeof(DisplayList));
        list->count = c.count;
        auto before = std::make_unique<DisplayList>(*list);
        EXPECT_EQ(KELVOR_GFX_AddTileToDisplayList(77, -10, 20, list.get(), c.index), c.result);
        EXPECT_EQ(list->count, c.countAfter);
        if (c.result >= 0) {
            DisplayListEntry &e = list->entries[c.result];
            EXPECT_EQ(e.kind, DL_TILE);
            EXPECT_EQ(e.data[0], -10);
            EXPECT_EQ(e.data[1], 20);
            EXPECT_EQ(e.data[2], 77);
            // Words beyond the tile number are left as they were.
            EXPECT_EQ(std::memcmp(&e.data[3], &before->entries[c.result].data[3], 13 * 4), 0);
            // The expected copy is updated with the written entry and the new count, so the
            // whole-list memcmp proves nothing else changed.
            before->entries[c.result] = e;
        }
        before->count = list->count;
        EXPECT_EQ(std::memcmp(before.get(), list.get(), sizeof(DisplayList)), 0);
    }
    // A null list returns -1.
    EXPECT_EQ(KELVOR_GFX_AddTileToDisplayList(1, 0, 0, nullptr, -1), -1);
}

}  // namespace
