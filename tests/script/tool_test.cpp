// kelvor-con: counts, problems with file and line, listings, usage.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "run_command.h"
#include "test_support.h"

namespace {

using ToolRun = kelvor::test::CommandRun;

// Standard error is merged into the captured output, so messages and reports can be searched in
// one string; the status is the tool's exit status.
ToolRun RunTool(const std::string &arguments)
{
    return kelvor::test::RunCommand(std::string(KELVOR_CON_PATH) + " " + arguments + " 2>&1");
}

bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Exit status 1 means the script compiled with errors; 2 marks a command the tool could not carry
// out.
TEST(KelvorCon, ReportsCountsAndWhereEachErrorIs)
{
    kelvor::test::ScopedWorkDir dir;
    kelvor::test::WriteFile("part.con", std::string("definequote 1 hi\nunknownword\n"));
    kelvor::test::WriteFile("game.con", std::string("define A 1\ninclude part.con\n\nDefine B 2\n"
                                                   "actor A 5 ifcanseetarget { killit } else { quote 5 }\nenda\n"));
    ToolRun run = RunTool("compile game.con");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.output, "game.con: 4 errors")) << run.output;
    // Each table line gives the entries used and the table's capacity; only A is defined, because
    // the misspelt line defines nothing.
    EXPECT_TRUE(Contains(run.output, "defines            1 / 1536")) << run.output;
    EXPECT_TRUE(Contains(run.output, "quotes             1 / 128")) << run.output;
    EXPECT_TRUE(Contains(run.output, "actors             1 / 240")) << run.output;
    EXPECT_TRUE(Contains(run.output, "part.con:2: error: unknown word 'unknownword'")) << run.output;
    EXPECT_TRUE(Contains(run.output, "game.con:4: error: unknown word 'Define'")) << run.output;
    EXPECT_TRUE(Contains(run.output, "game.con:4: error: unknown word '2'")) << run.output;

    // Actor 0 is "actor A 5" with A defined as 1, and its body assembles to the same 18 bytes as
    // the worked example in the disassembler test.
    run = RunTool("assemble game.con 0");
    EXPECT_TRUE(Contains(run.output, "actor 0 (tile 1, value 5): 18 bytes, 2 pending blocks")) << run.output;
    EXPECT_TRUE(Contains(run.output, "$0001\tJTR $0008\r\n$0004\tJFS $000C\r\n$0007\tEND\r\n")) << run.output;
    // The script has a single actor, so asking for actor 1 is refused with status 2.
    EXPECT_EQ(RunTool("assemble game.con 1").status, 2);
}

// Past the first 10,000 findings the rest wait in a temporary file: every
// one is still printed, once, in the order found, after the counts.
TEST(KelvorCon, PrintsEveryFindingOfAScriptWithManyInOrder)
{
    kelvor::test::ScopedWorkDir dir;
    std::string script;
    // 12345 findings are more than the first 10,000 held before the rest wait in a temporary file.
    const int kWords = 12345;
    for (int i = 1; i <= kWords; ++i) script += "w" + std::to_string(i) + "\n";
    kelvor::test::WriteFile("many.con", script);
    ToolRun run = RunTool("compile many.con");
    EXPECT_EQ(run.status, 1);
    // "game start-up" is printed with the counts, so searching from it checks that the findings
    // come after the counts.
    size_t at = run.output.find("game start-up");
    ASSERT_NE(at, std::string::npos) << run.output.substr(0, 2000);
    int found = 0;
    for (int i = 1; i <= kWords; ++i) {
        std::string line = "many.con:" + std::to_string(i) + ": error: unknown word 'w" + std::to_string(i) + "'\n";
        // Each search starts where the previous line ended, so a line printed out of order is not
        // found and fails the test.
        size_t next = run.output.find(line, at);
        if (next == std::string::npos) {
            ADD_FAILURE() << "missing or out of order: " << line;
            break;
        }
        at = next + line.size();
        ++found;
    }
    EXPECT_EQ(found, kWords);
    EXPECT_EQ(run.output.find("error: unknown word", at), std::string::npos);  // nothing printed twice
}

TEST(KelvorCon, ReadsFromAnArchiveAndExplainsItsUsage)
{
    kelvor::test::ScopedWorkDir dir;
    // A GRP with one file: signature, count, one directory entry, contents.
    std::string script = "define A 1\n";
    // A 12-byte signature, then a 4-byte little-endian entry count of 1.
    std::string grp = "KELVORTESTGR";
    grp += std::string("\x01\x00\x00\x00", 4);
    // The entry name takes 12 bytes, padded with zero bytes.
    grp += std::string("GAME.CON\0\0\0\0", 12);
    // The size goes out as its low byte and three zeros, which holds only while the script is
    // shorter than 256 bytes; here it is 11.
    grp += std::string(1, static_cast<char>(script.size())) + std::string(3, '\0');
    grp += script;
    kelvor::test::WriteFile("test.grp", grp);
    // The lower-case name finds the entry stored as GAME.CON.
    ToolRun run = RunTool("--grp test.grp compile game.con");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "game.con: 0 errors")) << run.output;

    EXPECT_EQ(RunTool("compile missing.con").status, 2);
    ToolRun help = RunTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.output, "usage: kelvor-con")) << help.output;
    // An unknown command and an empty command line both give status 2, like a missing script.
    EXPECT_EQ(RunTool("frobnicate x").status, 2);
    EXPECT_EQ(RunTool("").status, 2);
}

