// The actor code assembler: keyword and define matching, conditions and their
// pending blocks, else chains, compiled state calls, and the output limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/assembler.h"
#include "script_test_support.h"

using script_test::NewContext;

namespace {

using Bytes = std::vector<uint8_t>;

class Assembler : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_ = NewContext();
        KELVOR_CONACTORCOMPILER_SetConscriptContext(context_.get());
    }
    void TearDown() override { KELVOR_CONACTORCOMPILER_SetConscriptContext(nullptr); }

    void AddDefine(const char *name, int32_t value)
    {
        DefineEntry &entry = context_->defines[context_->defineCount++];
        std::strncpy(entry.name, name, sizeof entry.name);
        entry.value = value;
    }
    void AddState(const char *name, const char *body)
    {
        StateEntry &entry = context_->states[context_->stateCount++];
        std::strncpy(entry.name, name, sizeof entry.name);
        std::strncpy(entry.body, body, sizeof entry.body);
    }
    int32_t AddActor(const std::string &body)
    {
        ActorEntry &entry = context_->actors[context_->actorCount];
        std::memset(entry.body, 0, sizeof entry.body);
        std::memcpy(entry.body, body.data(), std::min(body.size(), sizeof entry.body - 1));
        return context_->actorCount++;
    }

    // Assembles a body; returns the program (its length from the bounded form)
    // and checks that both entry points agree.
    Bytes Assemble(const std::string &body, int32_t *pending = nullptr)
    {
        int32_t actor = AddActor(body);
        Bytes program(65536 + 16, 0xEE);
        int32_t blocks = KELVOR_CONACTORCOMPILER_Assemble(actor, program.data());
        Bytes bounded(65536, 0xEE);
        int32_t length = KELVOR_CONACTORCOMPILER_AssembleBounded(actor, bounded.data(), 65536);
        if (pending) *pending = blocks;
        if (length < 0) return {};
        EXPECT_TRUE(std::equal(bounded.begin(), bounded.begin() + length, program.begin()));
        return Bytes(program.begin(), program.begin() + length);
    }

    std::unique_ptr<ConscriptContext> context_;
};

TEST_F(Assembler, WorkedExamplesComeOutByteForByte)
{
    int32_t pending = -1;
    EXPECT_EQ(Assemble("ifcanseetarget { killit } else { quote 5 }", &pending),
              (Bytes{0x3D, 0x01, 0x00, 0x08, 0x02, 0x00, 0x0C, 0x04, 0x16, 0x03, 0x00, 0x07, 0x13, 0x00,
                     0x05, 0x03, 0x00, 0x07}));
    EXPECT_EQ(pending, 2);
    const Bytes example2{0x32, 0x00, 0x10, 0x01, 0x00, 0x07, 0x04, 0x16, 0x03, 0x00, 0x06};
    EXPECT_EQ(Assemble("ifrnd 16 killit\n", &pending), example2);
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(Assemble("ifrnd 16 killit\r\n"), example2);
    EXPECT_EQ(Assemble("ifrnd 16 killit"), example2);
}

TEST_F(Assembler, StatementsAndOperands)
{
    AddDefine("BIGVALUE", 0x12345);
    AddDefine("NEG", -2);
    struct Case {
        const char *body;
        Bytes program;
    } cases[] = {
        {"", {0x04}},
        {"KILLIT", {0x16, 0x04}},
        {"killit", {0x16, 0x04}},
        {"addphealth 5", {0x11, 0x00, 0x05, 0x04}},         // prefix of addphealthl
        {"s 3", {0x14, 0x00, 0x03, 0x04}},                  // a lone s is sound
        {"palfrom 1 2 3", {0x15, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x04}},
        {"addammo 3 50", {0x1E, 0x00, 0x03, 0x00, 0x32, 0x04}},
        {"quote bigvalue", {0x13, 0x23, 0x45, 0x04}},       // low 16 bits, define case ignored
        {"quote NEG", {0x13, 0xFF, 0xFE, 0x04}},
        {"quote 0x10 quote 010", {0x13, 0x00, 0x10, 0x13, 0x00, 0x08, 0x04}},
        {"quote", {0x13, 0x00, 0x00, 0x04}},                // missing operand at the end is 0
        {"{ } 12 killitnow unknown enda fall", {0x12, 0x04}},  // passed over silently
        {"fall \xFF killit", {0x12, 0x04}},                 // 0xFF ends the text
        {"state foo killit", {0x16, 0x04}},                 // other state names write nothing
        {"state QUIKGET", {0x04}},                          // state names are exact
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Assemble(c.body), c.program) << c.body;
    }
}

TEST_F(Assembler, ConditionsElseChainsAndBlocks)
{
    struct Case {
        const char *body;
        Bytes program;
    } cases[] = {
        // A lone "if" is ifaction; its block is the rest of the line.
        {"if 2 quote 5 killit\nfall",
         {0x30, 0x00, 0x02, 0x01, 0x00, 0x08, 0x12, 0x04, 0x13, 0x00, 0x05, 0x16, 0x03, 0x00, 0x06}},
        // The block's first word may stand on a later line.
        {"ifdead\n  killit\nfall", {0x3B, 0x01, 0x00, 0x06, 0x12, 0x04, 0x16, 0x03, 0x00, 0x04}},
        // C1 { A } else C2 C3 { B }: A jumps back to C2, B after its own jump.
        {"ifp 1 { killit } else ifcount 2 ifdead { fall }",
         {0x33, 0x00, 0x01, 0x01, 0x00, 0x0E, 0x34, 0x00, 0x02, 0x3B, 0x01, 0x00, 0x12, 0x04,
          0x16, 0x03, 0x00, 0x06, 0x12, 0x03, 0x00, 0x0D}},
        // Nested braces: the inner condition becomes a block of its own.
        {"ifdead { ifp 4 { killit } fall }",
         {0x3B, 0x01, 0x00, 0x05, 0x04, 0x33, 0x00, 0x04, 0x01, 0x00, 0x0F, 0x12, 0x03, 0x00, 0x04,
          0x16, 0x03, 0x00, 0x0B}},
        // An else without a preceding block still writes its jump-if-false.
        {"else { fall }", {0x02, 0x00, 0x04, 0x04, 0x12, 0x03, 0x00, 0x03}},
        // A condition at the very end governs an empty block.
        {"ifdead", {0x3B, 0x01, 0x00, 0x05, 0x04, 0x03, 0x00, 0x04}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Assemble(c.body), c.program) << c.body;
    }
}

