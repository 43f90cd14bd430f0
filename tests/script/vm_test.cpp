// The actor virtual machine: conditions and counters, host requests, the
// random generator, and the bounded entry point.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "script/vm.h"
#include "kelvor.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An ActorState followed by its program (and a few spare zero bytes).
class Actor {
public:
    // Storage holds the ActorState header up to code, then the program, then 8 zero bytes, so
    // operand reads just past the program see zeros; sprite points at this object's own member, so
    // a copy of an Actor would still point at the original's sprite.
    explicit Actor(const Bytes &program)
        : storage_(offsetof(ActorState, code) + program.size() + 8, 0)
    {
        // An empty vector may have a null data(), so the copy is skipped for it.
        if (!program.empty()) std::memcpy(state()->code, program.data(), program.size());
        state()->sprite = &sprite_;
    }
    ActorState *state() { return reinterpret_cast<ActorState *>(storage_.data()); }
    SpriteRecord &sprite() { return sprite_; }

private:
    std::vector<uint8_t> storage_;
    SpriteRecord sprite_{};
};

struct RequestRecord {
    int32_t request;
    int32_t value;
    SpriteRecord *sprite;
    // The defaulted comparison lets whole request lists be checked with one EXPECT_EQ.
    bool operator==(const RequestRecord &) const = default;
};

// These globals are shared by the callback and the tests; SetUp clears both before each test.
std::vector<RequestRecord> requests;
std::map<int32_t, int32_t> answers;  // result of each request code

// std::map::operator[] inserts and returns 0 for any code without an answer, so requests the test
// did not set up answer 0.
int32_t RecordRequest(int32_t request, int32_t value, SpriteRecord *sprite)
{
    requests.push_back({request, value, sprite});
    return answers[request];
}

class Machine : public ::testing::Test {
protected:
    void SetUp() override
    {
        requests.clear();
        answers.clear();
        KELVOR_CONVM_SetFunctionCallback(RecordRequest);
    }
    // The callback is removed so that later tests, including the MachineRandom ones outside this
    // fixture, run with none installed.
    void TearDown() override { KELVOR_CONVM_SetFunctionCallback(nullptr); }
};

// Runs "condition, jump-if-true to killit" and tells whether killit ran.
bool Holds(const Bytes &condition, const std::function<void(Actor &)> &setup = {})
{
    Bytes program = condition;
    // For a condition of n bytes the layout is: JTR at n, its target at n+1 and n+2, END at n+3,
    // KILLIT at n+4, END at n+5; for example, for {0x3B}, n is 1 and the target is 5, the KILLIT.
    uint16_t target = static_cast<uint16_t>(program.size() + 4);
    program.insert(program.end(), {0x01, static_cast<uint8_t>(target >> 8), static_cast<uint8_t>(target), 0x04,
                                   0x16, 0x04});
    Actor actor(program);
    // life starts at 1 so that a KILLIT, which sets it to 0xFFFF, can be told from no KILLIT.
    actor.state()->life = 1;
    if (setup) setup(actor);
    KELVOR_CONVM_Execute(actor.state());
    return actor.state()->life == 0xFFFF;
}

