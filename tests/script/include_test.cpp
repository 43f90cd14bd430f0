// Where the compiler finds scripts (second search directory, archive, the
// current directory), what it never writes, and how includes are bounded.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "frame/archive.h"
#include "gamedata.h"
#include "script_test_support.h"

using script_test::CompileText;
using script_test::CountingObserver;
using script_test::Field;
using script_test::NewContext;

namespace {

namespace fs = std::filesystem;

std::set<std::string> Tree(const fs::path &root)
{
    std::set<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(entry.path(), root).string());
    return names;
}

void WriteArchive(const std::vector<kelvor::gamedata::GrpEntry> &entries)
{
    ASSERT_TRUE(kelvor::gamedata::WriteFile("game.grp", kelvor::gamedata::WriteGrp(entries)));
    ASSERT_EQ(kelvor::engine::archive::OpenMainArchive("game.grp"), 1);
}

kelvor::gamedata::Bytes Text(const std::string &text) { return kelvor::gamedata::Bytes(text.begin(), text.end()); }

// A script compiled into a fresh record: the errors counted and the defines left.
struct CompileCase {
    const char *name;
    int32_t errors;
    int32_t defines;
};

template <size_t kCount>
void ExpectCompiles(const CompileCase (&cases)[kCount])
{
    for (const CompileCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto context = NewContext();
        EXPECT_EQ(KELVOR_CONSCRIPT_Compile(c.name, context.get()), c.errors);
        EXPECT_EQ(context->defineCount, c.defines);
    }
}

class ScriptSources : public ::testing::Test {
protected:
    void TearDown() override { KELVOR_GRPMANAGER_SetSecondSearchDir(""); }
    kelvor::test::ScopedWorkDir dir_;
};

TEST_F(ScriptSources, LookupOrderIsSecondDirectoryArchiveThenCurrentDirectory)
{
    struct Case {
        bool inSecondDir, inArchive, loose;
        const char *secondDir;
        int32_t expected;  // value of FROM, or -1 when the script is found nowhere
    } cases[] = {
        {true, true, true, "extra/", 2},
        {false, true, true, "extra/", 3},   // the archive beats a loose file
        {false, false, true, "extra/", 4},  // the file as given comes last
        {false, true, true, "", 4},         // with no second directory its place is the current one
        {false, false, false, "extra/", -1},
    };
    fs::create_directory("extra");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        fs::remove("extra/inc.con");
        fs::remove("inc.con");
        if (c.inSecondDir) kelvor::test::WriteFile("extra/inc.con", std::string("define FROM 2\n"));
        if (c.loose) kelvor::test::WriteFile("inc.con", std::string("define FROM 4\n"));
        std::vector<kelvor::gamedata::GrpEntry> entries = {{"OTHER.CON", Text("define OTHER 1\n")}};
        if (c.inArchive) entries.push_back({"INC.CON", Text("define FROM 3\n")});
        WriteArchive(entries);
        KELVOR_GRPMANAGER_SetSecondSearchDir(c.secondDir);
        auto context = NewContext();
        std::set<std::string> before = Tree(dir_.path());
        int32_t result = KELVOR_CONSCRIPT_Compile("inc.con", context.get());
        EXPECT_EQ(Tree(dir_.path()), before) << "no working copy is written";
        if (c.expected < 0) {
            EXPECT_EQ(result, -1);
            continue;
        }
        EXPECT_EQ(result, 0);
        ASSERT_EQ(context->defineCount, 1);
        EXPECT_EQ(context->defines[0].value, c.expected);
    }
}

