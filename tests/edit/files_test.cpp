// The editing library's file modes: maps open and save byte for byte, damaged
// and hostile files open with their problems or are refused with the reason,
// and a failed save leaves the old file as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>

#include "edit_fixtures.h"
#include "map_builder.h"
#include "test_support.h"
#include "write_faults.h"

using kelvor::edit::Map;
using kelvor::gamedata::MapFile;

namespace {

MapFile Rooms()
{
    // Two rooms with a pillar loop in A, and B with its own heights and floor slope, so the
    // encoded file exercises inner loops, differing sectors and a slope.
    kelvor::gamedata::MapBuilder b;
    b.AddRoom(0, 0, 1024, 1024, -1024, 0);
    b.AddInnerLoop({{256, 256}, {256, 768}, {768, 768}, {768, 256}});
    b.AddRoom(1024, 0, 2048, 1024, -512, 64);
    b.LinkSharedWalls();
    b.SetFloorSlope(1, 512);
    b.AddSprite(100, 100, 0, 1);
    return b.ToFile();
}

std::vector<uint8_t> Encoded(const MapFile &m) { return kelvor::gamedata::EncodeMap(m); }

TEST(EditFiles, MapsOpenAndSaveByteForByte)
{
    const struct {
        const char *name;
        std::function<std::vector<uint8_t>()> bytes;
    } cases[] = {
        {"builder rooms with a pillar and a slope", [] { return Encoded(Rooms()); }},
        {"a capacity map", [] { return Encoded(kelvor::gamedata::CapacityMap()); }},
        {"the sample game's first level", [] { return kelvor::test::ReadFile(KELVOR_SAMPLE_LEVEL_ONE); }},
        {"the sample game's second level", [] { return kelvor::test::ReadFile(KELVOR_SAMPLE_LEVEL_TWO); }},
        {"heights off the 16 grid and bytes after the last record",
         [] {
             // Heights off the 16 grid, an unusual version and three trailing bytes must all come
             // back unchanged, so opening keeps what the file holds rather than normalising it.
             MapFile m = Rooms();
             m.startZ = -3;
             m.sectors[0].floorZ = 17;
             m.sectors[1].ceilingZ = -8191;
             m.sprites[0].z = 5;
             m.version = 1234;
             std::vector<uint8_t> b = Encoded(m);
             for (uint8_t c : {0x00, 0xff, 0x7e}) b.push_back(c);
             return b;
         }},
        {"references outside the tables and more sprites than the engine holds",
         [] {
             // Dangling references and 5000 sprites are written as they are and must survive
             // opening and saving byte for byte.
             MapFile m = Rooms();
             m.walls[2].nextPoint = 900;
             m.walls[3].nextSector = -7;
             m.sectors[1].firstWall = 30000;
             m.sprites.resize(5000, m.sprites[0]);
             return Encoded(m);
         }},
    };
    // The case files are written under relative names inside a scratch directory that the guard
    // sets up for the test.
    kelvor::test::ScopedWorkDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.bytes();
        ASSERT_GT(bytes.size(), 22u);
        kelvor::test::WriteFile("in.map", bytes);
        Map map;
        std::string error;
        ASSERT_TRUE(kelvor::edit::OpenMap("in.map", &map, nullptr, &error)) << error;
        ASSERT_TRUE(kelvor::edit::SaveMap("out.map", map, &error)) << error;
        EXPECT_EQ(kelvor::test::ReadFile("out.map"), bytes);
        // ResaveMap reports success with 0, and its output must match the input just as SaveMap's
        // does.
        EXPECT_EQ(kelvor::edit::ResaveMap("in.map", "again.map", &error), 0) << error;
        EXPECT_EQ(kelvor::test::ReadFile("again.map"), bytes);
    }
}