TEST_F(Assembler, CompiledStateCallsCopyTheBodyEachTime)
{
    AddState("quikget", "killit");
    AddState("quikweaponget", "ifdead fall\n");
    int32_t pending = 0;
    EXPECT_EQ(Assemble("state quikget state quikget", &pending),
              (Bytes{0x03, 0x00, 0x07, 0x03, 0x00, 0x0B, 0x04, 0x16, 0x03, 0x00, 0x03, 0x16, 0x03, 0x00, 0x06}));
    EXPECT_EQ(pending, 2);
    // A condition inside a state body notes a block in that body's text.
    EXPECT_EQ(Assemble("state quikweaponget"),
              (Bytes{0x03, 0x00, 0x04, 0x04, 0x3B, 0x01, 0x00, 0x0B, 0x03, 0x00, 0x03, 0x12, 0x03, 0x00, 0x08}));
    // A compiled name that no state defines is an empty block.
    EXPECT_EQ(Assemble("state randgetweapsnds"), (Bytes{0x03, 0x00, 0x04, 0x04, 0x03, 0x00, 0x03}));
}

TEST_F(Assembler, MoreThan32PendingBlocksAllCompile)
{
    std::string body;
    for (int i = 0; i < 100; ++i) body += "ifp " + std::to_string(i) + " { quote " + std::to_string(i) + " }\n";
    int32_t pending = 0;
    Bytes program = Assemble(body, &pending);
    EXPECT_EQ(pending, 100);
    ASSERT_EQ(program.size(), 100u * 6 + 1 + 100u * 6);
    // Every block k: the jump-if-true at 6k+3 leads to it, and it jumps back to 6k+6.
    for (int k = 0; k < 100; ++k) {
        size_t jump = 6 * k + 3;
        size_t block = (program[jump + 1] << 8) | program[jump + 2];
        EXPECT_EQ(block, 601u + 6 * k);
        EXPECT_EQ(program[block], 0x13);
        EXPECT_EQ(program[block + 2], k);
        EXPECT_EQ(program[block + 3], 0x03);
        EXPECT_EQ((program[block + 4] << 8) | program[block + 5], 6 * k + 6);
    }
}

TEST_F(Assembler, OversizedProgramsAreRefusedWithinTheBuffer)
{
    // A state that calls itself would grow without end.
    AddState("quikget", "killit state quikget");
    int32_t actor = AddActor("state quikget");
    Bytes program(65536 + 64, 0xEE);
    EXPECT_EQ(KELVOR_CONACTORCOMPILER_Assemble(actor, program.data()), -1);
    EXPECT_EQ(program[0], 0x04);
    for (size_t i = 65536; i < program.size(); ++i) ASSERT_EQ(program[i], 0xEE) << i;

    // The bounded form keeps to its capacity and reports the length.
    int32_t small = AddActor("palfrom 1 2 3 palfrom 1 2 3");
    Bytes buffer(32, 0xEE);
    EXPECT_EQ(KELVOR_CONACTORCOMPILER_AssembleBounded(small, buffer.data(), 10), -1);
    EXPECT_EQ(buffer[0], 0x04);
    for (size_t i = 10; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE);
    EXPECT_EQ(KELVOR_CONACTORCOMPILER_AssembleBounded(small, buffer.data(), 15), 15);
    EXPECT_EQ(KELVOR_CONACTORCOMPILER_AssembleBounded(small, buffer.data(), 14), -1);
    EXPECT_EQ(KELVOR_CONACTORCOMPILER_AssembleBounded(small, buffer.data(), 0), -1);
}

TEST_F(Assembler, InvalidActorsAndMissingRecordGiveTheEmptyProgram)
{
    AddActor("killit");
    Bytes program(16, 0xEE);
    for (int32_t actor : {-1, 1, 239, 240, 100000}) {
        program[0] = 0xEE;
        EXPECT_EQ(KELVOR_CONACTORCOMPILER_Assemble(actor, program.data()), -1) << actor;
        EXPECT_EQ(program[0], 0x04);
    }
    KELVOR_CONACTORCOMPILER_SetConscriptContext(nullptr);
    EXPECT_EQ(KELVOR_CONACTORCOMPILER_Assemble(0, program.data()), -1);
    EXPECT_EQ(KELVOR_CONACTORCOMPILER_AssembleBounded(0, program.data(), 16), -1);
}

TEST_F(Assembler, BodiesWithoutTerminatingZeroStayInTheirField)
{
    int32_t actor = AddActor("");
    std::memset(context_->actors[actor].body, 'k', sizeof context_->actors[actor].body);  // one long word
    context_->actors[actor + 1].tile = 0x16;  // the bytes after the field are not read
    Bytes program(65536, 0xEE);
    EXPECT_EQ(KELVOR_CONACTORCOMPILER_AssembleBounded(actor, program.data(), 65536), 1);
    EXPECT_EQ(program[0], 0x04);
}

}  // namespace