// Command lines and files it cannot use: a message and status 2, never a
// wait for a pipe's writer or a read without end.
TEST(KelvorCon, RefusesBadCommandLinesAndFilesThatAreNotFiles)
{
    kelvor::test::ScopedWorkDir dir;
    kelvor::test::WriteFile("game.con", std::string("actor 1 0 enda\n"));
    std::filesystem::create_directory("folder.con");
    // A FIFO with no writer would block a plain open or read, so it checks that the tool refuses
    // it before waiting.
    ASSERT_EQ(::mkfifo("pipe.con", 0600), 0);
    struct Case {
        const char *arguments;
        const char *message;
    } cases[] = {
        {"--fast compile game.con", "unknown option '--fast'"},
        {"--bytes=1 compile game.con", "option '--bytes' takes no value"},
        {"compile game.con --grp", "option '--grp' needs a value"},
        {"--mode abc compile game.con", "--mode takes a whole number"},
        {"--mode 2x compile game.con", "--mode takes a whole number"},
        {"assemble game.con first", "ACTOR is a number from 0 or 'all', not 'first'"},
        {"assemble game.con -1", "unknown option '-1'"},
        {"compile game.con extra", "wrong number of arguments"},
        {"compile folder.con", "'folder.con' is a folder"},
        {"compile pipe.con", "'pipe.con' is not a regular file"},
        {"compile /dev/zero", "'/dev/zero' is not a regular file"},
        {"--grp missing.grp compile game.con", "cannot open 'missing.grp'"},
        {"--grp pipe.con compile game.con", "'pipe.con' is not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(Contains(run.output, c.message)) << run.output;
    }
    // The "=value" form is accepted for an option that takes a value, unlike "--bytes=1" above,
    // and "all" assembles every actor.
    EXPECT_EQ(RunTool("--mode=2 assemble game.con all").status, 0);
}

TEST(KelvorCon, WarnsWhereTheAssemblerPassesOverBodyText)
{
    kelvor::test::ScopedWorkDir dir;
    kelvor::test::WriteFile("game.con", std::string("define ACTWALK 7\n"
                                                   "state dance\n"
                                                   "  killit\n"
                                                   "ends\n"
                                                   "actor 1 5\n"
                                                   "  ifcanseetarget {\n"
                                                   "    kilit\n"
                                                   "  }\n"
                                                   "  action ACTWLK\n"
                                                   "  if 3 { quote 1 }\n"
                                                   "  state quikget\n"
                                                   "  state dance\n"
                                                   "  ifdead { killit\n"
                                                   "enda\n"
                                                   "actor 2 5 } killit\tquote\n"
                                                   "enda\n"));
    ToolRun run = RunTool("compile game.con");
    // Warnings alone give status 1 even with 0 errors; the clean script below gives 0.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "game.con: 0 errors")) << run.output;
    const char *expected[] = {
        "game.con:7: warning: unknown word 'kilit' is passed over (did you mean 'killit'?)",
        "game.con:9: warning: operand 'ACTWLK' of 'action' is neither a define nor a number (it reads as 0)",
        "game.con:10: warning: 'if' is read as 'ifaction'",
        "game.con:11: warning: state 'quikget' is called but never defined",
        "game.con:12: warning: state 'dance' is defined, but only calls to quikget",
        "game.con:13: warning: '{' is never closed",
        "game.con:15: warning: '}' closes no '{'",
        "game.con:15: warning: unknown word 'killit\tquote' is passed over (a tab does not separate words)",
        "game.con: 8 warnings in actor and state bodies",
    };
    for (const char *line : expected) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(Contains(run.output, line)) << run.output;
    }

    // Header leftovers, whole keywords, defines and balanced blocks draw nothing.
    kelvor::test::WriteFile("clean.con", std::string("define ACTWALK 7\nstate quikget\n  quote 2\nends\n"
                                                    "actor 1 5 ACTWALK 3\n  ifrnd 16 { action ACTWALK }\n"
                                                    "  else ifp 1 ifcount 0x10 { state quikget }\nenda\n"));
    // Status 0 here shows that the warnings above, not the errors, gave status 1.
    run = RunTool("compile clean.con");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(Contains(run.output, "warning")) << run.output;
}

}  // namespace