TEST(EditFiles, DamagedFilesOpenWithTheirProblemsOrAreRefused)
{
    kelvor::test::ScopedWorkDir dir;
    // Losing even one byte makes the file shorter than its counts require.
    std::vector<uint8_t> cut = Encoded(Rooms());
    cut.resize(cut.size() - 1);
    kelvor::test::WriteFile("cut.map", cut);
    MapFile many = Rooms();
    // 9000 walls exceed the 8192 the message names, yet the file still opens, with that as a
    // problem.
    many.walls.resize(9000);
    kelvor::test::WriteFile("many.map", Encoded(many));
    MapFile open = Rooms();
    // Wall 3 pointing back to 2 keeps A's loop from wall 0 from ever closing.
    open.walls[3].nextPoint = 2;
    kelvor::test::WriteFile("open.map", Encoded(open));
    kelvor::test::WriteFile("empty.map", std::vector<uint8_t>{});
    ASSERT_EQ(::mkdir("folder.map", 0755), 0);
    // A FIFO is not a regular file; opening one for reading would wait for a writer, so it must be
    // refused without reading.
    ASSERT_EQ(::mkfifo("pipe.map", 0644), 0);

    const struct {
        const char *file;
        bool opens;
        const char *says;  // in the refusal, or in the first problem
    } cases[] = {
        {"cut.map", false, "'cut.map' is shorter than its counts require"},
        {"empty.map", false, "'empty.map' is shorter"},
        {"missing.map", false, "'missing.map'"},
        {"folder.map", false, "'folder.map' is a folder, not a regular file"},
        {"pipe.map", false, "'pipe.map' is not a regular file"},
        {"many.map", true, "9000 walls: more than 8192"},
        {"open.map", true, "the wall loop from wall 0 does not close"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Map map;
        std::vector<kelvor::tools::Problem> problems;
        std::string error;
        bool opened = kelvor::edit::OpenMap(c.file, &map, &problems, &error);
        EXPECT_EQ(opened, c.opens);
        std::string text;
        int status = kelvor::edit::CheckMapFile(c.file, &text);
        // CheckMapFile's status separates the three outcomes: 0 for no problems, 1 for a map that
        // opens with problems, and 2 for a refused file.
        EXPECT_EQ(status, c.opens ? 1 : 2);
        if (opened) {
            ASSERT_FALSE(problems.empty());
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
            // Each reported problem is prefixed with the file's name.
            EXPECT_NE(text.find(std::string(c.file) + ": "), std::string::npos) << text;
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
        }
    }
    std::string text;
    kelvor::test::WriteFile("good.map", Encoded(Rooms()));
    EXPECT_EQ(kelvor::edit::CheckMapFile("good.map", &text), 0);
    EXPECT_EQ(text, "good.map: no problems\n");
}

TEST(EditFiles, AFailedSaveLeavesTheOldFile)
{
    kelvor::test::ScopedWorkDir dir;
    const std::vector<uint8_t> old = Encoded(Rooms());
    kelvor::test::WriteFile("level.map", old);
    const Map big = kelvor::test::CapacityEditMap();
    std::string error;
    // The capacity map encodes past the 64 KiB limit, so the save must fail. The run returns 0
    // only if the failure names the file, 1 if the save wrongly succeeded, and 2 for a message
    // that does not name it.
    int status = kelvor::test::RunWithFileSizeLimit(64 * 1024, [&] {
        std::string why;
        if (kelvor::edit::SaveMap("level.map", big, &why)) return 1;
        return why.find("level.map") != std::string::npos ? 0 : 2;
    });
    if (status == kelvor::test::kSkipped) GTEST_SKIP() << "no file size limit here";
    EXPECT_EQ(status, 0);
    // The failed write must not have replaced or truncated the existing file.
    EXPECT_EQ(kelvor::test::ReadFile("level.map"), old);

    Map tooBig = big;
    // 70000 walls cannot be counted in 16 bits, so the save is refused with the 65535 limit named,
    // and the old file is again left unchanged.
    tooBig.walls.resize(70000);
    EXPECT_FALSE(kelvor::edit::SaveMap("level.map", tooBig, &error));
    EXPECT_NE(error.find("65535"), std::string::npos) << error;
    EXPECT_EQ(kelvor::test::ReadFile("level.map"), old);
}

}  // namespace
