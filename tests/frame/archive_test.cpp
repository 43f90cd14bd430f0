// The archive manager: lookup order, names, the second search directory,
// extraction, the sound bank's directory, and damaged files.
#include <signal.h>
#include <chrono>

#include "frame/archive.h"
#include "frame_fixture.h"
#include "write_faults.h"

using namespace frame_test;
using namespace kelvor::gamedata;
namespace fs = std::filesystem;

namespace {

class ArchiveTest : public FrameTest {};

TEST_F(ArchiveTest, LookupRulesOfNamesAndOrder)
{
    ASSERT_EQ(Start({{"LOOSE.TXT", B("archived")},
                     {"UPPER.DAT", B("upper")},
                     {"ABCDEFGHIJKL", B("twelve")},
                     {"TWIN.TXT", B("first twin")},
                     {"TWIN.TXT", B("second twin")},
                     {"EMPTY.BIN", {}},
                     {"LAST.ONE", B("the last")}}),
              1);
    WriteFile("LOOSE.TXT", B("loose"));
    fs::create_directory("sub");
    WriteFile("sub/ONLYSUB.TXT", B("sub"));

    struct Case { const char *name; const char *expected; };
    const Case cases[] = {
        {"LOOSE.TXT", "loose"},                // a loose file overrides the archive
        {"upper.dat", "upper"},                // letter case is ignored
        {"UpPeR.DaT", "upper"},
        {"ABCDEFGHIJKLMNOP", "twelve"},        // only the first 12 characters count
        {"abcdefghijk", "<none>"},
        {"TWIN.TXT", "first twin"},            // the first of two entries wins
        {"LAST.ONE", "the last"},
        {"EMPTY.BIN", ""},
        {"MISSING.TXT", "<none>"},
        {"sub/UPPER.DAT", "<none>"},           // a directory part never matches an entry
        {"sub/ONLYSUB.TXT", "sub"},            // but is a loose path
        {"", "<none>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fetch(c.name), c.expected) << c.name;
    }
}

TEST_F(ArchiveTest, FailedLookupLeavesOutValuesAndEmptyFileGetsABuffer)
{
    ASSERT_EQ(Start({{"EMPTY.BIN", {}}}), 1);
    uint8_t marker = 0;
    uint8_t *data = &marker;
    uint32_t size = 77;
    EXPECT_EQ(KELVOR_GRPMANAGER_GetFileData("NOPE", &data, &size), 0);
    EXPECT_EQ(data, &marker);
    EXPECT_EQ(size, 77u);
    ASSERT_EQ(KELVOR_GRPMANAGER_GetFileData("EMPTY.BIN", &data, &size), 1);
    EXPECT_NE(data, nullptr);
    EXPECT_NE(data, &marker);
    EXPECT_EQ(size, 0u);
    std::free(data);
}

TEST_F(ArchiveTest, EmptyArchiveFindsNothing)
{
    ASSERT_EQ(Start({}), 1);
    EXPECT_EQ(Fetch("ANY"), "<none>");
    WriteFile("game.grp", B("short"));  // not even a whole header
    EXPECT_EQ(Fetch("ANY"), "<none>");
}

TEST_F(ArchiveTest, SecondSearchDirectoryIsJoinedWithoutSeparator)
{
    ASSERT_EQ(Start({{"BOTH.TXT", B("archive")}}), 1);
    fs::create_directory("extras");
    WriteFile("extras/ONLY.TXT", B("in extras"));
    WriteFile("extras/BOTH.TXT", B("extras copy"));
    WriteFile("extrasONLY.TXT", B("run together"));

    KELVOR_GRPMANAGER_SetSecondSearchDir("extras/");
    EXPECT_EQ(Fetch("ONLY.TXT"), "in extras");
    EXPECT_EQ(Fetch("BOTH.TXT"), "extras copy");  // before the archive
    WriteFile("BOTH.TXT", B("current dir"));
    EXPECT_EQ(Fetch("BOTH.TXT"), "current dir");  // the name as given comes first

    KELVOR_GRPMANAGER_SetSecondSearchDir("extras");
    EXPECT_EQ(Fetch("ONLY.TXT"), "run together");
    fs::remove("extrasONLY.TXT");
    EXPECT_EQ(Fetch("ONLY.TXT"), "<none>");
}

TEST_F(ArchiveTest, ArchiveChangesAreSeenOnTheNextLookup)
{
    ASSERT_EQ(Start({{"A.TXT", B("one")}, {"B.TXT", B("bee")}}), 1);
    EXPECT_EQ(Fetch("A.TXT"), "one");

    // Same size, other contents and names: only the modification time differs.
    WriteFile("game.grp", WriteGrp({{"C.TXT", B("two")}, {"A.TXT", B("bee")}}));
    fs::last_write_time("game.grp", fs::last_write_time("game.grp") + std::chrono::seconds(5));
    EXPECT_EQ(Fetch("A.TXT"), "bee");
    EXPECT_EQ(Fetch("C.TXT"), "two");
    EXPECT_EQ(Fetch("B.TXT"), "<none>");

    fs::remove("game.grp");
    EXPECT_EQ(Fetch("A.TXT"), "<none>");
    // A directory of the archive's name is no archive.
    fs::create_directory("game.grp");
    EXPECT_EQ(Fetch("A.TXT"), "<none>");
}

TEST_F(ArchiveTest, DamagedArchivesNeverReadPastTheirEnd)
{
    std::vector<GrpEntry> entries = {{"GOOD.TXT", B("good")}, {"BAD.TXT", B("bad")}};
    struct Case {
        const char *what;
        void (*damage)(Bytes &);
        const char *good;
        const char *bad;
    };
    const Case cases[] = {
        {"count runs past the end", [](Bytes &b) { PokeU32(b, 12, 0x0FFFFFFF); }, "<none>", "<none>"},
        {"largest count", [](Bytes &b) { PokeU32(b, 12, 0xFFFFFFFF); }, "<none>", "<none>"},
        {"second size runs past the end", [](Bytes &b) { PokeU32(b, 16 + 16 + 12, 1000); }, "good", "<none>"},
        {"first size runs past the end", [](Bytes &b) { PokeU32(b, 16 + 12, 0xFFFFFFF0); }, "<none>", "<none>"},
        {"cut inside the directory", [](Bytes &b) { b.resize(40); }, "<none>", "<none>"},
        {"cut inside the contents", [](Bytes &b) { b.resize(b.size() - 1); }, "good", "<none>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes grp = WriteGrp(entries);
        c.damage(grp);
        WriteFile("game.grp", grp);
        fs::last_write_time("game.grp", fs::file_time_type::clock::now() + std::chrono::hours(1) +
                                            std::chrono::seconds(&c - cases));
        ASSERT_EQ(KELVOR_Initialize("game.grp", "none.rts"), 0);  // no bank; archive set
        EXPECT_EQ(Fetch("GOOD.TXT"), c.good);
        EXPECT_EQ(Fetch("BAD.TXT"), c.bad);
        std::vector<uint8_t> contents;
        EXPECT_EQ(kelvor::engine::archive::ReadExtractable("BAD.TXT", &contents), std::string(c.bad) != "<none>");
    }
}

TEST_F(ArchiveTest, PathsLongerThanTheBuffersFailCleanly)
{
    ASSERT_EQ(Start({{"A.TXT", B("archived")}}), 1);
    std::string dir120(119, 'd');
    dir120 += '/';
    KELVOR_GRPMANAGER_SetSecondSearchDir(dir120.c_str());
    // 120 + 5 characters fit the lookup's 127; 120 + 8 do not.
    EXPECT_EQ(Fetch("A.TXT"), "archived");
    EXPECT_EQ(Fetch("A.TXT.XY"), "<none>");
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile("A.TXT", "out.txt"), 1);
    std::string longName(140, 'n');
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile(longName.c_str(), "out.txt"), 0);

    // A directory text that does not fit is not stored in part.
    std::string dir200(199, 'x');
    dir200 += '/';
    KELVOR_GRPMANAGER_SetSecondSearchDir(dir200.c_str());
    EXPECT_EQ(Fetch("A.TXT"), "archived");
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile("A.TXT", "out2.txt"), 1);

