// Scrambled scripts, bodies and programs: compiled, assembled, run (bounded)
// and listed without reading or writing outside their buffers (the sanitizer
// build checks the bounds) and without hanging.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "script_test_support.h"

namespace {

const char *const kWords[] = {
    "define", "include", "actor", "useractor", "state", "enda", "ends", "definequote", "definesound",
    "definelevelname", "music", "gamestartup", "//", "/*", "*/", "{", "}", "{{", "}}", "else", "ifrnd", "ifp",
    "ifdead", "if", "killit", "quote", "palfrom", "quikget", "state quikget", "A", "FOO", "0x7fffffff",
    "-1", "65536", "\t", "\r\n", "\n", "\r", " ", "\0", "\xFF", "enDA", "ENDS", "x",
};

// Builds a text of the given number of entries from kWords, picked at random and joined with no
// separator, so neighbours often run together into one word; after any entry a random byte follows
// with odds one in seven, then a space with odds one in three.
std::string Scramble(std::mt19937 &random, size_t words)
{
    std::string text;
    std::uniform_int_distribution<size_t> pick(0, sizeof kWords / sizeof kWords[0] - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t i = 0; i < words; ++i) {
        const char *word = kWords[pick(random)];
        // The "\0" entry is an empty C string, so += would append nothing; its zero byte is pushed
        // explicitly so that scripts do contain NUL characters.
        if (word[0] == 0)
            text.push_back('\0');
        else
            text += word;
        if (random() % 7 == 0) text.push_back(static_cast<char>(byte(random)));
        if (random() % 3 == 0) text.push_back(' ');
    }
    return text;
}

TEST(ScriptRobustness, ScrambledInputStaysInBounds)
{
    kelvor::test::ScopedWorkDir dir;
    script_test::BoxRecorder quiet;
    // A fixed seed makes every run scramble the same texts, so a failing round can be repeated.
    std::mt19937 random(20261213);
    // A file named quikget gives a scrambled "include quikget" something to read, and it defines
    // the state that the prefix below calls.
    kelvor::test::WriteFile("quikget", std::string("state quikget killit ends\n"));
    for (int round = 0; round < 150; ++round) {
        auto context = script_test::NewContext();
        // The prefix defines a state that calls itself inside an ifdead block, so every round also
        // hands the assembler a recursive state call.
        std::string script = "state quikget ifdead { state quikget } ends\n" + Scramble(random, 400);
        int32_t errors = script_test::CompileText(context.get(), script);
        // The script file always exists here, so -1 (a script found nowhere) must never come back,
        // however bad its text.
        ASSERT_GE(errors, 0);
        // The assembler reads actor bodies from the context set here; it is reset at the end of
        // the round because the context is destroyed when the round ends.
        KELVOR_CONACTORCOMPILER_SetConscriptContext(context.get());
        for (int32_t actor = 0; actor < context->actorCount; ++actor) {
            std::vector<uint8_t> storage(offsetof(ActorState, code) + 65536, 0);
            ActorState *state = reinterpret_cast<ActorState *>(storage.data());
            // The program may use at most the 65536 bytes that follow the header in storage.
            int32_t length = KELVOR_CONACTORCOMPILER_AssembleBounded(actor, state->code, 65536);
            if (length < 0) continue;  // a program that does not fit is refused
            // 100000 steps bounds a program that loops; a negative result would mean the assembled
            // code led the machine outside its own length.
            ASSERT_GE(KELVOR_CONVM_ExecuteBounded(state, length, 100000), 0);
            // The longest listing line is 35 characters ("$FFFC\tPALFROM $1515, $1500, $0000\r\n")
            // and every instruction takes at least one byte, so 36 per byte plus the terminator
            // covers any listing.
            std::vector<char> listing(static_cast<size_t>(length) * 36 + 1);
            KELVOR_CONVM_Disassemble(listing.data(), state->code, 0, length - 7 > 0 ? length - 7 : 0);
        }
        KELVOR_CONACTORCOMPILER_SetConscriptContext(nullptr);
    }
    // Random bytes as programs: the bounded machine never leaves them.
    for (int round = 0; round < 2000; ++round) {
        size_t length = random() % 64;
        // The storage ends exactly at the last program byte, so any read past it falls outside the
        // vector, where the sanitizer build catches it.
        std::vector<uint8_t> storage(offsetof(ActorState, code) + length, 0);
        ActorState *state = reinterpret_cast<ActorState *>(storage.data());
        for (size_t i = 0; i < length; ++i) state->code[i] = static_cast<uint8_t>(random());
        KELVOR_CONVM_ExecuteBounded(state, static_cast<int32_t>(length), 1000);
        // Whether it ends, runs out of steps or leaves the program, a bounded run always leaves pc
        // at 0xFFFF.
        EXPECT_EQ(state->pc, 0xFFFF);
    }
}

}  // namespace
