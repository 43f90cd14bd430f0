// The script compiler: tokenizer, commands, values, bodies, includes, limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/archive.h"
#include "gamedata.h"
#include "script/compiler.h"
#include "script/values.h"
#include "script_test_support.h"

using script_test::CompileText;
using script_test::CountingObserver;
using script_test::Field;
using script_test::NewContext;

namespace {

int32_t ValueOf(const ConscriptContext &context, const char *name)
{
    for (int32_t i = 0; i < context.defineCount; ++i)
        if (Field(context.defines[i].name) == name) return context.defines[i].value;
    ADD_FAILURE() << "no define " << name;
    return -12345;
}

// How line ends, blank lines, indentation and tabs split a script into words.
TEST(ScriptCompiler, TokenizerSplitsWordsLikeTheFileFormat)
{
    struct Case {
        const char *script;
        int32_t errors;
        int32_t defines;
        int32_t lastValue;  // value of the last define
    } cases[] = {
        // CR LF: the indentation of the next line is skipped, so "5" is A's value.
        {"define A\r\n   5\r\n", 0, 1, 5},
        // Bare LF: a line that begins with a space gives an empty value token;
        // "5" is then an unknown word.
        {"define A\n   5\n", 1, 1, 0},
        // A blank line gives one empty token with either line end.
        {"define A\n\n5\n", 1, 1, 0},
        {"define A\r\n\r\n5\r\n", 1, 1, 0},
        // Blank lines between commands pass silently.
        {"define A 1\n\n\ndefine B 2\n", 0, 2, 2},
        {"define A 1\r\n\r\n\r\ndefine B 2\r\n", 0, 2, 2},
        // A carriage return skips exactly one more byte, whatever it is: "B" is
        // swallowed and the space after it leads to "5".
        {"define A\rB 5\n", 0, 1, 5},
        // ...and when that byte is followed by anything but a space or zero
        // byte, the position stays there: the CR of the blank line is an empty
        // value token and "5" an unknown word.
        {"define A\rB\r\n5\n", 1, 1, 0},
        // After CR LF only a space or zero byte starts the skipping: a tab opens
        // the next word, and "\t5" converts like "%i" (white space first) to 5.
        {"define A\r\n\t5\n", 0, 1, 5},
        // A tab belongs to the word: "define\tA" is one unknown word, "1" another.
        {"define\tA 1\n", 2, 0, 0},
        // ...and to a name: "A\t1" is the name and the missing value is 0.
        {"define A\t1\n", 0, 1, 0},
        // The last token may end the file.
        {"define A 7", 0, 1, 7},
        // Command names are matched exactly, letter case included.
        {"Define X 1\n", 3, 0, 0},
        // "//" must stand alone; each later word of the line counts.
        {"//comment here\n", 2, 0, 0},
        {"// comment here\ndefine A 3\n", 0, 1, 3},
        // A "//" that ends its line takes the whole next line as its comment.
        {"//\ndefine A 1\ndefine B 2\n", 0, 1, 2},
        {"//\r\ndefine A 1\r\ndefine B 2\r\n", 0, 1, 2},
        {"/* define X 1 */ define A 4\n", 0, 1, 4},
        {"/* never closed define X 1\n", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        kelvor::test::ScopedWorkDir dir;
        auto context = NewContext();
        EXPECT_EQ(CompileText(context.get(), c.script), c.errors) << c.script;
        EXPECT_EQ(context->defineCount, c.defines) << c.script;
        if (c.defines > 0 && c.defines <= context->defineCount) {
            EXPECT_EQ(context->defines[c.defines - 1].value, c.lastValue) << c.script;
        }
    }
}

// The rest of a line ends at a line feed, or at a carriage return together
// with the one byte after it, or at the end of the file.
TEST(ScriptCompiler, RestOfLineEndsLikeTheFileFormat)
{
    struct Case {
        std::string script;
        const char *text;
        int32_t errors;
    } cases[] = {
        {"definequote 1 hi there \nnext", "hi there ", 1},
        {"definequote 1 hi\r\nnext", "hi", 1},
        // A CR takes the byte after it along, whatever it is: "X" is gone...
        {"definequote 1 hi\rXnext", "hi", 1},
        // ...and a line feed after it is an empty token of its own.
        {"definequote 1 hi\rX\nnext", "hi", 1},
        {"definequote 1 at the end", "at the end", 0},
        // The number ended its line: the text is the whole next line.
        {"definequote 1\nnext line\ndefine A 1", "next line", 0},
        {"definequote 1\r\n  indented\r\n", "indented", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        kelvor::test::ScopedWorkDir dir;
        auto context = NewContext();
        EXPECT_EQ(CompileText(context.get(), c.script), c.errors) << c.script;
        ASSERT_EQ(context->quoteCount, 1) << c.script;
        EXPECT_EQ(Field(context->quotes[0].text), c.text) << c.script;
    }
}

TEST(ScriptCompiler, ZeroBytesSeparateWords)
{
    kelvor::test::ScopedWorkDir dir;
    auto context = NewContext();
    EXPECT_EQ(CompileText(context.get(), std::string("define\0B\0\0007", 12)), 0);
    ASSERT_EQ(context->defineCount, 1);
    EXPECT_EQ(Field(context->defines[0].name), "B");
    EXPECT_EQ(context->defines[0].value, 7);
}

TEST(ScriptValues, NumberConversionFollowsPercentI)
{
    struct Case {
        const char *word;
        int32_t value;
    } cases[] = {
        {"16", 16},       {"0x10", 16},    {"0X1f", 31},           {"010", 8},
        {"-5", -5},       {"+7", 7},       {"-0x10", -16},         {"12abc", 12},
        {"08", 0},        {"0x", 0},       {"abc", 0},             {"", 0},
        {"-", 0},         {"\t42", 42},    {"0xFFFFFFFF", -1},     {"4294967297", 1},
        {"2147483648", INT32_MIN},         {"99999999999999999999999", -159383553},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(kelvor::engine::script::ConvertNumber(c.word, std::strlen(c.word)), c.value) << c.word;
    }
}

TEST(ScriptCompiler, DefinesAreFoundByPrefixFirstEntryWins)
{
    kelvor::test::ScopedWorkDir dir;
    auto context = NewContext();
    const char *script =
        "define A 5\n"
        "define B A\n"            // 5
        "define FOOBAR 1\n"
        "define FOO 2\n"
        "define C FOO\n"          // 1: FOOBAR is the first name beginning with FOO
        "define X 1\n"
        "define X 2\n"
        "define D X\n"            // 1: a later define of a name never takes effect
        "define E foobar\n"       // 1: letter case ignored
        "define F FOOBARBAZ\n"    // 0: no name begins with it, and it is no number
        "define G 0x10\n";
    EXPECT_EQ(CompileText(context.get(), script), 0);
    EXPECT_EQ(ValueOf(*context, "B"), 5);
    EXPECT_EQ(ValueOf(*context, "C"), 1);
    EXPECT_EQ(ValueOf(*context, "D"), 1);
    EXPECT_EQ(ValueOf(*context, "E"), 1);
    EXPECT_EQ(ValueOf(*context, "F"), 0);
    EXPECT_EQ(ValueOf(*context, "G"), 16);
}

TEST(ScriptCompiler, EveryCommandFillsItsTable)
{
    kelvor::test::ScopedWorkDir dir;
    auto context = NewContext();
    std::string quote64(64, 'q');
    std::string script =
        "define SND 12\n"
        "definequote 3 Hello there, player  \r\n"
        "definequote 4 " + quote64 + "\n"
        "definesound SND boom.voc 1 2 -3 0x10 SND\n"
        "definevolumename 0 Episode One\n"
        "defineskillname 1 Hard\n"
        "definelevelname 0 2 e1l3.map 01:30 02:00 The Level Name\n"
        "music 0 a.mid b.mid\n"
        "music 1 s1 s2 s3 s4 s5 s6 s7 s8 s9 s10 s11\n"
        "actor 1000 20 ifrnd 16 killit\nenda\n"
        "useractor 1 2 3 fall ENDA\n"
        "state quikget killit EnDs\n";
    EXPECT_EQ(CompileText(context.get(), script), 0);

    ASSERT_EQ(context->quoteCount, 2);
    EXPECT_EQ(context->quotes[0].number, 3);
    EXPECT_EQ(Field(context->quotes[0].text), "Hello there, player  ");  // trailing spaces stay
    EXPECT_EQ(std::string(context->quotes[1].text, 64), quote64);       // no terminating zero
    EXPECT_EQ(context->quotes[1].number, 4);

    ASSERT_EQ(context->soundCount, 1);
    EXPECT_EQ(context->sounds[0].number, 12);
    EXPECT_EQ(Field(context->sounds[0].file), "boom.voc");
    EXPECT_EQ(std::vector<int32_t>(context->sounds[0].values, context->sounds[0].values + 5),
              (std::vector<int32_t>{1, 2, -3, 16, 12}));

    ASSERT_EQ(context->volumeNameCount, 1);
    EXPECT_EQ(Field(context->volumeNames[0].name), "Episode One");
    ASSERT_EQ(context->skillNameCount, 1);
    EXPECT_EQ(context->skillNames[0].number, 1);
    EXPECT_EQ(Field(context->skillNames[0].name), "Hard");

    ASSERT_EQ(context->levelCount, 1);
    const LevelEntry &level = context->levels[0];
    EXPECT_EQ(level.volume, 0);
    EXPECT_EQ(level.level, 2);
    EXPECT_EQ(Field(level.file), "e1l3.map");
    EXPECT_EQ(Field(level.time1), "01:30");
    EXPECT_EQ(Field(level.time2), "02:00");
    EXPECT_EQ(Field(level.name), "The Level Name");

    ASSERT_EQ(context->musicListCount, 2);
    EXPECT_EQ(Field(context->musicLists[0].songs[0]), "a.mid");
    EXPECT_EQ(Field(context->musicLists[0].songs[1]), "b.mid");
    for (int i = 2; i < 11; ++i) EXPECT_EQ(Field(context->musicLists[0].songs[i]), "");
    EXPECT_EQ(context->musicLists[1].volume, 1);
    EXPECT_EQ(Field(context->musicLists[1].songs[10]), "s11");

    ASSERT_EQ(context->actorCount, 2);
    EXPECT_EQ(context->actors[0].tile, 1000);
    EXPECT_EQ(context->actors[0].value, 20);
    EXPECT_STREQ(context->actors[0].body, "ifrnd 16 killit\n");  // header leftovers open the body
    EXPECT_EQ(context->actors[1].tile, 2);
    EXPECT_EQ(context->actors[1].value, 3);
    EXPECT_STREQ(context->actors[1].body, "fall ");
    ASSERT_EQ(context->stateCount, 1);
    EXPECT_EQ(Field(context->states[0].name), "quikget");
    EXPECT_STREQ(context->states[0].body, "killit ");
}

TEST(ScriptCompiler, TerminatorsAreFoundInsideWords)
{
    kelvor::test::ScopedWorkDir dir;
    auto context = NewContext();
    EXPECT_EQ(CompileText(context.get(), "state s1 quote friends\nactor 1 2 on the agenda\n"), 0);
    ASSERT_EQ(context->stateCount, 1);
    EXPECT_STREQ(context->states[0].body, "quote fri");
    ASSERT_EQ(context->actorCount, 1);
    EXPECT_STREQ(context->actors[0].body, "on the ag");
    // A body that never ends takes the rest of the file.
    EXPECT_EQ(CompileText(context.get(), "state open killit\n  more"), 0);
    EXPECT_STREQ(context->states[1].body, "killit\n  more");
}

TEST(ScriptCompiler, GameStartupPlacementDependsOnMode)
{
    std::string values;
    for (int i = 1; i <= 30; ++i) values += " " + std::to_string(i);
    struct Case {
        int32_t mode;
        std::vector<int32_t> slots;
    } cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 0, 25, 26, 27, 0, 0}},
        {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        kelvor::test::ScopedWorkDir dir;
        auto context = NewContext();
        for (int32_t &slot : context->startupValues) slot = 77;  // all 30 slots are replaced
        KELVOR_CONSCRIPT_SetCompilerMode(c.mode);
        // In mode 0 only 27 values are read: 28, 29 and 30 are unknown words.
        EXPECT_EQ(CompileText(context.get(), "gamestartup" + values + "\n"), c.mode == 2 ? 0 : 3);
        EXPECT_EQ(std::vector<int32_t>(context->startupValues, context->startupValues + 30), c.slots);
        EXPECT_EQ(context->startupSet, 1);
    }
    KELVOR_CONSCRIPT_SetCompilerMode(0);
}

TEST(ScriptCompiler, MissingFileAndProgressLines)
{
    kelvor::test::ScopedWorkDir dir;
    auto context = NewContext();
    KELVOR_CONSOLE_Clear();
    EXPECT_EQ(KELVOR_CONSCRIPT_Compile("nothere.con", context.get()), -1);
    EXPECT_NE(std::string(KELVOR_CONSOLE_GetLogText()).find("Compiling 'nothere.con'...\r\n"), std::string::npos);
    EXPECT_EQ(CompileText(context.get(), ""), 0);  // an empty file is a clean compile
    EXPECT_EQ(KELVOR_CONSCRIPT_Compile(nullptr, context.get()), -1);
    EXPECT_EQ(KELVOR_CONSCRIPT_Compile("test.con", nullptr), -1);
}

TEST(ScriptCompiler, TooManyActorsShowsABoxPerExtraActor)
{
    kelvor::test::ScopedWorkDir dir;
    script_test::BoxRecorder recorder;
    auto context = NewContext();
    std::string script;
    for (int i = 0; i < 242; ++i) script += "actor " + std::to_string(i) + " 0 killit enda\n";
    script += "state after nullop ends\n";
    EXPECT_EQ(CompileText(context.get(), script), 0);
    EXPECT_EQ(context->actorCount, 240);
    EXPECT_EQ(context->actors[239].tile, 239);
    ASSERT_EQ(recorder.boxes().size(), 2u);
    EXPECT_EQ(recorder.boxes()[0].title, "BLAH!");
    EXPECT_EQ(recorder.boxes()[0].text, "TOO MANY ACTORS!");
    EXPECT_EQ(recorder.boxes()[0].flags, 0x10u);
    // The extra actors' bodies were consumed, and the state table is untouched by them.
    ASSERT_EQ(context->stateCount, 1);
    EXPECT_EQ(Field(context->states[0].name), "after");
}

// Full tables and over-long tokens, lines and bodies: read, kept within their
// fields, never written past them.
TEST(ScriptCompiler, LimitsKeepEverythingInBounds)
{
    kelvor::test::ScopedWorkDir dir;
    auto context = NewContext();
    std::string script;
    for (int i = 0; i < 1540; ++i) script += "define D" + std::to_string(i) + " " + std::to_string(i) + "\n";
    for (int i = 0; i < 130; ++i) script += "definequote " + std::to_string(i) + " q\n";
    for (int i = 0; i < 12; ++i) script += "defineskillname " + std::to_string(i) + " s\n";
    for (int i = 0; i < 7; ++i) script += "music 0 a b\n";
    for (int i = 0; i < 192; ++i) script += "state s" + std::to_string(i) + " ends\n";
    std::string longName(300, 'n');
    std::string longLine(400, 'L');
    std::string longBody(20000, 'b');
    script += "definevolumename 1 " + longLine + "\n";
    script += "actor 1 2 " + longBody + " enda\n";
    script += "define " + longName + " 9\n";  // the table is full: read, not stored
    script += "definesound 1 " + longName + " 1 2 3 4 5\n";
    EXPECT_EQ(CompileText(context.get(), script), 0);
    EXPECT_EQ(context->defineCount, 1536);
    EXPECT_EQ(context->defines[1535].value, 1535);
    EXPECT_EQ(context->quoteCount, 128);
    EXPECT_EQ(context->skillNameCount, 10);
    EXPECT_EQ(context->musicListCount, 5);
    EXPECT_EQ(context->stateCount, 190);
    EXPECT_EQ(std::string(context->volumeNames[0].name, 32), longLine.substr(0, 32));
    ASSERT_EQ(context->actorCount, 1);
    EXPECT_EQ(std::strlen(context->actors[0].body), 12287u);  // kept zero-terminated
    EXPECT_EQ(context->actors[0].body[0], 'b');
    ASSERT_EQ(context->soundCount, 1);
    EXPECT_EQ(std::string(context->sounds[0].file, 32), longName.substr(0, 32));
    EXPECT_EQ(context->sounds[0].values[4], 5);  // the long token did not shift the values
}

TEST(ScriptCompiler, LongStateNameKeepsItsFirst255Characters)
{
    kelvor::test::ScopedWorkDir dir;
    auto context = NewContext();
    std::string name(1000, 'x');
    EXPECT_EQ(CompileText(context.get(), "state " + name + " killit ends\ndefine A 1\n"), 0);
    ASSERT_EQ(context->stateCount, 1);
    EXPECT_EQ(Field(context->states[0].name), name.substr(0, 255));
    EXPECT_STREQ(context->states[0].body, "killit ");
    EXPECT_EQ(context->defineCount, 1);
}

TEST(ScriptCompiler, ObserverHearsWhereEachProblemIs)
{
    kelvor::test::ScopedWorkDir dir;
    auto context = NewContext();
    kelvor::test::WriteFile("inc.con", "\r\n\r\nbogus\r\n");
    kelvor::test::WriteFile("top.con",
                           "define A 1\nfoo bar\ninclude inc.con\n\ninclude missing.con\nstate " +
                               std::string(260, 'n') + " ends\n");
    CountingObserver observer;
    EXPECT_EQ(kelvor::engine::script::Compile("top.con", context.get(), &observer), 4);
    EXPECT_EQ(observer.events, (std::vector<std::string>{
                                   "top.con:2: foo",
                                   "top.con:2: bar",
                                   "inc.con:3: bogus",
                                   "top.con:5: include missing.con cannot be opened",
                                   "top.con:6: long token",
                               }));
}

}  // namespace