TEST_F(ScriptSources, IncludesFromTheArchiveAddTheirErrors)
{
    WriteArchive({{"GAME.CON", Text("define A 1\ninclude user.con\ninclude defs.con\nactor A 5 enda\n")},
                  {"DEFS.CON", Text("define B 2\nbad words\n")}});
    kelvor::test::WriteFile("user.con", std::string("define C 3\n"));
    KELVOR_CONSOLE_Clear();
    auto context = NewContext();
    EXPECT_EQ(KELVOR_CONSCRIPT_Compile("game.con", context.get()), 2);
    EXPECT_EQ(context->defineCount, 3);
    ASSERT_EQ(context->actorCount, 1);
    EXPECT_EQ(context->actors[0].tile, 1);
    std::string log = KELVOR_CONSOLE_GetLogText();
    EXPECT_NE(log.find("Compiling 'game.con'...\r\nCompiling 'user.con'...\r\nCompiling 'defs.con'...\r\n"),
              std::string::npos);
}

// Names from game data may point anywhere: they are only ever read.
TEST_F(ScriptSources, NamesWithDirectoriesAreReadNeverWritten)
{
    fs::create_directories("a/b");
    kelvor::test::WriteFile("a/up.con", std::string("define UP 1\n"));
    kelvor::test::WriteFile("a/b/top.con", std::string("include ../up.con\ninclude ../../a/up.con\n"));
    std::set<std::string> before = Tree(dir_.path());
    auto context = NewContext();
    EXPECT_EQ(KELVOR_CONSCRIPT_Compile("a/b/top.con", context.get()), 2) << "relative to the current directory";
    fs::current_path("a/b");
    EXPECT_EQ(KELVOR_CONSCRIPT_Compile("top.con", context.get()), 0);
    fs::current_path(dir_.path());
    EXPECT_EQ(context->defineCount, 2);
    EXPECT_EQ(Tree(dir_.path()), before);
}

TEST_F(ScriptSources, SelfCyclicAndDeepIncludesAreBounded)
{
    const CompileCase cases[] = {
        {"self.con", 1, 1},   // includes itself: compiled once, one error
        {"ping.con", 1, 2},   // ping -> pong -> ping
        {"deep0.con", 1, 33}, // a chain of 40 files stops 32 levels below the first
        {"dirs.con", 4, 1},   // directories and FIFOs are no scripts (a FIFO is not waited on)
    };
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    kelvor::test::WriteFile("dirs.con",
                           std::string("include .\ninclude /\ninclude ../\ninclude pipe\ndefine AFTER 1\n"));
    kelvor::test::WriteFile("self.con", std::string("define SELF 1\ninclude self.con\n"));
    kelvor::test::WriteFile("ping.con", std::string("define PING 1\ninclude pong.con\n"));
    kelvor::test::WriteFile("pong.con", std::string("define PONG 1\ninclude ping.con\n"));
    for (int i = 0; i < 40; ++i)
        kelvor::test::WriteFile("deep" + std::to_string(i) + ".con",
                               "define D" + std::to_string(i) + " 1\ninclude deep" + std::to_string(i + 1) + ".con\n");
    ExpectCompiles(cases);
}

// A file that is being compiled is recognised by what its name finds (the
// same loose file, the same archive entry), whatever the spelling, so a few
// lines that include one file under many names are refused at once instead of
// compiling every order of those names.
TEST_F(ScriptSources, AFileBeingCompiledIsKnownByWhatItsNameFinds)
{
    const CompileCase cases[] = {
        {"game.con", 11, 1},  // archive entry under 11 case variants
        {"loop.con", 4, 1},   // loose: "./", "sub/../", a symbolic and a hard link
        {"two.con", 2, 1},    // second directory, by its short name and by its path
        {"MIX.CON", 1, 2},    // archive -> "./mix.con" (a loose file, another one) -> the archive entry again
    };
    std::string game = "define G 1\n";
    for (const char *spelling : {"game.con", "Game.con", "GAME.CON", "gAME.CON", "game.CON", "GAME.con",
                                 "GaMe.CoN", "gAmE.cOn", "GAme.con", "gaME.CON", "GAME.Con"})
        game += std::string("include ") + spelling + "\n";
    WriteArchive({{"GAME.CON", Text(game)}, {"MIX.CON", Text("define M 1\ninclude ./mix.con\n")}});
    kelvor::test::WriteFile("mix.con", std::string("define L 1\ninclude MIX.CON\n"));
    kelvor::test::WriteFile("loop.con", std::string("define L 1\ninclude ./loop.con\ninclude sub/../loop.con\n"
                                                   "include soft.con\ninclude hard.con\n"));
    fs::create_directory("sub");
    fs::create_symlink("loop.con", "soft.con");
    fs::create_hard_link("loop.con", "hard.con");
    fs::create_directory("extra");
    kelvor::test::WriteFile("extra/two.con", std::string("define T 1\ninclude two.con\ninclude extra/two.con\n"));
    KELVOR_GRPMANAGER_SetSecondSearchDir("extra/");
    ExpectCompiles(cases);
}