    // A loose file with a long path is still found by the name as given.
    KELVOR_GRPMANAGER_SetSecondSearchDir("");
    std::string deep = std::string(100, 'a') + "/" + std::string(100, 'b');
    fs::create_directories(deep);
    WriteFile(deep + "/F.TXT", B("deep"));
    EXPECT_EQ(Fetch((deep + "/F.TXT").c_str()), "deep");
}

TEST_F(ArchiveTest, ExtractionPlacesAndResults)
{
    ASSERT_EQ(Start({{"A.TXT", B("archived")}, {"B.TXT", B("bee")}}), 1);

    // From the archive, onto a read-only destination.
    WriteFile("ro.txt", B("old contents that are longer"));
    fs::permissions("ro.txt", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile("a.txt", "ro.txt"), 1);
    EXPECT_NE(fs::status("ro.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(kelvor::test::ReadFile("ro.txt"), B("archived"));

    // A loose file in the current directory is extraction's first place while
    // the second directory is empty; extracting it onto itself leaves it.
    WriteFile("B.TXT", B("loose bee"));
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile("B.TXT", "B.TXT"), 1);
    EXPECT_EQ(kelvor::test::ReadFile("B.TXT"), B("loose bee"));
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile("B.TXT", "copy.txt"), 1);
    EXPECT_EQ(kelvor::test::ReadFile("copy.txt"), B("loose bee"));

    // The second directory comes before the archive; the name as given does not count.
    fs::create_directory("second");
    WriteFile("second/A.TXT", B("second copy"));
    WriteFile("A.TXT", B("current dir copy"));
    KELVOR_GRPMANAGER_SetSecondSearchDir("second/");
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile("A.TXT", "from-second.txt"), 1);
    EXPECT_EQ(kelvor::test::ReadFile("from-second.txt"), B("second copy"));
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile("B.TXT", "from-archive.txt"), 1);
    EXPECT_EQ(kelvor::test::ReadFile("from-archive.txt"), B("bee"));

    // Not found anywhere, or a destination that cannot be created: 0.
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile("NONE.TXT", "none.txt"), 0);
    EXPECT_FALSE(fs::exists("none.txt"));
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile("B.TXT", "no/such/dir/b.txt"), 0);
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile("A.TXT", "no/such/dir/a.txt"), 0);
    EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile("B.TXT", "second"), 0);  // a directory
}

