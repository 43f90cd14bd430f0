// The kelvor-grp command line.
#include <gtest/gtest.h>

#include <sstream>

#include "gamedata.h"
#include "grp_tool.h"
#include "test_support.h"

using namespace kelvor::gamedata;
namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out, err;
};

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
    EXPECT_NE(listed.out.find("3 entries, 11 bytes"), std::string::npos);

    Result all = Tool({"extract", "out.grp", "-C", "all"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(kelvor::test::ReadFile("all/one.txt"), B("first file"));
    EXPECT_TRUE(fs::exists("all/EMPTY"));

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
    Bytes damaged = WriteGrp({{"A", B("abc")}});
    PokeU32(damaged, 16 + 12, 999);
    WriteFile("damaged.grp", damaged);
    WriteFile("escape.grp", WriteGrp({{"../up.txt", B("no")}, {"ok.txt", B("yes")}}));

    struct Case {
        std::vector<std::string> args;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {{}, 2, "Usage"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"list"}, 2, "Usage"},
        {{"extract", "x.grp", "-C"}, 2, "Usage"},
        {{"list", "missing.grp"}, 1, "cannot read"},
        {{"list", "damaged.grp"}, 1, "damaged"},
        {{"pack", "o.grp", "averyverylongname.txt"}, 1, "1 to 12 characters"},
        {{"pack", "o.grp", "a.txt", "a.txt"}, 1, "named twice"},
        {{"pack", "o.grp", "nothere"}, 1, "cannot read"},
        {{"extract", "escape.grp", "-C", "out"}, 1, "not a plain file name"},
    };
    for (const Case &c : cases) {
        Result r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists("up.txt"));
    EXPECT_EQ(kelvor::test::ReadFile("out/ok.txt"), B("yes"));
    Result help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("extract"), std::string::npos);
}

}  // namespace