// Included files that are not a cycle can still multiply: one compile opens
// at most 1,024 of them, and every include past that counts one error.
TEST_F(ScriptSources, OneCompileOpensAtMost1024Includes)
{
    std::string many;
    for (int i = 0; i < 1100; ++i) many += "include leaf.con\n";
    kelvor::test::WriteFile("many.con", many);
    kelvor::test::WriteFile("leaf.con", std::string("\n"));
    // Each file includes the next one twice: 2^20 opens without the limit.
    for (int i = 0; i < 20; ++i) {
        std::string next = "include fan" + std::to_string(i + 1) + ".con\n";
        kelvor::test::WriteFile("fan" + std::to_string(i) + ".con", next + next);
    }
    kelvor::test::WriteFile("fan20.con", std::string("\n"));

    auto context = NewContext();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("the count starts again with each compile, round " + std::to_string(round));
        CountingObserver observer;
        EXPECT_EQ(kelvor::engine::script::Compile("many.con", context.get(), &observer), 1100 - 1024);
        ASSERT_EQ(observer.events.size(), 1100u - 1024u);
        EXPECT_EQ(observer.events.front(), "many.con:1025: include leaf.con over the limit of includes");
    }
    CountingObserver observer;
    int32_t errors = kelvor::engine::script::Compile("fan0.con", context.get(), &observer);
    // Only the include lines still ahead in the files open at the 1,024th are refused.
    EXPECT_GT(errors, 0);
    EXPECT_LE(errors, 20);
    EXPECT_EQ(static_cast<size_t>(errors), observer.events.size());
}

}  // namespace

// A text compiled from memory (the fuzzer's way in) gives the record, the
// errors and the findings that the same text compiled from a file gives; its
// includes are still files.
TEST_F(ScriptSources, TextInMemoryCompilesAsTheSameFile)
{
    const std::string text = "define A 1\ninclude part.con\ninclude gone.con\nbogus\n"
                             "actor A 2 move 1 enda\nstate s quote 1 ends\ndefinequote 3 Hello\n";
    kelvor::test::WriteFile("part.con", std::string("define B 2\nalso bogus\n"));
    kelvor::test::WriteFile("main.con", text);
    auto fromFile = NewContext();
    auto fromMemory = NewContext();
    CountingObserver fileFindings, memoryFindings;
    int32_t fileErrors = kelvor::engine::script::Compile("main.con", fromFile.get(), &fileFindings);
    int32_t memoryErrors = kelvor::engine::script::CompileBytes(
        "main.con", reinterpret_cast<const uint8_t *>(text.data()), text.size(), fromMemory.get(), &memoryFindings);
    EXPECT_EQ(fileErrors, 4);  // gone.con, bogus, also, bogus (in part.con)
    EXPECT_EQ(memoryErrors, fileErrors);
    EXPECT_EQ(memoryFindings.events, fileFindings.events);
    EXPECT_EQ(std::memcmp(fromMemory.get(), fromFile.get(), sizeof(ConscriptContext)), 0);
}