// A symbolic link standing at the destination is replaced by the extracted
// file, from the archive and from the second search directory alike; the
// file it points to is not touched.
TEST_F(ArchiveTest, ExtractionReplacesALinkNotItsTarget)
{
    const int kSignals[3] = {SIGXFSZ, SIGINT, SIGTERM};
    struct sigaction before[3] {};
    for (size_t i = 0; i < 3; ++i) ::sigaction(kSignals[i], nullptr, &before[i]);
    ASSERT_EQ(Start({{"A.TXT", B("archived")}}), 1);
    fs::create_directory("outside");
    fs::create_directory("second");
    WriteFile("second/L.TXT", B("loose"));
    KELVOR_GRPMANAGER_SetSecondSearchDir("second/");
    for (const char *name : {"A.TXT", "L.TXT"}) {
        SCOPED_TRACE(name);
        WriteFile("outside/victim", B("keep me"));
        fs::remove("out.txt");
        fs::create_symlink("outside/victim", "out.txt");
        fs::permissions("outside/victim", fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_EQ(KELVOR_GRPMANAGER_ExtractFile(name, "out.txt"), 1);
        EXPECT_FALSE(fs::is_symlink("out.txt"));
        EXPECT_EQ(kelvor::test::ReadFile("out.txt"), B(std::string(name) == "A.TXT" ? "archived" : "loose"));
        EXPECT_EQ(kelvor::test::ReadFile("outside/victim"), B("keep me"));
        EXPECT_EQ(fs::status("outside/victim").permissions() & fs::perms::owner_write, fs::perms::none);
        fs::permissions("outside/victim", fs::perms::owner_write, fs::perm_options::add);
    }
    // Starting and writing leave the host's signal handling as it was.
    for (size_t i = 0; i < 3; ++i) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(kSignals[i], nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, before[i].sa_handler) << kSignals[i];
    }
}