// Each row gives a condition, an optional setup of the state, the sprite or the callback's
// answers, and whether the JTR after it is taken.
TEST_F(Machine, ConditionsTestTheirFields)
{
    struct Case {
        const char *what;
        Bytes condition;
        std::function<void(Actor &)> setup;
        bool holds;
    } cases[] = {
        {"ifaction is never evaluated", {0x30, 0x12, 0x34}, {}, true},
        {"ifactioncount is never evaluated", {0x31, 0x00, 0x00}, {}, true},
        {"ifcount 0 always holds", {0x34, 0x00, 0x00}, {}, true},
        {"ifcount 6 with count 5", {0x34, 0x00, 0x06}, [](Actor &a) { a.state()->count = 5; }, false},
        {"ifcount 6 with count 6", {0x34, 0x00, 0x06}, [](Actor &a) { a.state()->count = 6; }, true},
        {"ifcount is unsigned", {0x34, 0x80, 0x00}, [](Actor &a) { a.state()->count = 0xFFFF; }, true},
        {"ifp with a common bit", {0x33, 0x00, 0x04}, [](Actor &a) { a.state()->playerFlags = 0x0C; }, true},
        {"ifp without one", {0x33, 0x00, 0x01}, [](Actor &a) { a.state()->playerFlags = 0x0C; }, false},
        {"ifspawnedby equal", {0x37, 0x01, 0x02}, [](Actor &a) { a.state()->spawnedBy = 0x0102; }, true},
        {"ifspawnedby different", {0x37, 0x01, 0x03}, [](Actor &a) { a.state()->spawnedBy = 0x0102; }, false},
        {"ifmove equal", {0x39, 0xAB, 0xCD}, [](Actor &a) { a.state()->move = 0xABCD; }, true},
        {"ifmove different", {0x39, 0x00, 0x01}, {}, false},
        {"ifdead with life 0", {0x3B}, [](Actor &a) { a.state()->life = 0; }, true},
        {"ifdead with life 1", {0x3B}, {}, false},
        {"ifactor same tile", {0x3C, 0x01, 0x23}, [](Actor &a) { a.sprite().tile = 0x123; }, true},
        {"ifactor compares 16 bits", {0x3C, 0xFF, 0xFF}, [](Actor &a) { a.sprite().tile = -1; }, true},
        {"ifactor other tile", {0x3C, 0x01, 0x24}, [](Actor &a) { a.sprite().tile = 0x123; }, false},
        {"ifactor without a sprite", {0x3C, 0x00, 0x00}, [](Actor &a) { a.state()->sprite = nullptr; }, false},
        {"ifpinventory always holds", {0x36, 0x00, 0x01, 0x00, 0x02}, {}, true},
        {"ifhitweapon when hit", {0x3A}, [](Actor &a) { a.state()->wasHit = 1; }, true},
        {"ifhitweapon when not", {0x3A}, {}, false},
        {"ifphealthl 11 with 10", {0x38, 0x00, 0x0B}, [](Actor &) { answers[0xB001] = 10; }, true},
        {"ifphealthl 10 with 10", {0x38, 0x00, 0x0A}, [](Actor &) { answers[0xB001] = 10; }, false},
        {"ifphealthl is signed", {0x38, 0x00, 0x05}, [](Actor &) { answers[0xB001] = -1; }, true},
        {"ifphealthl operand is 0-65535", {0x38, 0xFF, 0xFF}, [](Actor &) { answers[0xB001] = 65534; }, true},
        {"ifpdistl near", {0x35, 0x04, 0x00}, [](Actor &) { answers[0xB004] = 1000; }, true},
        {"ifpdistl far", {0x35, 0x04, 0x00}, [](Actor &) { answers[0xB004] = 1024; }, false},
        {"ifcanseetarget yes", {0x3D}, [](Actor &) { answers[0xB005] = 2; }, true},
        {"ifcanseetarget no", {0x3D}, {}, false},
        {"two conditions must both hold", {0x3B, 0x34, 0x00, 0x00}, {}, false},
        {"two holding conditions", {0x36, 0, 0, 0, 0, 0x34, 0x00, 0x00}, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Setups write into answers, so it is emptied per row to keep one row's answer out of the
        // next.
        answers.clear();
        EXPECT_EQ(Holds(c.condition, c.setup), c.holds) << c.what;
    }
}

TEST_F(Machine, RunsCountersAndStateFields)
{
    Actor end({0x04});
    // pc starts at 0x1234, yet the run still ends with pc at 0xFFFF.
    end.state()->pc = 0x1234;
    end.state()->count = 0xFFFF;
    KELVOR_CONVM_Execute(end.state());
    EXPECT_EQ(end.state()->pc, 0xFFFF);
    // count 0xFFFF plus one run wraps to 0.
    EXPECT_EQ(end.state()->count, 0);  // 16-bit

    // A second run starts at offset 0 again; count grows by one per run.
    Actor twice({0x16, 0x04});
    KELVOR_CONVM_Execute(twice.state());
    twice.state()->life = 3;
    // pc is set to 1, past the KILLIT, but the run still starts at 0, which life turning from 3 to
    // 0xFFFF shows.
    twice.state()->pc = 1;
    KELVOR_CONVM_Execute(twice.state());
    EXPECT_EQ(twice.state()->life, 0xFFFF);
    EXPECT_EQ(twice.state()->count, 2);

    // killit then ifdead: life is 0xFFFF, not 0, so ifdead does not hold and
    // the quote behind the jump is never requested.
    Actor killThenDead({0x16, 0x3B, 0x01, 0x00, 0x06, 0x04, 0x13, 0x00, 0x09, 0x04});
    KELVOR_CONVM_Execute(killThenDead.state());
    EXPECT_TRUE(requests.empty());

    // ifhitweapon clears wasHit: of two in a row only the first holds.
    EXPECT_FALSE(Holds({0x3A, 0x3A}, [](Actor &a) { a.state()->wasHit = 1; }));

    // A jump-if-false right after a jump-if-true that did not jump is taken.
    Actor falseAfterTrue({0x3B, 0x01, 0x00, 0x0A, 0x02, 0x00, 0x0A, 0x04, 0x00, 0x00, 0x16, 0x04});
    // life 1 makes ifdead fail, so the JTR at 1 is not taken and the JFS at 4 jumps to the KILLIT
    // at 10.
    falseAfterTrue.state()->life = 1;
    KELVOR_CONVM_Execute(falseAfterTrue.state());
    EXPECT_EQ(falseAfterTrue.state()->life, 0xFFFF);

    // "sound" with operand bytes that look like opcodes is still one instruction.
    Actor sound({0x14, 0x04, 0x04, 0x16, 0x04});
    KELVOR_CONVM_Execute(sound.state());
    EXPECT_EQ(sound.state()->life, 0xFFFF);
}

// A jump sets pc to its target minus 1 and the step's increment completes it,
// in 16 bits: a jump to 0xFFFF ends the run, a jump to 0 starts it again.
TEST_F(Machine, JumpsLandThroughTheSixteenBitIncrement)
{
    struct Case {
        const char *what;
        Bytes program;
        size_t quotes;
    } cases[] = {
        {"jump to 0xFFFF ends the run", {0x03, 0xFF, 0xFF, 0x13, 0x00, 0x01, 0x04}, 0},
        {"jump-if-true to 0xFFFF ends the run", {0x01, 0xFF, 0xFF, 0x13, 0x00, 0x01, 0x04}, 0},
        // quote; ifhitweapon (holds once); jump-if-true to 8; end; 8: jump to 0.
        {"jump to 0 runs from the start again",
         {0x13, 0x00, 0x01, 0x3A, 0x01, 0x00, 0x08, 0x04, 0x03, 0x00, 0x00}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        requests.clear();
        Actor actor(c.program);
        // Every row sets wasHit; only the third tests ifhitweapon, which clears it, so the second
        // pass through that row's program ends at the END at 7 after two quotes.
        actor.state()->wasHit = 1;
        KELVOR_CONVM_Execute(actor.state());
        EXPECT_EQ(requests.size(), c.quotes) << c.what;
        EXPECT_EQ(actor.state()->pc, 0xFFFF) << c.what;
        // count grows once per run, not once per pass from offset 0.
        EXPECT_EQ(actor.state()->count, 1) << c.what;
    }
}

TEST_F(Machine, RequestsCarryTheirCodesAndValues)
{
    // Operands are big-endian 16-bit values; ADDAMMO's value carries its second operand in the
    // high 16 bits and its first in the low, so 3 and 0x32 give 50 * 65536 + 3, and four 0xFF
    // bytes give -1.
    Actor actor({0x11, 0x00, 0x07, 0x13, 0x00, 0x05, 0x1D, 0x01, 0x00, 0x1E, 0x00, 0x03, 0x00, 0x32,
                 0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 0x38, 0x00, 0x01, 0x35, 0x00, 0x01, 0x3D, 0x04});
    KELVOR_CONVM_Execute(actor.state());
    SpriteRecord *sprite = &actor.sprite();
    // Only ADDPHEALTHL and the three player conditions pass the actor's sprite; quote, GLOBALSOUND
    // and ADDAMMO pass none.
    EXPECT_EQ(requests, (std::vector<RequestRecord>{
                            {0xB000, 7, sprite},
                            {0xB003, 5, nullptr},
                            {0xB002, 256, nullptr},
                            {0xB006, 50 * 65536 + 3, nullptr},
                            {0xB006, -1, nullptr},
                            {0xB001, 0, sprite},
                            {0xB004, 0, sprite},
                            {0xB005, 0, sprite},
                        }));
    // Without a callback the requests answer 0 and nothing breaks.
    KELVOR_CONVM_SetFunctionCallback(nullptr);
    // With no callback, the health reads as 0, which is below 1, so the condition holds.
    EXPECT_TRUE(Holds({0x38, 0x00, 0x01}));
}

TEST_F(Machine, WorkedExampleRunsBothBranches)
{
    const Bytes program{0x3D, 0x01, 0x00, 0x08, 0x02, 0x00, 0x0C, 0x04, 0x16,
                        0x03, 0x00, 0x07, 0x13, 0x00, 0x05, 0x03, 0x00, 0x07};
    // A nonzero answer to 0xB005 makes IFCANSEETARGET hold, so the JTR reaches KILLIT at 8 and the
    // JMP then goes to the END at 7.
    answers[0xB005] = 1;
    Actor sees(program);
    KELVOR_CONVM_Execute(sees.state());
    EXPECT_EQ(sees.state()->life, 0xFFFF);
    // The only request is the sight query itself.
    EXPECT_EQ(requests.size(), 1u);

    answers[0xB005] = 0;
    requests.clear();
    Actor blind(program);
    KELVOR_CONVM_Execute(blind.state());
    // In the blind run the JFS goes to the quote at 0x0C and the JMP to the END, so life keeps the
    // zero it had on construction.
    EXPECT_EQ(blind.state()->life, 0);
    EXPECT_EQ(requests, (std::vector<RequestRecord>{{0xB005, 0, &blind.sprite()}, {0xB003, 5, nullptr}}));
}

TEST(MachineRandom, EachThreadStartsTheSameSequence)
{
    std::vector<int32_t> first, second;
    // The generator's state is per thread, so each new thread starts the sequence from its first
    // number.
    std::thread([&] {
        for (int i = 0; i < 5; ++i) first.push_back(kelvor::engine::script::NextRandom());
    }).join();
    std::thread([&] {
        for (int i = 0; i < 5; ++i) second.push_back(kelvor::engine::script::NextRandom());
    }).join();
    EXPECT_EQ(first, (std::vector<int32_t>{41, 18467, 6334, 26500, 19169}));
    EXPECT_EQ(second, first);

    // On a fresh thread ifrnd 1 holds and ifrnd 16 does not (the first number is 41).
    bool one = false, sixteen = true;
    std::thread([&] { one = Holds({0x32, 0x00, 0x01}); }).join();
    std::thread([&] { sixteen = Holds({0x32, 0x00, 0x10}); }).join();
    EXPECT_TRUE(one);
    EXPECT_FALSE(sixteen);
}

TEST_F(Machine, BoundedRunsStopOutsideTheProgramOrAtTheStepLimit)
{
    struct Case {
        const char *what;
        Bytes program;
        int32_t length;
        int32_t steps;
        int32_t result;
        uint16_t life;
    } cases[] = {
        {"ends normally", {0x16, 0x04}, 2, 100, 1, 0xFFFF},
        {"jumps to itself for ever", {0x03, 0x00, 0x00}, 3, 1000, 0, 0},
        {"jumps beyond its end", {0x03, 0x01, 0x00, 0x04}, 4, 100, -1, 0},
        {"runs off its end", {0x16}, 1, 100, -1, 0xFFFF},
        {"no steps allowed", {0x16, 0x04}, 2, 0, 0, 0},
        {"empty program", {}, 0, 100, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Actor actor(c.program);
        EXPECT_EQ(KELVOR_CONVM_ExecuteBounded(actor.state(), c.length, c.steps), c.result) << c.what;
        EXPECT_EQ(actor.state()->life, c.life) << c.what;
        EXPECT_EQ(actor.state()->pc, 0xFFFF) << c.what;
        EXPECT_EQ(actor.state()->count, 1) << c.what;
    }
    // Operand bytes beyond the length read as 0, whatever follows in memory.
    Actor cut({0x13, 0x12, 0x34});
    EXPECT_EQ(KELVOR_CONVM_ExecuteBounded(cut.state(), 2, 10), -1);
    EXPECT_EQ(requests, (std::vector<RequestRecord>{{0xB003, 0x1200, nullptr}}));
    EXPECT_EQ(KELVOR_CONVM_ExecuteBounded(nullptr, 2, 10), -1);
}

}  // namespace
