// The kelvor-grp command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "gamedata.h"
#include "grp_tool.h"
#include "test_support.h"
#include "write_faults.h"

using namespace kelvor::gamedata;
namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out, err;
};

// Runs the tool in this process with string streams in place of the console, so each test can
// check the exit status and both outputs.
Result Tool(std::vector<std::string> args)
{
    std::ostringstream out, err;
    int status = kelvor::tools::RunGrp(args, out, err);
    return {status, out.str(), err.str()};
}

Bytes B(const std::string &text) { return Bytes(text.begin(), text.end()); }

TEST(GrpTool, PackListExtractRoundTrip)
{
    kelvor::test::ScopedWorkDir dir;
    WriteFile("one.txt", B("first file"));
    fs::create_directory("src");
    WriteFile("src/TWO.DAT", B("2"));
    WriteFile("src/EMPTY", {});

    // Paths with folders are packed under their last component only, as the check of entry 1's
    // name shows.
    Result packed = Tool({"pack", "out.grp", "one.txt", "src/TWO.DAT", "src/EMPTY"});
    ASSERT_EQ(packed.status, 0) << packed.err;
    std::vector<GrpEntry> entries;
    Bytes grp;
    ASSERT_TRUE(ReadFile("out.grp", &grp));
    ASSERT_TRUE(ReadGrp(grp, &entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "TWO.DAT");

    Result listed = Tool({"list", "out.grp"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("one.txt"), std::string::npos);
    // The total counts data bytes only: 10 + 1 + 0 = 11.
    EXPECT_NE(listed.out.find("3 entries, 11 bytes"), std::string::npos);

    Result all = Tool({"extract", "out.grp", "-C", "all"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(kelvor::test::ReadFile("all/one.txt"), B("first file"));
    // An entry with no data still becomes a file, and the target folder is created.
    EXPECT_TRUE(fs::exists("all/EMPTY"));

    // Requested names match regardless of case. A name with no entry gives status 1 and an error,
    // but the names that were found are still extracted.
    Result some = Tool({"extract", "out.grp", "-C", "some", "two.dat", "MISSING"});
    EXPECT_EQ(some.status, 1);
    EXPECT_EQ(kelvor::test::ReadFile("some/TWO.DAT"), B("2"));
    EXPECT_FALSE(fs::exists("some/one.txt"));
    EXPECT_NE(some.err.find("no entry 'MISSING'"), std::string::npos);
}

TEST(GrpTool, RefusesBadInputAndUnsafeNames)
{
    kelvor::test::ScopedWorkDir dir;
    WriteFile("averyverylongname.txt", B("x"));
    WriteFile("a.txt", B("a"));
    WriteFile("A.TXT.copy", B("b"));
    // Entry 0's size is set to 999, far more than the three data bytes that follow.
    Bytes damaged = WriteGrp({{"A", B("abc")}});
    PokeU32(damaged, 16 + 12, 999);
    WriteFile("damaged.grp", damaged);
    // The first name would leave the target folder; the second is harmless.
    WriteFile("escape.grp", WriteGrp({{"../up.txt", B("no")}, {"ok.txt", B("yes")}}));

    struct Case {
        std::vector<std::string> args;
        int status;
        const char *message;
    };
    fs::create_directory("folder.grp");
    // A pipe would block a reader that opened it, so the tool must refuse it as not a regular
    // file.
    ASSERT_EQ(::mkfifo("pipe.grp", 0600), 0);
    // Usage and input errors give status 2. An entry refused during extraction gives status 1, and
    // the other entries are still written.
    const Case cases[] = {
        {{}, 2, "usage: kelvor-grp"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"list"}, 2, "usage: kelvor-grp"},
        {{"list", "a.grp", "b.grp"}, 2, "usage: kelvor-grp"},
        {{"extract", "x.grp", "-C"}, 2, "usage: kelvor-grp"},
        {{"list", "--fast", "x.grp"}, 2, "unknown option '--fast'"},
        {{"list", "-C", "out", "x.grp"}, 2, "unknown option '-C'"},
        {{"list", "missing.grp"}, 2, "cannot open 'missing.grp'"},
        {{"list", "folder.grp"}, 2, "'folder.grp' is a folder"},
        {{"list", "pipe.grp"}, 2, "'pipe.grp' is not a regular file"},
        {{"list", "/dev/zero"}, 2, "'/dev/zero' is not a regular file"},
        {{"list", "damaged.grp"}, 2, "damaged"},
        {{"pack", "o.grp", "averyverylongname.txt"}, 2, "1 to 12 characters"},
        {{"pack", "o.grp", "a.txt", "a.txt"}, 2, "named twice"},
        {{"pack", "o.grp", "nothere"}, 2, "cannot open 'nothere'"},
        {{"pack", "o.grp", "/dev/zero"}, 2, "not a regular file"},
        {{"extract", "escape.grp", "-C", "out"}, 1, "not a plain file name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Result r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists("up.txt"));
    // Every pack case failed, and none of them may leave a partial archive.
    EXPECT_FALSE(fs::exists("o.grp"));
    EXPECT_EQ(kelvor::test::ReadFile("out/ok.txt"), B("yes"));
    Result help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("kelvor-grp extract ARCHIVE [-C DIR]"), std::string::npos);
}

// Writes that fail part way (here past a file size limit) leave every old
// file as it was and no partial or temporary file behind.
// Entry names come from the archive: a link standing in the folder under one
// is replaced by the entry's file, and what it points to stays as it was.
TEST(GrpTool, ExtractReplacesLinksNotWhatTheyPointTo)
{
    kelvor::test::ScopedWorkDir dir;
    WriteFile("game.grp", WriteGrp({{"A.TXT", B("a")}, {"B.TXT", B("b")}}));
    WriteFile("victim", B("keep me"));
    fs::create_directories("victim-dir");
    fs::create_directory("out");
    // Relative to out/, the link leads to the victim file in the working folder.
    fs::create_symlink("../victim", "out/A.TXT");
    fs::create_symlink("../victim-dir", "out/B.TXT");
    Result extracted = Tool({"extract", "game.grp", "-C", "out"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_FALSE(fs::is_symlink("out/A.TXT"));
    EXPECT_FALSE(fs::is_symlink("out/B.TXT"));
    EXPECT_EQ(kelvor::test::ReadFile("out/A.TXT"), B("a"));
    EXPECT_EQ(kelvor::test::ReadFile("out/B.TXT"), B("b"));
    EXPECT_EQ(kelvor::test::ReadFile("victim"), B("keep me"));
    // The entry went into a new file in place of the link, not into the folder it pointed to.
    EXPECT_TRUE(fs::is_empty("victim-dir"));
}

// Many entries are written in batches (one sync a batch): every one whole,
// listed in the archive's order, nothing else left in the folder.
TEST(GrpTool, ExtractsManyEntriesWhole)
{
    kelvor::test::ScopedWorkDir dir;
    std::vector<GrpEntry> entries;
    std::string listing;
    for (int i = 0; i < 700; ++i) {
        std::string name = "E" + std::to_string(i) + ".DAT";
        // Sizes run from 0 to 4999 bytes, and each byte is the entry's index cut to eight bits.
        entries.push_back({name, Bytes(static_cast<size_t>(i * 37 % 5000), static_cast<uint8_t>(i))});
        listing += "out/" + name + "\n";
    }
    WriteFile("many.grp", WriteGrp(entries));
    Result extracted = Tool({"extract", "many.grp", "-C", "out"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    // Extraction prints each written path on its own line, in the archive's order.
    EXPECT_EQ(extracted.out, listing);
    for (const GrpEntry &entry : entries) EXPECT_EQ(kelvor::test::ReadFile("out/" + entry.name), entry.data) << entry.name;
    // Exactly one file per entry, with no temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("out"), {}), 700);
}

TEST(GrpTool, FailedWritesLeaveTheOldFiles)
{
    kelvor::test::ScopedWorkDir dir;
    Bytes big(300000, 0x5A);
    WriteFile("BIG.DAT", big);
    WriteFile("big.grp", WriteGrp({{"BIG.DAT", big}, {"SMALL.TXT", B("small")}}));
    WriteFile("small.grp", WriteGrp({{"A.TXT", B("a")}}));
    fs::create_directory("out");
    // This old file must survive a failed replacement.
    WriteFile("out/BIG.DAT", B("old contents"));

    // The limit of 100000 bytes lets the small files through but stops the 300000-byte entry and
    // the archive that would hold it.
    int status = kelvor::test::RunWithFileSizeLimit(100000, [] {
        Result extracted = Tool({"extract", "big.grp", "-C", "out"});
        Result packed = Tool({"pack", "small.grp", "BIG.DAT"});
        // The statuses and errors go to stderr so that a failure can be diagnosed, since only the
        // lambda's return value reaches the test.
        std::fprintf(stderr, "%d %s%d %s", extracted.status, extracted.err.c_str(), packed.status,
                     packed.err.c_str());
        bool named = extracted.err.find("'out/BIG.DAT': File too large") != std::string::npos &&
                     packed.err.find("'small.grp': File too large") != std::string::npos;
        // It returns 0 only if both commands failed with status 2 and named the file that could
        // not be written.
        return extracted.status == 2 && packed.status == 2 && named ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kelvor::test::ReadFile("out/BIG.DAT"), B("old contents"));
    // Extraction went on past the failed entry.
    EXPECT_EQ(kelvor::test::ReadFile("out/SMALL.TXT"), B("small"));
    EXPECT_EQ(kelvor::test::ReadFile("small.grp"), WriteGrp({{"A.TXT", B("a")}}));
    EXPECT_EQ(std::distance(fs::directory_iterator("out"), {}), 2);
    // BIG.DAT, big.grp, small.grp and out: nothing else was created.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 4);
}

}  // namespace