// An extraction that cannot be written whole (here past a file size limit)
// leaves the old destination as it was and no partial file beside it.
TEST_F(ArchiveTest, FailedExtractionKeepsTheOldFile)
{
    ASSERT_EQ(Start({{"BIG.DAT", Bytes(300000, 0x5A)}}), 1);
    WriteFile("old.dat", B("old contents"));
    int status = kelvor::test::RunWithFileSizeLimit(100000, [] {
        return KELVOR_GRPMANAGER_ExtractFile("BIG.DAT", "old.dat") == 0 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kelvor::test::ReadFile("old.dat"), B("old contents"));
    for (const auto &entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find(".old.dat"), std::string::npos) << entry.path();
}

TEST_F(ArchiveTest, SoundBankDirectory)
{
    auto sounds = [](int n) {
        std::vector<RtsSound> list;
        for (int i = 0; i < n; ++i) list.push_back({"S" + std::to_string(i), B(std::string(i + 1, 'a' + i))});
        return list;
    };
    struct Case {
        const char *what;
        Bytes bank;
        int32_t count;
    };
    Bytes truncated = WriteRts(sounds(8));
    truncated.resize(truncated.size() - 16 * 3 - 5);  // last two playable entries cut
    Bytes farDirectory = WriteRts(sounds(3));
    PokeU32(farDirectory, 8, 0x7FFFFFF0);
    Bytes negativeCount = WriteRts(sounds(3));
    PokeU32(negativeCount, 4, 0xFFFFFFFF);
    const Case cases[] = {
        {"ten entries", WriteRts(sounds(8)), 8},
        {"no entries", WriteRtsRaw({}), 0},
        {"one entry", WriteRtsRaw({{"ONLY", B("x")}}), 0},
        {"two entries", WriteRtsRaw({{"A", B("x")}, {"B", B("y")}}), 0},
        {"truncated directory", truncated, 5},
        {"directory beyond the end", farDirectory, 0},
        {"negative count", negativeCount, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("game.grp", WriteGrp({}));
        WriteFile("game.rts", c.bank);
        ASSERT_EQ(KELVOR_Initialize("game.grp", "game.rts"), 1);
        EXPECT_EQ(kelvor::engine::archive::SoundBankCount(), c.count);
        EXPECT_STREQ(kelvor::engine::archive::SoundBankName(), "game.rts");
        kelvor::engine::archive::SoundBankEntry entry;
        EXPECT_FALSE(kelvor::engine::archive::GetSoundBankEntry(c.count, &entry));
        EXPECT_FALSE(kelvor::engine::archive::GetSoundBankEntry(-1, &entry));
        // Sound k is directory entry k + 1: its bytes are k + 1 copies of 'a' + k.
        for (int32_t k = 0; k < c.count; ++k) {
            ASSERT_TRUE(kelvor::engine::archive::GetSoundBankEntry(k, &entry));
            ASSERT_EQ(entry.size, k + 1);
            ASSERT_LE(static_cast<size_t>(entry.offset) + entry.size, c.bank.size());
            EXPECT_EQ(c.bank[entry.offset], 'a' + k);
        }
    }
}

}  // namespace
